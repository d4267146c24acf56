// The computer player's picture of the field, and the searches it makes over it: the size of
// the region a cell opens onto, and the territory each point reaches first.
#pragma once

#include <stdint.h>

// The field's columns 0..252 and rows 0..223 inside a border of blocked cells, so that a
// neighbour of any field cell is inside the array and no search tests bounds.
enum {
    GRID_COLUMNS = 253,
    GRID_ROWS = 224,
    GRID_STRIDE = GRID_COLUMNS + 2,
    GRID_CELLS = GRID_STRIDE * (GRID_ROWS + 2)
};

// The same field in blocks of COARSE x COARSE pixels, a block blocked when any of its pixels
// is: a picture small enough to search whole in every frame, for the lie of the whole field.
enum {
    COARSE = 4,
    COARSE_COLUMNS = (GRID_COLUMNS + COARSE - 1) / COARSE,
    COARSE_ROWS = GRID_ROWS / COARSE,
    COARSE_STRIDE = COARSE_COLUMNS + 2,
    COARSE_CELLS = COARSE_STRIDE * (COARSE_ROWS + 2)
};

// Cell values outside a search; a search marks cells with higher values and clears them again.
enum { CELL_FREE = 0, CELL_BLOCKED = 1 };

struct Grid {
    uint8_t cell[GRID_CELLS];
    uint8_t coarse[COARSE_CELLS];
};

// One of the two pictures, as the searches take it.
struct Plane {
    uint8_t* cell;
    int stride;
};

// Index offsets of a step along each heading (1 up, 2 right, 3 down, 4 left) on the fine grid.
extern const int GRID_STEP[5];

inline int grid_index(int x, int y) { return (y + 1) * GRID_STRIDE + x + 1; }
inline int coarse_index(int x, int y) { return (y / COARSE + 1) * COARSE_STRIDE + x / COARSE + 1; }
inline Plane fine_plane(Grid* g) { Plane p = {g->cell, GRID_STRIDE}; return p; }
inline Plane coarse_plane(Grid* g) { Plane p = {g->coarse, COARSE_STRIDE}; return p; }

// Every field cell free, the border blocked. Called at each rally start the computer sees.
void grid_clear(Grid* g);

// Marks the pixel (x, y), on the field, as a trail in both pictures.
void grid_block(Grid* g, int x, int y);

// Frees the pixel (x, y), on the field, in both pictures: its block stays blocked while another
// of its pixels is. Called when network play takes a trail pixel back.
void grid_unblock(Grid* g, int x, int y);

// Counts the free cells reachable from start (itself included, even when blocked, like a head
// on its own trail), stopping at cap, or once `stop_after` of the n (at most 3) target cells
// have been reached. Bit i of *reached tells whether targets[i] was. Leaves the plane as it found it.
// Called by the computer to compare regions and to find out whether the points are apart.
int grid_flood(Plane p, int start, int cap, const int* targets, int n, int stop_after,
               unsigned* reached);

// What a two-point breadth-first search found: cells each point reaches strictly first, within
// the radius; whether both ran out of cells before the radius.
struct Territory {
    int mine;
    int theirs;
    int exhausted;
};

// The territory of two points standing on the distinct cells mine and theirs (which may be
// blocked, like a head on its own trail), counted out to `radius` steps. Leaves the plane as it
// found it. Called by the computer's look-ahead for each pair of moves it weighs.
Territory grid_territory(Plane p, int mine, int theirs, int radius);

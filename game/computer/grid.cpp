// Searches over the computer's grid. One queue serves every search, made once: the game runs
// on one thread and no search calls another.
#include "game/computer/grid.h"

#include <string.h>

const int GRID_STEP[5] = {0, -GRID_STRIDE, 1, GRID_STRIDE, -1};

namespace {

// Cell indices fit 16 bits (GRID_CELLS < 65536), which halves the queue's memory traffic.
uint16_t queue[GRID_CELLS];

// Marks of a flood, and of the territory search: owner 0 or 1 in the low bit, the parity of
// the step at which the cell was reached in the next bit.
enum { MARK_REACHED = 2, MARK_MINE = 2, MARK_THEIRS = 3, MARK_TIE = 6, MARK_TARGET = 8 };

void unmark(uint8_t* cell, int count)
{
    for (int i = 0; i < count; ++i)
        cell[queue[i]] = CELL_FREE;
}

// One neighbour in a flood: a free cell or a target joins the queue, a target's bit is set.
inline uint16_t* reach(uint8_t* cell, int next, uint16_t* tail, unsigned* reached, int* found)
{
    const int w = cell[next];
    if (w == CELL_FREE) {
        cell[next] = MARK_REACHED;
        *tail++ = static_cast<uint16_t>(next);
    } else if (w >= MARK_TARGET) {
        *reached |= 1u << (w - MARK_TARGET);
        ++*found;
        cell[next] = MARK_REACHED;
        *tail++ = static_cast<uint16_t>(next);
    }
    return tail;
}

// One neighbour in the territory search. A rival mark of the coming layer's parity is new in
// this layer, so the cell is a tie, or two layers old and already counted, where marking it
// changes nothing.
inline uint16_t* claim(uint8_t* cell, int next, uint8_t mark, uint8_t rival_mark, uint16_t* tail)
{
    const uint8_t w = cell[next];
    if (w == CELL_FREE) {
        cell[next] = mark;
        *tail++ = static_cast<uint16_t>(next);
    } else if (w == rival_mark) {
        cell[next] = MARK_TIE;
    }
    return tail;
}

}  // namespace

void grid_clear(Grid* g)
{
    memset(g->cell, CELL_BLOCKED, sizeof g->cell);
    for (int y = 0; y < GRID_ROWS; ++y)
        memset(g->cell + grid_index(0, y), CELL_FREE, GRID_COLUMNS);
    memset(g->coarse, CELL_BLOCKED, sizeof g->coarse);
    for (int y = 0; y < COARSE_ROWS; ++y)
        memset(g->coarse + coarse_index(0, y * COARSE), CELL_FREE, COARSE_COLUMNS);
}

void grid_block(Grid* g, int x, int y)
{
    g->cell[grid_index(x, y)] = CELL_BLOCKED;
    g->coarse[coarse_index(x, y)] = CELL_BLOCKED;
}

void grid_unblock(Grid* g, int x, int y)
{
    g->cell[grid_index(x, y)] = CELL_FREE;
    // The block's pixels on the field: the last column of blocks reaches past the field's edge,
    // where the fine picture's border is blocked.
    const int left = x - x % COARSE;
    const int top = y - y % COARSE;
    const int right = left + COARSE < GRID_COLUMNS ? left + COARSE : GRID_COLUMNS;
    for (int by = top; by < top + COARSE; ++by)
        for (int bx = left; bx < right; ++bx)
            if (g->cell[grid_index(bx, by)] != CELL_FREE)
                return;
    g->coarse[coarse_index(x, y)] = CELL_FREE;
}

int grid_flood(Plane p, int start, int cap, const int* targets, int n, int stop_after,
               unsigned* reached)
{
    uint8_t* cell = p.cell;
    const int stride = p.stride;
    const uint8_t start_was = cell[start];
    int found = 0;
    *reached = 0;
    // Free targets carry a mark of their own, so that finding one costs nothing more than
    // finding any other cell.
    for (int i = 0; i < n; ++i) {
        if (targets[i] == start) {
            *reached |= 1u << i;
            ++found;
        } else if (cell[targets[i]] == CELL_FREE) {
            cell[targets[i]] = static_cast<uint8_t>(MARK_TARGET + i);
        }
    }
    cell[start] = MARK_REACHED;
    int head = 0;
    queue[0] = static_cast<uint16_t>(start);
    uint16_t* end = queue + 1;
    const int stop = n > 0 ? stop_after : n + 1;
    while (head < end - queue && head < cap && found < stop) {
        const int c = queue[head++];
        // Up, right, down, left: the order decides which cells a capped count reaches.
        end = reach(cell, c - stride, end, reached, &found);
        end = reach(cell, c + 1, end, reached, &found);
        end = reach(cell, c + stride, end, reached, &found);
        end = reach(cell, c - 1, end, reached, &found);
    }
    const int tail = static_cast<int>(end - queue);
    unmark(cell, tail);
    for (int i = 0; i < n; ++i)
        if (cell[targets[i]] >= MARK_TARGET)
            cell[targets[i]] = CELL_FREE;
    cell[start] = start_was;
    return head;
}

Territory grid_territory(Plane p, int mine, int theirs, int radius)
{
    uint8_t* cell = p.cell;
    const uint8_t mine_was = cell[mine];
    const uint8_t theirs_was = cell[theirs];
    Territory t = {0, 0, 0};
    int count[2] = {0, 0};

    cell[mine] = MARK_MINE;
    cell[theirs] = MARK_THEIRS;
    const uint16_t* head = queue;
    uint16_t* tail = queue;
    *tail++ = static_cast<uint16_t>(mine);
    *tail++ = static_cast<uint16_t>(theirs);

    // Layer by layer, so that a cell both reach at the same step is nobody's: only the parity of
    // the step is kept in the mark, since two consecutive layers are all a queue ever holds.
    const int stride = p.stride;
    for (int layer = 0; head < tail && layer < radius; ++layer) {
        const uint16_t* const layer_end = tail;
        const int next_mine = MARK_MINE + 2 * ((layer + 1) & 1);
        int counted[2] = {0, 0};
        for (; head < layer_end; ++head) {
            const int c = *head;
            const int v = cell[c];
            if (v == MARK_TIE)
                continue;
            const int owner = v & 1;
            ++counted[owner];
            const uint8_t mark = static_cast<uint8_t>(next_mine + owner);
            const uint8_t rival_mark = static_cast<uint8_t>(next_mine + (owner ^ 1));
            tail = claim(cell, c - stride, mark, rival_mark, tail);
            tail = claim(cell, c + 1, mark, rival_mark, tail);
            tail = claim(cell, c + stride, mark, rival_mark, tail);
            tail = claim(cell, c - 1, mark, rival_mark, tail);
        }
        count[0] += counted[0];
        count[1] += counted[1];
    }
    t.exhausted = head == tail;
    const int marked = static_cast<int>(tail - queue);
    unmark(cell, marked);
    cell[mine] = mine_was;
    cell[theirs] = theirs_was;
    t.mine = count[0];
    t.theirs = count[1];
    return t;
}

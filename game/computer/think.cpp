// The computer's choice of heading at each level.
#include "game/computer/think.h"

#include <limits.h>

namespace {

// The beginner looks this many pixels ahead, only every BEGINNER_REACTION frames; it leaves the
// starting line at a random step in the first BEGINNER_BREAK_* frames of a rally (the points
// would meet in the 40th), and otherwise turns aside now and then, one look in BEGINNER_WANDER.
const int BEGINNER_SIGHT = 6;
const int BEGINNER_REACTION = 4;
const int BEGINNER_BREAK_FIRST = 6;
const int BEGINNER_BREAK_SPREAD = 24;
const uint32_t BEGINNER_WANDER = 12;

// The strong level follows each of its moves, and the opponent's likeliest one, SEGMENT pixels
// on and counts the territory of the whole field in blocks from there. When the points are
// this close (steps apart) it also weighs each move against each of the opponent's replies,
// counting territory pixel by pixel out to RADIUS_NEAR steps.
const int SEGMENT = 8;
const int NEAR = 16;
const int RADIUS_NEAR = 12;
// How often it looks whether the points are apart for good, and how far a region is counted
// when a move would cut its own region in two: once apart, far enough to tell which part is
// larger; before that, far enough to tell a pocket, and no farther, since it may be counted in
// any frame.
const int SEPARATION_PERIOD = 16;
const int FILL_CAP = 16000;
const int CONTEST_CAP = 6000;

const uint32_t JITTER = 8;

const int SCORE_HEAD_ON = -500000;
const int SCORE_NOT_COUNTED = -100000;
// A move into the smaller part of a region cut in two is worse than any territory.
const int SCORE_SMALLER_PART = -200000;

int32_t left_of(int32_t h) { return h == UP ? LEFT : h - 1; }
int32_t right_of(int32_t h) { return h == LEFT ? UP : h + 1; }
bool reverse_of(int32_t a, int32_t b) { return a != b && (a + 2 - 1) % 4 + 1 == b; }
bool valid_heading(int32_t h) { return h >= UP && h <= LEFT; }

// The moves a point can make without crashing at once, straight on first.
struct Moves {
    int n;
    int32_t heading[3];
    int cell[3];
};

Moves moves_from(const Grid* grid, int32_t x, int32_t y, int32_t h)
{
    Moves m;
    m.n = 0;
    if (!valid_heading(h) || x < 0 || x >= GRID_COLUMNS || y < 0 || y >= GRID_ROWS)
        return m;
    const int here = grid_index(x, y);
    const int32_t options[3] = {h, left_of(h), right_of(h)};
    for (int i = 0; i < 3; ++i) {
        const int next = here + GRID_STEP[options[i]];
        if (grid->cell[next] == CELL_FREE) {
            m.heading[m.n] = options[i];
            m.cell[m.n] = next;
            ++m.n;
        }
    }
    return m;
}

// Free cells in a row from `from` along h, not counting `from`, up to limit.
int free_run(const Grid* grid, int from, int32_t h, int limit)
{
    int n = 0;
    for (int c = from + GRID_STEP[h]; n < limit && grid->cell[c] == CELL_FREE; c += GRID_STEP[h])
        ++n;
    return n;
}

int blocked_neighbours(const Grid* grid, int c)
{
    int n = 0;
    for (int h = UP; h <= LEFT; ++h)
        n += grid->cell[c + GRID_STEP[h]] != CELL_FREE;
    return n;
}

// The size of the region each move opens onto, up to FILL_CAP. Moves that open onto one region
// are found so with a short flood, which is by far the usual case.
void region_sizes(Grid* grid, const Moves& m, int cap, int* size)
{
    unsigned reached = 0;
    const int first = grid_flood(fine_plane(grid), m.cell[0], cap, m.cell + 1, m.n - 1, m.n - 1, &reached);
    if (reached == (1u << (m.n - 1)) - 1) {
        for (int i = 0; i < m.n; ++i)
            size[i] = cap;
        return;
    }
    size[0] = first;
    for (int i = 1; i < m.n; ++i) {
        unsigned none = 0;
        size[i] = reached & (1u << (i - 1)) ? first : grid_flood(fine_plane(grid), m.cell[i], cap, 0, 0, 0, &none);
    }
}

// Alone in its region: the move onto the larger region, then the one along a wall or trail, so
// that the region fills without leaving gaps; then straight on.
int32_t fill_move(Grid* grid, const Moves& m)
{
    if (m.n == 1)
        return m.heading[0];
    int size[3];
    region_sizes(grid, m, FILL_CAP, size);
    int best = 0;
    int best_hug = blocked_neighbours(grid, m.cell[0]);
    for (int i = 1; i < m.n; ++i) {
        const int hug = blocked_neighbours(grid, m.cell[i]);
        if (size[i] > size[best] || (size[i] == size[best] && hug > best_hug)) {
            best = i;
            best_hug = hug;
        }
    }
    return m.heading[best];
}

// Whether the two points are apart for good: yes, no, or not found out within the count.
enum Apart { APART_NO, APART_YES, APART_UNKNOWN };

// A path of free blocks is a path of free pixels, so the small coarse picture proves most
// meetings at once; only when it finds none is the region counted pixel by pixel, and only so far.
Apart apart(Grid* grid, const GameState& g, int me, const Moves& theirs)
{
    const int them = me ^ 1;
    unsigned reached = 0;
    const int their_block = coarse_index(g.x[them], g.y[them]);
    const int beside[3] = {their_block - COARSE_STRIDE, their_block + 1, their_block + COARSE_STRIDE};
    const int left_of_it[1] = {their_block - 1};
    grid_flood(coarse_plane(grid), coarse_index(g.x[me], g.y[me]), COARSE_CELLS, beside, 3, 1, &reached);
    if (reached == 0)
        grid_flood(coarse_plane(grid), coarse_index(g.x[me], g.y[me]), COARSE_CELLS, left_of_it, 1, 1, &reached);
    if (reached != 0 || coarse_index(g.x[me], g.y[me]) == their_block)
        return APART_NO;
    const int count = grid_flood(fine_plane(grid), grid_index(g.x[me], g.y[me]), CONTEST_CAP, theirs.cell, theirs.n, 1, &reached);
    if (reached != 0)
        return APART_NO;
    return count < CONTEST_CAP ? APART_YES : APART_UNKNOWN;
}

int manhattan(const GameState& g)
{
    const int32_t dx = g.x[PIM] - g.x[DRAXEL];
    const int32_t dy = g.y[PIM] - g.y[DRAXEL];
    return (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy);
}

const int DX[5] = {0, 0, 1, 0, -1};
const int DY[5] = {0, -1, 0, 1, 0};

// A point followed up to SEGMENT pixels along a heading, as far as the trails let it.
struct Segment {
    int32_t x, y;
};

Segment follow(const Grid* grid, int32_t x, int32_t y, int32_t h)
{
    Segment s = {x, y};
    for (int i = 0; i < SEGMENT && grid->cell[grid_index(s.x + DX[h], s.y + DY[h])] == CELL_FREE; ++i) {
        s.x += DX[h];
        s.y += DY[h];
    }
    return s;
}

// The blocks a segment crosses, blocked for the count and given back afterwards.
struct Marks {
    int n;
    int index[2 * (SEGMENT / COARSE + 2)];
    uint8_t was[2 * (SEGMENT / COARSE + 2)];
};

void mark_path(Grid* grid, Marks* m, int32_t x, int32_t y, int32_t h, const Segment& end)
{
    for (;;) {
        const int k = coarse_index(x, y);
        if (m->n == 0 || m->index[m->n - 1] != k) {
            m->index[m->n] = k;
            m->was[m->n] = grid->coarse[k];
            grid->coarse[k] = CELL_BLOCKED;
            ++m->n;
        }
        if (x == end.x && y == end.y)
            break;
        x += DX[h];
        y += DY[h];
    }
}

void unmark_path(Grid* grid, const Marks& m)
{
    for (int i = m.n - 1; i >= 0; --i)
        grid->coarse[m.index[i]] = m.was[i];
}

// The opponent's likeliest course: straight on, or where it can run farthest when it must turn.
int32_t their_course(const Grid* grid, const GameState& g, int them, const Moves& theirs)
{
    int32_t course = theirs.heading[0];
    if (course != g.heading[them]) {
        int longest = -1;
        const int here = grid_index(g.x[them], g.y[them]);
        for (int j = 0; j < theirs.n; ++j) {
            const int run = free_run(grid, here, theirs.heading[j], SEGMENT);
            if (run > longest) {
                longest = run;
                course = theirs.heading[j];
            }
        }
    }
    return course;
}

// The whole field's territory, in pixels, after the computer's point has gone a segment along h
// and the opponent's along its likeliest course.
int field_score(Grid* grid, const GameState& g, int me, int32_t h, int them, int32_t course)
{
    const Segment mine = follow(grid, g.x[me], g.y[me], h);
    const Segment theirs = follow(grid, g.x[them], g.y[them], course);
    const int a = coarse_index(mine.x, mine.y);
    const int b = coarse_index(theirs.x, theirs.y);
    if (a == b)
        return 0;
    Marks marks;
    marks.n = 0;
    mark_path(grid, &marks, g.x[me], g.y[me], h, mine);
    mark_path(grid, &marks, g.x[them], g.y[them], course, theirs);
    const Territory t = grid_territory(coarse_plane(grid), a, b, COARSE_CELLS);
    unmark_path(grid, marks);
    return (t.mine - t.theirs) * COARSE * COARSE;
}

}  // namespace

uint32_t think_random(Computer* c, uint32_t n)
{
    uint32_t r = c->random;
    r ^= r << 13;
    r ^= r >> 17;
    r ^= r << 5;
    c->random = r;
    return n ? r % n : 0;
}

int32_t think_beginner(Computer* c, const GameState& g)
{
    const int me = c->seat;
    const int32_t h = g.heading[me];
    if (!valid_heading(h) || g.x[me] < 0 || g.x[me] >= GRID_COLUMNS || g.y[me] < 0 || g.y[me] >= GRID_ROWS)
        return h;
    if (c->rally_step == 1) {
        c->break_step = BEGINNER_BREAK_FIRST + static_cast<int32_t>(think_random(c, BEGINNER_BREAK_SPREAD));
        c->next_look = 1;
    }
    // Another hand on this seat's buttons may have turned it since it last looked.
    if (!valid_heading(c->wanted) || reverse_of(c->wanted, h))
        c->wanted = h;
    const Grid* grid = &c->grid;
    const int here = grid_index(g.x[me], g.y[me]);
    if (c->rally_step == c->break_step) {
        c->wanted = think_random(c, 2) ? left_of(h) : right_of(h);
    } else if (c->rally_step >= c->next_look) {
        c->next_look = c->rally_step + BEGINNER_REACTION;
        const int32_t left = left_of(h);
        const int32_t right = right_of(h);
        const int to_left = free_run(grid, here, left, BEGINNER_SIGHT);
        const int to_right = free_run(grid, here, right, BEGINNER_SIGHT);
        if (free_run(grid, here, c->wanted, BEGINNER_SIGHT) < BEGINNER_SIGHT) {
            if (to_left > to_right || (to_left == to_right && think_random(c, 2)))
                c->wanted = left;
            else
                c->wanted = right;
        } else if (think_random(c, BEGINNER_WANDER) == 0) {
            const int32_t side = think_random(c, 2) ? left : right;
            if (free_run(grid, here, side, BEGINNER_SIGHT) == BEGINNER_SIGHT)
                c->wanted = side;
        }
    }
    return c->wanted;
}

int32_t think_strong(Computer* c, const GameState& g)
{
    const int me = c->seat;
    const int them = me ^ 1;
    Grid* grid = &c->grid;
    const Moves mine = moves_from(grid, g.x[me], g.y[me], g.heading[me]);
    if (mine.n == 0)
        return g.heading[me];
    const Moves theirs = moves_from(grid, g.x[them], g.y[them], g.heading[them]);

    if (!c->separated && theirs.n > 0 && c->rally_step >= c->next_check) {
        const Apart a = apart(grid, g, me, theirs);
        c->separated = a == APART_YES;
        // A region too large to count whole is counted again only now and then.
        c->next_check = c->rally_step + (a == APART_UNKNOWN ? 4 * SEPARATION_PERIOD : SEPARATION_PERIOD);
    }
    if (c->separated || theirs.n == 0)
        return fill_move(grid, mine);
    if (mine.n == 1)
        return mine.heading[0];

    int size[3];
    region_sizes(grid, mine, CONTEST_CAP, size);
    int largest = 0;
    for (int i = 0; i < mine.n; ++i)
        if (size[i] > largest)
            largest = size[i];

    // The field's territory changes little from one frame to the next: each frame counts it
    // for one move only, one never counted first, else the one counted longest ago.
    const int32_t course = their_course(grid, g, them, theirs);
    int oldest = 0;
    for (int i = 1; i < mine.n; ++i)
        if (c->field_counted[mine.heading[i]] < c->field_counted[mine.heading[oldest]])
            oldest = i;
    const int32_t due = mine.heading[oldest];
    c->field_score[due] = field_score(grid, g, me, due, them, course);
    c->field_counted[due] = c->rally_step;

    // Close by, each move is also weighed against the opponent's worst reply to it.
    const bool near = manhattan(g) <= NEAR;
    int best = 0;
    int best_score = INT_MIN;
    for (int i = 0; i < mine.n; ++i) {
        // A move not counted yet waits for its count, unless the others are worse than that.
        int score = c->field_counted[mine.heading[i]] < 0 ? SCORE_NOT_COUNTED : c->field_score[mine.heading[i]];
        if (size[i] < largest)
            score += SCORE_SMALLER_PART + size[i];
        if (near) {
            int worst = INT_MAX;
            for (int j = 0; j < theirs.n; ++j) {
                int s;
                if (mine.cell[i] == theirs.cell[j]) {
                    s = SCORE_HEAD_ON;
                } else {
                    const Territory t = grid_territory(fine_plane(grid), mine.cell[i], theirs.cell[j], RADIUS_NEAR);
                    s = t.mine - t.theirs;
                }
                if (s < worst)
                    worst = s;
            }
            score += worst;
        }
        // A little noise from the computer's own generator, so that matches against the same
        // opponent do not all play alike.
        score += static_cast<int>(think_random(c, JITTER));
        if (score > best_score) {
            best_score = score;
            best = i;
        }
    }
    return mine.heading[best];
}

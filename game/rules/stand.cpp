// The stand after a crash, as the rules carry it.
#include "game/rules/stand.h"

#include "gfx/layout.h"

Stand::Stand() : on(false), left(0)
{
    for (int p = PIM; p <= DRAXEL; ++p) {
        crashed[p] = false;
        x[p] = y[p] = 0;
    }
}

namespace {

const int32_t MOVE_X[5] = {0, 0, 1, 0, -1};
const int32_t MOVE_Y[5] = {0, -1, 0, 1, 0};

int32_t clamp(int32_t v, int32_t low, int32_t high)
{
    return v < low ? low : v > high ? high : v;
}

}  // namespace

void stand_after_step(Stand* s, const GameState& before, const GameState& after)
{
    if (!s->on)
        return;
    bool any = false;
    for (int p = PIM; p <= DRAXEL; ++p) {
        s->crashed[p] = after.lives[p] < before.lives[p];
        if (!s->crashed[p])
            continue;
        any = true;
        // The rally start has put the points back already: the crash was one step on from
        // where the step began. A point that left the field is marked at its edge.
        const int32_t h = before.heading[p] >= UP && before.heading[p] <= LEFT ? before.heading[p] : 0;
        s->x[p] = clamp(before.x[p] + MOVE_X[h], 0, WINDOW_W - 1);
        s->y[p] = clamp(before.y[p] + MOVE_Y[h], 0, WINDOW_H - 1);
    }
    if (any)
        s->left = STAND_FRAMES;
}

bool stand_wait(Stand* s)
{
    if (s->left <= 0)
        return false;
    --s->left;
    return true;
}

void stand_end(Stand* s)
{
    s->left = 0;
}

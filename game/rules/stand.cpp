// The stand after a crash.
#include "game/rules/stand.h"

#include "gfx/layout.h"
#include "platform/display.h"

#include <SDL_gfxPrimitives.h>

Stand::Stand() : on(false), left(0), fresh(false), confirm_first(false), confirmed(false), marked(false)
{
    for (int p = PIM; p <= DRAXEL; ++p) {
        crashed[p] = false;
        x[p] = y[p] = 0;
    }
}

namespace {

// Each player's ring, two pixels thick: pim's inside draxel's, so that a crash of both at one
// point shows both colours.
const int RING_RADIUS[2] = {5, 9};
const int RING_WIDTH = 2;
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
    if (any) {
        s->left = STAND_FRAMES;
        s->fresh = true;
        s->marked = false;
    }
}

void stand_marks(Stand* s, SDL_Surface* screen, const unsigned trail[2])
{
    s->fresh = false;
    if (!screen || s->marked || (s->confirm_first && !s->confirmed))
        return;
    // The one moment a crash is marked: where crashes wait, once its frame is confirmed.
    s->marked = true;
    SDL_Rect window = {WINDOW_X, WINDOW_Y, WINDOW_W, WINDOW_H};
    SDL_Rect was;
    SDL_GetClipRect(screen, &was);
    SDL_SetClipRect(screen, &window);  // a crash at the edge is marked inside the window only
    for (int p = PIM; p <= DRAXEL; ++p) {
        if (!s->crashed[p])
            continue;
        const Sint16 cx = static_cast<Sint16>(WINDOW_X + s->x[p]);
        const Sint16 cy = static_cast<Sint16>(WINDOW_Y + s->y[p]);
        for (int r = 0; r < RING_WIDTH; ++r)
            circleColor(screen, cx, cy, static_cast<Sint16>(RING_RADIUS[p] + r), trail[p]);
    }
    SDL_SetClipRect(screen, &was);
}

void stand_end(Stand* s)
{
    s->left = 0;
    s->fresh = false;
    s->marked = false;
}

bool stand_frame(Stand* s, Display* d)
{
    if (s->left <= 0)
        return false;
    --s->left;
    display_present(d);
    return true;
}

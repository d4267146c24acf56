// How the screen shows a crash's stand.
#include "game/desktop/stand_view.h"

#include "gfx/layout.h"
#include "platform/display.h"

#include <SDL_gfxPrimitives.h>

namespace {

// Each player's ring, two pixels thick: pim's inside draxel's, so that a crash of both at one
// point shows both colours.
const int RING_RADIUS[2] = {5, 9};
const int RING_WIDTH = 2;

}  // namespace

void stand_marks(StandView* v, const Stand& s, bool confirm_first, SDL_Surface* screen, const unsigned trail[2])
{
    if (!v || !screen || v->marked || (confirm_first && !v->confirmed))
        return;
    // The one moment a crash is marked: where crashes wait, once its frame is confirmed.
    v->marked = true;
    SDL_Rect window = {WINDOW_X, WINDOW_Y, WINDOW_W, WINDOW_H};
    SDL_Rect was;
    SDL_GetClipRect(screen, &was);
    SDL_SetClipRect(screen, &window);  // a crash at the edge is marked inside the window only
    for (int p = PIM; p <= DRAXEL; ++p) {
        if (!s.crashed[p])
            continue;
        const Sint16 cx = static_cast<Sint16>(WINDOW_X + s.x[p]);
        const Sint16 cy = static_cast<Sint16>(WINDOW_Y + s.y[p]);
        for (int r = 0; r < RING_WIDTH; ++r)
            circleColor(screen, cx, cy, static_cast<Sint16>(RING_RADIUS[p] + r), trail[p]);
    }
    SDL_SetClipRect(screen, &was);
}

bool stand_frame(Stand* s, Display* d)
{
    if (!stand_wait(s))
        return false;
    display_present(d);
    return true;
}

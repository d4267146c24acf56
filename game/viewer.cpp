// The controls of a playback.
#include "game/viewer.h"

#include "game/input.h"

namespace {

// Each of the viewer's controls and the keys that press it; a second key of 0 means none.
struct ViewerControl {
    ViewerKey control;
    SDLKey key, other, third;
};

const ViewerControl CONTROLS[] = {
    {VIEW_PAUSE, SDLK_SPACE, SDLK_UNKNOWN, SDLK_UNKNOWN},
    {VIEW_STEP, SDLK_RIGHT, SDLK_UNKNOWN, SDLK_UNKNOWN},
    // '+' is shifted '=' on most keyboards; the number pad has both.
    {VIEW_FASTER, SDLK_PLUS, SDLK_EQUALS, SDLK_KP_PLUS},
    {VIEW_SLOWER, SDLK_MINUS, SDLK_KP_MINUS, SDLK_UNKNOWN},
    {VIEW_LEAVE, SDLK_ESCAPE, SDLK_UNKNOWN, SDLK_UNKNOWN},
};

}  // namespace

void viewer_input(Viewer* v, const Uint8* keys, uint32_t live_snapshot)
{
    bool pressed[VIEW_KEY_COUNT];
    for (int i = 0; i < VIEW_KEY_COUNT; ++i) {
        const ViewerControl& c = CONTROLS[i];
        const bool now = keys[c.key] || (c.other && keys[c.other]) || (c.third && keys[c.third]);
        pressed[c.control] = now && !v->down[c.control];
        v->down[c.control] = now;
    }
    if (pressed[VIEW_PAUSE])
        v->paused = !v->paused;
    if (pressed[VIEW_STEP] && v->paused)
        v->step = true;
    if (pressed[VIEW_FASTER] && v->speed < SPEED_COUNT - 1)
        ++v->speed;
    if (pressed[VIEW_SLOWER] && v->speed > 0)
        --v->speed;
    if (pressed[VIEW_LEAVE] || quit_chord(live_snapshot))
        v->leave = true;
}

int32_t viewer_quarters(const Viewer* v)
{
    return SPEED_QUARTERS[v->speed];
}

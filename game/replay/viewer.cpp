// The controls of a playback.
#include "game/replay/viewer.h"

#include "game/rules/input.h"

// Turns key presses into a playback's state; viewer_quarters then reads the pace from the speed
// index, kept within SPEED_QUARTERS.
void viewer_input(Viewer* v, const HostFrame& in, uint32_t live_snapshot)
{
    if (host_pressed(in, HOST_KEY_SPACE))
        v->paused = !v->paused;
    // Space has already acted, so both keys in one running frame pause and step.
    if (host_pressed(in, HOST_KEY_STEP) && v->paused)
        v->step = true;
    if (host_pressed(in, HOST_KEY_FASTER) && v->speed < SPEED_COUNT - 1)
        ++v->speed;
    if (host_pressed(in, HOST_KEY_SLOWER) && v->speed > 0)
        --v->speed;
    if (host_pressed(in, HOST_KEY_ESC) || quit_chord(live_snapshot))
        v->leave = true;
}

int32_t viewer_quarters(const Viewer* v)
{
    return SPEED_QUARTERS[v->speed];
}

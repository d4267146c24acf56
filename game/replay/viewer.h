// The controls of a playback: pause, step, speed and leave, read from the game's own keys and
// the live snapshot while the replay supplies the frames' snapshots.
#pragma once

#include "platform/host.h"

#include <stdint.h>

// Speeds as quarters of the game's own pace: 1/4x to 8x.
static const int32_t SPEED_QUARTERS[] = {1, 2, 4, 8, 16, 32};
static const int32_t SPEED_COUNT = sizeof SPEED_QUARTERS / sizeof SPEED_QUARTERS[0];
static const int32_t SPEED_NORMAL = 2;  // the index of 1x

struct Viewer {
    int32_t speed;    // index into SPEED_QUARTERS
    bool paused;
    bool step;        // one frame to play while paused
    bool leave;

    Viewer() : speed(SPEED_NORMAL), paused(false), step(false), leave(false) {}
};

// Acts on the game's own keys pressed in the frame: Space pauses and resumes, Right steps one
// frame while paused, + and - change the speed, Esc leaves; so does the quit chord in the live
// snapshot. Called at the top of every frame while a playback runs, paused or not.
void viewer_input(Viewer* v, const HostFrame& in, uint32_t live_snapshot);

// The speed as quarters of the game's pace. Called after viewer_input to pace the display.
int32_t viewer_quarters(const Viewer* v);

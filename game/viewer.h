// The controls of a playback: pause, step, speed and leave, read from the keys and the live
// snapshot while the replay supplies the frames' snapshots.
#pragma once

#include <SDL.h>
#include <stdint.h>

// Speeds as quarters of the game's own pace: 1/4x to 8x.
static const int32_t SPEED_QUARTERS[] = {1, 2, 4, 8, 16, 32};
static const int32_t SPEED_COUNT = sizeof SPEED_QUARTERS / sizeof SPEED_QUARTERS[0];
static const int32_t SPEED_NORMAL = 2;  // the index of 1x

enum ViewerKey { VIEW_PAUSE, VIEW_STEP, VIEW_FASTER, VIEW_SLOWER, VIEW_LEAVE, VIEW_KEY_COUNT };

struct Viewer {
    int32_t speed;    // index into SPEED_QUARTERS
    bool paused;
    bool step;        // one frame to play while paused
    bool leave;
    bool down[VIEW_KEY_COUNT];  // which of the viewer's keys were down last frame

    Viewer() : speed(SPEED_NORMAL), paused(false), step(false), leave(false)
    {
        for (int i = 0; i < VIEW_KEY_COUNT; ++i)
            down[i] = false;
    }
};

// Acts on keys that went down since the last call: Space pauses and resumes, Right steps one
// frame while paused, + and - change the speed, Esc leaves; so does the quit chord in the live
// snapshot. Called by the frame loop once per frame while a playback runs, paused or not.
void viewer_input(Viewer* v, const Uint8* keys, uint32_t live_snapshot);

// The speed as quarters of the game's pace. Called after viewer_input to pace the display.
int32_t viewer_quarters(const Viewer* v);

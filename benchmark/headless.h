// The game's world on the headless display, for the benchmark's programs that play it through
// the game's own frame steps (the replay, the tournament, the computer's cost).
#pragma once

#include "game/frame.h"
#include "platform/display.h"

// Sets the world up as the game's start-up does, without buttons, sound or background picture:
// the glyphs, the display, the playfield and the frame picture, then the lobby of the first
// frame. False after one line on failure. Called once by each program's main routine.
bool headless_world_open(World& world, Display& display);

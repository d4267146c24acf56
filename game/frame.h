// One frame of the game, in the fixed order the loop runs it; the input step in between
// belongs to the caller, who owns the button device and SDL's event queue.
#pragma once

#include "game/replay/replay.h"
#include "game/rules/world.h"

#include <SDL.h>
#include <stdint.h>

// Creates the playfield with black as its transparent colour; null after one line on failure.
// In system memory (the default, and every display's but the handheld's) it is readable without
// a lock, so the rules read the same trails on every machine; one that would still need a lock
// is refused. Called by start-up, with the display's flags.
SDL_Surface* playfield_create(Uint32 flags = SDL_SWSURFACE);

// Opens the display and makes the world's layers for it: the playfield and the frame picture.
// False after one line when the display or the playfield cannot be made. Called by start-up,
// and by the programs that run the world without the game around it.
bool world_open(World& w, Display& d);

// The world as it stands now, what the screen shows beyond the rules included: where a recording
// begins. Called before the frame a recording begins with, and when a playback begins, to put
// the live world back when it ends.
ReplayStart replay_start_of(const World& w);

// Puts the world where a replay begins: its state, the score and colours shown, a playfield
// without trails and, from the middle of a run, the screen around the window as it stood (frame
// picture and side panels). Called when a playback begins and when it ends.
void world_restore(World& w, const ReplayStart& s);

// The base layer in the first two frames, then the lobby step while no match runs.
// Called by the frame loop at the start of each frame.
void frame_begin(World& w);

// The match step while a match runs, then the compose step and the present.
// Called by the frame loop at the end of each frame.
void frame_end(World& w);


// One frame of the game, in the fixed order the loop runs it: the base layer and the lobby
// step, then the input step, then the match step and the compose step. The input step between
// them is the frame loop's: it reads the machine through the platform's host (the button
// device, SDL's events, the keys, the pads) and hands the snapshot to the rules.
#pragma once

#include "game/net/rollback_data.h"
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

struct Labels;
struct StandView;

// The base layer in the first two frames, then the lobby step while no match runs; score: the
// lobby shows the running score (a desktop's). Called by the frame loop at the start of each
// frame that runs the rules, before its input step.
void frame_begin(World& w, bool score = false);

// The match step while a match runs, then the compose step and the present: the window, or in
// the frame a stand begins the crash marked over the window as it stood (view keeps what is
// marked; null: nothing is), then the labels (null: none) over it. Called by the frame loop at
// the end of each frame that runs the rules, after its input step.
void frame_end(World& w, Labels* labels = NULL, StandView* view = NULL);

// What the screen shows of a network match's rollback, into view: a stand's marks and its
// present, whether the frame about to run would show a crash, the side panels' lives. The
// rollback hands these up; drawing and presenting stay the live frame's. Called by start-up for
// network play, and by the tests that run two machines.
RollbackScreen frame_rollback_screen(StandView* view);

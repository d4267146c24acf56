// One frame of the game, in the fixed order the loop runs it; the input step in between
// belongs to the caller, who owns the button device and SDL's event queue.
#pragma once

#include "game/rules/lobby.h"
#include "game/rules/match.h"
#include "game/replay/replay.h"
#include "game/desktop/session.h"
#include "game/rules/state.h"
#include "gfx/layers.h"

#include <SDL.h>
#include <stdint.h>

// The window destination on the screen: where the background window and the playfield go.
inline SDL_Rect window_rect()
{
    SDL_Rect r;
    r.x = WINDOW_X;
    r.y = WINDOW_Y;
    r.w = WINDOW_W;
    r.h = WINDOW_H;
    return r;
}

struct World {
    GameState game;
    Surfaces out;
    SDL_Surface* background;  // null: no background picture
    Drift drift;
    SDL_Rect window;
    int32_t frame_counter;  // counts the first two frames, then stays at 2
    const ChoiceNames* choice_names;  // null: the lobby names the handheld's buttons
    Session session;        // the desktop's pause and score around the rules
    int32_t colours;        // ColourScheme of the trails and the lives markers

    World()
        : background(NULL), window(window_rect()), frame_counter(0), choice_names(NULL),
          colours(0)
    {
    }
};

// Creates the playfield with black as its transparent colour; null after one line on failure.
// In system memory (the default, and every display's but the handheld's) it is readable without
// a lock, so the rules read the same trails on every machine; one that would still need a lock
// is refused. Called by start-up, with the display's flags.
SDL_Surface* playfield_create(Uint32 flags = SDL_SWSURFACE);

// Opens the display and makes the world's layers for it: the playfield and the frame picture.
// False after one line when the display or the playfield cannot be made. Called by start-up,
// and by the programs that run the world without the game around it.
bool world_open(World& w, Display& d);

// Paints the trails and lives markers in a ColourScheme from now on. Called by start-up and when
// a replay's start is put back.
void world_colours(World& w, int32_t scheme);

// The world as it stands now, what the screen shows beyond the rules included: where a recording
// begins. Called before the frame a recording begins with, and when a playback begins, to put
// the live world back when it ends.
ReplayStart replay_start_of(const World& w);

// Puts the world where a replay begins: its state, the score and colours shown, a playfield
// without trails and, from the middle of a run, the screen around the window as it stood (frame
// picture and side panels). Called when a playback begins and when it ends.
void world_restore(World& w, const ReplayStart& s);

// Leaves the world as the first frame expects it: lobby, no countdown, nobody chosen, the
// rally set up. Called at the end of start-up.
void world_start(World& w);

// What the rules draw on: the world's surfaces, without the screen when a crash is shown only
// once confirmed (network play), since a rally start redraws the lives bars on it; the lives
// bars then follow the confirmed frames. Called by the frame's steps and by the rollback.
inline Surfaces rules_surfaces(const World& w)
{
    Surfaces out = w.out;
    if (w.session.stand.confirm_first)
        out.display = NULL;
    return out;
}

// The base layer in the first two frames, then the lobby step while no match runs.
// Called by the frame loop at the start of each frame.
void frame_begin(World& w);

// Hands this frame's snapshot, the button word every source of presses has filled (the button
// device, the keyboard, the pads, the computer, or a replay), to the lobby or the match input;
// true when the players asked to quit. Called by the frame loop once the snapshot is made.
bool frame_input(World& w, uint32_t snapshot);

// The match step while a match runs, then the compose step and the present.
// Called by the frame loop at the end of each frame.
void frame_end(World& w);

// What a player hears of one frame, as sound_effects takes it: a countdown step for each number
// the countdown comes to, a crash for a rally that ended in one (one however many crashed), and
// a match's end, a draw's too, beside its last crash. before is the state before the frame's
// lobby step, after the state after its match step: a frame of the rules, whoever runs it.
// Called by the frame loop after each frame, and by network play for each confirmed frame.
uint32_t frame_effects(const GameState& before, const GameState& after);

// The rules' part of frame_end alone: the match step while a match runs, nothing drawn or
// shown. Called by frame_end, and by the tournament, which plays without looking.
void frame_rules(World& w);

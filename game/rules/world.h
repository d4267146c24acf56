// The world the rules run in: the game state with the score and the crash stand that a replay,
// a rollback and both machines of a network match agree on, the surfaces the rules paint, and
// the rules' steps of one frame, in the order every frame runs them. Whoever advances the rules
// (the live frame, a rollback's frames run again, a tournament, a test) goes through these.
#pragma once

#include "game/rules/lobby.h"
#include "game/rules/match.h"
#include "game/rules/stand.h"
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
    int32_t wins[2];        // matches won since the game started, by seat: replays keep them
    Stand stand;            // the stand after a crash
    Surfaces out;
    SDL_Surface* background;  // null: no background picture
    Drift drift;
    SDL_Rect window;
    int32_t frame_counter;  // counts the first two frames, then stays at 2
    const ChoiceNames* choice_names;  // null: the lobby names the handheld's buttons
    int32_t colours;        // ColourScheme of the trails and the lives markers
    // Network play: a crash and the lives bars are shown only once both machines' presses for
    // the crash's frame are known, since until then the peer's real presses may undo it.
    bool confirm_first;

    World()
        : background(NULL), window(window_rect()), frame_counter(0), choice_names(NULL),
          colours(0), confirm_first(false)
    {
        wins[0] = wins[1] = 0;
    }
};

// Paints the trails and lives markers in a ColourScheme from now on. Called by start-up and when
// a replay's start is put back.
void world_colours(World& w, int32_t scheme);

// Leaves the world as the first frame expects it: lobby, no countdown, nobody chosen, the
// rally set up. Called at the end of start-up.
void world_start(World& w);

// What the rules draw on: the world's surfaces, without the screen when a crash is shown only
// once confirmed (network play), since a rally start redraws the lives bars on it; the lives
// bars then follow the confirmed frames. Called by the rules' steps.
inline Surfaces rules_surfaces(const World& w)
{
    Surfaces out = w.out;
    if (w.confirm_first)
        out.display = NULL;
    return out;
}

// The rules' part of the lobby step: the first two frames counted, and the countdown while no
// match runs. Called by the frame's lobby step and by world_advance.
void world_lobby_step(World& w);

// Hands this frame's snapshot, the button word every source of presses has filled (the button
// device, the keyboard, the pads, the computer, or a replay), to the lobby or the match input;
// true when the players asked to quit. Called by the frame's input step and by world_advance.
bool world_input(World& w, uint32_t snapshot);

// The match step while a match runs: a crash begins a stand, a match's end counts for its
// winner. Called by the frame's match step and by world_advance.
void world_match_step(World& w);

// One whole frame of the rules, nothing drawn or shown: the lobby step, the input step with
// snapshot, the match step. Called by whoever runs frames without the screen (a rollback's
// frames run again, the tournament, the tests).
void world_advance(World& w, uint32_t snapshot);

// What a player hears of one frame, as sound_effects takes it: a countdown step for each number
// the countdown comes to, a crash for a rally that ended in one (one however many crashed), and
// a match's end, a draw's too, beside its last crash. before is the state before the frame's
// lobby step, after the state after its match step: a frame of the rules, whoever runs it.
// Called by the frame loop after each frame, and by network play for each confirmed frame.
uint32_t frame_effects(const GameState& before, const GameState& after);

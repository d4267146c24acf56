// The desktop's pause and running score, around the frame's steps: Esc or a lost focus pauses a
// match or countdown, Esc or a player's normal-controls key goes on through a 3-2-1 countdown,
// and the lobby shows the matches each player has won.
#pragma once

#include "game/frame.h"
#include "platform/host.h"

#include <SDL.h>
#include <stdint.h>

// Frames of the countdown to go on: as long as the lobby's.
static const int32_t RESUME_FRAMES = COUNTDOWN_FRAMES;

// Acts on Esc and on the window losing the input focus, in the order they came; after an event
// that may have covered or remade the window, the pause screen is shown again. Called at the top
// of every frame on a desktop, except while a playback runs, which has keys of its own.
void session_events(Session& s, const HostFrame& in);

// The people's part of the frame's snapshot as the game reads it: a control that was held when
// the focus went counts as up until it has been seen up with the focus back. Called by the
// input step once the snapshot is made, before the computer's presses are added.
uint32_t session_snapshot(Session& s, uint32_t snapshot);

// Whether this frame is paused or counting down to go on: it runs no rules and no input step.
// Called by the frame loop before each frame.
bool session_paused(const Session& s);

// After a frame that ran the rules: a pause asked for in it begins with the next frame, in a
// match or countdown; in the lobby it is dropped. Called by the frame loop.
void session_frame_done(Session& s, const GameState& g);

// One paused frame: the pause screen, or the countdown to go on over the still window, then the
// present. Returns true when the quit chord is held. Called by the frame loop instead of the
// frame's steps while session_paused.
bool pause_frame(World& w, uint32_t snapshot);

// Draws the running score on the lobby, each player's line facing them. Called by the lobby
// step on a desktop, after the lobby texts.
void lobby_score(const int32_t wins[2], SDL_Surface* playfield);

// The desktop's pause, around the frame's steps: Esc or a lost focus pauses a match or
// countdown, Esc or a player's normal-controls key goes on through a 3-2-1 countdown.
#pragma once

#include "game/desktop/session.h"
#include "game/rules/world.h"
#include "platform/host.h"

#include <SDL.h>
#include <stdint.h>

// Frames of the countdown to go on: as long as the lobby's.
static const int32_t RESUME_FRAMES = COUNTDOWN_FRAMES;

// Acts on Esc and on the window losing the input focus, in the order they came, as the last
// frame's read found them; after an event that may have covered or remade the window, the pause
// screen is shown again. Called at the top of every frame on a desktop, except while a playback
// runs, which has keys of its own, or a network match.
void session_events(Session& s, const HostFrame& in);

// The people's part of the frame's snapshot as the game reads it: a control that was held when
// the focus went counts as up until it has been seen up with the focus back. in is the read the
// snapshot comes from, whose focus events count at once when focus says the pause may act.
// Called by the input step right after the machine's read, before the computer's presses are
// added.
uint32_t session_snapshot(Session& s, const HostFrame& in, bool focus, uint32_t snapshot);

// Whether this frame is paused or counting down to go on: it runs no rules; its input step only
// reads the machine. Called by the frame loop at the top of each frame.
bool session_paused(const Session& s);

// After a frame that ran the rules: a pause asked for in it begins with the next frame, in a
// match or countdown; in the lobby it is dropped. Called by the frame loop.
void session_frame_done(Session& s, const GameState& g);

// One paused frame: the pause screen, or the countdown to go on over the still window, then the
// present; snapshot is the people's part of this frame's read. Returns true when the quit chord
// is held. Called by the frame loop after the input step instead of the frame's steps while
// session_paused.
bool pause_frame(World& w, Session& s, uint32_t snapshot);

// What the desktop's window says about the run beside the rules: REPLAY with its speed and the
// playback's keys, DEMO and the key that plays, and in a live lobby and countdown each player's
// four steering keys with what they do under either controls, and the key that plays the last
// match, when there is one; in network play, what the network is doing (waiting, connected, the
// round trip and input delay, the opponent gone), turned toward the one player at this machine.
// Drawn on the screen over the composed window, in a band along each player's edge of the
// window, never on the playfield, so the rules never see them.
#pragma once

#include "game/rules/state.h"
#include "gfx/layout.h"

#include <SDL.h>
#include <stdint.h>

enum LabelKind { LABEL_LIVE, LABEL_REPLAY, LABEL_DEMO, LABEL_NET };

// A player's four steering controls, in the order their names are kept.
enum SteerKey { STEER_UP, STEER_DOWN, STEER_LEFT, STEER_RIGHT, STEER_KEYS };

struct Labels {
    bool on;          // the desktop; the handheld's screens say nothing of the kind
    int32_t kind;     // LabelKind
    int32_t speed;    // a playback's speed, an index into the viewer's speeds
    bool paused;      // a playback stands still
    bool last_match;  // there is a last match to watch again
    bool standing;    // the frame drawn is a crash's stand, the match's last one too
    // Each player's steering keys as the lobby names them, by seat; null for a seat no key of
    // a person steers (the computer's).
    const char* steer[2][STEER_KEYS];
    // Network play: up to three lines of what the network is doing, for the player of net_seat
    // (the seat this machine plays), in the other seat's band, whose keys are the other machine's.
    const char* net[3];
    int32_t net_seat;
    int32_t note_left;  // lobby frames the lines of a network match that ended still show
    bool drawn_paused;
    int32_t drawn_speed;

    Labels() : on(false), kind(LABEL_LIVE), speed(0), paused(false), last_match(false), standing(false), net_seat(0),
               note_left(0), drawn_paused(false), drawn_speed(-1)
    {
        for (int p = 0; p < 2; ++p)
            for (int k = 0; k < STEER_KEYS; ++k)
                steer[p][k] = NULL;
        net[0] = net[1] = net[2] = NULL;
    }
};

// The screen's bands the labels may cover, pim's and draxel's, inclusive screen pixels: nothing
// else of a frame differs between a run and its playback.
static const PixelBox LABEL_BANDS[2] = {{WINDOW_X + 216, WINDOW_Y, WINDOW_X + WINDOW_W - 1, WINDOW_Y + WINDOW_H - 1},
                                        {WINDOW_X, WINDOW_Y, WINDOW_X + 31, WINDOW_Y + WINDOW_H - 1}};

// Frames a network match's last lines stay in the lobby after it ended: five seconds.
static const int32_t NET_NOTE_FRAMES = 200;

// Draws the labels over the window on the screen; g tells an idle lobby. Called by the frame's
// compose step before the present.
void labels_draw(Labels* l, const GameState& g, SDL_Surface* screen);

struct World;

// A frame in which a paused playback waits: when what the labels say changed (paused, the
// speed), the window is shown again as it stands, with them. Called by the frame loop instead of
// the frame's steps.
void labels_waiting(World& w, Labels& l);

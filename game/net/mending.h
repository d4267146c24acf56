// Mending a network match whose two games went apart: the hashes of confirmed frames compared,
// the host's state sent, and the joiner's frames run again from it.
#pragma once

#include "game/net/netplay_state.h"

// Nothing found apart yet, no state waiting: a match begins. Called by the session's start of play.
void mend_begin(NetPlay* np);

// The host mends a joiner whose state went astray with its own, at most four times a second
// at the game's pace, counted in frames so that a joiner that could not yet take one (it ran
// too far ahead) gets the next before its frames leave the ring the host's take the place of.
// Called when the peer's hash differs.
void send_state(NetPlay* np, const World& w);

// The joiner takes the host's state once it has confirmed the frame the state is of: a state
// that came while this machine ran behind that frame waits for it; one of a frame it can no
// longer run again from is dropped, and the host sends a newer one. Kept frames that end a match
// where none ran are refused, as peer_refused tells. Called at a frame's top.
void take_state(NetPlay* np, World& w);

// Compares the peer's hash of a confirmed frame with this machine's: alike, the frames up to it
// are agreed; apart, the host sends its state. A hash of a frame older than one found alike
// tells nothing new; after a mend, this machine's own hashes of the frames before the host's
// state are not the host's. Called for each packet of presses, after hand_confirmed.
void check_hash(NetPlay* np, const World& w, const NetPacket& p);

// Keeps the host's state, with its pixels, until the joiner can take it; a state no honest host
// could send (a value out of the rules' range, a score its frames could not hold, a frame this
// machine has made no presses for) is refused instead, as peer_refused tells. Called when one
// arrives.
void keep_hosts_state(NetPlay* np, const NetPacket& p);

// The peer sent what no honest peer could: what it was, after "the opponent sent", is kept for
// the line that ends the match, the first one only; nothing more the peer sends is taken. Called
// by the presses' and the mending's checks.
void peer_refused(NetPlay* np, const char* what);

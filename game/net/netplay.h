// Network play, one more source of the frame's snapshot: this machine's seat from its own keys,
// pads or computer, the other seat from the peer, predicted until it arrives and the frames run
// again by the rollback when it differs. Only confirmed frames reach the recordings, so both
// machines keep the same replay.
#pragma once

#include "game/net/netplay_state.h"

#include <stdint.h>

// Starts hosting or joining as the command line asks (a joiner without an address looks for a
// host first); computer is this machine's seat's, rec takes the confirmed frames. False after
// one line when the network cannot be used. Called by start-up.
bool netplay_start(NetPlay* np, const NetStart& o, Computer* computer, const NetRecording& rec);

// Whether network play runs: the frame's snapshot is the network's. Called by start-up.
inline bool netplay_on(const NetPlay* np)
{
    return np->phase != NETPLAY_OFF;
}

enum NetTop {
    NET_TOP_PLAYS,  // the frame is the network's
    NET_TOP_OVER,   // the network match ended: the frame is this machine's own
    NET_TOP_QUIT    // the game ends: this machine's quit chord, or the host refused this version or never answered
};

// The public address and port the host's router forwards to it: the host's code holds them
// from then on, unless it names a room at a meeting point. Called by start-up's frame once the
// router answered.
void netplay_public_address(NetPlay* np, uint32_t address, uint16_t port);

// The top of a network frame: what the peer sent, and the frames run again where a prediction
// was wrong. people is what this machine's keys and pads hold. Called by sources_top.
NetTop netplay_top(NetPlay* np, World& w, uint32_t people);

// Whether the frame is no frame of the rules: it waited for the peer (a moment), or it was one
// of a crash's stand (people, this machine's keys, still go to the peer). Otherwise the state
// the frame starts from is kept. Called by sources_hold.
bool netplay_hold(NetPlay* np, World& w, uint32_t people);

// The frame's snapshot: this machine's seat from people and computers, the peer's real or
// predicted; nothing until both machines play the same frames. This machine's presses go to
// the peer. Called by sources_snapshot.
uint32_t netplay_snapshot(NetPlay* np, const World& w, uint32_t people, uint32_t computers);

// After the frame's rules: what it painted is logged, and the frames both machines now know go
// to the recordings. Called by sources_ran.
void netplay_ran(NetPlay* np, const World& w);

// Keeps in the match's replay every frame whose presses both machines know, and tells the
// peer goodbye; false when the run ends for a join that never connected. Called when the game ends, before the recordings are saved.
bool netplay_leave(NetPlay* np, World& w);

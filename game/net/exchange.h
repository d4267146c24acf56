// The presses both ways between the two machines of a network match.
#pragma once

#include "game/net/netplay_state.h"

// Sends this machine's presses the peer has not acknowledged, with the newest confirmed hash
// the peer can compare and the clock; running: the frame's snapshot is taken, and the frame
// counts in the lead as run. Called by each frame's snapshot, and while a frame waits or stands.
void send_presses(NetPlay* np, bool running = false);

// A packet of presses: the peer's presses for the rollback, its acknowledgement, its clock and
// its confirmed frame's hash. Called by the session for each packet of presses.
void take_presses(NetPlay* np, const World& w, const NetPacket& p, uint32_t now);

// The recording of a network match's confirmed frames, the same on both machines: the state
// each started from, its snapshot and kind, and a hash of the recorded snapshots up to it.
#pragma once

#include "game/net/netplay_state.h"

// Every confirmed frame is heard at once, as the frame both machines ran, never as a prediction
// ran it, and kept for the recordings. Called when presses arrive and by record_confirmed.
void hand_confirmed(NetPlay* np, const World& w);

// The confirmed frames to the recordings. The host records each at once; the joiner once both
// machines' hashes, of the state and of the recorded snapshots, were found alike at it or after
// it, since a joiner whose state went astray records the host's frames instead, sent with the
// host's state, so both keep the same replay. A frame about to leave the kept ones is recorded
// as it stands: nothing is lost when the hashes are slow to come. Called after each frame that
// runs and before a state is sent or taken.
void record_confirmed(NetPlay* np, const World& w);

// The match ends here: no hash comes any more, and every frame whose presses both machines
// know is kept as this machine has it, the frames run on a prediction the last presses undid
// run again first, as the frame about to leave the ring is. Called when a network match ends.
void keep_confirmed(NetPlay* np, World& w);

// The joiner took the host's state after a frame: the frames up to it not yet recorded are
// those the host recorded, where its packet holds them, and the frames after it ran again.
// Called by the mending once the state is taken.
void take_hosts_frames(NetPlay* np, const NetPacket& p);

// Ends the match under way in the recordings with the world as it stands, once the network
// match is over. Called by the session's end.
void record_match_end(NetPlay* np, const World& w);

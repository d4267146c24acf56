// The transport the network-match fuzzer runs over, in place of the UDP one: the peer is the
// fuzzer itself, which queues datagrams as having come from the connected peer (after the
// transport's own checks, as an honest peer's would), and sees every datagram the game sends.
#pragma once

#include "platform/net.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

struct PeerStandIn {
    bool connect_told = false;  // NET_CONNECTED has been handed to the game
    bool gone = false;          // the game closed or dropped the transport
    std::deque<std::vector<unsigned char>> to_game;  // datagrams for the game's next polls
    std::vector<unsigned char> held;                 // the datagram handed out last
    std::vector<std::vector<unsigned char>> from_game;  // what the game sent since last cleared
};

// The one stand-in of the process: the transport's calls carry no pointer of the fuzzer's.
PeerStandIn& peer_stand_in();

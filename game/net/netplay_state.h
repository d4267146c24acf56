// What network play keeps between frames: the session's phase, the counts, the presses' clock,
// the mending's and the recordings' own, and the rollback. One object, the program's, shared by
// the parts of network play; it is large (a state's pixels both ways), so it is never on a stack.
#pragma once

#include "game/computer/computer.h"
#include "game/net/join_code.h"
#include "game/net/rollback.h"
#include "game/net/wire.h"

#include <stdint.h>
#include <string.h>

// Where the confirmed frames go, handed in by the run's flow: each one as a live run's frame
// would be recorded, so that both machines keep the same replay.
struct NetRecording {
    void* context;
    // A match is being recorded.
    bool (*match_on)(void* context);
    // A frame begins from view (nobody: no computer is named), with snapshot.
    void (*begin)(void* context, const World& view, const Computer nobody[2], uint32_t snapshot);
    // The frame ran, leaving view; match_ended: a match ended in it.
    void (*done)(void* context, const World& view, bool match_ended);

    NetRecording() : context(0), match_on(0), begin(0), done(0) {}
};

// What the command line asks of network play.
struct NetStart {
    bool host;                 // --host: wait for an opponent
    bool join;                 // --join: join a host
    int32_t port;              // the port given, or a negative number for the game's own
    const char* join_address;  // the address given with --join; empty: look for a host
    const JoinCode* code;      // --join=CODE: the host's address, port and secret; null: none
    const char* meet_address;  // --meet: the meeting point's address; empty: none
    int32_t meet_port;         // its port, or a negative number for its own

    NetStart() : host(false), join(false), port(-1), join_address(""), code(0), meet_address(""), meet_port(-1) {}
};

struct PortMap;

enum NetPhase {
    NETPLAY_OFF,       // no network: the run plays at one machine
    NETPLAY_FINDING,   // a joiner asks the local network who hosts
    NETPLAY_WAITING,   // a host waits for an opponent, a joiner for the connection
    NETPLAY_GREETING,  // connected: versions and rules being compared
    NETPLAY_STARTING,  // the host agreed and waits for the joiner's first presses
    NETPLAY_PLAYING,
    NETPLAY_LEAVING    // the run ends once the window has told why
};

enum { NET_FRAMES = 256 };

// What a host's join code holds: an address of its own network, the public one its router
// forwards, or a room at a meeting point; a joiner's code is read the same way.
enum { CODED_NONE, CODED_LOCAL, CODED_PUBLIC, CODED_ROOM };  // confirmed frames kept for the recordings: hashes to come and the host's

// A confirmed frame as a replay takes it: the state it started from, its snapshot and what it
// was (NetKeptKind bits), and a hash of the match's recorded snapshots up to it.
struct NetFrame {
    GameState game;
    int32_t wins[2];
    uint32_t snapshot;
    uint32_t kind;
    uint32_t presses;
};

struct NetPlay {
    Net net;
    int32_t phase;       // NetPhase
    int32_t seat;        // this machine's seat: the host plays pim, the joiner draxel
    uint32_t heard_ms;   // when the peer last moved on: presses of a new frame, or an acknowledgement of ours
    uint32_t greeted_ms; // when the hello or the welcome went out
    uint32_t echo;       // the newest clock stamp the peer sent
    uint32_t round_trip; // milliseconds: the handshake's, then the least of the recent packets'
    uint32_t samples[16];  // round trips of recent packets, for the input delay
    int32_t sampled;
    int32_t peer_ack;    // the peer holds this machine's presses for the frames before this one
    int32_t stalls;      // times this machine waited for the peer's presses
    uint32_t waited_ms;  // how long, in all
    uint32_t stall_from; // when the wait under way began, or 0
    int32_t eased;       // frames this machine waited for being ahead of the peer
    int32_t last_eased;  // the frame it last waited at
    int32_t peer_lead;   // the peer's frame less the frames of this machine's presses it holds
    int32_t peer_delay;  // the peer's input delay: its presses reach beyond its frame by it
    int32_t ahead_sum;   // twice the frames this machine ran ahead of the peer, summed over the frames weighed
    int32_t ahead_samples;  // the frames weighed since the last decision to wait or not
    int32_t ease_left;   // frames still to wait for being ahead, as the last decision found
    uint32_t began_ms;   // when this machine's network match began: the joiner's first frame waits from it
    bool told_differ;    // the two games' states were found to differ (told once)
    bool differing;      // the last hash compared differed
    int32_t desyncs;     // times the hashes began to differ
    int32_t mended;      // times they agreed again after differing
    int32_t mended_at;   // the host's frame when it last sent its state to mend the joiner
    bool resynced;       // the joiner took the host's state: the computer must look again
    bool peer_started;   // the peer's presses have come since the match began
    bool told_delay;     // the first countdown has told the round trip and the input delay
    bool ended;          // the network match is over: the run plays on at this machine
    bool stand_was_on;   // the stand after a crash as this machine's settings have it
    int32_t stood;       // confirmed frames of stands after crashes
    int32_t agreed;      // the frames before this one were found alike on both machines, or mended
    int32_t sounded;     // confirmed frames whose sounds were played
    int32_t recorded;    // confirmed frames gone to the recordings
    NetFrame frames[NET_FRAMES];  // confirmed frames waiting for the recordings, and the newest recorded
    uint16_t port;       // the port hosted or joined on
    bool refused;        // the host refused an opponent of another version and waits again
    uint32_t leave_ms;   // when a run that cannot play over the network ends
    bool unjoined;       // it ends for a host that never answered: a failed run
    char address[24];    // the joined host's address as the window writes it
    char code[JOIN_CODE_SIZE];  // the host's join code; empty: it has none
    char lines[3][40];   // what the window says of the network, for the player at this machine
    bool shown;          // the lines are for the window: the labels show them from now on
    bool ended_note;     // a network match just ended: its last lines stay a while in the lobby
    Computer* computer;  // this machine's computer, told to look again after a rollback
    NetRecording rec;    // where the confirmed frames go
    Rollback rb;
    World view;  // the world as a confirmed frame left it, for the recordings
    // Nobody's computer is named in a network match's replay: each machine knows only its own.
    Computer nobody[2];
    NetPacket hosts_state;  // the host's newest state, until the joiner can take it
    bool state_waits;       // it came and is not yet taken
    unsigned char hosts_trails[3 * NET_TRAILS_MAX];  // its pixels
    unsigned char trails_out[3 * ROLLBACK_TRAILS_MAX];  // the host's trails, for a state it sends
    uint32_t sent_ms;     // when this machine last sent its presses
    char peer_fault[96];  // what the peer sent that no honest peer could, for the line; empty: nothing
    uint32_t looked_ms;   // when this machine last read what the network brought
    unsigned char secret[8];  // the join code's secret, for the key exchange; secret_size 0: no code
    int32_t secret_size;
    PortMap* mapping;     // the router's forwarding of a host's port (start-up's), for the address a joiner is told
    int32_t coded;        // what this machine's code holds: CODED_LOCAL, CODED_PUBLIC or CODED_ROOM
    bool meeting;        // a meeting point is asked: the host's code waits for its room
    bool told_meet;      // the meeting point's trouble was said

    NetPlay() : phase(NETPLAY_OFF), seat(0), heard_ms(0), greeted_ms(0), echo(0), round_trip(0), sampled(0), peer_ack(0),
                stalls(0), waited_ms(0), stall_from(0), eased(0), last_eased(0), peer_lead(0), peer_delay(0), ahead_sum(0), ahead_samples(0), ease_left(0), began_ms(0), told_differ(false), differing(false), desyncs(0), mended(0), mended_at(0), resynced(false), peer_started(false), told_delay(false), ended(false), stand_was_on(false), stood(0), agreed(0), sounded(0), recorded(0), port(0), refused(false), leave_ms(0), unjoined(false), shown(false), ended_note(false), computer(0), state_waits(false), sent_ms(0), looked_ms(0), secret_size(0), mapping(0), coded(CODED_NONE), meeting(false), told_meet(false)
    {
        memset(secret, 0, sizeof secret);
        peer_fault[0] = '\0';
        address[0] = '\0';
        code[0] = '\0';
        lines[0][0] = lines[1][0] = lines[2][0] = '\0';
    }
};


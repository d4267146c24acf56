// Network play's session: the handshake, the phases, the frames with the rollback, and the
// ways a network match ends, with its counts.
#include "game/net/netplay.h"

#include "game/net/confirmed.h"
#include "game/net/exchange.h"
#include "game/net/mending.h"
#include "game/net/netplay_lines.h"
#include "game/net/time_sync.h"
#include "game/rules/bytes.h"
#include "game/rules/input.h"
#include "game/rules/stand.h"
#include "platform/display.h"
#include "platform/net_local.h"
#include "platform/say.h"
#include "platform/seats.h"

#include <SDL.h>
#include <stdio.h>
#include <string.h>

namespace {

const char* const VERSION = KLAVIX_VERSION;
const uint32_t SILENCE_MS = 2000;   // a peer that has not moved on for this long is gone
const uint32_t GREETING_MS = 3000;  // a connection that says nothing for this long is dropped
const uint32_t LEAVE_MS = 4000;     // how long the window tells why a run that cannot play ends
// A machine that waits for its peer sends its presses no more often than it does in play: the
// peer needs them once, and a lost one is made good by the next.
const uint32_t RESEND_MS = 25;
// A machine that has not read the network for this long was away itself (loaded, or its window
// held by the desktop), and the time it was away is none of the peer's silence.
const uint32_t AWAY_MS = 250;

// Raised whenever the order of a state's values in its packet or its hash, or the handshake's
// shape, changes: builds that differ so refuse each other at the handshake.
const int32_t STATE_ORDER = 4;

// What both sides say when the exchange made two keys: another code, or packets changed on the way.
const char* const MISMATCH =
    "the opponent's code does not match (or someone in between changed the packets); the network match is over";
const char* const MISMATCH_SHOWN = "the codes do not match";

// Everything two machines must agree on to play the same match: the rules' constants, and the
// packets' shapes, which builds of one version may not share.
uint32_t rules_hash()
{
    const int32_t constants[] = {FIELD_W, FIELD_H, FIELD_LAST_X, FIELD_LAST_Y, START_X[PIM], START_X[DRAXEL],
                                 START_Y, LIVES_PER_MATCH, COUNTDOWN_FRAMES, static_cast<int32_t>(sizeof(GameState)),
                                 FRAME_RATE, ROLLBACK_WINDOW, ROLLBACK_DELAY_MAX, static_cast<int32_t>(seat_controls(PIM)),
                                 static_cast<int32_t>(seat_controls(DRAXEL)), NET_WORDS_MAX, NET_STATE_VALUES, NET_KEPT,
                                 STATE_ORDER};
    uint32_t h = HASH_START;
    for (size_t i = 0; i < sizeof constants / sizeof constants[0]; ++i)
        h = hash_word(h, static_cast<uint32_t>(constants[i]));
    return h;
}

// A handshake's packet; the greetings' element is filled in by the key exchange.
NetPacket greeting(int32_t kind)
{
    NetPacket p;
    memset(&p, 0, sizeof p);
    p.kind = kind;
    strncpy(p.version, VERSION, NET_VERSION_BYTES);
    p.rules = rules_hash();
    return p;
}

// The code's secret as the exchange takes it: none without a code.
size_t secret_bytes(const NetPlay* np)
{
    return np->secret_size > 0 ? static_cast<size_t>(np->secret_size) < sizeof np->secret ? static_cast<size_t>(np->secret_size)
                                                                                         : sizeof np->secret
                               : 0;
}

// A packet of no more than its kind: the confirmation, whose seal is its content.
NetPacket confirmation()
{
    NetPacket p;
    memset(&p, 0, sizeof p);
    p.kind = NET_CONFIRM;
    return p;
}

// A host whose opponent holds another key says so, sends its own confirmation so that the
// joiner learns it too, and waits for another opponent.
void refuse_key(NetPlay* np)
{
    say("%s", MISMATCH);
    wire_send(&np->net, confirmation());
    net_drop(&np->net);
    np->phase = NETPLAY_WAITING;
    np->refused = true;
}

bool agrees(const NetPacket& p)
{
    return strcmp(p.version, VERSION) == 0 && p.rules == rules_hash();
}

// The meeting point's port: the one given, or its own.
uint16_t meet_port(const NetStart& o)
{
    return static_cast<uint16_t>(o.meet_port < 0 ? MEET_PORT : o.meet_port);
}

// Whether an IPv4 address (its first byte in the top bits) is one the internet routes: none of
// the private, loopback, link-local or carrier-grade blocks.
bool public_address(uint32_t a)
{
    return (a >> 24) != 10 && (a >> 24) != 127 && (a >> 20) != (172u << 4 | 1) && (a >> 16) != (192u << 8 | 168) &&
           (a >> 16) != (169u << 8 | 254) && (a >> 22) != (100u << 2 | 1) && a != 0;
}

// How the two machines met, for the counts: the transport knows a meeting point's path; a
// direct one is the router's forwarding where the host's code held its public address.
const char* met_how(const NetPlay* np)
{
    if (np->net.met == NET_MET_RELAYED)
        return "relayed";
    if (np->net.met == NET_MET_PUNCHED)
        return "punched";
    if (np->coded != CODED_PUBLIC)
        return "local";
    if (!np->net.hosting)
        return "mapped";
    uint32_t peer = 0;
    char name[64];
    net_peer_name(&np->net, name, sizeof name);
    unsigned b[4];
    if (sscanf(name, "%u.%u.%u.%u", &b[0], &b[1], &b[2], &b[3]) == 4)
        peer = b[0] << 24 | b[1] << 16 | b[2] << 8 | b[3];
    return public_address(peer) ? "mapped" : "local";
}

// Both machines start from the same lobby at frame 0, the score at nothing.
void begin_play(NetPlay* np, World& w, uint32_t now)
{
    // The handshake's least round trip: a greeting lost and sent again would add ENet's wait.
    np->round_trip = now - np->greeted_ms;
    const uint32_t least = net_round_trip(&np->net);
    if (least > 0 && least < np->round_trip)
        np->round_trip = least;
    np->sampled = 0;
    np->told_delay = false;
    const int32_t delay = delay_for(np->round_trip);
    world_start(w);
    w.wins[PIM] = w.wins[DRAXEL] = 0;
    // The stand after a crash is part of the match's frames on both machines, whatever either's
    // settings say, so both stand alike; its marks wait until the crash is confirmed.
    np->stand_was_on = w.stand.on;
    stand_end(&w.stand);
    w.stand.on = true;
    w.confirm_first = true;
    np->stood = 0;
    np->agreed = np->sounded = np->recorded = 0;
    np->peer_started = false;
    rollback_begin(&np->rb, w, np->seat, delay);
    np->phase = NETPLAY_PLAYING;
    np->heard_ms = now;
    np->peer_ack = 0;
    np->peer_lead = 0;
    np->peer_delay = delay;
    np->ahead_sum = np->ahead_samples = np->ease_left = 0;
    np->began_ms = now;
    np->last_eased = 0;
    np->eased = 0;
    np->stalls = 0;
    np->waited_ms = 0;
    np->stall_from = 0;
    mend_begin(np);
    char peer[64];
    net_peer_name(&np->net, peer, sizeof peer);
    say("playing %s with %s, round trip %u ms, input delay %d frame%s",
           SEAT_NAMES[np->seat], peer, static_cast<unsigned>(np->round_trip),
           static_cast<int>(delay), delay == 1 ? "" : "s");
}

void tell_counts(const NetPlay* np)
{
    say("the network match ran %ld frames; it waited %ld times for the opponent, %lu ms in all, "
        "let it catch up %ld frames, and ran at most %ld frames again at once (%ld in the middle); the "
        "states parted %ld times and were mended %ld times; it stood %ld confirmed frames after crashes; the machines "
        "met %s in %lu ms",
        static_cast<long>(np->rb.frame), static_cast<long>(np->stalls), static_cast<unsigned long>(np->waited_ms),
        static_cast<long>(np->eased), static_cast<long>(np->rb.deepest),
        static_cast<long>(rollback_median_depth(&np->rb)), static_cast<long>(np->desyncs),
        static_cast<long>(np->mended), static_cast<long>(np->stood), met_how(np),
        static_cast<unsigned long>(np->net.met_ms));
}

// The network match is over: what it recorded is saved, and the run goes on at this machine,
// in its lobby.
void end_play(NetPlay* np, World& w, const char* line, const char* shown)
{
    tell(np, line, shown, "the network match is over", "the game plays on here");
    np->ended_note = true;
    if (np->phase == NETPLAY_PLAYING)
        tell_counts(np);
    if (np->phase == NETPLAY_PLAYING)
        keep_confirmed(np, w);
    if (np->phase == NETPLAY_PLAYING)
        record_match_end(np, w);
    wire_close(&np->net);
    if (np->phase == NETPLAY_PLAYING) {
        stand_end(&w.stand);
        w.stand.on = np->stand_was_on;
        w.confirm_first = false;
    }
    np->phase = NETPLAY_OFF;
    np->ended = true;
    world_start(w);
}

// The peer sent a value no honest peer could: the match ends as with a lost peer, what both
// machines confirmed saved, and nothing of that value is used.
void end_refused(NetPlay* np, World& w)
{
    char line[160];
    snprintf(line, sizeof line, "the opponent sent %s; the network match is over", np->peer_fault);
    end_play(np, w, line, "the opponent sent bad values");
}

// A joiner that cannot play over the network says why on its standard error and in the window,
// and the run ends a few seconds later: a player at a handheld sees no standard error.
void leave(NetPlay* np, uint32_t now, const char* line, const char* shown)
{
    tell(np, line, shown, "no network match", "the game ends");
    wire_close(&np->net);
    np->phase = NETPLAY_LEAVING;
    np->leave_ms = now + LEAVE_MS;
}

// The handshake's packets.
void greet(NetPlay* np, World& w, const NetPacket& p, uint32_t now)
{
    char peer[64];
    net_peer_name(&np->net, peer, sizeof peer);
    if (np->net.hosting && np->phase == NETPLAY_GREETING && p.kind == NET_HELLO && !np->net.seal.keyed) {
        if (!agrees(p)) {
            say("refused the opponent at %s: it plays version %s with other rules or another "
                   "version than this %s", peer, p.version, VERSION);
            wire_send(&np->net, greeting(NET_REFUSE));
            net_drop(&np->net);
            np->phase = NETPLAY_WAITING;
            np->refused = true;
            return;
        }
        // A host with a code makes the key from it with a joiner by code; a joiner without one
        // (the local network's) makes it by the exchange alone, as anyone who reaches the port.
        NetPacket welcome = greeting(NET_WELCOME);
        welcome.mode = p.mode;
        const size_t secret_size = p.mode == SEAL_CODE ? secret_bytes(np) : 0;
        if (!net_exchange(&np->net, p.mode, np->secret, secret_size, welcome.element)) {
            net_drop(&np->net);
            np->phase = NETPLAY_WAITING;
            return;
        }
        wire_send(&np->net, welcome);
        if (!net_agree(&np->net, p.element)) {
            refuse_key(np);
            return;
        }
        np->greeted_ms = now;
    } else if (np->net.hosting && np->phase == NETPLAY_GREETING && p.kind == NET_CONFIRM) {
        // The joiner's confirmation opened: both hold the key.
        wire_send(&np->net, confirmation());
        np->greeted_ms = now;
        np->phase = NETPLAY_STARTING;
    } else if (!np->net.hosting && np->phase == NETPLAY_GREETING && p.kind == NET_CONFIRM) {
        begin_play(np, w, now);
        send_presses(np);
    } else if (!np->net.hosting && np->phase == NETPLAY_GREETING && (p.kind == NET_WELCOME || p.kind == NET_REFUSE)) {
        if (p.kind == NET_REFUSE || !agrees(p)) {
            char line[160];
            snprintf(line, sizeof line, "the host at %s plays version %s, this is %s: they cannot play together",
                     peer, p.version, VERSION);
            leave(np, now, line, "the host plays another version");
            return;
        }
        // The welcome answers this side's mode; another one was changed on the way.
        if (p.mode != np->net.seal.mode || !net_agree(&np->net, p.element)) {
            np->unjoined = true;
            leave(np, now, MISMATCH, MISMATCH_SHOWN);
            return;
        }
        wire_send(&np->net, confirmation());
        np->greeted_ms = now;
    }
}

// What the network brought this frame. A match that ended leaves the phase off; a joiner that
// cannot play leaves it leaving.
void take_events(NetPlay* np, World& w, uint32_t now)
{
    char found[64];
    if (np->phase == NETPLAY_FINDING && net_found(&np->net, found, sizeof found)) {
        char why[160];
        if (!net_join(&np->net, found, np->port, why, sizeof why)) {
            np->unjoined = true;
            leave(np, now, why, "cannot join the host");
            return;
        }
        say("joining %s on port %u", found, static_cast<unsigned>(np->port));
        window_text(found, np->address, sizeof np->address);
        np->phase = NETPLAY_WAITING;
    }
    if (np->net.hosting && np->meeting && np->coded != CODED_ROOM && np->secret_size > 0) {
        const uint32_t room = net_meet_room(&np->net);
        const char* trouble = net_meet_trouble(&np->net);
        if (room) {
            netplay_room_code(np, room);
            np->coded = CODED_ROOM;
        } else if (trouble && !np->told_meet) {
            // Hosting goes on: a code of this machine's own address still serves its network,
            // and its router's port, if it forwards one.
            np->told_meet = true;
            say("%s; the join code holds this machine's own address instead", trouble);
            uint32_t here = 0;
            if (np->coded == CODED_NONE && net_local_address(&here)) {
                netplay_host_code(np, here, np->port);
                np->coded = CODED_LOCAL;
            }
        }
    }
    NetPacket p;
    NetEvent e;
    while (np->phase != NETPLAY_OFF && np->phase != NETPLAY_LEAVING && (e = wire_poll(&np->net, &p)) != NET_NOTHING) {
        if (e == NET_CONNECTED) {
            np->phase = NETPLAY_GREETING;
            np->refused = false;
            np->greeted_ms = now;
            if (!np->net.hosting) {
                NetPacket hello = greeting(NET_HELLO);
                hello.mode = np->secret_size > 0 ? SEAL_CODE : SEAL_PLAIN;
                if (!net_exchange(&np->net, hello.mode, np->secret, secret_bytes(np), hello.element)) {
                    np->unjoined = true;
                    leave(np, now, "cannot make the connection's keys", "cannot join the host");
                    return;
                }
                wire_send(&np->net, hello);
            }
        } else if (e == NET_UNPROVEN) {
            if (np->net.hosting) {
                refuse_key(np);
            } else {
                np->unjoined = true;
                leave(np, now, MISMATCH, MISMATCH_SHOWN);
                return;
            }
        } else if (e == NET_LEFT && np->phase == NETPLAY_PLAYING) {
            end_play(np, w, "the opponent left; the network match is over", "the opponent left");
        } else if (e == NET_GONE || e == NET_LEFT) {
            if (!np->net.hosting && np->phase < NETPLAY_PLAYING) {
                np->unjoined = true;
                const char* trouble = net_meet_trouble(&np->net);
                leave(np, now, trouble ? trouble : "the host did not answer", trouble ? trouble : "the host did not answer");
                return;
            }
            if (np->phase == NETPLAY_PLAYING)
                end_play(np, w, "the opponent's connection was lost; the network match is over",
                         "the opponent was lost");
            else
                np->phase = NETPLAY_WAITING;
        } else if (p.kind == NET_BYE && np->phase == NETPLAY_PLAYING) {
            net_drop(&np->net);  // a peer that left needs no goodbye waited for
            end_play(np, w, "the opponent left; the network match is over", "the opponent left");
        } else if (p.kind == NET_PRESSES && np->phase == NETPLAY_STARTING) {
            begin_play(np, w, now);
            take_presses(np, w, p, now);
        } else if (p.kind == NET_PRESSES && np->phase == NETPLAY_PLAYING) {
            take_presses(np, w, p, now);
        } else if (p.kind == NET_STATE && np->phase == NETPLAY_PLAYING && !np->net.hosting) {
            keep_hosts_state(np, p);
        } else {
            greet(np, w, p, now);
        }
    }
    if (np->phase == NETPLAY_PLAYING && np->peer_fault[0]) {
        end_refused(np, w);
        return;
    }
    const uint32_t away = now - np->looked_ms;
    np->looked_ms = now;
    if (away > AWAY_MS)
        np->heard_ms = now - np->heard_ms > away ? np->heard_ms + away : now;
    if (np->phase == NETPLAY_PLAYING && now - np->heard_ms > SILENCE_MS)
        end_play(np, w, "the opponent has not been heard for 2 seconds; the network match is over",
                 "the opponent went silent");
    if (np->net.hosting && (np->phase == NETPLAY_GREETING || np->phase == NETPLAY_STARTING) &&
        now - np->greeted_ms > GREETING_MS) {
        net_drop(&np->net);  // a connection that never greeted holds the one place
        np->phase = NETPLAY_WAITING;
    }
}

}  // namespace

bool netplay_start(NetPlay* np, const NetStart& o, Computer* computer, const NetRecording& rec)
{
    np->computer = computer;
    np->rec = rec;
    np->secret_size = 0;
    memset(np->secret, 0, sizeof np->secret);
    if (!o.host && !o.join)
        return true;
    const uint16_t port = static_cast<uint16_t>(o.code ? o.code->port : o.port < 0 ? NET_PORT : o.port);
    np->port = port;
    np->net.largest = NET_DATAGRAM_MAX;
    char why[160];
    np->seat = o.host ? PIM : DRAXEL;
    np->nobody[0].seat = np->nobody[1].seat = NO_SEAT;
    if (o.host) {
        if (!net_host(&np->net, port, wire_beacon(), why, sizeof why)) {
            say("%s", why);
            return false;
        }
        say("waiting for an opponent on port %u", static_cast<unsigned>(port));
        // The code's address is this machine's own on its network until a better one is known.
        uint32_t here = 0;
        np->coded = CODED_NONE;
        np->meeting = *o.meet_address != '\0';
        np->told_meet = false;
        if (np->meeting && !net_meet_host(&np->net, o.meet_address, meet_port(o), why, sizeof why)) {
            say("%s", why);
            return false;
        }
        if (net_random(np->secret, JOIN_SECRET_BYTES) && net_local_address(&here)) {
            np->secret_size = JOIN_SECRET_BYTES;
            // With a meeting point, the code names the room the point gives, in a moment.
            if (!np->meeting) {
                netplay_host_code(np, here, port);
                np->coded = CODED_LOCAL;
            }
        }
    } else if (o.code && o.code->kind == JOIN_ROOM) {
        if (!*o.meet_address) {
            say("this join code names a room at a meeting point: give the host's meeting point with --meet=ADDRESS "
                "or meeting_point in the settings file");
            return false;
        }
        memcpy(np->secret, o.code->secret, JOIN_SECRET_BYTES);
        np->secret_size = JOIN_SECRET_BYTES;
        np->coded = CODED_ROOM;
        if (!net_meet_join(&np->net, o.meet_address, meet_port(o), o.code->room, why, sizeof why)) {
            say("%s", why);
            return false;
        }
        say("asking the meeting point %s for the host's room", o.meet_address);
        window_text(o.meet_address, np->address, sizeof np->address);
    } else if (o.code) {
        memcpy(np->secret, o.code->secret, JOIN_SECRET_BYTES);
        np->secret_size = JOIN_SECRET_BYTES;
        np->coded = public_address(o.code->address) ? CODED_PUBLIC : CODED_LOCAL;
        const uint32_t a = o.code->address;
        char address[16];
        snprintf(address, sizeof address, "%u.%u.%u.%u", static_cast<unsigned>(a >> 24),
                 static_cast<unsigned>(a >> 16 & 255), static_cast<unsigned>(a >> 8 & 255), static_cast<unsigned>(a & 255));
        if (!net_join(&np->net, address, port, why, sizeof why)) {
            say("%s", why);
            return false;
        }
        say("joining %s on port %u", address, static_cast<unsigned>(port));
        window_text(address, np->address, sizeof np->address);
    } else if (!*o.join_address) {
        // Asked while the frames run, so the window says so and the quit chord ends it.
        if (!net_find(&np->net, port, wire_beacon(), why, sizeof why)) {
            say("%s", why);
            return false;
        }
        say("looking for a host on the local network (port %u)", static_cast<unsigned>(port));
        np->phase = NETPLAY_FINDING;
        return true;
    } else {
        if (!net_join(&np->net, o.join_address, port, why, sizeof why)) {
            say("%s", why);
            return false;
        }
        say("joining %s on port %u", o.join_address, static_cast<unsigned>(port));
        window_text(o.join_address, np->address, sizeof np->address);
    }
    np->phase = NETPLAY_WAITING;
    return true;
}

void netplay_public_address(NetPlay* np, uint32_t address, uint16_t port)
{
    if (!np->net.hosting || np->secret_size == 0 || np->coded == CODED_ROOM || np->coded == CODED_PUBLIC ||
        np->meeting)
        return;
    netplay_host_code(np, address, port);
    np->coded = CODED_PUBLIC;
}

NetTop netplay_top(NetPlay* np, World& w, uint32_t people)
{
    if (quit_chord(people))
        return NET_TOP_QUIT;
    const uint32_t now = SDL_GetTicks();
    if (np->phase == NETPLAY_LEAVING)
        return static_cast<int32_t>(now - np->leave_ms) >= 0 ? NET_TOP_QUIT : NET_TOP_PLAYS;
    take_events(np, w, now);
    if (np->phase == NETPLAY_LEAVING)
        return NET_TOP_PLAYS;
    if (np->phase == NETPLAY_OFF)
        return NET_TOP_OVER;
    if (np->phase == NETPLAY_PLAYING && rollback_mend(&np->rb, w) > 0)
        rollback_retrace(&np->rb, np->computer);  // the trails it had seen were partly undone
    if (np->phase == NETPLAY_PLAYING)
        take_state(np, w);
    if (np->resynced)
        np->computer->synced = 0;  // the host's trails replaced ours
    np->resynced = false;
    tell_window(np, w);
    return NET_TOP_PLAYS;
}

bool netplay_hold(NetPlay* np, World& w, uint32_t people)
{
    if (np->phase != NETPLAY_PLAYING)
        return false;  // nobody chooses in the lobby until both machines play the same frames
    const uint32_t now = SDL_GetTicks();
    Rollback* r = &np->rb;
    // The joiner's first frame waits until the host's begins, its first presses sent again
    // meanwhile in case they were lost.
    if (time_sync_starting(np, now)) {
        if (now - np->sent_ms >= RESEND_MS)
            send_presses(np);
        SDL_Delay(1);
        return true;
    }
    if (!rollback_ready(r)) {
        if (!np->stall_from) {
            ++np->stalls;
            np->stall_from = now ? now : 1;
        }
        if (now - np->sent_ms >= RESEND_MS)
            send_presses(np);
        SDL_Delay(1);
        return true;
    }
    if (np->stall_from) {
        np->waited_ms += now - np->stall_from;
        np->stall_from = 0;
    }
    if (time_sync_ease(np, w))
        return true;
    rollback_save(r, w);
    // A crash's stand: the rules wait on both machines alike, the presses still go both ways.
    if (rollback_stand(r, w, people & seat_controls(np->seat))) {
        record_confirmed(np, w);
        send_presses(np);
        return true;
    }
    rollback_confirming(r, w);
    return false;
}

uint32_t netplay_snapshot(NetPlay* np, const World& w, uint32_t people, uint32_t computers)
{
    if (np->phase != NETPLAY_PLAYING)
        return 0;
    Rollback* r = &np->rb;
    const uint32_t local = (people & seat_controls(np->seat)) | computers;
    const int32_t steps = time_sync_steps(np, w);
    for (int32_t i = 0; i < steps; ++i)
        rollback_local(r, local);
    // The press goes at once, with the hash of the frame run before: sent after this frame's
    // present, it would reach the peer a frame later, a frame more for it to roll back.
    send_presses(np, true);
    if (!np->told_delay && w.game.match_running) {
        const int32_t delay = r->local_upto - r->frame - 1;
        say("round trip %u ms, input delay %d frame%s", static_cast<unsigned>(np->round_trip),
               static_cast<int>(delay), delay == 1 ? "" : "s");
        np->told_delay = true;
    }
    return rollback_snapshot(r);
}

void netplay_ran(NetPlay* np, const World& w)
{
    if (np->phase != NETPLAY_PLAYING)
        return;
    rollback_ran(&np->rb, w);
    record_confirmed(np, w);
}

bool netplay_leave(NetPlay* np, World& w)
{
    const bool unjoined = np->phase == NETPLAY_LEAVING && np->unjoined;
    if (np->phase == NETPLAY_PLAYING) {
        tell_counts(np);
        keep_confirmed(np, w);
    }
    if (np->phase != NETPLAY_OFF)
        wire_close(&np->net);
    np->phase = NETPLAY_OFF;
    return !unjoined;
}

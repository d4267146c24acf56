// What the window says of network play, for the player at this machine.
#include "game/net/netplay_lines.h"

#include "platform/say.h"
#include "platform/seats.h"

#include <stdio.h>
#include <string.h>

// Maps one character to one, so the length stays the same unless it is cut: "Pim-2.Local" becomes
// "pim 2 local". capacity must be at least 1, because the terminator is written even when the loop
// copies nothing.
void window_text(const char* in, char* out, size_t capacity)
{
    size_t n = 0;
    // The + 1 keeps a byte for the terminator: a capacity of 24 takes at most 23 characters.
    for (; in[n] && n + 1 < capacity; ++n) {
        const char c = in[n];
        out[n] = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ? c : c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : ' ';
    }
    out[n] = '\0';
}

// Replaces all three lines, each cut to 39 characters; they last until the next tell or
// tell_window. The strings passed must not lie in np->lines, since snprintf may not read from the
// buffer it writes.
void tell(NetPlay* np, const char* line, const char* shown, const char* second, const char* third)
{
    say("%s", line);
    snprintf(np->lines[0], sizeof np->lines[0], "%s", shown);
    snprintf(np->lines[1], sizeof np->lines[1], "%s", second);
    snprintf(np->lines[2], sizeof np->lines[2], "%s", third);
    np->shown = true;
}

// np->secret must be set before this, as it is copied into the code. np->code is overwritten, so
// the last code made, direct or room, is the one shown.
void netplay_host_code(NetPlay* np, uint32_t address, uint16_t port)
{
    JoinCode c;
    // Fields a direct code does not set, such as room, reach join_code_write as zero.
    memset(&c, 0, sizeof c);
    c.kind = JOIN_DIRECT;
    c.address = address;
    c.port = port;
    memcpy(c.secret, np->secret, JOIN_SECRET_BYTES);
    join_code_write(c, np->code);
    say("join code %s", np->code);
}

void netplay_room_code(NetPlay* np, uint32_t room)
{
    JoinCode c;
    memset(&c, 0, sizeof c);
    c.kind = JOIN_ROOM;
    c.room = room;
    memcpy(c.secret, np->secret, JOIN_SECRET_BYTES);
    join_code_write(c, np->code);
    say("join code %s", np->code);
}

// Each branch rewrites all three lines, so nothing of an earlier phase remains. The order of the
// tests matters: a host with a code is caught before one without, and what is left of the waiting
// phase is a joiner.
void tell_window(NetPlay* np, World& w)
{
    // A pointer to whole rows, so sizeof l[0] is the row's 40 bytes and not a pointer's size.
    char (*l)[40] = np->lines;
    const char* me = SEAT_NAMES[np->seat];
    char peer[64], name[24];
    net_peer_name(&np->net, peer, sizeof peer);
    // At most 23 characters of the name remain, so "connected to " with its 13 makes 36 and fits a
    // row.
    window_text(peer, name, sizeof name);
    const Rollback& r = np->rb;
    // Frames whose local presses are already known: local_upto 102 at frame 100 gives a delay of
    // 2.
    const int32_t delay = r.local_upto - r.frame;
    if (np->phase == NETPLAY_FINDING) {
        snprintf(l[0], sizeof l[0], "looking for a host");
        snprintf(l[1], sizeof l[1], "on port %u", static_cast<unsigned>(np->port));
        snprintf(l[2], sizeof l[2], "you play %s", me);
    } else if (np->phase == NETPLAY_WAITING && np->net.hosting && np->code[0]) {
        // The code in the middle line, its groups apart by blanks: the font has no '-'.
        char code[JOIN_CODE_SIZE];
        window_text(np->code, code, sizeof code);
        snprintf(l[0], sizeof l[0], "%s", np->refused ? "refused another version" : "waiting for an opponent");
        snprintf(l[1], sizeof l[1], "code %s", code);
        snprintf(l[2], sizeof l[2], "you play %s on port %u", me, static_cast<unsigned>(np->port));
    } else if (np->phase == NETPLAY_WAITING && np->net.hosting) {
        snprintf(l[0], sizeof l[0], "%s", np->refused ? "refused another version" : "waiting for an opponent");
        snprintf(l[1], sizeof l[1], "on port %u", static_cast<unsigned>(np->port));
        snprintf(l[2], sizeof l[2], "you play %s", me);
    } else if (np->phase == NETPLAY_WAITING) {
        snprintf(l[0], sizeof l[0], "joining %s", np->address);
        snprintf(l[1], sizeof l[1], "on port %u", static_cast<unsigned>(np->port));
        snprintf(l[2], sizeof l[2], "you play %s", me);
    } else if (np->phase != NETPLAY_PLAYING) {
        snprintf(l[0], sizeof l[0], "connected to %s", name);
        snprintf(l[1], sizeof l[1], "comparing versions");
        snprintf(l[2], sizeof l[2], "you play %s", me);
    } else if (w.game.countdown == COUNTDOWN_IDLE) {
        snprintf(l[0], sizeof l[0], "you play %s", me);
        // The exclusive or swaps seats 0 and 1, giving the peer's.
        snprintf(l[1], sizeof l[1], "%s at %s", SEAT_NAMES[np->seat ^ 1], name);
        snprintf(l[2], sizeof l[2], "round trip %u ms", static_cast<unsigned>(np->round_trip));
    } else {
        snprintf(l[0], sizeof l[0], "you play %s", me);
        snprintf(l[1], sizeof l[1], "round trip %u ms", static_cast<unsigned>(np->round_trip));
        snprintf(l[2], sizeof l[2], "input delay %d frame%s", static_cast<int>(delay), delay == 1 ? "" : "s");
    }
    np->shown = true;
}

// Network play: the handshake, the frames with the rollback, the presses both ways, and the
// ways a network match ends.
#include "game/net/netplay.h"

#include "game/rules/input.h"
#include "game/desktop/labels.h"
#include "game/rules/stand.h"
#include "platform/display.h"
#include "platform/say.h"
#include "platform/sound.h"

#include <SDL.h>
#include <stdio.h>
#include <string.h>

namespace {

const char* const VERSION = KLAVIX_VERSION;
const uint32_t SILENCE_MS = 2000;   // a peer not heard for this long is gone
const uint32_t GREETING_MS = 3000;  // a connection that says nothing for this long is dropped
const int32_t FRAME_MS = 1000 / FRAME_RATE;
const uint32_t LEAVE_MS = 4000;     // how long the window tells why a run that cannot play ends
const int32_t MEND_FRAMES = FRAME_RATE / 4;  // the host sends its state at most this often

// Everything two machines must agree on to play the same match: the rules' constants, and the
// packets' shapes, which builds of one version may not share.
uint32_t rules_hash()
{
    const int32_t constants[] = {FIELD_W, FIELD_H, FIELD_LAST_X, FIELD_LAST_Y, START_X[PIM], START_X[DRAXEL],
                                 START_Y, LIVES_PER_MATCH, COUNTDOWN_FRAMES, static_cast<int32_t>(sizeof(GameState)),
                                 FRAME_RATE, ROLLBACK_WINDOW, static_cast<int32_t>(seat_controls(PIM)),
                                 static_cast<int32_t>(seat_controls(DRAXEL)), NET_WORDS_MAX, NET_STATE_VALUES, NET_KEPT};
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < sizeof constants / sizeof constants[0]; ++i)
        for (int b = 0; b < 4; ++b) {
            h ^= (static_cast<uint32_t>(constants[i]) >> (8 * b)) & 0xFFu;
            h *= 16777619u;
        }
    return h;
}

NetPacket greeting(int32_t kind)
{
    NetPacket p;
    memset(&p, 0, sizeof p);
    p.kind = kind;
    strncpy(p.version, VERSION, NET_VERSION_BYTES);
    p.rules = rules_hash();
    return p;
}

bool agrees(const NetPacket& p)
{
    return strcmp(p.version, VERSION) == 0 && p.rules == rules_hash();
}

const char* const SEAT_NAMES[2] = {"pim", "draxel"};

// A name or address as the window's font writes it: letters and digits, a blank for the rest.
void window_text(const char* in, char* out, size_t capacity)
{
    size_t n = 0;
    for (; in[n] && n + 1 < capacity; ++n) {
        const char c = in[n];
        out[n] = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ? c : c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : ' ';
    }
    out[n] = '\0';
}

// The window shows the network's lines, turned toward this machine's player.
void show_lines(const NetPlay* np, World& w)
{
    (void)w;
    if (!np->labels)
        return;
    Labels& labels = *np->labels;
    labels.net_seat = np->seat;
    for (int i = 0; i < 3; ++i)
        labels.net[i] = np->lines[i];
}

// A line on standard error, and what the window shows of it.
void tell(NetPlay* np, World& w, const char* line, const char* shown, const char* second, const char* third)
{
    say("%s", line);
    snprintf(np->lines[0], sizeof np->lines[0], "%s", shown);
    snprintf(np->lines[1], sizeof np->lines[1], "%s", second);
    snprintf(np->lines[2], sizeof np->lines[2], "%s", third);
    show_lines(np, w);
}

// The window's lines for what the network is doing now.
void tell_window(NetPlay* np, World& w)
{
    char (*l)[40] = np->lines;
    const char* me = SEAT_NAMES[np->seat];
    char peer[64], name[24];
    net_peer_name(&np->net, peer, sizeof peer);
    window_text(peer, name, sizeof name);
    const Rollback& r = np->rb;
    const int32_t delay = r.local_upto - r.frame;
    if (np->phase == NETPLAY_FINDING) {
        snprintf(l[0], sizeof l[0], "looking for a host");
        snprintf(l[1], sizeof l[1], "on port %u", static_cast<unsigned>(np->port));
        snprintf(l[2], sizeof l[2], "you play %s", me);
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
        snprintf(l[1], sizeof l[1], "%s at %s", SEAT_NAMES[np->seat ^ 1], name);
        snprintf(l[2], sizeof l[2], "round trip %u ms", static_cast<unsigned>(np->round_trip));
    } else {
        snprintf(l[0], sizeof l[0], "you play %s", me);
        snprintf(l[1], sizeof l[1], "round trip %u ms", static_cast<unsigned>(np->round_trip));
        snprintf(l[2], sizeof l[2], "input delay %d frame%s", static_cast<int>(delay), delay == 1 ? "" : "s");
    }
    show_lines(np, w);
}

// Nobody's computer is named in a network match's replay: each machine knows only its own.
Computer nobody[2];

NetPacket hosts_state;  // the host's newest state, until the joiner can take it
unsigned char hosts_trails[3 * NET_TRAILS_MAX];
bool state_waits;

World view;  // the world as a confirmed frame left it, for the recordings

// The replay of a network match starts from the confirmed state alone, with nothing of either
// machine's own (its colours, its background's drift), so both machines write the same bytes;
// past the first two frames, so a playback draws the screen around the window at once.
void view_of(const World& w, const GameState& g, const int32_t wins[2])
{
    view = w;
    view.game = g;
    view.wins[PIM] = wins[PIM];
    view.wins[DRAXEL] = wins[DRAXEL];
    view.drift = Drift();
    view.colours = COLOURS_CLASSIC;
    view.frame_counter = 2;
}

// The game as confirmed frame f left it: the next frame's saved start, or the world's own when
// f is the newest frame run.
const GameState& state_after(const Rollback* r, const World& w, int32_t f)
{
    return f + 1 < r->frame ? r->saved[(f + 1) % ROLLBACK_SAVED].game : w.game;
}

// What a confirmed frame was to a replay (NetKeptKind bits), as this machine ran it.
unsigned char kind_of(const Rollback* r, const World& w, int32_t f)
{
    const RollbackSave& at = r->saved[f % ROLLBACK_SAVED];
    const GameState& after = state_after(r, w, f);
    unsigned char kind = 0;
    if (at.stand.left > 0)
        kind |= NET_KEPT_STAND;
    if (at.game.match_running && !after.match_running)
        kind |= NET_KEPT_ENDED;
    if (after.match_running || after.countdown != COUNTDOWN_IDLE)
        kind |= NET_KEPT_ON;
    return kind;
}

// One confirmed frame to the recordings, as a live run's frame goes.
void record_frame(NetPlay* np, const World& w, const NetFrame& e)
{
    if (e.kind & NET_KEPT_STAND) {
        ++np->stood;  // a stand's frame: a playback stands there by itself, as after a live crash
        return;
    }
    view_of(w, e.game, e.wins);
    recordings_begin(np->rec, view, SOURCE_LIVE, false, nobody);
    recordings_add(np->rec, SOURCE_LIVE, e.snapshot);
    view.game.match_running = (e.kind & NET_KEPT_ON) ? 1 : 0;
    view.game.countdown = (e.kind & NET_KEPT_ON) ? view.game.countdown : COUNTDOWN_IDLE;
    recordings_frame_done(np->rec, view, SOURCE_LIVE, (e.kind & NET_KEPT_ENDED) != 0);
}

// A hash of the match's recorded snapshots: a stand's frames, which no replay holds, leave it
// as it was. Two machines whose states agree at a frame but whose replays would differ before
// it (the states can meet again after a crash wipes the field) are then found to differ too.
uint32_t presses_after(const NetPlay* np, int32_t f, const NetFrame& e)
{
    uint32_t h = f > 0 ? np->frames[(f - 1) % NET_FRAMES].presses : 2166136261u;
    if (e.kind & NET_KEPT_STAND)
        return h;
    for (int b = 0; b < 4; ++b) {
        h ^= (e.snapshot >> (8 * b)) & 0xFFu;
        h *= 16777619u;
    }
    return h;
}

// Every confirmed frame is heard at once, as the frame both machines ran, never as a prediction
// ran it, and kept for the recordings.
void hand_confirmed(NetPlay* np, const World& w)
{
    Rollback* r = &np->rb;
    uint32_t snapshot = 0;
    while (rollback_confirmed_next(r, &snapshot)) {
        const int32_t f = r->handed - 1;
        const RollbackSave& at = r->saved[f % ROLLBACK_SAVED];
        NetFrame& e = np->frames[f % NET_FRAMES];
        e.game = at.game;
        e.wins[PIM] = at.wins[PIM];
        e.wins[DRAXEL] = at.wins[DRAXEL];
        e.snapshot = snapshot;
        e.kind = kind_of(r, w, f);
        e.presses = presses_after(np, f, e);
        if (f >= np->sounded && !(e.kind & NET_KEPT_STAND)) {
            sound_effects(frame_effects(at.game, state_after(r, w, f)));
            np->sounded = f + 1;
        }
    }
}

// The confirmed frames to the recordings. The host records each at once; the joiner once both
// machines' hashes, of the state and of the recorded snapshots, were found alike at it or after
// it, since a joiner whose state went astray records the host's frames instead, sent with the
// host's state, so both keep the same replay. A frame about to leave the kept ones is recorded
// as it stands: nothing is lost when the hashes are slow to come.
void record_confirmed(NetPlay* np, const World& w)
{
    hand_confirmed(np, w);
    const Rollback* r = &np->rb;
    int32_t upto = r->handed;
    if (!np->net.hosting) {
        const int32_t leaving = r->handed - (NET_FRAMES - 16);
        const int32_t wait = np->agreed > leaving ? np->agreed : leaving;
        upto = wait < upto ? wait : upto;
    }
    for (; np->recorded < upto; ++np->recorded)
        record_frame(np, w, np->frames[np->recorded % NET_FRAMES]);
}

// The match ends here: no hash comes any more, and every frame whose presses both machines
// know is kept as this machine has it, the frames run on a prediction the last presses undid
// run again first, as the frame about to leave the ring is.
void keep_confirmed(NetPlay* np, World& w)
{
    if (rollback_mend(&np->rb, w) > 0)
        rollback_retrace(&np->rb, np->computer);  // the trails it had seen were partly undone
    np->agreed = np->rb.confirmed;
    record_confirmed(np, w);
}

// The joiner took the host's state after a frame: the frames up to it not yet recorded are
// those the host recorded, where its packet holds them, and the frames after it ran again.
void take_hosts_frames(NetPlay* np, const NetPacket& p)
{
    for (int32_t f = np->recorded; f <= p.confirmed; ++f) {
        const int32_t k = f - p.kept_from;
        if (k >= 0 && k < NET_KEPT && f < np->rb.handed) {
            np->frames[f % NET_FRAMES].snapshot = p.kept[k];
            np->frames[f % NET_FRAMES].kind = p.kept_kinds[k];
        }
    }
    np->frames[p.confirmed % NET_FRAMES].presses = static_cast<uint32_t>(p.values[NET_STATE_VALUES - 1]);
    if (np->rb.handed > p.confirmed + 1)
        np->rb.handed = p.confirmed + 1;
    if (np->agreed < p.confirmed + 1)
        np->agreed = p.confirmed + 1;
}

void send_presses(NetPlay* np)
{
    const Rollback& r = np->rb;
    NetPacket p;
    memset(&p, 0, sizeof p);
    p.kind = NET_PRESSES;
    p.ack = r.remote_upto;
    const int32_t lead = r.frame - r.remote_upto;
    p.lead = lead < -128 ? -128 : lead > 127 ? 127 : lead;
    // Everything the peer has not acknowledged, as far as the ring still holds it: a lost
    // packet costs nothing while a later one arrives.
    int32_t first = np->peer_ack;
    if (first < r.local_upto - (ROLLBACK_INPUTS - ROLLBACK_DELAY_MAX - 1))
        first = r.local_upto - (ROLLBACK_INPUTS - ROLLBACK_DELAY_MAX - 1);
    p.first = first;
    p.count = r.local_upto - first;
    if (p.count > NET_WORDS_MAX)
        p.count = NET_WORDS_MAX;
    for (int32_t k = 0; k < p.count; ++k)
        p.words[k] = r.local[(first + k) % ROLLBACK_INPUTS];
    // The hash of the newest frame the peer had confirmed too, as its last packet told: of a
    // newer one it would have no hash of its own to compare, and a machine that runs behind the
    // other would never compare at all.
    int32_t newest = -1;
    uint32_t hash = 0;
    p.confirmed = -1;
    if (rollback_confirmed_hash(&r, &newest, &hash)) {
        const int32_t peer_has = np->peer_ack + (np->peer_lead < 0 ? np->peer_lead : 0) - 1;
        int32_t f = newest < peer_has ? newest : peer_has;
        f = f < r.handed ? f : r.handed - 1;
        if (f >= 0 && f + 1 >= np->agreed && f > r.frame - ROLLBACK_INPUTS) {
            p.confirmed = f;
            p.hash = r.hashes[f % ROLLBACK_INPUTS] ^ np->frames[f % NET_FRAMES].presses;
        }
    }
    p.stamp = SDL_GetTicks();
    p.echo = np->echo;
    net_send(&np->net, p);
}

// The input delay for a round trip: half of it, in whole frames, from 1 to the most.
int32_t delay_for(uint32_t round_trip)
{
    const int32_t delay = (static_cast<int32_t>(round_trip) / 2 + FRAME_MS - 1) / FRAME_MS;
    return delay < 1 ? 1 : delay > ROLLBACK_DELAY_MAX ? ROLLBACK_DELAY_MAX : delay;
}

// Both machines start from the same lobby at frame 0, the score at nothing.
void begin_play(NetPlay* np, World& w, uint32_t now)
{
    np->round_trip = now - np->greeted_ms;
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
    np->last_eased = 0;
    np->eased = 0;
    np->stalls = 0;
    np->waited_ms = 0;
    np->stall_from = 0;
    np->differing = false;
    np->desyncs = np->mended = 0;
    np->mended_at = -MEND_FRAMES;
    state_waits = false;
    char peer[64];
    net_peer_name(&np->net, peer, sizeof peer);
    say("playing %s with %s, round trip %u ms, input delay %d frame%s",
           np->seat == PIM ? "pim" : "draxel", peer, static_cast<unsigned>(np->round_trip),
           static_cast<int>(delay), delay == 1 ? "" : "s");
}

void tell_counts(const NetPlay* np)
{
    say("the network match ran %ld frames; it waited %ld times for the opponent, %lu ms in all, "
        "let it catch up %ld frames, and ran at most %ld frames again at once (%ld in the middle); the "
        "states parted %ld times and were mended %ld times; it stood %ld confirmed frames after crashes",
        static_cast<long>(np->rb.frame), static_cast<long>(np->stalls), static_cast<unsigned long>(np->waited_ms),
        static_cast<long>(np->eased), static_cast<long>(np->rb.deepest),
        static_cast<long>(rollback_median_depth(&np->rb)), static_cast<long>(np->desyncs),
        static_cast<long>(np->mended), static_cast<long>(np->stood));
}

// The network match is over: what it recorded is saved, and the run goes on at this machine,
// in its lobby.
void end_play(NetPlay* np, World& w, Recordings* rec, const char* line, const char* shown)
{
    tell(np, w, line, shown, "the network match is over", "the game plays on here");
    if (np->labels)
        np->labels->note_left = NET_NOTE_FRAMES;
    if (np->phase == NETPLAY_PLAYING)
        tell_counts(np);
    if (np->phase == NETPLAY_PLAYING)
        keep_confirmed(np, w);
    if (np->phase == NETPLAY_PLAYING && rec->match_on) {
        view_of(w, w.game, w.wins);
        view.game.match_running = 0;
        recordings_frame_done(rec, view, SOURCE_LIVE, true);
    }
    net_close(&np->net);
    if (np->phase == NETPLAY_PLAYING) {
        stand_end(&w.stand);
        w.stand.on = np->stand_was_on;
        w.confirm_first = false;
    }
    np->phase = NETPLAY_OFF;
    np->ended = true;
    world_start(w);
}

// A joiner that cannot play over the network says why on its standard error and in the window,
// and the run ends a few seconds later: a player at a handheld sees no standard error.
void leave(NetPlay* np, World& w, uint32_t now, const char* line, const char* shown)
{
    tell(np, w, line, shown, "no network match", "the game ends");
    net_close(&np->net);
    np->phase = NETPLAY_LEAVING;
    np->leave_ms = now + LEAVE_MS;
}

// The handshake's packets.
void greet(NetPlay* np, World& w, const NetPacket& p, uint32_t now)
{
    char peer[64];
    net_peer_name(&np->net, peer, sizeof peer);
    if (np->net.hosting && np->phase == NETPLAY_GREETING && p.kind == NET_HELLO) {
        if (!agrees(p)) {
            say("refused the opponent at %s: it plays version %s with other rules or another "
                   "version than this %s", peer, p.version, VERSION);
            net_send(&np->net, greeting(NET_REFUSE));
            net_drop(&np->net);
            np->phase = NETPLAY_WAITING;
            np->refused = true;
            return;
        }
        net_send(&np->net, greeting(NET_WELCOME));
        np->greeted_ms = now;
        np->phase = NETPLAY_STARTING;
    } else if (!np->net.hosting && np->phase == NETPLAY_GREETING && (p.kind == NET_WELCOME || p.kind == NET_REFUSE)) {
        if (p.kind == NET_REFUSE || !agrees(p)) {
            char line[160];
            snprintf(line, sizeof line, "the host at %s plays version %s, this is %s: they cannot play together",
                     peer, p.version, VERSION);
            leave(np, w, now, line, "the host plays another version");
            return;
        }
        begin_play(np, w, now);
        send_presses(np);
    }
}

unsigned char trails_out[3 * ROLLBACK_TRAILS_MAX];  // the host's trails, for a state it sends

// The numbers of a state in the wire's order: the rules' state, the score, the stand's frames,
// the hash of the recorded snapshots.
void state_values(const GameState& g, const int32_t wins[2], int32_t stand_left, uint32_t presses, int32_t* v)
{
    int k = 0;
    for (int p = PIM; p <= DRAXEL; ++p) {
        v[k++] = g.x[p];
        v[k++] = g.y[p];
        v[k++] = g.heading[p];
        v[k++] = g.turn_memory[p];
        v[k++] = g.lives[p];
        v[k++] = g.lost[p];
        v[k++] = g.scheme[p];
        v[k++] = wins[p];
    }
    v[k++] = g.match_running;
    v[k++] = g.countdown;
    v[k++] = stand_left;
    v[k] = static_cast<int32_t>(presses);
}

void state_of(const int32_t* v, GameState* g, int32_t wins[2], int32_t* stand_left)
{
    int k = 0;
    for (int p = PIM; p <= DRAXEL; ++p) {
        g->x[p] = v[k++];
        g->y[p] = v[k++];
        g->heading[p] = v[k++];
        g->turn_memory[p] = v[k++];
        g->lives[p] = v[k++];
        g->lost[p] = v[k++];
        g->scheme[p] = v[k++];
        wins[p] = v[k++];
    }
    g->match_running = v[k++];
    g->countdown = v[k++];
    *stand_left = v[k];
}

// The host mends a joiner whose state went astray with its own, at most four times a second
// at the game's pace, counted in frames so that a joiner that could not yet take one (it ran
// too far ahead) gets the next before its frames leave the ring the host's take the place of.
void send_state(NetPlay* np, const World& w)
{
    if (!np->net.hosting || np->rb.frame - np->mended_at < MEND_FRAMES)
        return;
    record_confirmed(np, w);  // the frames it sends as recorded are all in the ring
    NetPacket p;
    memset(&p, 0, sizeof p);
    p.kind = NET_STATE;
    GameState g;
    int32_t wins[2];
    int32_t stand_left = 0;
    p.trail_count = rollback_state(&np->rb, w, &p.confirmed, &g, wins, &stand_left, trails_out, ROLLBACK_TRAILS_MAX);
    if (p.trail_count < 0)
        return;
    state_values(g, wins, stand_left, np->frames[p.confirmed % NET_FRAMES].presses, p.values);
    p.kept_from = p.confirmed - (NET_KEPT - 1) > 0 ? p.confirmed - (NET_KEPT - 1) : 0;
    for (int32_t k = 0; k < NET_KEPT && p.kept_from + k <= p.confirmed; ++k) {
        const NetFrame& e = np->frames[(p.kept_from + k) % NET_FRAMES];
        p.kept[k] = e.snapshot;
        p.kept_kinds[k] = static_cast<unsigned char>(e.kind);
    }
    p.trails = trails_out;
    net_send(&np->net, p);
    np->mended_at = np->rb.frame;
}

void tell_differ(NetPlay* np, int32_t frame)
{
    if (!np->told_differ)
        say("the two games differ from frame %ld on; the host's is played", static_cast<long>(frame));
    np->told_differ = true;
}

// The joiner takes the host's state once it has confirmed the frame the state is of: a state
// that came while this machine ran behind that frame waits for it; one of a frame it can no
// longer run again from is dropped, and the host sends a newer one.
void take_state(NetPlay* np, World& w)
{
    const NetPacket& p = hosts_state;
    if (!state_waits || p.confirmed + 1 > np->rb.confirmed)
        return;
    state_waits = false;
    GameState g;
    int32_t wins[2];
    int32_t stand_left = 0;
    state_of(p.values, &g, wins, &stand_left);
    record_confirmed(np, w);  // every confirmed frame kept before some are taken over
    const uint32_t had = np->rb.hashes[p.confirmed % ROLLBACK_INPUTS] ^ np->frames[p.confirmed % NET_FRAMES].presses;
    if (!rollback_adopt(&np->rb, w, p.confirmed, g, wins, stand_left, p.trails, p.trail_count))
        return;
    np->resynced = true;
    take_hosts_frames(np, p);
    // The host found the states apart before this machine could compare: they parted all the
    // same, unless the state is a second one, sent before the first was taken.
    const uint32_t has = np->rb.hashes[p.confirmed % ROLLBACK_INPUTS] ^ np->frames[p.confirmed % NET_FRAMES].presses;
    if (!np->differing && has != had) {
        ++np->desyncs;
        np->differing = true;
        tell_differ(np, p.confirmed);
    }
}


// A packet of presses: the peer's presses for the rollback, its acknowledgement, its clock and
// its confirmed frame's hash.
void take_presses(NetPlay* np, const World& w, const NetPacket& p, uint32_t now)
{
    Rollback* r = &np->rb;
    np->heard_ms = now;
    np->peer_started = true;
    if (p.ack > np->peer_ack)
        np->peer_ack = p.ack < r->local_upto ? p.ack : r->local_upto;
    for (int32_t k = 0; k < p.count; ++k)
        if (!rollback_remote(r, p.first + k, p.words[k]))
            break;
    np->echo = p.stamp;
    np->peer_lead = p.lead;
    if (p.echo != 0 && now - p.echo < 10000u) {
        np->samples[np->sampled % 16] = now - p.echo;
        ++np->sampled;
    }
    // A hash of a frame older than one found alike tells nothing new; after a mend, this
    // machine's own hashes of the frames before the host's state are not the host's.
    hand_confirmed(np, w);
    const bool known = p.confirmed >= 0 && p.confirmed < r->handed && p.confirmed + 1 >= np->agreed;
    const RollbackCheck check =
        known ? rollback_check(r, p.confirmed, p.hash ^ np->frames[p.confirmed % NET_FRAMES].presses) : CHECK_UNKNOWN;
    if (check == CHECK_SAME && np->agreed < p.confirmed + 1)
        np->agreed = p.confirmed + 1;
    if (check == CHECK_SAME && np->differing) {
        np->differing = false;
        ++np->mended;
    }
    if (check == CHECK_DIFFERENT) {
        if (!np->differing)
            ++np->desyncs;
        np->differing = true;
        tell_differ(np, p.confirmed);
        send_state(np, w);
    }
}

// What the network brought this frame. A match that ended leaves the phase off; a joiner that
// cannot play leaves it leaving.
void take_events(NetPlay* np, World& w, Recordings* rec, uint32_t now)
{
    char found[64];
    if (np->phase == NETPLAY_FINDING && net_found(&np->net, found, sizeof found)) {
        char why[160];
        if (!net_join(&np->net, found, np->port, why, sizeof why)) {
            leave(np, w, now, why, "cannot join the host");
            return;
        }
        say("joining %s on port %u", found, static_cast<unsigned>(np->port));
        window_text(found, np->address, sizeof np->address);
        np->phase = NETPLAY_WAITING;
    }
    NetPacket p;
    NetEvent e;
    while (np->phase != NETPLAY_OFF && np->phase != NETPLAY_LEAVING && (e = net_poll(&np->net, &p)) != NET_NOTHING) {
        if (e == NET_CONNECTED) {
            np->phase = NETPLAY_GREETING;
            np->refused = false;
            np->greeted_ms = now;
            if (!np->net.hosting)
                net_send(&np->net, greeting(NET_HELLO));
        } else if (e == NET_GONE) {
            if (!np->net.hosting && np->phase < NETPLAY_PLAYING) {
                leave(np, w, now, "the host did not answer", "the host did not answer");
                return;
            }
            if (np->phase == NETPLAY_PLAYING)
                end_play(np, w, rec, "the opponent's connection was lost; the network match is over",
                         "the opponent was lost");
            else
                np->phase = NETPLAY_WAITING;
        } else if (p.kind == NET_BYE && np->phase == NETPLAY_PLAYING) {
            end_play(np, w, rec, "the opponent left; the network match is over", "the opponent left");
        } else if (p.kind == NET_PRESSES && np->phase == NETPLAY_STARTING) {
            begin_play(np, w, now);
            take_presses(np, w, p, now);
        } else if (p.kind == NET_PRESSES && np->phase == NETPLAY_PLAYING) {
            take_presses(np, w, p, now);
        } else if (p.kind == NET_STATE && np->phase == NETPLAY_PLAYING && !np->net.hosting) {
            hosts_state = p;  // the newest one is taken at the frame's top
            memcpy(hosts_trails, p.trails, 3 * static_cast<size_t>(p.trail_count));
            hosts_state.trails = hosts_trails;
            state_waits = true;
        } else {
            greet(np, w, p, now);
        }
    }
    if (np->phase == NETPLAY_PLAYING && now - np->heard_ms > SILENCE_MS)
        end_play(np, w, rec, "the opponent has not been heard for 2 seconds; the network match is over",
                 "the opponent went silent");
    if (np->net.hosting && (np->phase == NETPLAY_GREETING || np->phase == NETPLAY_STARTING) &&
        now - np->greeted_ms > GREETING_MS) {
        net_drop(&np->net);  // a connection that never greeted holds the one place
        np->phase = NETPLAY_WAITING;
    }
}

}  // namespace

bool netplay_start(NetPlay* np, const Options& o, Computer* computer, Recordings* rec)
{
    np->computer = computer;
    np->rec = rec;
    if (!o.host && !o.join)
        return true;
    const uint16_t port = static_cast<uint16_t>(o.net_port == NOT_GIVEN ? NET_PORT : o.net_port);
    np->port = port;
    char why[160];
    np->seat = o.host ? PIM : DRAXEL;
    nobody[0].seat = nobody[1].seat = NO_SEAT;
    if (o.host) {
        if (!net_host(&np->net, port, why, sizeof why)) {
            say("%s", why);
            return false;
        }
        say("waiting for an opponent on port %u", static_cast<unsigned>(port));
    } else if (!*o.join_address) {
        // Asked while the frames run, so the window says so and the quit chord ends it.
        if (!net_find(&np->net, port, why, sizeof why)) {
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

NetTop netplay_top(NetPlay* np, World& w, uint32_t people)
{
    if (quit_chord(people))
        return NET_TOP_QUIT;
    const uint32_t now = SDL_GetTicks();
    if (np->phase == NETPLAY_LEAVING)
        return static_cast<int32_t>(now - np->leave_ms) >= 0 ? NET_TOP_QUIT : NET_TOP_PLAYS;
    take_events(np, w, np->rec, now);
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
    // The host starts on the joiner's first presses, half a round trip after the joiner could:
    // the joiner's first frame waits for the host's first presses, else it would run the whole
    // round trip ahead of them and wait at the window's end.
    if (!np->net.hosting && !np->peer_started) {
        send_presses(np);
        SDL_Delay(1);
        return true;
    }
    if (!rollback_ready(r)) {
        if (!np->stall_from) {
            ++np->stalls;
            np->stall_from = now ? now : 1;
        }
        send_presses(np);
        SDL_Delay(1);
        return true;
    }
    if (np->stall_from) {
        np->waited_ms += now - np->stall_from;
        np->stall_from = 0;
    }
    // Each machine runs ahead of the presses it holds by the trip's frames; one that runs ahead
    // of the other in time as well holds fewer of them, and the other more. Half the difference
    // is how far this machine is ahead: more than a frame, it waits a frame now and then, so that
    // both predict alike and neither reaches the window's end. The wait is a whole frame's time
    // at the display's pace: a mere sleep would only take the place of the next frame's wait
    // for its time, and the machine would stay as far ahead as it was.
    const int32_t lead = r->frame - r->remote_upto;
    if (lead - np->peer_lead > 2 && r->frame - np->last_eased >= 8) {
        np->last_eased = r->frame;
        ++np->eased;
        send_presses(np);
        if (w.out.display)
            display_wait(w.out.display);
        else
            SDL_Delay(FRAME_MS);
        return true;
    }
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
    // Until the match starts, the input delay follows the round trip: the least of the recent
    // packets', since a lost or queued one only ever adds. A step a frame: one press more or
    // one frame without a new press.
    int32_t steps = 1;
    if (!w.game.match_running && np->sampled >= 16) {
        uint32_t least = np->samples[0];
        for (int i = 1; i < 16; ++i)
            least = np->samples[i] < least ? np->samples[i] : least;
        np->round_trip = least;
        const int32_t delay = r->local_upto - r->frame;
        const int32_t wanted = delay_for(least);
        steps = wanted > delay ? 2 : wanted < delay && delay > 0 ? 0 : 1;
    }
    for (int32_t i = 0; i < steps; ++i)
        rollback_local(r, local);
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
    send_presses(np);
}

void netplay_leave(NetPlay* np, World& w)
{
    if (np->phase == NETPLAY_PLAYING) {
        tell_counts(np);
        keep_confirmed(np, w);
    }
    if (np->phase != NETPLAY_OFF)
        net_close(&np->net);
    np->phase = NETPLAY_OFF;
}

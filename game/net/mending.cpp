// Mending: the two machines' hashes of their confirmed frames compared, and a joiner gone
// astray given the host's state, which it runs its frames again from.
#include "game/net/mending.h"

#include "game/net/confirmed.h"
#include "game/net/resync.h"
#include "game/rules/ranges.h"
#include "game/rules/stand.h"
#include "platform/display.h"
#include "platform/say.h"

#include <stdio.h>
#include <string.h>

namespace {

const int32_t MEND_FRAMES = FRAME_RATE / 4;  // the host sends its state at most this often

// A state carries every pixel a rally can paint, and no more.
typedef char trails_fit[static_cast<int>(NET_TRAILS_MAX) == static_cast<int>(ROLLBACK_TRAILS_MAX) ? 1 : -1];

// The numbers of a state in the wire's order: the rules' state in the order of its field list,
// the score, the stand's frames, the hash of the recorded snapshots.
void state_values(const GameState& g, const int32_t wins[2], int32_t stand_left, uint32_t presses, int32_t* v)
{
    GameState copy = g;
    int32_t* fields[GAME_STATE_VALUES];
    game_state_values(copy, fields);
    int k = 0;
    for (int i = 0; i < GAME_STATE_VALUES; ++i)
        v[k++] = *fields[i];
    v[k++] = wins[PIM];
    v[k++] = wins[DRAXEL];
    v[k++] = stand_left;
    v[k] = static_cast<int32_t>(presses);
}

void state_of(const int32_t* v, GameState* g, int32_t wins[2], int32_t* stand_left)
{
    int32_t* fields[GAME_STATE_VALUES];
    game_state_values(*g, fields);
    int k = 0;
    for (int i = 0; i < GAME_STATE_VALUES; ++i)
        *fields[i] = v[k++];
    wins[PIM] = v[k++];
    wins[DRAXEL] = v[k++];
    *stand_left = v[k];
}

// The fewest frames from a network match's start to the end of its first match, and between
// the ends of two: a countdown's frames and the frame that starts the match, which cannot end
// in the frame it starts.
const int32_t MATCH_FRAMES_LEAST = COUNTDOWN_FRAMES + 1;

// Why a state from the host could come from no honest host, as the line tells it, or null. Only
// what the packet holds is looked at: each value is held to the rules' own range, the score to
// the matches its frames could have held, the frame to the presses this machine has made (the
// host confirms no frame without them), and the kept frames to the ones just before the state's.
// The buffer holds the line's words for a value of the rules.
const char* state_fault_of(const NetPlay* np, const NetPacket& p, char* words, size_t size)
{
    if (p.confirmed < 0 || p.confirmed >= np->rb.local_upto)
        return "a state of a frame not yet played";
    if (p.kept_from < 0 || p.kept_from > p.confirmed || p.confirmed - p.kept_from >= NET_KEPT)
        return "a state with a bad range of kept frames";
    GameState g;
    int32_t wins[2];
    int32_t stand_left = 0;
    state_of(p.values, &g, wins, &stand_left);
    const char* rules = state_fault(g);
    if (rules) {
        snprintf(words, size, "a state with %s", rules);
        return words;
    }
    const int32_t matches = (p.confirmed + 1) / MATCH_FRAMES_LEAST;
    if (wins[PIM] < 0 || wins[DRAXEL] < 0 || wins[PIM] > matches || wins[DRAXEL] > matches - wins[PIM])
        return "a state with a bad score";
    if (stand_left < 0 || stand_left > STAND_FRAMES)
        return "a state with a bad stand";
    if (p.trail_count < 0 || p.trail_count > ROLLBACK_TRAILS_MAX)
        return "a state with a bad count of trail pixels";
    for (int32_t k = 0; k < p.trail_count; ++k)
        if (p.trails[3 * k] > FIELD_LAST_X || p.trails[3 * k + 1] > FIELD_LAST_Y || p.trails[3 * k + 2] > 1)
            return "a state with a trail pixel off the field";
    return NULL;
}

// What frame f is to the replay this machine keeps once it takes the host's state: the host's
// kind for the frames the state takes over, this machine's own for the others; 0 for a frame
// no longer kept.
uint32_t replay_kind(const NetPlay* np, const NetPacket& p, int32_t from, int32_t f)
{
    if (f >= from && f <= p.confirmed)
        return p.kept_kinds[f - p.kept_from];
    if (f < 0 || f >= np->rb.handed || f < np->rb.handed - NET_FRAMES)
        return 0;
    return np->frames[f % NET_FRAMES].kind;
}

// Why the kinds of the frames a state takes over could come from no honest host, or null. A
// match ends only after its countdown and its start, so in a frame with a match or a countdown
// on after each of the frames before it, as far back as those take (or one this machine itself
// ran with a match on); never in a stand's frame, and never again within a countdown of an end.
// Each end saves a replay, so a host that could mark them at will could push the player's own
// replays out. Called once this machine has confirmed the frames, with its own kinds of them.
const char* kinds_fault(const NetPlay* np, const NetPacket& p)
{
    const int32_t from = np->recorded > p.kept_from ? np->recorded : p.kept_from;
    const int32_t oldest_kept = np->rb.handed - NET_FRAMES;
    int32_t last_end = -MATCH_FRAMES_LEAST;
    for (int32_t f = from - MATCH_FRAMES_LEAST > 0 ? from - MATCH_FRAMES_LEAST : 0; f < from; ++f)
        if (replay_kind(np, p, from, f) & NET_KEPT_ENDED)
            last_end = f;
    for (int32_t f = from; f <= p.confirmed; ++f) {
        const uint32_t kind = p.kept_kinds[f - p.kept_from];
        if (!(kind & NET_KEPT_ENDED))
            continue;
        bool ran = f >= MATCH_FRAMES_LEAST && !(kind & NET_KEPT_STAND) && f - last_end >= MATCH_FRAMES_LEAST;
        const bool ran_here = f < np->rb.handed && np->frames[f % NET_FRAMES].game.match_running;
        for (int32_t g = f - MATCH_FRAMES_LEAST; ran && !ran_here && g < f; ++g)
            ran = g < oldest_kept || (replay_kind(np, p, from, g) & NET_KEPT_ON);
        if (!ran)
            return "a state with a match's end where no match ran";
        last_end = f;
    }
    return NULL;
}

void tell_differ(NetPlay* np, int32_t frame)
{
    if (!np->told_differ)
        say("the two games differ from frame %ld on; the host's is played", static_cast<long>(frame));
    np->told_differ = true;
}

}  // namespace

void peer_refused(NetPlay* np, const char* what)
{
    if (!np->peer_fault[0])
        snprintf(np->peer_fault, sizeof np->peer_fault, "%s", what);
}

void mend_begin(NetPlay* np)
{
    np->differing = false;
    np->desyncs = np->mended = 0;
    np->mended_at = -MEND_FRAMES;
    np->state_waits = false;
    np->peer_fault[0] = '\0';
}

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
    p.trail_count = rollback_state(&np->rb, w, &p.confirmed, &g, wins, &stand_left, np->trails_out, ROLLBACK_TRAILS_MAX);
    if (p.trail_count < 0)
        return;
    state_values(g, wins, stand_left, np->frames[p.confirmed % NET_FRAMES].presses, p.values);
    p.kept_from = p.confirmed - (NET_KEPT - 1) > 0 ? p.confirmed - (NET_KEPT - 1) : 0;
    for (int32_t k = 0; k < NET_KEPT && p.kept_from + k <= p.confirmed; ++k) {
        const NetFrame& e = np->frames[(p.kept_from + k) % NET_FRAMES];
        p.kept[k] = e.snapshot;
        p.kept_kinds[k] = static_cast<unsigned char>(e.kind);
    }
    p.trails = np->trails_out;
    wire_send(&np->net, p);
    np->mended_at = np->rb.frame;
}

void take_state(NetPlay* np, World& w)
{
    const NetPacket& p = np->hosts_state;
    if (!np->state_waits || np->peer_fault[0] || p.confirmed + 1 > np->rb.confirmed)
        return;
    np->state_waits = false;
    GameState g;
    int32_t wins[2];
    int32_t stand_left = 0;
    state_of(p.values, &g, wins, &stand_left);
    record_confirmed(np, w);  // every confirmed frame kept before some are taken over
    const char* fault = kinds_fault(np, p);
    if (fault) {
        peer_refused(np, fault);
        return;
    }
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

void check_hash(NetPlay* np, const World& w, const NetPacket& p)
{
    const Rollback* r = &np->rb;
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

void keep_hosts_state(NetPlay* np, const NetPacket& p)
{
    char words[96];
    const char* fault = np->peer_fault[0] ? np->peer_fault : state_fault_of(np, p, words, sizeof words);
    if (fault) {
        peer_refused(np, fault);
        return;
    }
    np->hosts_state = p;  // the newest one is taken at the frame's top
    memcpy(np->hosts_trails, p.trails, 3 * static_cast<size_t>(p.trail_count));
    np->hosts_state.trails = np->hosts_trails;
    np->state_waits = true;
}

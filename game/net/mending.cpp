// Mending: the two machines' hashes of their confirmed frames compared, and a joiner gone
// astray given the host's state, which it runs its frames again from.
#include "game/net/mending.h"

#include "game/net/confirmed.h"
#include "game/net/resync.h"
#include "platform/display.h"
#include "platform/say.h"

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

void tell_differ(NetPlay* np, int32_t frame)
{
    if (!np->told_differ)
        say("the two games differ from frame %ld on; the host's is played", static_cast<long>(frame));
    np->told_differ = true;
}

}  // namespace

void mend_begin(NetPlay* np)
{
    np->differing = false;
    np->desyncs = np->mended = 0;
    np->mended_at = -MEND_FRAMES;
    np->state_waits = false;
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
    if (!np->state_waits || p.confirmed + 1 > np->rb.confirmed)
        return;
    np->state_waits = false;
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
    np->hosts_state = p;  // the newest one is taken at the frame's top
    memcpy(np->hosts_trails, p.trails, 3 * static_cast<size_t>(p.trail_count));
    np->hosts_state.trails = np->hosts_trails;
    np->state_waits = true;
}

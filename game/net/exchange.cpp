// The presses both ways: this machine's sent with every frame, repeated until acknowledged, and
// the peer's taken into the rollback with its acknowledgement, clock and hash.
#include "game/net/exchange.h"

#include "game/net/confirmed.h"
#include "game/net/mending.h"

#include <SDL.h>
#include <string.h>

namespace {

// Why a packet of presses could come from no honest peer, or null. A peer runs at most the
// window ahead of the presses of this machine's it holds, with its input delay on top; it holds
// no presses this machine has not made, and has confirmed no frame beyond them.
const char* presses_fault(const Rollback& r, const NetPacket& p)
{
    if (p.ack > r.local_upto)
        return "an acknowledgement of presses this machine never made";
    if (p.first + p.count > r.local_upto + ROLLBACK_WINDOW + ROLLBACK_DELAY_MAX + 1)
        return "presses for frames beyond the window";
    if (p.confirmed >= r.local_upto)
        return "a hash of a frame not yet played";
    if (p.lead < -ROLLBACK_INPUTS || p.lead > ROLLBACK_INPUTS)
        return "a lead beyond the frames kept";
    return NULL;
}

}  // namespace

void send_presses(NetPlay* np, bool running)
{
    const Rollback& r = np->rb;
    NetPacket p;
    memset(&p, 0, sizeof p);
    p.kind = NET_PRESSES;
    p.ack = r.remote_upto;
    // A running frame's press is among those sent: its frame counts, so that the presses reach
    // beyond the lead's frame by the input delay, whenever they go.
    const int32_t lead = r.frame + (running ? 1 : 0) - r.remote_upto;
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
    wire_send(&np->net, p);
    np->sent_ms = p.stamp;
}

void take_presses(NetPlay* np, const World& w, const NetPacket& p, uint32_t now)
{
    Rollback* r = &np->rb;
    if (np->peer_fault[0])
        return;
    const char* fault = presses_fault(*r, p);
    if (fault) {
        peer_refused(np, fault);
        return;
    }
    // A peer is alive while it moves on: a packet that brings nothing new, however many come,
    // does not keep a match that cannot go on waiting for it.
    const int32_t had = r->remote_upto;
    const bool acked = p.ack > np->peer_ack;
    np->peer_started = true;
    if (acked)
        np->peer_ack = p.ack;
    for (int32_t k = 0; k < p.count; ++k)
        if (!rollback_remote(r, p.first + k, p.words[k]))
            break;
    if (acked || r->remote_upto > had)
        np->heard_ms = now;
    np->echo = p.stamp;
    np->peer_lead = p.lead;
    // The peer's presses reach beyond its frame by its input delay; a value no honest peer has
    // would only make this machine wait a frame now and then.
    const int32_t peer_delay = p.first + p.count - (p.ack + p.lead);
    np->peer_delay = peer_delay < 0 ? 0 : peer_delay > ROLLBACK_DELAY_MAX + 1 ? ROLLBACK_DELAY_MAX + 1 : peer_delay;
    if (p.echo != 0 && now - p.echo < 10000u) {
        np->samples[np->sampled % 16] = now - p.echo;
        ++np->sampled;
    }
    // The hash of a frame both machines confirmed.
    hand_confirmed(np, w);
    check_hash(np, w, p);
}

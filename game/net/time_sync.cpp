// Time sync between the two machines of a network match, in frames at the game's pace.
#include "game/net/time_sync.h"

#include "game/net/exchange.h"
#include "platform/display.h"

#include <SDL.h>

namespace {

const int32_t FRAME_MS = 1000 / FRAME_RATE;

}  // namespace

int32_t delay_for(uint32_t round_trip)
{
    const int32_t delay = (static_cast<int32_t>(round_trip) / 2 + FRAME_MS - 1) / FRAME_MS;
    return delay < 1 ? 1 : delay > ROLLBACK_DELAY_MAX ? ROLLBACK_DELAY_MAX : delay;
}

int32_t time_sync_twice_ahead(int32_t lead, int32_t delay, int32_t peer_lead, int32_t peer_delay)
{
    // A machine's lead is the trip one way, the other's input delay, and how far it runs ahead
    // of the other; the other's lead holds the same trip, this one's delay, and as far behind.
    // The trip cancels out of the difference, and the delays are known.
    return (lead - delay) - (peer_lead - peer_delay);
}

int32_t time_sync_wait(int32_t twice_ahead_sum)
{
    // Three quarters of a frame on average: a machine half a frame ahead measures 0 and 1 by
    // turns, as the presses come early or late in its frame, and waiting would put it as far
    // behind. Far ahead (a start on a handshake whose datagram was sent again), it waits the
    // whole way at once: a round trip passes before it can weigh again.
    if (2 * twice_ahead_sum < 3 * TIME_SYNC_SAMPLES)
        return 0;
    const int32_t frames = (twice_ahead_sum + TIME_SYNC_SAMPLES) / (2 * TIME_SYNC_SAMPLES);
    return frames < 1 ? 1 : frames > ROLLBACK_WINDOW ? ROLLBACK_WINDOW : frames;
}

bool time_sync_starting(const NetPlay* np, uint32_t now)
{
    // The host starts on the joiner's first presses, half a round trip after they went: the
    // joiner's first frame waits as long, so that both run the same frame at the same moment.
    // Were it to start at once it would run half a round trip ahead, and waiting for the host's
    // first presses, as far behind; the one ahead rolls back the whole round trip.
    return !np->net.hosting && !np->peer_started && now - np->began_ms < np->round_trip / 2;
}

bool time_sync_ease(NetPlay* np, World& w)
{
    const Rollback* r = &np->rb;
    if (np->ease_left <= 0) {
        // A wait shows in the peer's lead a round trip later: until then nothing is weighed,
        // and a decision weighs a few frames, since each lead is whole frames.
        const int32_t trip = static_cast<int32_t>(np->round_trip) / FRAME_MS + 2;
        if (r->frame - np->last_eased < trip)
            return false;
        // The lead as the frame's snapshot sends it, the frame counted, as the peer's came.
        np->ahead_sum += time_sync_twice_ahead(r->frame + 1 - r->remote_upto, r->local_upto - r->frame, np->peer_lead,
                                               np->peer_delay);
        if (++np->ahead_samples < TIME_SYNC_SAMPLES)
            return false;
        np->ease_left = time_sync_wait(np->ahead_sum);
        np->ahead_sum = 0;
        np->ahead_samples = 0;
        if (np->ease_left <= 0)
            return false;
    }
    // Each wait is a whole frame's time at the display's pace: a mere sleep would only take the
    // place of the next frame's wait for its time, and the machine would stay as far ahead.
    --np->ease_left;
    np->last_eased = r->frame;
    ++np->eased;
    send_presses(np);
    if (w.out.display)
        display_wait(w.out.display);
    else
        SDL_Delay(FRAME_MS);
    return true;
}

int32_t time_sync_steps(NetPlay* np, const World& w)
{
    const Rollback* r = &np->rb;
    // Until the match starts, the input delay follows the round trip: the least of the recent
    // packets', since a lost or queued one only ever adds. Each machine sends its packet as its
    // frame begins and reads the peer's only then, so the packets' round trips hold up to a
    // frame of waiting to be read, which is none of the trip. A step a frame: one press more or
    // one frame without a new press.
    int32_t steps = 1;
    if (!w.game.match_running && np->sampled >= 16) {
        uint32_t least = np->samples[0];
        for (int i = 1; i < 16; ++i)
            least = np->samples[i] < least ? np->samples[i] : least;
        np->round_trip = least;
        const int32_t delay = r->local_upto - r->frame;
        const int32_t wanted = delay_for(least > static_cast<uint32_t>(FRAME_MS) ? least - FRAME_MS : 0);
        steps = wanted > delay ? 2 : wanted < delay && delay > 0 ? 0 : 1;
    }
    return steps;
}

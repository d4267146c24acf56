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

bool time_sync_ease(NetPlay* np, World& w)
{
    const Rollback* r = &np->rb;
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
    return false;
}

int32_t time_sync_steps(NetPlay* np, const World& w)
{
    const Rollback* r = &np->rb;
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
    return steps;
}

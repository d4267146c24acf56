// The rollback's presses by frame, in rings as deep as the frames a peer may fall behind.
#include "game/net/input_queue.h"

namespace {

// Frames must not be negative, and a write replaces the entry of the frame ROLLBACK_INPUTS
// earlier, so callers bound the frame first.
uint32_t& slot(uint32_t* ring, int32_t frame)
{
    return ring[frame % ROLLBACK_INPUTS];
}

}  // namespace

void rollback_confirm(Rollback* r)
{
    // A count, so also the first unconfirmed frame: with remote_upto 12 and frame 10 it is 10, or
    // 7 if frame 7 ran on a wrong prediction.
    r->confirmed = r->remote_upto < r->frame ? r->remote_upto : r->frame;
    if (r->wrong_from >= 0 && r->wrong_from < r->confirmed)
        r->confirmed = r->wrong_from;
}

int32_t rollback_local(Rollback* r, uint32_t presses)
{
    const int32_t frame = r->local_upto++;
    slot(r->local, frame) = presses & r->seat_bits[r->seat];
    return frame;
}

bool rollback_remote(Rollback* r, int32_t frame, uint32_t presses)
{
    if (frame < r->remote_upto)
        return true;  // told again, since the peer had not heard that it arrived
    // Presses go in without gaps, and the bound means a new one only overwrites a frame already
    // confirmed.
    if (frame > r->remote_upto || frame >= r->confirmed + ROLLBACK_INPUTS - ROLLBACK_DELAY_MAX - 1)
        return false;
    presses &= r->seat_bits[r->seat ^ 1];
    slot(r->remote, frame) = presses;
    ++r->remote_upto;
    // Only the earliest wrong frame is kept, since running again from there covers the later ones;
    // it must be set before confirming, which stops at it.
    if (frame < r->frame && slot(r->predicted, frame) != presses && (r->wrong_from < 0 || frame < r->wrong_from))
        r->wrong_from = frame;
    rollback_confirm(r);
    return true;
}

bool rollback_ready(const Rollback* r)
{
    return r->local_upto >= r->frame && r->frame - r->remote_upto < ROLLBACK_WINDOW;
}

uint32_t rollback_snapshot(Rollback* r)
{
    const int32_t f = r->frame;
    uint32_t remote = 0;
    if (f < r->remote_upto)
        remote = slot(r->remote, f);
    else if (r->remote_upto > 0)
        remote = slot(r->remote, r->remote_upto - 1);
    // Past the known presses the last one is repeated, or 0 before any came; it is noted even when
    // real, for rollback_remote to compare.
    slot(r->predicted, f) = remote;
    return slot(r->local, f) | remote;
}

bool rollback_confirmed_next(Rollback* r, uint32_t* snapshot)
{
    if (r->handed >= r->confirmed)
        return false;
    *snapshot = slot(r->local, r->handed) | slot(r->remote, r->handed);
    ++r->handed;
    return true;
}

bool rollback_confirmed_hash(const Rollback* r, int32_t* frame, uint32_t* hash)
{
    if (r->confirmed == 0)
        return false;
    *frame = r->confirmed - 1;
    *hash = r->hashes[*frame % ROLLBACK_INPUTS];
    return true;
}

RollbackCheck rollback_check(const Rollback* r, int32_t frame, uint32_t hash)
{
    // Older hashes are refused because their ring slots may hold newer frames.
    if (frame < 0 || frame >= r->confirmed || frame <= r->frame - ROLLBACK_INPUTS)
        return CHECK_UNKNOWN;
    return r->hashes[frame % ROLLBACK_INPUTS] == hash ? CHECK_SAME : CHECK_DIFFERENT;
}

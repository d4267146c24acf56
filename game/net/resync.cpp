// A rally's state whole, out of the rollback's saved frames and log, and back into them.
#include "game/net/resync.h"

#include "game/net/trail_log.h"

int32_t rollback_state(const Rollback* r, const World& w, int32_t* frame, GameState* g, int32_t wins[2],
                       int32_t* stand_left, unsigned char* trails, int32_t capacity)
{
    if (r->confirmed == 0)
        return -1;
    *frame = r->confirmed - 1;
    uint32_t from = r->rally_at;
    uint32_t to = r->log_end;
    *g = w.game;
    wins[PIM] = w.wins[PIM];
    wins[DRAXEL] = w.wins[DRAXEL];
    *stand_left = w.stand.left;
    if (r->confirmed < r->frame) {
        const RollbackSave& s = r->saved[r->confirmed % ROLLBACK_SAVED];
        from = s.rally_at;
        to = s.log_end;
        *stand_left = s.stand.left;
        *g = s.game;
        wins[PIM] = s.wins[PIM];
        wins[DRAXEL] = s.wins[DRAXEL];
    }
    int32_t n = 0;
    for (uint32_t i = from; i != to && n < capacity; ++i, ++n) {
        const uint32_t e = r->log[i % ROLLBACK_LOG];
        trails[3 * n] = static_cast<unsigned char>(e & 0xFFu);
        trails[3 * n + 1] = static_cast<unsigned char>(e >> 8 & 0xFFu);
        trails[3 * n + 2] = static_cast<unsigned char>(e >> 16 & 1u);
    }
    return n;
}

bool rollback_adopt(Rollback* r, World& w, int32_t frame, const GameState& g, const int32_t wins[2],
                    int32_t stand_left, const unsigned char* trails, int32_t count)
{
    const int32_t next = frame + 1;
    // The frames to run again from it must still have their saved starts and their presses.
    if (frame < 0 || next > r->confirmed || next > r->frame || r->frame - next >= ROLLBACK_SAVED - 1 ||
        r->local_upto - next > ROLLBACK_INPUTS || r->remote_upto - next > ROLLBACK_INPUTS || count < 0 ||
        count > ROLLBACK_TRAILS_MAX || stand_left < 0 || stand_left > STAND_FRAMES)
        return false;
    for (int32_t k = 0; k < count; ++k)
        if (trails[3 * k] > FIELD_LAST_X || trails[3 * k + 1] > FIELD_LAST_Y || trails[3 * k + 2] > 1)
            return false;
    // The peer's rally goes into the log after everything this machine holds, as a rally of its
    // own: putting the frame back wipes the playfield and paints it.
    RollbackSave& s = r->saved[next % ROLLBACK_SAVED];
    s.game = g;
    s.wins[PIM] = wins[PIM];
    s.wins[DRAXEL] = wins[DRAXEL];
    s.frame_counter = 2;
    // Where the peer's crash was is not sent: a stand taken over shows no marks.
    s.stand.left = stand_left;
    s.stand.crashed[PIM] = s.stand.crashed[DRAXEL] = 0;
    s.rally_at = r->log_end;
    s.trails = 0;
    for (int32_t k = 0; k < count; ++k) {
        const uint32_t entry = static_cast<uint32_t>(trails[3 * k]) | static_cast<uint32_t>(trails[3 * k + 1]) << 8 |
                               static_cast<uint32_t>(trails[3 * k + 2]) << 16;
        r->log[r->log_end % ROLLBACK_LOG] = entry;
        ++r->log_end;
        s.trails += rollback_pixel_term(entry);
    }
    s.log_end = r->log_end;
    s.wipes = r->wipes + 1;
    r->hashes[frame % ROLLBACK_INPUTS] = rollback_saved_hash(s, frame);
    if (r->wrong_from < 0 || next < r->wrong_from)
        r->wrong_from = next;
    r->panels_stale = true;
    rollback_mend(r, w);
    return true;
}

// The rollback's trail pixels: one log entry a pixel (x, y << 8, player << 16) for the rally in
// force and those after it.
#include "game/net/trail_log.h"

#include "game/computer/computer.h"

namespace {

void retrace_pixel(Computer* c, uint32_t entry, bool painted)
{
    computer_retrace_pixel(c, static_cast<int32_t>(entry & 0xFFu), static_cast<int32_t>(entry >> 8 & 0xFFu), painted);
}

// Adds the pixel's term to trails in step with the log, so the hash never needs a walk over the
// rally. Point x 5, y 2 of player 1 is stored as 0x10205.
void log_pixel(Rollback* r, int p, int32_t x, int32_t y)
{
    const uint32_t entry = static_cast<uint32_t>(x) | static_cast<uint32_t>(y) << 8 | static_cast<uint32_t>(p) << 16;
    // log_end itself is never reduced: 2^32 is a multiple of ROLLBACK_LOG, so the slots stay in
    // sequence even when the counter wraps.
    r->log[r->log_end % ROLLBACK_LOG] = entry;
    ++r->log_end;
    r->trails += rollback_pixel_term(entry);
}

}  // namespace

// Adding, multiplying by an odd number and xoring with a right shift can each be undone, so two
// different entries never share a term.
uint32_t rollback_pixel_term(uint32_t entry)
{
    uint32_t h = entry * 0x9E3779B1u + 0x7F4A7C15u;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

void rollback_log_frame(Rollback* r, const GameState& before, const GameState& after)
{
    const bool started = !before.match_running && before.countdown == 1;
    const bool stepped = before.match_running || started;
    if (!stepped)
        return;
    // A starting frame is measured against full lives, not those in before, so the refill does not
    // pass for a crash.
    const int32_t lives = started ? LIVES_PER_MATCH : before.lives[PIM];
    const int32_t lives_draxel = started ? LIVES_PER_MATCH : before.lives[DRAXEL];
    const bool crashed = after.lives[PIM] != lives || after.lives[DRAXEL] != lives_draxel;
    if (started || crashed) {
        r->rally_at = r->log_end;
        r->trails = 0;
        ++r->wipes;
    }
    if (!crashed)
        for (int p = PIM; p <= DRAXEL; ++p)
            log_pixel(r, p, after.x[p], after.y[p]);
}

void rollback_retrace(const Rollback* r, Computer* c)
{
    // In a match the playfield holds the rally's logged pixels and nothing else.
    uint32_t from = r->redone;
    if (r->retrace < 0) {
        computer_retrace_clear(c);
        from = r->rally_at;
    }
    for (int32_t i = 0; i < r->retrace; ++i)
        retrace_pixel(c, r->undone[i], false);
    // Ending on != rather than < keeps the walk right if log_end has wrapped past zero.
    for (uint32_t i = from; i != r->log_end; ++i)
        retrace_pixel(c, r->log[i % ROLLBACK_LOG], true);
    computer_retraced(c);
}

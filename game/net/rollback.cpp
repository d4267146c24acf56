// Network play's rollback. A frame's state is small (the rules' state, the score, the frame
// counter); the playfield is not copied but logged, since a frame paints at most two pixels,
// each on an empty one, and otherwise wipes it whole at a rally start.
#include "game/net/rollback.h"

#include "game/computer/computer.h"
#include "game/rules/input.h"
#include "game/desktop/pause.h"
#include "game/desktop/stand_view.h"
#include "gfx/layers.h"
#include "platform/display.h"

#include <SDL_gfxPrimitives.h>
#include <string.h>

namespace {

uint32_t fnv(uint32_t h, int32_t value)
{
    const uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        h ^= (v >> (8 * i)) & 0xFFu;
        h *= 16777619u;
    }
    return h;
}

// A pixel's share of the trails' hash: a sum of these does not depend on the order the pixels
// were painted in, and grows by one term a pixel.
uint32_t pixel_term(uint32_t entry)
{
    uint32_t h = entry * 0x9E3779B1u + 0x7F4A7C15u;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

uint32_t& slot(uint32_t* ring, int32_t frame)
{
    return ring[frame % ROLLBACK_INPUTS];
}

void log_pixel(Rollback* r, int p, int32_t x, int32_t y)
{
    const uint32_t entry = static_cast<uint32_t>(x) | static_cast<uint32_t>(y) << 8 | static_cast<uint32_t>(p) << 16;
    r->log[r->log_end % ROLLBACK_LOG] = entry;
    ++r->log_end;
    r->trails += pixel_term(entry);
}

void set_pixel(const Surfaces& out, uint32_t entry, bool painted)
{
    const int p = static_cast<int>(entry >> 16 & 1u);
    SDL_Rect at;
    at.x = static_cast<Sint16>(entry & 0xFFu);
    at.y = static_cast<Sint16>(entry >> 8 & 0xFFu);
    at.w = at.h = 1;
    if (painted)
        pixelColor(out.playfield, at.x, at.y, out.trail[p]);
    else
        SDL_FillRect(out.playfield, &at, 0);
}

void retrace_pixel(Computer* c, uint32_t entry, bool painted)
{
    computer_retrace_pixel(c, static_cast<int32_t>(entry & 0xFFu), static_cast<int32_t>(entry >> 8 & 0xFFu), painted);
}

// What the frame did to the playfield, told by its state before and after: the match step ran
// in a running match or in the frame its countdown ended; it wiped the field when it started
// the match or took a life, and otherwise painted both points where they now are.
void log_frame(Rollback* r, const GameState& before, const GameState& after)
{
    const bool started = !before.match_running && before.countdown == 1;
    const bool stepped = before.match_running || started;
    if (!stepped)
        return;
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

void stand_kept(const Stand& from, RollbackStand* to)
{
    to->left = from.left;
    for (int p = PIM; p <= DRAXEL; ++p) {
        to->crashed[p] = from.crashed[p];
        to->x[p] = from.x[p];
        to->y[p] = from.y[p];
    }
}

// The stand as a frame kept it. Whether its marks are on the screen is the screen's: a stand
// put back in the middle is the same crash's, since a frame is run again only after a
// prediction, and a crash is marked only once confirmed.
void stand_of(const RollbackStand& from, Stand* to, StandView* view)
{
    if (view && (from.left <= 0 || to->left <= 0))
        view->marked = false;
    to->left = from.left;
    for (int p = PIM; p <= DRAXEL; ++p) {
        to->crashed[p] = from.crashed[p] != 0;
        to->x[p] = from.x[p];
        to->y[p] = from.y[p];
    }
}

// Puts the world and the playfield back to the start of a frame still kept.
void restore(Rollback* r, World& w, int32_t frame)
{
    const RollbackSave& s = r->saved[frame % ROLLBACK_SAVED];
    // A computer that looked at this frame saw this rally, unless the frame is a stand's, which
    // the computers sit out.
    const uint32_t undone = r->log_end - s.log_end;
    const bool same_rally = s.wipes == r->wipes && s.stand.left <= 0 && undone <= 2 * ROLLBACK_SAVED;
    r->retrace = same_rally ? static_cast<int32_t>(undone) : -1;
    r->redone = s.log_end;
    for (int32_t k = 0; k < r->retrace; ++k)
        r->undone[k] = r->log[(s.log_end + static_cast<uint32_t>(k)) % ROLLBACK_LOG];
    if (w.out.playfield) {
        if (s.wipes == r->wipes) {
            for (uint32_t i = s.log_end; i != r->log_end; ++i)
                set_pixel(w.out, r->log[i % ROLLBACK_LOG], false);
        } else {
            SDL_FillRect(w.out.playfield, NULL, 0);
            for (uint32_t i = s.rally_at; i != s.log_end; ++i)
                set_pixel(w.out, r->log[i % ROLLBACK_LOG], true);
            r->panels_stale = true;
        }
    }
    r->log_end = s.log_end;
    r->rally_at = s.rally_at;
    r->wipes = s.wipes;
    r->trails = s.trails;
    w.game = s.game;
    w.wins[PIM] = s.wins[PIM];
    w.wins[DRAXEL] = s.wins[DRAXEL];
    w.frame_counter = s.frame_counter;
    stand_of(s.stand, &w.stand, r->view);
    r->frame = frame;
}

// One frame's rules without drawing anything but the playfield.
void advance(Rollback* r, World& w)
{
    rollback_save(r, w);
    const uint32_t snapshot = rollback_snapshot(r);
    if (w.stand.left > 0) {
        --w.stand.left;  // a stand's frame: no rules run
        rollback_ran(r, w);
        return;
    }
    world_advance(w, snapshot);
    rollback_ran(r, w);
}

void confirm(Rollback* r)
{
    r->confirmed = r->remote_upto < r->frame ? r->remote_upto : r->frame;
    if (r->wrong_from >= 0 && r->wrong_from < r->confirmed)
        r->confirmed = r->wrong_from;
}

}  // namespace

namespace {

uint32_t state_hash(const GameState& g, const int32_t wins[2], int32_t stand_left, int32_t frame, uint32_t trails)
{
    uint32_t h = 2166136261u;
    h = fnv(h, stand_left);
    for (int p = PIM; p <= DRAXEL; ++p) {
        h = fnv(h, g.x[p]);
        h = fnv(h, g.y[p]);
        h = fnv(h, g.heading[p]);
        h = fnv(h, g.turn_memory[p]);
        h = fnv(h, g.lives[p]);
        h = fnv(h, g.lost[p]);
        h = fnv(h, g.scheme[p]);
        h = fnv(h, wins[p]);
    }
    h = fnv(h, g.match_running);
    h = fnv(h, g.countdown);
    h = fnv(h, frame);
    return fnv(h, static_cast<int32_t>(trails));
}

// The hash of the state after a frame, kept as the start of the next.
uint32_t rollback_state_hash_of(const RollbackSave& s, int32_t frame)
{
    return state_hash(s.game, s.wins, s.stand.left, frame, s.trails);
}

}  // namespace

uint32_t rollback_state_hash(const World& w, int32_t frame, uint32_t trails)
{
    return state_hash(w.game, w.wins, w.stand.left, frame, trails);
}

void rollback_begin(Rollback* r, const World& w, int seat, int delay)
{
    r->seat = seat;
    r->seat_bits[PIM] = seat_controls(PIM);
    r->seat_bits[DRAXEL] = seat_controls(DRAXEL);
    r->frame = 0;
    r->local_upto = 0;
    r->remote_upto = 0;
    r->confirmed = 0;
    r->handed = 0;
    r->wrong_from = -1;
    r->deepest = 0;
    memset(r->depths, 0, sizeof r->depths);
    r->log_end = r->rally_at = r->wipes = r->trails = 0;
    r->retrace = -1;
    r->redone = 0;
    r->panels_stale = false;
    r->panel_lives[PIM] = r->panel_lives[DRAXEL] = -1;
    memset(r->local, 0, sizeof r->local);
    memset(r->remote, 0, sizeof r->remote);
    memset(r->predicted, 0, sizeof r->predicted);
    memset(r->hashes, 0, sizeof r->hashes);
    (void)w;
    if (delay > ROLLBACK_DELAY_MAX)
        delay = ROLLBACK_DELAY_MAX;
    for (int i = 0; i < delay; ++i)
        rollback_local(r, 0);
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
    if (frame > r->remote_upto || frame >= r->confirmed + ROLLBACK_INPUTS - ROLLBACK_DELAY_MAX - 1)
        return false;
    presses &= r->seat_bits[r->seat ^ 1];
    slot(r->remote, frame) = presses;
    ++r->remote_upto;
    if (frame < r->frame && slot(r->predicted, frame) != presses && (r->wrong_from < 0 || frame < r->wrong_from))
        r->wrong_from = frame;
    confirm(r);
    return true;
}

int32_t rollback_mend(Rollback* r, World& w)
{
    if (r->wrong_from < 0)
        return 0;
    const int32_t now = r->frame;
    const int32_t depth = now - r->wrong_from;
    const uint32_t wipes = r->wipes;
    restore(r, w, r->wrong_from);
    r->wrong_from = -1;
    while (r->frame < now)
        advance(r, w);
    if (r->wipes != wipes)
        r->retrace = -1;  // the frames run again wiped the playfield
    if (r->panels_stale && w.out.display && !w.confirm_first)
        side_panels(w.out.display, w.game.lives, w.out.frame_picture, w.out.trail);
    r->panels_stale = false;
    if (depth > r->deepest)
        r->deepest = depth;
    ++r->depths[depth < ROLLBACK_SAVED ? depth : ROLLBACK_SAVED];
    confirm(r);
    return depth;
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
    for (uint32_t i = from; i != r->log_end; ++i)
        retrace_pixel(c, r->log[i % ROLLBACK_LOG], true);
    computer_retraced(c);
}

int32_t rollback_median_depth(const Rollback* r)
{
    int32_t all = 0;
    for (int32_t d = 0; d <= ROLLBACK_SAVED; ++d)
        all += r->depths[d];
    int32_t seen = 0;
    for (int32_t d = 0; d <= ROLLBACK_SAVED; ++d) {
        seen += r->depths[d];
        if (all > 0 && 2 * seen >= all)
            return d;
    }
    return 0;
}

bool rollback_stand(Rollback* r, World& w, uint32_t local)
{
    Stand& st = w.stand;
    if (st.left <= 0)
        return false;
    --st.left;
    rollback_local(r, local);
    rollback_snapshot(r);  // the peer's presses this frame are predicted as any other frame's
    // The crash began the stand in the frame before its first frame.
    const int32_t crash = r->frame - 1 - (STAND_FRAMES - 1 - st.left);
    if (r->view)
        r->view->confirmed = crash < r->confirmed;
    if (w.out.display) {
        stand_marks(r->view, st, w.confirm_first, w.out.display->screen, w.out.trail);
        display_present(w.out.display);
    }
    rollback_ran(r, w);
    return true;
}

void rollback_confirming(const Rollback* r, World& w)
{
    (void)w;
    if (r->view)
        r->view->confirmed = r->frame < r->remote_upto && r->confirmed == r->frame;
}

bool rollback_ready(const Rollback* r)
{
    return r->local_upto >= r->frame && r->frame - r->remote_upto < ROLLBACK_WINDOW;
}

void rollback_save(Rollback* r, const World& w)
{
    RollbackSave& s = r->saved[r->frame % ROLLBACK_SAVED];
    s.game = w.game;
    s.wins[PIM] = w.wins[PIM];
    s.wins[DRAXEL] = w.wins[DRAXEL];
    s.frame_counter = w.frame_counter;
    stand_kept(w.stand, &s.stand);
    s.log_end = r->log_end;
    s.rally_at = r->rally_at;
    s.wipes = r->wipes;
    s.trails = r->trails;
}

uint32_t rollback_snapshot(Rollback* r)
{
    const int32_t f = r->frame;
    uint32_t remote = 0;
    if (f < r->remote_upto)
        remote = slot(r->remote, f);
    else if (r->remote_upto > 0)
        remote = slot(r->remote, r->remote_upto - 1);
    slot(r->predicted, f) = remote;
    return slot(r->local, f) | remote;
}

void rollback_ran(Rollback* r, const World& w)
{
    const RollbackSave& before = r->saved[r->frame % ROLLBACK_SAVED];
    if (before.stand.left <= 0)
        log_frame(r, before.game, w.game);
    slot(r->hashes, r->frame) = rollback_state_hash(w, r->frame, r->trails);
    ++r->frame;
    confirm(r);
    // The lives bars of the newest confirmed frame, as a crash is shown: once it is confirmed.
    if (!w.confirm_first || !w.out.display)
        return;
    const int32_t* lives = r->confirmed == r->frame ? w.game.lives : r->saved[r->confirmed % ROLLBACK_SAVED].game.lives;
    if (lives[PIM] != r->panel_lives[PIM] || lives[DRAXEL] != r->panel_lives[DRAXEL]) {
        r->panel_lives[PIM] = lives[PIM];
        r->panel_lives[DRAXEL] = lives[DRAXEL];
        side_panels(w.out.display, r->panel_lives, w.out.frame_picture, w.out.trail);
    }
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
    if (frame < 0 || frame >= r->confirmed || frame <= r->frame - ROLLBACK_INPUTS)
        return CHECK_UNKNOWN;
    return r->hashes[frame % ROLLBACK_INPUTS] == hash ? CHECK_SAME : CHECK_DIFFERENT;
}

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
        s.trails += pixel_term(entry);
    }
    s.log_end = r->log_end;
    s.wipes = r->wipes + 1;
    slot(r->hashes, frame) = rollback_state_hash_of(s, frame);
    if (r->wrong_from < 0 || next < r->wrong_from)
        r->wrong_from = next;
    r->panels_stale = true;
    rollback_mend(r, w);
    return true;
}

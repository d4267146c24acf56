// Network play's saved frames: save, load and advance. A frame's state is small (the rules'
// state, the score, the frame counter); the playfield is not copied but logged, since a frame
// paints at most two pixels, each on an empty one, and otherwise wipes it whole at a rally start.
#include "game/net/rollback.h"

#include "game/rules/bytes.h"
#include "game/rules/input.h"

#include <SDL_gfxPrimitives.h>
#include <string.h>

namespace {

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
void stand_of(const RollbackStand& from, Stand* to, const RollbackScreen& screen)
{
    if ((from.left <= 0 || to->left <= 0) && screen.unmarked)
        screen.unmarked(screen.context);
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
    stand_of(s.stand, &w.stand, r->screen);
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

}  // namespace

namespace {

uint32_t state_hash(const GameState& g, const int32_t wins[2], int32_t stand_left, int32_t frame, uint32_t trails)
{
    GameState copy = g;
    int32_t* fields[GAME_STATE_VALUES];
    game_state_values(copy, fields);
    uint32_t h = HASH_START;
    for (int i = 0; i < GAME_STATE_VALUES; ++i)
        h = hash_word(h, static_cast<uint32_t>(*fields[i]));
    h = hash_word(h, static_cast<uint32_t>(wins[PIM]));
    h = hash_word(h, static_cast<uint32_t>(wins[DRAXEL]));
    h = hash_word(h, static_cast<uint32_t>(stand_left));
    h = hash_word(h, static_cast<uint32_t>(frame));
    return hash_word(h, trails);
}

}  // namespace

// The hash of the state after a frame, kept as the start of the next.
uint32_t rollback_saved_hash(const RollbackSave& s, int32_t frame)
{
    return state_hash(s.game, s.wins, s.stand.left, frame, s.trails);
}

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
    if (r->panels_stale && w.out.display && !w.confirm_first && r->screen.panels)
        r->screen.panels(r->screen.context, w, w.game.lives);
    r->panels_stale = false;
    if (depth > r->deepest)
        r->deepest = depth;
    ++r->depths[depth < ROLLBACK_SAVED ? depth : ROLLBACK_SAVED];
    rollback_confirm(r);
    return depth;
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
    if (r->screen.stand)
        r->screen.stand(r->screen.context, w, crash < r->confirmed);
    rollback_ran(r, w);
    return true;
}

void rollback_confirming(const Rollback* r, World& w)
{
    (void)w;
    if (r->screen.confirming)
        r->screen.confirming(r->screen.context, r->frame < r->remote_upto && r->confirmed == r->frame);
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

void rollback_ran(Rollback* r, const World& w)
{
    const RollbackSave& before = r->saved[r->frame % ROLLBACK_SAVED];
    if (before.stand.left <= 0)
        rollback_log_frame(r, before.game, w.game);
    r->hashes[r->frame % ROLLBACK_INPUTS] = rollback_state_hash(w, r->frame, r->trails);
    ++r->frame;
    rollback_confirm(r);
    // The lives bars of the newest confirmed frame, as a crash is shown: once it is confirmed.
    if (!w.confirm_first || !w.out.display)
        return;
    const int32_t* lives = r->confirmed == r->frame ? w.game.lives : r->saved[r->confirmed % ROLLBACK_SAVED].game.lives;
    if (lives[PIM] != r->panel_lives[PIM] || lives[DRAXEL] != r->panel_lives[DRAXEL]) {
        r->panel_lives[PIM] = lives[PIM];
        r->panel_lives[DRAXEL] = lives[DRAXEL];
        if (r->screen.panels)
            r->screen.panels(r->screen.context, w, r->panel_lives);
    }
}

// The recording of a network match's confirmed frames: kept in a ring as both machines ran
// them, their sounds played once, and handed to the recordings as a live run's frames are.
#include "game/net/confirmed.h"

#include "game/rules/bytes.h"
#include "platform/sound.h"

namespace {

// The replay of a network match starts from the confirmed state alone, with nothing of either
// machine's own (its colours, its background's drift), so both machines write the same bytes;
// past the first two frames, so a playback draws the screen around the window at once.
void view_of(NetPlay* np, const World& w, const GameState& g, const int32_t wins[2])
{
    World& view = np->view;
    view = w;
    view.game = g;
    view.wins[PIM] = wins[PIM];
    view.wins[DRAXEL] = wins[DRAXEL];
    view.drift = Drift();
    view.colours = COLOURS_CLASSIC;
    view.frame_counter = 2;
}

// The game as confirmed frame f left it: the next frame's saved start, or the world's own when
// f is the newest frame run.
const GameState& state_after(const Rollback* r, const World& w, int32_t f)
{
    return f + 1 < r->frame ? r->saved[(f + 1) % ROLLBACK_SAVED].game : w.game;
}

// What a confirmed frame was to a replay (NetKeptKind bits), as this machine ran it.
unsigned char kind_of(const Rollback* r, const World& w, int32_t f)
{
    const RollbackSave& at = r->saved[f % ROLLBACK_SAVED];
    const GameState& after = state_after(r, w, f);
    unsigned char kind = 0;
    if (at.stand.left > 0)
        kind |= NET_KEPT_STAND;
    if (at.game.match_running && !after.match_running)
        kind |= NET_KEPT_ENDED;
    if (after.match_running || after.countdown != COUNTDOWN_IDLE)
        kind |= NET_KEPT_ON;
    return kind;
}

// One confirmed frame to the recordings, as a live run's frame goes.
void record_frame(NetPlay* np, const World& w, const NetFrame& e)
{
    if (e.kind & NET_KEPT_STAND) {
        ++np->stood;  // a stand's frame: a playback stands there by itself, as after a live crash
        return;
    }
    view_of(np, w, e.game, e.wins);
    World& view = np->view;
    np->rec.begin(np->rec.context, view, np->nobody, e.snapshot);
    view.game.match_running = (e.kind & NET_KEPT_ON) ? 1 : 0;
    view.game.countdown = (e.kind & NET_KEPT_ON) ? view.game.countdown : COUNTDOWN_IDLE;
    np->rec.done(np->rec.context, view, (e.kind & NET_KEPT_ENDED) != 0);
}

// A hash of the match's recorded snapshots: a stand's frames, which no replay holds, leave it
// as it was. Two machines whose states agree at a frame but whose replays would differ before
// it (the states can meet again after a crash wipes the field) are then found to differ too.
uint32_t presses_after(const NetPlay* np, int32_t f, const NetFrame& e)
{
    const uint32_t h = f > 0 ? np->frames[(f - 1) % NET_FRAMES].presses : HASH_START;
    if (e.kind & NET_KEPT_STAND)
        return h;
    return hash_word(h, e.snapshot);
}

}  // namespace

void hand_confirmed(NetPlay* np, const World& w)
{
    Rollback* r = &np->rb;
    uint32_t snapshot = 0;
    while (rollback_confirmed_next(r, &snapshot)) {
        const int32_t f = r->handed - 1;
        const RollbackSave& at = r->saved[f % ROLLBACK_SAVED];
        NetFrame& e = np->frames[f % NET_FRAMES];
        e.game = at.game;
        e.wins[PIM] = at.wins[PIM];
        e.wins[DRAXEL] = at.wins[DRAXEL];
        e.snapshot = snapshot;
        e.kind = kind_of(r, w, f);
        e.presses = presses_after(np, f, e);
        if (f >= np->sounded && !(e.kind & NET_KEPT_STAND)) {
            sound_effects(frame_effects(at.game, state_after(r, w, f)));
            np->sounded = f + 1;
        }
    }
}

void record_confirmed(NetPlay* np, const World& w)
{
    hand_confirmed(np, w);
    const Rollback* r = &np->rb;
    int32_t upto = r->handed;
    if (!np->net.hosting) {
        const int32_t leaving = r->handed - (NET_FRAMES - 16);
        const int32_t wait = np->agreed > leaving ? np->agreed : leaving;
        upto = wait < upto ? wait : upto;
    }
    for (; np->recorded < upto; ++np->recorded)
        record_frame(np, w, np->frames[np->recorded % NET_FRAMES]);
}

void keep_confirmed(NetPlay* np, World& w)
{
    if (rollback_mend(&np->rb, w) > 0)
        rollback_retrace(&np->rb, np->computer);  // the trails it had seen were partly undone
    np->agreed = np->rb.confirmed;
    record_confirmed(np, w);
}

void take_hosts_frames(NetPlay* np, const NetPacket& p)
{
    for (int32_t f = np->recorded; f <= p.confirmed; ++f) {
        const int32_t k = f - p.kept_from;
        if (k >= 0 && k < NET_KEPT && f < np->rb.handed) {
            np->frames[f % NET_FRAMES].snapshot = p.kept[k];
            np->frames[f % NET_FRAMES].kind = p.kept_kinds[k];
        }
    }
    np->frames[p.confirmed % NET_FRAMES].presses = static_cast<uint32_t>(p.values[NET_STATE_VALUES - 1]);
    if (np->rb.handed > p.confirmed + 1)
        np->rb.handed = p.confirmed + 1;
    if (np->agreed < p.confirmed + 1)
        np->agreed = p.confirmed + 1;
}

void record_match_end(NetPlay* np, const World& w)
{
    if (!np->rec.match_on(np->rec.context))
        return;
    view_of(np, w, w.game, w.wins);
    np->view.game.match_running = 0;
    np->rec.done(np->rec.context, np->view, true);
}

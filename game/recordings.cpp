// Who reads the frame's snapshot.
#include "game/recordings.h"
#include "game/net/netplay_state.h"
#include "platform/say.h"

#include "platform/replay_files.h"

#include <algorithm>
#include <stdio.h>
#include <string.h>

namespace {

// A playback records nothing; a network match's frames come as each is confirmed on both
// machines, handed over as a live run's (SOURCE_LIVE), never as this machine ran them.
bool unrecorded(SourceKind source)
{
    return source == SOURCE_REPLAY || source == SOURCE_NET;
}

// The world as it stands now, and who plays it.
ReplayHeader header_now(const World& w, const Computer computers[2])
{
    ReplayHeader h;
    memset(h.version, 0, sizeof h.version);
    h.profile = replay_profile_handheld() ? PROFILE_HANDHELD : PROFILE_DESKTOP;
    h.level[PIM] = h.level[DRAXEL] = SEAT_PERSON;
    h.variant[PIM] = h.variant[DRAXEL] = 0;
    for (int i = 0; i < 2; ++i) {
        if (computers[i].seat != NO_SEAT) {
            h.level[computers[i].seat] = computers[i].level;
            h.variant[computers[i].seat] = computers[i].random;
        }
    }
    h.frames = 0;
    h.start = replay_start_of(w);
    return h;
}

void save_run(Recordings* r)
{
    if (!r->run_on || r->run.used < REPLAY_HEADER_BYTES)
        return;
    recorder_close(&r->run);
    if (r->run.full && !r->told_full) {
        say("the replay %s holds only the first %lu frames: it is full", r->run_path,
               static_cast<unsigned long>(r->run.header.frames));
        r->told_full = true;
    }
    r->failed = !replay_file_write(r->run_path, r->run.bytes, r->run.used);
}

// The match that ended (or was under way when the game ended) goes to the folder and is kept
// as the last match.
void save_match(Recordings* r)
{
    if (!r->match.bytes || r->match.used < REPLAY_HEADER_BYTES)
        return;
    recorder_close(&r->match);
    replays_folder_save(r->match.bytes, r->match.used);
    std::swap(r->match, r->last);
    r->match_on = false;
}

}  // namespace

bool recordings_check(const char* path)
{
    char why[4200];
    if (record_target_check(path, why, sizeof why))
        return true;
    say("cannot record the run in %s: %s", path, why);
    return false;
}

void recordings_make(Recordings* r, const char* run_path)
{
    r->run_path = run_path;
    if (run_path)
        recorder_make(&r->run);
    if (replays_folder_open() && recorder_make(&r->match))
        recorder_make(&r->last);
}

void recordings_begin(Recordings* r, const World& w, SourceKind source, bool restart, const Computer computers[2])
{
    if (unrecorded(source))
        return;
    if (r->run.bytes && (!r->run_on || restart)) {
        recorder_begin(&r->run, header_now(w, computers));
        r->run_on = true;
    }
    // Until a countdown starts, again each frame: a match's replay starts in its lobby.
    if (r->match.bytes && source == SOURCE_LIVE && !w.game.match_running && w.game.countdown == COUNTDOWN_IDLE)
        recorder_begin(&r->match, header_now(w, computers));
}

void recordings_add(Recordings* r, SourceKind source, uint32_t snapshot)
{
    if (unrecorded(source))
        return;
    if (r->run_on)
        recorder_add(&r->run, snapshot);
    if (source == SOURCE_LIVE)
        recorder_add(&r->match, snapshot);
}

void recordings_frame_done(Recordings* r, const World& w, SourceKind source, bool match_ended)
{
    if (unrecorded(source))
        return;
    if (match_ended) {
        if (source == SOURCE_LIVE)
            save_match(r);
        save_run(r);
    }
    // A match that was saved is over, even where the view still runs it: a network match cut
    // short ends its match at once, and the game's end must not save it again.
    r->match_on = !match_ended && source == SOURCE_LIVE && (w.game.match_running || w.game.countdown != COUNTDOWN_IDLE);
}

const Replay* recordings_last_match(Recordings* r)
{
    if (r->last.used <= REPLAY_HEADER_BYTES)
        return NULL;
    char why[160];
    return replay_check(r->last.bytes, r->last.used, &r->last_replay, why, sizeof why) == REPLAY_GOOD
               ? &r->last_replay
               : NULL;
}

bool recordings_leave(Recordings* r)
{
    if (r->match_on)
        save_match(r);
    save_run(r);
    return !r->failed;
}

namespace {

bool net_match_on(void* context)
{
    return static_cast<Recordings*>(context)->match_on;
}

void net_begin(void* context, const World& view, const Computer nobody[2], uint32_t snapshot)
{
    Recordings* r = static_cast<Recordings*>(context);
    recordings_begin(r, view, SOURCE_LIVE, false, nobody);
    recordings_add(r, SOURCE_LIVE, snapshot);
}

void net_done(void* context, const World& view, bool match_ended)
{
    recordings_frame_done(static_cast<Recordings*>(context), view, SOURCE_LIVE, match_ended);
}

}  // namespace

NetRecording recordings_for_network(Recordings* r)
{
    NetRecording n;
    n.context = r;
    n.match_on = net_match_on;
    n.begin = net_begin;
    n.done = net_done;
    return n;
}

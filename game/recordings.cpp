// Who reads the frame's snapshot.
#include "game/recordings.h"

#include "platform/replay_files.h"

#include <algorithm>
#include <stdio.h>

namespace {

void save_run(Recordings* r)
{
    if (!r->run_on || r->run.used < REPLAY_HEADER_BYTES)
        return;
    recorder_close(&r->run);
    if (r->run.full && !r->told_full) {
        printf("klavix: the replay %s holds only the first %lu frames: it is full\n", r->run_path,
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

void recordings_make(Recordings* r, const char* run_path)
{
    r->run_path = run_path;
    if (run_path)
        recorder_make(&r->run);
    if (replays_folder_open() && recorder_make(&r->match))
        recorder_make(&r->last);
}

void recordings_begin(Recordings* r, const World& w, SourceKind source, bool restart, ReplayHeader (*now)())
{
    if (source == SOURCE_REPLAY)
        return;
    if (r->run.bytes && (!r->run_on || restart)) {
        recorder_begin(&r->run, now());
        r->run_on = true;
    }
    // Until a countdown starts, again each frame: a match's replay starts in its lobby.
    if (r->match.bytes && source == SOURCE_LIVE && !w.game.match_running && w.game.countdown == COUNTDOWN_IDLE)
        recorder_begin(&r->match, now());
}

void recordings_add(Recordings* r, SourceKind source, uint32_t snapshot)
{
    if (source == SOURCE_REPLAY)
        return;
    if (r->run_on)
        recorder_add(&r->run, snapshot);
    if (source == SOURCE_LIVE)
        recorder_add(&r->match, snapshot);
}

void recordings_frame_done(Recordings* r, const World& w, SourceKind source, bool match_ended)
{
    if (source == SOURCE_REPLAY)
        return;
    if (match_ended) {
        if (source == SOURCE_LIVE)
            save_match(r);
        save_run(r);
    }
    r->match_on = source == SOURCE_LIVE && (w.game.match_running || w.game.countdown != COUNTDOWN_IDLE);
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

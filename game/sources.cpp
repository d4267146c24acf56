// Who makes the frame's snapshot.
#include "game/sources.h"
#include "platform/say.h"

#include "game/recordings.h"
#include "game/rules/input.h"
#if KLAVIX_NETWORK
#include "game/net/netplay.h"
#endif
#include "platform/display.h"
#include "platform/replay_files.h"

#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>

Sources::Sources()
    : kind(SOURCE_LIVE), desktop(false), played_out(false), whole_run(false), chord_spent(false), paced(SPEED_QUARTERS[SPEED_NORMAL]), net(NULL)
{
}

namespace {

// The display's pace, changed only when a playback's speed does: each change starts the
// frame-rate manager's count afresh.
void pace(Sources* s, World& w, int32_t quarters)
{
    if (quarters != s->paced)
        display_pace(w.out.display, quarters);
    s->paced = quarters;
}

void playback_over(Sources* s, World& w)
{
    s->kind = SOURCE_LIVE;
    s->played_out = false;
    pace(s, w, SPEED_QUARTERS[SPEED_NORMAL]);
    // Where nobody can watch, a replay played for its own sake is all the run there is.
    if (s->whole_run && display_headless()) {
        SDL_Quit();
        exit(0);
    }
    // The lobby as the playback found it: nothing chosen since, no match credited, and the run's
    // recording goes on from the frame it stopped at.
    world_restore(w, s->live);
}

}  // namespace

bool sources_read(const char* path, Replay* r)
{
    char why[160];
    unsigned char* bytes = NULL;  // kept for the run
    size_t size = 0;
    if (!replay_file_read(path, REPLAY_MAX_BYTES, &bytes, &size, why, sizeof why)) {
        say("the replay %s %s", path, why);
        return false;
    }
    const ReplayCheck c = replay_check(bytes, size, r, why, sizeof why);
    if (c == REPLAY_BAD)
        say("the replay %s is not playable: %s", path, why);
    else if (c == REPLAY_TRUNCATED)
        say("the replay %s is %s; playing those", path, why);
    return c != REPLAY_BAD;
}

void sources_play(Sources* s, World& w, const Replay* replay, bool whole_run)
{
    s->whole_run = whole_run;
    s->live = replay_start_of(w);
    world_restore(w, replay->header.start);
    playback_begin(&s->playback, replay);
    s->viewer = Viewer();
    s->played_out = false;
    s->kind = SOURCE_REPLAY;
}

SourceChange sources_top(Sources* s, World& w, const HostFrame& in, uint32_t people, bool anyone,
                         const Replay* last)
{
    switch (s->kind) {
    case SOURCE_REPLAY:
        viewer_input(&s->viewer, in, people);
        // A replay that ends with a crash still shows the stand after it.
        if (s->viewer.leave || s->played_out || (!playback_more(&s->playback) && w.stand.left == 0)) {
            s->chord_spent = quit_chord(people);
            playback_over(s, w);
            return CHANGE_PLAYBACK_OVER;
        }
        pace(s, w, viewer_quarters(&s->viewer));
        return CHANGE_NONE;
    case SOURCE_DEMO:
        // The handheld's demo ends only at the quit chord, which acts as always.
        if (!s->desktop || !anyone)
            return CHANGE_NONE;
        s->kind = SOURCE_LIVE;
        world_start(w);
        // The demo's matches were the computer's alone: the players' score starts now.
        w.wins[PIM] = w.wins[DRAXEL] = 0;
        return CHANGE_DEMO_OVER;
    case SOURCE_NET:
#if KLAVIX_NETWORK
        switch (netplay_top(s->net, w, people)) {
        case NET_TOP_OVER:
            s->kind = SOURCE_LIVE;
            return CHANGE_NET_OVER;
        case NET_TOP_QUIT:
            return CHANGE_LEAVE;
        default:
            return CHANGE_NONE;
        }
#else
        return CHANGE_NONE;
#endif
    default:
        if (!s->desktop || !host_pressed(in, HOST_KEY_WATCH) || !last || w.game.match_running ||
            w.game.countdown != COUNTDOWN_IDLE)
            return CHANGE_NONE;
        sources_play(s, w, last, false);
        return CHANGE_PLAYBACK_BEGUN;
    }
}

namespace {

// The window says what the network is doing: its lines from the moment it has any, and for a
// while in the lobby after a network match ended.
void network_labels(const Sources& s, Labels* l)
{
#if KLAVIX_NETWORK
    const NetPlay* np = s.net;
    if (!np || !np->shown)
        return;
    l->net_seat = np->seat;
    for (int i = 0; i < 3; ++i)
        l->net[i] = np->lines[i];
    if (np->ended_note) {
        l->note_left = NET_NOTE_FRAMES;
        s.net->ended_note = false;
    }
#else
    (void)s;
    (void)l;
#endif
}

}  // namespace

bool sources_hold(Sources* s, World& w, Labels* labels, uint32_t people)
{
#if KLAVIX_NETWORK
    if (s->kind == SOURCE_NET) {
        const bool held = netplay_hold(s->net, w, people);
        network_labels(*s, labels);
        return held;
    }
#else
    (void)people;
#endif
    if (s->kind != SOURCE_REPLAY || !s->viewer.paused)
        return false;
    if (s->viewer.step) {
        s->viewer.step = false;
        return false;
    }
    labels_waiting(w, *labels);
    SDL_Delay(1000 / FRAME_RATE);  // a paused playback: the world stands still
    return true;
}

uint32_t sources_snapshot(Sources* s, const World& w, uint32_t people, uint32_t computers)
{
    (void)w;  // the network's alone
    switch (s->kind) {
#if KLAVIX_NETWORK
    case SOURCE_NET:
        return netplay_snapshot(s->net, w, people, computers);
#endif
    case SOURCE_REPLAY: {
        uint32_t snapshot = 0;
        playback_next(&s->playback, &snapshot);  // sources_top saw that a frame is left
        return snapshot;
    }
    case SOURCE_DEMO:
        return !s->desktop && quit_chord(people) ? computers | people : computers;
    default:
        if (s->chord_spent && quit_chord(people))
            return without_quit_chord(people) | computers;
        s->chord_spent = false;
        return people | computers;
    }
}

void sources_ran(Sources* s, const World& w)
{
#if KLAVIX_NETWORK
    if (s->kind == SOURCE_NET)
        netplay_ran(s->net, w);
#else
    (void)s;
    (void)w;
#endif
}

bool sources_quit(Sources* s)
{
    if (s->kind == SOURCE_NET)
        return false;
    if (s->kind != SOURCE_REPLAY)
        return true;
    s->played_out = true;
    return false;
}

void labels_update(Labels* l, const Sources& s, const Recordings& r)
{
    l->kind = s.kind == SOURCE_REPLAY ? LABEL_REPLAY
              : s.kind == SOURCE_DEMO ? LABEL_DEMO
              : s.kind == SOURCE_NET  ? LABEL_NET
                                      : LABEL_LIVE;
    l->speed = s.viewer.speed;
    l->paused = s.viewer.paused;
    // A network match plays no replay: F5 waits for the run at this machine.
    l->last_match = s.kind != SOURCE_NET && r.last.used > REPLAY_HEADER_BYTES;
    network_labels(s, l);
}

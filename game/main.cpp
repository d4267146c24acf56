// Main routine: the start-up list, the frame loop, and the hand-off that ends the game.
#include "game/computer/computer.h"
#include "game/desktop_start.h"
#include "game/frame.h"
#include "game/desktop/labels.h"
#if KLAVIX_NETWORK
#include "game/net/netplay.h"
#endif
#include "game/options.h"
#include "game/desktop/pause.h"
#include "game/desktop/session.h"
#include "game/desktop/stand_view.h"
#include "game/recordings.h"
#include "game/sources.h"
#include "gfx/font.h"
#include "gfx/layers.h"
#include "gfx/pictures.h"
#include "platform/host.h"
#include "platform/launcher.h"
#if KLAVIX_NETWORK
#include "platform/portmap.h"
#endif
#include "platform/replay_files.h"
#include "platform/sound.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

const bool DESKTOP = !replay_profile_handheld();
const char *const MUSIC_FILE = "klavix.mus", *const BACKGROUND_FILE = "background.png";

// Program-wide objects: made once by start-up and kept until the hand-off.
Options options;
Display display;
World world;
ButtonDevice buttons;
Keyboard keyboard;
Pads pads;
Host host;
Desktop desktop;  // the settings file, the music and the lobby's names
Session session;  // the desktop's pause and labels, around the world's rules
StandView stand_view;  // what the screen shows of a crash's stand
Computer computers[2];  // the computer's seat; in the demo pim's, then draxel's
int32_t demo_matches = 0;  // matches the demo has begun; each gets variants of its own
uint32_t people_bits = ~0u;  // what keys and pads may press: not the computer's seat's controls
Sources sources;
Recordings recordings;
Replay replay;  // --replay's, read whole before anything opens
SDL_Surface* splash_picture = NULL;  // shown once, kept like every other start-up object
#if KLAVIX_NETWORK
NetPlay netplay;
PortMap mapping;  // the home router's forwarding of the hosted port
#endif

void computers_start()
{
    computers_seat(computers, options.computer_seat, options.computer_level, sources.kind == SOURCE_DEMO,
                   demo_matches);
}

// Writes what is recorded and leaves; a recording left unwritten ends a desktop's run with 1.
void leave() KLAVIX_NORETURN;
void leave()
{
    bool played = true;
#if KLAVIX_NETWORK
    played = netplay_leave(&netplay, world);
    portmap_stop(&mapping);
#endif
    launcher_handoff(recordings_leave(&recordings) && played ? 0 : 1);
}

// Returns false when the game cannot run; the message has been printed.
bool start_up()
{
    std::srand(static_cast<unsigned>(getpid()));
    glyphs_init();
    // Fixed start-up lines: the handheld's tools look for these exact words, so they never change.
    std::puts("here2");
    if (!buttons_open(&buttons)) {
        std::puts("GPIO OPEN FAIL");
        return false;
    }
    display.start_fullscreen = options.fullscreen != NULL;
    display.given_w = options.screen_w;
    display.given_h = options.screen_h;
    session.desktop = sources.desktop = DESKTOP;
    desktop.music_on = !options.no_music;
#if !KLAVIX_HANDHELD
    desktop_settings(&desktop, &options, &display, &world);
#endif
    sdl_start();
    if (!display_video_ready())
        return false;
    desktop.music = music_open(MUSIC_FILE, desktop.music_on, desktop.sounds_on);
    if (!world_open(world, display))
        return false;
    world.background = background_load(BACKGROUND_FILE);
    pads_open(&pads, options.computer_seat);
    display_start(&display);
    world_start(world);
#if !KLAVIX_HANDHELD
    desktop_names(&desktop, options, &keyboard, pads, &world, &session);  // SDL knows key names by now
#endif
    host_open(&host, &buttons, &display, &keyboard, &pads);
    sources.kind = options.demo ? SOURCE_DEMO : SOURCE_LIVE;
    computers_start();  // after the settings, which may give the computer's level
    recordings_make(&recordings, options.record);
    splash_picture = picture_splash();
    splash_sequence(&display, splash_picture);
    session.labels.on = DESKTOP;
    if (options.replay)
        sources_play(&sources, world, &replay, true);
#if KLAVIX_NETWORK
    netplay.rb.screen = frame_rollback_screen(&stand_view);
    NetStart start;
    start.host = options.host;
    start.join = options.join;
    start.port = options.net_port;
    start.join_address = options.join_address;
    start.code = options.by_code ? &options.join_code : 0;
    start.meet_address = options.meet_address;
    start.meet_port = options.meet_port;
    if (!netplay_start(&netplay, start, &computers[0], recordings_for_network(&recordings)))
        return false;
    // The router is asked meanwhile: hosting never waits for it.
    if (options.host)
        portmap_start(&mapping, netplay.port);
    netplay.mapping = &mapping;
    sources.net = &netplay;
    sources.kind = netplay_on(&netplay) ? SOURCE_NET : sources.kind;
#endif
    return true;
}

// The input step's read of the machine, once a frame: the button word, SDL's events, the keys and
// the pads. A quit event ends the run at once; everything else it asks for waits in `in` for the
// top of the next frame, while `people` is the people's part of this frame's snapshot.
HostFrame in = HostFrame();  // before the first read: nothing pressed, nothing asked
uint32_t people = 0;
void read_input()
{
    host.own_keys = DESKTOP || sources.kind == SOURCE_REPLAY;
    host_frame(&host, &in);
    if (in.quit)
        leave();
    people = session_snapshot(session, in, sources_pausable(&sources), (in.buttons | in.pads | in.keys) & people_bits);
}

}  // namespace

int main(int argc, char** argv)
{
    // Standard output may be a pipe or a file: every line must be out before an exec or exit.
    std::setvbuf(stdout, NULL, _IOLBF, 0);
    int status = options_read(argc, argv, &options, DESKTOP);
#if !KLAVIX_HANDHELD
    if (status < 0)
        status = desktop_options(options, &keyboard.map, &people_bits);
#endif
    if (status >= 0)
        return status;
    if ((options.replay && !sources_read(options.replay, &replay)) ||
        (options.record && !recordings_check(options.record)))
        return 2;
    if (!start_up())
        std::exit(1);

    for (;;) {
#if KLAVIX_NETWORK
        // The router's answer is told when it comes; once the game hosts no more (its network
        // match ended), the router closes the port again.
        if (netplay_on(&netplay)) {
            portmap_tell(&mapping);
            uint32_t address;
            uint16_t port;
            if (portmap_public(&mapping, &address, &port))
                netplay_public_address(&netplay, address, port);
        } else {
            portmap_stop(&mapping);
        }
#endif
        // The top of the frame: what the last frame's read asked for is made now, before anything
        // runs (a change of who plays, the pause, a display switch), as the handheld's frame
        // loop leaves its own input to the input step after the lobby step.
#if !KLAVIX_HANDHELD
        desktop_keys(&desktop, in, display);
#endif
        if (sources_pausable(&sources))
            session_events(session, in);
        if (sources_pausable(&sources) && session_paused(session)) {
            // A paused frame runs neither the rules nor the computers and records nothing.
            read_input();
            if (pause_frame(world, session, people))
                leave();
            continue;
        }
        const Replay* last = host_pressed(in, HOST_KEY_WATCH) ? recordings_last_match(&recordings) : NULL;
        const SourceChange change = sources_top(&sources, world, in, people, in.any_key || (in.pads & people_bits), last);
        if (change == CHANGE_LEAVE)
            leave();
        if (change == CHANGE_DEMO_OVER)
            computers_start();
        if (change != CHANGE_NONE) {
            stand_end(&world.stand);
            stand_view = StandView();
        }
        labels_update(&session.labels, sources, recordings);
        // A frame that may run no rules reads the machine first, having no lobby step: a stand, a
        // paused playback, and a network match, whose rollback decides the frame with the presses.
        const bool may_hold = world.stand.left > 0 || sources.kind == SOURCE_NET ||
                              (sources.kind == SOURCE_REPLAY && sources.viewer.paused);
        if (may_hold)
            read_input();
        if (sources_hold(&sources, world, &session.labels, people))
            continue;  // a paused playback, a network match waiting for the peer or standing
        if (stand_frame(&world.stand, &display))
            continue;  // the rules, the computers and the recordings wait, as in a pause
        recordings_begin(&recordings, world, sources.kind, change == CHANGE_DEMO_OVER, computers);
        // The frame: the lobby step, the input step (the machine's read, one snapshot from its
        // source to every reader), the rules, the sounds.
        const GameState before = world.game;
        frame_begin(world, session.desktop);
        if (!may_hold)
            read_input();
        uint32_t moves = 0;
        if (sources.kind != SOURCE_REPLAY)
            moves = computer_buttons(&computers[0], world.game, world.out.playfield) |
                    computer_buttons(&computers[1], world.game, world.out.playfield);
        const uint32_t snapshot = sources_snapshot(&sources, world, people, moves);
        recordings_add(&recordings, sources.kind, snapshot);
        if (world_input(world, snapshot) && sources_quit(&sources))
            leave();
        frame_end(world, &session.labels, &stand_view);
        sources_ran(&sources, world);
        if (sources.kind != SOURCE_NET)  // a network match's frames are heard once confirmed
            sound_effects(frame_effects(before, world.game));

        const bool match_ended = before.match_running && !world.game.match_running;
        recordings_frame_done(&recordings, world, sources.kind, match_ended);
        if (match_ended && sources.kind == SOURCE_DEMO) {
            ++demo_matches;
            computers_start();
        }
        if (sources_pausable(&sources))
            session_frame_done(session, world.game);
    }
}

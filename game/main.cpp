// Main routine: start-up, splash, the frame loop, and the hand-off that ends the game.
#include "game/computer.h"
#include "game/frame.h"
#include "game/input.h"
#include "game/options.h"
#include "game/pause.h"
#include "game/replay.h"
#include "game/viewer.h"
#include "gfx/font.h"
#include "gfx/layers.h"
#include "gfx/pictures.h"
#include "platform/buttons.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/launcher.h"
#include "platform/pads.h"
#include "platform/replay_files.h"
#if !KLAVIX_HANDHELD
#include "platform/keymap.h"
#include "platform/settings.h"
#endif
#include "platform/sound.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// The desktop adds its session around the rules: pause, score, music key, colours, settings.
#if KLAVIX_HANDHELD
const bool DESKTOP = false;
#else
const bool DESKTOP = true;
#endif

// Program-wide objects: made once by start-up and kept until the hand-off.
Display display;
World world;
SDL_Surface* splash_picture = NULL;  // shown once, kept like every other start-up object
ButtonDevice buttons;
Pads pads;
Mix_Music* music = NULL;
bool music_on = true;
Options options;
Computer computer;         // the computer's seat; in the demo, pim
Computer second_computer;  // the demo's draxel
Keyboard keyboard;
uint32_t people_bits = ~0u;  // what keys and pads may press: not the computer's seat's controls
#if !KLAVIX_HANDHELD
Settings settings;  // the player's settings file, read once at start-up

// What the lobby names for each player's two choices: the player's keys, or the buttons of the
// pad that plays that seat. Only what start-up found decides it, so that a replay played back
// on the same machine draws the lobby as the recorded run did.
char key_names[2][2][KEY_LABEL_MAX + 1];
ChoiceNames choice_names;
char quit_names[2][KEY_LABEL_MAX + 1];  // the quit chord's keys, for the pause screen
#endif

// Replays. The frame's snapshot goes to every recording; while a playback runs, the replay
// supplies the snapshot instead, and nothing is recorded.
Recorder run_record;    // --record=FILE: the whole run
Recorder match_record;  // desktop: the match under way, from the frame its countdown starts
Recorder last_match;    // desktop: the match played last, kept for the folder
bool match_on = false;  // match_record holds a countdown or match
unsigned char* replay_bytes = NULL;
Replay replay;
Playback playback;
Viewer viewer;
bool playing = false;
int32_t live_wins[2];  // the players' score, kept aside while a playback counts its own
int32_t demo_matches = 0;  // matches the demo has begun; each gets variants of its own

const char* const MUSIC_FILE = "klavix.mus";
const char* const BACKGROUND_FILE = "background.png";

#if !KLAVIX_HANDHELD

const KeyControl CHOICE_KEYS[2][2] = {{KEY_PIM_NORMAL, KEY_PIM_ROTATE}, {KEY_DRAXEL_NORMAL, KEY_DRAXEL_ROTATE}};

// The layout of the pad that plays a player's seat, or null when none does.
const PadLayout* seat_pad(int player)
{
    for (int i = 0; i < MAX_PADS; ++i)
        if (pads.pad[i] && pads.seat[i] == player)
            return &pads.layout[i];
    return NULL;
}

// The lobby's names: a player whose seat a pad plays is named its buttons, the others their keys.
void name_choices()
{
    for (int p = PIM; p <= DRAXEL; ++p) {
        const PadLayout* pad = seat_pad(p);
        for (int c = 0; c < 2; ++c)
            key_label(keyboard.map.key[CHOICE_KEYS[p][c]], key_names[p][c], sizeof key_names[p][c]);
        choice_names.normal[p] = pad ? pad->normal_name : key_names[p][0];
        choice_names.rotate[p] = pad ? pad->rotate_name : key_names[p][1];
    }
    world.choice_names = &choice_names;
    const KeyControl quit[2] = {KEY_QUIT_FIRST, KEY_QUIT_SECOND};
    for (int k = 0; k < 2; ++k) {
        key_label(keyboard.map.key[quit[k]], quit_names[k], sizeof quit_names[k]);
        world.session.quit_key[k] = quit_names[k];
    }
    for (int p = PIM; p <= DRAXEL; ++p)
        world.session.go_on_key[p] = choice_names.normal[p];
}

// The settings the session owns, each with its two values: false's first, then true's.
struct Switch {
    const char* name;
    const char* off;
    const char* on;
};
const Switch FULLSCREEN = {"fullscreen", "no", "yes"};
const Switch LEVEL = {"level", "beginner", "strong"};
const Switch MUSIC = {"music", "off", "on"};
const Switch COLOURS = {"colours", "classic", "contrast"};

// The file's value of a switch: 1 or 0, or -1 when the file does not give it or gives a value
// the switch does not have (that line is reported and ignored).
int remembered(const Switch& s)
{
    const SettingsEntry* e = settings_take(&settings, s.name);
    if (!e)
        return -1;
    if (std::strcmp(e->value, s.on) == 0)
        return 1;
    if (std::strcmp(e->value, s.off) == 0)
        return 0;
    char reason[160];
    std::snprintf(reason, sizeof reason, "%s is %s or %s, not \"%s\"", s.name, s.off, s.on, e->value);
    settings_reject(&settings, *e, reason);
    return -1;
}

// Writes a switch that changed; the file keeps every other line as it was.
void remember(const Switch& s, bool on)
{
    settings_set(&settings, s.name, on ? s.on : s.off);
}

// The file's settings under the command line's. The computer's level given with --computer is
// also remembered; music off and colours from the command line are for one run.
void session_settings()
{
    const int fullscreen = remembered(FULLSCREEN);
    const int level = remembered(LEVEL);
    const int music_switch = remembered(MUSIC);
    const int colours = remembered(COLOURS);
    if (fullscreen == 1)
        display.start_fullscreen = true;
    const bool seated = options.computer_seat != NO_SEAT;
    if (seated && options.level_given) {
        if (level != (options.computer_level == LEVEL_STRONG ? 1 : 0))
            remember(LEVEL, options.computer_level == LEVEL_STRONG);
    } else if (seated && level >= 0) {
        options.computer_level = level == 1 ? LEVEL_STRONG : LEVEL_BEGINNER;
    }
    music_on = !options.no_music && music_switch != 0;
    const int32_t scheme = options.colours != NOT_GIVEN ? options.colours
                           : colours == 1                ? COLOURS_CONTRAST
                                                         : COLOURS_CLASSIC;
    if (scheme == COLOURS_CONTRAST)
        world.out.trail = CONTRAST_TRAIL_COLOUR;
}

#endif

// Returns false when the game cannot run; the message has been printed.
bool start_up()
{
    std::srand(static_cast<unsigned>(getpid()));
    glyphs_init();
    std::puts("here2");
    if (!buttons_open(&buttons)) {
        std::puts("GPIO OPEN FAIL");
        return false;
    }
#if !KLAVIX_HANDHELD
    settings_load(&settings);
    session_settings();
#endif
    sdl_start();
    if (!display_video_ready())
        return false;
    if (sound_open()) {
        music = Mix_LoadMUS(MUSIC_FILE);
        if (!music)
            std::puts("failed to load klavix.mus - ignoring");
        if (music_on)
            Mix_PlayMusic(music, -1);  // without music this fails and the game runs silent
    }

    if (!world_open(world, display))
        return false;
    world.background = background_load(BACKGROUND_FILE);
    pads_open(&pads, options.computer_seat);
    display_start(&display);
    world_start(world);
#if !KLAVIX_HANDHELD
    // SDL knows its key names once its video is up.
    keymap_from_settings(&keyboard.map, &settings, options.keys != NULL);
    name_choices();
    // Every part of the game has taken its own names by now: what is left, nobody knows.
    settings_report_unknown(&settings);
#endif
    return true;
}

// Reads the replay named by --replay whole and checks it; false, after one line naming the
// file and its fault, when it cannot be played. Runs before anything is opened.
bool replay_load(const char* path)
{
    char why[160];
    size_t size = 0;
    if (!replay_file_read(path, REPLAY_MAX_BYTES, &replay_bytes, &size, why, sizeof why)) {
        std::printf("klavix: the replay %s %s\n", path, why);
        return false;
    }
    const ReplayCheck c = replay_check(replay_bytes, size, &replay, why, sizeof why);
    if (c == REPLAY_BAD) {
        std::printf("klavix: the replay %s is not playable: %s\n", path, why);
        return false;
    }
    if (c == REPLAY_TRUNCATED)
        std::printf("klavix: the replay %s is %s; playing those\n", path, why);
    return true;
}

// Makes the recorders this run needs; a recorder without memory leaves its recording out.
void recorders_make()
{
    if (options.record)
        recorder_make(&run_record);
    if (replays_folder_open() && recorder_make(&match_record))
        recorder_make(&last_match);
}

ReplayHeader header_now()
{
    ReplayHeader h;
    std::memset(h.version, 0, sizeof h.version);
    h.profile = replay_profile_handheld() ? PROFILE_HANDHELD : PROFILE_DESKTOP;
    for (int s = PIM; s <= DRAXEL; ++s) {
        h.level[s] = SEAT_PERSON;
        h.variant[s] = 0;
    }
    const Computer* const seated[2] = {&computer, &second_computer};
    for (int i = 0; i < 2; ++i) {
        if (seated[i]->seat != NO_SEAT) {
            h.level[seated[i]->seat] = seated[i]->level;
            h.variant[seated[i]->seat] = seated[i]->random;
        }
    }
    h.frames = 0;
    h.start = replay_start_of(world);
    return h;
}

void save_run()
{
    static bool told_full = false;
    if (!run_record.bytes || run_record.used < REPLAY_HEADER_BYTES)
        return;  // not begun: a playback has not ended yet
    recorder_close(&run_record);
    if (run_record.full && !told_full) {
        std::printf("klavix: the replay %s holds only the first %lu frames: it is full\n",
                    options.record, static_cast<unsigned long>(run_record.header.frames));
        told_full = true;
    }
    replay_file_write(options.record, run_record.bytes, run_record.used);
}

// A match has ended (or the game ends during one): its recording goes to the replays folder
// and is kept as the last match.
void save_match()
{
    if (!match_record.bytes || match_record.used < REPLAY_HEADER_BYTES)
        return;
    recorder_close(&match_record);
    replays_folder_save(match_record.bytes, match_record.used);
    std::swap(match_record, last_match);
    match_on = false;
}

// Writes what is recorded, then leaves as the platform leaves.
void leave() KLAVIX_NORETURN;
void leave()
{
    if (match_on)
        save_match();
    save_run();
    launcher_handoff();
}

// The desktop's own events: M switches the music at any time; a switch between the window and
// fullscreen, and the music's, are remembered.
void desktop_event(const SDL_Event& event, bool switched)
{
#if !KLAVIX_HANDHELD
    if (switched)
        remember(FULLSCREEN, display.fullscreen);
    if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_m) {
        music_on = !music_on;
        music_set(music, music_on);
        remember(MUSIC, music_on);
    }
#else
    (void)event;
    (void)switched;
#endif
}

void drain_events()
{
    SDL_Event event;
    while (SDL_PollEvent(&event))
        if (event.type == SDL_QUIT)
            leave();
        else {
            const bool switched = display_event(&display, &event);
            keyboard_event(&keyboard, &event, switched);
            pads_event(&pads, &event);
            if (DESKTOP) {
                // A playback has its own pause and keys.
                if (!playing)
                    session_event(world.session, &event);
                desktop_event(event, switched);
            }
        }
}

// The players' snapshot of this frame: buttons, the computer's presses, pads and keys. What a
// lost focus let go of is taken from the people's controls only; the computers' presses are
// their own.
uint32_t live_snapshot(uint32_t computers, const Uint8** keys, uint32_t* from_pads)
{
    uint32_t word;
    buttons_read(&buttons, &word);
    drain_events();
    *from_pads = pads_read(&pads) & people_bits;
    *keys = SDL_GetKeyState(NULL);
    const uint32_t people = word | *from_pads | (keyboard_read(&keyboard, *keys) & people_bits);
    return session_snapshot(world.session, people) | computers;
}

void computers_start()
{
    if (options.demo) {
        const uint32_t variant = COMPUTER_SEED + 2u * static_cast<uint32_t>(demo_matches);
        computer_start(&computer, PIM, options.computer_level, variant);
        computer_start(&second_computer, DRAXEL, options.computer_level, variant + 1u);
    } else {
        computer_start(&computer, options.computer_seat, options.computer_level, COMPUTER_SEED);
        computer_start(&second_computer, NO_SEAT, options.computer_level, COMPUTER_SEED);
    }
}

// Set when the world was put elsewhere than its snapshots lead: a recording of the run begins
// again with the next frame.
bool run_record_restarts = false;

// The display's pace, changed only when a playback's speed changes: each change starts the
// frame-rate manager's count afresh.
int32_t paced_quarters = SPEED_QUARTERS[SPEED_NORMAL];
void pace(int32_t quarters)
{
    if (quarters != paced_quarters)
        display_pace(&display, quarters);
    paced_quarters = quarters;
}

void playback_start(const Replay* r)
{
    world_restore(world, r->header.start);
    // A playback counts the matches it shows from nothing, as the recorded run did.
    for (int p = PIM; p <= DRAXEL; ++p) {
        live_wins[p] = world.session.wins[p];
        world.session.wins[p] = 0;
    }
    playback_begin(&playback, r);
    viewer = Viewer();
    playing = true;
}

// At a playback's end the game goes on from the lobby as after a match, where no one can
// watch it, it ends.
void playback_end()
{
    playing = false;
    for (int p = PIM; p <= DRAXEL; ++p)
        world.session.wins[p] = live_wins[p];
    pace(SPEED_QUARTERS[SPEED_NORMAL]);
    if (display_headless()) {
        SDL_Quit();
        std::exit(0);
    }
    computers_start();
    run_record_restarts = run_record.bytes != NULL;
}

bool any_key(const Uint8* keys)
{
    for (int k = 0; k < SDLK_LAST; ++k)
        if (keys[k])
            return true;
    return false;
}

// The demo ends at a key or a pad on a desktop, which goes back to the lobby; on the handheld
// only the quit chord, which acts as always.
void demo_end()
{
    options.demo = false;
    computers_start();
    world_start(world);
    // The demo's matches were the computer's alone: the players' score starts now.
    world.session.wins[PIM] = world.session.wins[DRAXEL] = 0;
    run_record_restarts = run_record.bytes != NULL;  // the world starts afresh
}

// The desktop lobby's key that plays the last match again.
const SDLKey WATCH_KEY = SDLK_F5;
bool watch_key_down = false;
bool watch_asked = false;
Replay last_replay;

// Whether the watch key went down in this lobby frame while a last match is kept.
void watch_input(const Uint8* keys)
{
    const bool down = keys[WATCH_KEY] != 0;
    if (down && !watch_key_down && last_match.used > REPLAY_HEADER_BYTES &&
        !world.game.match_running && world.game.countdown == COUNTDOWN_IDLE)
        watch_asked = true;
    watch_key_down = down;
}

}  // namespace

int main(int argc, char** argv)
{
    // Standard output may be a pipe or a file: every line must be out before an exec or exit.
    std::setvbuf(stdout, NULL, _IOLBF, 0);
    const int status = options_read(argc, argv, &options, DESKTOP);
    if (status >= 0)
        return status;
#if KLAVIX_HANDHELD
    // The handheld's keys are its own.
    if (options.keys)
        return options_refuse("unknown option --keys=", options.keys, DESKTOP);
    // The handheld's screen is the video mode itself.
    if (options.fullscreen)
        return options_refuse("unknown option ", options.fullscreen, DESKTOP);
#else
    if (options.keys && !keymap_preset(&keyboard.map, options.keys)) {
        char sets[96];
        std::snprintf(sets, sizeof sets, " (the sets: %s)", KEY_PRESET_NAMES);
        char line[160];
        std::snprintf(line, sizeof line, "unknown key set %s", options.keys);
        return options_refuse(line, sets, DESKTOP);
    }
    // A person's keys and pads never press the computer's controls.
    if (options.computer_seat == PIM || options.computer_seat == DRAXEL)
        people_bits = ~seat_bits(options.computer_seat);
#endif
    if (options.replay && !replay_load(options.replay))
        return 2;
    display.start_fullscreen = options.fullscreen != NULL;
    display.given_w = options.screen_w;
    display.given_h = options.screen_h;
    world.session.desktop = DESKTOP;
    music_on = !options.no_music;
    if (options.colours == COLOURS_CONTRAST)
        world.out.trail = CONTRAST_TRAIL_COLOUR;
    if (!start_up())
        std::exit(1);
    computers_start();  // after the settings, which may give the computer's level
    recorders_make();
    splash_picture = picture_splash();
    splash_sequence(&display, splash_picture);
    world.replay_key_shown = !replay_profile_handheld();
    if (options.replay)
        playback_start(&replay);
    else if (run_record.bytes)
        recorder_begin(&run_record, header_now());

    for (;;) {
        if (playing && !playback_more(&playback))
            playback_end();
        if (playing && viewer.paused && !viewer.step) {
            // Paused: the world stands still, and only the viewer's keys are read.
            const Uint8* keys;
            uint32_t from_pads;
            const uint32_t live = live_snapshot(0, &keys, &from_pads);
            viewer_input(&viewer, keys, live);
            if (viewer.leave)
                playback_end();
            else
                SDL_Delay(1000 / FRAME_RATE);
            continue;
        }
        if (!playing && session_paused(world.session)) {
            // A paused frame runs neither the rules nor the computers and records nothing: only
            // the pause reads the snapshot, and the game stands as the last played frame left it.
            const Uint8* keys;
            uint32_t from_pads;
            if (pause_frame(world, live_snapshot(0, &keys, &from_pads)))
                leave();
            continue;
        }
        viewer.step = false;
        if (watch_asked) {
            watch_asked = false;
            char why[160];
            if (replay_check(last_match.bytes, last_match.used, &last_replay, why, sizeof why) == REPLAY_GOOD)
                playback_start(&last_replay);
        }
        if (run_record_restarts) {
            recorder_begin(&run_record, header_now());
            run_record_restarts = false;
        }
        if (!playing && !world.game.match_running && world.game.countdown == COUNTDOWN_IDLE &&
            match_record.bytes && !options.demo)
            recorder_begin(&match_record, header_now());  // until a countdown starts, again each frame
        const int32_t was_running = world.game.match_running;
        const bool played = playing;  // this frame's snapshot comes from a replay

        frame_begin(world);
        uint32_t computers = 0;
        if (!playing) {
            computers = computer_buttons(&computer, world.game, world.out.playfield) |
                        computer_buttons(&second_computer, world.game, world.out.playfield);
        }
        const Uint8* keys;
        uint32_t from_pads;
        const uint32_t live = live_snapshot(computers, &keys, &from_pads);
        uint32_t snapshot = live;
        if (playing) {
            viewer_input(&viewer, keys, live);
            pace(viewer_quarters(&viewer));
            if (viewer.leave || !playback_next(&playback, &snapshot)) {
                playback_end();
                snapshot = live;
            }
        } else if (!options.demo) {
            watch_input(keys);
        } else {
            snapshot = computers;
            if (replay_profile_handheld() && quit_chord(live)) {
                snapshot |= live;
            } else if (!replay_profile_handheld() && (any_key(keys) || from_pads != 0)) {
                demo_end();
                snapshot = live;
            }
        }
        if (!played && !run_record_restarts) {
            recorder_add(&run_record, snapshot);
            if (!options.demo)
                recorder_add(&match_record, snapshot);
        }
        if (frame_input(world, snapshot)) {
            if (playing)
                playback_end();  // the recorded run ended here: the playback does too
            else
                leave();
        }
        frame_end(world);

        if (played)
            continue;
        if (was_running && !world.game.match_running) {
            if (!options.demo)
                save_match();
            save_run();
            if (options.demo) {
                ++demo_matches;
                computers_start();
            }
        }
        match_on = !options.demo && (world.game.match_running || world.game.countdown != COUNTDOWN_IDLE);
        session_frame_done(world.session, world.game);
    }
}

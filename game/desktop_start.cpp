// The desktop's own parts around the game.
#include "game/desktop_start.h"

#include "game/computer/computer.h"
#include "platform/keymap.h"
#include "platform/sound.h"

#include <stdio.h>
#include <string.h>

namespace {

const KeyControl CHOICE_KEYS[2][2] = {{KEY_PIM_NORMAL, KEY_PIM_ROTATE}, {KEY_DRAXEL_NORMAL, KEY_DRAXEL_ROTATE}};
// In the labels' order: up, down, left, right.
const KeyControl STEER_CONTROLS[2][STEER_KEYS] = {{KEY_PIM_UP, KEY_PIM_DOWN, KEY_PIM_LEFT, KEY_PIM_RIGHT},
                                                  {KEY_DRAXEL_UP, KEY_DRAXEL_DOWN, KEY_DRAXEL_LEFT, KEY_DRAXEL_RIGHT}};

// The layout of the pad that plays a player's seat, or null when none does.
const PadLayout* seat_pad(const Pads& pads, int player)
{
    for (int i = 0; i < MAX_PADS; ++i)
        if (pads.pad[i] && pads.seat[i] == player)
            return &pads.layout[i];
    return NULL;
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
const Switch CRASH_PAUSE = {"crash_pause", "off", "on"};
const Switch SOUNDS = {"sounds", "off", "on"};

// The file's value of a switch: 1 or 0, or -1 when the file does not give it or gives a value
// the switch does not have (that line is reported and ignored).
int remembered(Settings* settings, const Switch& s)
{
    const SettingsEntry* e = settings_take(settings, s.name);
    if (!e)
        return -1;
    if (strcmp(e->value, s.on) == 0)
        return 1;
    if (strcmp(e->value, s.off) == 0)
        return 0;
    char reason[160];
    snprintf(reason, sizeof reason, "%s is %s or %s, not \"%s\"", s.name, s.off, s.on, e->value);
    settings_reject(settings, *e, reason);
    return -1;
}

// Writes a switch that changed; the file keeps every other line as it was.
void remember(Settings* settings, const Switch& s, bool on)
{
    settings_set(settings, s.name, on ? s.on : s.off);
}

}  // namespace

int desktop_options(const Options& o, KeyMap* keys, uint32_t* people_bits)
{
    if (o.keys && !keymap_preset(keys, o.keys)) {
        char sets[96];
        snprintf(sets, sizeof sets, " (the sets: %s)", KEY_PRESET_NAMES);
        char name[OPTIONS_ECHO_SIZE];
        options_echo(o.keys, name);
        char line[160];
        snprintf(line, sizeof line, "unknown key set %s", name);
        return options_refuse(line, sets, true);
    }
    // A person's keys and pads never press the computer's controls.
    if (o.computer_seat == PIM || o.computer_seat == DRAXEL)
        *people_bits = ~seat_bits(o.computer_seat);
    return -1;
}

void desktop_settings(Desktop* d, Options* o, Display* display, World* w)
{
    settings_load(&d->settings);
    const int fullscreen = remembered(&d->settings, FULLSCREEN);
    const int level = remembered(&d->settings, LEVEL);
    const int music_switch = remembered(&d->settings, MUSIC);
    const int colours = remembered(&d->settings, COLOURS);
    w->stand.on = remembered(&d->settings, CRASH_PAUSE) != 0;
    const int sounds = remembered(&d->settings, SOUNDS);
    if (fullscreen == 1)
        display->start_fullscreen = true;
    // The computer's level given with --level is also remembered; music or sounds off and
    // colours from the command line are for one run.
    const bool seated = o->computer_seat != NO_SEAT;
    if (seated && o->level_given) {
        if (level != (o->computer_level == LEVEL_STRONG ? 1 : 0))
            remember(&d->settings, LEVEL, o->computer_level == LEVEL_STRONG);
    } else if (seated && level >= 0) {
        o->computer_level = level == 1 ? LEVEL_STRONG : LEVEL_BEGINNER;
    }
    // The meeting point a player uses for every network match, unless the command line names one.
    const SettingsEntry* meet = settings_take(&d->settings, "meeting_point");
    if (meet && !o->meet_address[0] && !options_meet(meet->value, o)) {
        o->meet_address[0] = '\0';
        char reason[160];
        snprintf(reason, sizeof reason, "meeting_point is an IPv4 address or a name, and a port after a colon if "
                 "another, not \"%.60s\"", meet->value);
        settings_reject(&d->settings, *meet, reason);
    }
    d->music_on = !o->no_music && music_switch != 0;
    d->sounds_on = !o->no_sounds && sounds != 0;
    world_colours(*w, o->colours != NOT_GIVEN ? o->colours : colours == 1 ? COLOURS_CONTRAST : COLOURS_CLASSIC);
}

void desktop_names(Desktop* d, const Options& o, Keyboard* keyboard, const Pads& pads, World* w, Session* s)
{
    keymap_from_settings(&keyboard->map, &d->settings, o.keys != NULL);
    for (int p = PIM; p <= DRAXEL; ++p) {
        const PadLayout* pad = seat_pad(pads, p);
        for (int c = 0; c < 2; ++c)
            key_label(keyboard->map.key[CHOICE_KEYS[p][c]], d->key_names[p][c], sizeof d->key_names[p][c]);
        d->choice_names.normal[p] = pad ? pad->normal_name : d->key_names[p][0];
        d->choice_names.rotate[p] = pad ? pad->rotate_name : d->key_names[p][1];
    }
    w->choice_names = &d->choice_names;
    const KeyControl quit[2] = {KEY_QUIT_FIRST, KEY_QUIT_SECOND};
    for (int k = 0; k < 2; ++k) {
        key_label(keyboard->map.key[quit[k]], d->quit_names[k], sizeof d->quit_names[k]);
        s->quit_key[k] = d->quit_names[k];
    }
    for (int p = PIM; p <= DRAXEL; ++p)
        s->go_on_key[p] = d->choice_names.normal[p];
    // The computer's seat steers with no key of a person's: it names none.
    for (int p = PIM; p <= DRAXEL; ++p)
        for (int k = 0; k < STEER_KEYS; ++k) {
            key_label(keyboard->map.key[STEER_CONTROLS[p][k]], d->steer_names[p][k], sizeof d->steer_names[p][k]);
            s->labels.steer[p][k] = o.computer_seat == p ? NULL : d->steer_names[p][k];
        }
    // Every part of the game has taken its own names by now: what is left, nobody knows.
    settings_report_unknown(&d->settings);
}

void desktop_keys(Desktop* d, const HostFrame& in, const Display& display)
{
    if (in.switched)
        remember(&d->settings, FULLSCREEN, display.fullscreen);
    if (in.music_presses == 0)
        return;
    // Each press switches: two in one frame leave the music as it was, but remembered.
    if (in.music_presses % 2 != 0) {
        d->music_on = !d->music_on;
        music_set(d->music, d->music_on);
    }
    remember(&d->settings, MUSIC, d->music_on);
}

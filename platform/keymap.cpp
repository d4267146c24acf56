// Keys of one's own on a desktop: ready-made sets, the settings file's key lines, key labels.
#include "platform/keymap.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

const char* const KEY_PRESET_NAMES = "default, laptop, azerty";

namespace {

struct KeyPreset {
    const char* name;
    SDLKey key[KEY_CONTROLS];  // in the order of KeyControl
};

// pim's four directions, two choices; draxel's the same; the quit chord's two keys.
const KeyPreset PRESETS[] = {
    {"default", {SDLK_a, SDLK_z, SDLK_x, SDLK_c, SDLK_4, SDLK_5,
                 SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT, SDLK_RETURN, SDLK_1, SDLK_2, SDLK_3}},
    // Letters only, the two players' hands apart on either half of the keyboard: rows that a
    // laptop's keyboard reports together, no number pad, QWERTY and QWERTZ alike.
    {"laptop", {SDLK_w, SDLK_s, SDLK_a, SDLK_d, SDLK_q, SDLK_e,
                SDLK_i, SDLK_k, SDLK_j, SDLK_l, SDLK_u, SDLK_o, SDLK_2, SDLK_3}},
    // AZERTY's own place for the four directions (Z Q S D), with A and E beside them; draxel on
    // the arrows, Return and the right Shift.
    {"azerty", {SDLK_z, SDLK_s, SDLK_q, SDLK_d, SDLK_a, SDLK_e,
                SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT, SDLK_RETURN, SDLK_RSHIFT, SDLK_2, SDLK_3}},
};

// Keys the game keeps for itself, and what they do: they can be no control's.
struct OwnKey {
    SDLKey key;
    const char* does;
};
const OwnKey OWN_KEYS[] = {
    {SDLK_F11, "switches the screen"},
    {SDLK_F5, "plays the last match"},
    {SDLK_ESCAPE, "pauses the match"},
    {SDLK_m, "switches the music"},
};

// What the key does as the game's own, or null when it is free for a control.
const char* own_key(SDLKey key)
{
    for (size_t i = 0; i < sizeof OWN_KEYS / sizeof OWN_KEYS[0]; ++i)
        if (OWN_KEYS[i].key == key)
            return OWN_KEYS[i].does;
    return NULL;
}

bool same_name(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (tolower(static_cast<unsigned char>(*a)) != tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

// One line of the file as it stands after the file is read: which control, which key.
struct KeyLine {
    const SettingsEntry* entry;
    int control;
    SDLKey key;
    bool ignored;
};

// Names a key for a fault line: SDL's own name.
const char* name_of(SDLKey key) { return SDL_GetKeyName(key); }

void reject(Settings* s, const SettingsEntry& e, const char* why, const KeyMap& map, int control)
{
    char keeps[64];
    if (control == KEY_QUIT_FIRST)
        snprintf(keeps, sizeof keeps, "%s %s", name_of(map.key[KEY_QUIT_FIRST]), name_of(map.key[KEY_QUIT_SECOND]));
    else
        snprintf(keeps, sizeof keeps, "%s", name_of(map.key[control]));
    char reason[192];
    snprintf(reason, sizeof reason, "%s - line ignored, %s keeps %s", why, KEY_CONTROL_INFO[control].name, keeps);
    settings_reject(s, e, reason);
}

// Reads a value into key (and, for the quit chord, second); false when it names no key.
bool read_keys(const char* value, bool pair, SDLKey* key, SDLKey* second)
{
    if (!pair) {
        *key = key_by_name(value);
        return *key != SDLK_UNKNOWN;
    }
    // Key names may hold blanks ("left shift"): the value splits where both halves are keys.
    char first[SETTINGS_VALUE_MAX + 1];
    for (const char* blank = strchr(value, ' '); blank; blank = strchr(blank + 1, ' ')) {
        const size_t n = static_cast<size_t>(blank - value);
        memcpy(first, value, n);
        first[n] = '\0';
        const char* rest = blank;
        while (*rest == ' ')
            ++rest;
        *key = key_by_name(first);
        *second = key_by_name(rest);
        if (*key != SDLK_UNKNOWN && *second != SDLK_UNKNOWN)
            return true;
    }
    return false;
}

struct LabelName {
    const char* sdl;
    const char* label;
};

// Names the stroke font cannot draw, or that are too long for the lobby's rows.
const LabelName LABELS[] = {
    {"left shift", "l shift"}, {"right shift", "r shift"}, {"left ctrl", "l ctrl"},
    {"right ctrl", "r ctrl"}, {"left alt", "l alt"}, {"right alt", "r alt"},
    {"left meta", "l meta"}, {"right meta", "r meta"}, {"left super", "l super"},
    {"right super", "r super"}, {"backspace", "backspc"}, {"page down", "pg down"},
    {"caps lock", "capslock"}, {"scroll lock", "scrllock"}, {"print screen", "print"},
    {"'", "quote"}, {",", "comma"}, {"-", "minus"}, {".", "period"}, {"/", "slash"},
    {";", "semicol"}, {"=", "equals"}, {"[", "l brack"}, {"]", "r brack"}, {"\\", "bkslash"},
    {"`", "backquot"}, {"#", "hash"}, {"!", "exclaim"}, {"\"", "dquote"}, {"$", "dollar"},
    {"&", "and"}, {"(", "l paren"}, {")", "r paren"}, {"*", "asterisk"}, {"+", "plus"},
    {":", "colon"}, {"<", "less"}, {">", "greater"}, {"?", "question"}, {"@", "at"},
    {"^", "caret"}, {"_", "under"}, {"[.]", "pad dot"}, {"[/]", "pad div"},
    {"[*]", "pad mul"}, {"[-]", "pad sub"}, {"[+]", "pad add"}, {"enter", "pad entr"},
};

}  // namespace

bool keymap_preset(KeyMap* map, const char* name)
{
    for (size_t i = 0; i < sizeof PRESETS / sizeof PRESETS[0]; ++i)
        if (strcmp(PRESETS[i].name, name) == 0) {
            for (int c = 0; c < KEY_CONTROLS; ++c)
                map->key[c] = PRESETS[i].key[c];
            return true;
        }
    return false;
}

SDLKey key_by_name(const char* name)
{
    for (int k = SDLK_FIRST + 1; k < SDLK_LAST; ++k) {
        const char* sdl = SDL_GetKeyName(static_cast<SDLKey>(k));
        if (sdl && strcmp(sdl, "unknown key") != 0 && same_name(sdl, name))
            return static_cast<SDLKey>(k);
    }
    return SDLK_UNKNOWN;
}

void keymap_from_settings(KeyMap* map, Settings* s, bool ignore_keys)
{
    // The key lines in the file's order, the quit chord's as two.
    KeyLine lines[KEY_CONTROLS];
    int count = 0;
    for (int c = 0; c < KEY_CONTROLS; ++c) {
        const bool pair = c == KEY_QUIT_FIRST;
        if (c == KEY_QUIT_SECOND)
            continue;
        const SettingsEntry* e = settings_take(s, KEY_CONTROL_INFO[c].name);
        if (!e || ignore_keys)
            continue;
        SDLKey key, second = SDLK_UNKNOWN;
        if (!read_keys(e->value, pair, &key, &second)) {
            char why[160];
            snprintf(why, sizeof why, pair ? "%s is not two key names" : "%s is not a key name", e->value);
            reject(s, *e, why, *map, c);
            continue;
        }
        const SDLKey own = own_key(key) ? key : own_key(second) ? second : SDLK_UNKNOWN;
        if (own != SDLK_UNKNOWN || (pair && key == second)) {
            char why[160];
            if (own != SDLK_UNKNOWN)
                snprintf(why, sizeof why, "%s is the game's own key, it %s", name_of(own), own_key(own));
            else
                snprintf(why, sizeof why, "the quit chord needs two different keys");
            reject(s, *e, why, *map, c);
            continue;
        }
        lines[count].entry = e;
        lines[count].control = c;
        lines[count].key = key;
        lines[count].ignored = false;
        ++count;
        if (pair) {
            lines[count] = lines[count - 1];
            lines[count].control = KEY_QUIT_SECOND;
            lines[count].key = second;
            ++count;
        }
    }
    // A key may hold one control only. Of two lines giving one key, the later is ignored; a
    // line giving the key another control keeps from before is ignored. Ignoring a line gives
    // its control its key back, which can clash in turn, so the check runs until nothing does.
    for (;;) {
        KeyMap now = *map;
        int by[KEY_CONTROLS];  // the line that gives each control its key, or -1
        for (int c = 0; c < KEY_CONTROLS; ++c)
            by[c] = -1;
        for (int i = 0; i < count; ++i)
            if (!lines[i].ignored) {
                now.key[lines[i].control] = lines[i].key;
                by[lines[i].control] = i;
            }
        int a = -1, b = -1;
        for (int c = 0; c < KEY_CONTROLS && a < 0; ++c)
            for (int d = c + 1; d < KEY_CONTROLS && a < 0; ++d)
                if (now.key[c] == now.key[d] && (by[c] >= 0 || by[d] >= 0)) {
                    a = c;
                    b = d;
                }
        if (a < 0) {
            *map = now;
            return;
        }
        // Ignore b's line unless only a has one, or a's comes later.
        if (by[b] < 0 || (by[a] >= 0 && lines[by[a]].entry->line > lines[by[b]].entry->line)) {
            const int t = a;
            a = b;
            b = t;
        }
        const KeyLine& ignored = lines[by[b]];
        char why[160];
        if (by[a] >= 0)
            snprintf(why, sizeof why, "%s is %s's key, on line %ld", name_of(ignored.key),
                     KEY_CONTROL_INFO[a].name, static_cast<long>(lines[by[a]].entry->line));
        else
            snprintf(why, sizeof why, "%s is %s's key", name_of(ignored.key), KEY_CONTROL_INFO[a].name);
        // The quit chord's line gives two keys and goes as a whole.
        for (int j = 0; j < count; ++j)
            if (lines[j].entry == ignored.entry)
                lines[j].ignored = true;
        reject(s, *ignored.entry, why, *map, ignored.control == KEY_QUIT_SECOND ? KEY_QUIT_FIRST : ignored.control);
    }
}

void key_label(SDLKey key, char* out, size_t size)
{
    if (size == 0)
        return;
    const char* name = SDL_GetKeyName(key);
    for (size_t i = 0; i < sizeof LABELS / sizeof LABELS[0]; ++i)
        if (strcmp(LABELS[i].sdl, name) == 0)
            name = LABELS[i].label;
    char keypad[16];
    if (name[0] == '[' && isdigit(static_cast<unsigned char>(name[1])) && name[2] == ']') {
        snprintf(keypad, sizeof keypad, "pad %c", name[1]);
        name = keypad;
    }
    // Only what the font draws, and no more than fits before the choice.
    size_t n = 0;
    for (; *name && n + 1 < size && n < KEY_LABEL_MAX; ++name) {
        const char c = static_cast<char>(tolower(static_cast<unsigned char>(*name)));
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ')
            out[n++] = c;
    }
    while (n > 0 && out[n - 1] == ' ')
        --n;
    out[n] = '\0';
}

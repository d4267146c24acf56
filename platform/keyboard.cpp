// The keyboard read into the frame's button word: held keys, taps between frames, number row.
#include "platform/keyboard.h"

const KeyControlInfo KEY_CONTROL_INFO[KEY_CONTROLS] = {
    {"pim.up", 0x1, SDLK_a},             // stick up
    {"pim.down", 0x10, SDLK_z},          // stick down
    {"pim.left", 0x4, SDLK_x},           // stick left
    {"pim.right", 0x40, SDLK_c},         // stick right
    {"pim.normal", 0x40000, SDLK_4},     // stick press
    {"pim.rotate", 0x10000, SDLK_5},     // a volume button
    {"draxel.up", 0x8000, SDLK_UP},      // up face button
    {"draxel.down", 0x4000, SDLK_DOWN},  // down face button
    {"draxel.left", 0x1000, SDLK_LEFT},  // left face button
    {"draxel.right", 0x2000, SDLK_RIGHT},  // right face button
    {"draxel.normal", 0x100, SDLK_RETURN},  // START
    {"draxel.rotate", 0x200, SDLK_1},    // SELECT
    {"quit", 0x400, SDLK_2},             // the first quit button
    {"quit", 0x800, SDLK_3},             // the second quit button
};

namespace {

const int ROW_KEYS = 10;  // the number row, 1 to 9 then 0

// The index of Keyboard::row that a digit key stands for; -1 for any other key.
int digit_index(SDLKey key)
{
    if (key >= SDLK_1 && key <= SDLK_9)
        return key - SDLK_1;
    return key == SDLK_0 ? 9 : -1;
}

}  // namespace

Keyboard::Keyboard() : tapped(0), switching(SDLK_UNKNOWN)
{
    keymap_defaults(&map);
    for (int i = 0; i < ROW_KEYS; ++i)
        row[i] = SDLK_UNKNOWN;
}

void keymap_defaults(KeyMap* map)
{
    for (int c = 0; c < KEY_CONTROLS; ++c)
        map->key[c] = KEY_CONTROL_INFO[c].key;
}

#if KLAVIX_HANDHELD

void keyboard_event(Keyboard*, const SDL_Event*, bool) {}

#else

namespace {

// X key codes of the number row, 1 to 9 then 0. Classic SDL 1.2 hands on the X server's key
// code, and sdl12-compat makes up the same codes for these keys, whatever the layout.
const Uint8 ROW_FIRST_SCANCODE = 10;

// The digit a number-row key stands for, as an index of Keyboard::row: 0 for 1, ..., 9 for 0.
int row_index(const SDL_keysym& key)
{
    const int i = key.scancode - ROW_FIRST_SCANCODE;
    return i >= 0 && i < ROW_KEYS ? i : -1;
}

SDLKey digit_key(int row) { return row == 9 ? SDLK_0 : static_cast<SDLKey>(SDLK_1 + row); }

}  // namespace

void keyboard_event(Keyboard* k, const SDL_Event* event, bool switched)
{
    if (event->type != SDL_KEYDOWN && event->type != SDL_KEYUP)
        return;
    const SDL_keysym& key = event->key.keysym;
    const int row = row_index(key);
    const bool down = event->type == SDL_KEYDOWN;
    if (row >= 0)
        k->row[row] = down ? key.sym : SDLK_UNKNOWN;
    if (switched) {
        k->switching = key.sym;
        return;
    }
    if (!down)
        return;
    const SDLKey digit = row >= 0 ? digit_key(row) : SDLK_UNKNOWN;
    for (int c = 0; c < KEY_CONTROLS; ++c)
        if (k->map.key[c] == key.sym || k->map.key[c] == digit)
            k->tapped |= KEY_CONTROL_INFO[c].bit;
}

#endif

uint32_t keyboard_read(Keyboard* k, const Uint8* keys)
{
    // SDL's key state has the last word on what is held: a release lost with a window that was
    // replaced still ends a hold here.
    if (k->switching != SDLK_UNKNOWN && !keys[k->switching])
        k->switching = SDLK_UNKNOWN;
    uint32_t word = k->tapped;
    k->tapped = 0;
    for (int c = 0; c < KEY_CONTROLS; ++c) {
        const SDLKey key = k->map.key[c];
        if (key == k->switching)
            continue;
        const int digit = digit_index(key);
        const SDLKey row_key = digit >= 0 ? k->row[digit] : SDLK_UNKNOWN;
        if (keys[key] || (row_key != SDLK_UNKNOWN && row_key != k->switching && keys[row_key]))
            word |= KEY_CONTROL_INFO[c].bit;
    }
    return word;
}

uint32_t seat_bits(int player)
{
    uint32_t bits = 0;
    const int first = player == 0 ? KEY_PIM_UP : KEY_DRAXEL_UP;
    for (int c = first; c < first + 6; ++c)
        bits |= KEY_CONTROL_INFO[c].bit;
    // Either volume button chooses pim's rotate controls.
    return player == 0 ? bits | 0x20000 : bits;
}

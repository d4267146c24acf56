// The keyboard read into the frame's button word: held keys, taps between frames, number row.
#include "platform/keyboard.h"

#include "platform/button_word.h"

const KeyControlInfo KEY_CONTROL_INFO[KEY_CONTROLS] = {
    {"pim.up", BUTTON_PIM_UP, SDLK_a},
    {"pim.down", BUTTON_PIM_DOWN, SDLK_z},
    {"pim.left", BUTTON_PIM_LEFT, SDLK_x},
    {"pim.right", BUTTON_PIM_RIGHT, SDLK_c},
    {"pim.normal", BUTTON_PIM_NORMAL, SDLK_4},
    {"pim.rotate", BUTTON_PIM_ROTATE, SDLK_5},
    {"draxel.up", BUTTON_DRAXEL_UP, SDLK_UP},
    {"draxel.down", BUTTON_DRAXEL_DOWN, SDLK_DOWN},
    {"draxel.left", BUTTON_DRAXEL_LEFT, SDLK_LEFT},
    {"draxel.right", BUTTON_DRAXEL_RIGHT, SDLK_RIGHT},
    {"draxel.normal", BUTTON_DRAXEL_NORMAL, SDLK_RETURN},
    {"draxel.rotate", BUTTON_DRAXEL_ROTATE, SDLK_1},
    {"quit", BUTTON_QUIT_FIRST, SDLK_2},
    {"quit", BUTTON_QUIT_SECOND, SDLK_3},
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
    return seat_button_bits(player);
}

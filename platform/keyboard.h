// The keyboard as one more source of the frame's button word: a control's key held, or pressed
// and released since the last frame, sets that control's bit, so the rules never see a key.
#pragma once

#include <SDL.h>
#include <stdint.h>

// The controls a key can hold, in the order of the settings file and the manual.
enum KeyControl {
    KEY_PIM_UP, KEY_PIM_DOWN, KEY_PIM_LEFT, KEY_PIM_RIGHT, KEY_PIM_NORMAL, KEY_PIM_ROTATE,
    KEY_DRAXEL_UP, KEY_DRAXEL_DOWN, KEY_DRAXEL_LEFT, KEY_DRAXEL_RIGHT, KEY_DRAXEL_NORMAL,
    KEY_DRAXEL_ROTATE,
    KEY_QUIT_FIRST, KEY_QUIT_SECOND,  // held together
    KEY_CONTROLS
};

struct KeyControlInfo {
    const char* name;  // the setting's name; the quit chord's two keys share "quit"
    uint32_t bit;      // the handheld button the key stands for (the button device's layout)
    SDLKey key;        // the default key
};

// Every control, indexed by KeyControl.
extern const KeyControlInfo KEY_CONTROL_INFO[KEY_CONTROLS];

struct KeyMap {
    SDLKey key[KEY_CONTROLS];
};

struct Keyboard {
    KeyMap map;
    uint32_t tapped;  // the bits of controls whose key went down since the last read
    // The key SDL reported for each physical key of the number row, 1 to 9 then 0, while it is
    // down (SDLK_UNKNOWN when up): on some layouts those keys type symbols, and they count as
    // their digits all the same.
    SDLKey row[10];
    SDLKey switching;  // Return or F11 pressed to switch the screen: counts for no control

    Keyboard();  // the default keys, nothing held
};

// The default keys. Called by start-up before the settings and presets change them.
void keymap_defaults(KeyMap* map);

// Takes note of one event from SDL's queue: presses for the tap memory, the number row's keys,
// and a key that switched the screen (switched: the display took it). Called by the event
// drain with every event; the handheld reads its keys only from SDL's key state.
void keyboard_event(Keyboard* k, const SDL_Event* event, bool switched);

// This frame's controls as button word bits: each control whose key is held in keys (SDL's key
// state) or was pressed since the last read; the tap memory is then emptied. Called once per
// frame by the input step, after the event drain.
uint32_t keyboard_read(Keyboard* k, const Uint8* keys);

// The bits of one player's controls (0 pim, 1 draxel), for keeping a source off the computer's
// seat. Called by the input step.
uint32_t seat_bits(int player);

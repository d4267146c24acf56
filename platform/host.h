// The machine's side of one frame: the button device, SDL's event queue, the pads and the
// keyboard read once, and what the desktop's window and keys asked for handed over as data, so
// that the game never sees an SDL event or SDL's key state.
#pragma once

#include "platform/buttons.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/pads.h"

#include <stdint.h>

// The game's own keys on a desktop, each a bit of HostFrame::own_pressed.
enum HostKey {
    HOST_KEY_ESC,     // pause; leaves a playback
    HOST_KEY_WATCH,   // F5: plays the last match
    HOST_KEY_SPACE,   // a playback's pause
    HOST_KEY_STEP,    // Right: one frame of a paused playback
    HOST_KEY_FASTER,  // + (or =, or the number pad's +)
    HOST_KEY_SLOWER,  // - (or the number pad's -)
    HOST_KEY_MUSIC,   // M
    HOST_KEY_COUNT
};

// What happened to the window, in the order SDL told it; the pause reads them in that order,
// since Esc twice within a frame pauses and goes on again.
enum HostEvent {
    HOST_SHOWN,        // the window may have been covered or remade, or a key went down
    HOST_FOCUS_GAINED,
    HOST_FOCUS_LOST,
    HOST_ESC
};

enum { HOST_EVENTS_MAX = 32 };

// One frame's input from the machine, made by host_frame.
struct HostFrame {
    uint32_t buttons;  // the button device's word
    uint32_t pads;     // the controls the pads hold, as button word bits
    uint32_t keys;     // the controls the keyboard holds, as button word bits
    bool quit;         // the window was closed: the rest of the frame was not read
    bool switched;     // the display switched between the window and fullscreen
    // The game's own keys that went down since the last frame (a press and release between two
    // frames counts), one HostKey bit each; M counts as often as it was pressed.
    uint32_t own_pressed;
    int32_t music_presses;
    bool any_key;  // a key is held, or went down since the last frame (desktop)
    int32_t event_count;
    unsigned char events[HOST_EVENTS_MAX];  // HostEvent, oldest first
};

// What one frame's read needs: the devices start-up opened.
struct Host {
    ButtonDevice* buttons;
    Display* display;
    Keyboard* keyboard;
    Pads* pads;
    bool own_keys;      // whether the game's own keys are read: always on a desktop
    uint32_t own_held;  // the game's own keys held in the last frame, HostKey bits

    Host() : buttons(0), display(0), keyboard(0), pads(0), own_keys(true), own_held(0) {}
};

// Gives the host the devices start-up opened. Called by start-up.
void host_open(Host* h, ButtonDevice* buttons, Display* display, Keyboard* keyboard, Pads* pads);

// Reads the frame's input: the button device first, then every event SDL has queued (the
// display's own keys act on it at once), then the pads and SDL's key state, once. Allocates
// nothing. Called by the frame loop once at the top of every frame, paused or not.
void host_frame(Host* h, HostFrame* f);

// Whether a HostKey went down in the frame. Called by the frame loop and the playback's keys.
inline bool host_pressed(const HostFrame& f, HostKey k)
{
    return (f.own_pressed >> k & 1u) != 0;
}

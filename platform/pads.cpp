// Desktop gamepads through SDL's joystick support, read once per frame into the button word.
#include "platform/pads.h"

#include "platform/button_word.h"
#include "platform/seats.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

namespace {

const uint32_t QUIT_CHORD = BUTTON_QUIT_FIRST | BUTTON_QUIT_SECOND;

// Xbox-style pads (xpad, xone and the many pads that copy them): A, B, X, Y, LB, RB, Back,
// Start, Guide, stick presses. PlayStation pads: cross, circle, triangle, square, L1, R1, L2,
// R2, Share, Options, PS, stick presses.
const PadLayout XBOX_LAYOUT = {0, 1, 6, 7, "a", "b", false, PAD_WHOLE};
const PadLayout PLAYSTATION_LAYOUT = {0, 1, 8, 9, "cross", "circle", false, PAD_WHOLE};

// By meaning: a whole pad chooses with A and B, as the by-number ones do; on a shared pad each
// person chooses with their own side's shoulder button and trigger.
const PadLayout MEANING_LAYOUTS[] = {
    {PAD_A, PAD_B, PAD_BACK, PAD_START, "a", "b", true, PAD_WHOLE},
    {PAD_L1, PAD_L2, PAD_BACK, PAD_START, "l1", "l2", true, PAD_LEFT_HALF},
    {PAD_R1, PAD_R2, PAD_BACK, PAD_START, "r1", "r2", true, PAD_RIGHT_HALF},
};

// Sony's pads call themselves "Wireless Controller" over Bluetooth, and so does Microsoft's
// "Xbox Wireless Controller": the Xbox names are asked first.
const char* const XBOX_NAMES[] = {"xbox", "x-box", "microsoft"};
const char* const PLAYSTATION_NAMES[] = {"sony", "playstation", "dualsense", "wireless controller"};

bool contains_lower(const char* text, const char* word)
{
    const size_t n = strlen(word);
    for (; *text; ++text) {
        size_t i = 0;
        while (i < n && text[i] && tolower(static_cast<unsigned char>(text[i])) == word[i])
            ++i;
        if (i == n)
            return true;
    }
    return false;
}

bool button(uint32_t buttons, int n) { return n >= 0 && n < 32 && (buttons >> n & 1u) != 0; }

// A button of the layout held: a button number, or a trigger pressed past the dead zone.
bool held(const PadState& s, int n)
{
    if (n == PAD_L2)
        return s.trigger_left > PAD_DEAD_ZONE;
    if (n == PAD_R2)
        return s.trigger_right > PAD_DEAD_ZONE;
    return button(s.buttons, n);
}

// The four directions a seat's controls are given in, as SDL_HAT_* bits: the stick and d-pad,
// or on the right half of a shared pad the face buttons by where they sit.
Uint8 directions(const PadState& s, const PadLayout& layout)
{
    if (layout.part == PAD_RIGHT_HALF)
        return static_cast<Uint8>((button(s.buttons, PAD_Y) ? SDL_HAT_UP : 0) |
                                  (button(s.buttons, PAD_X) ? SDL_HAT_LEFT : 0) |
                                  (button(s.buttons, PAD_A) ? SDL_HAT_DOWN : 0) |
                                  (button(s.buttons, PAD_B) ? SDL_HAT_RIGHT : 0));
    Uint8 hat = s.hat;
    if (layout.by_meaning)
        hat = static_cast<Uint8>(hat | (button(s.buttons, PAD_DPAD_UP) ? SDL_HAT_UP : 0) |
                                 (button(s.buttons, PAD_DPAD_LEFT) ? SDL_HAT_LEFT : 0) |
                                 (button(s.buttons, PAD_DPAD_DOWN) ? SDL_HAT_DOWN : 0) |
                                 (button(s.buttons, PAD_DPAD_RIGHT) ? SDL_HAT_RIGHT : 0));
    if (s.axis_y < -PAD_DEAD_ZONE)
        hat |= SDL_HAT_UP;
    if (s.axis_x < -PAD_DEAD_ZONE)
        hat |= SDL_HAT_LEFT;
    if (s.axis_y > PAD_DEAD_ZONE)
        hat |= SDL_HAT_DOWN;
    if (s.axis_x > PAD_DEAD_ZONE)
        hat |= SDL_HAT_RIGHT;
    return hat;
}

}  // namespace

PadLayout pad_layout(const char* name)
{
    if (name)
        for (size_t i = 0; i < sizeof XBOX_NAMES / sizeof XBOX_NAMES[0]; ++i)
            if (contains_lower(name, XBOX_NAMES[i]))
                return XBOX_LAYOUT;
    if (name)
        for (size_t i = 0; i < sizeof PLAYSTATION_NAMES / sizeof PLAYSTATION_NAMES[0]; ++i)
            if (contains_lower(name, PLAYSTATION_NAMES[i]))
                return PLAYSTATION_LAYOUT;
    return XBOX_LAYOUT;
}

PadLayout pad_layout_by_meaning(int part)
{
    return MEANING_LAYOUTS[part == PAD_LEFT_HALF || part == PAD_RIGHT_HALF ? part : PAD_WHOLE];
}

bool pad_exit_chord(const PadState& s, const PadLayout& layout)
{
    return layout.by_meaning && button(s.buttons, PAD_START) &&
           (button(s.buttons, PAD_BACK) || button(s.buttons, PAD_GUIDE));
}

uint32_t pad_controls(const PadState& s, const PadLayout& layout, int player)
{
    if (player < 0 || player >= MAX_PADS)
        return 0;
    const SeatButtons& b = SEAT_BUTTONS[player];
    uint32_t word = 0;
    const Uint8 hat = directions(s, layout);
    if (hat & SDL_HAT_UP)
        word |= b.up;
    if (hat & SDL_HAT_LEFT)
        word |= b.left;
    if (hat & SDL_HAT_DOWN)
        word |= b.down;
    if (hat & SDL_HAT_RIGHT)
        word |= b.right;
    if (held(s, layout.normal))
        word |= b.normal;
    if (held(s, layout.rotate))
        word |= b.rotate;
    if (held(s, layout.back) && held(s, layout.start))
        word |= QUIT_CHORD;
    return word;
}

int pad_seat(int pad, int computer_seat)
{
    if (pad < 0 || pad >= MAX_PADS)
        return NO_PAD_SEAT;
    if (computer_seat != 0 && computer_seat != 1)
        return pad;
    return pad == 0 ? 1 - computer_seat : NO_PAD_SEAT;
}

namespace {

void pads_none(Pads* p)
{
    for (int i = 0; i < MAX_PADS; ++i) {
        p->pad[i] = NULL;
        p->index[i] = -1;
        p->seat[i] = NO_PAD_SEAT;
        p->pressed[i] = 0;
        p->hat_pressed[i] = 0;
    }
    p->leaving = false;
}

}  // namespace

#if KLAVIX_HANDHELD

bool pads_by_meaning() { return false; }

// The handheld's own buttons are the button device; it has no pads.
void pads_open(Pads* p, int) { pads_none(p); }

void pads_event(Pads*, const SDL_Event*) {}

uint32_t pads_read(Pads*) { return 0; }

#else

bool pads_by_meaning()
{
    // Set by a launch script, read by sdl12-compat (1.2.50 and later) alone: classic SDL 1.2
    // would still number the buttons as the device does.
    const char* asked = getenv("SDL12COMPAT_USE_GAME_CONTROLLERS");
    if (!asked || !*asked || strcmp(asked, "0") == 0 || strcasecmp(asked, "false") == 0)
        return false;
    const SDL_version* v = SDL_Linked_Version();
    return v->major == 1 && v->minor == 2 && v->patch >= 50;
}

namespace {

// One pad numbered by meaning shared by two people: two entries, one half each.
void pads_share(Pads* p, int index, const char* name)
{
    for (int seat = 0; seat < MAX_PADS; ++seat) {
        p->pad[seat] = p->pad[0];
        p->index[seat] = index;
        p->layout[seat] = pad_layout_by_meaning(seat == 0 ? PAD_LEFT_HALF : PAD_RIGHT_HALF);
        p->seat[seat] = seat;
    }
    char line[256];
    snprintf(line, sizeof line, "gamepad 1 (%s) plays both: pim the d-pad, stick and left shoulders, "
             "draxel the face buttons and right shoulders", name);
    puts(line);
}

}  // namespace

void pads_open(Pads* p, int computer_seat)
{
    pads_none(p);
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
        char line[256];
        snprintf(line, sizeof line, "no gamepad support: %s - playing on the keyboard", SDL_GetError());
        puts(line);
        return;
    }
    // Held buttons and sticks are read by polling once a frame; presses also come as events,
    // so that a quick tap is not missed between two reads. Stick motion would fill the event
    // queue, and a full queue drops key presses, so it is left out.
    SDL_JoystickEventState(SDL_ENABLE);
    SDL_EventState(SDL_JOYAXISMOTION, SDL_IGNORE);
    SDL_EventState(SDL_JOYBALLMOTION, SDL_IGNORE);
    SDL_EventState(SDL_JOYBUTTONUP, SDL_IGNORE);
    const int count = SDL_NumJoysticks();
    const bool by_meaning = pads_by_meaning();
    for (int i = 0; i < count && i < MAX_PADS; ++i) {
        const char* name = SDL_JoystickName(i) ? SDL_JoystickName(i) : "no name";
        char line[256];
        const int seat = pad_seat(i, computer_seat);
        if (seat == NO_PAD_SEAT) {
            snprintf(line, sizeof line, "gamepad %d (%s) plays no seat: the computer plays %s", i + 1, name,
                     SEAT_NAMES[computer_seat]);
            puts(line);
            continue;
        }
        p->pad[i] = SDL_JoystickOpen(i);
        if (!p->pad[i])
            continue;
        p->index[i] = i;
        if (by_meaning && count == 1 && seat == 0 && computer_seat != 0 && computer_seat != 1) {
            pads_share(p, i, name);
            return;
        }
        p->layout[i] = by_meaning ? pad_layout_by_meaning(PAD_WHOLE) : pad_layout(SDL_JoystickName(i));
        p->seat[i] = seat;
        snprintf(line, sizeof line, "gamepad %d (%s) plays %s", i + 1, name, SEAT_NAMES[seat]);
        puts(line);
    }
}

void pads_event(Pads* p, const SDL_Event* event)
{
    for (int i = 0; i < MAX_PADS; ++i) {
        if (!p->pad[i])
            continue;
        if (event->type == SDL_JOYBUTTONDOWN && event->jbutton.which == p->index[i] && event->jbutton.button < 32)
            p->pressed[i] |= 1u << event->jbutton.button;
        else if (event->type == SDL_JOYHATMOTION && event->jhat.which == p->index[i] && event->jhat.hat == 0)
            p->hat_pressed[i] = static_cast<Uint8>(p->hat_pressed[i] | event->jhat.value);
    }
}

namespace {

PadState read_pad(SDL_Joystick* pad, bool by_meaning)
{
    PadState s;
    s.axis_x = SDL_JoystickNumAxes(pad) > 0 ? SDL_JoystickGetAxis(pad, 0) : 0;
    s.axis_y = SDL_JoystickNumAxes(pad) > 1 ? SDL_JoystickGetAxis(pad, 1) : 0;
    s.hat = SDL_JoystickNumHats(pad) > 0 ? SDL_JoystickGetHat(pad, 0) : SDL_HAT_CENTERED;
    s.buttons = 0;
    const int n = SDL_JoystickNumButtons(pad);
    for (int i = 0; i < n && i < 32; ++i)
        if (SDL_JoystickGetButton(pad, i))
            s.buttons |= 1u << i;
    const bool triggers = by_meaning && SDL_JoystickNumAxes(pad) > PAD_TRIGGER_RIGHT_AXIS;
    s.trigger_left = triggers ? SDL_JoystickGetAxis(pad, PAD_TRIGGER_LEFT_AXIS) : 0;
    s.trigger_right = triggers ? SDL_JoystickGetAxis(pad, PAD_TRIGGER_RIGHT_AXIS) : 0;
    return s;
}

}  // namespace

uint32_t pads_read(Pads* p)
{
    if (!p->pad[0] && !p->pad[1])
        return 0;
    SDL_JoystickUpdate();
    uint32_t word = 0;
    bool exit_chord = false;
    for (int i = 0; i < MAX_PADS; ++i) {
        if (!p->pad[i] || !SDL_JoystickOpened(p->index[i]))
            continue;
        PadState s = read_pad(p->pad[i], p->layout[i].by_meaning);
        s.buttons |= p->pressed[i];
        s.hat = static_cast<Uint8>(s.hat | p->hat_pressed[i]);
        p->pressed[i] = 0;
        p->hat_pressed[i] = 0;
        word |= pad_controls(s, p->layout[i], p->seat[i]);
        exit_chord = exit_chord || pad_exit_chord(s, p->layout[i]);
    }
    // A handheld has no other way out of a match than this chord.
    if (exit_chord && !p->leaving) {
        SDL_Event quit;
        memset(&quit, 0, sizeof quit);
        quit.type = SDL_QUIT;
        p->leaving = SDL_PushEvent(&quit) == 0;
    }
    return word;
}

#endif

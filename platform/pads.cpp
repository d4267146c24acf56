// Desktop gamepads through SDL's joystick support, read once per frame into the button word.
#include "platform/pads.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

namespace {

// The handheld's button bits each player's pad holds (the button device's layout).
struct PlayerBits {
    uint32_t up, left, down, right;  // the four direction controls
    uint32_t normal, rotate;         // the lobby's two choices
};

const PlayerBits PLAYER_BITS[MAX_PADS] = {
    // pim: the stick's directions, the stick press and a volume button
    {0x1, 0x4, 0x10, 0x40, 0x40000, 0x10000},
    // draxel: the up, left, down and right face buttons, START and SELECT
    {0x8000, 0x1000, 0x4000, 0x2000, 0x100, 0x200},
};
const uint32_t QUIT_CHORD = 0x400 | 0x800;

// Xbox-style pads (xpad, xone and the many pads that copy them): A, B, X, Y, LB, RB, Back,
// Start, Guide, stick presses. PlayStation pads: cross, circle, triangle, square, L1, R1, L2,
// R2, Share, Options, PS, stick presses.
const PadLayout XBOX_LAYOUT = {0, 1, 6, 7, "a", "b"};
const PadLayout PLAYSTATION_LAYOUT = {0, 1, 8, 9, "cross", "circle"};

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

uint32_t pad_controls(const PadState& s, const PadLayout& layout, int player)
{
    if (player < 0 || player >= MAX_PADS)
        return 0;
    const PlayerBits& b = PLAYER_BITS[player];
    uint32_t word = 0;
    if (s.axis_y < -PAD_DEAD_ZONE || (s.hat & SDL_HAT_UP))
        word |= b.up;
    if (s.axis_x < -PAD_DEAD_ZONE || (s.hat & SDL_HAT_LEFT))
        word |= b.left;
    if (s.axis_y > PAD_DEAD_ZONE || (s.hat & SDL_HAT_DOWN))
        word |= b.down;
    if (s.axis_x > PAD_DEAD_ZONE || (s.hat & SDL_HAT_RIGHT))
        word |= b.right;
    if (button(s.buttons, layout.normal))
        word |= b.normal;
    if (button(s.buttons, layout.rotate))
        word |= b.rotate;
    if (button(s.buttons, layout.back) && button(s.buttons, layout.start))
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
        p->seat[i] = NO_PAD_SEAT;
        p->pressed[i] = 0;
        p->hat_pressed[i] = 0;
    }
}

}  // namespace

#if KLAVIX_HANDHELD

// The handheld's own buttons are the button device; it has no pads.
void pads_open(Pads* p, int) { pads_none(p); }

void pads_event(Pads*, const SDL_Event*) {}

uint32_t pads_read(Pads*) { return 0; }

#else

const char* const SEAT_NAMES[] = {"pim", "draxel"};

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
        p->layout[i] = pad_layout(SDL_JoystickName(i));
        p->seat[i] = seat;
        snprintf(line, sizeof line, "gamepad %d (%s) plays %s", i + 1, name, SEAT_NAMES[seat]);
        puts(line);
    }
}

void pads_event(Pads* p, const SDL_Event* event)
{
    if (event->type == SDL_JOYBUTTONDOWN) {
        const int i = event->jbutton.which;
        if (i < MAX_PADS && p->pad[i] && event->jbutton.button < 32)
            p->pressed[i] |= 1u << event->jbutton.button;
    } else if (event->type == SDL_JOYHATMOTION && event->jhat.hat == 0) {
        const int i = event->jhat.which;
        if (i < MAX_PADS && p->pad[i])
            p->hat_pressed[i] = static_cast<Uint8>(p->hat_pressed[i] | event->jhat.value);
    }
}

namespace {

PadState read_pad(SDL_Joystick* pad)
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
    return s;
}

}  // namespace

uint32_t pads_read(Pads* p)
{
    if (!p->pad[0] && !p->pad[1])
        return 0;
    SDL_JoystickUpdate();
    uint32_t word = 0;
    for (int i = 0; i < MAX_PADS; ++i) {
        if (!p->pad[i] || !SDL_JoystickOpened(i))
            continue;
        PadState s = read_pad(p->pad[i]);
        s.buttons |= p->pressed[i];
        s.hat = static_cast<Uint8>(s.hat | p->hat_pressed[i]);
        p->pressed[i] = 0;
        p->hat_pressed[i] = 0;
        word |= pad_controls(s, p->layout[i], p->seat[i]);
    }
    return word;
}

#endif

// The machine's side of one frame.
#include "platform/host.h"

#include <SDL.h>

namespace {

// Each of the game's own keys and the keys that press it; SDLK_UNKNOWN where there is none.
struct OwnKey {
    HostKey key;
    SDLKey sym, other, third;
};

const OwnKey OWN_KEYS[HOST_KEY_COUNT] = {
    {HOST_KEY_ESC, SDLK_ESCAPE, SDLK_UNKNOWN, SDLK_UNKNOWN},
    {HOST_KEY_WATCH, SDLK_F5, SDLK_UNKNOWN, SDLK_UNKNOWN},
    {HOST_KEY_SPACE, SDLK_SPACE, SDLK_UNKNOWN, SDLK_UNKNOWN},
    {HOST_KEY_STEP, SDLK_RIGHT, SDLK_UNKNOWN, SDLK_UNKNOWN},
    // '+' is shifted '=' on most keyboards; the number pad has both.
    {HOST_KEY_FASTER, SDLK_PLUS, SDLK_EQUALS, SDLK_KP_PLUS},
    {HOST_KEY_SLOWER, SDLK_MINUS, SDLK_KP_MINUS, SDLK_UNKNOWN},
    {HOST_KEY_MUSIC, SDLK_m, SDLK_UNKNOWN, SDLK_UNKNOWN},
};

bool is(SDLKey sym, SDLKey k)
{
    return k != SDLK_UNKNOWN && sym == k;
}

// The game's own key a key stands for, or HOST_KEY_COUNT.
int own_key(SDLKey sym)
{
    for (int i = 0; i < HOST_KEY_COUNT; ++i) {
        const OwnKey& o = OWN_KEYS[i];
        if (is(sym, o.sym) || is(sym, o.other) || is(sym, o.third))
            return o.key;
    }
    return HOST_KEY_COUNT;
}

void note(HostFrame* f, HostEvent e)
{
    // A burst of redraws in one frame means no more than one.
    if (e == HOST_SHOWN && f->event_count > 0 && f->events[f->event_count - 1] == HOST_SHOWN)
        return;
    if (f->event_count < HOST_EVENTS_MAX)
        f->events[f->event_count++] = static_cast<unsigned char>(e);
}

// What the pause needs to know of one event. The pointer leaving the window is no loss of
// focus: only the keyboard's focus and the window being hidden count.
void window_event(HostFrame* f, const SDL_Event& e)
{
    if (e.type == SDL_ACTIVEEVENT && (e.active.state & (SDL_APPINPUTFOCUS | SDL_APPACTIVE)) != 0)
        note(f, e.active.gain ? HOST_FOCUS_GAINED : HOST_FOCUS_LOST);
    else if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE)
        note(f, HOST_ESC);
    else if (e.type == SDL_VIDEOEXPOSE || e.type == SDL_VIDEORESIZE || e.type == SDL_ACTIVEEVENT ||
             e.type == SDL_KEYDOWN)
        note(f, HOST_SHOWN);
}

}  // namespace

void host_open(Host* h, ButtonDevice* buttons, Display* display, Keyboard* keyboard, Pads* pads)
{
    h->buttons = buttons;
    h->display = display;
    h->keyboard = keyboard;
    h->pads = pads;
}

void host_frame(Host* h, HostFrame* f)
{
    buttons_read(h->buttons, &f->buttons);
    f->quit = false;
    f->switched = false;
    f->own_pressed = 0;
    f->music_presses = 0;
    f->any_key = false;
    f->event_count = 0;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            f->quit = true;  // the game ends now: nothing else of this frame is read
            return;
        }
        const bool switched = display_event(h->display, &event);
        f->switched = f->switched || switched;
        keyboard_event(h->keyboard, &event, switched);
        pads_event(h->pads, &event);
        window_event(f, event);
        if (event.type == SDL_KEYDOWN) {
            f->any_key = true;
            const int k = own_key(event.key.keysym.sym);
            if (k != HOST_KEY_COUNT && !switched)
                f->own_pressed |= 1u << k;
            if (k == HOST_KEY_MUSIC)
                ++f->music_presses;
        }
    }
    f->pads = pads_read(h->pads);
    const Uint8* keys = SDL_GetKeyState(NULL);
    f->keys = keyboard_read(h->keyboard, keys);
    // A key held now that was up in the last frame went down, even when no event said so. The
    // handheld's own keys only act in a playback: its other frames are spared the scan.
    uint32_t held = 0;
    for (int i = 0; i < HOST_KEY_COUNT && h->own_keys; ++i) {
        const OwnKey& o = OWN_KEYS[i];
        if (keys[o.sym] || (o.other && keys[o.other]) || (o.third && keys[o.third]))
            held |= 1u << o.key;
    }
    f->own_pressed |= held & ~h->own_held;
    h->own_held = held;
#if !KLAVIX_HANDHELD
    // Only the desktop's demo ends at any key; the handheld's frame is spared the scan.
    for (int k = 0; k < SDLK_LAST && !f->any_key; ++k)
        if (keys[k])
            f->any_key = true;
#endif
}

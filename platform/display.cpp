// The display on SDL's video mode. On the handheld the screen is the video mode itself, double
// buffered. On a desktop the game draws on a 320x240 surface of its own and each present
// enlarges it into a window of the desktop's own pixel format, a whole multiple of the screen,
// in a window or fullscreen.
#include "platform/display.h"
#include "platform/say.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// Waits for the frame's time; at the fastest speeds, once for every few presents.
void pace(Display* d)
{
    if (++d->unwaited >= d->presents_per_wait) {
        d->unwaited = 0;
        SDL_framerateDelay(&d->fps);
    }
}

#if !KLAVIX_HANDHELD
// The drivers tried when the player names none, in order, and the variable that must name a
// display for each to be worth a try (null: always tried). Wayland's library prints a line of
// its own when it finds no display to talk to. Each SDL 1.2 knows some of the names: the
// classic library x11 and fbcon, sdl12-compat (through SDL 2) x11, wayland and kmsdrm; an
// unknown name just fails.
struct WindowDriver {
    const char* name;
    const char* display_variable;
};
const WindowDriver WINDOW_DRIVERS[] = {
    {"x11", "DISPLAY"},
    {"wayland", "WAYLAND_DISPLAY"},
    {"kmsdrm", NULL},
    {"fbcon", NULL},
};

bool video_asked = false;  // the player named a driver in SDL_VIDEODRIVER

bool named(const char* variable)
{
    const char* value = getenv(variable);
    return value && value[0];
}

// SDL's video drivers that open no window: they draw letters in a terminal, or nothing at all.
// SDL falls back on them when no display answers, so they serve only a player who asks.
const char* const TEXT_DRIVERS[] = {"aalib", "caca"};
const char* const HEADLESS_DRIVERS[] = {"dummy", "offscreen"};

bool listed(const char* name, const char* const* list, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (strcmp(name, list[i]) == 0)
            return true;
    return false;
}

bool is_text_driver(const char* name)
{
    return listed(name, TEXT_DRIVERS, sizeof TEXT_DRIVERS / sizeof TEXT_DRIVERS[0]);
}

bool is_headless_driver(const char* name)
{
    return listed(name, HEADLESS_DRIVERS, sizeof HEADLESS_DRIVERS / sizeof HEADLESS_DRIVERS[0]);
}

// The name of the video driver SDL started, or "" when none.
void driver_name(char* name, int size)
{
    name[0] = '\0';
    if (SDL_WasInit(SDL_INIT_VIDEO) && !SDL_VideoDriverName(name, size))
        name[0] = '\0';
}
#endif

void report(const char* what)
{
    char line[256];
    const char* why = SDL_GetError();
    snprintf(line, sizeof line, "%s failed: %s", what, why && why[0] ? why : "SDL gave no reason");
    say("%s", line);
}

// A driver without a window has no desktop, whatever size it makes up, so it gets the game's
// own size: a headless run looks the same on every SDL.
#if !KLAVIX_HANDHELD
bool has_desktop()
{
    char name[32];
    driver_name(name, sizeof name);
    return !is_text_driver(name) && !is_headless_driver(name);
}
#endif

}  // namespace

#if !KLAVIX_HANDHELD
void display_video_start()
{
    video_asked = named("SDL_VIDEODRIVER");
    if (video_asked) {
        SDL_Init(SDL_INIT_VIDEO);
        return;
    }
    for (size_t i = 0; i < sizeof WINDOW_DRIVERS / sizeof WINDOW_DRIVERS[0]; ++i) {
        const WindowDriver& d = WINDOW_DRIVERS[i];
        if (d.display_variable && !named(d.display_variable))
            continue;
        setenv("SDL_VIDEODRIVER", d.name, 1);
        if (SDL_Init(SDL_INIT_VIDEO) == 0)
            return;
    }
    unsetenv("SDL_VIDEODRIVER");
    // Last, SDL 2's own choice through sdl12-compat (1.2.50 and later): a handheld's driver of
    // its own, such as mali or KMSDRM_LEGACY. SDL 2 picks no text-mode or headless driver
    // unnamed; the classic library's own choice may take the terminal with one.
    const SDL_version* v = SDL_Linked_Version();
    if (v->major == 1 && v->minor == 2 && v->patch >= 50)
        SDL_Init(SDL_INIT_VIDEO);
}
#endif

bool display_video_ready()
{
#if KLAVIX_HANDHELD
    return true;
#else
    if (!SDL_WasInit(SDL_INIT_VIDEO) && !video_asked) {
        char line[256];
        const char* shown = named("DISPLAY") ? getenv("DISPLAY") : getenv("WAYLAND_DISPLAY");
        if (shown && shown[0])
            snprintf(line, sizeof line, "no graphical display: the display %s did not answer", shown);
        else
            snprintf(line, sizeof line, "no graphical display: DISPLAY is not set, and SDL found "
                     "no screen of its own to open");
        say("%s", line);
        return false;
    }
    // SDL_Init's result also fails when only the sound failed, so the video is asked for itself.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        report("SDL video start");
        return false;
    }
    char name[32];
    driver_name(name, sizeof name);
    if (video_asked)
        return true;
    const bool text = is_text_driver(name);
    if (!text && !is_headless_driver(name))
        return true;
    // Shut first, so a text-mode driver gives the terminal back before the line is printed.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    char line[256];
    if (text)
        snprintf(line, sizeof line, "no graphical display: SDL found only its text-mode video "
                 "driver %s (SDL_VIDEODRIVER=%s plays there anyway)", name, name);
    else
        snprintf(line, sizeof line, "no graphical display: SDL found only its %s video driver, "
                 "which shows nothing", name);
    say("%s", line);
    return false;
#endif
}

#if KLAVIX_HANDHELD

bool display_open(Display* d)
{
    d->screen = SDL_SetVideoMode(SCREEN_W, SCREEN_H, SCREEN_BPP, SDL_HWSURFACE | SDL_DOUBLEBUF);
    if (!d->screen) {
        report("SDL_SetVideoMode");
        return false;
    }
    d->window = d->screen;
    d->scale = 1;
    d->playfield_flags = SDL_HWSURFACE;
    return true;
}

void display_present(Display* d)
{
    pace(d);
    SDL_Flip(d->screen);
    ++d->presents;
}

bool display_event(Display*, const SDL_Event*) { return false; }

#else

#include "platform/icon.h"

#include <SDL_image.h>

namespace {

// A desktop shallower than this gets a 16-bit window and SDL converts at each present, as
// it must for a palette; deeper ones get their own format and nothing is converted.
const int LEAST_NATIVE_BPP = 15;

// The window, or fullscreen at the desktop's size, with the screen enlarged and centred in it
// on black, and the colour table made for its format.
bool open_window(Display* d, bool fullscreen)
{
    int w, h, k;
    Uint32 flags = SDL_SWSURFACE;
    if (fullscreen) {
        k = display_fullscreen_scale(d->desktop_w, d->desktop_h);
        // A screen smaller than the game's (or unknown) gets the game's own size, which SDL
        // fits to it as it can, rather than a window the screen would only partly reach.
        w = d->desktop_w > SCREEN_W * k ? d->desktop_w : SCREEN_W * k;
        h = d->desktop_h > SCREEN_H * k ? d->desktop_h : SCREEN_H * k;
        flags |= SDL_FULLSCREEN;
    } else {
        k = display_scale(d->desktop_w, d->desktop_h);
        w = SCREEN_W * k;
        h = SCREEN_H * k;
    }
    d->window = SDL_SetVideoMode(w, h, d->window_bpp, flags);
    if (!d->window) {
        report("SDL_SetVideoMode");
        return false;
    }
    if (!display_colour_table(d->screen->format, d->window->format, d->colours)) {
        report("converting the screen's colours to the window's");
        return false;
    }
    d->scale = k;
    d->left = (d->window->w - SCREEN_W * k) / 2;
    d->top = (d->window->h - SCREEN_H * k) / 2;
    d->fullscreen = fullscreen;
    SDL_FillRect(d->window, NULL, SDL_MapRGB(d->window->format, 0, 0, 0));
    // A new video mode may bring the cursor back.
    SDL_ShowCursor(0);
    return true;
}

}  // namespace

bool display_open(Display* d)
{
    // Without video SDL has nothing to take an icon or a mode from.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        say("SDL_Init of the video failed: no display to open a window on");
        return false;
    }
    // Before the first video mode, SDL reports the desktop itself.
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    d->desktop_w = info && has_desktop() ? info->current_w : 0;
    d->desktop_h = info && has_desktop() ? info->current_h : 0;
    // A size the player gave is the screen's, whatever SDL says: a port's launcher knows its
    // device's panel, and a headless driver knows no screen at all.
    if (d->given_w > 0 && d->given_h > 0) {
        d->desktop_w = d->given_w;
        d->desktop_h = d->given_h;
    }
    const int desktop_bpp = info && info->vfmt ? info->vfmt->BitsPerPixel : 0;
    d->window_bpp = desktop_bpp >= LEAST_NATIVE_BPP ? desktop_bpp : SCREEN_BPP;
    d->colours = static_cast<Uint32*>(malloc(COLOUR_COUNT * sizeof(Uint32)));
    d->screen = SDL_CreateRGBSurface(SDL_SWSURFACE, SCREEN_W, SCREEN_H, SCREEN_BPP, 0, 0, 0, 0);
    if (!d->colours || !d->screen) {
        report("making the 320x240 screen");
        return false;
    }
    // The icon is taken with the first video mode, so it is set before it.
    d->icon = IMG_Load_RW(SDL_RWFromConstMem(ICON_PNG, static_cast<int>(ICON_PNG_SIZE)), 1);
    if (d->icon)
        SDL_WM_SetIcon(d->icon, NULL);
    else
        report("decoding the window icon");
    return open_window(d, d->start_fullscreen);
}

void display_present(Display* d)
{
    pace(d);
    display_blow_up(d->screen, d->window, d->colours, d->scale, d->left, d->top);
    SDL_Flip(d->window);
    ++d->presents;
}

namespace {

bool is_alt(SDLKey key) { return key == SDLK_LALT || key == SDLK_RALT; }

}  // namespace

bool display_event(Display* d, const SDL_Event* event)
{
    if (event->type != SDL_KEYDOWN && event->type != SDL_KEYUP)
        return false;
    const SDL_keysym& key = event->key.keysym;
    if (is_alt(key.sym)) {
        d->alt_pressed = event->type == SDL_KEYDOWN;
        return false;
    }
    if (event->type != SDL_KEYDOWN)
        return false;
    // Only an Alt pressed since the last switch counts. The window being replaced can take the
    // Alt's release with it, and SDL reads the keyboard afresh when the new window gets the
    // focus, so SDL's own modifiers can go on showing an Alt that is long up and turn every
    // later Return into another switch.
    const bool alt_return = key.sym == SDLK_RETURN && d->alt_pressed && (key.mod & KMOD_ALT);
    if (key.sym != SDLK_F11 && !alt_return)
        return false;
    d->alt_pressed = false;
    const bool was = d->fullscreen;
    if (open_window(d, !was))
        return true;
    // The desktop refused the new mode: back to the one that worked.
    if (!open_window(d, was)) {
        say("the game has no window left to show");
        exit(1);
    }
    return true;
}

#endif

void display_pace(Display* d, int quarters)
{
    int rate = FRAME_RATE * quarters / 4;
    d->presents_per_wait = 1;
    d->unwaited = 0;
    while (rate > FPS_UPPER_LIMIT) {
        rate /= 2;
        d->presents_per_wait *= 2;
    }
    SDL_setFramerate(&d->fps, rate > 0 ? rate : 1);
}

bool display_headless()
{
    char name[32];
    return SDL_VideoDriverName(name, sizeof name) &&
           (strcmp(name, "dummy") == 0 || strcmp(name, "offscreen") == 0);
}

void display_wait(Display* d)
{
    pace(d);
}

void display_start(Display* d)
{
    SDL_initFramerate(&d->fps);
    SDL_setFramerate(&d->fps, FRAME_RATE);
    SDL_WM_SetCaption("Klavix", "Klavix");
    SDL_ShowCursor(0);
}

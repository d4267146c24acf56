// The display: the 320x240 screen the game draws on, and the present that shows it.
#pragma once

#include <SDL.h>
#include <SDL_framerate.h>

static const int SCREEN_W = 320;
static const int SCREEN_H = 240;
static const int SCREEN_BPP = 16;
static const int FRAME_RATE = 40;

// Room left on a desktop for the window's frame and the desktop's own panels.
static const int DESKTOP_MARGIN_W = 40;
static const int DESKTOP_MARGIN_H = 80;

// One window pixel's bytes for each of the 65,536 values of a screen pixel.
static const int COLOUR_COUNT = 65536;

struct Display {
    SDL_Surface* screen;  // what every layer draws on; 320x240, 16 bits
    FPSmanager fps;
    long presents;        // how many frames have been shown
    // On the handheld the screen is the video surface itself and the rest stays unused. On a
    // desktop the screen is the game's own surface, which outlives every change of video mode,
    // and each present writes it enlarged into the window in the window's own pixel format.
    SDL_Surface* window;  // what the player sees
    int scale;            // window pixels per screen pixel, in each direction
    int left, top;        // where the enlarged screen starts in the window
    Uint32* colours;      // COLOUR_COUNT window pixels, made for the window's format
    int desktop_w, desktop_h;  // the desktop's size when the game started; 0: unknown
    int window_bpp;       // what the window is asked for: the desktop's own depth
    bool fullscreen;
    SDL_Surface* icon;    // kept, like every start-up object
    bool alt_pressed;     // an Alt key went down since the last switch and is not yet up
    int presents_per_wait;  // above the frame-rate manager's fastest pace, presents share a wait
    int unwaited;           // presents since the last wait
    // Set before display_open from the command line (desktop only): start fullscreen, and the
    // screen's size when the player gave it (0: the size SDL reports).
    bool start_fullscreen;
    int given_w, given_h;
    // How the playfield is made: the handheld's asks for video memory, where its blits are the
    // hardware's; everywhere else it lives in system memory, readable without a lock, so that
    // two machines of a network match read the same trails.
    Uint32 playfield_flags;

    Display()
        : screen(NULL), fps(), presents(0), window(NULL), scale(1), left(0), top(0), colours(NULL),
          desktop_w(0), desktop_h(0), window_bpp(SCREEN_BPP), fullscreen(false),
          icon(NULL), alt_pressed(false), presents_per_wait(1), unwaited(0),
          start_fullscreen(false), given_w(0), given_h(0), playfield_flags(SDL_SWSURFACE)
    {
    }
};

// Starts SDL's video on a desktop. Unless the player named a driver in SDL_VIDEODRIVER, only the
// drivers that show a window or a whole screen are tried, each by name (X11 and Wayland where
// their display is named, then a Linux console's screen): SDL on its own would go on to its
// text-mode and headless drivers, which take over the terminal before the game can refuse them.
// Called by sdl_start.
void display_video_start();

// Whether SDL's video is up on a driver that shows the game. The desktop takes a text-mode or
// headless driver only when the player named it in SDL_VIDEODRIVER; otherwise, or when the
// video did not start at all, it prints one line naming the reason and returns false. The
// handheld takes whatever SDL_Init gave it. Called by start-up right after SDL_Init.
bool display_video_ready();

// Sets the video mode: on a desktop the window, or fullscreen when start_fullscreen is set. On
// failure prints one line naming what failed and returns false. Called by start-up.
bool display_open(Display* d);

// Starts the frame-rate manager at FRAME_RATE, sets the caption and hides the cursor.
// Called by start-up, after the pictures are loaded.
void display_start(Display* d);

// Sets the pace to quarters/4 times FRAME_RATE (a playback's speed; 4 is the game's own).
// Called by the frame loop when a playback's speed changes, and with 4 when it ends.
void display_pace(Display* d, int quarters);

// Whether SDL's video driver shows nothing to anyone (dummy, offscreen): a replay played for its
// own sake then runs to its end and the program ends. Called when a playback ends.
bool display_headless();

// Waits for the frame's time, then shows the screen. The only way a frame reaches the player.
// Called by the compose step, the splash sequence and the side panels.
void display_present(Display* d);

// Waits for the frame's time and shows nothing new: the screen on show stays. Called by the
// pause, whose screen does not change, and by network play when it lets the peer catch up.
void display_wait(Display* d);

// Acts on the display's own keys: F11 and Alt+Return switch a desktop between the window and
// fullscreen. True when the event was such a switch, which then presses nothing else.
// Called by the event drain with every event it takes.
bool display_event(Display* d, const SDL_Event* event);

// The largest whole multiple of the screen that fits a desktop of the given size with room
// for the window's frame and panels; 1 when the size is unknown (0) or too small.
// Called by display_open in the desktop profile; the tests try it on a table of desktop sizes.
int display_scale(int desktop_w, int desktop_h);

// The largest whole multiple of the screen that fills a fullscreen mode of the given size;
// 1 when the size is unknown or too small. Called by the fullscreen switch; tests as above.
int display_fullscreen_scale(int w, int h);

// Fills the table with the window's pixel for each 16-bit screen value, converted by SDL
// itself so that colours come out exactly as SDL would show the screen. False when SDL
// cannot convert. Called whenever the window is (re)made.
bool display_colour_table(const SDL_PixelFormat* screen, const SDL_PixelFormat* window,
                          Uint32* colours);

// Writes the 16-bit screen into the window k times its size, from (left, top), each screen
// pixel a k x k block of its colour in the table. Each block row is written once and copied
// k - 1 times. Called by display_present on a desktop.
void display_blow_up(SDL_Surface* screen, SDL_Surface* window, const Uint32* colours, int k,
                     int left, int top);

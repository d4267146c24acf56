// Where things sit on the 320x240 screen around the playfield: the places the frame picture
// leaves for the window and the lives bars. Plain numbers, no SDL, so the picture-making tool
// and the layers share them.
#pragma once

// The built-in pictures cover the whole screen.
static const int PICTURE_W = 320;
static const int PICTURE_H = 240;

// The playfield's window on the screen; the frame picture is black there.
static const int WINDOW_X = 34;
static const int WINDOW_Y = 8;
static const int WINDOW_W = 252;
static const int WINDOW_H = 224;

// The trails' colours: today's green and yellow, or a pair told apart with any colour vision.
enum ColourScheme { COLOURS_CLASSIC = 0, COLOURS_CONTRAST = 1 };

// Each player's trail colour, as SDL_gfx RGBA, also the fill of their lives markers. pim green, draxel
// yellow; both are non-zero in the playfield's 16-bit layout, which the crash test relies on.
static const unsigned TRAIL_COLOUR[2] = {0x00FF00FF, 0xFFFF00FF};

// The desktop's contrast colours, pim lime and draxel orchid, in the same roles: a pair that
// people with any of the three kinds of colour blindness tell apart, each far from the
// background's darkest and lightest pixels (docs/settings.md gives the measured differences). Both
// come back exactly from the 16-bit layout.
static const unsigned CONTRAST_TRAIL_COLOUR[2] = {0x8CFF00FF, 0xEF8AFFFF};

// The playfield, blitted whole at the window's corner: 4 columns wider than the window, so its
// last columns fall on the screen just right of it.
static const int PLAYFIELD_W = 256;
static const int PLAYFIELD_H = 224;

// An inclusive pixel rectangle, as SDL_gfx takes corners.
struct PixelBox {
    int x0, y0, x1, y1;
};

// The lives bars, inside the white lives boxes of the frame picture: pim's left, draxel's right.
static const PixelBox LIVES_BAR[2] = {{14, 53, 20, 118}, {301, 121, 307, 186}};

// A lives marker is a MARKER_SIZE square outline with a fill one pixel inside it; markers
// follow each other every MARKER_PITCH pixels along the bar.
static const int MARKER_SIZE = 6;
static const int MARKER_PITCH = 10;

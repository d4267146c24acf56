// The frame picture: a red-to-gold gradient border around the black window, a white lives box
// and name box on each side with turned labels; the portraits come from frame_portraits.cpp.
#include "tools/frame_palette.h"
#include "tools/pictures.h"

#include <initializer_list>

using namespace frame_art;

namespace {

// Left edges of the gradient bands 2 to 7; neighbouring bands are stippled over TRANSITION pixels.
constexpr int BAND_EDGE[6] = {60, 100, 140, 180, 220, 260};
constexpr int TRANSITION = 8;

// White areas of the four boxes; each gets a one-pixel black outline around it.
constexpr PixelBox PIM_LIVES_BOX = {8, 8, 24, 126};
constexpr PixelBox PIM_NAME_BOX = {8, 135, 24, 209};
constexpr PixelBox DRAXEL_NAME_BOX = {295, 39, 311, 104};
constexpr PixelBox DRAXEL_LIVES_BOX = {295, 112, 311, 230};

// Labels: text, the first and last row they cover, and the column of the letters' middle row.
struct Label {
    const char* text;
    int first_y, last_y;
    int middle_x;
    bool upward;  // false: reads top to bottom for pim; true: bottom to top for draxel
};

constexpr Label LABELS[4] = {
    {"LIVES", 18, 46, 16, false},
    {"PIM", 148, 166, 16, false},
    {"DRAXEL", 55, 91, 303, true},
    {"LIVES", 192, 220, 303, true},
};

// Letters 7 rows high; '#' is ink. Rows run from the letter's top to its foot.
constexpr int GLYPH_ROWS = 7;
struct Glyph {
    char c;
    const char* rows[GLYPH_ROWS];
};

constexpr Glyph GLYPHS[] = {
    {'A', {"...#...", "..#.#..", "..#.#..", ".#...#.", ".#####.", "#.....#", "#.....#"}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'I', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#.....#", "##...##", "#.#.#.#", "#..#..#", "#.....#", "#.....#", "#.....#"}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
};
constexpr int LETTER_GAP = 1;

const Glyph* glyph(char c)
{
    for (const Glyph& g : GLYPHS)
        if (g.c == c)
            return &g;
    return nullptr;
}

int glyph_width(const Glyph& g)
{
    int w = 0;
    while (g.rows[0][w])
        ++w;
    return w;
}

void paint_gradient(IndexedPicture& p)
{
    for (int y = 0; y < PICTURE_H; ++y)
        for (int x = 0; x < PICTURE_W; ++x) {
            int band = 0;
            for (int edge : BAND_EDGE) {
                const double t = (x - (edge - TRANSITION / 2) + 0.5) / TRANSITION;
                if (t >= 1.0 || (t > 0.0 && dither(x, y, t)))
                    ++band;
            }
            p.index[y][x] = static_cast<uint8_t>(GRADIENT_FIRST + band);
        }
}

void paint_window(IndexedPicture& p)
{
    for (int y = WINDOW_Y; y < WINDOW_Y + WINDOW_H; ++y)
        for (int x = WINDOW_X; x < WINDOW_X + WINDOW_W; ++x)
            p.index[y][x] = BLACK;
}

// Inside the box's outline shape: the white area grown by one pixel, corners cut in steps.
bool in_box_shape(const PixelBox& white, int x, int y)
{
    constexpr int CORNER_CUT[2] = {2, 1};
    const PixelBox s = {white.x0 - 1, white.y0 - 1, white.x1 + 1, white.y1 + 1};
    if (x < s.x0 || x > s.x1 || y < s.y0 || y > s.y1)
        return false;
    const int from_x = x - s.x0 < s.x1 - x ? x - s.x0 : s.x1 - x;
    const int from_y = y - s.y0 < s.y1 - y ? y - s.y0 : s.y1 - y;
    return !(from_y < 2 && from_x < CORNER_CUT[from_y]);
}

void paint_box(IndexedPicture& p, const PixelBox& white)
{
    for (int y = white.y0 - 1; y <= white.y1 + 1; ++y)
        for (int x = white.x0 - 1; x <= white.x1 + 1; ++x) {
            if (!in_box_shape(white, x, y))
                continue;
            const bool inner = in_box_shape(white, x - 1, y) && in_box_shape(white, x + 1, y) &&
                               in_box_shape(white, x, y - 1) && in_box_shape(white, x, y + 1);
            put(p, x, y, inner ? WHITE : BLACK);
        }
}

// Turned text: the letters' tops point into the screen, toward the middle of the window.
void paint_label(IndexedPicture& p, const Label& l)
{
    int along = 0;
    for (const char* c = l.text; *c; ++c) {
        const Glyph* g = glyph(*c);
        const int w = glyph_width(*g);
        for (int row = 0; row < GLYPH_ROWS; ++row)
            for (int col = 0; col < w; ++col) {
                if (g->rows[row][col] != '#')
                    continue;
                const int up = GLYPH_ROWS / 2 - row;  // rows above the middle row
                const int x = l.upward ? l.middle_x - up : l.middle_x + up;
                const int y = l.upward ? l.last_y - along - col : l.first_y + along + col;
                put(p, x, y, BLACK);
            }
        along += w + LETTER_GAP;
    }
}

}  // namespace

void paint_frame(IndexedPicture& p)
{
    p.colours = COLOURS;
    for (int i = 0; i < COLOURS; ++i)
        p.palette[i] = PALETTE[i];
    paint_gradient(p);
    paint_window(p);
    for (const PixelBox& b : {PIM_LIVES_BOX, PIM_NAME_BOX, DRAXEL_NAME_BOX, DRAXEL_LIVES_BOX})
        paint_box(p, b);
    for (const Label& l : LABELS)
        paint_label(p, l);
    paint_portraits(p);
}

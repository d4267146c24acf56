// The frame picture: a red-to-gold gradient border around the black window, a white lives box
// and name box on each side with turned labels, and the players' portraits in two corners.
#include "tools/pictures.h"

#include <cmath>
#include <initializer_list>

namespace {

// Palette entries. The layers and the tests rely on 0 being black and the last one white.
constexpr uint8_t BLACK = 0;
constexpr uint8_t GRADIENT_FIRST = 1;  // seven bands, red at the left to gold at the right
constexpr uint8_t SMILEY_YELLOW = 8;
constexpr uint8_t SMILEY_SHADE = 9;
constexpr uint8_t ROBOT_FIRST = 10;    // thirteen colours of the robot head
constexpr uint8_t WHITE = 23;
constexpr int COLOURS = 24;

constexpr Rgb PALETTE[COLOURS] = {
    {0x00, 0x00, 0x00},
    {0xFF, 0x1F, 0x00}, {0xFF, 0x3F, 0x00}, {0xFF, 0x5F, 0x00}, {0xFF, 0x7F, 0x00},
    {0xFF, 0x9F, 0x00}, {0xFF, 0xBF, 0x00}, {0xFF, 0xDF, 0x00},
    {0xFF, 0xFF, 0x00}, {0xAA, 0x9F, 0x00},
    {0x24, 0x22, 0x2C}, {0x3E, 0x3C, 0x4A}, {0x5C, 0x5A, 0x6A}, {0x80, 0x7E, 0x8E},
    {0xA4, 0xA2, 0xB0}, {0xC8, 0xC6, 0xD2}, {0xEC, 0xEA, 0xF2},
    {0x4A, 0x00, 0x0A}, {0x80, 0x08, 0x14}, {0xC0, 0x1C, 0x24}, {0xFF, 0x60, 0x54},
    {0x6A, 0x3A, 0x8E}, {0xA8, 0xD8, 0xF8},
    {0xFF, 0xFF, 0xFF},
};

// Robot head colours by role.
constexpr uint8_t R_OUTLINE = ROBOT_FIRST + 0;
constexpr uint8_t R_DARK = ROBOT_FIRST + 1;
constexpr uint8_t R_SHADE = ROBOT_FIRST + 2;
constexpr uint8_t R_GREY = ROBOT_FIRST + 3;
constexpr uint8_t R_LIGHT = ROBOT_FIRST + 4;
constexpr uint8_t R_SHINE = ROBOT_FIRST + 5;
constexpr uint8_t R_GLINT = ROBOT_FIRST + 6;
constexpr uint8_t R_VISOR = ROBOT_FIRST + 7;
constexpr uint8_t R_VISOR_MID = ROBOT_FIRST + 8;
constexpr uint8_t R_VISOR_GLOW = ROBOT_FIRST + 9;
constexpr uint8_t R_VISOR_HOT = ROBOT_FIRST + 10;
constexpr uint8_t R_PURPLE = ROBOT_FIRST + 11;
constexpr uint8_t R_PALE_BLUE = ROBOT_FIRST + 12;
static_assert(R_PALE_BLUE + 1 == WHITE, "the robot's thirteen colours sit between the yellows and white");

// Left edges of the gradient bands 2 to 7; neighbouring bands are stippled over TRANSITION pixels.
constexpr int BAND_EDGE[6] = {60, 100, 140, 180, 220, 260};
constexpr int TRANSITION = 8;

// 4x4 ordered-dither thresholds, in sixteenths.
constexpr int BAYER[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

bool dither(int x, int y, double amount)
{
    return amount * 16.0 > BAYER[y & 3][x & 3] + 0.5;
}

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

void put(IndexedPicture& p, int x, int y, uint8_t c)
{
    if (x >= 0 && x < PICTURE_W && y >= 0 && y < PICTURE_H)
        p.index[y][x] = c;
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

// pim's portrait: a yellow smiley, bottom-left, its face turned toward pim's edge.
void paint_smiley(IndexedPicture& p)
{
    constexpr double CX = 17.0, CY = 220.5, R = 14.0;
    for (int y = 204; y < 238; ++y)
        for (int x = 1; x < 33; ++x) {
            // Face coordinates: u to the viewer's right (down the screen), v up (into the screen).
            const double u = y + 0.5 - CY, v = x + 0.5 - CX;
            const double d = std::sqrt(u * u + v * v);
            if (d > R)
                continue;
            uint8_t c = SMILEY_YELLOW;
            const double light = (-0.6 * u + 0.8 * v) / R;  // lit from the upper left
            if (light < -0.25 && dither(x, y, (-0.25 - light) * 2.2))
                c = SMILEY_SHADE;
            const double hu = u + 5.5, hv = v - 6.5;
            if (hu * hu + hv * hv < 3.2)
                c = WHITE;
            for (double eye_u : {-4.5, 4.5}) {
                const double eu = (u - eye_u) / 1.7, ev = (v - 3.5) / 3.1;
                if (eu * eu + ev * ev <= 1.0)
                    c = BLACK;
            }
            const double mu = u, mv = v - 3.0;
            const double md = std::sqrt(mu * mu + mv * mv);
            if (md > 6.9 && md < 9.0 && mv < -2.6)
                c = BLACK;
            if (d > R - 1.1)
                c = BLACK;
            put(p, x, y, c);
        }
}

// draxel's portrait, in head coordinates (lx to the viewer's right, ly down from the crown),
// so that the head, placed top-right, is upright for draxel at the right edge.
uint8_t robot_pixel(double lx, double ly)
{
    auto in_round_rect = [](double px, double py, double x0, double y0, double x1, double y1, double r) {
        const double cx = px < x0 + r ? x0 + r : (px > x1 - r ? x1 - r : px);
        const double cy = py < y0 + r ? y0 + r : (py > y1 - r ? y1 - r : py);
        const double dx = px - cx, dy = py - cy;
        return px >= x0 && px <= x1 && py >= y0 && py <= y1 && dx * dx + dy * dy <= r * r;
    };
    // Antenna: a glowing red ball on a stalk.
    const double bx = lx - 23.0, by = ly - 3.2;
    if (bx * bx + by * by <= 7.0)
        return bx * bx + by * by <= 1.6 ? R_VISOR_HOT : (bx * bx + by * by <= 4.0 ? R_VISOR_GLOW : R_OUTLINE);
    if (lx >= 22.0 && lx <= 24.0 && ly >= 5.0 && ly <= 8.0)
        return lx < 23.0 ? R_LIGHT : R_SHADE;
    // Ears with bolts.
    for (double ear : {2.0, 39.0}) {
        if (in_round_rect(lx, ly, ear, 13.0, ear + 5.0, 24.0, 1.5)) {
            if (!in_round_rect(lx, ly, ear + 0.8, 13.8, ear + 4.2, 23.2, 1.0))
                return R_OUTLINE;
            const double ex = lx - ear - 2.5, ey = ly - 18.5;
            return ex * ex + ey * ey <= 1.6 ? R_GLINT : R_SHADE;
        }
    }
    if (!in_round_rect(lx, ly, 6.0, 7.0, 40.0, 34.0, 6.0))
        return 255;  // transparent: the frame shows through
    if (!in_round_rect(lx, ly, 7.0, 8.0, 39.0, 33.0, 5.0))
        return R_OUTLINE;
    // Visor: dark red glass with a glowing slit and a pale reflection.
    if (in_round_rect(lx, ly, 9.0, 12.0, 37.0, 21.0, 3.0)) {
        if (!in_round_rect(lx, ly, 10.0, 13.0, 36.0, 20.0, 2.5))
            return R_DARK;
        if (ly > 13.0 && ly < 14.4 && lx > 13.0 && lx < 22.0)
            return R_PALE_BLUE;
        const double slit = ly - 16.8;
        for (double eye : {17.0, 29.0}) {
            const double ex = (lx - eye) / 3.2, ey = slit / 1.3;
            if (ex * ex + ey * ey <= 1.0)
                return ex * ex + ey * ey <= 0.35 ? R_VISOR_HOT : R_VISOR_GLOW;
        }
        if (slit > -0.6 && slit < 0.6)
            return R_VISOR_MID;
        return R_VISOR;
    }
    // Mouth grille.
    if (in_round_rect(lx, ly, 14.0, 24.0, 32.0, 30.0, 1.5)) {
        if (!in_round_rect(lx, ly, 15.0, 25.0, 31.0, 29.0, 1.0))
            return R_DARK;
        const int slat = static_cast<int>(lx) % 3;
        return slat == 0 ? R_DARK : R_PURPLE;
    }
    // Metal shading: lit from the viewer's upper left.
    const double light = (39.0 - lx) * 0.6 + (33.0 - ly) * 0.8;
    if (lx < 11.0 && ly < 12.0 && (lx - 11.0) * (lx - 11.0) + (ly - 12.0) * (ly - 12.0) > 9.0)
        return R_GLINT;
    if (light > 34.0)
        return R_SHINE;
    if (light > 24.0)
        return R_LIGHT;
    if (light > 12.0)
        return R_GREY;
    return R_SHADE;
}

void paint_robot(IndexedPicture& p)
{
    constexpr int LEFT = 286;  // the crown's column, just right of the window
    constexpr int BOTTOM = 45;
    for (int ly = 0; ly < PICTURE_W - LEFT; ++ly)
        for (int lx = 0; lx <= BOTTOM; ++lx) {
            const uint8_t c = robot_pixel(lx + 0.5, ly + 0.5);
            if (c != 255)
                put(p, LEFT + ly, BOTTOM - lx, c);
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
    paint_smiley(p);
    paint_robot(p);
}

// Stroke font: the glyph table, its set-up, and the glyph and text operations.
#include "gfx/font.h"

#include <SDL_gfxPrimitives.h>
#include <cstring>

namespace {

const int GLYPH_CODES = 128;  // codes 0..127; anything above has no entry
const int X_FIELD = 15;       // up to 14 x digits and their NUL
const int Y_FIELD = 17;       // up to 16 y digits and their NUL
const int MIN_OUTLINE_POINTS = 3;  // fewer makes no closed outline

// One entry per code, 32 characters back to back: x digits, then y digits.
struct GlyphEntry {
    char x[X_FIELD];
    char y[Y_FIELD];
};
// Compile-time checks: an array of negative size stops the build if either stops holding.
typedef char glyph_entries_lie_back_to_back[sizeof(GlyphEntry) == X_FIELD + Y_FIELD ? 1 : -1];
typedef char a_glyph_has_as_many_points_as_x_digits_fit[GLYPH_MAX_POINTS == X_FIELD - 1 ? 1 : -1];

GlyphEntry glyph_table[GLYPH_CODES];

// The defined glyphs: grid points (x digit i, y digit i) on a 3x3 grid, in drawing order,
// letters first, then digits. Open shapes retrace their strokes so one closed outline works.
struct GlyphDef {
    char code;
    const char* x;
    const char* y;
};
const GlyphDef GLYPH_DEFS[] = {
    {'a', "0222", "2020"},       {'b', "02120", "00122"},     {'c', "0202", "1012"},
    {'d', "012100", "001220"},   {'e', "020010020", "000111222"},
    {'f', "0200100", "0001112"}, {'g', "0200221220", "0002211122"},
    {'h', "00002222", "10211021"}, {'i', "111", "020"},     {'j', "1101", "0222"},
    {'k', "0002020", "0210121"}, {'l', "0020", "0222"},      {'m', "00122210", "20102010"},
    {'n', "002220", "202020"},   {'o', "0220", "0022"},      {'p', "02200", "00112"},
    {'q', "220021", "200221"},   {'r', "0022020", "2001121"},
    {'s', "2002202200", "0011222110"}, {'t', "0222", "0020"}, {'u', "002220", "022022"},
    {'v', "0222", "0202"},       {'w', "00122210", "02120212"}, {'x', "021201", "021021"},
    {'y', "01201", "01021"},     {'z', "020202", "002220"},
    {'0', "0220", "0022"},       {'1', "111", "020"},        {'2', "0220020022", "0011222110"},
    {'3', "02120212", "00122210"}, {'4', "2202", "2011"},    {'5', "2002202200", "0011222110"},
    {'6', "00220", "02211"},     {'7', "0222", "0020"},      {'8', "0202", "0022"},
    {'9', "22002", "20011"},
};

// How grid steps map to pixels in each orientation: the character's rightward direction
// (RX, RY) and its downward direction (DX, DY). The pen also moves along the rightward one.
struct Turn {
    int rx, ry, dx, dy;
};
const Turn TURNS[] = {
    {1, 0, 0, 1},    // 0: upright for the bottom edge
    {0, 1, -1, 0},   // 1: left edge
    {-1, 0, 0, -1},  // 2: top edge
    {0, -1, 1, 0},   // 3: right edge
};
const int ORIENTATIONS = sizeof TURNS / sizeof TURNS[0];

bool orientation_known(int orient)
{
    return orient >= 0 && orient < ORIENTATIONS;
}

}  // namespace

void glyphs_init()
{
    for (int c = 0; c < GLYPH_CODES; ++c) {
        glyph_table[c].x[0] = '\0';
        glyph_table[c].y[0] = '\0';
    }
    for (size_t i = 0; i < sizeof GLYPH_DEFS / sizeof GLYPH_DEFS[0]; ++i) {
        const GlyphDef& d = GLYPH_DEFS[i];
        GlyphEntry& e = glyph_table[static_cast<unsigned char>(d.code)];
        std::strncpy(e.x, d.x, X_FIELD - 1);
        e.x[X_FIELD - 1] = '\0';
        std::strncpy(e.y, d.y, Y_FIELD - 1);
        e.y[Y_FIELD - 1] = '\0';
    }
}

int glyph_points(unsigned char c, int x, int y, int s, int orient, Sint16* vx, Sint16* vy)
{
    if (c >= GLYPH_CODES || !orientation_known(orient))
        return 0;
    const GlyphEntry& e = glyph_table[c];
    const Turn& t = TURNS[orient];
    int n = 0;
    for (; n < GLYPH_MAX_POINTS && e.x[n] != '\0'; ++n) {
        const int gx = e.x[n] - '0';
        const int gy = e.y[n] - '0';
        vx[n] = static_cast<Sint16>(x + s * (gx * t.rx + gy * t.dx));
        vy[n] = static_cast<Sint16>(y + s * (gx * t.ry + gy * t.dy));
    }
    return n;
}

int draw_glyph(SDL_Surface* dst, unsigned char c, int x, int y, int s, int orient)
{
    Sint16 vx[GLYPH_MAX_POINTS];
    Sint16 vy[GLYPH_MAX_POINTS];
    const int n = glyph_points(c, x, y, s, orient, vx, vy);
    if (!dst || n < MIN_OUTLINE_POINTS)
        return -1;
    return aapolygonColor(dst, vx, vy, n, TEXT_COLOUR);
}

size_t draw_text(SDL_Surface* dst, const char* text, int x, int y, int size, int orient)
{
    if (!text)
        return 0;
    const size_t length = std::strlen(text);
    if (!orientation_known(orient))
        return length;
    const Turn& t = TURNS[orient];
    const int s = size / 3;  // a glyph spans two grid steps; the third is the gap
    for (size_t i = 0; i < length; ++i) {
        const int pitch = static_cast<int>(i) * size;
        draw_glyph(dst, static_cast<unsigned char>(text[i]), x + pitch * t.rx, y + pitch * t.ry, s,
                   orient);
    }
    return length;
}

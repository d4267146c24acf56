// Makes the desktop icon at one size, two trails racing across a night-blue field:
// make_icon <size> <out.png>. Each size is painted on its own pixel grid, not scaled from another,
// so strokes stay whole pixels and every size gets the detail it can hold.
#include "tools/file_out.h"
#include "tools/png_encode.h"

#include <cstdio>
#include <string>
#include <cstring>

namespace {

struct Rgb {
    uint8_t r, g, b;
};

constexpr Rgb FRAME = {0x60, 0x68, 0x88};
constexpr Rgb FRAME_LIGHT = {0x90, 0x98, 0xB8};  // the bevel's lit top and left edges
constexpr Rgb FRAME_DARK = {0x38, 0x3C, 0x54};   // and its shaded bottom and right edges
constexpr Rgb FIELD = {0x0C, 0x10, 0x2C};
constexpr Rgb STAR = {0x50, 0x58, 0x80};
constexpr Rgb PIM = {0x00, 0xFF, 0x00};
constexpr Rgb DRAXEL = {0xFF, 0xFF, 0x00};
constexpr Rgb HEAD = {0xFF, 0xFF, 0xFF};

// The layout is drawn on a 64-unit grid and placed on each size's pixels. pim comes in from the
// left edge and draxel from the right, each turning toward the other.
constexpr int GRID = 64;
constexpr int CORNERS = 4;
struct Trail {
    Rgb colour;
    bool from_right;  // the first corner sits on the field's right edge rather than its left
    int x[CORNERS], y[CORNERS];
};
constexpr Trail TRAILS[] = {
    {PIM, false, {0, 22, 22, 30}, {46, 46, 16, 16}},
    {DRAXEL, true, {0, 42, 42, 34}, {18, 18, 48, 48}},
};

// A few faint stars where no trail runs, in grid units; only sizes with room for them show them.
constexpr int STARS[][2] = {{8, 8}, {30, 6}, {54, 22}, {12, 28}, {34, 30}, {52, 52}, {10, 56}, {30, 54}};

// What each size holds: frame and trail widths that read at that size, a bevel and stars only
// where they are more than a speck. The smallest size drops the last turn of each trail, where
// the two would run together.
struct Size {
    int pixels;
    int border;
    int trail;
    bool bevel;
    bool stars;
    int turns;  // corners of each trail drawn
};
constexpr Size SIZES[] = {
    {16, 1, 2, false, false, 3},  {32, 2, 3, false, false, 4},   {48, 2, 3, false, true, 4},
    {64, 3, 4, false, true, 4},   {128, 6, 8, true, true, 4},    {256, 12, 14, true, true, 4},
};

struct Canvas {
    RgbPicture picture;
    void fill(int x0, int y0, int x1, int y1, Rgb c)
    {
        for (int y = y0 < 0 ? 0 : y0; y < y1 && y < picture.height; ++y)
            for (int x = x0 < 0 ? 0 : x0; x < x1 && x < picture.width; ++x) {
                uint8_t* px = &picture.rgb[static_cast<size_t>((y * picture.width + x) * 3)];
                px[0] = c.r;
                px[1] = c.g;
                px[2] = c.b;
            }
    }
};

// A grid position on the field of this size, rounded to a whole pixel and kept on the field.
int place(int units, const Size& s)
{
    const int field = s.pixels - 2 * s.border - s.trail;
    return s.border + (units * field + GRID / 2) / GRID;
}

RgbPicture icon(const Size& s)
{
    Canvas c;
    c.picture.width = s.pixels;
    c.picture.height = s.pixels;
    c.picture.rgb.assign(static_cast<size_t>(s.pixels * s.pixels * 3), 0);
    c.fill(0, 0, s.pixels, s.pixels, FRAME);
    if (s.bevel) {
        const int edge = s.border / 3;
        c.fill(0, 0, s.pixels, edge, FRAME_LIGHT);
        c.fill(0, 0, edge, s.pixels, FRAME_LIGHT);
        c.fill(0, s.pixels - edge, s.pixels, s.pixels, FRAME_DARK);
        c.fill(s.pixels - edge, edge, s.pixels, s.pixels, FRAME_DARK);
    }
    c.fill(s.border, s.border, s.pixels - s.border, s.pixels - s.border, FIELD);
    if (s.stars) {
        const int star = s.trail / 4 > 1 ? s.trail / 4 : 1;
        for (const auto& at : STARS) {
            const int x = place(at[0], s), y = place(at[1], s);
            c.fill(x, y, x + star, y + star, STAR);
        }
    }
    for (const Trail& t : TRAILS) {
        int px[CORNERS], py[CORNERS];
        for (int i = 0; i < CORNERS; ++i) {
            px[i] = place(t.x[i], s);
            py[i] = place(t.y[i], s);
        }
        px[0] = t.from_right ? s.pixels - s.border - s.trail : s.border;
        for (int i = 1; i < s.turns; ++i) {
            const int x0 = px[i - 1] < px[i] ? px[i - 1] : px[i], x1 = px[i - 1] < px[i] ? px[i] : px[i - 1];
            const int y0 = py[i - 1] < py[i] ? py[i - 1] : py[i], y1 = py[i - 1] < py[i] ? py[i] : py[i - 1];
            c.fill(x0, y0, x1 + s.trail, y1 + s.trail, t.colour);
        }
        const int hx = px[s.turns - 1], hy = py[s.turns - 1];
        c.fill(hx, hy, hx + s.trail, hy + s.trail, HEAD);
    }
    return c.picture;
}

}  // namespace

int main(int argc, char** argv)
{
    const Size* size = nullptr;
    if (argc == 3)
        for (const Size& s : SIZES)
            if (std::strcmp(argv[1], std::to_string(s.pixels).c_str()) == 0)
                size = &s;
    if (!size) {
        std::puts("usage: make_icon <16|32|48|64|128|256> <out.png>");
        return 1;
    }
    const std::vector<uint8_t> png = png_encode(icon(*size));
    if (png.empty()) {
        std::puts("make_icon: compression failed");
        return 1;
    }
    return write_bytes(argv[2], png) ? 0 : 1;
}

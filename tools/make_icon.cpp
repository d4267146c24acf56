// Makes the desktop icon, two trails racing across a night-blue field: make_icon <out.png>
#include "tools/file_out.h"
#include "tools/png_encode.h"

#include <cstdio>

namespace {

constexpr int ICON_SIZE = 64;
constexpr int BORDER = 3;      // the frame around the field
constexpr int TRAIL_WIDTH = 4; // thick enough to read at half size in a menu

struct Rgb {
    uint8_t r, g, b;
};

constexpr Rgb FRAME = {0x60, 0x68, 0x88};
constexpr Rgb FIELD = {0x0C, 0x10, 0x2C};
constexpr Rgb PIM = {0x00, 0xFF, 0x00};
constexpr Rgb DRAXEL = {0xFF, 0xFF, 0x00};
constexpr Rgb HEAD = {0xFF, 0xFF, 0xFF};

// A trail as the corners it turns at, in field pixels; it ends in a white head.
struct Trail {
    Rgb colour;
    int points;
    int x[5], y[5];
};

// pim comes in from the left edge and draxel from the right, each turning toward the other.
constexpr Trail TRAILS[] = {
    {PIM, 4, {BORDER, 22, 22, 38}, {46, 46, 16, 16}},
    {DRAXEL, 4, {ICON_SIZE - BORDER - TRAIL_WIDTH, 44, 44, 30}, {10, 10, 40, 40}},
};

void fill(RgbPicture& p, int x0, int y0, int x1, int y1, Rgb c)
{
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            uint8_t* px = &p.rgb[static_cast<size_t>((y * p.width + x) * 3)];
            px[0] = c.r;
            px[1] = c.g;
            px[2] = c.b;
        }
}

// A straight run between two corners, TRAIL_WIDTH wide; the corner squares join the runs.
void run(RgbPicture& p, int xa, int ya, int xb, int yb, Rgb c)
{
    const int x0 = xa < xb ? xa : xb, x1 = xa < xb ? xb : xa;
    const int y0 = ya < yb ? ya : yb, y1 = ya < yb ? yb : ya;
    fill(p, x0, y0, x1 + TRAIL_WIDTH, y1 + TRAIL_WIDTH, c);
}

RgbPicture icon()
{
    RgbPicture p;
    p.width = ICON_SIZE;
    p.height = ICON_SIZE;
    p.rgb.assign(static_cast<size_t>(ICON_SIZE * ICON_SIZE * 3), 0);
    fill(p, 0, 0, ICON_SIZE, ICON_SIZE, FRAME);
    fill(p, BORDER, BORDER, ICON_SIZE - BORDER, ICON_SIZE - BORDER, FIELD);
    for (const Trail& t : TRAILS) {
        for (int i = 1; i < t.points; ++i)
            run(p, t.x[i - 1], t.y[i - 1], t.x[i], t.y[i], t.colour);
        const int hx = t.x[t.points - 1], hy = t.y[t.points - 1];
        fill(p, hx, hy, hx + TRAIL_WIDTH, hy + TRAIL_WIDTH, HEAD);
    }
    return p;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::puts("usage: make_icon <out.png>");
        return 1;
    }
    const std::vector<uint8_t> png = png_encode(icon());
    if (png.empty()) {
        std::puts("make_icon: compression failed");
        return 1;
    }
    return write_bytes(argv[1], png) ? 0 : 1;
}

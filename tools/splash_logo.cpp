// The title logo of the splash.
#include "tools/splash_logo.h"

namespace {

// Letters are drawn on a grid 10 units high; strokes are segments with round ends.
struct Stroke {
    double x0, y0, x1, y1;
};

struct Letter {
    double width;
    bool chrome;
    int strokes;
    Stroke stroke[3];
};

constexpr Letter LETTERS[] = {
    {6.8, false, 3, {{0, 0, 0, 10}, {6.6, 0, 0.6, 5.8}, {2.6, 3.9, 6.8, 10}}},   // K
    {5.8, false, 2, {{0, 0, 0, 10}, {0, 10, 5.8, 10}, {}}},                      // L
    {8.0, false, 3, {{0, 10, 4, 0}, {4, 0, 8, 10}, {1.7, 6.6, 6.3, 6.6}}},       // A
    {8.0, true, 2, {{0, 0, 4, 10}, {4, 10, 8, 0}, {}}},                          // V
    {0.0, true, 1, {{0, 0, 0, 10}, {}, {}}},                                     // I
    {7.6, true, 2, {{0, 0, 7.6, 10}, {7.6, 0, 0, 10}, {}}},                      // X
};

constexpr double UNIT = 5.0;          // pixels per grid unit
constexpr double GAP = 3.2;           // grid units between letters
constexpr double RADIUS = 6.6;        // stroke half-width in pixels
constexpr double TOP = 40.0;          // first row of the letters' grid
constexpr double SLANT = 0.2;         // italic lean: pixels right per pixel up
constexpr double GLOW = 8.0;          // reach of the yellow letters' white glow
constexpr double OUTLINE = 1.9;       // width of the chrome letters' red outline
constexpr double SHADOW_DX = 4.0, SHADOW_DY = 4.0;

constexpr Colour YELLOW_TOP = {1.0, 0.96, 0.35};
constexpr Colour YELLOW_BOTTOM = {1.0, 0.62, 0.0};
constexpr Colour WHITE = {1.0, 1.0, 1.0};
constexpr Colour CHROME_SKY_DARK = {0.08, 0.22, 0.70};
constexpr Colour CHROME_SKY_LIGHT = {0.78, 0.90, 1.0};
constexpr Colour CHROME_GROUND_DARK = {0.45, 0.02, 0.05};
constexpr Colour CHROME_GROUND_LIGHT = {1.0, 0.52, 0.42};
constexpr Colour OUTLINE_RED = {0.88, 0.05, 0.05};
constexpr Colour OUTLINE_DARK = {0.20, 0.0, 0.0};

double logo_width()
{
    double w = 0.0;
    for (const Letter& l : LETTERS)
        w += l.width + GAP;
    return (w - GAP) * UNIT;
}

// Distance to the nearest stroke of the nearest letter, the letter's kind and the sample's
// height within the letters (0 at the top row, 1 at the foot).
struct Hit {
    double distance;
    bool chrome;
    double height;
};

Hit nearest(double x, double y)
{
    const double left = (320.0 - logo_width()) / 2.0;
    const double middle = TOP + 5.0 * UNIT;
    const double ux = (x - left - (middle - y) * SLANT) / UNIT;  // undo the lean
    const double uy = (y - TOP) / UNIT;
    Hit best = {1e9, false, uy / 10.0};
    double origin = 0.0;
    for (const Letter& l : LETTERS) {
        for (int i = 0; i < l.strokes; ++i) {
            const Stroke& s = l.stroke[i];
            const double d = segment_distance(ux, uy, origin + s.x0, s.y0, origin + s.x1, s.y1) * UNIT;
            if (d < best.distance) {
                best.distance = d;
                best.chrome = l.chrome;
            }
        }
        origin += l.width + GAP;
    }
    return best;
}

// A round tube: lighter along its middle and toward the light above it.
Colour yellow_fill(const Hit& h, double shadow_side)
{
    const double across = h.distance / RADIUS;
    Colour c = mix(YELLOW_TOP, YELLOW_BOTTOM, clamp01(h.height));
    c = scale(c, 1.0 - 0.35 * across * across * shadow_side);
    return screen(c, WHITE, 0.55 * sharpen(clamp01(1.0 - across), 2) * (1.0 - shadow_side * 0.5));
}

// Chrome: a reflected sky above a bright horizon line, a reflected red ground below it.
Colour chrome_fill(const Hit& h)
{
    constexpr double HORIZON = 0.52;
    const double t = h.height;
    if (t < HORIZON - 0.03)
        return mix(CHROME_SKY_DARK, CHROME_SKY_LIGHT, clamp01(t / (HORIZON - 0.03)));
    if (t < HORIZON + 0.02)
        return WHITE;
    return mix(CHROME_GROUND_DARK, CHROME_GROUND_LIGHT, clamp01((t - HORIZON) / (1.0 - HORIZON)));
}

}  // namespace

Colour logo_over(double x, double y, Colour under)
{
    // A soft drop shadow first, so the letters stand off the band behind them.
    const Hit shadow = nearest(x - SHADOW_DX, y - SHADOW_DY);
    Colour c = under;
    if (shadow.distance < RADIUS + OUTLINE + 1.0)
        c = scale(c, 0.35);

    const Hit h = nearest(x, y);
    if (!h.chrome) {
        if (h.distance < RADIUS) {
            // Which side of the stroke faces away from the light above.
            const Hit below = nearest(x, y - 1.0);
            const double shadow_side = below.distance > h.distance ? 1.0 : 0.4;
            return yellow_fill(h, shadow_side);
        }
        const double glow = clamp01(1.0 - (h.distance - RADIUS) / GLOW);
        return screen(c, WHITE, 0.9 * glow * glow);
    }
    if (h.distance < RADIUS)
        return chrome_fill(h);
    if (h.distance < RADIUS + OUTLINE)
        return OUTLINE_RED;
    if (h.distance < RADIUS + OUTLINE + 0.9)
        return OUTLINE_DARK;
    return c;
}

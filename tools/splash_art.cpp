// The splash picture: a black sky, a dark band of dim purple shapes behind the title logo, a
// cyan grid floor running to the horizon, and a glossy yellow ball trailing a streak of light.
#include "tools/pictures.h"
#include "tools/splash_shade.h"
#include "tools/splash_logo.h"

#include <cstdint>
#include <initializer_list>

namespace {

constexpr int SAMPLES = 4;  // per pixel edge: each pixel averages 4x4 samples

constexpr double BAND_TOP = 20.0, BAND_BOTTOM = 114.0;
constexpr double HORIZON = 128.0;
constexpr double VANISH_X = 160.0;
constexpr double FLOOR_DEPTH = 600.0;   // camera height times focal length, in pixels
constexpr double FLOOR_FOCAL = 240.0;
constexpr double GRID_ACROSS = 1.2;     // floor units between the lines running to the horizon
constexpr double GRID_DEEP = 2.5;       // floor units between the lines across
constexpr double GRID_LINE = 0.55;      // half-width of a grid line in pixels

constexpr double BALL_X = 116.0, BALL_Y = 180.0, BALL_R = 40.0;

constexpr Colour BLACK = {0.0, 0.0, 0.0};
constexpr Colour WHITE = {1.0, 1.0, 1.0};
constexpr Colour BAND = {0.055, 0.02, 0.075};
constexpr Colour DIM_PURPLE = {0.27, 0.09, 0.42};
constexpr Colour FLOOR_NEAR = {0.17, 0.18, 0.20};
constexpr Colour FLOOR_FAR = {0.08, 0.08, 0.10};
constexpr Colour GRID_CYAN = {0.55, 0.97, 1.0};
constexpr Colour STREAK = {1.0, 0.96, 0.66};
constexpr Colour BALL_YELLOW = {1.0, 0.84, 0.02};
constexpr Colour BALL_DEEP = {0.62, 0.30, 0.0};
constexpr Colour EYE = {0.12, 0.05, 0.0};
constexpr Colour MOUTH = {0.28, 0.03, 0.02};
constexpr Colour TONGUE = {0.92, 0.16, 0.20};

// A few dim stars in the sky, fixed by their pixel.
bool star(int x, int y)
{
    uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h % 211u == 0;
}

// Large dim shapes on the band: two discs, a ring and a diamond, partly overlapping.
double band_shapes(double x, double y)
{
    double a = 0.0;
    if (ellipse(x, y, 52.0, 70.0, 46.0, 46.0) < 1.0)
        a += 0.55;
    if (ellipse(x, y, 268.0, 52.0, 60.0, 60.0) < 1.0)
        a += 0.45;
    const double ring = ellipse(x, y, 150.0, 30.0, 70.0, 70.0);
    if (ring < 1.0 && ring > 0.72)
        a += 0.4;
    const double dx = x - 196.0, dy = y - 96.0;
    if ((dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy) < 48.0)
        a += 0.35;
    return clamp01(a);
}

Colour sky_and_band(double x, double y)
{
    if (y < BAND_TOP || y >= BAND_BOTTOM)
        return star(static_cast<int>(x), static_cast<int>(y)) ? scale(WHITE, 0.55) : BLACK;
    // The band's edges fade over a few pixels.
    const double edge = clamp01((y - BAND_TOP) / 4.0) * clamp01((BAND_BOTTOM - y) / 4.0);
    return scale(mix(BAND, DIM_PURPLE, band_shapes(x, y)), edge);
}

double distance_to_line(double v, double spacing)
{
    double f = v / spacing;
    f -= static_cast<double>(static_cast<long>(f < 0 ? f - 1.0 : f));  // fraction in [0, 1)
    return (f < 0.5 ? f : 1.0 - f) * spacing;
}

Colour floor_grid(double x, double y)
{
    const double below = y - HORIZON;
    const double z = FLOOR_DEPTH / below;
    const double across = (x - VANISH_X) * z / FLOOR_FOCAL;
    const Colour ground = mix(FLOOR_FAR, FLOOR_NEAR, clamp01(below / 110.0));
    // Both distances in screen pixels, so lines keep their width at every depth.
    const double d_across = distance_to_line(across, GRID_ACROSS) * FLOOR_FOCAL / z;
    const double d_deep = distance_to_line(z, GRID_DEEP) * FLOOR_DEPTH / (z * z);
    const bool line = d_across < GRID_LINE || d_deep < GRID_LINE;
    // Far away the lines crowd together; they fade into the haze at the horizon.
    const double fade = clamp01(below / 36.0);
    Colour c = line ? mix(ground, GRID_CYAN, 0.1 + 0.9 * fade * fade) : ground;
    const double haze = clamp01(1.0 - below / 6.0);
    return screen(c, GRID_CYAN, 0.6 * haze * haze);
}

// The ball's streak: brightest along its middle, fading toward the right edge.
Colour streak_over(double x, double y, Colour under)
{
    if (x < BALL_X)
        return under;
    const double t = (x - BALL_X) / (320.0 - BALL_X);
    const double half = BALL_R * (0.92 - 0.3 * t);
    const double s = (y - BALL_Y) / half;
    if (s <= -1.0 || s >= 1.0)
        return under;
    const double across = (1.0 - s * s) * (1.0 - s * s);
    // Fine bright threads along the streak, as in motion.
    const double thread = distance_to_line(s + 0.13, 0.37) < 0.025 ? 0.25 : 0.0;
    return screen(under, STREAK, (0.95 - 0.4 * t) * (across + thread * across));
}

Colour ball(double x, double y, double d2)
{
    const double nx = (x - BALL_X) / BALL_R, ny = (y - BALL_Y) / BALL_R;
    const double nz = std::sqrt(1.0 - d2);
    // Light from the upper left, in front.
    const double diffuse = clamp01(nx * -0.48 + ny * -0.56 + nz * 0.675);
    Colour c = mix(BALL_DEEP, BALL_YELLOW, clamp01(0.15 + diffuse));
    // The face looks a little to the left, the way the ball rolls.
    const double fx = x - BALL_X + 6.0, fy = y - BALL_Y;
    for (double side : {-1.0, 1.0}) {
        const double eye = ellipse(fx, fy, side * 12.0, -11.0, 5.0, 8.5);
        if (eye < 1.0)
            c = ellipse(fx, fy, side * 12.0 - 1.8, -14.5, 1.6, 2.2) < 1.0 ? WHITE : EYE;
    }
    const bool in_mouth = fy > 3.0 && ellipse(fx, fy, 0.0, 3.0, 24.0, 22.0) < 1.0;
    if (in_mouth) {
        c = MOUTH;
        if (ellipse(fx, fy, 3.0, 22.0, 13.0, 9.5) < 1.0)
            c = mix(TONGUE, WHITE, 0.25 * clamp01(1.0 - ellipse(fx, fy, 0.0, 19.0, 6.0, 3.0)));
    } else if (fy > 1.5 && ellipse(fx, fy, 0.0, 3.0, 26.0, 24.0) < 1.0) {
        c = scale(c, 0.55);  // the lips' rim
    }
    // Gloss over everything: a sharp highlight and a soft reflected window.
    const double shine = clamp01(nx * -0.30 + ny * -0.42 + nz * 0.857);
    c = screen(c, WHITE, sharpen(shine, 6) * 1.3);
    if (ellipse(x, y, BALL_X - 17.0, BALL_Y - 24.0, 9.0, 5.0) < 1.0)
        c = screen(c, WHITE, 0.7);
    // A dark rim keeps the ball round against the streak.
    return scale(c, 1.0 - 0.5 * sharpen(clamp01(d2 * 1.06 - 0.06), 3));
}

Colour scene(double x, double y)
{
    Colour c = y < HORIZON ? sky_and_band(x, y) : floor_grid(x, y);
    if (y >= HORIZON) {
        const double shadow = ellipse(x, y, BALL_X + 8.0, BALL_Y + BALL_R + 2.0, BALL_R * 1.1, 7.0);
        if (shadow < 1.0)
            c = scale(c, 0.35 + 0.65 * shadow);
    }
    c = streak_over(x, y, c);
    const double d2 = ellipse(x, y, BALL_X, BALL_Y, BALL_R, BALL_R);
    if (d2 < 1.0)
        c = ball(x, y, d2);
    return logo_over(x, y, c);
}

uint8_t byte(double v)
{
    return static_cast<uint8_t>(clamp01(v) * 255.0 + 0.5);
}

}  // namespace

void paint_splash(TruePicture& p)
{
    for (int y = 0; y < PICTURE_H; ++y)
        for (int x = 0; x < PICTURE_W; ++x) {
            Colour sum = {0.0, 0.0, 0.0};
            for (int sy = 0; sy < SAMPLES; ++sy)
                for (int sx = 0; sx < SAMPLES; ++sx) {
                    const Colour c = scene(x + (sx + 0.5) / SAMPLES, y + (sy + 0.5) / SAMPLES);
                    sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
                }
            const Colour mean = scale(sum, 1.0 / (SAMPLES * SAMPLES));
            p.pixel[y][x] = {byte(mean.r), byte(mean.g), byte(mean.b)};
        }
}

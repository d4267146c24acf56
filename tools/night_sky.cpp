// The default background picture. Only integer hashing and plain arithmetic are used, so the
// picture does not depend on the maths library.
#include "tools/night_sky.h"

#include <algorithm>

namespace {

struct Colour {
    double r, g, b;
};

// Sky from top to bottom: deep navy to a slightly lighter indigo.
constexpr Colour SKY_TOP = {3, 5, 16};
constexpr Colour SKY_BOTTOM = {9, 10, 32};
// The two tints of the clouds, mixed by a second noise field.
constexpr Colour CLOUD_TEAL = {8, 30, 52};
constexpr Colour CLOUD_VIOLET = {38, 14, 58};
constexpr Colour STAR_PEAK = {50, 54, 72};  // added to the sky by the brightest star
constexpr int STAR_COUNT = 160;
constexpr double GLOW_SHARE = 0.3;  // a bright star's light on each of its four neighbours
constexpr double GLOW_FROM = 0.8;   // stars at least this bright get a glow

// Cell sizes of the noise octaves, coarse to fine; each octave weighs half the one before.
constexpr int OCTAVE_CELLS[] = {160, 80, 40, 20};
constexpr uint32_t DITHER_FIELD = 100;  // noise fields from here on are the dither's


uint32_t mix32(uint32_t v)
{
    v ^= v >> 16;
    v *= 0x7FEB352Du;
    v ^= v >> 15;
    v *= 0x846CA68Bu;
    v ^= v >> 16;
    return v;
}

// A fixed value in [0, 1) for a lattice point of one noise field.
double lattice(int x, int y, uint32_t field)
{
    const uint32_t h = mix32(static_cast<uint32_t>(x) * 0x9E3779B1u ^ mix32(static_cast<uint32_t>(y) + field * 0x85EBCA77u));
    return (h >> 8) / 16777216.0;
}

double smooth(double t) { return t * t * (3 - 2 * t); }

double smoothstep(double lo, double hi, double v)
{
    return smooth(std::clamp((v - lo) / (hi - lo), 0.0, 1.0));
}

double value_noise(double x, double y, uint32_t field)
{
    const int ix = static_cast<int>(x), iy = static_cast<int>(y);
    const double fx = smooth(x - ix), fy = smooth(y - iy);
    const double top = lattice(ix, iy, field) * (1 - fx) + lattice(ix + 1, iy, field) * fx;
    const double bottom = lattice(ix, iy + 1, field) * (1 - fx) + lattice(ix + 1, iy + 1, field) * fx;
    return top * (1 - fy) + bottom * fy;
}

// Several octaves of value noise, normalised to [0, 1).
double clouds(int x, int y, uint32_t field)
{
    double sum = 0, weight = 1, total = 0;
    uint32_t octave = 0;
    for (int cell : OCTAVE_CELLS) {
        sum += weight * value_noise(double(x) / cell, double(y) / cell, field * 16 + octave++);
        total += weight;
        weight /= 2;
    }
    return sum / total;
}

Colour lerp(Colour a, Colour b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Colour sky_at(int x, int y)
{
    Colour c = lerp(SKY_TOP, SKY_BOTTOM, double(y) / (BACKGROUND_H - 1));
    const double density = smoothstep(0.45, 0.80, clouds(x, y, 1));
    const Colour tint = lerp(CLOUD_TEAL, CLOUD_VIOLET, smoothstep(0.35, 0.65, clouds(x, y, 2)));
    c.r += density * tint.r;
    c.g += density * tint.g;
    c.b += density * tint.b;
    return c;
}

double luma(Colour c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; }

void add_light(std::vector<Colour>& pixels, int x, int y, double brightness)
{
    if (x < 0 || y < 0 || x >= BACKGROUND_W || y >= BACKGROUND_H)
        return;
    Colour& c = pixels[static_cast<size_t>(y) * BACKGROUND_W + x];
    c.r += STAR_PEAK.r * brightness;
    c.g += STAR_PEAK.g * brightness;
    c.b += STAR_PEAK.b * brightness;
}

// Mostly faint stars, a few brighter ones with a soft glow.
void scatter_stars(std::vector<Colour>& pixels)
{
    uint32_t stream = 0x4B1A7E5u;
    auto next = [&stream] {
        stream = stream * 1664525u + 1013904223u;
        return mix32(stream);
    };
    for (int i = 0; i < STAR_COUNT; ++i) {
        const int x = static_cast<int>(next() % BACKGROUND_W);
        const int y = static_cast<int>(next() % BACKGROUND_H);
        const double u = (next() >> 8) / 16777216.0;
        const double brightness = 0.3 + 0.7 * u * u * u;
        add_light(pixels, x, y, brightness);
        if (brightness >= GLOW_FROM) {
            add_light(pixels, x - 1, y, brightness * GLOW_SHARE);
            add_light(pixels, x + 1, y, brightness * GLOW_SHARE);
            add_light(pixels, x, y - 1, brightness * GLOW_SHARE);
            add_light(pixels, x, y + 1, brightness * GLOW_SHARE);
        }
    }
}

// One channel to `bits` bits, written back as the 8-bit value whose top bits the 16-bit
// conversion keeps, so the picture looks the same in both. The threshold is a fixed random
// value per pixel and channel: a fine grain, where an ordered dither shows as a grid on a dark sky
// and none at all leaves bands across the gradients of the game's 16-bit (5-6-5) screen.
uint8_t quantise(double v, int bits, int x, int y, uint32_t channel)
{
    const int levels = (1 << bits) - 1;
    const double threshold = lattice(x, y, DITHER_FIELD + channel);
    const int q = std::clamp(static_cast<int>(v / 255 * levels + threshold), 0, levels);
    return static_cast<uint8_t>((q << (8 - bits)) | (q >> (2 * bits - 8)));
}

}  // namespace

RgbPicture night_sky()
{
    std::vector<Colour> pixels;
    pixels.reserve(static_cast<size_t>(BACKGROUND_W) * BACKGROUND_H);
    for (int y = 0; y < BACKGROUND_H; ++y)
        for (int x = 0; x < BACKGROUND_W; ++x)
            pixels.push_back(sky_at(x, y));
    scatter_stars(pixels);

    RgbPicture picture{BACKGROUND_W, BACKGROUND_H, {}};
    picture.rgb.reserve(pixels.size() * 3);
    for (int y = 0; y < BACKGROUND_H; ++y)
        for (int x = 0; x < BACKGROUND_W; ++x) {
            Colour c = pixels[static_cast<size_t>(y) * BACKGROUND_W + x];
            // Dither can lift a channel by one step, so stay a little under the cap.
            const double l = luma(c), cap = BACKGROUND_MAX_LUMA - 8;
            if (l > cap)
                c = lerp({0, 0, 0}, c, cap / l);
            picture.rgb.push_back(quantise(c.r, 5, x, y, 0));
            picture.rgb.push_back(quantise(c.g, 6, x, y, 1));
            picture.rgb.push_back(quantise(c.b, 5, x, y, 2));
        }
    return picture;
}

// Colour arithmetic for painting the splash: channels from 0 to 1, blends and small shapes.
// Only +, -, *, / and sqrt, which IEEE arithmetic rounds the same everywhere, so the tool
// makes the same bytes on every machine (built with -ffp-contract=off: no fused multiply-add).
#pragma once

#include <cmath>

struct Colour {
    double r, g, b;
};

inline double clamp01(double v)
{
    return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}

inline Colour mix(Colour a, Colour b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

inline Colour scale(Colour c, double k)
{
    return {c.r * k, c.g * k, c.b * k};
}

// Light added the way a glow or a streak brightens what lies under it.
inline Colour screen(Colour under, Colour light, double amount)
{
    const auto one = [amount](double u, double l) { return 1.0 - (1.0 - u) * (1.0 - clamp01(l * amount)); };
    return {one(under.r, light.r), one(under.g, light.g), one(under.b, light.b)};
}

// Distance from (px, py) to the segment (ax, ay)-(bx, by).
inline double segment_distance(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    const double t = len2 > 0.0 ? clamp01(((px - ax) * dx + (py - ay) * dy) / len2) : 0.0;
    const double ex = px - ax - t * dx, ey = py - ay - t * dy;
    return std::sqrt(ex * ex + ey * ey);
}

// Where (px, py) lies against the ellipse of centre (cx, cy) and half-axes rx, ry: below 1 inside.
inline double ellipse(double px, double py, double cx, double cy, double rx, double ry)
{
    const double u = (px - cx) / rx, v = (py - cy) / ry;
    return u * u + v * v;
}

// v to the power 2^n, by squaring.
inline double sharpen(double v, int n)
{
    for (int i = 0; i < n; ++i)
        v *= v;
    return v;
}

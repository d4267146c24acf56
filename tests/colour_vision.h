// Colour differences as people with each kind of colour vision see them: sRGB to CIELAB (D65),
// CIEDE2000, and full-severity dichromacy simulated with the matrices of Machado, Oliveira and
// Fernandes (2009), applied to linear RGB. Used by the tests that measure the trail colours.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace vision {

// The values index both KIND_NAMES and MACHADO, so the three must keep the same order. NORMAL has
// the identity matrix, so lab needs no case of its own for it.
enum Kind { NORMAL, PROTAN, DEUTAN, TRITAN, KIND_COUNT };
inline const char* const KIND_NAMES[KIND_COUNT] = {"normal vision", "protanopia", "deuteranopia",
                                                  "tritanopia"};

using Matrix = std::array<std::array<double, 3>, 3>;

// Severity 1.0 of the published tables.
inline const Matrix MACHADO[KIND_COUNT] = {
    Matrix{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
    Matrix{{{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216},
            {-0.003882, -0.048116, 1.051998}}},
    Matrix{{{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413},
            {-0.011820, 0.042940, 0.968881}}},
    Matrix{{{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602},
            {0.004733, 0.691367, 0.303900}}},
};

struct Lab {
    double L, a, b;
};

// Undoes the sRGB gamma for one channel in 0 to 1. Near black the curve is a straight line:
// 0.04045 gives about 0.00313. The matrices in lab hold only for linear light.
inline double linear(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

inline double lab_f(double t)
{
    constexpr double d = 6.0 / 29.0;
    // Below d cubed, about 0.00886, a line that meets the cube root with the same slope takes
    // over. At 0 it gives 4/29, which makes L exactly 116 * 4/29 - 16 = 0 for black.
    return t > d * d * d ? std::cbrt(t) : t / (3 * d * d) + 4.0 / 29.0;
}

// The CIELAB colour of 0xRRGGBB as a viewer of the given kind sees it.
inline Lab lab(uint32_t rgb, Kind kind = NORMAL)
{
    const double in[3] = {linear(((rgb >> 16) & 0xFF) / 255.0), linear(((rgb >> 8) & 0xFF) / 255.0),
                          linear((rgb & 0xFF) / 255.0)};
    double c[3];
    for (int i = 0; i < 3; ++i) {
        const auto& m = MACHADO[kind][i];
        // The matrices have negative entries, so a strong colour can leave the range: pure red
        // under PROTAN gets a blue of -0.003882, which becomes 0.
        c[i] = std::clamp(m[0] * in[0] + m[1] * in[1] + m[2] * in[2], 0.0, 1.0);
    }
    const double x = 0.4124564 * c[0] + 0.3575761 * c[1] + 0.1804375 * c[2];
    const double y = 0.2126729 * c[0] + 0.7151522 * c[1] + 0.0721750 * c[2];
    const double z = 0.0193339 * c[0] + 0.1191920 * c[1] + 0.9503041 * c[2];
    // Dividing by the D65 white point brings white to about 1 in all three, so greys get a and b
    // near 0. The white's y is 1 and needs no division.
    const double fx = lab_f(x / 0.95047), fy = lab_f(y), fz = lab_f(z / 1.08883);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

inline double degrees(double r) { return r * 180.0 / M_PI; }
inline double radians(double d) { return d * M_PI / 180.0; }

// CIEDE2000 (Sharma, Wu and Dalal's formulation), kL = kC = kH = 1.
inline double ciede2000(const Lab& p, const Lab& q)
{
    const double c1 = std::hypot(p.a, p.b), c2 = std::hypot(q.a, q.b);
    const double cbar7 = std::pow((c1 + c2) / 2, 7);
    // Stretches a for dull colours: g is 0.5 at zero chroma and falls towards 0 as chroma grows
    // well past 25.
    const double g = 0.5 * (1 - std::sqrt(cbar7 / (cbar7 + std::pow(25.0, 7))));
    const double a1 = (1 + g) * p.a, a2 = (1 + g) * q.a;
    const double c1p = std::hypot(a1, p.b), c2p = std::hypot(a2, q.b);
    // Hue angle in degrees from 0 up to 360; a pure grey has none and counts as 0.
    auto hue = [](double b, double a) {
        if (a == 0 && b == 0)
            return 0.0;
        const double h = degrees(std::atan2(b, a));
        return h < 0 ? h + 360 : h;
    };
    const double h1 = hue(p.b, a1), h2 = hue(q.b, a2);
    const double dl = q.L - p.L, dc = c2p - c1p;
    double dh = 0;
    // Takes the short way round the circle: hues 350 and 10 give -340, then 20. When either colour
    // is grey the hue difference stays 0.
    if (c1p * c2p != 0) {
        dh = h2 - h1;
        if (dh > 180)
            dh -= 360;
        else if (dh < -180)
            dh += 360;
    }
    const double dH = 2 * std::sqrt(c1p * c2p) * std::sin(radians(dh / 2));
    const double lbar = (p.L + q.L) / 2, cbarp = (c1p + c2p) / 2;
    // The mean must lie on the short arc too: 350 and 10 give 0, not 180. With a grey, whose hue
    // is 0, the sum is simply the other colour's hue.
    double hbar = h1 + h2;
    if (c1p * c2p != 0) {
        if (std::fabs(h1 - h2) <= 180)
            hbar = (h1 + h2) / 2;
        else
            hbar = h1 + h2 < 360 ? (h1 + h2 + 360) / 2 : (h1 + h2 - 360) / 2;
    }
    const double t = 1 - 0.17 * std::cos(radians(hbar - 30)) + 0.24 * std::cos(radians(2 * hbar)) +
                     0.32 * std::cos(radians(3 * hbar + 6)) - 0.20 * std::cos(radians(4 * hbar - 63));
    const double dtheta = 30 * std::exp(-std::pow((hbar - 275) / 25, 2));
    const double cbarp7 = std::pow(cbarp, 7);
    const double rc = 2 * std::sqrt(cbarp7 / (cbarp7 + std::pow(25.0, 7)));
    const double sl = 1 + 0.015 * std::pow(lbar - 50, 2) / std::sqrt(20 + std::pow(lbar - 50, 2));
    const double sc = 1 + 0.045 * cbarp, sh = 1 + 0.015 * cbarp * t;
    // Couples chroma and hue differences, most strongly around hue 275, the blues. The product c *
    // h below is signed, so dc and dh must keep their signs.
    const double rt = -std::sin(radians(2 * dtheta)) * rc;
    const double l = dl / sl, c = dc / sc, h = dH / sh;
    return std::sqrt(l * l + c * c + h * h + rt * c * h);
}

// CIE 1976: the plain distance in CIELAB.
inline double cie76(const Lab& p, const Lab& q)
{
    return std::sqrt(std::pow(p.L - q.L, 2) + std::pow(p.a - q.a, 2) + std::pow(p.b - q.b, 2));
}

}  // namespace vision

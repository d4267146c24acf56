// The frame picture's portraits: pim's yellow smiley bottom-left and draxel's robot head
// top-right, each turned upright for its player's edge.
#include "tools/frame_palette.h"

#include <cmath>
#include <initializer_list>

namespace frame_art {
namespace {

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

void paint_portraits(IndexedPicture& p)
{
    paint_smiley(p);
    paint_robot(p);
}

}  // namespace frame_art

// The frame picture's palette and its ordered-dither stipple, shared by its painters.
#pragma once

#include "tools/pictures.h"

#include <cstdint>

namespace frame_art {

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

// 4x4 ordered-dither thresholds, in sixteenths.
constexpr int BAYER[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

inline bool dither(int x, int y, double amount)
{
    return amount * 16.0 > BAYER[y & 3][x & 3] + 0.5;
}

inline void put(IndexedPicture& p, int x, int y, uint8_t c)
{
    if (x >= 0 && x < PICTURE_W && y >= 0 && y < PICTURE_H)
        p.index[y][x] = c;
}

// Paints both portraits over the frame. Called by paint_frame, last.
void paint_portraits(IndexedPicture& p);

}  // namespace frame_art

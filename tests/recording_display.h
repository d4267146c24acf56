// A display stand-in for the layer tests: an off-screen screen whose every present keeps a copy
// of what was shown and when, so a test can look at each frame of a sequence afterwards.
#pragma once

#include "platform/display.h"

#include <cstdint>
#include <vector>

struct Presented {
    std::vector<uint8_t> pixels;  // the screen's bytes, pitch by height
    Uint32 ticks;                 // SDL_GetTicks at the present
};

// Every present since the last presented_clear, in order.
const std::vector<Presented>& presented();
void presented_clear();

// The pixel value at (x, y) of a kept frame of a 16-bit screen.
Uint16 presented_pixel(const Display& d, const Presented& p, int x, int y);

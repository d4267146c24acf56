// The fuzz input's layout, shared by the fuzz target and the program that writes its starting
// inputs: a run of 7-byte records, each one frame snapshot held for a number of frames.
//   bytes 0-3  the button word, little-endian
//   bytes 4-5  which of KEYS are held, bit i for KEYS[i], little-endian
//   byte  6    how many frames the snapshot is held: 1 + (byte & 63)
#pragma once

#include <SDL.h>
#include <cstddef>
#include <cstdint>

constexpr size_t RECORD_BYTES = 7;
constexpr int MAX_HOLD = 64;

// The keys the game reads, and two it does not.
constexpr SDLKey KEYS[16] = {
    SDLK_a,  SDLK_z,    SDLK_x,      SDLK_c,     SDLK_4, SDLK_5, SDLK_UP, SDLK_DOWN,
    SDLK_LEFT, SDLK_RIGHT, SDLK_RETURN, SDLK_1, SDLK_2, SDLK_3, SDLK_b, SDLK_SPACE,
};

struct Snapshot {
    uint32_t buttons;
    uint16_t keys;
    int frames;
};

inline Snapshot snapshot_at(const uint8_t* r)
{
    return {static_cast<uint32_t>(r[0] | r[1] << 8 | r[2] << 16) | static_cast<uint32_t>(r[3]) << 24,
            static_cast<uint16_t>(r[4] | r[5] << 8), 1 + (r[6] & (MAX_HOLD - 1))};
}

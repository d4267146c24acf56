// What the end-to-end tests read back from a run: files whole, the preload's log of presents,
// and the pixels of saved screens. Header-only, so that the network tests, which run the desktop
// executable without the handheld's sandbox, read alike.
#pragma once

#include "game/desktop/labels.h"
#include "gfx/layout.h"

#include <SDL.h>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace e2e {

// A file's bytes; empty when it cannot be read.
inline std::string read_file(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes a file whole, its folders made first.
inline void write_file(const std::filesystem::path& p, const std::string& bytes)
{
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// Every present's hash, by frame, from the preload's hash log (KLAVIX_FRAME_HASHES' lines: frame,
// flip, hash); frame 0 is start-up, the splash and a playback's set-up.
using Presents = std::map<long, std::vector<std::string>>;

inline Presents presents(const std::filesystem::path& log)
{
    Presents p;
    std::ifstream in(log);
    long frame, flip;
    std::string hash;
    while (in >> frame >> flip >> hash)
        p[frame].push_back(hash);
    return p;
}

// The RGB of a pixel of a saved screen, as 0xRRGGBB.
inline uint32_t rgb_at(SDL_Surface* s, int x, int y)
{
    SDL_LockSurface(s);
    const Uint8* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
    Uint32 value = 0;
    switch (s->format->BytesPerPixel) {
    case 1: value = *p; break;
    case 2: value = *reinterpret_cast<const Uint16*>(p); break;
    case 3: value = p[0] | (p[1] << 8) | (p[2] << 16); break;
    default: value = *reinterpret_cast<const Uint32*>(p); break;
    }
    SDL_UnlockSurface(s);
    Uint8 r, g, b;
    SDL_GetRGB(value, s->format, &r, &g, &b);
    return (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
}

// Where the playfield's pixel (0, 0) falls on the 320x240 screen.
constexpr int FIELD_ON_SCREEN_X = 34;
constexpr int FIELD_ON_SCREEN_Y = 8;

// A field pixel of a saved screen, whatever whole multiple of the screen the window is.
inline uint32_t field_rgb(SDL_Surface* shot, int x, int y)
{
    const int k = shot->w / 320;
    return rgb_at(shot, (FIELD_ON_SCREEN_X + x) * k, (FIELD_ON_SCREEN_Y + y) * k);
}

// How many pixels two saved screens differ in; -1 when one is missing or their sizes differ.
inline long differing_pixels(SDL_Surface* a, SDL_Surface* b)
{
    if (!a || !b || a->w != b->w || a->h != b->h)
        return -1;
    long n = 0;
    for (int y = 0; y < a->h; ++y)
        for (int x = 0; x < a->w; ++x)
            n += rgb_at(a, x, y) != rgb_at(b, x, y);
    return n;
}

// A text's pixel, its smoothed edges too: every channel well lit (the trails are not).
inline bool light(uint32_t rgb)
{
    return (rgb >> 16 & 0xFF) >= 0xC0 && (rgb >> 8 & 0xFF) >= 0xC0 && (rgb & 0xFF) >= 0xC0;
}

// The bands where the desktop's window says what it shows, in the preload's form ("x0,y0,x1,y1"
// a band, joined by ";"): the one part of a frame a run and its playback draw apart.
inline std::string label_bands()
{
    std::string s;
    for (const PixelBox& b : LABEL_BANDS)
        s += (s.empty() ? "" : ";") + std::to_string(b.x0) + "," + std::to_string(b.y0) + "," + std::to_string(b.x1) +
             "," + std::to_string(b.y1);
    return s;
}

}  // namespace e2e

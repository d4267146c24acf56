// PNG encoding of an 8-bit RGB picture with zlib.
#pragma once

#include <cstdint>
#include <vector>

// A picture of 8-bit red, green and blue bytes per pixel, rows from the top.
struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // width * height * 3 bytes
};

// Returns the picture as the bytes of a PNG file (empty if zlib fails); the same picture always
// gives the same bytes. Called by make_background.
std::vector<uint8_t> png_encode(const RgbPicture& picture);

// PNG files for the tests, written without a compression library: the image data sits in
// stored (uncompressed) deflate blocks, which every PNG reader accepts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The bytes of a w x h 8-bit RGB PNG whose pixel (x, y) has the colour rgb(x, y) (0xRRGGBB).
std::string png_stored(int w, int h, const std::function<uint32_t(int, int)>& rgb);

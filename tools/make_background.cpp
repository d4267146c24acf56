// Makes the game's default background picture: make_background <out.png>
#include "tools/file_out.h"
#include "tools/night_sky.h"
#include "tools/png_encode.h"

#include <cstdio>

// Paints the picture, encodes it in memory and only then writes it, so a failure in the encoder
// leaves an existing output file untouched.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::puts("usage: make_background <out.png>");
        return 1;
    }
    const std::vector<uint8_t> png = png_encode(night_sky());
    // An empty result is how png_encode reports failure.
    if (png.empty()) {
        std::puts("make_background: compression failed");
        return 1;
    }
    if (!write_bytes(argv[1], png))
        return 1;
    std::printf("%s: %dx%d night sky, %zu bytes\n", argv[1], BACKGROUND_W, BACKGROUND_H, png.size());
    return 0;
}

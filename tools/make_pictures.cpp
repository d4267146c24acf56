// Makes the two pictures built into the game, frame.bmp and splash.bmp, in the folder given
// as the only argument. The output depends on nothing but this code, so the committed files
// in assets/ can always be made again byte for byte. From the top of the tree (one line):
//   g++ -std=c++17 -O2 -ffp-contract=off -I. -o make_pictures tools/make_pictures.cpp
//       tools/bmp_file.cpp tools/frame_art.cpp tools/frame_portraits.cpp tools/splash_art.cpp
//       tools/splash_logo.cpp
//   ./make_pictures assets
// A test build has it too, as the target make_pictures. -ffp-contract=off keeps the compiler
// from fusing multiplies and adds, which would change the splash's last bits on machines with
// fused multiply-add. The game's build embeds the committed files instead of running this
// program, because a build for the handheld cannot run a program it has just cross-compiled.
#include "tools/bmp_file.h"
#include "tools/pictures.h"

#include <cstdio>
#include <string>

namespace {

// Pixels per metre written in each header.
constexpr int32_t FRAME_RESOLUTION = 2716;
constexpr int32_t SPLASH_RESOLUTION = 2835;

IndexedPicture frame;
TruePicture splash;

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::puts("usage: make_pictures <output folder>");
        return 2;
    }
    const std::string folder = argv[1];
    paint_frame(frame);
    paint_splash(splash);
    const bool ok = bmp_write_indexed((folder + "/frame.bmp").c_str(), frame, FRAME_RESOLUTION) &&
                    bmp_write_true((folder + "/splash.bmp").c_str(), splash, SPLASH_RESOLUTION);
    return ok ? 0 : 1;
}

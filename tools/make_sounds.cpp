// Makes the game's sound effects, one wave file each, into a folder: make_sounds <folder>
#include "tools/file_out.h"
#include "tools/sound_effects.h"
#include "tools/wav_file.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::puts("usage: make_sounds <folder>");
        return 1;
    }
    for (const SoundEffect& e : sound_effects()) {
        const std::string path = std::string(argv[1]) + "/" + e.file;
        if (!write_bytes(path.c_str(), wav_bytes(e.samples, EFFECT_RATE)))
            return 1;
        std::printf("%s: %.2f s\n", path.c_str(), double(e.samples.size()) / EFFECT_RATE);
    }
    return 0;
}

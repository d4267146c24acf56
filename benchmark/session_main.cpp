// Writes the benchmark's session as a button file: klavix_session <file>
#include "benchmark/session.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::puts("usage: klavix_session <button file>");
        return 2;
    }
    FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::printf("cannot write %s\n", argv[1]);
        return 1;
    }
    for (uint32_t w : session_words()) {
        // The device yields native words; the handheld and this machine are both little-endian.
        const unsigned char bytes[4] = {static_cast<unsigned char>(w), static_cast<unsigned char>(w >> 8),
                                        static_cast<unsigned char>(w >> 16), static_cast<unsigned char>(w >> 24)};
        std::fwrite(bytes, 1, sizeof bytes, f);
    }
    return std::fclose(f) == 0 ? 0 : 1;
}

// Makes the game's music, a four-channel tracker module: make_music <out.mus>
#include "tools/file_out.h"
#include "tools/music_score.h"

#include <cstdio>

// Builds the song from the score tables, lays it out as module bytes and writes them; a mistake in
// the score stops it before the output is touched.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::puts("usage: make_music <out.mus>");
        return 1;
    }
    ModSong song;
    // music_song has already printed the reason.
    if (!music_song(song))
        return 1;
    const std::vector<uint8_t> bytes = mod_bytes(song);
    if (!write_bytes(argv[1], bytes))
        return 1;
    std::printf("%s: %d orders, %.2f s a loop, %zu bytes\n", argv[1], MUSIC_ORDER_COUNT, MUSIC_SECONDS,
                bytes.size());
    return 0;
}

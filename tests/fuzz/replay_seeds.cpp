// Writes the replay fuzzer's starting inputs into a folder: the benchmark's scripted session
// recorded as the game records a run, and its second match as a match's replay begins, from the
// lobby mid-run, each in the present format and in format 1: klavix_fuzz_replay_seeds <folder>
#include "benchmark/session.h"
#include "game/replay/replay.h"
#include "tests/replay_format_one.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool write(const std::string& path, const unsigned char* bytes, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::printf("cannot write %s\n", path.c_str());
        return false;
    }
    std::fwrite(bytes, 1, size, f);
    return std::fclose(f) == 0;
}

// The recording in both formats.
bool write_both(const std::string& path, const Recorder& r, const std::vector<uint32_t>& words)
{
    const std::vector<unsigned char> one = replay_format_one(r.bytes, words);
    return write(path + ".replay", r.bytes, r.used) && write(path + "-format-1.replay", one.data(), one.size());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::puts("usage: klavix_fuzz_replay_seeds <folder>");
        return 2;
    }
    Recorder r;
    if (!recorder_make(&r))
        return 1;
    ReplayHeader h;
    std::memset(h.version, 0, sizeof h.version);
    h.profile = PROFILE_HANDHELD;
    h.level[0] = h.level[1] = SEAT_PERSON;
    h.variant[0] = h.variant[1] = 0;
    h.frames = 0;
    h.start.game = GameState();
    h.start.drift = Drift();
    h.start.frame_counter = 0;
    const std::vector<uint32_t> words = session_words();
    recorder_begin(&r, h);
    for (uint32_t w : words)
        recorder_add(&r, w);
    recorder_close(&r);
    bool ok = write_both(std::string(argv[1]) + "/session", r, words);

    // Mid-run: the base layer drawn, the last match's lives on the panels, both chosen.
    h.start.frame_counter = 2;
    h.start.game.lives[PIM] = 0;
    h.start.game.lives[DRAXEL] = 4;
    h.start.game.lost[PIM] = 1;
    h.start.game.scheme[PIM] = SCHEME_ROTATE;
    h.start.game.scheme[DRAXEL] = SCHEME_NORMAL;
    recorder_begin(&r, h);
    const std::vector<uint32_t> match(words.begin() + words.size() / 3, words.end());
    for (uint32_t w : match)
        recorder_add(&r, w);
    recorder_close(&r);
    ok = write_both(std::string(argv[1]) + "/match", r, match) && ok;
    std::free(r.bytes);
    return ok ? 0 : 1;
}

// Writes the fuzzer's starting inputs into a folder: the benchmark's scripted session (three
// whole matches), so that fuzzing begins deep in the game: klavix_fuzz_corpus <folder>
#include "benchmark/session.h"
#include "frame_input.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The session as records: each run of equal words becomes records of at most MAX_HOLD frames.
std::vector<uint8_t> as_records(const std::vector<uint32_t>& words)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i < words.size();) {
        size_t run = 1;
        while (i + run < words.size() && words[i + run] == words[i] && run < MAX_HOLD)
            ++run;
        const uint32_t w = words[i];
        const uint8_t record[RECORD_BYTES] = {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8),
                                              static_cast<uint8_t>(w >> 16), static_cast<uint8_t>(w >> 24),
                                              0, 0, static_cast<uint8_t>(run - 1)};
        out.insert(out.end(), record, record + RECORD_BYTES);
        i += run;
    }
    return out;
}

bool write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::printf("cannot write %s\n", path.c_str());
        return false;
    }
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::puts("usage: klavix_fuzz_corpus <folder>");
        return 2;
    }
    std::vector<uint32_t> words = session_words();
    words.pop_back();  // not the quit chord: the fuzzer goes on from the lobby
    return write(std::string(argv[1]) + "/session", as_records(words)) ? 0 : 1;
}

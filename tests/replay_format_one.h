// Replays in formats 1 and 2, which players keep. Format 1, as the game wrote it before format 2: the header, then per run of equal
// snapshots its length and the snapshot XOR the run's before (0 before the first), each an
// unsigned LEB128 number. Players keep such files; the tests and the fuzzer's first inputs make
// them from a header of the present format.
#pragma once

#include "game/replay/replay.h"

#include <cstdint>
#include <vector>

inline std::vector<unsigned char> replay_format_one(const unsigned char* header, const std::vector<uint32_t>& snapshots)
{
    std::vector<unsigned char> b(header, header + REPLAY_OLD_HEADER_BYTES);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    put32(8, 1);
    put32(48, static_cast<uint32_t>(snapshots.size()));
    auto number = [&](uint32_t v) {
        for (; v >= 0x80; v >>= 7)
            b.push_back(static_cast<unsigned char>(v | 0x80));
        b.push_back(static_cast<unsigned char>(v));
    };
    uint32_t before = 0;
    for (size_t i = 0; i < snapshots.size();) {
        size_t j = i;
        while (j < snapshots.size() && snapshots[j] == snapshots[i])
            ++j;
        number(static_cast<uint32_t>(j - i));
        number(snapshots[i] ^ before);
        before = snapshots[i];
        i = j;
    }
    return b;
}

// Replays in format 2, as the game wrote them before the score and colours joined the header:
// the present format's frames behind the shorter header.
inline std::vector<unsigned char> replay_format_two(const std::vector<unsigned char>& present)
{
    std::vector<unsigned char> b(present.begin(), present.begin() + REPLAY_OLD_HEADER_BYTES);
    b[8] = 2;
    b.insert(b.end(), present.begin() + REPLAY_HEADER_BYTES, present.end());
    return b;
}

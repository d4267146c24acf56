// Little-endian words and the one hash, for everything that writes the game's numbers out
// (replays, the network's packets) or compares them (the state's hash): the same bytes on every
// machine, whatever its own order or alignment.
#pragma once

#include <stdint.h>

// Writes v at p, low byte first. Called by the replay's header and the network's packets.
inline void le32_put(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Reads the word le32_put wrote. Called by the replay's header and the network's packets.
inline uint32_t le32_get(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// FNV-1a over 32 bits: where a hash begins.
static const uint32_t HASH_START = 2166136261u;

// Adds a word's four bytes, low byte first, to a FNV-1a hash. Called for the state's hash, the
// rules' hash of the handshake and the hash of a match's recorded snapshots.
inline uint32_t hash_word(uint32_t h, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        h ^= (v >> (8 * i)) & 0xFFu;
        h *= 16777619u;
    }
    return h;
}

// Wave files of 16-bit mono PCM, the plainest form every sound library loads.
#pragma once

#include <cstdint>
#include <vector>

constexpr int WAV_HEADER_BYTES = 44;  // RIFF, fmt and data headers with no extra fields

// The file's bytes: the three headers, then the samples little-endian. Called by make_sounds.
std::vector<uint8_t> wav_bytes(const std::vector<int16_t>& samples, int rate);

// Wave files of 16-bit mono PCM.
#include "tools/wav_file.h"

namespace {

void put(std::vector<uint8_t>& b, const char* four)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(four[i]));
}

// Little-endian whatever the machine's order, so that every build makes the same bytes.
void put_le(std::vector<uint8_t>& b, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> wav_bytes(const std::vector<int16_t>& samples, int rate)
{
    constexpr int CHANNELS = 1, BYTES_PER_SAMPLE = 2;
    const uint32_t data_bytes = static_cast<uint32_t>(samples.size() * BYTES_PER_SAMPLE);
    std::vector<uint8_t> b;
    b.reserve(WAV_HEADER_BYTES + data_bytes);
    put(b, "RIFF");
    put_le(b, WAV_HEADER_BYTES - 8 + data_bytes, 4);
    put(b, "WAVE");
    put(b, "fmt ");
    put_le(b, 16, 4);  // the PCM format's fields alone
    put_le(b, 1, 2);   // PCM
    put_le(b, CHANNELS, 2);
    put_le(b, static_cast<uint32_t>(rate), 4);
    put_le(b, static_cast<uint32_t>(rate * CHANNELS * BYTES_PER_SAMPLE), 4);
    put_le(b, CHANNELS * BYTES_PER_SAMPLE, 2);
    put_le(b, 8 * BYTES_PER_SAMPLE, 2);
    put(b, "data");
    put_le(b, data_bytes, 4);
    for (int16_t s : samples)
        put_le(b, static_cast<uint16_t>(s), 2);
    return b;
}

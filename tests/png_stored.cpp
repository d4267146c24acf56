// PNG files for the tests, with stored deflate blocks.
#include "png_stored.h"

#include <algorithm>

namespace {

// Most significant byte first, as PNG's lengths, sizes and checksums and zlib's Adler-32 are
// stored: 0x01020304 gives 01 02 03 04.
void put32(std::string& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

uint32_t crc32(const std::string& bytes, size_t from)
{
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = from; i < bytes.size(); ++i) {
        c ^= static_cast<uint8_t>(bytes[i]);
        // Subtracting the low bit from 0 gives a mask of all ones or all zeros, so the polynomial
        // is applied only when the bit shifted out was 1.
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

void chunk(std::string& png, const char* type, const std::string& data)
{
    put32(png, static_cast<uint32_t>(data.size()));
    // The CRC covers the type and the data but not the length, so it starts after the length just
    // written.
    const size_t start = png.size();
    png += type;
    png += data;
    put32(png, crc32(png, start));
}

// A zlib stream of stored blocks of at most 65535 bytes, then the Adler-32 of the data.
std::string zlib_stored(const std::string& raw)
{
    constexpr size_t BLOCK = 65535;
    std::string z = "\x78\x01";
    size_t at = 0;
    // The body runs once even for empty data, since the stream needs a last block; 120200 bytes
    // give blocks of 65535 and 54665.
    do {
        const size_t n = std::min(BLOCK, raw.size() - at);
        z.push_back(at + n == raw.size() ? 1 : 0);  // 1: the last block
        // The length, then its 16-bit complement, both low byte first, unlike put32: 65535 gives
        // FF FF 00 00.
        for (size_t v : {n, ~n & 0xFFFF}) {
            z.push_back(static_cast<char>(v & 0xFF));
            z.push_back(static_cast<char>((v >> 8) & 0xFF));
        }
        z.append(raw, at, n);
        at += n;
    } while (at < raw.size());
    uint32_t a = 1, b = 0;
    for (char ch : raw) {
        a = (a + static_cast<uint8_t>(ch)) % 65521;
        b = (b + a) % 65521;
    }
    put32(z, b << 16 | a);
    return z;
}

}  // namespace

std::string png_stored(int w, int h, const std::function<uint32_t(int, int)>& rgb)
{
    std::string raw;
    raw.reserve(static_cast<size_t>(h) * (1 + 3 * static_cast<size_t>(w)));
    for (int y = 0; y < h; ++y) {
        raw.push_back(0);  // no row filter
        for (int x = 0; x < w; ++x) {
            const uint32_t c = rgb(x, y);
            for (int shift : {16, 8, 0})
                raw.push_back(static_cast<char>((c >> shift) & 0xFF));
        }
    }
    std::string header;
    put32(header, static_cast<uint32_t>(w));
    put32(header, static_cast<uint32_t>(h));
    // The explicit length keeps the zero bytes, at which a plain literal would end.
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace

    std::string png = "\x89PNG\r\n\x1a\n";
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", zlib_stored(raw));
    chunk(png, "IEND", "");
    return png;
}

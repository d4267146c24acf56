// Writing uncompressed Windows BMP files.
#include "tools/bmp_file.h"

#include <cstdio>
#include <vector>

namespace {

// Builds a complete BMP image in a byte vector, then writes it to disk in one go. Both writers
// begin with the headers, which state the sizes and the pixel offset in advance, so the palette
// and padded rows appended afterwards must match those figures exactly.
constexpr uint32_t FILE_HEADER_SIZE = 14;
constexpr uint32_t INFO_HEADER_SIZE = 40;

void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// Low half first, so the bytes come out little-endian on any host: 0x436 becomes 36 04 00 00.
void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Rows are padded to whole 32-bit words.
uint32_t row_bytes(int bits)
{
    // Rounds the bits up to 32-bit words: 5 pixels at 24 bits are 120 bits, so 4 words or 16
    // bytes, one of them padding.
    return (static_cast<uint32_t>(PICTURE_W) * bits + 31) / 32 * 4;
}

// Both headers; the palette and the pixels follow.
std::vector<uint8_t> headers(int bits, int colours, int32_t ppm)
{
    const uint32_t image = row_bytes(bits) * PICTURE_H;
    // Each palette entry takes 4 bytes: 256 colours put the pixels at byte 1078, none at byte 54.
    const uint32_t offset = FILE_HEADER_SIZE + INFO_HEADER_SIZE + 4 * static_cast<uint32_t>(colours);
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    put32(out, offset + image);
    put16(out, 0);
    put16(out, 0);
    put32(out, offset);
    put32(out, INFO_HEADER_SIZE);
    put32(out, PICTURE_W);
    put32(out, PICTURE_H);  // positive: the bottom row comes first
    put16(out, 1);
    put16(out, static_cast<uint32_t>(bits));
    put32(out, 0);  // no compression
    put32(out, image);
    put32(out, static_cast<uint32_t>(ppm));
    put32(out, static_cast<uint32_t>(ppm));
    put32(out, static_cast<uint32_t>(colours));
    put32(out, static_cast<uint32_t>(colours));
    return out;
}

bool write_all(const char* path, const std::vector<uint8_t>& bytes)
{
    std::FILE* f = std::fopen(path, "wb");
    bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Buffered data may fail to reach the disk until the close, so its result counts too; the file
    // is closed even after a short write.
    if (f && std::fclose(f) != 0)
        ok = false;
    if (!ok) {
        char line[512];
        std::snprintf(line, sizeof line, "could not write %s", path);
        std::puts(line);
    }
    return ok;
}

}  // namespace

bool bmp_write_indexed(const char* path, const IndexedPicture& p, int32_t pixels_per_metre)
{
    std::vector<uint8_t> out = headers(8, p.colours, pixels_per_metre);
    for (int i = 0; i < p.colours; ++i) {
        // Palette entries are stored blue first, with a zero fourth byte.
        out.push_back(p.palette[i].b);
        out.push_back(p.palette[i].g);
        out.push_back(p.palette[i].r);
        out.push_back(0);
    }
    for (int y = PICTURE_H - 1; y >= 0; --y) {
        out.insert(out.end(), p.index[y], p.index[y] + PICTURE_W);
        out.resize(out.size() + row_bytes(8) - PICTURE_W, 0);
    }
    return write_all(path, out);
}

bool bmp_write_true(const char* path, const TruePicture& p, int32_t pixels_per_metre)
{
    std::vector<uint8_t> out = headers(24, 0, pixels_per_metre);
    for (int y = PICTURE_H - 1; y >= 0; --y) {
        for (int x = 0; x < PICTURE_W; ++x) {
            out.push_back(p.pixel[y][x].b);
            out.push_back(p.pixel[y][x].g);
            out.push_back(p.pixel[y][x].r);
        }
        // Pads with zeros to the row length the headers assumed; without this, later rows would be
        // skewed.
        out.resize(out.size() + row_bytes(24) - 3 * PICTURE_W, 0);
    }
    return write_all(path, out);
}

// PNG encoding: per-row filter choice, one zlib stream, the four chunks a plain picture needs.
#include "tools/png_encode.h"

#include <cstdlib>
#include <zlib.h>

namespace {

constexpr uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr int BYTES_PER_PIXEL = 3;
constexpr uint8_t COLOUR_TYPE_RGB = 2;
constexpr int FILTER_COUNT = 5;  // none, sub, up, average, Paeth

void put_u32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

void put_chunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data)
{
    put_u32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // The checksum covers the type and the data, not the length.
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    put_u32(out, static_cast<uint32_t>(crc));
}

int paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

// One row filtered with the given filter; above is null for the top row.
void filter_row(int filter, const uint8_t* row, const uint8_t* above, int n, uint8_t* out)
{
    for (int i = 0; i < n; ++i) {
        const int a = i >= BYTES_PER_PIXEL ? row[i - BYTES_PER_PIXEL] : 0;
        const int b = above ? above[i] : 0;
        const int c = (above && i >= BYTES_PER_PIXEL) ? above[i - BYTES_PER_PIXEL] : 0;
        int predicted = 0;
        switch (filter) {
        case 1: predicted = a; break;
        case 2: predicted = b; break;
        case 3: predicted = (a + b) / 2; break;
        case 4: predicted = paeth(a, b, c); break;
        default: break;
        }
        out[i] = static_cast<uint8_t>(row[i] - predicted);
    }
}

// Filtered scanlines, each row with the filter whose output has the smallest sum of
// magnitudes: the usual choice, and it keeps smooth gradients small after deflate.
std::vector<uint8_t> filtered_scanlines(const RgbPicture& picture)
{
    const int n = picture.width * BYTES_PER_PIXEL;
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(picture.height) * (n + 1));
    std::vector<uint8_t> trial(n), best(n);
    for (int y = 0; y < picture.height; ++y) {
        const uint8_t* row = picture.rgb.data() + static_cast<size_t>(y) * n;
        const uint8_t* above = y > 0 ? row - n : nullptr;
        long best_cost = -1;
        int best_filter = 0;
        for (int f = 0; f < FILTER_COUNT; ++f) {
            filter_row(f, row, above, n, trial.data());
            long cost = 0;
            for (uint8_t v : trial)
                cost += v < 128 ? v : 256 - v;
            if (best_cost < 0 || cost < best_cost) {
                best_cost = cost;
                best_filter = f;
                best.swap(trial);
            }
        }
        out.push_back(static_cast<uint8_t>(best_filter));
        out.insert(out.end(), best.begin(), best.end());
    }
    return out;
}

}  // namespace

std::vector<uint8_t> png_encode(const RgbPicture& picture)
{
    const std::vector<uint8_t> raw = filtered_scanlines(picture);
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packed_size);
    if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        return {};
    packed.resize(packed_size);

    std::vector<uint8_t> header;
    put_u32(header, static_cast<uint32_t>(picture.width));
    put_u32(header, static_cast<uint32_t>(picture.height));
    header.push_back(8);  // bits per channel
    header.push_back(COLOUR_TYPE_RGB);
    header.push_back(0);  // deflate
    header.push_back(0);  // adaptive filtering
    header.push_back(0);  // not interlaced

    std::vector<uint8_t> png(PNG_SIGNATURE, PNG_SIGNATURE + sizeof PNG_SIGNATURE);
    put_chunk(png, "IHDR", header);
    put_chunk(png, "IDAT", packed);
    put_chunk(png, "IEND", {});
    return png;
}

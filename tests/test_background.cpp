// Loading the background picture from real files, good and bad: each gives a 16-bit surface of
// the picture's size, or no background and one line on standard output.
#include "gfx/layers.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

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
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

void chunk(std::string& png, const char* type, const std::string& data)
{
    put32(png, static_cast<uint32_t>(data.size()));
    const size_t start = png.size();
    png += type;
    png += data;
    put32(png, crc32(png, start));
}

// A PNG file of 8-bit RGB pixels; the image data is stored in uncompressed deflate blocks, so
// the test needs no compression library.
std::string png_file(int w, int h, uint32_t rgb = 0x406080)
{
    std::string raw;
    for (int y = 0; y < h; ++y) {
        raw.push_back(0);  // no row filter
        for (int x = 0; x < w; ++x)
            for (int shift : {16, 8, 0})
                raw.push_back(static_cast<char>((rgb >> shift) & 0xFF));
    }
    std::string z = "\x78\x01";
    for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        z.push_back(at + n >= raw.size() ? 1 : 0);  // last block?
        z.push_back(static_cast<char>(n & 0xFF));
        z.push_back(static_cast<char>(n >> 8));
        z.push_back(static_cast<char>(~n & 0xFF));
        z.push_back(static_cast<char>((~n >> 8) & 0xFF));
        z += raw.substr(at, n);
    }
    uint32_t a = 1, b = 0;
    for (char ch : raw) {
        a = (a + static_cast<uint8_t>(ch)) % 65521;
        b = (b + a) % 65521;
    }
    put32(z, b << 16 | a);

    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    put32(header, static_cast<uint32_t>(w));
    put32(header, static_cast<uint32_t>(h));
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", "");
    return png;
}

class Background : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "klavix-background-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Loads the file (none when bytes is empty of value) and returns the surface and the output.
    SDL_Surface* load(const std::optional<std::string>& bytes, std::string* out) const
    {
        const fs::path path = dir / "background.png";
        if (bytes)
            std::ofstream(path, std::ios::binary) << *bytes;
        testing::internal::CaptureStdout();
        SDL_Surface* s = background_load(path.c_str());
        *out = testing::internal::GetCapturedStdout();
        fs::remove(path);
        return s;
    }

    fs::path dir;
};

const std::string FAILED = "failed to load background.png - ignoring\n";

TEST_F(Background, EveryFileGivesASurfaceOrOneLine)
{
    struct Case {
        const char* name;
        std::function<std::optional<std::string>()> file;
        int w, h;  // 0: no background
    };
    const std::string good = png_file(320, 240);
    const Case cases[] = {
        {"missing", [] { return std::nullopt; }, 0, 0},
        {"empty", [] { return std::string(); }, 0, 0},
        {"truncated", [&] { return good.substr(0, good.size() / 2); }, 0, 0},
        {"only the signature", [&] { return good.substr(0, 8); }, 0, 0},
        {"not a picture", [] { return std::string("this is not a picture\n"); }, 0, 0},
        {"damaged header checksum", [&] { std::string s = good; s[29] ^= 0x55; return s; }, 0, 0},
        {"1x1", [] { return png_file(1, 1); }, 1, 1},
        {"exactly the window, 252x224", [] { return png_file(252, 224); }, 252, 224},
        {"253 wide", [] { return png_file(253, 224); }, 253, 224},
        {"320x240", [&] { return good; }, 320, 240},
        {"widest SDL accepts, 16383", [] { return png_file(16383, 2); }, 16383, 2},
        {"wider than SDL accepts, 16384", [] { return png_file(16384, 2); }, 0, 0},
        {"tallest whose drift fits a rectangle", [] { return png_file(2, WINDOW_H + MAX_DRIFT); }, 2, WINDOW_H + MAX_DRIFT},
        {"one row taller than that", [] { return png_file(2, WINDOW_H + MAX_DRIFT + 1); }, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        SDL_Surface* s = load(c.file(), &out);
        if (c.w == 0) {
            EXPECT_EQ(s, nullptr);
            EXPECT_EQ(out, FAILED);
        } else {
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(out, "");
            EXPECT_EQ(s->w, c.w);
            EXPECT_EQ(s->h, c.h);
            EXPECT_EQ(s->format->BitsPerPixel, 16) << "converted once to the screen's depth";
        }
        SDL_FreeSurface(s);
    }
}

TEST_F(Background, ColoursSurviveTheConversion)
{
    for (uint32_t rgb : {0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFFFFu, 0x000000u}) {
        std::string out;
        SDL_Surface* s = load(png_file(3, 2, rgb), &out);
        ASSERT_NE(s, nullptr);
        const Uint16 want = static_cast<Uint16>(SDL_MapRGB(s->format, rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF));
        EXPECT_EQ(static_cast<const Uint16*>(s->pixels)[s->pitch / 2 + 2], want) << std::hex << rgb;
        SDL_FreeSurface(s);
    }
}

}  // namespace

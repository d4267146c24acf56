// Loading the background picture from real files, good and bad: each gives a 16-bit surface of
// the picture's size, or no background and one line on standard output.
#include "gfx/layers.h"
#include "png_stored.h"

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

// A PNG of one colour.
std::string png_file(int w, int h, uint32_t rgb = 0x406080)
{
    return png_stored(w, h, [rgb](int, int) { return rgb; });
}

// Each test gets a folder of its own, which load() fills with one file at a time. TearDown deletes
// the folder even when a test stops at a failed ASSERT.
class Background : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so the path has to sit in a writable
        // string.
        std::string pattern = (fs::temp_directory_path() / "klavix-background-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Writes the file (none when bytes holds no value), loads it, and returns the surface and
    // what was printed.
    SDL_Surface* load(const std::optional<std::string>& bytes, std::string* out) const
    {
        const fs::path path = dir / "background.png";
        // The stream is a temporary that closes at the end of this statement, so the bytes are on
        // disk before the loader opens the file.
        if (bytes)
            std::ofstream(path, std::ios::binary) << *bytes;
        testing::internal::CaptureStdout();
        // The surface passes to the caller, which has to free it.
        SDL_Surface* s = background_load(path.c_str());
        *out = testing::internal::GetCapturedStdout();
        // Without this, a later case with no bytes would load the picture left by the one before.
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
    // A PNG starts with an 8-byte signature, then the header chunk: 4 bytes of length, 4 of type
    // and 13 of data. Its checksum therefore starts at 8 + 4 + 4 + 13 = 29, the byte the damaged
    // case flips.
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
        // Failed loads arrive here with a null pointer, which SDL_FreeSurface ignores.
        SDL_FreeSurface(s);
    }
}

TEST_F(Background, ColoursSurviveTheConversion)
{
    for (uint32_t rgb : {0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFFFFu, 0x000000u}) {
        std::string out;
        SDL_Surface* s = load(png_file(3, 2, rgb), &out);
        ASSERT_NE(s, nullptr);
        // The expected value is packed with the surface's own format, so the test assumes no
        // particular 16-bit layout.
        const Uint16 want = static_cast<Uint16>(SDL_MapRGB(s->format, rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF));
        // The pitch counts bytes and may include padding, so half of it is one row in pixels. With
        // a pitch of 8 the index is 4 + 2 = 6: second row, third column, the picture's last pixel.
        EXPECT_EQ(static_cast<const Uint16*>(s->pixels)[s->pitch / 2 + 2], want) << std::hex << rgb;
        SDL_FreeSurface(s);
    }
}

}  // namespace

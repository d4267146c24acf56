// The desktop icon as the icon tool paints it for each installed size: crisp, both trails
// readable and apart, and the tool's failures reported in one line.
#include "run_command.h"
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const int SIZES[] = {16, 32, 48, 64, 128, 256};

// The game's trail colours and the heads that end them.
const Uint32 PIM = 0x00FF00, DRAXEL = 0xFFFF00, HEAD = 0xFFFFFF;
// Painted in flat colours; a picture resampled from another size blends them into dozens.
const size_t MAX_COLOURS = 8;

// A file name in the temporary folder of this process's own, since test runs of other build trees
// may share that folder.
std::string scratch(const std::string& name)
{
    return ::testing::TempDir() + "klavix-" + std::to_string(getpid()) + "-" + name;
}

// The icon as 0xRRGGBB values, row by row.
struct Icon {
    int size = 0;
    std::vector<Uint32> rgb;
    Uint32 at(int x, int y) const
    {
        return x < 0 || y < 0 || x >= size || y >= size ? 0 : rgb[static_cast<size_t>(y) * size + x];
    }
};

void paint(int size, Icon& icon)
{
    const std::string path = scratch("icon-" + std::to_string(size) + ".png");
    std::string out;
    ASSERT_EQ(run(std::string("'") + MAKE_ICON_TOOL + "' " + std::to_string(size) + " '" + path + "'", &out), 0)
        << out;
    SDL_Surface* picture = IMG_Load(path.c_str());
    std::remove(path.c_str());
    ASSERT_NE(picture, nullptr) << IMG_GetError();
    ASSERT_EQ(picture->w, size);
    ASSERT_EQ(picture->h, size);
    icon.size = size;
    SDL_LockSurface(picture);
    const int bytes = picture->format->BytesPerPixel;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const Uint8* p = static_cast<Uint8*>(picture->pixels) + y * picture->pitch + x * bytes;
            Uint32 value = 0;
            for (int i = 0; i < bytes; ++i)
                value |= Uint32(p[i]) << (8 * i);
            Uint8 r, g, b;
            SDL_GetRGB(value, picture->format, &r, &g, &b);
            icon.rgb.push_back(Uint32(r) << 16 | Uint32(g) << 8 | b);
        }
    SDL_UnlockSurface(picture);
    SDL_FreeSurface(picture);
}

bool is_trail(Uint32 c) { return c == PIM || c == DRAXEL || c == HEAD; }

// Heads that border both trail colours. A head ends one trail, so it borders that trail's
// colour and never the other's.
int heads_between_trails(const Icon& icon)
{
    std::vector<bool> seen(icon.rgb.size(), false);
    int between = 0;
    for (int y0 = 0; y0 < icon.size; ++y0)
        for (int x0 = 0; x0 < icon.size; ++x0) {
            if (icon.at(x0, y0) != HEAD || seen[static_cast<size_t>(y0) * icon.size + x0])
                continue;
            bool borders_pim = false, borders_draxel = false;
            std::vector<std::pair<int, int>> todo = {{x0, y0}};
            seen[static_cast<size_t>(y0) * icon.size + x0] = true;
            while (!todo.empty()) {
                const auto [x, y] = todo.back();
                todo.pop_back();
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const Uint32 c = icon.at(x + dx, y + dy);
                        borders_pim = borders_pim || c == PIM;
                        borders_draxel = borders_draxel || c == DRAXEL;
                        if (c == HEAD && !seen[static_cast<size_t>(y + dy) * icon.size + x + dx]) {
                            seen[static_cast<size_t>(y + dy) * icon.size + x + dx] = true;
                            todo.push_back({x + dx, y + dy});
                        }
                    }
            }
            between += borders_pim && borders_draxel;
        }
    return between;
}

TEST(Icon, EverySizeIsCrispWithBothTrailsThickAndApart)
{
    for (int size : SIZES) {
        SCOPED_TRACE(std::to_string(size) + " px");
        Icon icon;
        ASSERT_NO_FATAL_FAILURE(paint(size, icon));
        const std::set<Uint32> colours(icon.rgb.begin(), icon.rgb.end());
        EXPECT_LE(colours.size(), MAX_COLOURS) << "blended colours: resampled rather than painted";
        EXPECT_EQ(colours.count(PIM), 1u) << "no green trail";
        EXPECT_EQ(colours.count(DRAXEL), 1u) << "no yellow trail";
        EXPECT_EQ(colours.count(HEAD), 1u) << "no white head";

        int thin = 0, touching = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const Uint32 c = icon.at(x, y);
                if (c != PIM && c != DRAXEL)
                    continue;
                // Some 2x2 square of trail around the pixel: no stroke is a single pixel wide.
                bool in_square = false;
                for (int dy = -1; dy <= 0; ++dy)
                    for (int dx = -1; dx <= 0; ++dx)
                        in_square = in_square ||
                                    (is_trail(icon.at(x + dx, y + dy)) && is_trail(icon.at(x + dx + 1, y + dy)) &&
                                     is_trail(icon.at(x + dx, y + dy + 1)) && is_trail(icon.at(x + dx + 1, y + dy + 1)));
                thin += !in_square;
                const Uint32 other = c == PIM ? DRAXEL : PIM;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        touching += icon.at(x + dx, y + dy) == other;
            }
        EXPECT_EQ(thin, 0) << "trail pixels on a stroke one pixel wide";
        EXPECT_EQ(touching, 0) << "the green and yellow trails touch";
        EXPECT_EQ(heads_between_trails(icon), 0) << "a head runs into the other trail";
        // The frame all around: no trail runs off the icon's edge.
        for (int i = 0; i < size; ++i)
            ASSERT_TRUE(!is_trail(icon.at(i, 0)) && !is_trail(icon.at(i, size - 1)) && !is_trail(icon.at(0, i)) &&
                        !is_trail(icon.at(size - 1, i)))
                << "a trail on the edge at " << i;
    }
}

TEST(Icon, ToolReportsAnUnknownSizeOrAFileItCannotWriteInOneLine)
{
    std::string out;
    EXPECT_EQ(run(std::string("'") + MAKE_ICON_TOOL + "' 20 '" + scratch("icon-20.png") + "'", &out), 1);
    EXPECT_EQ(out.find("usage:"), 0u) << out;
    EXPECT_EQ(run(std::string("'") + MAKE_ICON_TOOL + "'", &out), 1);
    EXPECT_EQ(out.find("usage:"), 0u) << out;

    const std::string nowhere = scratch("no-such-folder/klavix.png");
    EXPECT_EQ(run(std::string("'") + MAKE_ICON_TOOL + "' 32 '" + nowhere + "'", &out), 1);
    EXPECT_EQ(out, "cannot create " + nowhere + "\n");
}

}  // namespace

// The side panels on a 16-bit off-screen screen whose presents are kept: the lives bars, one
// marker per life, drawn before each of the two presents.
#include "gfx/layers.h"
#include "recording_display.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

constexpr Uint32 WHITE = 0xFFFFFF, BLACK = 0x000000, GREEN = 0x00FF00, YELLOW = 0xFFFF00, BLUE = 0x0000FF;
constexpr Uint32 FILL[2] = {GREEN, YELLOW};
constexpr const char* WHO[2] = {"pim", "draxel"};

class Panels : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(display_open(&d));
        SDL_FillRect(d.screen, nullptr, rgb(BLUE));  // anything drawn outside the bars shows
        presented_clear();
    }

    void TearDown() override { SDL_FreeSurface(d.screen); }

    Uint16 rgb(Uint32 c) const { return static_cast<Uint16>(SDL_MapRGB(d.screen->format, c >> 16, (c >> 8) & 0xFF, c & 0xFF)); }

    // Pixels of the box in present k (the live screen for k < 0) that are not colour c.
    int not_colour(int k, const PixelBox& b, Uint32 c) const
    {
        int bad = 0;
        for (int y = b.y0; y <= b.y1; ++y)
            for (int x = b.x0; x <= b.x1; ++x) {
                const Uint16 v = k < 0 ? static_cast<const Uint16*>(d.screen->pixels)[y * d.screen->pitch / 2 + x]
                                       : presented_pixel(d, presented()[static_cast<size_t>(k)], x, y);
                bad += v != rgb(c);
            }
        return bad;
    }

    // A lives marker with its top-left corner at (x, y): black outline, fill in the trail colour.
    int marker_faults(int k, int x, int y, Uint32 fill) const
    {
        const int e = MARKER_SIZE - 1;
        return not_colour(k, {x, y, x + e, y}, BLACK) + not_colour(k, {x, y + e, x + e, y + e}, BLACK) +
               not_colour(k, {x, y + 1, x, y + e - 1}, BLACK) + not_colour(k, {x + e, y + 1, x + e, y + e - 1}, BLACK) +
               not_colour(k, {x + 1, y + 1, x + e - 1, y + e - 1}, fill);
    }

    // Where marker i of a player lies: pim's run down from the top of the left bar, draxel's up
    // from the bottom of the right bar.
    static int marker_y(int player, int i) { return player == 0 ? 53 + 10 * i : 181 - 10 * i; }

    // Everything of the bar that is not one of the first `markers` markers is white.
    int bar_faults(int k, int player, int markers) const
    {
        const PixelBox& bar = LIVES_BAR[player];
        int bad = 0;
        for (int y = bar.y0; y <= bar.y1; ++y) {
            bool in_marker = false;
            for (int i = 0; i < markers; ++i)
                in_marker = in_marker || (y >= marker_y(player, i) && y < marker_y(player, i) + MARKER_SIZE);
            const PixelBox row = {in_marker ? bar.x0 + MARKER_SIZE : bar.x0, y, bar.x1, y};
            bad += not_colour(k, row, WHITE);
        }
        return bad;
    }

    // The ring of pixels just outside both bars still shows what was there before.
    int outside_faults(int k) const
    {
        int bad = 0;
        for (const PixelBox& b : LIVES_BAR)
            bad += not_colour(k, {b.x0 - 1, b.y0 - 1, b.x1 + 1, b.y0 - 1}, BLUE) +
                   not_colour(k, {b.x0 - 1, b.y1 + 1, b.x1 + 1, b.y1 + 1}, BLUE) +
                   not_colour(k, {b.x0 - 1, b.y0, b.x0 - 1, b.y1}, BLUE) +
                   not_colour(k, {b.x1 + 1, b.y0, b.x1 + 1, b.y1}, BLUE);
        return bad;
    }

    // Checks both presents of the last side_panels call against the lives shown.
    void expect_lives(const int32_t lives[2])
    {
        ASSERT_GE(presented().size(), 2u);
        const int last = static_cast<int>(presented().size()) - 1;
        for (int k : {last - 1, last}) {
            SCOPED_TRACE("present " + std::to_string(k + 1));
            for (int p = 0; p < 2; ++p) {
                const int markers = lives[p] > 0 ? lives[p] : 0;
                for (int i = 0; i < markers; ++i)
                    EXPECT_EQ(marker_faults(k, LIVES_BAR[p].x0, marker_y(p, i), FILL[p]), 0)
                        << WHO[p] << "'s lives marker " << i << " at y " << marker_y(p, i);
                EXPECT_EQ(bar_faults(k, p, markers), 0) << WHO[p] << "'s bar is not white around its markers";
            }
            EXPECT_EQ(outside_faults(k), 0) << "the panels drew outside the bars";
        }
    }

    Display d;
};

TEST_F(Panels, MatchStartShowsSevenMarkersEachInBothBuffers)
{
    const int32_t lives[2] = {7, 7};
    side_panels(&d, lives);
    EXPECT_EQ(d.presents, 2);
    expect_lives(lives);
    // Seven markers fill a bar: pim's reach its foot, draxel's its top; the right column stays white.
    EXPECT_EQ(marker_faults(-1, 14, 113, GREEN), 0) << "pim's last marker";
    EXPECT_EQ(marker_faults(-1, 301, 121, YELLOW), 0) << "draxel's last marker";
    EXPECT_EQ(not_colour(-1, {20, 53, 20, 118}, WHITE), 0) << "pim's bar, right column";
    EXPECT_EQ(not_colour(-1, {307, 121, 307, 186}, WHITE), 0) << "draxel's bar, right column";
}

TEST_F(Panels, CrashThatCostsPimALifeClearsHisLastMarker)
{
    const int32_t start[2] = {7, 7};
    side_panels(&d, start);
    const int32_t after[2] = {6, 7};
    side_panels(&d, after);
    EXPECT_EQ(d.presents, 4);
    expect_lives(after);
    EXPECT_EQ(not_colour(-1, {14, 113, 20, 118}, WHITE), 0) << "the marker at y 113 is gone";
}

TEST_F(Panels, NoLivesLeaveEmptyWhiteBars)
{
    const int32_t full[2] = {7, 7};
    const int32_t cases[][2] = {{0, 0}, {-1, -7}, {0, 3}, {5, -2}, {1, 1}};
    for (const auto& lives : cases) {
        SCOPED_TRACE(std::to_string(lives[0]) + " and " + std::to_string(lives[1]) + " lives");
        side_panels(&d, full);
        side_panels(&d, lives);
        expect_lives(lives);
    }
}

// Lives from a damaged replay or a peer draw at most a full bar, and none below none: a count of
// billions would otherwise hold the frame for hours.
TEST_F(Panels, LivesBeyondAMatchDrawAFullBarAtMostAndPromptly)
{
    for (const PixelBox& bar : LIVES_BAR)
        EXPECT_EQ(PANEL_MARKERS_MOST, (bar.y1 - bar.y0 + 1 - MARKER_SIZE) / MARKER_PITCH + 1) << "markers a bar holds";
    const int32_t lives[2] = {0x7FFFFFFF, -5};
    const auto began = std::chrono::steady_clock::now();
    side_panels(&d, lives);
    const auto took = std::chrono::steady_clock::now() - began;
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 2000);
    EXPECT_EQ(d.presents, 2);
    const int32_t shown[2] = {PANEL_MARKERS_MOST, 0};
    expect_lives(shown);
}

TEST_F(Panels, NothingToDrawOnIsNotAFault)
{
    const int32_t lives[2] = {7, 7};
    side_panels(nullptr, lives);
    Display blind;
    side_panels(&blind, lives);
    EXPECT_EQ(blind.presents, 0);
    EXPECT_TRUE(presented().empty());
}

}  // namespace

// The real executable's first lobby: the welcome lines seen on a saved screen.
#include "e2e.h"

#include <gtest/gtest.h>

using namespace e2e;

namespace {

struct FieldPoint {
    int x, y;
    const char* what;
};

}  // namespace

TEST(LobbyOnScreen, WelcomeLinesFaceEachPlayer)
{
    Sandbox box;
    constexpr int shot_frame = 3;
    box.buttons(Script().idle(shot_frame + 2));
    Result r = box.run({{"KLAVIX_SHOT_FRAMES", std::to_string(shot_frame)},
                        {"KLAVIX_QUIT_AT_FRAME", std::to_string(shot_frame + 1)}});
    ASSERT_FALSE(r.timed_out);
    ASSERT_TRUE(r.launched);
    SDL_Surface* shot = box.shot("frame", shot_frame);
    ASSERT_NE(shot, nullptr);

    // Glyph vertices of the "w" that begins each welcome line: pim's runs down the field from
    // (212, 7) turned to the left edge, draxel's runs up from (32, 217) turned to the right.
    const FieldPoint lit[] = {
        {212, 7, "pim's w, first vertex"},   {204, 7, "pim's w, top right"},
        {208, 11, "pim's w, centre"},         {204, 15, "pim's w, bottom right"},
        {212, 15, "pim's w, bottom left"},    {32, 217, "draxel's w, first vertex"},
        {40, 217, "draxel's w, top right"},   {36, 213, "draxel's w, centre"},
        {40, 209, "draxel's w, bottom right"}, {32, 209, "draxel's w, bottom left"},
    };
    // Inside the blank pitch after "welcome": nothing may be drawn there.
    const FieldPoint dark[] = {
        {208, 7 + 7 * 12 + 4, "pim's gap after welcome"},
        {36, 217 - 7 * 12 - 4, "draxel's gap after welcome"},
        {208, 3, "before pim's line"},
    };
    auto rgb = [&](const FieldPoint& p) {
        return rgb_at(shot, FIELD_ON_SCREEN_X + p.x, FIELD_ON_SCREEN_Y + p.y);
    };
    for (const FieldPoint& p : lit) {
        const uint32_t c = rgb(p);
        // Vertices end two strokes, so they stay white through anti-aliasing.
        EXPECT_TRUE((c >> 16) > 0xE0 && ((c >> 8) & 0xFF) > 0xE0 && (c & 0xFF) > 0xE0)
            << "glyph vertex of " << p.what << " reads " << std::hex << c;
    }
    for (const FieldPoint& p : dark)
        EXPECT_EQ(rgb(p), 0u) << p.what;
    SDL_FreeSurface(shot);
}

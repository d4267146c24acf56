// What the rules see is the same on every machine: the game's playfield is readable without a
// lock, and the trails' colour scheme never changes a crash or a press.
#include "game/computer/computer.h"
#include "game/frame.h"
#include "game/options.h"
#include "gfx/font.h"
#include "gfx/layout.h"
#include "platform/display.h"
#include "headless.h"

#include <SDL.h>
#include <SDL_gfxPrimitives.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

class Determinism : public HeadlessWorld {};

TEST_F(Determinism, ThePlayfieldIsReadableWithoutALockBeforeAndAfterTheComposeStep)
{
    SDL_Surface* field = world->out.playfield;
    EXPECT_FALSE(SDL_MUSTLOCK(field));
    pixelColor(field, 10, 10, TRAIL_COLOUR[PIM]);
    ASSERT_EQ(SDL_UpperBlit(field, NULL, display.screen, NULL), 0);
    EXPECT_FALSE(SDL_MUSTLOCK(field)) << "the blit left pixels that exist only under a lock";
    EXPECT_NE(pixel_read(field, 10, 10), 0);
}

TEST_F(Determinism, EveryTrailColourOfEverySchemeIsATrailToTheRules)
{
    // A colour that the playfield's 16 bits round to black would be a trail nobody crashes into.
    for (int32_t scheme : {COLOURS_CLASSIC, COLOURS_CONTRAST}) {
        world_colours(*world, scheme);
        for (int p = PIM; p <= DRAXEL; ++p) {
            SDL_FillRect(world->out.playfield, NULL, 0);
            pixelColor(world->out.playfield, 20, 30, world->out.trail[p]);
            EXPECT_NE(pixel_read(world->out.playfield, 20, 30), 0) << "scheme " << scheme << ", player " << p;
        }
    }
}

TEST_F(Determinism, TheSameMatchUnderEitherColourScheme)
{
    // Two computers (which read the playfield too) play a whole match in each scheme: the same
    // presses, the same states, frame for frame.
    std::vector<GameState> states[2];
    std::vector<uint32_t> words[2];
    const int32_t schemes[2] = {COLOURS_CLASSIC, COLOURS_CONTRAST};
    for (int i = 0; i < 2; ++i) {
        auto a = std::make_unique<Computer>();
        auto b = std::make_unique<Computer>();
        world->game = GameState();
        world_colours(*world, schemes[i]);
        world_start(*world);
        computer_start(a.get(), PIM, LEVEL_STRONG, 21);
        computer_start(b.get(), DRAXEL, LEVEL_BEGINNER, 22);
        bool started = false;
        for (long f = 0; f < 200000; ++f) {
            frame_begin(*world);
            const uint32_t word = computer_buttons(a.get(), world->game, world->out.playfield) |
                                  computer_buttons(b.get(), world->game, world->out.playfield);
            world_input(*world, word);
            frame_end(*world);
            words[i].push_back(word);
            states[i].push_back(world->game);
            started = started || world->game.match_running;
            if (started && !world->game.match_running)
                break;
        }
        ASSERT_TRUE(started && !world->game.match_running) << "the match never ended";
    }
    ASSERT_EQ(words[0], words[1]);
    ASSERT_EQ(states[0].size(), states[1].size());
    for (size_t f = 0; f < states[0].size(); ++f)
        ASSERT_EQ(std::memcmp(&states[0][f], &states[1][f], sizeof(GameState)), 0) << "frame " << f;
}

}  // namespace

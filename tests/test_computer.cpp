// The computer player through the game's own frame steps on the headless display: the buttons
// it holds, that it only reads, its matches against an idle person and another computer, and
// the searches of its grid on small fields of known territory.
#include "game/computer/computer.h"
#include "game/frame.h"
#include "game/computer/grid.h"
#include "game/rules/input.h"
#include "gfx/font.h"
#include "platform/display.h"
#include "headless.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The handheld buttons of each seat's controls: the lobby's normal choice, and the four
// steering buttons of a match.
constexpr uint32_t CHOOSE_NORMAL[2] = {0x40000, 0x100};
constexpr uint32_t STEERING[2] = {0x1 | 0x4 | 0x10 | 0x40, 0x1000 | 0x2000 | 0x4000 | 0x8000};

const char* seat_name(int seat) { return seat == PIM ? "pim" : "draxel"; }
const char* level_name(int level) { return level == LEVEL_BEGINNER ? "beginner" : "strong"; }

constexpr long MATCH_LIMIT = 200000;  // frames; far more than any match here takes

class ComputerPlays : public HeadlessWorld {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HeadlessWorld::SetUp());
        world_start(*world);
    }

    // One frame in the loop's order; `other` is what the other seat holds.
    uint32_t frame(Computer* c, uint32_t other)
    {
        frame_begin(*world);
        const uint32_t word = computer_buttons(c, world->game, world->out.playfield);
        world_input(*world, word | other);
        frame_end(*world);
        return word;
    }

    // Plays from the lobby to the end of a match against a person who chooses normal controls
    // and then steers nothing. Returns false if the match never ended.
    bool against_idle(Computer* c)
    {
        bool started = false;
        const int person = c->seat ^ 1;
        for (long f = 0; f < MATCH_LIMIT; ++f) {
            frame(c, world->game.match_running ? 0 : CHOOSE_NORMAL[person]);
            started = started || world->game.match_running;
            if (started && !world->game.match_running)
                return true;
        }
        return false;
    }
};

TEST_F(ComputerPlays, WinsSevenToNilAgainstAnIdlePersonFromEitherSeatAtEitherLevel)
{
    // The idle point runs straight on, so the computer must leave the line both start on, or
    // meet it head-on in the 40th step, and then keep clear of every trail until the idle
    // point has crashed seven times.
    auto c = std::make_unique<Computer>();
    for (int seat : {PIM, DRAXEL}) {
        for (int level : {LEVEL_BEGINNER, LEVEL_STRONG}) {
            SCOPED_TRACE(std::string(seat_name(seat)) + ", " + level_name(level));
            world_start(*world);
            computer_start(c.get(), seat, level, COMPUTER_SEED);
            ASSERT_TRUE(against_idle(c.get())) << "the match never ended";
            EXPECT_EQ(world->game.lives[seat], 7) << "the computer lost a life";
            EXPECT_EQ(world->game.lost[seat], 0);
            EXPECT_EQ(world->game.lives[seat ^ 1], 0);
            EXPECT_EQ(world->game.lost[seat ^ 1], 1);
        }
    }
}

TEST_F(ComputerPlays, HoldsOnlyItsOwnSeatsButtonsAndEveryPressSteers)
{
    auto c = std::make_unique<Computer>();
    for (int seat : {PIM, DRAXEL}) {
        SCOPED_TRACE(seat_name(seat));
        world_start(*world);
        computer_start(c.get(), seat, LEVEL_STRONG, COMPUTER_SEED);
        bool started = false;
        long presses = 0;
        for (long f = 0; f < MATCH_LIMIT; ++f) {
            const bool lobby = !world->game.match_running;
            frame_begin(*world);
            const int32_t heading = world->game.heading[seat];
            const uint32_t word = computer_buttons(c.get(), world->game, world->out.playfield);
            if (lobby && !world->game.match_running) {
                ASSERT_EQ(word, CHOOSE_NORMAL[seat]) << "frame " << f << ": a lobby frame";
            } else {
                ASSERT_EQ(word & ~STEERING[seat], 0u) << "frame " << f << ": a button not of its steering";
                // One steering button at a time, and only to change the heading.
                ASSERT_LE(__builtin_popcount(word), 1) << "frame " << f;
            }
            world_input(*world, word | (world->game.match_running ? 0 : CHOOSE_NORMAL[seat ^ 1]));
            if (world->game.match_running && word) {
                EXPECT_NE(world->game.heading[seat], heading) << "frame " << f << ": a press that steered nothing";
                ++presses;
            }
            if (lobby) {
                EXPECT_NE(world->game.scheme[seat], SCHEME_ROTATE);
            }
            frame_end(*world);
            started = started || world->game.match_running;
            if (started && !world->game.match_running)
                break;
        }
        EXPECT_TRUE(started);
        EXPECT_GT(presses, 0) << "the computer never steered";
    }
}

TEST_F(ComputerPlays, NeverChangesTheStateOrThePlayfieldItReads)
{
    auto a = std::make_unique<Computer>();
    auto b = std::make_unique<Computer>();
    SDL_Surface* field = world->out.playfield;
    const size_t bytes = static_cast<size_t>(field->pitch) * field->h;
    std::vector<Uint8> pixels(bytes);
    for (int strong_seat : {PIM, DRAXEL}) {
        SCOPED_TRACE(std::string("strong plays ") + seat_name(strong_seat));
        world_start(*world);
        computer_start(a.get(), strong_seat, LEVEL_STRONG, 7);
        computer_start(b.get(), strong_seat ^ 1, LEVEL_BEGINNER, 8);
        bool started = false;
        for (long f = 0; f < MATCH_LIMIT; ++f) {
            frame_begin(*world);
            uint32_t word = 0;
            for (Computer* c : {a.get(), b.get()}) {
                const GameState before = world->game;
                std::memcpy(pixels.data(), field->pixels, bytes);
                word |= computer_buttons(c, world->game, field);
                ASSERT_EQ(std::memcmp(&before, &world->game, sizeof before), 0) << "frame " << f << ": the state changed";
                ASSERT_EQ(std::memcmp(pixels.data(), field->pixels, bytes), 0) << "frame " << f << ": the playfield changed";
            }
            world_input(*world, word);
            frame_end(*world);
            started = started || world->game.match_running;
            if (started && !world->game.match_running)
                break;
        }
        EXPECT_TRUE(started && !world->game.match_running) << "the match never ended";
    }
}

TEST_F(ComputerPlays, KeepsItsGridEqualToThePlayfieldThroughRallies)
{
    // Its grid follows the playfield by the two pixels painted each frame and by the wipes;
    // a pixel it missed is a trail it would steer into.
    auto a = std::make_unique<Computer>();
    auto b = std::make_unique<Computer>();
    world_start(*world);
    computer_start(a.get(), PIM, LEVEL_STRONG, 3);
    computer_start(b.get(), DRAXEL, LEVEL_BEGINNER, 4);
    bool started = false;
    int compared = 0;
    for (long f = 0; f < MATCH_LIMIT; ++f) {
        frame_begin(*world);
        const uint32_t word = computer_buttons(a.get(), world->game, world->out.playfield) |
                              computer_buttons(b.get(), world->game, world->out.playfield);
        if (world->game.match_running && f % 7 == 0) {
            ++compared;
            for (int y = 0; y < GRID_ROWS; ++y)
                for (int x = 0; x < GRID_COLUMNS; ++x) {
                    const bool painted = pixel_read(world->out.playfield, x, y) != 0;
                    ASSERT_EQ(a->grid.cell[grid_index(x, y)] == CELL_BLOCKED, painted)
                        << "frame " << f << " at (" << x << ", " << y << ")";
                    ASSERT_EQ(a->grid.coarse[coarse_index(x, y)] == CELL_BLOCKED || !painted, true);
                }
        }
        world_input(*world, word);
        frame_end(*world);
        started = started || world->game.match_running;
        if (started && !world->game.match_running)
            break;
    }
    EXPECT_GT(compared, 50);
}

// Its first look at a match reads the whole playfield. Rows that do not start on four-byte
// bounds, which SDL never makes, are read as well as rows that do: the same trail pixels, the
// field's first and last columns among them, and nothing else.
TEST_F(ComputerPlays, ReadsTheWholePlayfieldAlikeWhereverItsRowsStart)
{
    const int painted[][2] = {{0, 0}, {252, 0}, {1, 5}, {128, 100}, {129, 100}, {252, 223}, {0, 223}, {37, 61}};
    struct Case {
        const char* name;
        size_t offset;  // bytes from a word's start to the first row
        int pitch;
    };
    for (const Case& k : {Case{"rows on four-byte bounds", 0, 512}, Case{"rows on two-byte bounds", 2, 514}}) {
        SCOPED_TRACE(k.name);
        std::vector<Uint32> store(static_cast<size_t>(k.pitch) * FIELD_H / 4 + 2, 0);
        Uint8* pixels = reinterpret_cast<Uint8*>(store.data()) + k.offset;
        for (const auto& p : painted) {
            const Uint16 trail = 0xF800;
            std::memcpy(pixels + p[1] * k.pitch + 2 * p[0], &trail, sizeof trail);
        }
        SDL_Surface* field = SDL_CreateRGBSurfaceFrom(pixels, FIELD_W, FIELD_H, 16, k.pitch, 0xF800, 0x07E0, 0x001F, 0);
        ASSERT_NE(field, nullptr) << SDL_GetError();
        GameState g = world->game;
        g.match_running = 1;
        g.scheme[PIM] = g.scheme[DRAXEL] = SCHEME_NORMAL;
        auto c = std::make_unique<Computer>();
        computer_start(c.get(), PIM, LEVEL_STRONG, 5);
        computer_buttons(c.get(), g, field);
        SDL_FreeSurface(field);
        int blocked = 0;
        for (int y = 0; y < GRID_ROWS; ++y)
            for (int x = 0; x < GRID_COLUMNS; ++x)
                blocked += c->grid.cell[grid_index(x, y)] == CELL_BLOCKED;
        EXPECT_EQ(blocked, static_cast<int>(sizeof painted / sizeof painted[0]));
        for (const auto& p : painted) {
            EXPECT_EQ(c->grid.cell[grid_index(p[0], p[1])], CELL_BLOCKED) << "(" << p[0] << ", " << p[1] << ")";
            EXPECT_EQ(c->grid.coarse[coarse_index(p[0], p[1])], CELL_BLOCKED) << "(" << p[0] << ", " << p[1] << ")";
        }
    }
}

TEST_F(ComputerPlays, TheSameSeedPlaysTheSameMatchAndAnotherSeedAnother)
{
    // The strong level against a beginner, for the first 1500 frames: both draw on their
    // generators there, where against an idle person the strong one's choices are clear-cut.
    auto strong = std::make_unique<Computer>();
    auto beginner = std::make_unique<Computer>();
    std::vector<uint32_t> runs[3];
    const uint32_t variant[3] = {11, 11, 12};
    for (int i = 0; i < 3; ++i) {
        world_start(*world);
        computer_start(strong.get(), DRAXEL, LEVEL_STRONG, variant[i]);
        computer_start(beginner.get(), PIM, LEVEL_BEGINNER, 5);
        for (int f = 0; f < 1500; ++f) {
            frame_begin(*world);
            const uint32_t word = computer_buttons(strong.get(), world->game, world->out.playfield) |
                                  computer_buttons(beginner.get(), world->game, world->out.playfield);
            runs[i].push_back(word);
            world_input(*world, word);
            frame_end(*world);
        }
    }
    EXPECT_EQ(runs[0], runs[1]) << "one variant, two different matches";
    EXPECT_NE(runs[0], runs[2]) << "the strong level's variant changes nothing";
}

TEST_F(ComputerPlays, WithoutASeatOrAPlayfieldItHoldsNothing)
{
    auto c = std::make_unique<Computer>();
    computer_start(c.get(), NO_SEAT, LEVEL_STRONG, 1);
    GameState g = world->game;
    EXPECT_EQ(computer_buttons(c.get(), g, world->out.playfield), 0u) << "lobby";
    g.match_running = 1;
    g.scheme[PIM] = g.scheme[DRAXEL] = SCHEME_NORMAL;
    EXPECT_EQ(computer_buttons(c.get(), g, world->out.playfield), 0u) << "match";
    computer_start(c.get(), PIM, LEVEL_STRONG, 1);
    EXPECT_EQ(computer_buttons(c.get(), g, nullptr), 0u) << "match without a playfield";
}

// --- The grid's searches on fields of known territory ---

class GridSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        grid = std::make_unique<Grid>();
        grid_clear(grid.get());
    }
    void wall_at_column(int x)
    {
        for (int y = 0; y < GRID_ROWS; ++y)
            grid_block(grid.get(), x, y);
    }
    std::unique_ptr<Grid> grid;
};

TEST_F(GridSearch, TerritorySplitsAnOpenFieldAtTheMiddleColumnWhichIsNobodys)
{
    // Points at columns 10 and 20 of one row: on an open field a cell is nearer to the first
    // exactly when its column is below 15; column 15 is as near to both.
    const Territory t = grid_territory(fine_plane(grid.get()), grid_index(10, 50), grid_index(20, 50), GRID_CELLS);
    EXPECT_EQ(t.mine, 15 * GRID_ROWS);
    EXPECT_EQ(t.theirs, (GRID_COLUMNS - 16) * GRID_ROWS);
    EXPECT_TRUE(t.exhausted);
    // Farther from the second point, the middle column moves: columns 10 and 21 leave no tie.
    const Territory odd = grid_territory(fine_plane(grid.get()), grid_index(10, 50), grid_index(21, 50), GRID_CELLS);
    EXPECT_EQ(odd.mine + odd.theirs, GRID_COLUMNS * GRID_ROWS);
    EXPECT_EQ(odd.mine, 16 * GRID_ROWS);
}

TEST_F(GridSearch, TerritoryBehindAWallIsAllOwnAndARadiusBoundsTheCount)
{
    wall_at_column(12);
    const Territory t = grid_territory(fine_plane(grid.get()), grid_index(3, 7), grid_index(200, 100), GRID_CELLS);
    EXPECT_EQ(t.mine, 12 * GRID_ROWS);
    EXPECT_EQ(t.theirs, (GRID_COLUMNS - 13) * GRID_ROWS);
    // Within a radius, only the cells that near are counted, and the search is not exhausted.
    const Territory near = grid_territory(fine_plane(grid.get()), grid_index(0, 0), grid_index(200, 100), 3);
    EXPECT_EQ(near.mine, 1 + 2 + 3);
    EXPECT_FALSE(near.exhausted);
}

TEST_F(GridSearch, FloodCountsARegionStopsAtItsCapAndAtItsTargetsAndLeavesTheGridAsItWas)
{
    wall_at_column(12);
    std::vector<uint8_t> before(grid->cell, grid->cell + GRID_CELLS);
    unsigned reached = 0;
    EXPECT_EQ(grid_flood(fine_plane(grid.get()), grid_index(0, 0), GRID_CELLS, nullptr, 0, 0, &reached),
              12 * GRID_ROWS);
    EXPECT_EQ(grid_flood(fine_plane(grid.get()), grid_index(0, 0), 100, nullptr, 0, 0, &reached), 100);
    // A target beyond the wall is never reached; one inside is, and the flood stops there.
    const int targets[2] = {grid_index(2, 2), grid_index(13, 0)};
    const int counted = grid_flood(fine_plane(grid.get()), grid_index(0, 0), GRID_CELLS, targets, 2, 1, &reached);
    EXPECT_EQ(reached, 1u);
    EXPECT_LT(counted, 12) << "the flood went on past its target";
    EXPECT_EQ(grid_flood(fine_plane(grid.get()), grid_index(0, 0), GRID_CELLS, targets, 2, 2, &reached),
              12 * GRID_ROWS) << "a flood that must reach both targets counts its whole region";
    EXPECT_EQ(reached, 1u);
    // A start on a blocked cell, like a head on its own trail, counts the region beside it.
    EXPECT_EQ(grid_flood(fine_plane(grid.get()), grid_index(12, 5), GRID_CELLS, nullptr, 0, 0, &reached),
              GRID_COLUMNS * GRID_ROWS - GRID_ROWS + 1);
    EXPECT_EQ(std::memcmp(before.data(), grid->cell, GRID_CELLS), 0) << "a search left marks behind";
}

}  // namespace

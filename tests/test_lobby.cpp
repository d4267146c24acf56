// Lobby screen: each state's texts on the real playfield, compared with a reference playfield
// on which exactly the expected rows are drawn; the countdown digit and its timing.
#include "game/frame.h"
#include "game/rules/lobby.h"
#include "gfx/font.h"
#include "platform/display.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The rows as the players must see them: text, pen, pitch and orientation.
struct Row {
    const char* name;
    const char* text;
    int x, y, size, orient;
};
const Row R1{"R1", "draw", 130, 30, 15, 1};
const Row R2{"R2", "draw", 120, 190, 15, 3};
const Row R3{"R3", "draxel wins", 120, 190, 15, 3};
const Row R4{"R4", "pim wins", 130, 50, 15, 1};
const Row W1{"W1", "welcome to klavix", 212, 7, 12, 1};
const Row P1{"P1", "stick    normal controls", 182, 7, 9, 1};
const Row P2{"P2", "volume   rotate controls", 162, 7, 9, 1};
const Row P3{"P3", "waiting for draxel", 162, 7, 9, 1};
const Row P4{"P4", "normal controls selected", 182, 7, 9, 1};
const Row P5{"P5", "rotate controls selected", 182, 7, 9, 1};
const Row W2{"W2", "welcome to klavix", 32, 217, 12, 3};
const Row D1{"D1", "start    normal controls", 62, 217, 9, 3};
const Row D2{"D2", "select   rotate controls", 82, 217, 9, 3};
const Row D3{"D3", "waiting for pim", 82, 217, 9, 3};
const Row D4{"D4", "normal controls selected", 62, 217, 9, 3};
const Row D5{"D5", "rotate controls selected", 62, 217, 9, 3};
const Row CD3{"CD", "3", 112, 100, 30, 0};
const Row CD2{"CD", "2", 112, 100, 30, 0};
const Row CD1{"CD", "1", 112, 100, 30, 0};

// Left on the playfield before the lobby draws, to show what the wipe covers.
constexpr Uint32 LEFTOVER = 0x5A5A;
constexpr int WIPED_COLUMNS = 253;

class Lobby : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        glyphs_init();
    }
    static void TearDownTestSuite() { SDL_Quit(); }

    void SetUp() override
    {
        playfield = playfield_create();
        ASSERT_NE(playfield, nullptr);
        SDL_FillRect(playfield, nullptr, LEFTOVER);
    }
    void TearDown() override { SDL_FreeSurface(playfield); }

    // What the playfield must hold: the leftovers beyond the wiped columns, black elsewhere,
    // and exactly these rows in white, drawn in this order.
    static SDL_Surface* reference(const std::vector<Row>& rows)
    {
        SDL_Surface* s = playfield_create();
        if (!s)
            return nullptr;
        SDL_FillRect(s, nullptr, LEFTOVER);
        SDL_Rect wiped{0, 0, WIPED_COLUMNS, static_cast<Uint16>(s->h)};
        SDL_FillRect(s, &wiped, 0);
        for (const Row& r : rows)
            draw_text(s, r.text, r.x, r.y, r.size, r.orient);
        return s;
    }

    static Uint16 pixel(SDL_Surface* s, int x, int y)
    {
        return static_cast<const Uint16*>(s->pixels)[y * s->pitch / 2 + x];
    }

    // Empty when the two playfields agree; otherwise how many pixels differ and where.
    static std::string differences(SDL_Surface* got, SDL_Surface* want)
    {
        int n = 0, x0 = got->w, y0 = got->h, x1 = -1, y1 = -1;
        for (int y = 0; y < got->h; ++y)
            for (int x = 0; x < got->w; ++x)
                if (pixel(got, x, y) != pixel(want, x, y)) {
                    ++n;
                    x0 = std::min(x0, x), y0 = std::min(y0, y);
                    x1 = std::max(x1, x), y1 = std::max(y1, y);
                }
        if (n == 0)
            return "";
        std::ostringstream out;
        out << n << " pixels differ within (" << x0 << ", " << y0 << ")-(" << x1 << ", " << y1 << ")";
        return out.str();
    }

    // The area a row's strokes may touch: its characters' squares, pitch after pitch.
    static int lit_in_row_area(SDL_Surface* s, const Row& r)
    {
        const int step = r.size / 3;
        const int along = static_cast<int>(std::strlen(r.text) - 1) * r.size + 2 * step;
        int x0, y0, x1, y1;
        switch (r.orient) {
        case 0: x0 = r.x, x1 = r.x + along, y0 = r.y, y1 = r.y + 2 * step; break;
        case 1: x0 = r.x - 2 * step, x1 = r.x, y0 = r.y, y1 = r.y + along; break;
        default: x0 = r.x, x1 = r.x + 2 * step, y0 = r.y - along, y1 = r.y; break;
        }
        int n = 0;
        for (int y = std::max(y0, 0); y <= std::min(y1, s->h - 1); ++y)
            for (int x = std::max(x0, 0); x <= std::min(x1, s->w - 1); ++x)
                n += pixel(s, x, y) != 0;
        return n;
    }

    // The playfield must equal the reference of exactly these rows, and each row must show.
    void expect_rows(const std::vector<Row>& rows)
    {
        SDL_Surface* want = reference(rows);
        ASSERT_NE(want, nullptr);
        EXPECT_EQ(differences(playfield, want), "");
        for (const Row& r : rows)
            EXPECT_GT(lit_in_row_area(playfield, r), 0) << "row " << r.name << " \"" << r.text << "\"";
        SDL_FreeSurface(want);
    }

    SDL_Surface* playfield = nullptr;
};

struct LobbyCase {
    const char* state;
    int32_t scheme_pim, scheme_draxel;
    int32_t lost_pim, lost_draxel;
    int32_t countdown;
    std::vector<Row> rows;
};

TEST_F(Lobby, EachStateShowsItsRows)
{
    const LobbyCase cases[] = {
        {"first lobby", SCHEME_NONE, SCHEME_NONE, 0, 0, COUNTDOWN_IDLE, {W1, P1, P2, W2, D1, D2}},
        {"pim chose normal", SCHEME_NORMAL, SCHEME_NONE, 0, 0, COUNTDOWN_IDLE, {W1, P3, P4, W2, D1, D2}},
        {"draxel chose rotate", SCHEME_NONE, SCHEME_ROTATE, 0, 0, COUNTDOWN_IDLE, {W1, P1, P2, W2, D3, D5}},
        {"both chose, not yet counting", SCHEME_ROTATE, SCHEME_NORMAL, 0, 0, COUNTDOWN_IDLE,
         {W1, P3, P5, W2, D3, D4}},
        {"counting", SCHEME_ROTATE, SCHEME_NORMAL, 0, 0, 100, {W1, P5, W2, D4}},
        {"pim lost", SCHEME_NONE, SCHEME_NONE, 1, 0, COUNTDOWN_IDLE, {R3, W1, P1, P2, W2, D1, D2}},
        {"draxel lost", SCHEME_NONE, SCHEME_NONE, 0, 1, COUNTDOWN_IDLE, {R4, W1, P1, P2, W2, D1, D2}},
        {"both lost", SCHEME_NONE, SCHEME_NONE, 1, 1, COUNTDOWN_IDLE, {R1, R2, W1, P1, P2, W2, D1, D2}},
        {"result with one chosen", SCHEME_NORMAL, SCHEME_NONE, 0, 1, COUNTDOWN_IDLE,
         {R4, W1, P3, P4, W2, D1, D2}},
        {"result gone while counting", SCHEME_NORMAL, SCHEME_ROTATE, 1, 0, 60, {W1, P4, W2, D5}},
    };
    for (const LobbyCase& c : cases) {
        SCOPED_TRACE(c.state);
        SDL_FillRect(playfield, nullptr, LEFTOVER);
        GameState g;
        g.scheme[PIM] = c.scheme_pim;
        g.scheme[DRAXEL] = c.scheme_draxel;
        g.lost[PIM] = c.lost_pim;
        g.lost[DRAXEL] = c.lost_draxel;
        g.countdown = c.countdown;
        lobby_texts(g, playfield, nullptr);
        expect_rows(c.rows);
    }
}

// A desktop names its players' keys or pads where the handheld names its buttons: the same
// places, sizes and turns, the choice starting in the same column however long the name.
TEST_F(Lobby, DesktopChoiceLinesNameWhatEachPlayerPresses)
{
    struct NamesCase {
        const char* what;
        ChoiceNames names;
        std::vector<Row> rows;
    };
    const NamesCase cases[] = {
        {"the default keys", {{"4", "return"}, {"5", "1"}},
         {W1, {"P1", "4        normal controls", 182, 7, 9, 1}, {"P2", "5        rotate controls", 162, 7, 9, 1},
          W2, {"D1", "return   normal controls", 62, 217, 9, 3}, {"D2", "1        rotate controls", 82, 217, 9, 3}}},
        {"pads and keys of one's own", {{"q", "cross"}, {"r shift", "circle"}},
         {W1, {"P1", "q        normal controls", 182, 7, 9, 1}, {"P2", "r shift  rotate controls", 162, 7, 9, 1},
          W2, {"D1", "cross    normal controls", 62, 217, 9, 3}, {"D2", "circle   rotate controls", 82, 217, 9, 3}}},
        {"names longer than their column are cut", {{"backspace", "a"}, {"12345678x", "b"}},
         {W1, {"P1", "backspac normal controls", 182, 7, 9, 1}, {"P2", "12345678 rotate controls", 162, 7, 9, 1},
          W2, {"D1", "a        normal controls", 62, 217, 9, 3}, {"D2", "b        rotate controls", 82, 217, 9, 3}}},
    };
    for (const NamesCase& c : cases) {
        SCOPED_TRACE(c.what);
        SDL_FillRect(playfield, nullptr, LEFTOVER);
        GameState g;
        lobby_texts(g, playfield, &c.names);
        expect_rows(c.rows);
    }
    // Once a player has chosen, the lines are the handheld's, names or not.
    SDL_FillRect(playfield, nullptr, LEFTOVER);
    GameState g;
    g.scheme[PIM] = SCHEME_NORMAL;
    const ChoiceNames names = {{"q", "cross"}, {"e", "circle"}};
    lobby_texts(g, playfield, &names);
    expect_rows({W1, P3, P4, W2, {"D1", "cross    normal controls", 62, 217, 9, 3},
                 {"D2", "circle   rotate controls", 82, 217, 9, 3}});
}

// Fails by crashing: a missing surface must be passed over, not written through.
TEST_F(Lobby, MissingPlayfieldIsHarmless)
{
    GameState g;
    g.countdown = 100;
    lobby_texts(g, nullptr, nullptr);
    countdown_digit(g, nullptr);
}

struct DigitCase {
    int32_t countdown;
    const Row* digit;  // null: no digit
};

TEST_F(Lobby, DigitFollowsTheCounter)
{
    const DigitCase cases[] = {
        {119, &CD3}, {81, &CD3}, {80, &CD2}, {41, &CD2}, {40, &CD1}, {1, &CD1},
        {0, nullptr}, {COUNTDOWN_IDLE, nullptr},
    };
    for (const DigitCase& c : cases) {
        SCOPED_TRACE("counter " + std::to_string(c.countdown));
        SDL_FillRect(playfield, nullptr, LEFTOVER);
        SDL_Rect wiped{0, 0, WIPED_COLUMNS, static_cast<Uint16>(playfield->h)};
        SDL_FillRect(playfield, &wiped, 0);
        GameState g;
        g.countdown = c.countdown;
        countdown_digit(g, playfield);
        if (c.digit)
            expect_rows({*c.digit});
        else
            expect_rows({});
    }
}

// The frame loop's lobby step on a world with the headless display.
class LobbyFrames : public Lobby {
protected:
    void SetUp() override
    {
        Lobby::SetUp();
        ASSERT_TRUE(display_open(&display));
        world.out.display = &display;
        world.out.playfield = playfield;
        world.frame_counter = 2;  // past the base layer
        world.game.scheme[PIM] = SCHEME_NORMAL;
        world.game.scheme[DRAXEL] = SCHEME_ROTATE;
        world.game.countdown = COUNTDOWN_IDLE;
    }
    void TearDown() override
    {
        SDL_FreeSurface(display.screen);
        Lobby::TearDown();
    }

    Display display;
    World world;
};

TEST_F(LobbyFrames, FirstCountdownFrameStillShowsTheWaitingLines)
{
    frame_begin(world);
    EXPECT_EQ(world.game.countdown, COUNTDOWN_FRAMES);
    expect_rows({W1, P3, P4, W2, D3, D5, CD3});

    frame_begin(world);
    EXPECT_EQ(world.game.countdown, COUNTDOWN_FRAMES - 1);
    expect_rows({W1, P4, W2, D5, CD3});
}

TEST_F(LobbyFrames, DigitsShowFor39Then40Then40Frames)
{
    // Which digit a frame shows, told by comparing the digit's square with each digit alone.
    SDL_Surface* digits[3] = {reference({CD3}), reference({CD2}), reference({CD1})};
    for (SDL_Surface* d : digits)
        ASSERT_NE(d, nullptr);
    auto shown = [&]() {
        for (int i = 0; i < 3; ++i) {
            bool same = true;
            for (int y = 100; y <= 120 && same; ++y)
                for (int x = 112; x <= 132 && same; ++x)
                    same = pixel(playfield, x, y) == pixel(digits[i], x, y);
            if (same)
                return 3 - i;
        }
        return 0;
    };
    std::vector<int> frames_of(4, 0);
    int frame = 0;
    while (!world.game.match_running && frame < 200) {
        frame_begin(world);
        ++frame;
        ++frames_of[shown()];
    }
    EXPECT_EQ(frame, 120) << "the match starts in the 120th frame";
    EXPECT_EQ(frames_of[3], 39);
    EXPECT_EQ(frames_of[2], 40);
    EXPECT_EQ(frames_of[1], 40);
    EXPECT_EQ(frames_of[0], 1) << "the starting frame shows no digit";
    for (SDL_Surface* d : digits)
        SDL_FreeSurface(d);
}

}  // namespace

// Stroke font: glyph outlines, pen steps, texts without glyphs, and the pixels drawn on a
// 16-bit surface like the playfield.
#include "gfx/font.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <numeric>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// These limits match the playfield that the texts are drawn on; the pens and boxes in the tests
// below stay inside 256 by 224 pixels.
constexpr int SURFACE_W = 256;
constexpr int SURFACE_H = 224;

using Points = std::vector<std::pair<int, int>>;

// Collects the points glyph_points writes for one character into a comparable list. A count of
// zero leaves the list empty, which the tests read as "no glyph".
Points outline(unsigned char c, int x, int y, int s, int orient)
{
    // glyph_points is given no buffer length, so both arrays must have room for the longest
    // outline, GLYPH_MAX_POINTS.
    Sint16 vx[GLYPH_MAX_POINTS];
    Sint16 vy[GLYPH_MAX_POINTS];
    const int n = glyph_points(c, x, y, s, orient, vx, vy);
    Points p;
    for (int i = 0; i < n; ++i)
        p.emplace_back(vx[i], vy[i]);
    return p;
}

// Capitals are left out on purpose: they have no glyph and count as blanks that still take a
// pitch.
bool is_letter_or_digit(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

class Font : public ::testing::Test {
protected:
    // Runs once before the first test, so glyphs_init has been called before any outline is asked
    // for. A failed SDL_Init returns from here before that call.
    static void SetUpTestSuite()
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        glyphs_init();
    }
    static void TearDownTestSuite() { SDL_Quit(); }

    void SetUp() override
    {
        surface = blank();
        ASSERT_NE(surface, nullptr) << SDL_GetError();
    }
    // TearDown runs even when SetUp failed, and SDL_FreeSurface accepts a null surface.
    void TearDown() override { SDL_FreeSurface(surface); }

    // A black 16-bit surface the size of the playfield.
    static SDL_Surface* blank()
    {
        // Zero masks let SDL pick its default 16-bit layout, and SDL clears new pixels to zero, so
        // a fresh surface has a lit count of 0. The caller owns the surface and must free it.
        return SDL_CreateRGBSurface(SDL_SWSURFACE, SURFACE_W, SURFACE_H, 16, 0, 0, 0, 0);
    }

    static Uint16 pixel(SDL_Surface* s, int x, int y)
    {
        // The pitch is in bytes and a pixel takes two, hence the halving. Reading without a lock
        // works because this is a plain software surface with no run-length encoding.
        return static_cast<const Uint16*>(s->pixels)[y * s->pitch / 2 + x];
    }

    // Any non-zero pixel counts, so the faint edge pixels of an anti-aliased stroke are included,
    // not just the white ones.
    static int lit_count(SDL_Surface* s)
    {
        int n = 0;
        for (int y = 0; y < s->h; ++y)
            for (int x = 0; x < s->w; ++x)
                n += pixel(s, x, y) != 0;
        return n;
    }

    // Lit pixels outside the box [x0, x1] x [y0, y1].
    static int lit_outside(SDL_Surface* s, int x0, int y0, int x1, int y1)
    {
        // Both ends of the box belong to it: a pixel at x1 or y1 is inside.
        int n = 0;
        for (int y = 0; y < s->h; ++y)
            for (int x = 0; x < s->w; ++x)
                if (pixel(s, x, y) != 0 && (x < x0 || x > x1 || y < y0 || y > y1))
                    ++n;
        return n;
    }

    // The excluded box spans the full width, so subtracting what lies outside it leaves just the
    // lit pixels of rows y0 to y1, both included.
    static int lit_in_rows(SDL_Surface* s, int y0, int y1)
    {
        return lit_count(s) - lit_outside(s, 0, y0, s->w - 1, y1);
    }

    // Compares row by row and only the w * 2 bytes that hold pixels, so padding at the end of a
    // row cannot make equal pictures differ. Both surfaces must be 16-bit and of the same size.
    static bool same_pixels(SDL_Surface* a, SDL_Surface* b)
    {
        for (int y = 0; y < a->h; ++y)
            if (std::memcmp(static_cast<const Uint8*>(a->pixels) + y * a->pitch,
                            static_cast<const Uint8*>(b->pixels) + y * b->pitch, a->w * 2) != 0)
                return false;
        return true;
    }

    SDL_Surface* surface = nullptr;
};

// A character, its pen, the length s of one grid step, and the orientation. The drawing test
// further down reuses the struct with an empty expected list, as it needs only the placement.
struct OutlineCase {
    char c;
    int x, y, s, orient;
    Points expected;
};

// A grid point (gx, gy) lands at (x + gx*s, y + gy*s) in orientation 0, (x - gy*s, y + gx*s) in 1,
// (x - gx*s, y - gy*s) in 2 and (x + gy*s, y - gx*s) in 3. For 'w' at (212, 7) with step 4 in
// orientation 1, grid point (0, 2) becomes (204, 7). The order of the points is compared too.
TEST_F(Font, OutlinesFollowTheOrientation)
{
    const OutlineCase cases[] = {
        {'3', 112, 100, 10, 0,
         {{112, 100}, {132, 100}, {122, 110}, {132, 120}, {112, 120}, {132, 120}, {122, 110}, {132, 100}}},
        {'w', 212, 7, 4, 1,
         {{212, 7}, {204, 7}, {208, 11}, {204, 15}, {212, 15}, {204, 15}, {208, 11}, {204, 7}}},
        {'w', 32, 217, 4, 3,
         {{32, 217}, {40, 217}, {36, 213}, {40, 209}, {32, 209}, {40, 209}, {36, 213}, {40, 217}}},
        {'a', 100, 100, 3, 2, {{100, 94}, {94, 100}, {94, 94}, {94, 100}}},
    };
    for (const OutlineCase& c : cases)
        EXPECT_EQ(outline(static_cast<unsigned char>(c.c), c.x, c.y, c.s, c.orient), c.expected)
            << "'" << c.c << "' at (" << c.x << ", " << c.y << ") orientation " << c.orient;
}

TEST_F(Font, OnlyLettersAndDigitsHaveGlyphsWithinTheGrid)
{
    int glyphs = 0;
    // Walks the codes as int and casts at the call, so 128 to 255 are tested as well and the loop
    // can end at 256.
    for (int c = 0; c < 256; ++c) {
        // Step 1 upright from the origin gives the grid coordinates themselves.
        const Points p = outline(static_cast<unsigned char>(c), 0, 0, 1, 0);
        if (!is_letter_or_digit(c)) {
            EXPECT_TRUE(p.empty()) << "code " << c << " has no glyph";
            continue;
        }
        ++glyphs;
        EXPECT_GE(p.size(), 3u) << "'" << char(c) << "'";
        EXPECT_LE(p.size(), 10u) << "'" << char(c) << "'";
        for (const auto& [gx, gy] : p) {
            EXPECT_TRUE(gx >= 0 && gx <= 2 && gy >= 0 && gy <= 2)
                << "'" << char(c) << "' leaves the 3x3 grid at (" << gx << ", " << gy << ")";
        }
    }
    // 26 letters and 10 digits. The sizes checked next show that both ends of the range 3 to 10
    // are really reached.
    EXPECT_EQ(glyphs, 36);
    for (char c : {'1', 'i'})
        EXPECT_EQ(outline(c, 0, 0, 1, 0).size(), 3u) << c;
    for (char c : {'2', '5', 'g', 's'})
        EXPECT_EQ(outline(c, 0, 0, 1, 0).size(), 10u) << c;
}

// A glyph's look as a set of grid strokes, each cut into its shortest steps, so that a stroke
// drawn in two halves or retraced on the way back counts once. Strokes are written "x0y0-x1y1".
using Strokes = std::set<std::pair<std::pair<int, int>, std::pair<int, int>>>;

// Cuts a stroke at each grid point it passes through. From 00 to 22 the gcd is 2, giving 00-11 and
// 11-22; from 20 to 01 it is 1, so the stroke stays whole. The divisions are exact because the gcd
// divides both differences. A stroke of no length has gcd 0 and adds nothing.
void add_stroke(Strokes& out, int x0, int y0, int x1, int y1)
{
    const int dx = x1 - x0, dy = y1 - y0;
    const int steps = std::gcd(std::abs(dx), std::abs(dy));
    for (int k = 0; k < steps; ++k) {
        std::pair<int, int> a{x0 + dx * k / steps, y0 + dy * k / steps};
        std::pair<int, int> b{x0 + dx * (k + 1) / steps, y0 + dy * (k + 1) / steps};
        // The smaller end goes first, so a stroke and its way back become the same set entry.
        out.insert(a < b ? std::make_pair(a, b) : std::make_pair(b, a));
    }
}

// Each blank-separated token must have exactly the form "20-11": the digits are taken from
// positions 0, 1, 3 and 4 with no check of the length.
Strokes look(const char* strokes)
{
    Strokes out;
    std::istringstream in(strokes);
    for (std::string s; in >> s;)
        add_stroke(out, s[0] - '0', s[1] - '0', s[3] - '0', s[4] - '0');
    return out;
}

// What one closed outline through the glyph's points draws on the grid.
Strokes drawn(char c)
{
    const Points p = outline(static_cast<unsigned char>(c), 0, 0, 1, 0);
    Strokes out;
    for (size_t i = 0; i < p.size(); ++i) {
        // The modulo joins the last point to the first. For 'a', with points 02, 20, 22, 20, the
        // closing edge 20-02 only retraces the first stroke and adds nothing to the set.
        const auto& [x1, y1] = p[(i + 1) % p.size()];
        add_stroke(out, p[i].first, p[i].second, x1, y1);
    }
    return out;
}

// Compares sets of short steps, so neither the order of the points nor the place where an outline
// starts matters, only the lines seen on the grid.
TEST_F(Font, EveryGlyphDrawsItsLook)
{
    // Uprights: left 00-02, middle 10-12, right 20-22. Bars: top 00-20, middle 01-21,
    // bottom 02-22. The centre is 11.
    const char* const square = "00-20 20-22 22-02 02-00";
    const char* const five = "00-20 00-01 01-21 21-22 02-22";
    const char* const seven = "00-20 20-22";
    // The looks are std::string rather than plain pointers because 'q' is built by adding a tail
    // to the shared square.
    const std::pair<char, std::string> looks[] = {
        {'0', square},
        {'1', "10-12"},
        {'2', "00-20 20-21 01-21 01-02 02-22"},
        {'3', "00-20 20-11 11-22 02-22"},
        {'4', "20-22 20-01 01-21"},
        {'5', five},
        {'6', "00-02 02-22 21-22 01-21"},
        {'7', seven},
        {'8', "00-20 02-22 00-22 20-02"},
        {'9', "20-22 00-20 00-01 01-21"},
        {'a', "02-20 20-22"},
        {'b', "00-02 00-20 20-11 11-22 02-22"},
        {'c', "01-20 01-22"},
        {'d', "00-10 10-21 21-12 12-02 00-02"},
        {'e', "00-20 00-02 01-11 02-22"},
        {'f', "00-20 00-02 01-11"},
        {'g', "00-20 00-02 02-22 21-22 11-21"},
        {'h', "00-02 20-22 01-21"},
        {'i', "10-12"},
        {'j', "10-12 12-02"},
        {'k', "00-02 01-20 01-22"},
        {'l', "00-02 02-22"},
        {'m', "00-02 20-22 00-11 20-11"},
        {'n', "00-02 20-22 00-22"},
        {'o', square},
        {'p', "00-02 00-20 20-21 01-21"},
        {'q', std::string(square) + " 11-22"},
        {'r', "00-02 00-20 20-21 01-21 01-22"},
        {'s', five},
        {'t', seven},
        {'u', "00-02 02-22 20-22"},
        {'v', "00-22 20-22"},
        {'w', "00-02 20-22 02-11 22-11"},
        {'x', "00-22 20-02"},
        {'y', "00-11 20-02"},
        {'z', "00-20 20-02 02-22"},
    };
    for (const auto& [c, strokes] : looks)
        EXPECT_EQ(drawn(c), look(strokes.c_str())) << "'" << c << "' should draw " << strokes;
}

// Stricter than comparing looks: the two characters must give the same points in the same order,
// here turned to orientation 1.
TEST_F(Font, LookAlikesShareTheirOutlines)
{
    const std::pair<char, char> pairs[] = {{'t', '7'}, {'o', '0'}, {'i', '1'}, {'s', '5'}};
    for (const auto& [letter, digit] : pairs) {
        const Points p = outline(letter, 50, 60, 5, 1);
        // Two missing glyphs would also compare equal, so the outline must first be shown to
        // exist.
        EXPECT_FALSE(p.empty()) << letter;
        EXPECT_EQ(p, outline(digit, 50, 60, 5, 1)) << letter << " and " << digit;
    }
    // And a pair that must differ, so equal outlines above are not an accident of the table.
    EXPECT_NE(outline('t', 0, 0, 1, 0), outline('l', 0, 0, 1, 0));
}

// Valid orientations are 0 to 3; the cases take the neighbour on each side and one far off.
TEST_F(Font, UnknownOrientationGivesNoOutline)
{
    for (int orient : {-1, 4, 100})
        EXPECT_TRUE(outline('a', 100, 100, 3, orient).empty()) << "orientation " << orient;
}

TEST_F(Font, ResultOfTheGlyphOperation)
{
    EXPECT_EQ(draw_glyph(surface, 'a', 100, 100, 3, 0), 0) << "a glyph is drawn";
    // The refused draws below use a pen well away from this 'a', so a stray pixel from them would
    // raise the count instead of hiding under it.
    const int before = lit_count(surface);
    EXPECT_GT(before, 0);
    for (int c : {int(' '), int('A'), int('!'), 0, 128, 200, 255})
        EXPECT_EQ(draw_glyph(surface, static_cast<unsigned char>(c), 30, 30, 3, 0), -1) << "code " << c;
    EXPECT_EQ(draw_glyph(surface, 'a', 30, 30, 3, 4), -1) << "orientation 4";
    EXPECT_EQ(lit_count(surface), before) << "nothing more is drawn";
}

struct SilentCase {
    const char* what;
    const char* text;
    int orient;
};

// The return value is the text's length, not the number of glyphs drawn. One surface serves all
// the cases without being cleared, so a pixel left by one case would fail the later ones too.
TEST_F(Font, TextsWithoutGlyphsDrawNothingAndReturnTheirLength)
{
    const SilentCase cases[] = {
        {"empty text", "", 0},
        {"blanks", "     ", 1},
        {"capitals and punctuation", "ABC XYZ!?.-", 0},
        {"a code above 127", "\xC8", 0},
        {"codes above 127", "\x80\xC8\xFF", 3},
        {"orientation 4", "abc 123", 4},
        {"orientation -1", "abc 123", -1},
    };
    for (const SilentCase& c : cases) {
        EXPECT_EQ(draw_text(surface, c.text, 100, 100, 12, c.orient), std::strlen(c.text)) << c.what;
        EXPECT_EQ(lit_count(surface), 0) << c.what << " lit pixels";
    }
}

// A missing surface still yields the length 3 for "abc" from draw_text, while draw_glyph reports
// -1; a missing text counts as length 0.
TEST_F(Font, NoSurfaceOrNoTextIsHarmless)
{
    EXPECT_EQ(draw_text(nullptr, "abc", 10, 10, 9, 0), 3u);
    EXPECT_EQ(draw_glyph(nullptr, 'a', 10, 10, 3, 0), -1);
    EXPECT_EQ(draw_text(surface, nullptr, 10, 10, 9, 0), 0u);
    EXPECT_EQ(lit_count(surface), 0);
}

// A text must look exactly like its glyphs drawn one by one at the listed pens.
struct PenCase {
    const char* text;
    int x, y, size, orient;
    int s;
    std::vector<std::pair<char, std::pair<int, int>>> glyphs;  // character and its pen
};

TEST_F(Font, PenMovesByTheFullSize)
{
    // The pen advances by size to the right, down, left or up for orientations 0 to 3. In the
    // fourth case, at size 15, 'B' takes 35, the blank 50 and the high code 80, which puts 'c' at
    // 65 and 'd' at 95. That literal is split because "\xC8d" would be read as one longer hex
    // code. At size 10 the second 'z' is at 50, not 49: the rounding affects the step, never the
    // pitch.
    const PenCase cases[] = {
        {"wa", 212, 7, 12, 1, 4, {{'w', {212, 7}}, {'a', {212, 19}}}},
        {"wa", 32, 217, 12, 3, 4, {{'w', {32, 217}}, {'a', {32, 205}}}},
        {"ab", 100, 100, 9, 2, 3, {{'a', {100, 100}}, {'b', {91, 100}}}},
        // Characters without a glyph still take their pitch.
        {"aB c\xC8" "d", 20, 30, 15, 0, 5, {{'a', {20, 30}}, {'c', {65, 30}}, {'d', {95, 30}}}},
        // Size 10 truncates to a step of 3.
        {"zz", 40, 40, 10, 0, 3, {{'z', {40, 40}}, {'z', {50, 40}}}},
    };
    for (const PenCase& c : cases) {
        SDL_Surface* text = blank();
        SDL_Surface* glyphs = blank();
        ASSERT_TRUE(text && glyphs);
        EXPECT_EQ(draw_text(text, c.text, c.x, c.y, c.size, c.orient), std::strlen(c.text));
        for (const auto& [ch, pen] : c.glyphs)
            draw_glyph(glyphs, static_cast<unsigned char>(ch), pen.first, pen.second, c.s, c.orient);
        // Two blank surfaces would match as well, so the reference must have something on it.
        EXPECT_GT(lit_count(glyphs), 0) << c.text;
        EXPECT_TRUE(same_pixels(text, glyphs)) << "\"" << c.text << "\" orientation " << c.orient;
        SDL_FreeSurface(text);
        SDL_FreeSurface(glyphs);
    }
}

TEST_F(Font, BlanksLeaveEmptyPitches)
{
    // Orientation 1 runs down the surface: pitch i covers rows 7 + 9i to 7 + 9i + 6.
    EXPECT_EQ(draw_text(surface, "stick    normal controls", 182, 7, 9, 1), 24u);
    // 'k' is character 4, in rows 43 to 49. Characters 5 to 8 are blank, so rows 52 to 87 must be
    // dark, and 'n', character 9, starts at row 88. Rows 50 and 51 are the gap that a 7-row glyph
    // leaves in a pitch of 9.
    EXPECT_GT(lit_in_rows(surface, 7 + 4 * 9, 7 + 4 * 9 + 6), 0) << "the k of stick";
    EXPECT_EQ(lit_in_rows(surface, 7 + 5 * 9, 7 + 9 * 9 - 1), 0) << "four blank pitches";
    EXPECT_GT(lit_in_rows(surface, 7 + 9 * 9, 7 + 9 * 9 + 6), 0) << "the n of normal";
}

// Where a character's square lies for its pen: 2s along the text and 2s down for its reader.
struct Box {
    int x0, y0, x1, y1;
};
// The pen is the glyph's top left corner as its reader sees it, so turning the text moves that
// corner around the square. 'w' at (212, 7) with step 4 in orientation 1 gives x 204 to 212 and y
// 7 to 15, both ends included. The default branch stands for orientation 3.
Box glyph_box(int x, int y, int s, int orient)
{
    switch (orient) {
    case 0: return {x, y, x + 2 * s, y + 2 * s};
    case 1: return {x - 2 * s, y, x, y + 2 * s};
    case 2: return {x - 2 * s, y - 2 * s, x, y};
    default: return {x, y - 2 * s, x + 2 * s, y};
    }
}

TEST_F(Font, GlyphVerticesAreLitWhiteAndStrokesStayInTheirSquare)
{
    const OutlineCase cases[] = {
        {'3', 112, 100, 10, 0, {}},
        {'w', 212, 7, 4, 1, {}},
        {'a', 100, 100, 3, 2, {}},
        {'w', 32, 217, 4, 3, {}},
    };
    for (const OutlineCase& c : cases) {
        SCOPED_TRACE(std::string("'") + c.c + "' orientation " + std::to_string(c.orient));
        SDL_Surface* s = blank();
        ASSERT_NE(s, nullptr);
        const char text[] = {c.c, '\0'};
        // A size of 3 * s divides back to exactly step s, so the drawn vertices fall on the points
        // outline returns for the same pen.
        draw_text(s, text, c.x, c.y, 3 * c.s, c.orient);
        // Every vertex ends two strokes, so anti-aliasing leaves it at full white:
        // each channel must read at least 0xF0 of 0xFF.
        for (const auto& [vx, vy] : outline(c.c, c.x, c.y, c.s, c.orient)) {
            Uint8 r, g, b;
            // SDL widens each channel to 8 bits. For a five-bit red or blue, 30 and 31 pass the
            // limit of 0xF0 and 29 does not, so one step of rounding is allowed.
            SDL_GetRGB(pixel(s, vx, vy), s->format, &r, &g, &b);
            EXPECT_TRUE(r >= 0xF0 && g >= 0xF0 && b >= 0xF0)
                << "glyph vertex (" << vx << ", " << vy << ") reads " << int(r) << "," << int(g)
                << "," << int(b);
        }
        const Box b = glyph_box(c.x, c.y, c.s, c.orient);
        EXPECT_EQ(lit_outside(s, b.x0, b.y0, b.x1, b.y1), 0) << "stroke pixels outside the square";
        SDL_FreeSurface(s);
    }
}

// The pen sits in the middle of the surface and the square is 10 pixels long each way, so in all
// four orientations a stray stroke has room to show instead of being clipped at an edge.
TEST_F(Font, EveryGlyphStaysInItsSquareInEveryOrientation)
{
    const char letters_and_digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int orient = 0; orient < 4; ++orient) {
        for (const char* p = letters_and_digits; *p; ++p) {
            SDL_Surface* s = blank();
            ASSERT_NE(s, nullptr);
            const char text[] = {*p, '\0'};
            draw_text(s, text, 128, 112, 15, orient);
            const Box b = glyph_box(128, 112, 5, orient);
            // A glyph that drew nothing would trivially stay in its square, so it must light
            // something first.
            EXPECT_GT(lit_count(s), 0) << "'" << *p << "' orientation " << orient;
            EXPECT_EQ(lit_outside(s, b.x0, b.y0, b.x1, b.y1), 0)
                << "'" << *p << "' orientation " << orient << " strays from its square";
            SDL_FreeSurface(s);
        }
    }
}

}  // namespace

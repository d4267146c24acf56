// The built-in pictures: their file headers and palette as built into the program, their
// decoding, and the frame picture's layout, which the layers draw into by fixed coordinates.
#include "gfx/layout.h"
#include "gfx/pictures.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Bitmap headers store numbers lowest byte first, so the loop starts at the last byte and shifts
// each earlier one in below it. The bytes 96 2C 01 00 give 0x00012C96, which is 76950. A size
// above 4 would push the top bytes out of the result.
uint32_t field(const unsigned char* b, int offset, int size)
{
    uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = v << 8 | b[offset + i];
    return v;
}

TEST(PictureFiles, HeaderFieldsOfBothFiles)
{
    struct Field {
        const char* name;
        int offset, size;
        uint32_t frame, splash;
    };
    // The sizes follow from one another. The frame has 14 + 40 header bytes and 24 palette entries
    // of 4 bytes, so its pixels start at 150, and 320 * 240 one-byte pixels bring it to 76950. The
    // splash has no palette and three bytes a pixel: 54 + 230400 = 230454. Rows of 320 and 960
    // bytes are multiples of 4 and need no padding.
    const Field fields[] = {
        {"signature", 0, 2, 'B' | 'M' << 8, 'B' | 'M' << 8},
        {"file size", 2, 4, 76950, 230454},
        {"reserved 1", 6, 2, 0, 0},
        {"reserved 2", 8, 2, 0, 0},
        {"pixel data offset", 10, 4, 150, 54},
        {"information header size", 14, 4, 40, 40},
        {"width", 18, 4, 320, 320},
        {"height", 22, 4, 240, 240},
        {"planes", 26, 2, 1, 1},
        {"bits per pixel", 28, 2, 8, 24},
        {"compression", 30, 4, 0, 0},
        {"image size", 34, 4, 76800, 230400},
        {"horizontal resolution", 38, 4, 2716, 2835},
        {"vertical resolution", 42, 4, 2716, 2835},
        {"colours used", 46, 4, 24, 0},
        {"important colours", 50, 4, 24, 0},
    };
    for (const Field& f : fields) {
        EXPECT_EQ(field(FRAME_BMP, f.offset, f.size), f.frame) << "frame picture: " << f.name;
        EXPECT_EQ(field(SPLASH_BMP, f.offset, f.size), f.splash) << "splash picture: " << f.name;
    }
    // The array lengths must agree with the file size that each header states at offset 2.
    EXPECT_EQ(FRAME_BMP_SIZE, 76950u);
    EXPECT_EQ(SPLASH_BMP_SIZE, 230454u);
}

TEST(PictureFiles, FramePaletteHasTheNamedColours)
{
    // The palette follows the 14-byte file header and the 40-byte information header. Each entry
    // lies as blue, green, red and a spare byte, which field turns into 0x00RRGGBB. Entry 23
    // starts at 54 + 92 = 146, the last four bytes before the pixels at 150.
    constexpr int PALETTE = 54;
    auto entry = [](int i) { return field(FRAME_BMP, PALETTE + 4 * i, 4); };  // 0x00RRGGBB
    EXPECT_EQ(entry(0), 0x000000u) << "entry 0: black";
    EXPECT_EQ(entry(23), 0xFFFFFFu) << "entry 23: white";
    const uint32_t gradient[7] = {0xFF1F00, 0xFF3F00, 0xFF5F00, 0xFF7F00, 0xFF9F00, 0xFFBF00, 0xFFDF00};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(entry(1 + i), gradient[i]) << "gradient colour " << i + 1;
    EXPECT_EQ(entry(8), 0xFFFF00u) << "smiley yellow";
    EXPECT_EQ(entry(9), 0xAA9F00u) << "smiley shade";
    // Only the spare byte is checked here, so these thirteen colours may change without breaking
    // this test. The entries compared whole above have it checked along with their colour.
    for (int i = 10; i < 23; ++i)
        EXPECT_EQ(entry(i) >> 24, 0u) << "entry " << i << ": the fourth byte is 0";
}

TEST(PictureFiles, BuiltInBytesAreTheCommittedFiles)
{
    struct Case {
        const char* file;
        const unsigned char* bytes;
        std::size_t size;
    };
    for (const Case& c : {Case{"frame.bmp", FRAME_BMP, FRAME_BMP_SIZE}, Case{"splash.bmp", SPLASH_BMP, SPLASH_BMP_SIZE}}) {
        std::ifstream in(std::string(KLAVIX_ASSETS_DIR) + "/" + c.file, std::ios::binary);
        // A file that cannot be opened ends the test here, before an empty read is compared with
        // the built-in bytes.
        ASSERT_TRUE(in) << c.file;
        // The extra parentheses around the first iterator keep the line from being parsed as a
        // function declaration. Stream buffer iterators also keep whitespace bytes, which
        // formatted reading would skip.
        const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(file == std::vector<unsigned char>(c.bytes, c.bytes + c.size)) << c.file << " differs from the built-in bytes";
    }
}

// The decoded frame picture, read as RGB.
class Frame : public ::testing::Test {
protected:
    // The picture is decoded once and shared by all tests of this fixture, so a test must only
    // read it. A write would change what later tests see.
    static void SetUpTestSuite() { frame = picture_frame(); }
    static void TearDownTestSuite() { SDL_FreeSurface(frame); }
    // A fatal failure in SetUp makes the test body be skipped, so rgb is not reached with a null
    // surface.
    void SetUp() override { ASSERT_NE(frame, nullptr); }

    // Works only for one-byte pixels that index a palette. Rows lie pitch bytes apart, which may
    // be more than the width. Nothing checks the range, so x must be 0 to 319 and y 0 to 239.
    static uint32_t rgb(int x, int y)
    {
        const Uint8 index = static_cast<const Uint8*>(frame->pixels)[y * frame->pitch + x];
        const SDL_Color c = frame->format->palette->colors[index];
        return static_cast<uint32_t>(c.r) << 16 | c.g << 8 | c.b;
    }

    // Pixels of the inclusive box whose colour is (want) or is not (!want) c.
    static int count(const PixelBox& b, uint32_t c, bool want = true)
    {
        // With want false, a result of 0 means the whole box has colour c, which is how solid
        // areas are tested. A box whose end lies before its start also gives 0 and would pass such
        // a test unnoticed.
        int n = 0;
        for (int y = b.y0; y <= b.y1; ++y)
            for (int x = b.x0; x <= b.x1; ++x)
                n += (rgb(x, y) == c) == want;
        return n;
    }

    static SDL_Surface* frame;
};
SDL_Surface* Frame::frame = nullptr;

constexpr uint32_t BLACK = 0x000000, WHITE = 0xFFFFFF;

TEST(PictureDecode, BothDecodeTo320x240)
{
    SDL_Surface* frame = picture_frame();
    SDL_Surface* splash = picture_splash();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(frame->w, 320);
    EXPECT_EQ(frame->h, 240);
    // The Frame fixture's rgb relies on this depth and on the palette checked next.
    EXPECT_EQ(frame->format->BitsPerPixel, 8);
    ASSERT_NE(frame->format->palette, nullptr);
    EXPECT_EQ(splash->w, 320);
    EXPECT_EQ(splash->h, 240);
    EXPECT_EQ(splash->format->BitsPerPixel, 24);
    SDL_FreeSurface(frame);
    SDL_FreeSurface(splash);
}

TEST_F(Frame, WindowIsBlackAndExactly252By224)
{
    // Box ends are inclusive, hence the - 1: a window starting at column 34 and 252 wide ends at
    // column 285.
    const PixelBox window = {WINDOW_X, WINDOW_Y, WINDOW_X + WINDOW_W - 1, WINDOW_Y + WINDOW_H - 1};
    EXPECT_EQ(count(window, BLACK, false), 0) << "window pixels that are not black";
    // The ring makes the size exact: the first check alone would also pass if the black area were
    // larger. The top and bottom strips include the corners and the side strips leave them out, so
    // no pixel is checked twice.
    const PixelBox ring[4] = {
        {window.x0 - 1, window.y0 - 1, window.x1 + 1, window.y0 - 1},  // row 7
        {window.x0 - 1, window.y1 + 1, window.x1 + 1, window.y1 + 1},  // row 232
        {window.x0 - 1, window.y0, window.x0 - 1, window.y1},          // column 33
        {window.x1 + 1, window.y0, window.x1 + 1, window.y1},          // column 286
    };
    for (const PixelBox& b : ring)
        EXPECT_EQ(count(b, BLACK), 0) << "black just outside the window, x " << b.x0 << "-" << b.x1 << " y " << b.y0 << "-" << b.y1;
}

TEST_F(Frame, LivesBarsLieInWhiteClearOfTheLabels)
{
    for (const PixelBox& bar : LIVES_BAR) {
        const PixelBox margin = {bar.x0 - 1, bar.y0 - 1, bar.x1 + 1, bar.y1 + 1};
        EXPECT_EQ(count(margin, WHITE, false), 0) << "the bar at x " << bar.x0 << " or a pixel around it is not white";
    }
}

// White areas with a one-pixel black outline around them, corners rounded.
TEST_F(Frame, FourWhiteBoxesWithOutlines)
{
    struct Box {
        const char* name;
        PixelBox white;
        PixelBox portrait;  // the portrait that lies over one end of the box
    };
    // The smiley covers rows 205 to 209 of pim's name box, and the robot rows 39 to 45 of
    // draxel's. Neither reaches a lives box, so those are checked in full.
    const PixelBox smiley = {3, 205, 30, 235}, robot = {286, 0, 319, 45};
    const Box boxes[] = {
        {"pim's lives box", {8, 8, 24, 126}, smiley},
        {"pim's name box", {8, 135, 24, 209}, smiley},
        {"draxel's name box", {295, 39, 311, 104}, robot},
        {"draxel's lives box", {295, 112, 311, 230}, robot},
    };
    for (const Box& b : boxes) {
        SCOPED_TRACE(b.name);
        const PixelBox& w = b.white;
        auto covered = [&](int x, int y) {
            return x >= b.portrait.x0 && x <= b.portrait.x1 && y >= b.portrait.y0 && y <= b.portrait.y1;
        };
        int other = 0;
        for (int y = w.y0; y <= w.y1; ++y)
            for (int x = w.x0; x <= w.x1; ++x) {
                // Only the single outermost pixel at each corner is exempt, so that rounding may
                // colour it: in the first box (8, 8) is skipped but (9, 8) is not.
                const bool corner = (x - w.x0 < 1 || w.x1 - x < 1) && (y - w.y0 < 1 || w.y1 - y < 1);
                other += !covered(x, y) && !corner && rgb(x, y) != WHITE && rgb(x, y) != BLACK;
            }
        EXPECT_EQ(other, 0) << "pixels of the white area that are neither white nor lettering";
        // The outline is probed at the middle of each side, away from the corners. For pim's lives
        // box that is column 16 and row 67, with black expected at columns 7 and 25 and not at 6
        // and 26.
        const int mx = (w.x0 + w.x1) / 2, my = (w.y0 + w.y1) / 2;
        EXPECT_EQ(rgb(w.x0 - 1, my), BLACK) << "left outline";
        EXPECT_EQ(rgb(w.x1 + 1, my), BLACK) << "right outline";
        EXPECT_NE(rgb(w.x0 - 2, my), BLACK) << "the outline is one pixel";
        EXPECT_NE(rgb(w.x1 + 2, my), BLACK) << "the outline is one pixel";
        // Each end that no portrait covers: an outline across it, and cut corners.
        for (int y : {w.y0 - 1, w.y1 + 1}) {
            // For pim's name box, row 210 at column 16 lies under the smiley, so only its upper
            // end at row 134 is checked.
            if (covered(mx, y))
                continue;
            EXPECT_EQ(rgb(mx, y), BLACK) << "outline at row " << y;
            EXPECT_NE(rgb(w.x0 - 1, y), BLACK) << "rounded corner at row " << y;
            EXPECT_NE(rgb(w.x1 + 1, y), BLACK) << "rounded corner at row " << y;
        }
    }
}

// Each label's lettering spans exactly its rows; the first letter shows which way it is turned.
TEST_F(Frame, LabelsInTheirPlacesTurnedTowardTheirPlayer)
{
    struct Label {
        const char* text;
        int x0, x1;       // inside of the box
        int box_y0, box_y1;
        int first, last;  // rows the lettering covers
    };
    // The columns stay one pixel inside the white area, which keeps corner pixels that may be
    // black out of the count. The row ranges keep clear of the portraits: PIM stops at 200 before
    // the smiley's 205, and DRAXEL starts at 46 just below the robot.
    const Label labels[] = {
        {"pim's LIVES", 9, 23, 8, 52, 18, 46},
        {"PIM", 9, 23, 135, 200, 148, 166},
        {"DRAXEL", 296, 310, 46, 104, 55, 91},
        {"draxel's LIVES", 296, 310, 187, 230, 192, 220},
    };
    for (const Label& l : labels) {
        // A label with no black pixel leaves both at -1 and fails. Only the first and last black
        // rows matter, so the gaps between letters have no effect.
        int top = -1, bottom = -1;
        for (int y = l.box_y0; y <= l.box_y1; ++y)
            if (count({l.x0, y, l.x1, y}, BLACK) > 0) {
                top = top < 0 ? y : top;
                bottom = y;
            }
        EXPECT_EQ(top, l.first) << l.text;
        EXPECT_EQ(bottom, l.last) << l.text;
    }
    // The L of LIVES: its stem is the first row in reading order, its foot lies along the side
    // nearest its reader's edge; pim reads top to bottom, draxel bottom to top.
    EXPECT_EQ(count({9, 18, 23, 18}, BLACK), 7) << "pim's L: stem at its first row";
    // The stem lies across row 18 from column 13 to 19, seven pixels, and the foot runs five rows
    // down column 13. Lettering turned the other way would swap the 5 and the 1.
    EXPECT_EQ(count({13, 18, 13, 22}, BLACK), 5) << "pim's L: foot on pim's side";
    EXPECT_EQ(count({19, 18, 19, 22}, BLACK), 1) << "pim's L: only the stem's top inward";
    EXPECT_EQ(count({296, 220, 310, 220}, BLACK), 7) << "draxel's L: stem at its first row";
    EXPECT_EQ(count({306, 216, 306, 220}, BLACK), 5) << "draxel's L: foot on draxel's side";
    EXPECT_EQ(count({300, 216, 300, 220}, BLACK), 1) << "draxel's L: only the stem's top inward";
}

// Seven bands from red at the left to gold at the right, neighbours stippled together.
TEST_F(Frame, BorderIsASevenBandGradientWithStippledSeams)
{
    const uint32_t bands[7] = {0xFF1F00, 0xFF3F00, 0xFF5F00, 0xFF7F00, 0xFF9F00, 0xFFBF00, 0xFFDF00};
    auto band = [&](uint32_t c) {
        for (int i = 0; i < 7; ++i)
            if (bands[i] == c)
                return i;
        return -1;
    };
    // Rows 0-6 above the window hold nothing but the gradient left of the robot's corner. A
    // column mixes at most two neighbouring bands, and never falls below any column more than
    // a seam's width (8 pixels) to its left.
    constexpr int SEAM = 8;
    std::vector<int> highest(286);
    int stippled = 0;
    std::vector<int> seen(7, 0);
    for (int x = 0; x < 286; ++x) {
        // Both start outside the bands 0 to 6, so the first pixel sets them both.
        int lo = 7, hi = -1;
        for (int y = 0; y < 7; ++y) {
            const int b = band(rgb(x, y));
            // This must stop the test, since a band of -1 would index outside seen below.
            ASSERT_GE(b, 0) << "not a gradient colour at " << x << "," << y;
            lo = std::min(lo, b);
            hi = std::max(hi, b);
            ++seen[static_cast<size_t>(b)];
        }
        EXPECT_LE(hi - lo, 1) << "column " << x << " mixes bands that are not neighbours";
        stippled += hi > lo;
        highest[static_cast<size_t>(x)] = hi;
        if (x >= SEAM) {
            // Inside a seam the bands may alternate from column to column, so the comparison
            // reaches back a full seam: the lowest band in column 108 must be at least the highest
            // in column 100.
            EXPECT_GE(lo, highest[static_cast<size_t>(x - SEAM)]) << "the gradient turns back at column " << x;
        }
    }
    for (int i = 0; i < 7; ++i)
        EXPECT_GT(seen[static_cast<size_t>(i)], 0) << "band " << i + 1 << " missing";
    // Seven bands have six seams. The count is a total over all columns, not one for each seam.
    EXPECT_GE(stippled, 6) << "the seams are not stippled";
    EXPECT_EQ(count({0, 0, 33, 6}, bands[0], false), 0) << "the left strip lies in the first band";
    // The right strip is sampled at the bottom because the robot fills its top corner. Row 232 is
    // the first below the outline of draxel's lives box.
    EXPECT_EQ(count({286, 232, 319, 239}, bands[6], false), 0) << "the right strip lies in the last band";
}

// The smiley's yellows and the robot's colours each stay in their corner.
TEST_F(Frame, PortraitsInTheirCorners)
{
    const PixelBox smiley = {3, 205, 30, 235}, robot = {286, 0, 319, 45};
    int smiley_inside = 0, smiley_outside = 0, robot_inside = 0, robot_outside = 0, visor = 0;
    for (int y = 0; y < PICTURE_H; ++y)
        for (int x = 0; x < PICTURE_W; ++x) {
            // The portraits are told apart by palette index, so the result does not depend on
            // their exact colours.
            const Uint8 i = static_cast<const Uint8*>(frame->pixels)[y * frame->pitch + x];
            const bool in_smiley = x >= smiley.x0 && x <= smiley.x1 && y >= smiley.y0 && y <= smiley.y1;
            const bool in_robot = x >= robot.x0 && x <= robot.x1 && y >= robot.y0 && y <= robot.y1;
            if (i == 8 || i == 9)
                (in_smiley ? smiley_inside : smiley_outside)++;
            if (i >= 10 && i <= 22)
                (in_robot ? robot_inside : robot_outside)++;
            const uint32_t c = rgb(x, y);
            // The test for in_robot is needed: the gradient's first colour, 0xFF1F00, also passes
            // these three limits.
            visor += in_robot && (c >> 16) >= 0x40 && ((c >> 8) & 0xFF) < 0x20 && (c & 0xFF) < 0x30;
        }
    EXPECT_GT(smiley_inside, 300) << "the yellow smiley, bottom-left";
    EXPECT_EQ(smiley_outside, 0);
    EXPECT_GT(robot_inside, 400) << "the robot head, top-right";
    EXPECT_EQ(robot_outside, 0);
    EXPECT_GT(visor, 60) << "the robot's dark red visor";
}

}  // namespace

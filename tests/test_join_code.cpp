// Join codes: what a host writes reads back whole; every slip of one symbol and every swap of
// neighbours is caught by the check; a player's look-alikes, capitals and blanks read right; and
// which --join arguments are codes, and which are a host's name or address.
#include "game/net/join_code.h"
#include "game/net/wire.h"
#include "gfx/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char ALPHABET[] = "0123456789abcdefghjklmnpqruvwxyz";

JoinCode direct(uint32_t address, uint16_t port, const char* secret)
{
    JoinCode c{};
    c.kind = JOIN_DIRECT;
    c.address = address;
    c.port = port;
    std::memcpy(c.secret, secret, JOIN_SECRET_BYTES);
    return c;
}

JoinCode room(uint32_t number, const char* secret)
{
    JoinCode c{};
    c.kind = JOIN_ROOM;
    c.room = number;
    std::memcpy(c.secret, secret, JOIN_SECRET_BYTES);
    return c;
}

std::string written(const JoinCode& c)
{
    char out[JOIN_CODE_SIZE];
    std::memset(out, '#', sizeof out);
    join_code_write(c, out);
    return out;
}

// The codes the tests write: each kind, the default port and others, the extremes of each field.
std::vector<JoinCode> samples()
{
    return {
        direct(0xC0A80114u, JOIN_DEFAULT_PORT, "\x01\x02\x03\x04\x05"),  // 192.168.1.20
        direct(0x7F000001u, 31004, "\xff\xff\xff\xff\xff"),
        direct(0xFFFFFFFFu, 65535, "\x00\x00\x00\x00\x00"),
        direct(0x00000000u, 1, "\x80\x00\x00\x00\x01"),
        direct(0x5DB8D822u, 27651, "\x9a\x3c\x00\x7e\x11"),
        room(0, "\x00\x00\x00\x00\x00"),
        room(0xFFFFFFFFu, "\xff\xff\xff\xff\xff"),
        room(0x12345678u, "\xde\xad\xbe\xef\x42"),
    };
}

void expect_same(const JoinCode& a, const JoinCode& b)
{
    EXPECT_EQ(a.kind, b.kind);
    if (a.kind == JOIN_DIRECT) {
        EXPECT_EQ(a.address, b.address);
        EXPECT_EQ(a.port, b.port);
    } else {
        EXPECT_EQ(a.room, b.room);
    }
    EXPECT_EQ(0, std::memcmp(a.secret, b.secret, JOIN_SECRET_BYTES));
}

// The symbols of a written code, the dashes left out.
std::string symbols(const std::string& code)
{
    std::string s;
    for (char c : code)
        if (c != '-')
            s += c;
    return s;
}

TEST(JoinCode, EachKindReadsBackWholeInGroupsOfFourAtMostTwentySymbols)
{
    EXPECT_EQ(JOIN_DEFAULT_PORT, NET_PORT) << "a code leaves out the game's own port";
    for (const JoinCode& c : samples()) {
        const std::string code = written(c);
        SCOPED_TRACE(code);
        const std::string s = symbols(code);
        EXPECT_LE(s.size(), 20u);
        EXPECT_GE(s.size(), 12u);
        EXPECT_LT(code.size(), static_cast<size_t>(JOIN_CODE_SIZE));
        for (char ch : s)
            EXPECT_NE(std::strchr(ALPHABET, ch), nullptr) << ch;
        for (size_t i = 4; i < code.size(); i += 5)
            EXPECT_EQ(code[i], '-');
        JoinCode back{};
        ASSERT_EQ(join_code_read(code.c_str(), &back), JOIN_READ_OK);
        expect_same(c, back);
        ASSERT_EQ(join_code_read(s.c_str(), &back), JOIN_READ_OK) << "without the dashes";
        expect_same(c, back);
    }
    // The common code, at the game's own port, is shorter than one that names its port.
    EXPECT_EQ(symbols(written(samples()[0])).size(), 16u);
    EXPECT_EQ(symbols(written(samples()[1])).size(), 19u);
    EXPECT_EQ(symbols(written(samples()[5])).size(), 16u);
    // A different secret makes a different code.
    EXPECT_NE(written(direct(1, 2, "abcde")), written(direct(1, 2, "abcdf")));
}

// Every code with one symbol changed to any other, and with any two neighbours swapped (the
// check symbol included), is refused as mistyped; so is one symbol left out or added.
TEST(JoinCode, EverySlipOfOneSymbolAndEverySwapOfNeighboursIsCaught)
{
    long tried = 0;
    for (const JoinCode& c : samples()) {
        const std::string s = symbols(written(c));
        JoinCode back{};
        for (size_t i = 0; i < s.size(); ++i) {
            for (const char* a = ALPHABET; *a; ++a) {
                if (*a == s[i])
                    continue;
                std::string t = s;
                t[i] = *a;
                EXPECT_EQ(join_code_read(t.c_str(), &back), JOIN_READ_MISTYPED) << s << " -> " << t;
                ++tried;
            }
            if (i + 1 < s.size() && s[i] != s[i + 1]) {
                std::string t = s;
                std::swap(t[i], t[i + 1]);
                EXPECT_EQ(join_code_read(t.c_str(), &back), JOIN_READ_MISTYPED) << s << " -> " << t;
                ++tried;
            }
            std::string shorter = s;
            shorter.erase(i, 1);
            EXPECT_EQ(join_code_read(shorter.c_str(), &back), JOIN_READ_MISTYPED) << shorter;
            for (const char* a = ALPHABET; *a; ++a) {
                std::string longer = s;
                longer.insert(i, 1, *a);
                EXPECT_EQ(join_code_read(longer.c_str(), &back), JOIN_READ_MISTYPED) << longer;
            }
        }
    }
    EXPECT_GT(tried, 8 * 16 * 31);
}

// What the font draws alike and what a player types otherwise reads as the code itself.
TEST(JoinCode, LookAlikesCapitalsAndBlanksReadAsTheCode)
{
    // A code holding 0, 1, 5 and 7, written with o, i, s and t.
    JoinCode c{};
    std::string code;
    for (uint32_t a = 0;; ++a) {
        c = direct(a * 2654435761u, static_cast<uint16_t>(1000 + a), "\x10\x51\x75\x01\x57");
        code = written(c);
        const std::string s = symbols(code);
        if (s.find_first_of("0") != std::string::npos && s.find('1') != std::string::npos &&
            s.find('5') != std::string::npos && s.find('7') != std::string::npos)
            break;
        ASSERT_LT(a, 10000u);
    }
    std::string typed;
    for (char ch : code) {
        const char* from = "0157";
        const char* to = "OIST";
        const char* at = std::strchr(from, ch);
        typed += ch == '-' ? ' ' : at ? to[at - from] : static_cast<char>(std::toupper(ch));
    }
    typed = "  " + typed + " -";
    SCOPED_TRACE(code + " typed as " + typed);
    JoinCode back{};
    ASSERT_EQ(join_code_read(typed.c_str(), &back), JOIN_READ_OK);
    expect_same(c, back);
    std::string small = typed;
    for (char& ch : small)
        ch = static_cast<char>(std::tolower(ch));
    ASSERT_EQ(join_code_read(small.c_str(), &back), JOIN_READ_OK);
    expect_same(c, back);
}

// The outline the game's font draws for a character.
std::vector<std::pair<int, int>> outline(char c)
{
    Sint16 x[GLYPH_MAX_POINTS], y[GLYPH_MAX_POINTS];
    const int n = glyph_points(static_cast<unsigned char>(c), 0, 0, 4, 0, x, y);
    std::vector<std::pair<int, int>> points;
    for (int i = 0; i < n; ++i)
        points.emplace_back(x[i], y[i]);
    return points;
}

// The window shows a code in the game's font: no two symbols look alike there, and every letter
// or digit a player reads off the window is read as the symbol drawn so.
TEST(JoinCode, WhatTheWindowDrawsReadsBackAsTheSymbolDrawn)
{
    glyphs_init();
    for (const char* a = ALPHABET; *a; ++a) {
        ASSERT_FALSE(outline(*a).empty()) << *a;
        for (const char* b = a + 1; *b; ++b)
            EXPECT_NE(outline(*a), outline(*b)) << *a << " and " << *b << " look alike";
    }
    for (char c = 'a'; c <= 'z'; ++c) {
        const char* drawn_as = nullptr;
        for (const char* a = ALPHABET; *a; ++a)
            if (outline(*a) == outline(c))
                drawn_as = a;
        ASSERT_NE(drawn_as, nullptr) << c << " looks like no symbol";
        // A code holding that symbol, with c typed for it wherever it stands.
        for (uint32_t k = 1;; ++k) {
            const JoinCode original = direct(k * 2654435761u, static_cast<uint16_t>(k), "\x01\x23\x45\x67\x89");
            std::string code = written(original);
            if (code.find(*drawn_as) == std::string::npos) {
                ASSERT_LT(k, 1000u);
                continue;
            }
            std::replace(code.begin(), code.end(), *drawn_as, c);
            JoinCode back{};
            ASSERT_EQ(join_code_read(code.c_str(), &back), JOIN_READ_OK) << c << " in " << code;
            expect_same(original, back);
            break;
        }
    }
}

// --join's argument is a code only when it has no '.' or ':', nothing but the code's symbols,
// blanks and '-', and at least 12 symbols; anything else is a host's name or address.
TEST(JoinCode, OnlyCodeShapedArgumentsAreTakenForCodes)
{
    struct Case {
        const char* text;
        JoinRead read;
    };
    const Case cases[] = {
        {"192.168.1.20", JOIN_READ_NOT_A_CODE},
        {"myhost", JOIN_READ_NOT_A_CODE},
        {"myhost.lan", JOIN_READ_NOT_A_CODE},
        {"::1", JOIN_READ_NOT_A_CODE},
        {"127.0.0.1:27650", JOIN_READ_NOT_A_CODE},
        {"localhost", JOIN_READ_NOT_A_CODE},
        {"", JOIN_READ_NOT_A_CODE},
        {"abcd-efgh-jk", JOIN_READ_NOT_A_CODE},            // 10 symbols: a name
        {"abcd-efgh-jklm-npqr.", JOIN_READ_NOT_A_CODE},    // a name with its dot
        {"abcd_efgh_jklm_npqr", JOIN_READ_NOT_A_CODE},     // '_' is no symbol
        {"abcdefghjkl", JOIN_READ_NOT_A_CODE},             // 11 symbols
        {"gameroom-upstairs", JOIN_READ_MISTYPED},         // shaped as a code: say it is wrong
        {"abcdefghjklm", JOIN_READ_MISTYPED},              // 12 symbols, no code's length
        {"abcd efgh jklm npqr uvwx yz01", JOIN_READ_MISTYPED},  // too long
    };
    for (const Case& c : cases) {
        JoinCode back{};
        EXPECT_EQ(join_code_read(c.text, &back), c.read) << '"' << c.text << '"';
    }
    // A kind no code has, with a right check: the first symbol says the kind.
    JoinCode r = room(7, "abcde");
    std::string s = symbols(written(r));
    JoinCode back{};
    ASSERT_EQ(join_code_read(s.c_str(), &back), JOIN_READ_OK);
    int tried = 0;
    for (const char* a = ALPHABET; *a; ++a) {
        if ((std::strchr(ALPHABET, *a) - ALPHABET) >> 3 != 3)
            continue;  // only first symbols whose top two bits say a kind no code has
        std::string t = s;
        t[0] = *a;
        // Every check symbol, so the one that is right for the changed first symbol too.
        for (const char* k = ALPHABET; *k; ++k) {
            t.back() = *k;
            EXPECT_EQ(join_code_read(t.c_str(), &back), JOIN_READ_MISTYPED) << t;
            ++tried;
        }
    }
    EXPECT_EQ(tried, 8 * 32);
}

}  // namespace

// Keys of one's own: SDL's key names, the settings file's key lines with every kind of fault,
// the ready-made sets, and the names the lobby shows. SDL's video runs on the dummy driver,
// since SDL knows its key names only once its video is up.
#include "platform/keymap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Fixture for tests that need SDL's key names. GoogleTest builds a new one for each test, so each
// starts with its own Settings and with SDL's video up; apply() then takes a file's text through
// loading, mapping and reporting, and hands back the lines printed on stderr.
class KeyMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no test runs against key
        // names SDL doesn't have yet.
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // The process id keeps test programs running at the same time off each other's file.
        // Within one process the path is the same for each test and gets overwritten.
        file = fs::temp_directory_path() / ("klavix-keymap-" + std::to_string(getpid()) + ".conf");
    }
    void TearDown() override
    {
        // Tests that never call apply() have no file; remove() then just returns false.
        fs::remove(file);
        SDL_Quit();
    }

    // Reads a settings file holding text into map, as start-up does; returns what was printed.
    std::vector<std::string> apply(const std::string& text, KeyMap* map, bool ignore_keys = false)
    {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the loader opens the file. Opening it also truncates what an earlier call left.
        std::ofstream(file, std::ios::binary) << text;
        ::testing::internal::CaptureStderr();
        // The order matters: the file is loaded, then the key lines are taken from it, and only
        // then is what nobody took reported as unknown. Capture starts before the load so that
        // complaints from all three steps land in one list, in the order printed.
        settings_load_file(settings.get(), file.c_str());
        keymap_from_settings(map, settings.get(), ignore_keys);
        settings_report_unknown(settings.get());
        std::istringstream out(::testing::internal::GetCapturedStderr());
        std::vector<std::string> lines;
        for (std::string l; std::getline(out, l);)
            lines.push_back(l);
        return lines;
    }

    std::unique_ptr<Settings> settings{new Settings};
    fs::path file;
};

KeyMap defaults()
{
    KeyMap m;
    keymap_defaults(&m);
    return m;
}

TEST_F(KeyMapTest, KeysAreFoundBySDLsOwnNamesInAnyCase)
{
    // "[4]" is the number pad's key and "4" the number row's. Blanks inside a name must match, so
    // two of them in "left  shift" find nothing. "unknown key" is SDL's text for a key without a
    // name and must not find one.
    const std::pair<const char*, SDLKey> names[] = {
        {"a", SDLK_a},          {"q", SDLK_q},         {"Q", SDLK_q},
        {"return", SDLK_RETURN}, {"Return", SDLK_RETURN}, {"left shift", SDLK_LSHIFT},
        {"right ctrl", SDLK_RCTRL}, {"[4]", SDLK_KP4},  {"4", SDLK_4},
        {"up", SDLK_UP},        {"space", SDLK_SPACE}, {"'", SDLK_QUOTE},
        {"bogus", SDLK_UNKNOWN}, {"", SDLK_UNKNOWN},   {"unknown key", SDLK_UNKNOWN},
        {"left  shift", SDLK_UNKNOWN},
    };
    for (const auto& [name, key] : names)
        EXPECT_EQ(key_by_name(name), key) << '"' << name << '"';
    // Every key SDL names is found again by its name.
    for (int k = 1; k < SDLK_LAST; ++k) {
        // Starts at 1 because 0 is SDLK_UNKNOWN. If two keys shared a name, one of them would fail
        // to come back as itself, so the loop also shows that SDL's names are distinct.
        const char* name = SDL_GetKeyName(static_cast<SDLKey>(k));
        if (std::string(name) != "unknown key") {
            EXPECT_EQ(key_by_name(name), k) << name;
        }
    }
}

// Each file: the map it leaves and the lines it prints after the file's path.
struct FileCase {
    const char* what;
    std::string text;
    // Controls not listed here are expected to keep their default key, and are checked too.
    std::vector<std::pair<KeyControl, SDLKey>> changed;  // from the defaults
    // Each begins with a blank, since the test puts "klavix: " and the path, which differs from
    // run to run, in front.
    std::vector<std::string> printed;
};

TEST_F(KeyMapTest, EachBadLineIsOneLineAndItsControlKeepsItsKey)
{
    const FileCase cases[] = {
        {"no file's keys", "", {}, {}},
        {"pim's normal controls on q", "pim.normal = q\n", {{KEY_PIM_NORMAL, SDLK_q}}, {}},
        {"every name in any case of key name", "draxel.normal = Return\ndraxel.rotate = RIGHT SHIFT\n",
         {{KEY_DRAXEL_ROTATE, SDLK_RSHIFT}}, {}},
        {"an unknown key name", "pim.up = w\npim.down = jump\n", {{KEY_PIM_UP, SDLK_w}},
         {" line 2: jump is not a key name - line ignored, pim.down keeps z"}},
        {"an unknown name", "pim.jump = j\n", {}, {" line 1: unknown name pim.jump - line ignored"}},
        {"a key given twice: the earlier line keeps it", "pim.normal = q\ndraxel.normal = q\n",
         {{KEY_PIM_NORMAL, SDLK_q}},
         {" line 2: q is pim.normal's key, on line 1 - line ignored, draxel.normal keeps return"}},
        {"a key another control keeps", "pim.up = z\n", {},
         {" line 1: z is pim.down's key - line ignored, pim.up keeps a"}},
        {"two controls swap their keys", "pim.up = z\npim.down = a\n",
         {{KEY_PIM_UP, SDLK_z}, {KEY_PIM_DOWN, SDLK_a}}, {}},
        {"a line ignored gives its key back, which then clashes", "pim.up = q\npim.down = q\ndraxel.up = z\n",
         {{KEY_PIM_UP, SDLK_q}},
         {" line 2: q is pim.up's key, on line 1 - line ignored, pim.down keeps z",
          " line 3: z is pim.down's key - line ignored, draxel.up keeps up"}},
        {"the quit chord on two keys of one's own", "quit = left shift right shift\n",
         {{KEY_QUIT_FIRST, SDLK_LSHIFT}, {KEY_QUIT_SECOND, SDLK_RSHIFT}}, {}},
        {"the quit chord on one key", "quit = 9\n", {},
         {" line 1: 9 is not two key names - line ignored, quit keeps 2 3"}},
        {"the quit chord on one key twice", "quit = 9 9\n", {},
         {" line 1: the quit chord needs two different keys - line ignored, quit keeps 2 3"}},
        {"the quit chord on a control's key", "quit = 9 a\n", {},
         {" line 1: a is pim.up's key - line ignored, quit keeps 2 3"}},
        {"the screen switch's key", "draxel.up = f11\n", {},
         {" line 1: f11 is the game's own key, it switches the screen - line ignored, draxel.up keeps up"}},
        {"the key that plays the last match", "quit = f5 f6\n", {},
         {" line 1: f5 is the game's own key, it plays the last match - line ignored, quit keeps 2 3"}},
        {"the pause key", "pim.rotate = escape\n", {},
         {" line 1: escape is the game's own key, it pauses the match - line ignored, pim.rotate keeps 5"}},
        {"the music key, in the quit chord", "quit = 9 m\n", {},
         {" line 1: m is the game's own key, it switches the music - line ignored, quit keeps 2 3"}},
        {"a line without '=' and one that is fine", "pim.normal q\npim.rotate = e\n",
         {{KEY_PIM_ROTATE, SDLK_e}}, {" line 1: no '=' in the line - line ignored"}},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.what);
        KeyMap want = defaults();
        for (const auto& [control, key] : c.changed)
            want.key[control] = key;
        // Fresh defaults for each case, but the fixture's Settings is shared by them all, so the
        // expected lines also rely on a load leaving nothing of the file before.
        KeyMap map = defaults();
        const std::vector<std::string> printed = apply(c.text, &map);
        for (int k = 0; k < KEY_CONTROLS; ++k)
            EXPECT_EQ(map.key[k], want.key[k]) << KEY_CONTROL_INFO[k].name;
        std::vector<std::string> expected;
        for (const std::string& p : c.printed)
            expected.push_back("klavix: " + file.string() + p);
        // Compares number, order and text, so an extra complaint fails a case as surely as a
        // missing one.
        EXPECT_EQ(printed, expected);
        // A set drops duplicates, so its size reaches KEY_CONTROLS only if no two controls share a
        // key.
        std::set<SDLKey> distinct(map.key, map.key + KEY_CONTROLS);
        EXPECT_EQ(distinct.size(), size_t(KEY_CONTROLS)) << "a key holds one control";
    }
}

TEST_F(KeyMapTest, AReadyMadeSetOnTheCommandLineWinsOverTheFilesKeys)
{
    KeyMap map = defaults();
    ASSERT_TRUE(keymap_preset(&map, "laptop"));
    const KeyMap laptop = map;
    // With ignore_keys set, pim.normal = 9 must neither change the map nor be reported as unknown;
    // level, which is no control's name, still is.
    const std::vector<std::string> printed = apply("pim.normal = 9\nlevel = strong\n", &map, true);
    for (int k = 0; k < KEY_CONTROLS; ++k)
        EXPECT_EQ(map.key[k], laptop.key[k]) << KEY_CONTROL_INFO[k].name;
    // The key line is known and left alone; another name is still for its own owner to take.
    EXPECT_EQ(printed, (std::vector<std::string>{"klavix: " + file.string() + " line 2: unknown name level - line ignored"}));
}

TEST_F(KeyMapTest, ReadyMadeSetsGiveEveryControlAKeyOfItsOwn)
{
    const char* const names[] = {"default", "laptop", "azerty"};
    for (const char* name : names) {
        KeyMap map = {};
        ASSERT_TRUE(keymap_preset(&map, name)) << name;
        std::set<SDLKey> distinct(map.key, map.key + KEY_CONTROLS);
        EXPECT_EQ(distinct.size(), size_t(KEY_CONTROLS)) << name;
        // The size check alone would let a single control without a key through, as one
        // SDLK_UNKNOWN is distinct from the rest.
        EXPECT_EQ(distinct.count(SDLK_UNKNOWN), 0u) << name;
        // F11 and F5 belong to the game itself, and a settings file is refused them too.
        EXPECT_EQ(distinct.count(SDLK_F11), 0u) << name;
        EXPECT_EQ(distinct.count(SDLK_F5), 0u) << name;
        EXPECT_NE(std::string(KEY_PRESET_NAMES).find(name), std::string::npos) << name;
    }
    KeyMap map = defaults();
    ASSERT_TRUE(keymap_preset(&map, "default"));
    const KeyMap d = defaults();
    for (int k = 0; k < KEY_CONTROLS; ++k)
        EXPECT_EQ(map.key[k], d.key[k]) << "the default set is the default keys";
    KeyMap before = defaults();
    // Both refused names go to the same map, so the comparison below covers the two calls
    // together.
    EXPECT_FALSE(keymap_preset(&before, "dvorak"));
    EXPECT_FALSE(keymap_preset(&before, ""));
    for (int k = 0; k < KEY_CONTROLS; ++k)
        EXPECT_EQ(before.key[k], d.key[k]) << "an unknown set changes nothing";
}

TEST_F(KeyMapTest, TheLobbyNamesEveryKeyInTheFontsLettersWithinItsColumn)
{
    // Labels are not SDL's names: "left shift" is cut to "l shift", number pad keys start with
    // "pad", and signs are spelled out, as "quote" for the ' key.
    const std::pair<SDLKey, const char*> labels[] = {
        {SDLK_q, "q"},           {SDLK_4, "4"},           {SDLK_RETURN, "return"},
        {SDLK_UP, "up"},         {SDLK_LSHIFT, "l shift"}, {SDLK_RSHIFT, "r shift"},
        {SDLK_KP4, "pad 4"},     {SDLK_QUOTE, "quote"},   {SDLK_SPACE, "space"},
        {SDLK_BACKSPACE, "backspc"}, {SDLK_KP_PLUS, "pad add"}, {SDLK_F1, "f1"},
    };
    for (const auto& [key, label] : labels) {
        // One more than the longest label, for the terminating zero; key_label is given the full
        // size.
        char out[KEY_LABEL_MAX + 1];
        key_label(key, out, sizeof out);
        EXPECT_STREQ(out, label) << SDL_GetKeyName(key);
    }
    // Goes through every key code, those SDL has no name for included, since the length and
    // letters must hold for whatever key is passed in.
    for (int k = 1; k < SDLK_LAST; ++k) {
        char out[KEY_LABEL_MAX + 1];
        key_label(static_cast<SDLKey>(k), out, sizeof out);
        const std::string s = out;
        EXPECT_LE(s.size(), size_t(KEY_LABEL_MAX)) << SDL_GetKeyName(static_cast<SDLKey>(k));
        for (char c : s)
            EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ')
                << SDL_GetKeyName(static_cast<SDLKey>(k)) << " shows '" << c << "'";
    }
}

}  // namespace

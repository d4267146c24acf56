// A player's files on real files, through the routines the game calls: a replay written whole,
// a setting changed, a match saved in the replays folder. Links planted where the game writes,
// links the player made, modes, files kept without write permission, lines added while the game
// runs, and a folder holding things that only look like the game's replays.
#include "platform/replay_files.h"
#include "platform/settings.h"

#include "tests/text_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Where a link leads, or "not a link".
std::string link_of(const fs::path& p)
{
    // Any failure to read the link, a missing file included, gives "not a link". The target comes
    // back as it was stored, so a relative link stays relative.
    std::error_code not_link;
    const fs::path to = fs::read_symlink(p, not_link);
    return not_link ? "not a link" : to.string();
}

// Reads the mode of the name itself without following a link, and keeps only the read, write and
// execute bits.
fs::perms mode_of(const fs::path& p) { return fs::symlink_status(p).permissions() & fs::perms::all; }

// Every name in a folder, and whether it is a link, a folder or a file, with a file's bytes.
std::map<std::string, std::string> listing(const fs::path& dir)
{
    // The map is sorted by name, so two listings can be compared whatever order the folder is read
    // in.
    std::map<std::string, std::string> all;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        all[e.path().filename()] = e.is_symlink() ? "link to " + link_of(e.path())
                                   : e.is_directory() ? "folder"
                                                      : "file " + slurp(e.path());
    return all;
}

// The game's own replays in a folder: regular files of its names.
std::set<std::string> game_replays(const fs::path& dir)
{
    std::set<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        const std::string n = e.path().filename();
        // A game name has 7 + 8 + 1 + 6 + 1 + 2 + 7 = 32 characters, as in
        // klavix-20200101-120000-01.replay. Only length and prefix are compared, so a player's
        // file of the same shape is counted too and the caller must allow for it.
        if (!e.is_symlink() && e.is_regular_file() && n.size() == 32 && n.rfind("klavix-", 0) == 0)
            names.insert(n);
    }
    return names;
}

// The folder's replays, each named by a stamp and written an hour after the one before, the
// first `hours` hours ago.
std::vector<std::string> replays_written(const fs::path& dir, const char* year, int count, int hours)
{
    fs::create_directories(dir);
    std::vector<std::string> names;
    const auto now = fs::file_time_type::clock::now();
    for (int i = 0; i < count; ++i) {
        char name[64];
        // Each month gets 28 days, so every date exists: i = 27 gives 0128, i = 28 gives 0201 and
        // i = 49 gives 0222. A count above 336 would run past month 12.
        std::snprintf(name, sizeof name, "klavix-%s%02d%02d-120000-01.replay", year, 1 + i / 28, 1 + i % 28);
        names.push_back(name);
        spill(dir / name, "an old match");
        // The time is set after the bytes are written, since writing would make it now. With 50
        // files and 100 hours the ages run from 100 down to 51 hours, so the first name is also
        // the oldest file.
        fs::last_write_time(dir / name, now - std::chrono::hours(hours - i));
    }
    return names;
}

std::string pid_text() { return std::to_string(static_cast<long>(getpid())); }

class PlayerFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep runs at the same time out of each other's folders.
        // Whatever an earlier run left under the same name is removed first.
        dir = fs::temp_directory_path() / ("klavix-player-files-" + pid_text() + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        std::error_code ignored;
        // Some tests take write permission away, and a folder without it cannot be emptied, so the
        // owner's rights are given back before the removal. Links are skipped because changing
        // their mode would change the file they lead to.
        for (fs::recursive_directory_iterator it(dir, ignored), end; it != end; it.increment(ignored))
            if (!it->is_symlink())
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(dir, ignored);
    }
    fs::path dir;
};

// What the game does in one case, and what it prints.
enum Act { WRITE_REPLAY, CHANGE_SETTING, SAVE_MATCH };

// What one case shares between its steps: arrange fills it, the game's routine works on its paths,
// and check reads the result.
struct Box {
    fs::path dir;
    fs::path file;  // the replay or settings file written
    std::unique_ptr<Settings> settings{new Settings};
    // A case that starts with replays in the folder must fill this in arrange, or saved_now would
    // take an old one for the new one.
    std::set<std::string> before;  // the replays folder's game replays before the save
};

// One row of the table. The test runs arrange, then the routine chosen by act while stderr is
// captured, and then compares ok and printed before it calls check.
struct FileCase {
    const char* what;
    Act act;
    std::function<void(Box&)> arrange;
    bool ok;                 // what the routine returns (a save returns nothing: true)
    const char* printed;     // the one line printed after the file's name; null: nothing printed
    std::function<void(Box&)> check;
};

// Must match the XDG_DATA_HOME that the test sets, which is the data folder inside the case's own
// folder.
fs::path replays_dir(const Box& b) { return b.dir / "data" / "klavix" / "replays"; }

// The replay just saved: the one game replay the folder did not hold before.
std::string saved_now(const Box& b)
{
    // Stays empty when nothing new is there, which callers take as a failed save.
    std::string found;
    for (const std::string& n : game_replays(replays_dir(b)))
        if (!b.before.count(n))
            found = n;
    return found;
}

// Loads a valid file and expects no complaint, so that what a case does to the file afterwards
// counts as an edit made while the game runs. The capture ends here because googletest allows only
// one stderr capture at a time.
void load_settings(Box& b, const std::string& bytes)
{
    spill(b.file, bytes);
    ::testing::internal::CaptureStderr();
    settings_load_file(b.settings.get(), b.file.c_str());
    settings_report_faults(b.settings.get());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// For run.replay, process 1234 and a count of 5, the links are run.replay.tmp and
// run.replay.1234.0.tmp to run.replay.1234.4.tmp. The process id fits because the routine under
// test runs in this same process.
void plant_links(const Box& b, int count)
{
    spill(b.dir / "victim", "the victim's bytes");
    fs::create_symlink(b.dir / "victim", b.dir / (b.file.filename().string() + ".tmp"));
    for (int k = 0; k < count; ++k)
        fs::create_symlink(b.dir / "victim",
                           b.dir / (b.file.filename().string() + "." + pid_text() + "." + std::to_string(k) + ".tmp"));
}

// The victim's bytes show that no link was written through, and the link checks show that none was
// removed or replaced by a file.
void expect_links_untouched(const Box& b, int count)
{
    EXPECT_EQ(slurp(b.dir / "victim"), "the victim's bytes");
    EXPECT_TRUE(fs::is_symlink(b.dir / (b.file.filename().string() + ".tmp")));
    for (int k = 0; k < count; ++k)
        EXPECT_TRUE(fs::is_symlink(b.dir / (b.file.filename().string() + "." + pid_text() + "." +
                                            std::to_string(k) + ".tmp")));
}

// The folder after a save: exactly 50 game replays, among them the one just saved.
void expect_fifty_with_the_new_one(const Box& b)
{
    const std::string now = saved_now(b);
    // Leaves only this helper, not the calling test, and keeps the next line from reading the
    // folder itself as a file.
    ASSERT_FALSE(now.empty()) << "the match just saved is not in the folder";
    EXPECT_EQ(slurp(replays_dir(b) / now), "the match just played");
    EXPECT_EQ(game_replays(replays_dir(b)).size(), 50u);
}

TEST_F(PlayerFiles, EachCaseKeepsThePlayersFilesWhole)
{
    const std::string conf = "music = on\n";
    // Each row stands alone, in a folder of its own. The printed texts are compared word for word,
    // so a change to a message in the game must be made here too.
    const FileCase cases[] = {
        {"a link planted at the temporary names is passed over, never followed", WRITE_REPLAY,
         [](Box& b) { spill(b.file, "old"); plant_links(b, 5); }, true, nullptr,
         [](Box& b) {
             EXPECT_EQ(slurp(b.file), "new");
             // Had a planted link been moved into place as the finished file, the replay itself
             // would now be a link.
             EXPECT_FALSE(fs::is_symlink(b.file));
             expect_links_untouched(b, 5);
         }},
        {"links at every temporary name: nothing written, nothing followed", WRITE_REPLAY,
         [](Box& b) { spill(b.file, "old"); plant_links(b, 100); }, false,
         ": could not make a temporary file beside it (File exists)",
         [](Box& b) {
             EXPECT_EQ(slurp(b.file), "old");
             expect_links_untouched(b, 100);
         }},
        {"a linked replay is written through its links, which stay", WRITE_REPLAY,
         [](Box& b) {
             // The chain mixes both kinds of link: run.replay leads by an absolute path to
             // middle.replay, which leads by a relative one to kept/real.replay. The bytes must
             // arrive at the far end while both links keep their text.
             fs::create_directories(b.dir / "kept");
             spill(b.dir / "kept" / "real.replay", "old");
             fs::create_symlink("kept/real.replay", b.dir / "middle.replay");
             fs::create_symlink(b.dir / "middle.replay", b.file);
         },
         true, nullptr,
         [](Box& b) {
             EXPECT_EQ(link_of(b.file), (b.dir / "middle.replay").string());
             EXPECT_EQ(link_of(b.dir / "middle.replay"), "kept/real.replay");
             EXPECT_EQ(slurp(b.dir / "kept" / "real.replay"), "new");
             EXPECT_EQ(listing(b.dir / "kept").size(), 1u) << "a temporary file was left";
         }},
        {"the old file's mode is kept, and its owner when root writes it", WRITE_REPLAY,
         [](Box& b) {
             spill(b.file, "old");
             fs::permissions(b.file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
             // Only root may give a file to another owner, so the ids are set and checked only
             // then. The mode is checked for every user.
             if (geteuid() == 0) {
                 ASSERT_EQ(chown(b.file.c_str(), 4321, 4322), 0);
             }
         },
         true, nullptr,
         [](Box& b) {
             EXPECT_EQ(slurp(b.file), "new");
             EXPECT_EQ(mode_of(b.file), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
             struct stat st;
             ASSERT_EQ(stat(b.file.c_str(), &st), 0);
             if (geteuid() == 0) {
                 EXPECT_EQ(st.st_uid, 4321u);
                 EXPECT_EQ(st.st_gid, 4322u);
             }
         }},
        {"a replay without write permission is the player's and stays", WRITE_REPLAY,
         [](Box& b) {
             spill(b.file, "old");
             // There is no exception for root, who could write the file regardless, so the refusal
             // has to come from the mode bits.
             fs::permissions(b.file, fs::perms::owner_read | fs::perms::group_read);
         },
         false, ": it has no write permission, so it is left as it is",
         [](Box& b) {
             EXPECT_EQ(slurp(b.file), "old");
             EXPECT_EQ(listing(b.dir).size(), 1u);
         }},
        {"a settings file without write permission is the player's and stays", CHANGE_SETTING,
         [conf](Box& b) {
             // The settings are loaded before the permission goes, because the helper has to write
             // the file first.
             load_settings(b, conf);
             fs::permissions(b.file, fs::perms::owner_read);
         },
         false, ": music = off not saved: it has no write permission, so it is left as it is",
         [conf](Box& b) { EXPECT_EQ(slurp(b.file), conf); }},
        {"a line the player added while the game ran stays", CHANGE_SETTING,
         [conf](Box& b) {
             // The line is added after the load, so it is not in the loaded settings. It survives
             // only if the change is applied to the file as it is now.
             load_settings(b, conf);
             std::ofstream(b.file, std::ios::app) << "pim.up = q\n";
         },
         true, nullptr, [](Box& b) { EXPECT_EQ(slurp(b.file), "music = off\npim.up = q\n"); }},
        {"a settings file that now holds a line the game cannot parse is not written", CHANGE_SETTING,
         [conf](Box& b) {
             load_settings(b, conf);
             std::ofstream(b.file, std::ios::app) << "just words\n";
         },
         false, ": music = off not saved: line 2: no '=' in the line - the file is left as it is",
         [conf](Box& b) { EXPECT_EQ(slurp(b.file), conf + "just words\n"); }},
        {"a settings file that is now no text is not written", CHANGE_SETTING,
         [conf](Box& b) {
             load_settings(b, conf);
             // The length is given because a string built from the bare literal would stop at the
             // first NUL: 11 bytes of text and two NULs make 13.
             spill(b.file, std::string("music = on\n\0\0", 13));
         },
         false, ": music = off not saved: it is not a text file (it holds NUL bytes) - the file is left as it is",
         [](Box& b) { EXPECT_EQ(slurp(b.file), std::string("music = on\n\0\0", 13)); }},
        {"a settings file now too large to read is not written", CHANGE_SETTING,
         [conf](Box& b) {
             load_settings(b, conf);
             // 2 + 70000 + 1 + 11 = 70014 bytes, over the limit of 65536. The setting stands after
             // the long comment, so a read cut off at the limit would miss it.
             spill(b.file, "# " + std::string(70000, '-') + "\n" + conf);
         },
         false, ": music = off not saved: it is larger than 65536 bytes - the file is left as it is",
         [conf](Box& b) { EXPECT_EQ(slurp(b.file), "# " + std::string(70000, '-') + "\n" + conf); }},
        {"a player's file named like a replay is not the game's", SAVE_MATCH,
         [](Box& b) {
             const fs::path d = replays_dir(b);
             replays_written(d, "2020", 50, 100);
             // Each name has 32 characters but breaks the stamp in its own way: words, a letter in
             // the last number, a letter in the date, an underscore for a hyphen. At 1000 hours
             // old they would be the first to go if they were taken for the game's.
             for (const char* own : {"klavix-2019-cup-final-ann.replay", "klavix-20190101-120000-1x.replay",
                                     "klavix-2019010a-120000-01.replay", "klavix-20190101_120000-01.replay"}) {
                 spill(d / own, "the player's own");
                 fs::last_write_time(d / own, fs::file_time_type::clock::now() - std::chrono::hours(1000));
             }
             b.before = game_replays(d);
         },
         true, nullptr,
         [](Box& b) {
             for (const char* own : {"klavix-2019-cup-final-ann.replay", "klavix-20190101-120000-1x.replay",
                                     "klavix-2019010a-120000-01.replay", "klavix-20190101_120000-01.replay"})
                 EXPECT_EQ(slurp(replays_dir(b) / own), "the player's own") << own;
             EXPECT_FALSE(fs::exists(replays_dir(b) / "klavix-20200101-120000-01.replay")) << "the oldest stays";
             // game_replays counts the four lookalikes as well, so they are taken off before
             // comparing with 50.
             EXPECT_EQ(game_replays(replays_dir(b)).size() - 4, 50u);
             EXPECT_FALSE(saved_now(b).empty());
         }},
        {"a folder with a replay's name is neither removed nor stops the pruning", SAVE_MATCH,
         [](Box& b) {
             const fs::path d = replays_dir(b);
             fs::create_directories(d / "klavix-20000101-000000-01.replay");
             fs::last_write_time(d / "klavix-20000101-000000-01.replay",
                                 fs::file_time_type::clock::now() - std::chrono::hours(1000));
             // The link leads to the oldest replay, which the save prunes. It is left leading
             // nowhere, and is_symlink still finds it.
             fs::create_symlink("klavix-20200101-120000-01.replay", d / "klavix-20000101-000000-02.replay");
             replays_written(d, "2020", 50, 100);
             b.before = game_replays(d);
         },
         true, nullptr,
         [](Box& b) {
             const fs::path d = replays_dir(b);
             EXPECT_TRUE(fs::is_directory(d / "klavix-20000101-000000-01.replay"));
             EXPECT_TRUE(fs::is_symlink(d / "klavix-20000101-000000-02.replay"));
             EXPECT_FALSE(fs::exists(d / "klavix-20200101-120000-01.replay")) << "the oldest replay stays";
             expect_fifty_with_the_new_one(b);
         }},
        {"fifty replays named later than now: the match just saved stays", SAVE_MATCH,
         [](Box& b) {
             // The names sort after today's stamp although the files are 51 to 100 hours old.
             // Pruning by name would remove the match just saved, while pruning by time removes
             // klavix-20990101-120000-01.replay.
             replays_written(replays_dir(b), "2099", 50, 100);
             b.before = game_replays(replays_dir(b));
         },
         true, nullptr,
         [](Box& b) {
             EXPECT_FALSE(fs::exists(replays_dir(b) / "klavix-20990101-120000-01.replay")) << "the oldest stays";
             expect_fifty_with_the_new_one(b);
         }},
        {"the folders the game makes are the player's alone", SAVE_MATCH, [](Box&) {}, true, nullptr,
         [](Box& b) {
             // Nothing is arranged for this case, so the data folder does not exist and the game
             // has to make the whole path.
             EXPECT_EQ(mode_of(b.dir / "data" / "klavix"), fs::perms::owner_all);
             EXPECT_EQ(mode_of(replays_dir(b)), fs::perms::owner_all);
             EXPECT_EQ(game_replays(replays_dir(b)).size(), 1u);
         }},
    };
    int n = 0;
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.what);
        Box b;
        b.dir = dir / std::to_string(n++);
        fs::create_directories(b.dir);
        b.file = b.dir / (c.act == CHANGE_SETTING ? "klavix.conf" : "run.replay");
        // Runs before the capture starts, since load_settings makes a capture of its own.
        c.arrange(b);
        bool ok = true;
        ::testing::internal::CaptureStderr();
        if (c.act == WRITE_REPLAY) {
            ok = replay_file_write(b.file.c_str(), reinterpret_cast<const unsigned char*>("new"), 3);
        } else if (c.act == CHANGE_SETTING) {
            ok = settings_set(b.settings.get(), "music", "off");
        } else {
            const std::string data = (b.dir / "data").string();
            // Set anew for every case and before the folder is opened, so that each save lands in
            // its own case's folder.
            setenv("XDG_DATA_HOME", data.c_str(), 1);
            // For a saved match, ok is the result of opening the folder. The save returns nothing
            // and is judged by the files it leaves.
            ok = replays_folder_open();
            const std::string bytes = "the match just played";
            if (ok)
                replays_folder_save(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        }
        const std::vector<std::string> printed = lines_of(::testing::internal::GetCapturedStderr());
        EXPECT_EQ(ok, c.ok);
        // Comparing the whole list also catches extra lines: a case without a printed text must
        // leave stderr empty.
        std::vector<std::string> one_line;
        if (c.printed)
            one_line.push_back(std::string("klavix: ") + (c.act == WRITE_REPLAY ? "cannot write the replay " : "") +
                               b.file.string() + c.printed);
        EXPECT_EQ(printed, one_line);
        c.check(b);
    }
}

TEST_F(PlayerFiles, RecordTargetCheckChangesNothingAndSaysWhy)
{
    spill(dir / "a file", "bytes");
    spill(dir / "kept.replay", "the player's");
    fs::permissions(dir / "kept.replay", fs::perms::owner_read);
    fs::create_directories(dir / "a folder");
    fs::create_symlink(dir / "nowhere" / "x.replay", dir / "lost.replay");
    fs::create_symlink("kept.replay", dir / "to kept.replay");
    spill(dir / "old.replay", "old");
    struct Case {
        std::string path;
        bool ok;
        std::string why;
    };
    const std::string d = dir.string();
    // Refusals must give the exact reason. The link to kept.replay is judged by the file it leads
    // to, and lost.replay by the missing folder its target would lie in.
    std::vector<Case> cases = {
        {d + "/nowhere/run.replay", false, "its folder " + d + "/nowhere does not exist"},
        {d + "/a file/run.replay", false, d + "/a file is not a folder"},
        {d + "/a folder", false, "it is a folder"},
        {d + "/kept.replay", false, "it has no write permission, so it is left as it is"},
        {d + "/to kept.replay", false, "it has no write permission, so it is left as it is"},
        {d + "/lost.replay", false, "its folder " + d + "/nowhere does not exist"},
        {d + "/old.replay", true, ""},
        {d + "/new.replay", true, ""},
        {"relative.replay", true, ""},
    };
    // Root is not held back by a folder's mode, so this case would not be refused for root.
    if (geteuid() != 0) {
        fs::create_directories(dir / "closed");
        fs::permissions(dir / "closed", fs::perms::owner_read | fs::perms::owner_exec);
        cases.push_back({d + "/closed/run.replay", false, "its folder " + d + "/closed cannot be written (Permission denied)"});
    }
    // Taken after every file, link and folder is in place, so any difference at the end comes from
    // the checks themselves.
    const auto before = listing(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        char why[512] = "";
        EXPECT_EQ(record_target_check(c.path.c_str(), why, sizeof why), c.ok);
        if (!c.ok) {
            EXPECT_EQ(std::string(why), c.why);
        }
    }
    EXPECT_EQ(listing(dir), before);
    // The relative path lies in the working directory, outside the listed folder, so it needs a
    // check of its own.
    EXPECT_FALSE(fs::exists("relative.replay"));
}

}  // namespace

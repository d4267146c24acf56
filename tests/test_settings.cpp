// The settings file on real files: where it lives, what is read, what each fault prints, and
// that writing keeps every other byte and never touches a file not read whole. (Changes merged
// into a file edited while the game runs are in test_player_files.cpp.)
#include "platform/settings.h"

#include "tests/text_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs the settings code against real files and checks both sides of it: the lines printed to
// stderr and the bytes left on disk. Each test gets a folder of its own, writes a file there with
// spill, reads it into the shared settings object through load, changes it through set, and reads
// the bytes back with slurp. A load comes before a set, because a change is accepted or refused by
// what the last load found. Only the path rules are tested without a file.
class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's name keep tests run side by side out of each other's
        // folders. What an earlier process with the same id left behind is removed before the
        // folder is made.
        dir = fs::temp_directory_path() /
              ("klavix-settings-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / "klavix.conf";
    }
    void TearDown() override
    {
        std::error_code ignored;
        // A folder's entries can be removed only with write and search rights on it, so the
        // owner's rights are put back first. The error_code forms keep a failed cleanup from
        // throwing.
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(dir, ignored);
    }

    // Loads the file and returns what was printed.
    std::string load()
    {
        ::testing::internal::CaptureStderr();
        // Loading only collects the faults; the second call prints them. Names that nobody has
        // taken yet are not complained about here, so a good file gives an empty string.
        settings_load_file(s.get(), file.c_str());
        settings_report_faults(s.get());
        return ::testing::internal::GetCapturedStderr();
    }
    std::string set(const char* name, const char* value, bool* ok)
    {
        ::testing::internal::CaptureStderr();
        *ok = settings_set(s.get(), name, value);
        return ::testing::internal::GetCapturedStderr();
    }

    // One object may be loaded several times in a test, and each load has to replace the entries
    // and the writable flag of the one before.
    std::unique_ptr<Settings> s{new Settings};
    fs::path dir, file;
};

TEST(SettingsPath, FollowsTheBaseDirectoryRules)
{
    struct Case {
        const char *xdg, *home, *path;
    };
    // NULL stands for an unset variable. An empty or relative xdg falls through to home, and when
    // home is not absolute either, there is no path.
    const Case cases[] = {
        {"/x/conf", "/home/u", "/x/conf/klavix/klavix.conf"},
        {NULL, "/home/u", "/home/u/.config/klavix/klavix.conf"},
        {"", "/home/u", "/home/u/.config/klavix/klavix.conf"},
        {"relative/conf", "/home/u", "/home/u/.config/klavix/klavix.conf"},  // invalid: ignored
        {NULL, NULL, ""},
        {"", "", ""},
        {"/x/conf", NULL, "/x/conf/klavix/klavix.conf"},
        {NULL, "relative/home", ""},  // as for the replays: only an absolute path is a folder
        {"relative/conf", ".", ""},
    };
    for (const Case& c : cases) {
        // The buffer starts out filled so that a failing call has to empty it itself; a buffer
        // left alone would still read "junk".
        char out[SETTINGS_PATH_MAX] = "junk";
        const bool found = settings_path(c.xdg, c.home, out, sizeof out);
        EXPECT_EQ(found, c.path[0] != '\0') << (c.xdg ? c.xdg : "(unset)");
        EXPECT_STREQ(out, c.path) << (c.xdg ? c.xdg : "(unset)");
    }
    // The whole path would take 41 characters and a terminator, so 16 bytes cannot hold it. The
    // call must fail with an empty string, not leave a path cut short that names some other file.
    char tiny[16] = "junk";
    EXPECT_FALSE(settings_path(NULL, "/home/somebody", tiny, sizeof tiny));
    EXPECT_STREQ(tiny, "");
}

TEST_F(SettingsFile, ReadsNamesValuesAndLinesAroundCommentsAndBlanks)
{
    // Blanks, tabs and a carriage return around a name or value are dropped, and the last line
    // needs no newline. A # after a value starts a comment, so quit reads as "2 3", but a #
    // standing alone after the '=' is itself the value, a key like any other.
    spill(file, "# my keys\n"
                "\n"
                "pim.normal = q\n"
                "  draxel.rotate=left shift   \r\n"
                "quit = 2 3 # both at once\n"
                "pim.up = #\n"
                "\tpim.down\t=\t[4]");
    EXPECT_EQ(load(), "");
    EXPECT_TRUE(s->writable);
    ASSERT_EQ(s->count, 5);
    struct Want {
        const char *name, *value;
        int line;
    };
    const Want want[] = {{"pim.normal", "q", 3}, {"draxel.rotate", "left shift", 4}, {"quit", "2 3", 5},
                         {"pim.up", "#", 6}, {"pim.down", "[4]", 7}};
    for (const Want& w : want) {
        const SettingsEntry* e = settings_take(s.get(), w.name);
        ASSERT_NE(e, nullptr) << w.name;
        EXPECT_STREQ(e->value, w.value);
        EXPECT_EQ(e->line, w.line) << w.name;
    }
    EXPECT_EQ(settings_take(s.get(), "pim.left"), nullptr);
}

// An editor's UTF-8 byte-order mark is read as nothing: the first line is a setting like any
// other, and a change keeps the mark where it was.
TEST_F(SettingsFile, AByteOrderMarkAtTheStartIsReadAsNothing)
{
    // A hex escape in a string runs on for as long as hex digits follow. The p of pim is not one,
    // so the mark stays exactly three bytes.
    spill(file, "\xEF\xBB\xBFpim.normal = q\nmusic = on\n");
    EXPECT_EQ(load(), "");
    const SettingsEntry* e = settings_take(s.get(), "pim.normal");
    ASSERT_NE(e, nullptr) << "the first line's name, without the mark";
    EXPECT_STREQ(e->value, "q");
    EXPECT_EQ(e->line, 1);
    bool ok;
    EXPECT_EQ(set("music", "off", &ok), "");
    EXPECT_TRUE(ok);
    EXPECT_EQ(slurp(file), "\xEF\xBB\xBFpim.normal = q\nmusic = off\n");
}

TEST_F(SettingsFile, AMissingFileIsNoFaultAndIsMadeWithItsFoldersOnTheFirstChange)
{
    // Neither folder above the file exists yet. Loading must accept that silently and leave the
    // file writable, and the first change has to make both folders.
    file = dir / "config" / "klavix" / "klavix.conf";
    EXPECT_EQ(load(), "");
    EXPECT_TRUE(s->writable);
    EXPECT_EQ(s->count, 0);
    bool ok;
    EXPECT_EQ(set("music", "off", &ok), "");
    EXPECT_TRUE(ok);
    EXPECT_EQ(slurp(file), "music = off\n");
    // The new folder is for its owner alone: the comparison is exact, so any right for the group
    // or others fails it.
    EXPECT_EQ(fs::status(file.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    // Leaves no temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

// Each bad file: the lines printed (each naming the file, and the line where there is one), the
// entries still read, and whether the game may write it.
TEST_F(SettingsFile, EachFaultIsOneLineAndAFileNotReadWholeIsNeverWritten)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> printed;  // after the path
        int entries;
        bool writable;
        const char* refused;  // why a change is refused when the file is read again
    };
    const std::string big(10 * 1024 * 1024, 'a');
    // A line that could not be understood bars writing, even though the good lines around it are
    // still read: the first case keeps two entries and is not writable. A name given twice is the
    // exception, since its first line stands and the file was understood whole. The binary case
    // passes its length, 16, because a string built from the bare literal would end at the first
    // NUL.
    const Case cases[] = {
        {"a line without '='", "pim.up = a\njust words\npim.down = z\n",
         {" line 2: no '=' in the line - line ignored"}, 2, false, "line 2: no '=' in the line"},
        {"no name", "= a\n", {" line 1: no name before '=' - line ignored"}, 0, false, "line 1: no name before '='"},
        {"no value", "pim.up =   \n", {" line 1: no value after '=' - line ignored"}, 0, false,
         "line 1: no value after '='"},
        {"a name with a blank", "pim up = a\n",
         {" line 1: a name has no blanks or control characters in it - line ignored"}, 0, false,
         "line 1: a name has no blanks or control characters in it"},
        {"a name given twice keeps its first line", "music = on\nmusic = off\n",
         {" line 2: music was given on line 1 already - line ignored"}, 1, true, ""},
        {"a value too long", "pim.up = " + std::string(80, 'k') + "\n",
         {" line 1: the value is too long - line ignored"}, 0, false, "line 1: the value is too long"},
        {"a binary file", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
         {": it is not a text file (it holds NUL bytes) - default settings; the file is left as it is"}, 0, false,
         "it is not a text file (it holds NUL bytes)"},
        {"a 10 MB file", big,
         {": it is larger than 65536 bytes - default settings; the file is left as it is"}, 0, false,
         "it is larger than 65536 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spill(file, c.bytes);
        const std::vector<std::string> printed = lines_of(load());
        ASSERT_EQ(printed.size(), c.printed.size());
        for (size_t i = 0; i < printed.size(); ++i)
            EXPECT_EQ(printed[i], "klavix: " + file.string() + c.printed[i]);
        EXPECT_EQ(s->count, c.entries);
        EXPECT_EQ(s->writable, c.writable);
        bool ok;
        // The change is tried on every case. A refusal has to repeat the reason the load found, in
        // one line, while the writable case must accept it.
        const std::vector<std::string> refused = lines_of(set("level", "strong", &ok));
        EXPECT_EQ(ok, c.writable);
        if (!c.writable) {
            ASSERT_EQ(refused.size(), 1u);
            EXPECT_EQ(refused[0], "klavix: " + file.string() + ": level = strong not saved: " + c.refused +
                                      " - the file is left as it is");
            // Compared inside EXPECT_TRUE so that a failure does not print both strings, one of
            // which can be 10 MB long.
            EXPECT_TRUE(slurp(file) == c.bytes) << "the file's bytes changed";
        }
    }
}

TEST_F(SettingsFile, AFolderOrAPipeAtThePathIsReportedWithoutWaiting)
{
    fs::create_directory(file);
    EXPECT_EQ(load(), "klavix: " + file.string() + ": it is not a regular file - default settings; the file is left as it is\n");
    EXPECT_FALSE(s->writable);
    fs::remove(file);
    // Opening a pipe for reading normally blocks until somebody opens it for writing, and nobody
    // does here. A load that opened it that way would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    EXPECT_EQ(load(), "klavix: " + file.string() + ": it is not a regular file - default settings; the file is left as it is\n");
    EXPECT_FALSE(s->writable);
}

TEST_F(SettingsFile, AnUnreadableFileIsLeftAsItIs)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads a file whatever its permissions say";
    spill(file, "music = on\n");
    fs::permissions(file, fs::perms::none);
    EXPECT_EQ(load(), "klavix: " + file.string() + ": it could not be opened (Permission denied) - default settings; the file is left as it is\n");
    EXPECT_FALSE(s->writable);
    bool ok;
    set("music", "off", &ok);
    EXPECT_FALSE(ok);
    // The test needs the read right back to look at the bytes itself.
    fs::permissions(file, fs::perms::owner_read);
    EXPECT_EQ(slurp(file), "music = on\n");
}

TEST_F(SettingsFile, OnlyTheFirstTwentyFaultsArePrintedThenOneLineForTheRest)
{
    std::string many;
    for (int i = 0; i < 30; ++i)
        many += "nonsense\n";
    spill(file, many);
    const std::vector<std::string> printed = lines_of(load());
    ASSERT_EQ(printed.size(), 21u);
    EXPECT_EQ(printed[19], "klavix: " + file.string() + " line 20: no '=' in the line - line ignored");
    EXPECT_EQ(printed[20], "klavix: " + file.string() + ": more faults, not shown");
}

// Faults the reading finds, a value its owner refuses and names nobody took come out together once
// every owner has looked, in the order of the file's lines, each line its own fault.
TEST_F(SettingsFile, FaultsComeOutInLineOrderWhoeverFindsThem)
{
    spill(file, "sound.volume = 11\nmusic = loud\njust words\nmusic = off\npim.up = a\nlevel = hard\n");
    ::testing::internal::CaptureStderr();
    // Called directly, not through load(), which would print the collected faults before the
    // owners have looked.
    settings_load_file(s.get(), file.c_str());
    const SettingsEntry* level = settings_take(s.get(), "level");
    ASSERT_NE(level, nullptr);
    settings_reject(s.get(), *level, "level is beginner or strong, not \"hard\"");
    const SettingsEntry* music = settings_take(s.get(), "music");
    ASSERT_NE(music, nullptr);
    settings_reject(s.get(), *music, "music is off or on, not \"loud\"");
    settings_take(s.get(), "pim.up");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "nothing before every owner has looked";
    ::testing::internal::CaptureStderr();
    settings_report_unknown(s.get());
    const std::string at = "klavix: " + file.string() + " line ";
    EXPECT_EQ(lines_of(::testing::internal::GetCapturedStderr()),
              (std::vector<std::string>{at + "1: unknown name sound.volume - line ignored",
                                        at + "2: music is off or on, not \"loud\"",
                                        at + "3: no '=' in the line - line ignored",
                                        at + "4: music was given on line 2 already - line ignored",
                                        at + "6: level is beginner or strong, not \"hard\""}));
    // A fault found later in the run is said at once.
    ::testing::internal::CaptureStderr();
    // The report has already been made, so there is nothing left to wait for and the line comes
    // out immediately.
    settings_reject(s.get(), *level, "again");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), at + "6: again\n");
}

TEST_F(SettingsFile, NamesNobodyTookAreReportedAsUnknownAndKeptWhenWriting)
{
    const std::string before = "pim.up = a\nsound.volume = 11\n";
    spill(file, before);
    load();
    settings_take(s.get(), "pim.up");
    ::testing::internal::CaptureStderr();
    settings_report_unknown(s.get());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "klavix: " + file.string() + " line 2: unknown name sound.volume - line ignored\n");
    // An unknown name, unlike a line that cannot be read, does not bar writing: its line was
    // understood and can be kept as it is.
    EXPECT_TRUE(s->writable);
    bool ok;
    set("music", "on", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(slurp(file), before + "music = on\n");
}

TEST_F(SettingsFile, ChangingAValueKeepsEveryOtherByteAndItsLine)
{
    // Mixed line ends, doubled blanks, a comment holding the word "off" and a last line without a
    // newline: each is something a rewrite from the parsed entries would lose.
    const std::string before = "# keys\r\npim.up = a\r\nmusic  =  on   # quiet nights: off\nlevel = strong";
    spill(file, before);
    // An unusual mode, 0640, so that a file written anew with default rights would show in the
    // check further down.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(load(), "");
    bool ok;
    EXPECT_EQ(set("music", "off", &ok), "");
    ASSERT_TRUE(ok);
    EXPECT_EQ(slurp(file), "# keys\r\npim.up = a\r\nmusic  =  off   # quiet nights: off\nlevel = strong");
    // A second change works on what the first wrote; a new name goes on a line of its own.
    EXPECT_EQ(set("level", "beginner", &ok), "");
    EXPECT_EQ(set("colours", "contrast", &ok), "");
    EXPECT_EQ(set("music", "on", &ok), "");
    // The old last line had no newline, so one has to be added before colours; otherwise the new
    // name would run into the value of level.
    const std::string after = "# keys\r\npim.up = a\r\nmusic  =  on   # quiet nights: off\nlevel = beginner\ncolours = contrast\n";
    EXPECT_EQ(slurp(file), after);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // What the game holds now is what a fresh start reads.
    std::unique_ptr<Settings> fresh(new Settings);
    ::testing::internal::CaptureStderr();
    settings_load_file(fresh.get(), file.c_str());
    settings_report_faults(fresh.get());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(fresh->count, s->count);
    for (int i = 0; i < s->count; ++i) {
        EXPECT_STREQ(fresh->entry[i].name, s->entry[i].name);
        EXPECT_STREQ(fresh->entry[i].value, s->entry[i].value);
        EXPECT_EQ(fresh->entry[i].line, s->entry[i].line);
    }
}

TEST_F(SettingsFile, ALinkedFileStaysALinkAndItsTargetIsWritten)
{
    const fs::path kept = dir / "dotfiles.conf";
    spill(kept, "music = on\n");
    fs::create_symlink(kept, file);
    load();
    bool ok;
    set("music", "off", &ok);
    EXPECT_TRUE(ok);
    // Replacing the file at the link's own path would turn the link into a regular file and leave
    // the target with the old value.
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(slurp(kept), "music = off\n");
}

TEST_F(SettingsFile, ValuesThatCouldNotBeReadBackAreRefused)
{
    spill(file, "music = on\n");
    load();
    // Reading trims blanks at both ends, cuts a value at a # that follows a blank, and ends it at
    // the line's end, so such values would come back changed. An empty one would be a line with no
    // value.
    const char* bad[] = {"", " on", "on ", "a # b", "#", "two\nlines"};
    for (const char* value : bad) {
        bool ok;
        const std::string printed = set("music", value, &ok);
        EXPECT_FALSE(ok) << value;
        EXPECT_EQ(lines_of(printed).size(), 1u) << value;
    }
    bool ok;
    set("bad name", "on", &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(slurp(file), "music = on\n");
}

TEST_F(SettingsFile, AFailedWriteSaysSoAndLeavesTheOldFileAndNoTemporaryOne)
{
    // The long comment brings the file to 2014 bytes, well over the limit of 1000 set below, so
    // writing it whole must fail partway.
    const std::string before = "# " + std::string(2000, '-') + "\nmusic = on\n";
    spill(file, before);
    load();
    // A file size limit fails the write as a full disk would, for root too; the limit leaves
    // room for the few bytes of the captured output.
    struct rlimit limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    struct rlimit tiny = limit;
    // Only the soft limit is lowered. The hard one stays, so the process may raise the soft limit
    // again without being root.
    tiny.rlim_cur = 1000;
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with an error that the settings code can report.
    void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    bool ok;
    const std::vector<std::string> printed = lines_of(set("music", "off", &ok));
    // Limit and handler belong to the whole process, so both are put back before the checks, where
    // a failed ASSERT would leave the test early.
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(ok);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0], "klavix: " + file.string() + ": music = off not saved: could not be written (File too large)");
    EXPECT_EQ(slurp(file), before);
    // The one entry left is the settings file itself; a temporary file from the failed write would
    // make it two.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    // The game goes on holding the file it read, and a later change can still be made.
    set("music", "off", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(slurp(file), "# " + std::string(2000, '-') + "\nmusic = off\n");
}

}  // namespace

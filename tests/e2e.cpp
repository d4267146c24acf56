// End-to-end harness.
#include "e2e.h"

#include "gfx/layout.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace e2e {

// Appends the word once per frame and returns the script itself, so calls chain. frames must not
// be negative: the cast would turn it into a huge count.
Script& Script::hold(uint32_t word, int frames)
{
    words.insert(words.end(), static_cast<size_t>(frames), word);
    return *this;
}

fs::path Sandbox::root() { return KLAVIX_E2E_ROOT; }
fs::path Sandbox::handheld_exe() { return KLAVIX_E2E_EXE; }

Sandbox::Sandbox()
{
    // Every sandbox uses the same fixed root, so this clears what the last run left and would also
    // wipe a sandbox still in use.
    fs::remove_all(root());
    fs::create_directories(work());
    fs::create_directories(shots());
    fs::path launcher = fs::path(KLAVIX_E2E_LAUNCHER);
    fs::create_directories(launcher.parent_path());
    fs::copy_file(KLAVIX_STAND_IN_LAUNCHER, launcher, fs::copy_options::overwrite_existing);
    // The game finds its sound effects where it starts, as an installed game does; the handheld
    // leaves them alone.
    for (const char* f : SOUND_FILES)
        fs::copy_file(fs::path(KLAVIX_E2E_SOUNDS) / f, work() / f);
}

// Leaves the files on disk, so a run's output can still be read afterwards; the next constructor
// clears them.
Sandbox::~Sandbox() = default;

fs::path Sandbox::work() const { return root() / "work"; }
fs::path Sandbox::shots() const { return root() / "shots"; }

void Sandbox::buttons(const Script& s)
{
    // Lowest byte first, whatever the host's byte order: QUIT_CHORD, 0xC00, becomes 00 0C 00 00.
    std::string bytes;
    for (uint32_t w : s.words)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>((w >> (8 * i)) & 0xFF));
    buttons_raw(bytes);
}

void Sandbox::buttons_raw(const std::string& bytes)
{
    // Replaces any earlier script. The temporary stream closes at the end of the statement, so the
    // bytes are written out before a run starts.
    std::ofstream(KLAVIX_E2E_DEVICE, std::ios::binary) << bytes;
}

void Sandbox::buttons_folder() { fs::create_directories(KLAVIX_E2E_DEVICE); }

void Sandbox::remove_launcher() { fs::remove(KLAVIX_E2E_LAUNCHER); }

void Sandbox::file(const std::string& name, const std::string& bytes)
{
    std::ofstream(work() / name, std::ios::binary) << bytes;
}

Result Sandbox::run(const std::map<std::string, std::string>& env, int timeout_s,
                    const std::vector<std::string>& args) const
{
    return run_binary(KLAVIX_E2E_EXE, env, timeout_s, args);
}

namespace {

std::string asan_options(const char* more)
{
    const char* given = std::getenv("ASAN_OPTIONS");
    // Options are joined by colons; an empty variable counts as unset, so the result never starts
    // with a stray colon.
    return given && *given ? std::string(given) + ":" + more : std::string(more);
}

}  // namespace

Result Sandbox::run_binary(const fs::path& exe, const std::map<std::string, std::string>& env,
                           int timeout_s, const std::vector<std::string>& args) const
{
    // The pointers refer to the strings in exe and args, which outlive the execv below. The list
    // is built before the fork and must end with a null.
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    const fs::path out = root() / "stdout.txt";
    const fs::path err = root() / "stderr.txt";
    const fs::path log = root() / "launcher.log";
    // The log's existence is what later sets launched, so one from an earlier run must not remain.
    fs::remove(log);

    std::map<std::string, std::string> vars = {
        {"SDL_VIDEODRIVER", "dummy"},
        {"SDL_AUDIODRIVER", "dummy"},
        {"LD_PRELOAD", KLAVIX_PRELOAD},
        // The preload library comes before the sanitizer runtime in the library list; options
        // the tests were started with (no leak checking under an emulator) still hold.
        {"ASAN_OPTIONS", asan_options("verify_asan_link_order=0")},
        {"KLAVIX_SHOT_DIR", shots().string()},
        {"KLAVIX_LAUNCHER_LOG", log.string()},
        // A desktop build records every match: into the sandbox, never the tester's own folder.
        {"XDG_DATA_HOME", (root() / "data").string()},
        // The desktop's settings file from the sandbox, never the user's own.
        {"XDG_CONFIG_HOME", (root() / "config").string()},
    };
    // The caller's variables go in last and so override the defaults.
    for (const auto& [k, v] : env)
        vars[k] = v;

    // The child changes only its own folder, variables and streams. Its failures end in _exit,
    // which skips the exit handlers and buffered output copied from the test process; 120, 121 and
    // 122 tell a failed chdir, redirection and execv apart.
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(work().c_str()) != 0)
            _exit(120);
        for (const auto& [k, v] : vars)
            setenv(k.c_str(), v.c_str(), 1);
        FILE* f = std::freopen(out.c_str(), "w", stdout);
        if (!f || !std::freopen(err.c_str(), "w", stderr))
            _exit(121);
        execv(exe.c_str(), argv.data());
        // Reached only when execv fails, since on success it does not return.
        _exit(122);
    }

    Result r;
    int wstatus = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
    for (;;) {
        // WNOHANG returns 0 while the child still runs, which leaves room to check the deadline
        // between short sleeps.
        pid_t done = waitpid(pid, &wstatus, WNOHANG);
        if (done == pid)
            break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Waits for the killed child to be reaped, so that no zombie stays behind and nothing
            // writes to the output files while they are read.
            waitpid(pid, &wstatus, 0);
            r.timed_out = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A game ended by a signal keeps status -1 with timed_out false, which tells a crash from a
    // timeout.
    if (!r.timed_out && WIFEXITED(wstatus))
        r.status = WEXITSTATUS(wstatus);

    std::ifstream in(out);
    for (std::string line; std::getline(in, line);)
        r.lines.push_back(line);
    std::ifstream errors(err);
    for (std::string line; std::getline(errors, line);) {
        r.errors.push_back(line);
        std::cerr << line << '\n';
    }
    std::ifstream launcher(log);
    // The launcher's log holds its working directory on the first line and its argv[0] on the
    // second.
    if (launcher) {
        r.launched = true;
        std::getline(launcher, r.launcher_cwd);
        std::getline(launcher, r.launcher_argv0);
    }
    return r;
}

SDL_Surface* Sandbox::shot(const char* kind, long n) const
{
    // The path for ("flip", 3) is flip-3.bmp in the shots folder, as the preload library names it.
    // The caller frees the loaded surface.
    const fs::path p = shots() / (std::string(kind) + "-" + std::to_string(n) + ".bmp");
    return fs::exists(p) ? SDL_LoadBMP(p.c_str()) : nullptr;
}

long last_logged_frame(const fs::path& flip_log)
{
    std::ifstream f(flip_log);
    long flip = 0, frame = 0, us = 0, last = -1;
    // Each line holds present, frame and microseconds. last changes only after all three were
    // read, so an incomplete last line is ignored.
    while (f >> flip >> frame >> us)
        last = frame;
    return last;
}

int lives_markers(SDL_Surface* s, int player)
{
    constexpr uint32_t FILL[2] = {0x00FF00, 0xFFFF00};
    int n = 0;
    for (int i = 0; i < 7; ++i) {
        // Player 0's markers fill the bar from the top down, player 1's from the bottom up. y is
        // the marker's top edge in both cases, hence MARKER_SIZE - 1 off the inclusive bottom row.
        const int y = player == 0 ? LIVES_BAR[0].y0 + MARKER_PITCH * i : LIVES_BAR[1].y1 - (MARKER_SIZE - 1) - MARKER_PITCH * i;
        const int x = LIVES_BAR[player].x0;
        // A shown marker has a black corner and the player's colour two pixels in; a cleared one
        // is white at both points.
        const bool shown = rgb_at(s, x, y) == 0 && near(rgb_at(s, x + 2, y + 2), FILL[player]);
        const bool blank = near(rgb_at(s, x, y), 0xFFFFFF) && near(rgb_at(s, x + 2, y + 2), 0xFFFFFF);
        EXPECT_TRUE(shown || blank) << "marker " << i << " is neither shown nor cleared";
        // n equals i as long as no marker was missing. With shown, blank, shown, n is 1 at i = 2,
        // which reports the gap.
        if (shown && n != i)
            ADD_FAILURE() << "marker " << i << " shows after a gap";
        n += shown;
    }
    return n;
}

bool near(uint32_t a, uint32_t b)
{
    for (int shift : {16, 8, 0}) {
        // Signed values let the difference go below 0. Eight levels cover the loss of a 5-bit
        // channel: white read back as 0xF8FCF8 differs by 7, 3 and 7 and still matches.
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d > 8 || d < -8)
            return false;
    }
    return true;
}

}  // namespace e2e

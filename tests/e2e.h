// End-to-end harness: runs the real executable, built in the handheld profile with its button
// device and launcher inside the build tree, on a scripted button file, without pacing.
#pragma once

#include "e2e_readers.h"

#include <SDL.h>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace e2e {

namespace fs = std::filesystem;

// The button file: one 4-byte little-endian word per frame, in order; after its end every read
// yields 0.
struct Script {
    std::vector<uint32_t> words;
    Script& hold(uint32_t word, int frames);
    Script& idle(int frames) { return hold(0, frames); }
    int frames() const { return static_cast<int>(words.size()); }
};

// The handheld's start-up lines on a good start: the sandbox holds no music and no background.
inline const std::vector<std::string> NORMAL_START = {
    "here2",
    "failed to load klavix.mus - ignoring",
    "failed to load background.png - ignoring",
};

// A key held from frame first to frame last, in the form of the preload's KLAVIX_HOLD_KEYS
// (SDL 1.2 key codes); the desktop tests join them with commas.
inline std::string hold(int key, int first, int last)
{
    return std::to_string(key) + "@" + std::to_string(first) + "-" + std::to_string(last);
}

// Button bits the scripts use.
constexpr uint32_t STICK_UP = 0x1, STICK_LEFT = 0x4, STICK_DOWN = 0x10, STICK_RIGHT = 0x40;
constexpr uint32_t START = 0x100, SELECT = 0x200, QUIT_A = 0x400, QUIT_B = 0x800;
constexpr uint32_t FACE_LEFT = 0x1000, FACE_RIGHT = 0x2000, FACE_DOWN = 0x4000, FACE_UP = 0x8000;
constexpr uint32_t VOLUME = 0x10000, STICK_PRESS = 0x40000;
constexpr uint32_t QUIT_CHORD = QUIT_A | QUIT_B;

struct Result {
    int status = -1;           // exit status; -1 if killed or timed out
    bool timed_out = false;
    std::vector<std::string> lines;  // standard output, line by line
    std::vector<std::string> errors; // standard error, line by line (also passed on to ours)
    bool launched = false;     // the stand-in launcher ran
    std::string launcher_cwd;
    std::string launcher_argv0;
};

// The desktop's sound effects, which every sandbox's working directory holds.
constexpr const char* SOUND_FILES[] = {"crash.wav", "countdown.wav", "match_over.wav"};

// One sandbox for one run. The paths built into the handheld test binary are fixed, so the
// tests that use them hold a ctest resource lock and never run at the same time.
class Sandbox {
public:
    Sandbox();   // empties the sandbox; the launcher stand-in and the sound effects are installed,
                 // no button device
    ~Sandbox();

    fs::path work() const;                // the game's working directory
    fs::path shots() const;               // where saved screens go
    void buttons(const Script& s);        // writes the button device as a regular file
    void buttons_raw(const std::string& bytes);
    void buttons_folder();                // the device path is a folder
    void remove_launcher();
    void file(const std::string& name, const std::string& bytes);  // in the working directory

    // Runs the handheld executable; env adds or overrides variables (shot lists and so on),
    // args are its command-line arguments.
    Result run(const std::map<std::string, std::string>& env = {}, int timeout_s = 60,
               const std::vector<std::string>& args = {}) const;
    Result run_binary(const fs::path& exe, const std::map<std::string, std::string>& env,
                      int timeout_s, const std::vector<std::string>& args = {}) const;

    // A saved screen ("frame", k) or ("flip", n); null if it was not saved.
    SDL_Surface* shot(const char* kind, long n) const;

    static fs::path root();
    static fs::path handheld_exe();  // the executable run() starts
};

// Whether two 0xRRGGBB colours are within a few levels in each channel: the screen is 16 bits
// deep, so a colour comes back close to, not exactly, what was drawn.
bool near(uint32_t a, uint32_t b);

// How many lives markers of a player (0 pim, 1 draxel) a saved screen shows; a marker neither
// shown nor cleared, or shown after a gap, is a test failure.
int lives_markers(SDL_Surface* s, int player);

// The last frame the game showed, from the preload's log of presents (KLAVIX_FLIP_LOG); -1 when
// it logged none.
long last_logged_frame(const fs::path& flip_log);

}  // namespace e2e

// The default background picture, music and sound effects that the build makes with the asset
// tools: what the game loads, whether it suits the screen and the speaker, and whether the tools
// re-make it.
#include "run_command.h"
#include "gfx/layers.h"
#include "tools/music_score.h"
#include "tools/night_sky.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string DATA_DIR = KLAVIX_DATA_DIR;
const std::string BACKGROUND_PATH = DATA_DIR + "/background.png";
const std::string MUSIC_PATH = DATA_DIR + "/klavix.mus";

std::vector<uint8_t> read_all(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

double luma(Uint8 r, Uint8 g, Uint8 b) { return 0.299 * r + 0.587 * g + 0.114 * b; }

// ---------------------------------------------------------------------------------------------
// Background picture

// The darker trail colour (pim's green, 0x00FF00) has a luma of 150; yellow and white are
// brighter still. Nothing behind them may reach half of that.
const double TRAIL_GREEN_LUMA = luma(0x00, 0xFF, 0x00);
const double MAX_BACKGROUND_LUMA = TRAIL_GREEN_LUMA / 2;
// Fairly dark as a whole, not only at its brightest.
const double MAX_MEAN_LUMA = 40;
// Calm: neighbouring pixels differ on average by a few levels at most, far below the jump a
// one-pixel trail makes.
const double MAX_MEAN_NEIGHBOUR_STEP = 4;
// Stars: pixels clearly brighter than the four around them. Some, but sparse.
const double STAR_RISE = 12;
const int MIN_STARS = 20;
const double MAX_STAR_SHARE = 0.005;

struct BackgroundPicture : ::testing::Test {
    SDL_Surface* picture = nullptr;
    std::vector<double> lumas;  // row by row

    void SetUp() override
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        picture = IMG_Load(BACKGROUND_PATH.c_str());
        ASSERT_NE(picture, nullptr) << "background.png does not decode: " << IMG_GetError();
        SDL_LockSurface(picture);
        const int bytes = picture->format->BytesPerPixel;
        for (int y = 0; y < picture->h; ++y)
            for (int x = 0; x < picture->w; ++x) {
                const Uint8* p = static_cast<Uint8*>(picture->pixels) + y * picture->pitch + x * bytes;
                Uint32 value = 0;
                for (int i = 0; i < bytes; ++i)
                    value |= Uint32(p[i]) << (8 * i);
                Uint8 r, g, b;
                SDL_GetRGB(value, picture->format, &r, &g, &b);
                lumas.push_back(luma(r, g, b));
            }
        SDL_UnlockSurface(picture);
    }
    void TearDown() override
    {
        if (picture)
            SDL_FreeSurface(picture);
        SDL_Quit();
    }
    double at(int x, int y) const { return lumas[static_cast<size_t>(y) * picture->w + x]; }
};

TEST_F(BackgroundPicture, HasTheToolsSizeLargerThanTheWindowSoItDrifts)
{
    EXPECT_EQ(picture->w, BACKGROUND_W);
    EXPECT_EQ(picture->h, BACKGROUND_H);
    EXPECT_GT(picture->w, WINDOW_W);
    EXPECT_GT(picture->h, WINDOW_H);

    // The game's own loader keeps the size and turns it into the screen's 16-bit layout.
    SDL_Surface* shown = background_load(BACKGROUND_PATH.c_str());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->w, BACKGROUND_W);
    EXPECT_EQ(shown->h, BACKGROUND_H);
    EXPECT_EQ(shown->format->BitsPerPixel, 16);
    SDL_FreeSurface(shown);
}

TEST_F(BackgroundPicture, EveryPixelIsFarDarkerThanTheTrailsAndTexts)
{
    double sum = 0;
    for (int y = 0; y < picture->h; ++y)
        for (int x = 0; x < picture->w; ++x) {
            ASSERT_LE(at(x, y), MAX_BACKGROUND_LUMA)
                << "background pixel (" << x << ", " << y << ") would hide a green trail pixel";
            sum += at(x, y);
        }
    EXPECT_LE(sum / lumas.size(), MAX_MEAN_LUMA) << "the background is too bright overall";
}

TEST_F(BackgroundPicture, IsCalmWithSparseStars)
{
    double steps = 0;
    for (int y = 0; y < picture->h; ++y)
        for (int x = 1; x < picture->w; ++x)
            steps += std::fabs(at(x, y) - at(x - 1, y));
    EXPECT_LE(steps / ((picture->w - 1) * picture->h), MAX_MEAN_NEIGHBOUR_STEP)
        << "the background is busy: neighbouring pixels jump";

    int stars = 0;
    for (int y = 1; y + 1 < picture->h; ++y)
        for (int x = 1; x + 1 < picture->w; ++x) {
            const double around = (at(x - 1, y) + at(x + 1, y) + at(x, y - 1) + at(x, y + 1)) / 4;
            if (at(x, y) > around + STAR_RISE)
                ++stars;
        }
    EXPECT_GE(stars, MIN_STARS) << "no stars: a flat fill";
    EXPECT_LE(stars, MAX_STAR_SHARE * lumas.size()) << "too many bright dots: a star field that hides trails";
}

// ---------------------------------------------------------------------------------------------
// Music: the module read by its own contents

constexpr size_t MOD_HEADER_BYTES = 1084;  // title, 31 sample records, order list, signature
constexpr size_t SAMPLE_RECORDS_AT = 20;
constexpr size_t SAMPLE_RECORD_BYTES = 30;
constexpr size_t SONG_LENGTH_AT = 950;
constexpr size_t RESTART_BYTE_AT = 951;
constexpr uint8_t PROTRACKER_MARK = 0x7F;  // anything else reads as a Noisetracker restart
constexpr size_t ORDERS_AT = 952;
constexpr size_t SIGNATURE_AT = 1080;
constexpr size_t PATTERN_BYTES = 64 * 4 * 4;
constexpr int START_SPEED = 6;  // what a player assumes until the song sets its own
constexpr int START_TEMPO = 125;

// A file name in the temporary folder of this process's own, since test runs of other build trees
// may share that folder.
std::string scratch(const std::string& name)
{
    return ::testing::TempDir() + "klavix-" + std::to_string(getpid()) + "-" + name;
}

int u16_be(const std::vector<uint8_t>& b, size_t at) { return b[at] << 8 | b[at + 1]; }

TEST(MusicFile, PlaysForTheStatedLengthByItsOwnOrdersRowsSpeedAndTempo)
{
    const std::vector<uint8_t> mod = read_all(MUSIC_PATH);
    ASSERT_GE(mod.size(), MOD_HEADER_BYTES) << "klavix.mus is missing or cut short";
    ASSERT_EQ(std::string(mod.begin() + SIGNATURE_AT, mod.begin() + SIGNATURE_AT + 4), "M.K.");
    // The song sets its tempo with F commands from 32 up, which only ProTracker knows.
    EXPECT_EQ(mod[RESTART_BYTE_AT], PROTRACKER_MARK);

    const int song_length = mod[SONG_LENGTH_AT];
    ASSERT_GE(song_length, 1);
    int patterns = 0;
    for (int i = 0; i < 128; ++i)
        patterns = std::max(patterns, mod[ORDERS_AT + i] + 1);
    size_t sample_bytes = 0;
    for (int s = 0; s < 31; ++s)
        sample_bytes += 2 * static_cast<size_t>(u16_be(mod, SAMPLE_RECORDS_AT + s * SAMPLE_RECORD_BYTES + 22));
    ASSERT_EQ(mod.size(), MOD_HEADER_BYTES + patterns * PATTERN_BYTES + sample_bytes)
        << "patterns and samples do not fill the file as the header says";

    // Walk the song row by row as a player does, with the speed and tempo its effects set.
    int speed = START_SPEED, tempo = START_TEMPO;
    double seconds = 0;
    for (int order = 0; order < song_length; ++order) {
        const size_t pattern_at = MOD_HEADER_BYTES + mod[ORDERS_AT + order] * PATTERN_BYTES;
        for (int row = 0; row < 64; ++row) {
            for (int channel = 0; channel < 4; ++channel) {
                const size_t cell = pattern_at + (row * 4 + channel) * 4;
                const int effect = mod[cell + 2] & 0x0F, param = mod[cell + 3];
                if (effect == 0xF) {
                    ASSERT_NE(param, 0) << "a stop in order " << order << " row " << row;
                    (param < 32 ? speed : tempo) = param;
                }
                // Jumps, breaks, loops and delays would change the length; the walk knows none.
                ASSERT_NE(effect, 0xB) << "order " << order << " row " << row;
                ASSERT_NE(effect, 0xD) << "order " << order << " row " << row;
                const bool loop_or_delay = effect == 0xE && ((param >> 4) == 0x6 || (param >> 4) == 0xE);
                ASSERT_FALSE(loop_or_delay) << "order " << order << " row " << row;
            }
            seconds += speed * 2.5 / tempo;
        }
    }
    EXPECT_EQ(speed, MUSIC_SPEED);
    EXPECT_EQ(tempo, MUSIC_TEMPO);
    EXPECT_NEAR(seconds, MUSIC_SECONDS, 1e-9);
    EXPECT_GE(seconds, 20.0);
    EXPECT_LE(seconds, 40.0);
}

// ---------------------------------------------------------------------------------------------
// Music: played by the sound library with the game's own audio settings

constexpr int GAME_RATE = 22050;
constexpr int GAME_CHUNK = 4096;
constexpr int FRAME_BYTES = 4;          // 16-bit stereo
constexpr int MAX_SECONDS = 64;         // room for the loop's windows
constexpr double QUIET_RMS = 300;       // about -40 dB: a stretch quieter than this is a gap
constexpr double SOFT_PEAK = 3277;      // -20 dB: the loudest moment must reach at least this
constexpr int RAIL = 32767;

// What the mixer's own thread hands us, after mixing each chunk.
struct Listening {
    std::atomic<long> frames{0};
    std::atomic<long> frames_at_end{-1};
    long peak = 0;
    long at_rails = 0;
    double window_squares[MAX_SECONDS] = {};
};
Listening heard;

void after_mix(void*, Uint8* stream, int len)
{
    const Sint16* s = reinterpret_cast<const Sint16*>(stream);
    const long first = heard.frames.load();
    for (int i = 0; i < len / 2; ++i) {
        const long v = std::labs(s[i]);
        heard.peak = std::max(heard.peak, v);
        if (v >= RAIL)
            ++heard.at_rails;
        const long second = (first + i / 2) / GAME_RATE;
        if (second < MAX_SECONDS)
            heard.window_squares[second] += double(s[i]) * s[i];
    }
    heard.frames += len / FRAME_BYTES;
}

void music_ended() { heard.frames_at_end = heard.frames.load(); }

// Plays the music once through the sound library with the game's settings, into `heard`.
void play_once_with_mixer()
{
    heard.frames = 0;
    heard.frames_at_end = -1;
    heard.peak = 0;
    heard.at_rails = 0;
    std::fill(std::begin(heard.window_squares), std::end(heard.window_squares), 0.0);

    // The disk driver writes what the game would play; with no write delay it runs far faster
    // than real time.
    const std::string disk_file = scratch("content-audio.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", disk_file.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
    ASSERT_EQ(Mix_OpenAudio(GAME_RATE, AUDIO_S16LSB, 2, GAME_CHUNK), 0) << Mix_GetError();
    SDL_PauseAudio(1);  // nothing is mixed, or counted, until the music starts

    Mix_Music* music = Mix_LoadMUS(MUSIC_PATH.c_str());
    ASSERT_NE(music, nullptr) << Mix_GetError();
    EXPECT_EQ(Mix_GetMusicType(music), MUS_MOD) << "not recognised as a tracker module";

    Mix_SetPostMix(after_mix, nullptr);
    Mix_HookMusicFinished(music_ended);
    ASSERT_EQ(Mix_PlayMusic(music, 1), 0) << Mix_GetError();
    SDL_PauseAudio(0);
    const Uint32 give_up = SDL_GetTicks() + 30000;
    while (heard.frames_at_end < 0 && SDL_GetTicks() < give_up)
        SDL_Delay(5);
    SDL_PauseAudio(1);
    Mix_SetPostMix(nullptr, nullptr);
    Mix_HookMusicFinished(nullptr);
    Mix_FreeMusic(music);
    Mix_CloseAudio();
    SDL_Quit();
    std::remove(disk_file.c_str());
}

TEST(MusicFile, LoadsByContentAndPlaysOnceThroughPromptlyAndAudibly)
{
    ASSERT_NO_FATAL_FAILURE(play_once_with_mixer());
    ASSERT_GE(heard.frames_at_end, 0) << "the music never finished";
    // The player notices the end only at the start of a chunk, and the game's loop restarts
    // there: ending within one tick of the stated length means no audible pause at the seam.
    const double played = double(heard.frames_at_end) / GAME_RATE;
    EXPECT_NEAR(played, MUSIC_SECONDS, 2.5 / MUSIC_TEMPO);

    EXPECT_EQ(heard.at_rails, 0) << "the mix clips";
    EXPECT_GE(heard.peak, SOFT_PEAK) << "the music is barely audible";
    const int whole_seconds = static_cast<int>(heard.frames_at_end / GAME_RATE);
    ASSERT_LE(whole_seconds, MAX_SECONDS);
    for (int second = 0; second < whole_seconds; ++second)
        EXPECT_GE(std::sqrt(heard.window_squares[second] / (2.0 * GAME_RATE)), QUIET_RMS)
            << "silence in second " << second << " of the loop";
}

// ---------------------------------------------------------------------------------------------
// The tools

struct Tool {
    const char* program;
    const char* made;  // the file the build makes with it
};
const Tool TOOLS[] = {{MAKE_BACKGROUND_TOOL, "background.png"}, {MAKE_MUSIC_TOOL, "klavix.mus"}};

TEST(AssetTools, MakeTheSameBytesEveryRunAndAsTheBuildMade)
{
    for (const Tool& tool : TOOLS) {
        SCOPED_TRACE(tool.made);
        const std::string first = scratch(std::string("first-") + tool.made);
        const std::string second = scratch(std::string("second-") + tool.made);
        ASSERT_EQ(run(std::string("'") + tool.program + "' '" + first + "'"), 0);
        ASSERT_EQ(run(std::string("'") + tool.program + "' '" + second + "'"), 0);
        const std::vector<uint8_t> a = read_all(first), b = read_all(second);
        ASSERT_FALSE(a.empty());
        EXPECT_TRUE(a == b) << "two runs differ";
        EXPECT_TRUE(a == read_all(DATA_DIR + "/" + tool.made)) << "the build's copy is not what the tool makes";
        std::remove(first.c_str());
        std::remove(second.c_str());
    }
}

TEST(AssetTools, ReportAFileTheyCannotWriteInOneLineAndFail)
{
    for (const Tool& tool : TOOLS) {
        SCOPED_TRACE(tool.made);
        const std::string nowhere = scratch("no-such-folder/") + tool.made;
        std::string out;
        EXPECT_EQ(run(std::string("'") + tool.program + "' '" + nowhere + "'", &out), 1);
        EXPECT_EQ(out, "cannot create " + nowhere + "\n");

        EXPECT_EQ(run(std::string("'") + tool.program + "'", &out), 1) << "ran without an output path";
        EXPECT_EQ(out.find("usage:"), 0u) << out;
    }
}

// ---------------------------------------------------------------------------------------------
// Music: the same song in the module players a listener may have

// Bytes a command writes to standard output; -1 if it cannot run or fails.
long output_bytes(const std::string& command)
{
    std::FILE* p = popen(command.c_str(), "r");
    if (!p)
        return -1;
    char buffer[65536];
    long bytes = 0;
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;)
        bytes += static_cast<long>(n);
    const int status = pclose(p);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? bytes : -1;
}

// The text after "<label>" on the first line that has it; empty if none does.
std::string after_label(const std::string& text, const std::string& label)
{
    const size_t at = text.find(label);
    if (at == std::string::npos)
        return "";
    const size_t from = at + label.size();
    return text.substr(from, text.find('\n', from) - from);
}

constexpr long RENDERED_FRAME_BYTES = 4;  // 16-bit stereo, as both players render here
constexpr double SAME_LENGTH = 0.01;     // lengths agree within this share

// libxmp and libopenmpt decide for themselves which tracker wrote a module, and a player that
// guesses an older one than the song was made for plays its tempo commands as speeds; libxmp
// is also what newer versions of the game's sound library play modules with.
TEST(MusicFile, ThreeModulePlayersTakeItForOneFormatAndPlayItForOneLength)
{
    ASSERT_NO_FATAL_FAILURE(play_once_with_mixer());
    ASSERT_GE(heard.frames_at_end, 0) << "the sound library never finished the music";
    const double mixer_seconds = double(heard.frames_at_end) / GAME_RATE;

    const std::string quoted = "'" + MUSIC_PATH + "'";
    const std::string xmp_raw = scratch("xmp.raw");
    std::string xmp_says;
    ASSERT_EQ(run("xmp --norc --nocmd -d file -o '" + xmp_raw + "' -f " + std::to_string(GAME_RATE) + " " +
                      quoted + " 2>&1",
                  &xmp_says),
              0)
        << xmp_says;
    const double xmp_seconds = double(read_all(xmp_raw).size()) / RENDERED_FRAME_BYTES / GAME_RATE;
    std::remove(xmp_raw.c_str());
    const std::string xmp_type = after_label(xmp_says, "Module type  : ");
    EXPECT_EQ(xmp_type.rfind("Protracker", 0), 0u) << "xmp takes it for: " << xmp_type << "\n" << xmp_says;

    std::string openmpt_says;
    ASSERT_EQ(run("openmpt123 --info " + quoted + " 2>&1", &openmpt_says), 0) << openmpt_says;
    const std::string openmpt_type = after_label(openmpt_says, "Type.......: ");
    EXPECT_EQ(openmpt_type.rfind("mod (ProTracker", 0), 0u) << "openmpt123 takes it for: " << openmpt_type;
    const long openmpt_bytes = output_bytes("openmpt123 --quiet --batch --stdout --no-float --channels 2 --samplerate " +
                                            std::to_string(GAME_RATE) + " " + quoted + " 2>/dev/null");
    ASSERT_GT(openmpt_bytes, 0) << "openmpt123 rendered nothing";
    const double openmpt_seconds = double(openmpt_bytes) / RENDERED_FRAME_BYTES / GAME_RATE;

    EXPECT_NEAR(xmp_seconds, mixer_seconds, SAME_LENGTH * mixer_seconds) << "xmp against the sound library";
    EXPECT_NEAR(openmpt_seconds, mixer_seconds, SAME_LENGTH * mixer_seconds)
        << "openmpt123 against the sound library";
    EXPECT_NEAR(openmpt_seconds, xmp_seconds, SAME_LENGTH * xmp_seconds) << "openmpt123 against xmp";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Sound effects: plain wave files the sound library loads, short, audible and without clicks

namespace {

const char* const SOUND_FILES[] = {"crash.wav", "countdown.wav", "match_over.wav"};

uint32_t u32_le(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
int u16_le(const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8; }

// A wave file's format and samples; fails the test when its chunks do not fill the file as its
// headers say.
struct Wave {
    int format = 0, channels = 0, rate = 0, bits = 0, block = 0;
    uint32_t byte_rate = 0;
    std::vector<int16_t> samples;
};

void read_wave(const std::vector<uint8_t>& b, Wave* w)
{
    ASSERT_GE(b.size(), 12u);
    ASSERT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    ASSERT_EQ(u32_le(b, 4), b.size() - 8) << "the RIFF size is not the file's";
    ASSERT_EQ(std::string(b.begin() + 8, b.begin() + 12), "WAVE");
    bool fmt = false, data = false;
    for (size_t at = 12; at < b.size();) {
        ASSERT_LE(at + 8, b.size()) << "a chunk header cut short";
        const std::string id(b.begin() + at, b.begin() + at + 4);
        const uint32_t size = u32_le(b, at + 4);
        ASSERT_LE(at + 8 + size, b.size()) << id << " runs past the file's end";
        if (id == "fmt ") {
            ASSERT_GE(size, 16u);
            w->format = u16_le(b, at + 8);
            w->channels = u16_le(b, at + 10);
            w->rate = static_cast<int>(u32_le(b, at + 12));
            w->byte_rate = u32_le(b, at + 16);
            w->block = u16_le(b, at + 20);
            w->bits = u16_le(b, at + 22);
            fmt = true;
        } else if (id == "data") {
            ASSERT_TRUE(fmt) << "data before fmt";
            ASSERT_EQ(size % 2, 0u);
            for (size_t i = 0; i < size; i += 2)
                w->samples.push_back(static_cast<int16_t>(u16_le(b, at + 8 + i)));
            data = true;
        }
        at += 8 + size + (size & 1);
    }
    ASSERT_TRUE(fmt && data);
}

TEST(SoundEffects, AreShortAudiblePcmThatTheSoundLibraryLoadsAtTheGamesRate)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
    ASSERT_EQ(Mix_OpenAudio(GAME_RATE, AUDIO_S16LSB, 2, GAME_CHUNK), 0) << Mix_GetError();
    for (const char* name : SOUND_FILES) {
        SCOPED_TRACE(name);
        const std::string path = DATA_DIR + "/" + name;
        Wave w;
        ASSERT_NO_FATAL_FAILURE(read_wave(read_all(path), &w));
        EXPECT_EQ(w.format, 1) << "PCM";
        EXPECT_EQ(w.channels, 1);
        EXPECT_EQ(w.rate, GAME_RATE) << "played without resampling";
        EXPECT_EQ(w.bits, 16);
        EXPECT_EQ(w.block, 2);
        EXPECT_EQ(w.byte_rate, static_cast<uint32_t>(2 * GAME_RATE));
        const double seconds = double(w.samples.size()) / GAME_RATE;
        EXPECT_GE(seconds, 0.05);
        EXPECT_LE(seconds, 1.5) << "an effect outlasts what it tells";
        long peak = 0;
        for (int16_t s : w.samples)
            peak = std::max(peak, std::labs(s));
        EXPECT_GE(peak, SOFT_PEAK) << "barely audible";
        EXPECT_LE(peak, RAIL / 2) << "leaves the music no room";
        ASSERT_FALSE(w.samples.empty());
        EXPECT_LT(std::labs(w.samples.front()), 64) << "starts with a click";
        EXPECT_LT(std::labs(w.samples.back()), 64) << "ends with a click";

        Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
        ASSERT_NE(chunk, nullptr) << Mix_GetError();
        EXPECT_EQ(chunk->alen, w.samples.size() * FRAME_BYTES) << "converted to the game's stereo at its rate";
        Mix_FreeChunk(chunk);
    }
    Mix_CloseAudio();
    SDL_Quit();
}

TEST(SoundEffects, TheToolMakesTheSameBytesEveryRunAndAsTheBuildMade)
{
    const std::string folder = scratch("sounds");
    for (int run_number = 0; run_number < 2; ++run_number) {
        ASSERT_EQ(system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "'").c_str()), 0);
        std::string out;
        ASSERT_EQ(run(std::string("'") + MAKE_SOUNDS_TOOL + "' '" + folder + "'", &out), 0) << out;
        for (const char* name : SOUND_FILES) {
            const std::vector<uint8_t> made = read_all(folder + "/" + name);
            ASSERT_FALSE(made.empty()) << name;
            EXPECT_TRUE(made == read_all(DATA_DIR + "/" + name)) << name << ": not what the build made";
        }
    }
    std::string out;
    EXPECT_EQ(run(std::string("'") + MAKE_SOUNDS_TOOL + "' '" + folder + "/none' 2>&1", &out), 1);
    EXPECT_EQ(out, "cannot create " + folder + "/none/crash.wav\n") << "one line, then it stops";
    ASSERT_EQ(system(("rm -rf '" + folder + "'").c_str()), 0);
}

}  // namespace

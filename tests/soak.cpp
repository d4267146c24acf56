// Soak: 100,000 frames of random buttons from a button file through the real executable (the
// handheld test build, under AddressSanitizer and UndefinedBehaviorSanitizer), pacing removed,
// with the game's own background picture and music. No sanitizer report, the game plays all the
// way to the quit event, and its resident memory stays flat once start-up is over.
#include "e2e.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <random>

using namespace e2e;

namespace {

constexpr long FRAMES = 100000;
constexpr long SAMPLE_EVERY = 1000;     // frames between two samples of the resident memory
constexpr long START_UP_FRAMES = 2000;  // what the process still maps in is start-up
constexpr long RSS_SLACK_KIB = 256;     // page-granular noise of the kernel's counters

// Bit 11 is masked out of every word: the random words would otherwise hold the quit chord
// (bits 10 and 11) in the first lobby frame that draws them, and the run would end at once.
constexpr uint32_t NO_QUIT_CHORD = ~QUIT_B;

// Random words, each held for 1 to 30 frames, so that points run long trails between turns and
// the players' choices stay put for a while. The same words every run.
Script random_session()
{
    std::mt19937 words(20241216);
    std::uniform_int_distribution<int> hold(1, 30);
    Script s;
    while (s.frames() < FRAMES)
        s.hold(static_cast<uint32_t>(words()) & NO_QUIT_CHORD, hold(words));
    s.words.resize(FRAMES);
    return s;
}

}  // namespace

TEST(Soak, HundredThousandRandomFramesUnderSanitizers)
{
    Sandbox box;
    box.buttons(random_session());
    for (const char* f : {"background.png", "klavix.mus"}) {
        const std::string bytes = read_file(fs::path(KLAVIX_DATA_DIR) / f);
        ASSERT_FALSE(bytes.empty()) << "the build made no " << f;
        box.file(f, bytes);
    }
    // The probe comes first, so that its present log sees every present (the test preload's own
    // log would open a file at every present, and under AddressSanitizer every freed block waits
    // in quarantine: the resident memory would grow with the test's own logging).
    // AddressSanitizer's use-after-return check (on by default in newer runtimes, off in older
    // ones) keeps a fake stack for each thread, whose pages become resident as calls first reach
    // each depth: thousands of frames of growth that belongs to the sanitizer, not the game, and
    // stops at the fake stack's fixed size. Off here, so what is measured is the game's memory on
    // every runtime; the other tests keep the check.
    const fs::path probe_log = Sandbox::root() / "probe.log";
    Result r = box.run({{"ASAN_OPTIONS", "verify_asan_link_order=0:detect_stack_use_after_return=0"},
                        {"LD_PRELOAD", std::string(KLAVIX_MEASURE_PROBE) + " " + KLAVIX_TEST_PRELOAD},
                        {"KLAVIX_QUIT_AT_FRAME", std::to_string(FRAMES + 1)},
                        {"KLAVIX_PROBE_LOG", probe_log.string()},
                        {"KLAVIX_RSS_EVERY", std::to_string(SAMPLE_EVERY)}},
                       600);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"here2"})) << "the game's own files failed to load";
    ASSERT_TRUE(r.launched) << "the game ended before the quit event (a sanitizer report is above)";

    // The probe's log: presents (each with the frames counted so far) and memory samples.
    std::ifstream log(probe_log);
    ASSERT_TRUE(log) << "the probe wrote no log";
    long before_loop = 0, frames = 0, presents = 0, low = -1, high = -1, samples = 0;
    for (std::string tag; log >> tag;) {
        long a = 0, b = 0;
        if (tag == "P") {
            int64_t cpu, before, after;  // nanoseconds: more than 32 bits
            log >> a >> b >> cpu >> before >> after;
            before_loop += b == 0;
        } else if (tag == "R") {
            log >> a >> b;
            if (a < START_UP_FRAMES)
                continue;
            low = low < 0 ? b : std::min(low, b);
            high = std::max(high, b);
            ++samples;
        } else if (tag == "Q") {
            std::string rest;
            log >> frames >> presents;
            std::getline(log, rest);
        }
    }
    // The run went the whole way, through many matches: a frame presents once, a rally start
    // twice more.
    EXPECT_EQ(frames, FRAMES) << "the game stopped before the quit event";
    const long rally_starts = (presents - before_loop - FRAMES) / 2;
    EXPECT_GT(rally_starts, 1000) << "the random buttons hardly played";
    EXPECT_EQ(samples, (FRAMES - START_UP_FRAMES) / SAMPLE_EVERY + 1);
#if KLAVIX_RESIDENT_IS_EMULATOR
    std::printf("resident memory from %ld to %ld KiB: the emulator's, not checked\n", low, high);
#else
    EXPECT_LE(high - low, RSS_SLACK_KIB) << "resident memory grew from " << low << " to " << high << " KiB";
#endif
}

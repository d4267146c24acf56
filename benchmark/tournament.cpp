// Plays whole matches headless through the game's own frame steps (all but the drawing of the
// window), the computer at each level against baseline bots and against itself, and prints
// wins, draws and losses per pairing.
//   klavix_tournament [--matches N] [--goals] [PAIRING...]
// A pairing is two sides joined by '-', each strong, beginner, random or straight; without any,
// every pairing of the computer is played. The first side plays pim in even matches and draxel
// in odd ones, each match with a variant of its own. With --goals, the status is 1 unless strong
// wins at least 95 % against each baseline and at least 90 % against the beginner.
#include "benchmark/baselines.h"
#include "benchmark/headless.h"
#include "benchmark/report_table.h"
#include "game/computer/computer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Side {
    const char* name;
    bool computer;
    int level;
    Baseline baseline;
};

const Side SIDES[] = {
    {"strong", true, LEVEL_STRONG, Baseline::random_turns},
    {"beginner", true, LEVEL_BEGINNER, Baseline::random_turns},
    {"random", false, 0, Baseline::random_turns},
    {"straight", false, 0, Baseline::straight_on},
};

const char* const ALL_PAIRINGS[] = {
    "strong-random", "strong-straight", "strong-beginner", "beginner-random",
    "beginner-straight", "strong-strong", "beginner-beginner",
};

struct Goal {
    const char* pairing;
    double won;
};
const Goal GOALS[] = {{"strong-random", 0.95}, {"strong-straight", 0.95}, {"strong-beginner", 0.90}};

// The longest a match may take before the tournament gives up on it: far more than two points
// filling the whole field seven times.
constexpr long MATCH_FRAME_LIMIT = 7L * 60000 + 2000;

const Side* side_named(const std::string& name)
{
    for (const Side& s : SIDES)
        if (name == s.name)
            return &s;
    return nullptr;
}

// One side's player, seated anew before each match.
struct Contender {
    const Side* side;
    std::unique_ptr<Computer> computer{new Computer};
    BaselineBot bot{};

    void seat(int seat, uint32_t variant)
    {
        if (side->computer)
            computer_start(computer.get(), seat, side->level, variant);
        else
            bot = BaselineBot{side->baseline, seat, variant};
    }

    uint32_t buttons(const World& w)
    {
        if (side->computer)
            return computer_buttons(computer.get(), w.game, w.out.playfield);
        return baseline_buttons(bot, w.game, w.out.playfield);
    }
};

struct Tally {
    int won = 0, drawn = 0, lost = 0, unfinished = 0;
    long rallies = 0, match_frames = 0;
};

// Plays one match from the lobby to its result; the first player's result is tallied.
void play_match(World& w, Contender& a, Contender& b, int a_seat, Tally& t)
{
    bool started = false;
    for (long frame = 0; frame < MATCH_FRAME_LIMIT; ++frame) {
        frame_begin(w);
        const uint32_t word = a.buttons(w) | b.buttons(w);
        const bool running = w.game.match_running;
        const int32_t lives = w.game.lives[PIM] + w.game.lives[DRAXEL];
        world_input(w, word);
        // What a frame shows changes nothing in the game, and drawing it would take most of
        // the time: the tournament plays without looking.
        world_match_step(w);
        if (running) {
            started = true;
            ++t.match_frames;
            if (w.game.lives[PIM] + w.game.lives[DRAXEL] != lives)
                ++t.rallies;
        }
        if (started && !w.game.match_running) {
            const bool a_lost = w.game.lost[a_seat], b_lost = w.game.lost[a_seat ^ 1];
            if (a_lost && b_lost)
                ++t.drawn;
            else if (b_lost)
                ++t.won;
            else
                ++t.lost;
            return;
        }
    }
    ++t.unfinished;
}

}  // namespace

int main(int argc, char** argv)
{
    int matches = 200;
    bool goals = false;
    std::vector<std::string> pairings;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--matches") == 0 && i + 1 < argc)
            matches = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--goals") == 0)
            goals = true;
        else
            pairings.push_back(argv[i]);
    }
    if (pairings.empty())
        pairings.assign(std::begin(ALL_PAIRINGS), std::end(ALL_PAIRINGS));

    static Display display;
    static World world;
    if (!headless_world_open(world, display))
        return 1;

    int status = 0;
    for (const std::string& pairing : pairings) {
        const size_t dash = pairing.find('-');
        const Side* sa = dash == std::string::npos ? nullptr : side_named(pairing.substr(0, dash));
        const Side* sb = dash == std::string::npos ? nullptr : side_named(pairing.substr(dash + 1));
        if (!sa || !sb) {
            std::printf("unknown pairing %s\n", pairing.c_str());
            return 2;
        }
        Contender a{sa}, b{sb};
        Tally t;
        world_start(world);
        const auto began = std::chrono::steady_clock::now();
        for (int m = 0; m < matches; ++m) {
            const int a_seat = m % 2 == 0 ? PIM : DRAXEL;
            a.seat(a_seat, 1000u + 2u * static_cast<uint32_t>(m));
            b.seat(a_seat ^ 1, 1001u + 2u * static_cast<uint32_t>(m));
            play_match(world, a, b, a_seat, t);
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        const double won = matches ? static_cast<double>(t.won) / matches : 0;
        std::printf("%s vs %s: %d matches, %d won, %d drawn, %d lost (%.1f %% won)", sa->name, sb->name,
                    matches, t.won, t.drawn, t.lost, 100 * won);
        if (t.unfinished)
            std::printf(", %d unfinished", t.unfinished);
        std::printf("; %ld rallies, %ld match frames, %.1f s\n", t.rallies, t.match_frames, seconds);
        std::fflush(stdout);
        for (const Goal& g : GOALS)
            // Judged on the share as printed, so a share printed at the goal meets it.
            if (goals && pairing == g.pairing && shown(100 * won, 1) < shown(100 * g.won, 1)) {
                std::printf("goal missed: %s won under %.0f %%\n", pairing.c_str(), 100 * g.won);
                status = 1;
            }
    }
    return status;
}

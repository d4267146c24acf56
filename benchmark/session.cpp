// The scripted session. Each match is the same rally played seven times; a rally is a list of
// steps (the frames of the rally, from 1) at which buttons are held, and ends in the crash
// its last step makes, so the next rally's first step falls in the frame after it.
#include "benchmark/session.h"

#include "platform/button_word.h"

#include <cstddef>

namespace {

// The buttons by the handheld's names, as the script was written.
constexpr uint32_t STICK_UP = BUTTON_PIM_UP, STICK_LEFT = BUTTON_PIM_LEFT, STICK_DOWN = BUTTON_PIM_DOWN,
                   STICK_RIGHT = BUTTON_PIM_RIGHT;
constexpr uint32_t START = BUTTON_DRAXEL_NORMAL, SELECT = BUTTON_DRAXEL_ROTATE, QUIT_A = BUTTON_QUIT_FIRST,
                   QUIT_B = BUTTON_QUIT_SECOND;
constexpr uint32_t FACE_LEFT = BUTTON_DRAXEL_LEFT, FACE_RIGHT = BUTTON_DRAXEL_RIGHT, FACE_DOWN = BUTTON_DRAXEL_DOWN,
                   FACE_UP = BUTTON_DRAXEL_UP;
constexpr uint32_t VOLUME = BUTTON_PIM_ROTATE, STICK_PRESS = BUTTON_PIM_NORMAL;

constexpr int RALLIES_PER_MATCH = 7;  // every rally costs the loser one of seven lives
constexpr int COUNTDOWN_IDLE_FRAMES = 119;  // from the frame after the choice to the match start
constexpr int RESULT_FRAMES = 60;     // the lobby shows each result this long

struct Press {
    int step;
    uint32_t word;
};

struct Rally {
    int steps;  // the last step crashes
    const Press* presses;
    int press_count;
};

struct Match {
    uint32_t choice;  // held for one lobby frame by both players
    Rally rally;
};

// pim on rotate controls turns up, then right; draxel on normal controls turns down, then left,
// and at step 61 reverses onto his own trail.
constexpr Press PIM_WINS[] = {
    {6, STICK_UP | FACE_DOWN}, {31, STICK_DOWN}, {40, FACE_LEFT}, {61, FACE_RIGHT},
};
// The mirror: pim on normal controls turns down, then left, and at step 61 reverses; draxel on
// rotate controls turns left (down), then right (left).
constexpr Press DRAXEL_WINS[] = {
    {6, STICK_DOWN | FACE_DOWN}, {31, FACE_UP}, {40, STICK_LEFT}, {61, STICK_RIGHT},
};

constexpr Match MATCHES[] = {
    {VOLUME | START, {61, PIM_WINS, 4}},
    {STICK_PRESS | SELECT, {61, DRAXEL_WINS, 4}},
    // Nobody steers: the points meet head-on in the 40th step, and both lose every rally.
    {STICK_PRESS | START, {40, nullptr, 0}},
};

constexpr const char* RESULTS[] = {"pim wins", "draxel wins", "draw"};
static_assert(sizeof RESULTS / sizeof RESULTS[0] == sizeof MATCHES / sizeof MATCHES[0],
              "one result per match");

constexpr int FIRST_LOBBY_FRAMES = 40;

void hold(std::vector<uint32_t>& words, uint32_t word, int frames)
{
    words.insert(words.end(), static_cast<std::size_t>(frames), word);
}

void play(std::vector<uint32_t>& words, const Rally& r)
{
    for (int step = 1; step <= r.steps; ++step) {
        uint32_t word = 0;
        for (int i = 0; i < r.press_count; ++i)
            if (r.presses[i].step == step)
                word = r.presses[i].word;
        words.push_back(word);
    }
}

}  // namespace

std::vector<uint32_t> session_words()
{
    std::vector<uint32_t> words;
    hold(words, 0, FIRST_LOBBY_FRAMES);
    for (const Match& m : MATCHES) {
        hold(words, m.choice, 1);
        hold(words, 0, COUNTDOWN_IDLE_FRAMES);
        for (int r = 0; r < RALLIES_PER_MATCH; ++r)
            play(words, m.rally);
        hold(words, 0, RESULT_FRAMES);
    }
    hold(words, QUIT_A | QUIT_B, 1);
    return words;
}

const char* const* session_results(int* count)
{
    *count = static_cast<int>(sizeof RESULTS / sizeof RESULTS[0]);
    return RESULTS;
}

// The benchmark's rows from callgrind: instructions per frame, their split by library, and the
// library calls the game's code makes per frame against what the design allows.
#include "benchmark/callgrind_read.h"
#include "benchmark/report_rows.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

constexpr double OWN_SHARE_GOAL = 5.0;  // per cent of every frame's instructions
// The order matters: callgrind_rows picks the parts by index, 0 for the game's own share and goal,
// 1 and 2 for the SDL and SDL_gfx rows, and its loop and array are sized for three.
const std::string PROGRAM_PARTS[] = {"game", "SDL", "SDL_gfx"};

// The sum over all the presents of one frame. A part or function that no dump mentions has no key,
// so readers must take a missing key as 0.
struct FrameCost {
    double instructions = 0;  // without the probe's own
    std::map<std::string, double> parts;
    std::map<std::string, long long> calls;
};

// Instructions per frame from a folder of callgrind dumps, one per present ("<name>.<n>-01").
bool callgrind_frames(const Labels& labels, const Args& a, const std::string& folder,
                      std::vector<FrameCost>& frames)
{
    ProbeLog probe;
    std::vector<std::vector<size_t>> by_frame;
    size_t before = 0;
    if (!read_probe(a.at("callgrind-probe"), probe) || !presents_by_frame(labels, probe, by_frame, &before))
        return false;
    // Keyed by the number in the file name, because a directory is listed in no particular order.
    std::map<size_t, std::string> dumps;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // For "x.out.12-01" the dash is at 8 and the last dot before it at 5, which leaves "12" as
        // the present. Names that do not end in "-01" are passed over.
        const size_t dash = name.rfind("-01"), dot = name.rfind('.', dash);
        if (dash == std::string::npos || dash + 3 != name.size() || dot == std::string::npos)
            continue;
        dumps[std::stoul(name.substr(dot + 1, dash - dot - 1))] = entry.path().string();
    }
    // Stops at the first frame without presents, so frames[i] always belongs to labels.frames[i];
    // skipping such a frame instead would shift all later ones onto the wrong state.
    for (size_t i = 0; i < by_frame.size() && !by_frame[i].empty(); ++i) {
        FrameCost f;
        // A rally start may flip three times; its dumps are added up, so costs and call limits are
        // per frame, not per present.
        for (size_t present : by_frame[i]) {
            auto it = dumps.find(present + 1);  // dumps count presents from 1
            if (it == dumps.end())
                return fail("a present has no callgrind dump");
            DumpCost d = callgrind_read(it->second, a.at("game"), a.at("probe-lib"));
            if (!d.ok)
                return fail("a callgrind dump has no total");
            f.instructions += static_cast<double>(d.total - d.probe);
            for (const auto& [part, ir] : d.self)
                f.parts[part] += static_cast<double>(ir);
            for (const auto& [fn, n] : d.calls)
                f.calls[fn] += n;
        }
        frames.push_back(f);
    }
    return !frames.empty() || fail("the callgrind run reached no frame");
}

// What the design allows a frame of each state to call, where it says.
struct CallGoal {
    const char* fn;
    // In the order of State: match is third and rally start fourth.
    long long most[STATES];  // -1: no limit given
    long long first_frames;  // the limit in frames 1 and 2, which finish the start-up; -1: as most
    // Only printed. The verdict comes from the numbers above, so change both together.
    const char* goal;
};
constexpr CallGoal CALL_GOALS[] = {
    // A rally start's two side-panel passes each put back the border strip beside the window.
    {"SDL_UpperBlit", {2, 2, 2, 4}, 3, "2 (3 in frames 1-2, rally start 4)"},
    {"SDL_Flip", {1, 1, 1, 3}, -1, "1, rally start 3"},
    {"pixelColor", {0, 0, 2, 2}, -1, "match: at most 2"},
    {"boxColor", {-1, -1, 0, -1}, -1, "match: 0"},
    {"rectangleColor", {0, 0, 0, 28}, -1, "2 per life shown"},
    {"aapolygonColor", {-1, -1, 0, -1}, -1, "match: 0"},
    {"SDL_PollEvent", {1, 1, 1, 1}, -1, "1"},
    {"SDL_GetKeyState", {1, 1, 1, 1}, -1, "1"},
    {"read", {1, 1, 1, 1}, -1, "1"},
};
constexpr size_t FIRST_FRAMES = 2;

}  // namespace

// Needs callgrind, callgrind-probe, game and probe-lib in the arguments, since at() throws on a
// missing key; main checks for them first. On failure the table may already hold some of these
// rows.
bool callgrind_rows(const Labels& labels, const Args& a, Table& t)
{
    std::vector<FrameCost> frames;
    if (!callgrind_frames(labels, a, a.at("callgrind"), frames))
        return false;
    PerState ir, own, parts[3];
    std::map<std::string, long long> low[STATES], high[STATES];
    std::map<std::string, bool> over;  // a frame called the function more often than allowed
    for (size_t i = 0; i < frames.size(); ++i) {
        const FrameCost& f = frames[i];
        const State s = labels.frames[i].state;
        ir[s].push_back(f.instructions);
        for (int p = 0; p < 3; ++p) {
            auto it = f.parts.find(PROGRAM_PARTS[p]);
            parts[p][s].push_back(100.0 * (it == f.parts.end() ? 0.0 : it->second) / f.instructions);
        }
        own[s].push_back(parts[0][s].back());
        for (const CallGoal& g : CALL_GOALS) {
            auto it = f.calls.find(g.fn);
            const long long n = it == f.calls.end() ? 0 : it->second;
            // The frame's count was pushed just above, so size 1 means the state's first frame. It
            // seeds both bounds; otherwise the map's default 0 would hold the low one at 0.
            const bool first = ir[s].size() == 1;
            low[s][g.fn] = first ? n : std::min(low[s][g.fn], n);
            high[s][g.fn] = first ? n : std::max(high[s][g.fn], n);
            // Three SDL_UpperBlit calls pass at i = 1, where the limit is 3, but exceed the
            // lobby's 2 at i = 2.
            const long long most = i < FIRST_FRAMES && g.first_frames >= 0 ? g.first_frames : g.most[s];
            over[g.fn] = over[g.fn] || (most >= 0 && n > most);
        }
    }
    bool own_met = true;
    // A share printed as 5.00 misses, as the test is strict. So does a state with no frames, which
    // is checked before largest sees an empty list.
    for (int s = 0; s < STATES; ++s)
        own_met = own_met && !own[s].empty() && shown(largest(own[s]), 2) < shown(OWN_SHARE_GOAL, 2);
    t.rows.push_back({});
    t.rows.push_back(state_row("instructions per frame, median (callgrind)", ir, [](auto& v) { return whole(std::llround(percentile(v, 50))); }));
    t.rows.push_back(state_row("instructions per frame, largest", ir, [](auto& v) { return whole(std::llround(largest(v))); }));
    t.rows.push_back(state_row("  game's own code, largest share (%)", own, [](auto& v) { return fixed(largest(v), 2); },
                               "", "under 5 every frame", verdict(own_met)));
    t.rows.push_back(state_row("  SDL, median share (%)", parts[1], [](auto& v) { return fixed(percentile(v, 50), 1); }));
    t.rows.push_back(state_row("  SDL_gfx, median share (%)", parts[2], [](auto& v) { return fixed(percentile(v, 50), 1); }));
    for (const CallGoal& g : CALL_GOALS) {
        std::vector<std::string> row = {std::string("  calls per frame: ") + g.fn};
        for (int s = 0; s < STATES; ++s)
            row.push_back(ir[s].empty() ? "-" : range(low[s][g.fn], high[s][g.fn]));
        // The empty cell is the "whole run" column.
        row.insert(row.end(), {"", g.goal, verdict(!over[g.fn])});
        t.rows.push_back(row);
    }
    // Fixed text rather than a measurement, hence no verdict.
    t.rows.push_back(state_row("  pixel reads per frame", ir, [](auto&) { return std::string("inlined"); }, "", "match: 2"));

    if (a.count("callgrind-repeat")) {
        std::vector<FrameCost> again;
        // The second run is split into frames by the first run's probe log, so it must make the
        // same presents.
        if (!callgrind_frames(labels, a, a.at("callgrind-repeat"), again))
            return false;
        size_t differ = 0;
        for (size_t i = 0; i < frames.size() && i < again.size(); ++i)
            differ += frames[i].instructions != again[i].instructions;
        // A different length adds just one, however many frames are absent: 100 against 98 equal
        // ones gives 1.
        differ += frames.size() != again.size();
        t.rows.push_back(run_row("  a second run: frames whose count differs", whole(static_cast<long long>(differ)),
                                 "0", verdict(differ == 0)));
    }
    return true;
}

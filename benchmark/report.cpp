// The benchmark's report: joins the replay's frame labels with the logs of the measured runs
// and prints one table. Every input but the labels is optional; a row is printed for each
// measurement given.
//
//   klavix_report --labels <replay output>
//                 [--cpu <probe log, pacing removed>] [--pacing <probe log, pacing kept>]
//                 [--allocs <allocation log>]
//                 [--callgrind <dump folder> --callgrind-probe <probe log of that run>
//                  --game <executable> --probe-lib <probe library>]
//                 [--callgrind-repeat <dump folder of a second run>]
//                 [--title <text>] [--fuzz <text>] [--partial yes] [--check-allocations]
//
// Exits 1 when an input is missing or malformed, when the run and the replay disagree, or when
// the session did not end in its three results (with --partial: in the first of them); with
// --check-allocations also when the frame loop allocated or freed anything from its third frame on.
#include "benchmark/callgrind_read.h"
#include "benchmark/logs.h"
#include "benchmark/report_table.h"
#include "benchmark/session.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

namespace {

constexpr double FRAME_BUDGET_US = 25000.0;  // 40 frames per second
constexpr double FRAME_RATE = 40.0;
constexpr double RATE_TOLERANCE = 0.005;
constexpr double INTERVAL_P99_GOAL_MS = 26.0;
constexpr double OWN_SHARE_GOAL = 5.0;  // per cent of every frame's instructions
constexpr long STEADY_FROM_FRAME = 3;

using Args = std::map<std::string, std::string>;
using PerState = std::vector<double>[STATES];

const std::string PROGRAM_PARTS[] = {"game", "SDL", "SDL_gfx"};

// Nearest-rank percentile of unsorted values.
double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    size_t rank = static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(v.size())));
    return v[rank == 0 ? 0 : rank - 1];
}

double largest(const std::vector<double>& v) { return v.empty() ? NAN : *std::max_element(v.begin(), v.end()); }

std::vector<std::string> state_row(const std::string& name, const PerState& values,
                                   const std::function<std::string(const std::vector<double>&)>& cell,
                                   const std::string& whole_run = "", const std::string& goal = "",
                                   const std::string& verdict = "")
{
    std::vector<std::string> row = {name};
    for (int s = 0; s < STATES; ++s)
        row.push_back(values[s].empty() ? "-" : cell(values[s]));
    row.insert(row.end(), {whole_run, goal, verdict});
    return row;
}

std::vector<std::string> run_row(const std::string& name, const std::string& value,
                                 const std::string& goal = "", const std::string& verdict = "")
{
    return {name, "", "", "", "", value, goal, verdict};
}

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

bool fail(const char* why)
{
    std::puts(why);
    return false;
}

// Frame cost by state, from the probe's CPU times at each present.
bool cpu_rows(const Labels& labels, const std::string& path, Table& t)
{
    ProbeLog probe;
    std::vector<std::vector<size_t>> by_frame;
    size_t before = 0;
    if (!read_probe(path, probe) || !presents_by_frame(labels, probe, by_frame, &before))
        return false;
    if (before == 0)
        return fail("the CPU run logged no present before the frame loop");
    PerState us;
    long long previous = probe.presents[before - 1].cpu_ns;
    for (size_t i = 0; i < by_frame.size() && !by_frame[i].empty(); ++i) {
        const long long now = probe.presents[by_frame[i].back()].cpu_ns;
        us[labels.frames[i].state].push_back(static_cast<double>(now - previous) / 1000.0);
        previous = now;
    }
    for (int s = 0; s < STATES; ++s)
        if (us[s].empty())
            return fail("the CPU run has a state without frames");
    auto share = [](double v) { return fixed(100.0 * v / FRAME_BUDGET_US, 2); };
    bool fits = true;
    for (int s = 0; s < STATES; ++s)
        fits = fits && percentile(us[s], 99) < FRAME_BUDGET_US;
    t.rows.push_back(state_row("CPU per frame, median (us)", us, [](auto& v) { return fixed(percentile(v, 50), 1); }));
    t.rows.push_back(state_row("CPU per frame, 99th percentile (us)", us, [](auto& v) { return fixed(percentile(v, 99), 1); }));
    t.rows.push_back(state_row("  median, share of the 25 ms frame (%)", us, [&](auto& v) { return share(percentile(v, 50)); }));
    t.rows.push_back(state_row("  99th percentile, share of the frame (%)", us,
                               [&](auto& v) { return share(percentile(v, 99)); }, "", "under 100", verdict(fits)));

    if (probe.peak_kib > 0) {
        long low = -1, high = -1;
        for (auto [frame, kib] : probe.resident) {
            if (frame < 100)
                continue;  // start-up: the first hundred frames
            low = low < 0 ? kib : std::min(low, kib);
            high = std::max(high, kib);
        }
        t.rows.push_back(run_row("peak resident memory (KiB)", whole(probe.peak_kib - probe.own_kib)));
        if (low >= 0)
            t.rows.push_back(run_row("  resident from frame 100 on, lowest-highest (KiB)",
                                     range(low - probe.own_kib, high - probe.own_kib), "flat",
                                     verdict(high == low)));
    }
    return true;
}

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
    std::map<size_t, std::string> dumps;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        const size_t dash = name.rfind("-01"), dot = name.rfind('.', dash);
        if (dash == std::string::npos || dash + 3 != name.size() || dot == std::string::npos)
            continue;
        dumps[std::stoul(name.substr(dot + 1, dash - dot - 1))] = entry.path().string();
    }
    for (size_t i = 0; i < by_frame.size() && !by_frame[i].empty(); ++i) {
        FrameCost f;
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
    long long most[STATES];  // -1: no limit given
    const char* goal;
};
constexpr CallGoal CALL_GOALS[] = {
    {"SDL_UpperBlit", {3, 2, 2, 2}, "2 (3 in frames 1-2)"},
    {"SDL_Flip", {1, 1, 1, 3}, "1, rally start 3"},
    {"pixelColor", {0, 0, 2, 2}, "match: at most 2"},
    {"boxColor", {-1, -1, 0, -1}, "match: 0"},
    {"rectangleColor", {0, 0, 0, 28}, "2 per life shown"},
    {"aapolygonColor", {-1, -1, 0, -1}, "match: 0"},
    {"SDL_PollEvent", {1, 1, 1, 1}, "1"},
    {"SDL_GetKeyState", {1, 1, 1, 1}, "1"},
    {"read", {1, 1, 1, 1}, "1"},
};

bool callgrind_rows(const Labels& labels, const Args& a, Table& t)
{
    std::vector<FrameCost> frames;
    if (!callgrind_frames(labels, a, a.at("callgrind"), frames))
        return false;
    PerState ir, own, parts[3];
    std::map<std::string, long long> low[STATES], high[STATES];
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
            const bool first = ir[s].size() == 1;
            low[s][g.fn] = first ? n : std::min(low[s][g.fn], n);
            high[s][g.fn] = first ? n : std::max(high[s][g.fn], n);
        }
    }
    bool own_met = true;
    for (int s = 0; s < STATES; ++s)
        own_met = own_met && !own[s].empty() && largest(own[s]) < OWN_SHARE_GOAL;
    t.rows.push_back({});
    t.rows.push_back(state_row("instructions per frame, median (callgrind)", ir, [](auto& v) { return whole(std::llround(percentile(v, 50))); }));
    t.rows.push_back(state_row("instructions per frame, largest", ir, [](auto& v) { return whole(std::llround(largest(v))); }));
    t.rows.push_back(state_row("  game's own code, largest share (%)", own, [](auto& v) { return fixed(largest(v), 2); },
                               "", "under 5 every frame", verdict(own_met)));
    t.rows.push_back(state_row("  SDL, median share (%)", parts[1], [](auto& v) { return fixed(percentile(v, 50), 1); }));
    t.rows.push_back(state_row("  SDL_gfx, median share (%)", parts[2], [](auto& v) { return fixed(percentile(v, 50), 1); }));
    for (const CallGoal& g : CALL_GOALS) {
        std::vector<std::string> row = {std::string("  calls per frame: ") + g.fn};
        bool met = true;
        for (int s = 0; s < STATES; ++s) {
            row.push_back(ir[s].empty() ? "-" : range(low[s][g.fn], high[s][g.fn]));
            met = met && (g.most[s] < 0 || high[s][g.fn] <= g.most[s]);
        }
        row.insert(row.end(), {"", g.goal, verdict(met)});
        t.rows.push_back(row);
    }
    t.rows.push_back(state_row("  pixel reads per frame", ir, [](auto&) { return std::string("inlined"); }, "", "match: 2"));

    if (a.count("callgrind-repeat")) {
        std::vector<FrameCost> again;
        if (!callgrind_frames(labels, a, a.at("callgrind-repeat"), again))
            return false;
        size_t differ = 0;
        for (size_t i = 0; i < frames.size() && i < again.size(); ++i)
            differ += frames[i].instructions != again[i].instructions;
        differ += frames.size() != again.size();
        t.rows.push_back(run_row("  a second run: frames whose count differs", whole(static_cast<long long>(differ)),
                                 "0", verdict(differ == 0)));
    }
    return true;
}

bool allocation_rows(const Labels& labels, const std::string& path, Table& t, bool* steady_clean)
{
    AllocLog log;
    if (!read_allocs(path, log))
        return false;
    PerState counts;
    for (size_t i = STEADY_FROM_FRAME - 1; i < labels.frames.size(); ++i) {
        auto it = log.frames.find(labels.frames[i].frame);
        const auto n = it == log.frames.end() ? std::make_pair(0ul, 0ul) : it->second;
        counts[labels.frames[i].state].push_back(static_cast<double>(n.first + n.second));
    }
    const auto steady = log.phases['S'];
    *steady_clean = steady.first == 0 && steady.second == 0;
    auto both = [](std::pair<unsigned long, unsigned long> p) {
        return whole(static_cast<long long>(p.first)) + " / " + whole(static_cast<long long>(p.second));
    };
    t.rows.push_back({});
    t.rows.push_back(state_row("heap allocations and frees from frame 3 on", counts,
                               [](auto& v) { double s = 0; for (double x : v) s += x; return whole(std::llround(s)); },
                               both(steady), "0 / 0", verdict(*steady_clean)));
    t.rows.push_back(run_row("  before the frame loop (allocations / frees)", both(log.phases['B'])));
    t.rows.push_back(run_row("  in frames 1 and 2", both(log.phases['E'])));
    t.rows.push_back(run_row("  the sound library's thread, whole run", both(log.phases['T'])));
    if (!*steady_clean)
        for (const auto& [frame, n] : log.frames)
            if (frame >= STEADY_FROM_FRAME)
                std::printf("frame %ld: %lu allocations, %lu frees\n", frame, n.first, n.second);
    return true;
}

bool pacing_rows(const Labels& labels, const std::string& path, Table& t)
{
    ProbeLog probe;
    std::vector<std::vector<size_t>> by_frame;
    size_t before = 0;
    if (!read_probe(path, probe) || !presents_by_frame(labels, probe, by_frame, &before))
        return false;
    std::vector<size_t> loop;  // presents of the frame loop, in order
    std::vector<bool> rally;   // whether each belongs to a rally start frame
    for (size_t i = 0; i < by_frame.size(); ++i)
        for (size_t p : by_frame[i]) {
            loop.push_back(p);
            rally.push_back(labels.frames[i].state == RALLY);
        }
    if (loop.size() < 2)
        return fail("the pacing run showed fewer than two frames");
    std::vector<double> ms;
    for (size_t k = 1; k < loop.size(); ++k)
        if (!rally[k] && !rally[k - 1])
            ms.push_back(static_cast<double>(probe.presents[loop[k]].after_ns - probe.presents[loop[k - 1]].after_ns) / 1e6);
    const double seconds = static_cast<double>(probe.presents[loop.back()].after_ns - probe.presents[loop.front()].after_ns) / 1e9;
    const double rate = static_cast<double>(loop.size() - 1) / seconds;
    const bool rate_met = std::fabs(rate - FRAME_RATE) <= FRAME_RATE * RATE_TOLERANCE;
    const double p99 = percentile(ms, 99);
    t.rows.push_back({});
    t.rows.push_back(run_row("paced run: presents per second over " + fixed(seconds, 1) + " s", fixed(rate, 3),
                             "40 within 0.5 %", verdict(rate_met)));
    t.rows.push_back(run_row("  present to present outside rally starts, median (ms)", fixed(percentile(ms, 50), 2)));
    t.rows.push_back(run_row("  99th percentile (ms)", fixed(p99, 2), "at most 26", verdict(p99 <= INTERVAL_P99_GOAL_MS)));
    t.rows.push_back(run_row("  largest (ms)", fixed(largest(ms), 2)));
    return true;
}

bool session_rows(const Labels& labels, bool partial, Table& t)
{
    PerState frames;
    for (const FrameLabel& f : labels.frames)
        if (f.presents > 0)
            frames[f.state].push_back(1);
    std::string results;
    for (const std::string& r : labels.results)
        results += (results.empty() ? "" : ", ") + r;
    t.rows.push_back(state_row("frames in the session", frames, [](auto& v) { return whole(static_cast<long long>(v.size())); },
                               whole(static_cast<long long>(labels.frames.size()))));
    t.rows.push_back(run_row("  results of its matches", results));
    // A shortened session ends in the first of the results; the whole one in all of them.
    int count = 0;
    const char* const* expected = session_results(&count);
    const int reached = static_cast<int>(labels.results.size());
    bool same = partial ? reached >= 1 && reached <= count : reached == count;
    for (int i = 0; same && i < reached; ++i)
        same = labels.results[i] == expected[i];
    return same || fail("the session's matches did not end as the script says");
}

}  // namespace

int main(int argc, char** argv)
{
    Args a;
    bool check_allocations = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--check-allocations") == 0)
            check_allocations = true;
        else if (std::strncmp(argv[i], "--", 2) == 0 && i + 1 < argc) {
            a[argv[i] + 2] = argv[i + 1];
            ++i;
        }
        else
            return std::printf("klavix_report: cannot read the argument \"%s\"\n", argv[i]), 2;
    }
    Labels labels;
    if (!a.count("labels") || !read_labels(a["labels"], labels))
        return 1;
    Table t{{"measure", "lobby", "countdown", "match", "rally start", "whole run", "goal", "verdict"}, {}};
    bool ok = session_rows(labels, a.count("partial") > 0, t);
    if (ok && a.count("cpu"))
        ok = cpu_rows(labels, a["cpu"], t);
    if (ok && a.count("callgrind")) {
        for (const char* need : {"callgrind-probe", "game", "probe-lib"})
            if (!a.count(need))
                return std::printf("klavix_report: --callgrind needs --%s\n", need), 2;
        ok = callgrind_rows(labels, a, t);
    }
    bool steady_clean = true;
    if (ok && a.count("allocs"))
        ok = allocation_rows(labels, a["allocs"], t, &steady_clean);
    if (ok && a.count("pacing"))
        ok = pacing_rows(labels, a["pacing"], t);
    if (ok && a.count("fuzz"))
        t.rows.push_back(run_row("fuzzing the frame step", a["fuzz"]));
    if (!ok)
        return 1;
    if (a.count("title"))
        std::puts(a["title"].c_str());
    table_print(t);
    if (check_allocations && (!a.count("allocs") || !steady_clean)) {
        std::puts("the frame loop allocated or freed heap memory from its third frame on");
        return 1;
    }
    return 0;
}

// The benchmark's rows from the ARM run under user-mode QEMU: the main thread's ARM instructions
// per frame by state, as shares of the handheld's frame budget, and how much of them is the
// game's own code.
#include "benchmark/report_rows.h"

#include <cmath>
#include <cstdint>
#include <fstream>

namespace {

// The handheld's budget for a frame: 200 MHz for 25 ms. An ARM920T instruction takes at least a
// cycle, so instructions are a floor under the cycles a frame needs.
constexpr double FRAME_CYCLES = 200e6 * 0.025;
constexpr double LARGEST_SHARE_GOAL = 40.0;  // per cent of the budget, the largest frame
constexpr double OWN_SHARE_GOAL = 5.0;      // per cent of every frame's instructions

struct PresentCount {
    uint64_t instructions = 0, own = 0;
};

// The plugin's lines, "<present> <instructions> <own>", presents from 1 and in order.
bool read_counts(const std::string& path, std::vector<PresentCount>& out)
{
    std::ifstream in(path);
    if (!in)
        return fail("the ARM run left no instruction counts");
    uint64_t present = 0;
    PresentCount c;
    while (in >> present >> c.instructions >> c.own) {
        if (present != out.size() + 1)
            return fail("the ARM instruction counts skip a present");
        out.push_back(c);
    }
    return !out.empty() || fail("the ARM run counted no present");
}

struct FrameCount {
    double instructions = 0, own = 0;
};

// Instructions per labelled frame: the presents the probe saw each frame make, each present's
// count covering the work up to it, as callgrind's dumps do.
bool arm_frames(const Labels& labels, const ProbeLog& probe, const std::string& path,
                std::vector<FrameCount>& frames)
{
    std::vector<PresentCount> counts;
    std::vector<std::vector<size_t>> by_frame;
    size_t before = 0;
    if (!read_counts(path, counts) || !presents_by_frame(labels, probe, by_frame, &before))
        return false;
    // Each present the probe logged is one call of SDL_Flip the plugin saw, or the boundary is wrong.
    if (counts.size() != probe.presents.size())
        return fail("the ARM run's presents and the probe's differ in number");
    for (size_t i = 0; i < by_frame.size() && !by_frame[i].empty(); ++i) {
        FrameCount f;
        for (size_t p : by_frame[i]) {
            f.instructions += static_cast<double>(counts[p].instructions);
            f.own += static_cast<double>(counts[p].own);
        }
        frames.push_back(f);
    }
    return !frames.empty() || fail("the ARM run reached no frame");
}

std::string of_budget(double instructions) { return fixed(100.0 * instructions / FRAME_CYCLES, 1); }

}  // namespace

bool arm_rows(const Labels& labels, const Args& a, Table& t)
{
    ProbeLog probe;
    std::vector<FrameCount> frames;
    if (!read_probe(a.at("arm-probe"), probe) || !arm_frames(labels, probe, a.at("arm-insns"), frames))
        return false;
    PerState ir, own;
    for (size_t i = 0; i < frames.size(); ++i) {
        const State s = labels.frames[i].state;
        ir[s].push_back(frames[i].instructions);
        own[s].push_back(100.0 * frames[i].own / frames[i].instructions);
    }
    bool largest_met = true, own_met = true;
    for (int s = 0; s < STATES; ++s) {
        largest_met = largest_met && !ir[s].empty() &&
                      shown(100.0 * largest(ir[s]) / FRAME_CYCLES, 1) <= shown(LARGEST_SHARE_GOAL, 1);
        own_met = own_met && !own[s].empty() && shown(largest(own[s]), 2) < shown(OWN_SHARE_GOAL, 2);
    }
    auto three = [](const std::vector<double>& v, auto show) {
        return show(percentile(v, 50)) + " / " + show(percentile(v, 99)) + " / " + show(largest(v));
    };
    t.rows.push_back({});
    t.rows.push_back(state_row("ARM instructions per frame, median / p99 / largest (QEMU)", ir,
                               [&](auto& v) { return three(v, [](double x) { return whole(std::llround(x)); }); }));
    t.rows.push_back(state_row("  as % of 5,000,000 cycles (200 MHz x 25 ms)", ir,
                               [&](auto& v) { return three(v, of_budget); }, "", "largest at most 40",
                               verdict(largest_met)));
    t.rows.push_back(state_row("  game's own code, largest share (%)", own, [](auto& v) { return fixed(largest(v), 2); },
                               "", "under 5 every frame", verdict(own_met)));
    if (a.count("arm-repeat")) {
        std::vector<FrameCount> again;
        if (!arm_frames(labels, probe, a.at("arm-repeat"), again))
            return false;
        size_t differ = frames.size() != again.size();
        for (size_t i = 0; i < frames.size() && i < again.size(); ++i)
            differ += frames[i].instructions != again[i].instructions;
        t.rows.push_back(run_row("  a second run: frames whose count differs", whole(static_cast<long long>(differ)),
                                 "0", verdict(differ == 0)));
    }
    return true;
}

// The benchmark's rows for the session, CPU time, allocations and pacing.
#include "benchmark/report_rows.h"

#include "benchmark/session.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <fstream>

namespace {

// Turns the labels and logs of benchmark runs into table rows and puts a verdict beside the
// figures that have a goal. The CPU and pacing routines first assign the probe's presents to
// labelled frames, then group the differences between them; the allocation routine looks its log
// up by frame number. Rows are appended as soon as they are worked out, so a routine that fails
// late can leave some behind in the table. A missed goal is not a failure: it shows as a verdict
// and the routine still returns true, whereas unusable input ends in false.
constexpr double FRAME_BUDGET_US = 25000.0;  // 40 frames per second
constexpr double FRAME_RATE = 40.0;
constexpr double RATE_TOLERANCE = 0.005;
// Every goal is judged on the figures as the table prints them (shown), never missed by rounding.
// The frame-rate manager waits in whole milliseconds of SDL's clock, so its own intervals spread
// by about a millisecond on any machine: the game's pacing is held to the manager's alone.
constexpr double INTERVAL_P99_OVER_ALONE_MS = 0.2;
// Frame numbers count from 1, so this frame sits at index 2 of the labels.
constexpr long STEADY_FROM_FRAME = 3;
constexpr long START_UP_FRAMES = 100;  // resident memory counts as flat from here on

}  // namespace

// Nearest-rank percentile of unsorted values.
double percentile(std::vector<double> v, double p)
{
    // Without this, the last line would read v[0] of an empty vector.
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    // The rank counts from 1 and is rounded up, so the result is a measured value, never an
    // average: p 50 of 4 values gives rank 2, v[1], and p 99 of 10 values gives 9.9, rank 10, the
    // largest. Rank 0 comes only from p 0.
    size_t rank = static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(v.size())));
    return v[rank == 0 ? 0 : rank - 1];
}

double largest(const std::vector<double>& v)
{
    return v.empty() ? NAN : *std::max_element(v.begin(), v.end());
}

// Cells come in the order name, one per state, whole run, goal, verdict; run_row has to produce
// the same layout.
std::vector<std::string> state_row(const std::string& name, const PerState& values, const Cell& cell,
                                   const std::string& whole_run, const std::string& goal,
                                   const std::string& verdict)
{
    std::vector<std::string> row = {name};
    // A state without values prints "-", so cell is never called with an empty vector.
    for (int s = 0; s < STATES; ++s)
        row.push_back(values[s].empty() ? "-" : cell(values[s]));
    row.insert(row.end(), {whole_run, goal, verdict});
    return row;
}

std::vector<std::string> run_row(const std::string& name, const std::string& value,
                                 const std::string& goal, const std::string& verdict)
{
    // The four blanks stand for the state columns. Their number must equal STATES, or the value,
    // goal and verdict land under the wrong headings.
    return {name, "", "", "", "", value, goal, verdict};
}

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

// Returns false so that a caller can report and leave in a single statement.
bool fail(const char* why)
{
    std::puts(why);
    return false;
}

bool session_rows(const Labels& labels, bool partial, Table& t)
{
    PerState frames;
    // Only frames that presented something count towards a state, while the last figure of the row
    // counts all frames, so the states can add up to less than the whole. The 1 is a placeholder:
    // the row uses just the number of values.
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
    // With three results in the script, a partial session that reached one passes and a whole one
    // that reached one does not. The upper bound also keeps expected[i] within the array in the
    // loop below.
    bool same = partial ? reached >= 1 && reached <= count : reached == count;
    for (int i = 0; same && i < reached; ++i)
        same = labels.results[i] == expected[i];
    return same || fail("the session's matches did not end as the script says");
}

// Frame cost by state, from the probe's CPU times at each present.
bool cpu_rows(const Labels& labels, const std::string& path, Table& t)
{
    ProbeLog probe;
    std::vector<std::vector<size_t>> by_frame;
    size_t before = 0;
    if (!read_probe(path, probe) || !presents_by_frame(labels, probe, by_frame, &before))
        return false;
    // The first frame's cost is measured from the last present before the loop, so there has to be
    // one; with none, before - 1 would wrap round.
    if (before == 0)
        return fail("the CPU run logged no present before the frame loop");
    PerState us;
    long long previous = probe.presents[before - 1].cpu_ns;
    // A frame costs the CPU time between the previous frame's last present and its own last one:
    // 5,000,000 ns to 7,500,000 ns is 2500 us, or 10 % of the budget. The loop ends at the first
    // frame without a present, so no difference spans a frame that has none.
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
    // Strictly under, as printed: 99.99 passes, but 99.996 prints as 100.00 and misses.
    for (int s = 0; s < STATES; ++s)
        fits = fits && shown(100.0 * percentile(us[s], 99) / FRAME_BUDGET_US, 2) < shown(100.0, 2);
    t.rows.push_back(state_row("CPU per frame, median (us)", us, [](auto& v) { return fixed(percentile(v, 50), 1); }));
    t.rows.push_back(state_row("CPU per frame, 99th percentile (us)", us, [](auto& v) { return fixed(percentile(v, 99), 1); }));
    t.rows.push_back(state_row("  median, share of the 25 ms frame (%)", us, [&](auto& v) { return share(percentile(v, 50)); }));
    t.rows.push_back(state_row("  99th percentile, share of the frame (%)", us,
                               [&](auto& v) { return share(percentile(v, 99)); }, "", "under 100", verdict(fits)));

    if (probe.peak_kib > 0) {
        // -1 means no sample yet. If it is still there after the loop, no sample came from frame
        // 100 or later and the row with the "flat" goal is left out.
        long low = -1, high = -1;
        for (auto [frame, kib] : probe.resident) {
            if (frame < START_UP_FRAMES)
                continue;
            low = low < 0 ? kib : std::min(low, kib);
            high = std::max(high, kib);
        }
        // own_kib is taken off the printed figures only; the flatness check compares raw values,
        // which the same subtraction on both sides would not change.
        t.rows.push_back(run_row("peak resident memory (KiB)", whole(probe.peak_kib - probe.own_kib)));
        if (low >= 0)
            t.rows.push_back(run_row("  resident from frame 100 on, lowest-highest (KiB)",
                                     range(low - probe.own_kib, high - probe.own_kib), "flat",
                                     verdict(high == low)));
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
        // A frame absent from the log counts as zero, so quiet frames still give their state a
        // value and it prints 0 instead of "-".
        auto it = log.frames.find(labels.frames[i].frame);
        const auto n = it == log.frames.end() ? std::make_pair(0ul, 0ul) : it->second;
        counts[labels.frames[i].state].push_back(static_cast<double>(n.first + n.second));
    }
    // The verdict rests on the log's own total for phase S, not on the per-state sums above.
    // steady_clean is written only once the log has been read, so it means something only when
    // this routine returns true.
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
    // Names the frames behind a missed goal, straight to standard output and not as table rows.
    if (!*steady_clean)
        for (const auto& [frame, n] : log.frames)
            if (frame >= STEADY_FROM_FRAME)
                std::printf("frame %ld: %lu allocations, %lu frees\n", frame, n.first, n.second);
    return true;
}

// The intervals of the frame-rate manager pacing nothing, in milliseconds, one a line.
static std::vector<double> read_intervals(const std::string& path)
{
    std::ifstream in(path);
    std::vector<double> ms;
    // Reading stops at the end or at the first text that is not a number. A file that cannot be
    // opened yields an empty vector, which both callers turn into a failure.
    for (double v; in >> v;)
        ms.push_back(v);
    return ms;
}

bool pacing_rows(const Labels& labels, const std::string& path, const std::string& intervals, Table& t)
{
    ProbeLog probe;
    std::vector<std::vector<size_t>> by_frame;
    size_t before = 0;
    if (!read_probe(path, probe) || !presents_by_frame(labels, probe, by_frame, &before))
        return false;
    std::vector<size_t> loop;  // presents of the frame loop, in order
    std::vector<bool> rally;   // whether each belongs to a rally start frame
    // Flattens the frames into one sequence; loop and rally grow together, so index k means the
    // same present in both.
    for (size_t i = 0; i < by_frame.size(); ++i)
        for (size_t p : by_frame[i]) {
            loop.push_back(p);
            rally.push_back(labels.frames[i].state == RALLY);
        }
    if (loop.size() < 2)
        return fail("the pacing run showed fewer than two frames");
    std::vector<double> ms;
    // An interval is dropped when either end belongs to a rally start: in match, rally, match both
    // intervals go.
    for (size_t k = 1; k < loop.size(); ++k)
        if (!rally[k] && !rally[k - 1])
            ms.push_back(static_cast<double>(probe.presents[loop[k]].after_ns - probe.presents[loop[k - 1]].after_ns) / 1e6);
    const double seconds = static_cast<double>(probe.presents[loop.back()].after_ns - probe.presents[loop.front()].after_ns) / 1e9;
    // Rally starts do count here. n presents enclose n - 1 intervals: 401 presents over 10 s make
    // 40 per second.
    const double rate = static_cast<double>(loop.size() - 1) / seconds;
    // In thousandths: the target is 40000 and the tolerance 200, so 39.800 is met and 39.799 is
    // missed.
    const bool rate_met = std::llabs(shown(rate, 3) - shown(FRAME_RATE, 3)) <= shown(FRAME_RATE * RATE_TOLERANCE, 3);
    const double p99 = percentile(ms, 99);
    t.rows.push_back({});
    t.rows.push_back(run_row("paced run: presents per second over " + fixed(seconds, 1) + " s", fixed(rate, 3),
                             "40 within 0.5 %", verdict(rate_met)));
    t.rows.push_back(run_row("  present to present outside rally starts, median (ms)", fixed(percentile(ms, 50), 2)));
    // Without a log of the manager alone there is nothing to compare with, so the figure is
    // printed without goal or verdict.
    if (intervals.empty()) {
        t.rows.push_back(run_row("  99th percentile (ms)", fixed(p99, 2)));
    } else {
        const std::vector<double> alone = read_intervals(intervals);
        if (alone.empty())
            return fail("the frame-rate manager alone logged no interval");
        // If the manager alone has a 99th percentile of 26.00, the limit is 26.20, and a run at
        // 26.204 still meets it because it prints as 26.20.
        const double most = percentile(alone, 99) + INTERVAL_P99_OVER_ALONE_MS;
        t.rows.push_back(run_row("  99th percentile (ms)", fixed(p99, 2),
                                 "at most the manager alone's + 0.2: " + fixed(most, 2),
                                 verdict(shown(p99, 2) <= shown(most, 2))));
    }
    t.rows.push_back(run_row("  largest (ms)", fixed(largest(ms), 2)));
    return true;
}

bool pacing_alone_rows(const std::string& path, Table& t)
{
    const std::vector<double> ms = read_intervals(path);
    if (ms.empty())
        return fail("the frame-rate manager alone logged no interval");
    t.rows.push_back(run_row("  the manager pacing nothing: median / 99th percentile / largest (ms)",
                             fixed(percentile(ms, 50), 2) + " / " + fixed(percentile(ms, 99), 2) + " / " +
                                 fixed(largest(ms), 2)));
    return true;
}

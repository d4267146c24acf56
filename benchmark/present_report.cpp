// The desktop section of the benchmark: joins the present probe's logs of the game in real
// windows into one table, a row per desktop size and SDL library, with the 16-bit window the
// game used to open, the window in the desktop's own format, a memset of the window's bytes, and
// the library's own floor: a bare program's present of the same window, memset and flip.
// The game's present alone (its pace, the screen enlarged into the window, the flip) is what is
// held against the floor; the whole frame around it (the lobby drawn, events read) is shown
// beside it, and is what the 16-bit window is compared by.
//
//   klavix_present_report [--goal] <skip> (<desktop> <old log> <new log> <floor log>)...
//
// <skip> presents at the start of each log (the splash and the first frames) are left out.
// With --goal, the rows at scale 8 must show the new frame at least 3 times cheaper than the
// old one and the game's present at most 1.25 times the floor, both judged on the ratios as printed; the exit
// status is 1 when one of them misses.
#include "benchmark/report_table.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Run {
    int w = 0, h = 0, bpp = 0;
    std::string library;
    std::vector<double> present_us, memset_us, whole_us;  // whole: present to present
    std::vector<double> alone_us;                          // the game's present alone
};

const double OLD_OVER_NEW_AT_LEAST = 3.0;
const double NEW_OVER_FLOOR_AT_MOST = 1.25;
const int SCALE_OF_GOALS = 8;

bool read_run(const char* path, long skip, Run& r)
{
    std::ifstream in(path);
    if (!in) {
        std::printf("klavix_present_report: no log %s\n", path);
        return false;
    }
    std::vector<long long> start, clear, alone;
    for (std::string line; std::getline(in, line);) {
        std::istringstream f(line);
        std::string kind;
        f >> kind;
        if (kind == "W") {
            int pitch = 0;
            f >> r.w >> r.h >> r.bpp >> pitch >> r.library;
        } else if (kind == "P") {
            long n;
            long long s, m, a = 0;
            if (f >> n >> s >> m) {
                f >> a;
                start.push_back(s);
                clear.push_back(m);
                alone.push_back(a);
            }
        }
    }
    for (size_t i = static_cast<size_t>(skip); i + 1 < start.size(); ++i) {
        r.present_us.push_back(static_cast<double>(start[i + 1] - start[i] - clear[i]) / 1000.0);
        r.memset_us.push_back(static_cast<double>(clear[i]) / 1000.0);
        r.whole_us.push_back(static_cast<double>(start[i + 1] - start[i]) / 1000.0);
        r.alone_us.push_back(static_cast<double>(alone[i]) / 1000.0);
    }
    if (r.present_us.size() < 10) {
        std::printf("klavix_present_report: %s holds %zu presents after the first %ld\n", path,
                    r.present_us.size(), skip);
        return false;
    }
    return true;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    int i = 1;
    const bool goal = i < argc && std::strcmp(argv[i], "--goal") == 0;
    if (goal)
        ++i;
    if (argc - i < 5 || (argc - i - 1) % 4 != 0) {
        std::printf("usage: klavix_present_report [--goal] <skip> (<desktop> <old log> <new log> <floor log>)...\n");
        return 2;
    }
    const long skip = std::atol(argv[i++]);
    Table t{{"desktop", "SDL", "window", "16-bit window (µs)", "own format (µs)", "its present (µs)",
             "memset (µs)", "floor (µs)", "old / new", "present / floor", "goal at scale 8"},
            {}};
    bool missed = false;
    for (; i + 3 < argc; i += 4) {
        Run old_run, new_run, floor_run;
        if (!read_run(argv[i + 1], skip, old_run) || !read_run(argv[i + 2], skip, new_run) ||
            !read_run(argv[i + 3], skip, floor_run))
            return 1;
        const double old_us = median(old_run.present_us), new_us = median(new_run.present_us);
        const double memset_us = median(new_run.memset_us), floor_us = median(floor_run.whole_us);
        const double alone_us = median(new_run.alone_us);
        const int k = new_run.w / 320;
        std::string verdict = "";
        if (k == SCALE_OF_GOALS) {
            // Judged on the ratios the table prints, so a ratio printed at its limit meets it.
            const bool cheaper = shown(old_us / new_us, 1) >= shown(OLD_OVER_NEW_AT_LEAST, 1);
            const bool near_floor = alone_us > 0 && shown(alone_us / floor_us, 2) <= shown(NEW_OVER_FLOOR_AT_MOST, 2);
            verdict = cheaper && near_floor ? "met"
                      : cheaper             ? "MISSED: present / floor over 1.25"
                      : near_floor          ? "MISSED: old / new under 3"
                                            : "MISSED: both";
            missed = missed || !(cheaper && near_floor);
        }
        t.rows.push_back({argv[i], new_run.library,
                          std::to_string(new_run.w) + "x" + std::to_string(new_run.h) + "x" +
                              std::to_string(new_run.bpp) + " (" + std::to_string(k) + "x), was " +
                              std::to_string(old_run.bpp) + " bits",
                          fixed(old_us, 0), fixed(new_us, 0), fixed(alone_us, 0), fixed(memset_us, 0),
                          fixed(floor_us, 0), fixed(old_us / new_us, 1), fixed(alone_us / floor_us, 2), verdict});
    }
    table_print(t);
    std::puts("goals at scale 8, each library: the frame in the own format at least 3x cheaper than in the 16-bit "
              "window, and its present (the screen enlarged into the window and flipped) at most 1.25x the "
              "floor (the same window, memset and flipped by a bare program)");
    return goal && missed ? 1 : 0;
}

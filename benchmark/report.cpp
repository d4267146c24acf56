// The benchmark's report: joins the replay's frame labels with the logs of the measured runs
// and prints one table. Every input but the labels is optional; a row is printed for each
// measurement given.
//
//   klavix_report --labels <replay output>
//                 [--cpu <probe log, pacing removed>] [--pacing <probe log, pacing kept>]
//                 [--allocs <allocation log>] [--pacing-alone <intervals of the manager alone>]
//                 [--callgrind <dump folder> --callgrind-probe <probe log of that run>
//                  --game <executable> --probe-lib <probe library>]
//                 [--callgrind-repeat <dump folder of a second run>]
//                 [--arm-insns <the QEMU plugin's counts> --arm-probe <probe log of that run>]
//                 [--arm-repeat <the plugin's counts of a second run>]
//                 [--title <text>] [--fuzz <text> --fuzz-verdict <met or MISSED>]
//                 [--partial yes] [--check-allocations]
//
// Exits 1 when an input is missing or malformed, when the run and the replay disagree, or when
// the session did not end in its three results (with --partial: in the first of them); with
// --check-allocations also when the frame loop allocated or freed anything from its third frame on.
#include "benchmark/report_rows.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    Args a;
    bool check_allocations = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--check-allocations") == 0) {
            check_allocations = true;
        } else if (std::strncmp(argv[i], "--", 2) == 0 && i + 1 < argc) {
            a[argv[i] + 2] = argv[i + 1];
            ++i;
        } else {
            std::printf("klavix_report: cannot read the argument \"%s\"\n", argv[i]);
            return 2;
        }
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
            if (!a.count(need)) {
                std::printf("klavix_report: --callgrind needs --%s\n", need);
                return 2;
            }
        ok = callgrind_rows(labels, a, t);
    }
    if (ok && a.count("arm-insns")) {
        if (!a.count("arm-probe")) {
            std::puts("klavix_report: --arm-insns needs --arm-probe");
            return 2;
        }
        ok = arm_rows(labels, a, t);
    }
    bool steady_clean = true;
    if (ok && a.count("allocs"))
        ok = allocation_rows(labels, a["allocs"], t, &steady_clean);
    if (ok && a.count("pacing"))
        ok = pacing_rows(labels, a["pacing"], a.count("pacing-alone") ? a["pacing-alone"] : "", t);
    if (ok && a.count("pacing-alone"))
        ok = pacing_alone_rows(a["pacing-alone"], t);
    if (ok && a.count("fuzz"))
        t.rows.push_back(run_row("fuzzing the frame step", a["fuzz"], "no failure",
                                 a.count("fuzz-verdict") ? a["fuzz-verdict"] : ""));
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

// The rows of the benchmark's table, one routine per measurement, each joining one log with the
// replay's frame labels. Each returns false, after one line on standard output, when its input is
// missing, malformed or disagrees with the labels. Called by the report's main routine.
#pragma once

#include "benchmark/logs.h"
#include "benchmark/report_table.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

using Args = std::map<std::string, std::string>;

// Frames by state and the results of the session's matches; a partial session need only end in
// the first of its results.
bool session_rows(const Labels& labels, bool partial, Table& t);

// CPU time per frame by state and resident memory, from the probe's log of an unpaced run.
bool cpu_rows(const Labels& labels, const std::string& probe_log, Table& t);

// Instructions per frame, their split by library and the library calls per frame, from a folder
// of callgrind dumps (args: callgrind, callgrind-probe, game, probe-lib, callgrind-repeat).
bool callgrind_rows(const Labels& labels, const Args& args, Table& t);

// ARM instructions per frame under QEMU, against the handheld's frame budget, and the game's own
// share of them (args: arm-insns, arm-probe, arm-repeat).
bool arm_rows(const Labels& labels, const Args& args, Table& t);

// Heap allocations and frees by phase and, from frame 3 on, by state; steady_clean tells whether
// there were none from frame 3 on.
bool allocation_rows(const Labels& labels, const std::string& alloc_log, Table& t, bool* steady_clean);

// Presents per second and present-to-present intervals of a paced run; its 99th percentile is
// measured against that of the frame-rate manager pacing nothing (intervals, when given).
bool pacing_rows(const Labels& labels, const std::string& probe_log, const std::string& intervals, Table& t);

// The same for the frame-rate manager pacing nothing: intervals in milliseconds, one a line.
bool pacing_alone_rows(const std::string& intervals, Table& t);

// Shared by the rows: values per state, statistics, and the shapes of a row.
using PerState = std::vector<double>[STATES];
using Cell = std::function<std::string(const std::vector<double>&)>;
double percentile(std::vector<double> v, double p);  // nearest rank; NAN for none
double largest(const std::vector<double>& v);
std::vector<std::string> state_row(const std::string& name, const PerState& values, const Cell& cell,
                                   const std::string& whole_run = "", const std::string& goal = "",
                                   const std::string& verdict = "");
std::vector<std::string> run_row(const std::string& name, const std::string& value,
                                 const std::string& goal = "", const std::string& verdict = "");
const char* verdict(bool met);
bool fail(const char* why);

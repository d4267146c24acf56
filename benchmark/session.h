// The benchmark's scripted session: three matches with turns and crashes that end in each of
// the three results (pim wins, draxel wins, draw), written as a button file.
#pragma once

#include <cstdint>
#include <vector>

// One button word per frame, in order.
std::vector<uint32_t> session_words();

// The results the session's matches end in, in order: "pim wins", "draxel wins", "draw".
// Called by the programs that check a replay against the script.
const char* const* session_results(int* count);

// The logs the benchmark's runs leave behind, read back: the replay's frame labels, the probe's
// presents and memory samples, the allocation counts.
#pragma once

#include <map>
#include <string>
#include <vector>

enum State { LOBBY, COUNTDOWN, MATCH, RALLY, STATES };
extern const char* const STATE_NAMES[STATES];

struct FrameLabel {
    long frame = 0;
    State state = LOBBY;
    int presents = 0;
};

struct Labels {
    std::vector<FrameLabel> frames;    // frames[i] is frame i + 1
    std::vector<std::string> results;  // one per finished match, in order
};

struct Present {
    long frame = 0;  // frames counted so far by the key state fetch
    long long cpu_ns = 0, before_ns = 0, after_ns = 0;
};

struct ProbeLog {
    std::vector<Present> presents;                  // presents[i] is present i + 1
    std::vector<std::pair<long, long>> resident;    // (frame, KiB)
    long peak_kib = -1;
    long own_kib = 0;  // the probe's own tables, resident from the start
};

struct AllocLog {
    std::map<char, std::pair<unsigned long, unsigned long>> phases;  // B, E, S, T: (allocs, frees)
    std::map<long, std::pair<unsigned long, unsigned long>> frames;  // per frame, main thread
    bool ok = false;
};

// Each returns false (with a line on standard output) when the file is missing or malformed.
// Called by the report.
bool read_labels(const std::string& path, Labels& out);
bool read_probe(const std::string& path, ProbeLog& out);
bool read_allocs(const std::string& path, AllocLog& out);

// For each labelled frame, the indices into probe.presents of the presents it made, in order;
// empty for frames the run did not reach. Checks that each frame's last present came after that
// frame's key state fetch, that is that the run and the replay agree; false if they do not.
bool presents_by_frame(const Labels& labels, const ProbeLog& probe,
                       std::vector<std::vector<size_t>>& out, size_t* before_loop);

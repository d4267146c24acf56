// Reading the benchmark's logs.
#include "benchmark/logs.h"

#include <cstdio>
#include <fstream>
#include <sstream>

// Indexed by State, so the order must follow the enum. These are names for display: the label
// file's word for the last one is "rally", not "rally start".
const char* const STATE_NAMES[STATES] = {"lobby", "countdown", "match", "rally start"};

namespace {

// Returns false so that a reader can report and fail in one return statement; malformed does the
// same.
bool missing(const std::string& path)
{
    std::printf("cannot read %s\n", path.c_str());
    return false;
}

bool malformed(const std::string& path, const std::string& line)
{
    std::printf("%s: cannot read the line \"%s\"\n", path.c_str(), line.c_str());
    return false;
}

}  // namespace

bool read_labels(const std::string& path, Labels& out)
{
    std::ifstream in(path);
    if (!in)
        return missing(path);
    static const std::map<std::string, State> STATE_BY_WORD = {
        {"lobby", LOBBY}, {"countdown", COUNTDOWN}, {"match", MATCH}, {"rally", RALLY}};
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string tag;
        words >> tag;
        if (tag == "F") {
            FrameLabel f;
            std::string state;
            // Frame numbers must run from 1 without gaps, which is what lets frames[i] stand for
            // frame i + 1. The state word is checked here, so the lookup below cannot throw.
            if (!(words >> f.frame >> state >> f.presents) || !STATE_BY_WORD.count(state) ||
                f.frame != static_cast<long>(out.frames.size()) + 1)
                return malformed(path, line);
            f.state = STATE_BY_WORD.at(state);
            out.frames.push_back(f);
        } else if (tag == "M") {
            // The frame number is read only to step past it; the rest of the line, inner spaces
            // included, is the result.
            long frame;
            std::string result;
            words >> frame;
            std::getline(words >> std::ws, result);
            out.results.push_back(result);
        } else {
            return malformed(path, line);
        }
    }
    return true;
}

bool read_probe(const std::string& path, ProbeLog& out)
{
    std::ifstream in(path);
    if (!in)
        return missing(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string tag;
        words >> tag;
        if (tag == "P") {
            long index;
            Present p;
            // Presents must be numbered from 1 without gaps, as the index itself is not stored.
            if (!(words >> index >> p.frame >> p.cpu_ns >> p.before_ns >> p.after_ns) ||
                index != static_cast<long>(out.presents.size()) + 1)
                return malformed(path, line);
            out.presents.push_back(p);
        } else if (tag == "R") {
            long frame, kib;
            if (!(words >> frame >> kib))
                return malformed(path, line);
            out.resident.emplace_back(frame, kib);
        } else if (tag == "Q") {
            // The two totals are parsed only to reach the memory figures after them. Without a Q
            // line peak_kib keeps its -1.
            long frames, presents;
            if (!(words >> frames >> presents >> out.peak_kib >> out.own_kib))
                return malformed(path, line);
        } else {
            return malformed(path, line);
        }
    }
    return true;
}

bool read_allocs(const std::string& path, AllocLog& out)
{
    std::ifstream in(path);
    if (!in)
        return missing(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        char tag = 0;
        // Reading a char skips blanks, and an empty line leaves the tag at 0, which is rejected
        // below.
        words >> tag;
        unsigned long a = 0, f = 0;
        if (tag == 'F') {
            long frame;
            if (!(words >> frame >> a >> f))
                return malformed(path, line);
            out.frames[frame] = {a, f};
        } else if (tag == 'B' || tag == 'E' || tag == 'S' || tag == 'T') {
            if (!(words >> a >> f))
                return malformed(path, line);
            out.phases[tag] = {a, f};
        } else {
            return malformed(path, line);
        }
    }
    // Only the four phase tags are ever stored as keys, so a size of 4 means each was seen. This
    // catches a log cut short before its phase lines were complete.
    out.ok = out.phases.size() == 4;
    return out.ok ? true : malformed(path, "(the phase lines B, E, S and T)");
}

// Deals the presents out in order, by the number each label claims. With presents recorded in
// frames 0, 0, 1, 1, 2 and labels claiming 2 and 1, before_loop is 2 and the lists are {2, 3} and
// {4}.
bool presents_by_frame(const Labels& labels, const ProbeLog& probe,
                       std::vector<std::vector<size_t>>& out, size_t* before_loop)
{
    size_t next = 0;
    while (next < probe.presents.size() && probe.presents[next].frame == 0)
        ++next;
    *before_loop = next;
    // Each labelled frame gets its empty list up front, so stopping early still leaves one entry
    // per label.
    out.assign(labels.frames.size(), {});
    for (size_t i = 0; i < labels.frames.size(); ++i) {
        const FrameLabel& f = labels.frames[i];
        // A frame whose presents are not all there gets none of them, and the result is still
        // true.
        if (next + f.presents > probe.presents.size())
            break;  // the run ended earlier than the script
        for (int k = 0; k < f.presents; ++k)
            out[i].push_back(next++);
        // A frame without presents has no last one to compare, and back() on its empty list would
        // be undefined.
        if (f.presents > 0 && probe.presents[out[i].back()].frame != f.frame) {
            std::printf("the run and the replay disagree at frame %ld (its last present came in frame %ld)\n",
                        f.frame, probe.presents[out[i].back()].frame);
            return false;
        }
    }
    return true;
}

// Reads every #include of the game's code and fails on one that runs from a lower layer to a
// higher one, and on a module (a header with its source) that reaches itself through the
// modules it includes. The layers' order is written here, lowest first, and nowhere else.
// Usage: klavix_layers SOURCE_ROOT    (prints one line a fault; exit 1 on any, 2 on a bad tree)
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Lowest first. A file may include headers of its own layer and of those below it. The flow's
// files are those directly in game/; computer/ comes below replay/, whose replays name the
// computer's level.
const std::vector<std::string> LAYERS = {
    "platform", "gfx", "game/rules", "game/computer", "game/replay", "game/net", "game/desktop", "game",
};

// The layer a source path (relative to the root) belongs to, or -1 outside the game's code.
int layer_of(const std::string& path)
{
    const fs::path dir = fs::path(path).parent_path();
    for (size_t i = 0; i < LAYERS.size(); ++i)
        if (dir == fs::path(LAYERS[i]))
            return static_cast<int>(i);
    return -1;
}

// A module is a path without its extension: game/rules/match.h and match.cpp are one.
std::string module_of(const std::string& path)
{
    return (fs::path(path).parent_path() / fs::path(path).stem()).generic_string();
}

struct Include {
    std::string from;  // the including file, relative to the root
    int line;
    std::string to;  // the included header, as the game names it (from the root)
};

// The header a line names in a quoted #include, or an empty string for any other line.
std::string quoted_include(const std::string& text)
{
    size_t i = text.find_first_not_of(" \t");
    if (i == std::string::npos || text[i] != '#')
        return "";
    i = text.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || text.compare(i, 7, "include") != 0)
        return "";
    i = text.find_first_not_of(" \t", i + 7);
    if (i == std::string::npos || text[i] != '"')
        return "";
    const size_t end = text.find('"', i + 1);
    return end == std::string::npos ? "" : text.substr(i + 1, end - i - 1);
}

std::vector<Include> includes_of(const fs::path& root, const std::string& rel)
{
    std::vector<Include> out;
    std::ifstream in(root / rel);
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
        ++line;
        const std::string header = quoted_include(text);
        if (!header.empty())
            out.push_back({rel, line, header});
    }
    return out;
}

// Finds a cycle through the module graph by depth-first search; appends it to `cycles`.
void visit(const std::string& m, const std::map<std::string, std::set<std::string>>& edges,
           std::map<std::string, int>& state, std::vector<std::string>& stack,
           std::vector<std::vector<std::string>>& cycles)
{
    state[m] = 1;
    stack.push_back(m);
    const auto found = edges.find(m);
    if (found != edges.end())
        for (const std::string& next : found->second) {
            if (state[next] == 1) {
                const auto at = std::find(stack.begin(), stack.end(), next);
                std::vector<std::string> cycle(at, stack.end());
                cycle.push_back(next);
                cycles.push_back(cycle);
            } else if (state[next] == 0) {
                visit(next, edges, state, stack, cycles);
            }
        }
    stack.pop_back();
    state[m] = 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: klavix_layers SOURCE_ROOT\n");
        return 2;
    }
    const fs::path root = argv[1];
    std::vector<std::string> files;
    for (const char* top : {"game", "gfx", "platform"}) {
        if (!fs::is_directory(root / top)) {
            std::fprintf(stderr, "klavix_layers: %s has no folder %s\n", argv[1], top);
            return 2;
        }
        for (const auto& e : fs::recursive_directory_iterator(root / top)) {
            const std::string ext = e.path().extension().string();
            if (e.is_regular_file() && (ext == ".h" || ext == ".cpp" || ext == ".c"))
                files.push_back(fs::relative(e.path(), root).generic_string());
        }
    }
    std::sort(files.begin(), files.end());

    int faults = 0;
    std::map<std::string, std::set<std::string>> edges;
    for (const std::string& f : files) {
        const int from = layer_of(f);
        if (from < 0) {
            std::printf("%s: in no layer: a folder of the game's code must be listed in the layers' order\n",
                        f.c_str());
            ++faults;
            continue;
        }
        for (const Include& inc : includes_of(root, f)) {
            const int to = layer_of(inc.to);
            if (to < 0)
                continue;  // a header of the tests' or a library's own
            if (to > from) {
                std::printf("%s:%d: includes %s, of %s, above its own layer %s\n", f.c_str(), inc.line,
                            inc.to.c_str(), LAYERS[to].c_str(), LAYERS[from].c_str());
                ++faults;
            }
            if (module_of(inc.to) != module_of(f))
                edges[module_of(f)].insert(module_of(inc.to));
        }
    }

    std::map<std::string, int> state;
    std::vector<std::string> stack;
    std::vector<std::vector<std::string>> cycles;
    for (const auto& e : edges)
        if (state[e.first] == 0)
            visit(e.first, edges, state, stack, cycles);
    for (const auto& cycle : cycles) {
        std::string line;
        for (const std::string& m : cycle)
            line += (line.empty() ? "" : " -> ") + m;
        std::printf("a module reaches itself: %s\n", line.c_str());
        ++faults;
    }

    if (faults)
        std::printf("%d fault%s in the layers of %zu files\n", faults, faults == 1 ? "" : "s", files.size());
    return faults ? 1 : 0;
}

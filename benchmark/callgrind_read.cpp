// Callgrind dump reader. The format names objects and functions once as "(id) name" and then by
// "(id)" alone; cost lines are "<position> <Ir>"; a "calls=" line is followed by one line with
// the call's inclusive cost, which belongs to the callee and not to the caller's own count.
#include "benchmark/callgrind_read.h"

#include <fstream>
#include <sstream>

namespace {

// Which part of the program an object is.
std::string part_of(const std::string& object, const std::string& game, const std::string& probe)
{
    if (object == game)
        return "game";
    if (object == probe)
        return "probe";
    struct Part {
        const char* needle;
        const char* name;
    };
    static const Part PARTS[] = {
        {"libSDL_gfx", "SDL_gfx"}, {"libSDL-1.2", "SDL"}, {"libSDL_mixer", "SDL_mixer"},
        {"libSDL_image", "SDL_image"}, {"libc.so", "C library"}, {"ld-linux", "loader"},
    };
    for (const Part& p : PARTS)
        if (object.find(p.needle) != std::string::npos)
            return p.name;
    return "other";
}

// "(id) name" defines id; "(id)" refers to it. Returns the name.
std::string resolve(const std::string& value, std::map<std::string, std::string>& names)
{
    if (value.empty() || value[0] != '(')
        return value;
    const size_t close = value.find(')');
    if (close == std::string::npos)
        return value;
    const std::string id = value.substr(0, close + 1);
    if (close + 1 < value.size()) {
        std::string name = value.substr(close + 1);
        if (!name.empty() && name[0] == ' ')
            name.erase(0, 1);
        names[id] = name;
        return name;
    }
    auto it = names.find(id);
    return it == names.end() ? id : it->second;
}

// The Ir of a cost line, its second field ("<position> <Ir>"); 0 when absent.
long long cost_of(const std::string& line)
{
    std::istringstream in(line);
    std::string position;
    long long ir = 0;
    in >> position >> ir;
    return ir;
}

bool is_cost_line(const std::string& line)
{
    const char c = line.empty() ? '\0' : line[0];
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '*';
}

// The function's name without its parameter list, so that C++ names read as plain names.
std::string bare(const std::string& fn)
{
    const size_t paren = fn.find('(');
    return paren == std::string::npos ? fn : fn.substr(0, paren);
}

}  // namespace

DumpCost callgrind_read(const std::string& path, const std::string& game_object,
                        const std::string& probe_object)
{
    DumpCost d;
    std::ifstream in(path);
    if (!in)
        return d;
    std::map<std::string, std::string> objects, functions;
    std::string ob, callee_ob, callee_fn;
    bool call_cost_next = false;
    long long call_count = 0;
    for (std::string line; std::getline(in, line);) {
        if (call_cost_next && is_cost_line(line)) {
            call_cost_next = false;
            const std::string from = part_of(ob, game_object, probe_object);
            const std::string to = part_of(callee_ob, game_object, probe_object);
            // The probe's calls into the C library and the clock are its own overhead; its calls
            // on into SDL are the game's, made through the probe's wrappers.
            if (from == "probe" && to != "probe" && callee_fn.rfind("SDL_", 0) != 0)
                d.probe += cost_of(line);
            if (from == "game" && to != "game" && call_count > 0)
                d.calls[bare(callee_fn)] += call_count;
            callee_ob.clear();
            continue;
        }
        if (line.rfind("ob=", 0) == 0) {
            ob = resolve(line.substr(3), objects);
        } else if (line.rfind("cob=", 0) == 0) {
            callee_ob = resolve(line.substr(4), objects);
        } else if (line.rfind("fn=", 0) == 0) {
            resolve(line.substr(3), functions);
        } else if (line.rfind("cfn=", 0) == 0) {
            callee_fn = resolve(line.substr(4), functions);
        } else if (line.rfind("calls=", 0) == 0) {
            call_count = std::atoll(line.c_str() + 6);
            if (callee_ob.empty())
                callee_ob = ob;  // a callee without its own object lives in the caller's
            call_cost_next = true;
        } else if (line.rfind("summary:", 0) == 0 || line.rfind("totals:", 0) == 0) {
            d.total = std::atoll(line.c_str() + line.find(':') + 1);
            d.ok = true;
        } else if (is_cost_line(line)) {
            const std::string part = part_of(ob, game_object, probe_object);
            d.self[part] += cost_of(line);
            if (part == "probe")
                d.probe += cost_of(line);
        }
    }
    return d;
}

// Reads one dump of valgrind's callgrind tool (one thread, event Ir): the instructions by the
// object that ran them and the calls the game's executable made, by callee.
#pragma once

#include <map>
#include <string>

struct DumpCost {
    long long total = 0;                     // every instruction of the dump
    long long probe = 0;                     // the measuring preload's own, with what it called
    std::map<std::string, long long> self;   // instructions by part: "game", "SDL", ...
    std::map<std::string, long long> calls;  // calls made from the game's code, by callee
    bool ok = false;
};

// Parses the dump at path; game_object is the path of the game's executable and probe_object
// the measuring preload's. Parts are "game", "SDL", "SDL_gfx", "C library", "loader", "other".
// Called by the report for every present's dump.
DumpCost callgrind_read(const std::string& path, const std::string& game_object,
                        const std::string& probe_object);

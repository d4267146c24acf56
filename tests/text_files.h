// Reading and writing whole files in the tests of the player's files.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// A file that cannot be opened gives an empty string, just as an empty file does.
inline std::string slurp(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

inline void spill(const std::filesystem::path& p, const std::string& bytes)
{
    // Opening truncates the file, so nothing of its old contents remains.
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

inline std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A final newline adds no empty line: "a\n\nb\n" gives "a", "" and "b".
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

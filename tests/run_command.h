// Running a build tool or a checker from a test through the shell.
#pragma once

#include <cstdio>
#include <string>
#include <sys/wait.h>

// Runs a command; its exit status (-1 when it could not run or was killed), and its standard
// output in `out` when given.
inline int run(const std::string& command, std::string* out = nullptr)
{
    std::FILE* p = popen(command.c_str(), "r");
    if (!p)
        return -1;
    char buffer[256];
    std::string text;
    while (std::fgets(buffer, sizeof buffer, p))
        text += buffer;
    if (out)
        *out = text;
    const int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

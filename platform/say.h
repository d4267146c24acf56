// The game's own lines to the player: one line on standard error, "klavix: " before it. The
// handheld's fixed output lines keep standard output; everything else the game tells goes here.
#pragma once

#include <stdarg.h>
#include <stdio.h>

// Writes one line, formatted as printf formats it, with one call, so that two lines never mix.
// Called by every part of the game that reports a fault or a state.
#if defined(__GNUC__)
inline void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
#endif
inline void say(const char* format, ...)
{
    char line[2 * 4096 + 512];  // two whole paths (a link and the file it leads to) and a reason
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    fprintf(stderr, "klavix: %s\n", line);
}

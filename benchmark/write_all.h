/* Writing a line with plain write(2) from the caller's buffer: the measuring preloads must not
 * allocate while they report, or they would count themselves. */
#pragma once

#include <string.h>
#include <unistd.h>

static inline void write_all(int fd, const char* line)
{
    size_t left = strlen(line);
    while (left > 0) {
        ssize_t n = write(fd, line, left);
        if (n <= 0)
            return;
        line += n;
        left -= (size_t)n;
    }
}

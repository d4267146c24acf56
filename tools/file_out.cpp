// Writing a made asset to disk.
#include "tools/file_out.h"

#include <cstdio>
#include <string>

bool write_bytes(const char* path, const std::vector<uint8_t>& bytes)
{
    std::FILE* f = std::fopen(path, "wb");
    if (!f) {
        std::puts(("cannot create " + std::string(path)).c_str());
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // A full disk may only show at close, so both results count.
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        std::puts(("cannot write " + std::string(path)).c_str());
        return false;
    }
    return true;
}

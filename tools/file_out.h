// Writing a made asset to disk, shared by the asset tools.
#pragma once

#include <cstdint>
#include <vector>

// Writes the bytes to path, replacing the file; false after one line on standard output.
// Called by make_background and make_music as their last step.
bool write_bytes(const char* path, const std::vector<uint8_t>& bytes);

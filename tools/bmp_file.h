// Writing uncompressed Windows BMP files (40-byte information header, bottom row first).
#pragma once

#include "tools/pictures.h"

#include <cstdint>

// Writes p with its palette of p.colours entries; false (after one line on standard output)
// when the file cannot be written. Called by the tool's main routine.
bool bmp_write_indexed(const char* path, const IndexedPicture& p, int32_t pixels_per_metre);

// Writes p as 24 bits per pixel; false (after one line) when the file cannot be written.
// Called by the tool's main routine.
bool bmp_write_true(const char* path, const TruePicture& p, int32_t pixels_per_metre);

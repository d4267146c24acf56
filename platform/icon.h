// The window's icon: the game's painted icon as a PNG file, built into the desktop executable.
#pragma once

#include <cstddef>

extern const unsigned char ICON_PNG[];
extern const std::size_t ICON_PNG_SIZE;

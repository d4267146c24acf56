// The instruments of the game's music, synthesised as 8-bit tracker samples.
#pragma once

#include "tools/mod_file.h"

// Sample slots as the score uses them.
enum ChipSlot { SLOT_LEAD = 1, SLOT_BASS, SLOT_CHORD, SLOT_KICK, SLOT_SNARE, SLOT_HAT };

// The notes the drums are played at; each drum is synthesised for the rate that note gives.
constexpr int DRUM_NOTE = 12;  // C-2
constexpr int HAT_NOTE = 24;   // C-3

// All samples, slot 1 first; the same every time. Called by the score.
std::vector<ModSample> chip_samples();

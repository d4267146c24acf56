// The game's sound effects, synthesised: a crash, a countdown step and a match's end.
#pragma once

#include <cstdint>
#include <vector>

// The game mixes at 22050 Hz; effects made at that rate play without being resampled.
constexpr int EFFECT_RATE = 22050;

// The loudest an effect gets: under half of full scale, so that an effect over the music
// rarely reaches the mixer's limits.
constexpr int EFFECT_PEAK = 14000;

struct SoundEffect {
    const char* file;  // the name the game loads it by
    std::vector<int16_t> samples;
};

// All three, the same every time. Called by make_sounds.
std::vector<SoundEffect> sound_effects();

// Four-channel tracker modules (the 31-sample "M.K." layout): the song as data, and its bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int MOD_CHANNELS = 4;
constexpr int MOD_ROWS = 64;  // rows in every pattern
constexpr int MOD_SAMPLE_SLOTS = 31;
constexpr int MOD_ORDER_SLOTS = 128;

// Effect numbers the tools write (the high nibble of the effect byte pair).
constexpr uint8_t FX_ARPEGGIO = 0x0;
constexpr uint8_t FX_VIBRATO = 0x4;
constexpr uint8_t FX_PANNING = 0x8;
constexpr uint8_t FX_VOLUME = 0xC;
constexpr uint8_t FX_SPEED = 0xF;  // parameter below 32: ticks per row; from 32: tempo

// Note numbers: 0 is C in the tracker's octave 1, 35 is B in octave 3, the range every player
// knows. NO_NOTE leaves the channel's note alone.
constexpr int NO_NOTE = -1;
constexpr int MOD_NOTES = 36;

// The machine clock the periods count in: a note plays its sample at MOD_CLOCK / (2 * period)
// samples per second, 8287 for C-2.
constexpr double MOD_CLOCK = 7093789.2;

// One channel in one row.
struct ModCell {
    int note = NO_NOTE;
    int sample = 0;  // 1-31; 0 keeps the channel's sample
    uint8_t effect = 0;
    uint8_t param = 0;
};

struct ModPattern {
    ModCell cells[MOD_ROWS][MOD_CHANNELS];
};

// Signed 8-bit sound; the loop, if any, runs from loop_start to the end of data.
struct ModSample {
    std::string name;
    std::vector<int8_t> data;  // even length
    int volume = 64;           // 0-64
    int loop_start = -1;       // -1: played once
};

struct ModSong {
    std::string title;
    std::vector<ModSample> samples;  // slot 1 first
    std::vector<ModPattern> patterns;
    std::vector<uint8_t> orders;  // pattern numbers in playing order
};

// The period the players know for a note number; 0 for NO_NOTE. Called by mod_bytes and mod_rate.
int mod_period(int note);

// Samples per second at which a note plays its sample. Called by the instrument synthesis.
double mod_rate(int note);

// The module file's bytes. Called by make_music.
std::vector<uint8_t> mod_bytes(const ModSong& song);

// The game's music: an upbeat loop in A minor for four channels (drums, bass, lead, chords).
#pragma once

#include "tools/mod_file.h"

// A tick lasts 2.5 / tempo seconds: 107 ms a row, 140 beats a minute at four rows a beat.
// The game mixes at 22050 Hz in chunks of 4096 frames, and a finished loop restarts only at the
// start of a chunk; with these two values the loop (753600 frames) ends 64 frames before a chunk
// does, so the restart comes 3 ms late where other tempos leave up to 186 ms of dead air.
constexpr int MUSIC_SPEED = 5;    // ticks per row
constexpr int MUSIC_TEMPO = 117;
constexpr uint8_t MUSIC_ORDERS[] = {0, 1, 2, 1, 3};  // intro, hook, bridge, hook, turn back
constexpr int MUSIC_ORDER_COUNT = sizeof MUSIC_ORDERS;
constexpr int MUSIC_PATTERN_COUNT = 4;

// Playing time of one pass through the loop, in seconds.
constexpr double MUSIC_SECONDS =
    double(MUSIC_ORDER_COUNT) * MOD_ROWS * MUSIC_SPEED * 2.5 / MUSIC_TEMPO;

// The whole song: samples, patterns and order list; the same every time. Writes one line to
// standard output and returns false if the score does not fit the module. Called by make_music.
bool music_song(ModSong& song);

// Replay files: a replay read whole before any window opens, a recording written whole (a
// temporary file, synced, then renamed), and the desktop's folder of the newest replays.
#pragma once

#include <stddef.h>

static const int REPLAYS_KEPT = 50;

// Whether this is the handheld build, for the replay's header. Called by start-up.
bool replay_profile_handheld();

// Reads a whole regular file of at most max bytes into a buffer it allocates, for the game's
// lifetime. False, with the fault in why (without the file's name), when it cannot: not there,
// not readable, a folder, not a regular file, larger than max. Called by the main routine
// before start-up.
bool replay_file_read(const char* path, size_t max, unsigned char** bytes, size_t* size, char* why,
                      size_t why_size);

// Writes bytes to path whole: a temporary file beside it, synced, renamed over it. On failure
// prints one line naming the file and the reason, leaves any earlier file as it was, and
// returns false. Allocates nothing. Called at a match's end and at exit.
bool replay_file_write(const char* path, const unsigned char* bytes, size_t size);

// Desktop: names the replays folder ($XDG_DATA_HOME/klavix/replays, or
// ~/.local/share/klavix/replays; made at the first save); one line and false when there is
// none. The handheld keeps no folder: false, no line. Called once by start-up.
bool replays_folder_open();

// Desktop: saves a replay in the folder under the date and time, then removes the oldest of the
// game's replays there beyond REPLAYS_KEPT. One line on any failure; the game plays on.
// Allocates nothing. Called at a match's end.
void replays_folder_save(const unsigned char* bytes, size_t size);

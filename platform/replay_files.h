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

// Writes bytes to path whole, as file_write_whole does (a new file gets 0644 less the umask).
// On failure prints one line naming the file and the reason, leaves any earlier file as it was,
// and returns false, for the caller's exit status. Allocates nothing. Called at a match's end
// and at exit.
bool replay_file_write(const char* path, const unsigned char* bytes, size_t size);

// Whether --record's file can be written at path, creating and changing nothing (the checks of
// file_write_check): false, with the reason in why, when its folder is missing, not a folder or
// not writable, the path is a folder or another kind of file, or a file without any write
// permission is there. Called by the main routine before anything opens.
bool record_target_check(const char* path, char* why, size_t why_size);

// Desktop: names the replays folder ($XDG_DATA_HOME/klavix/replays, or
// $HOME/.local/share/klavix/replays, each only when an absolute path; made private to the user
// at the first save); one line and false when there is none. The handheld keeps no folder: false, no line. Called once by start-up.
bool replays_folder_open();

// Desktop: saves a replay in the folder under the date and time, then removes the oldest of the
// game's replays there beyond REPLAYS_KEPT (regular files of the game's own names only, never
// the one just saved). One line on any failure; the game plays on.
// Allocates nothing. Called at a match's end.
void replays_folder_save(const unsigned char* bytes, size_t size);

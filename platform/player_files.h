// A player's files (settings, replays): where the XDG folders put them, and the one way the
// game writes such a file whole.
#pragma once

#include <stddef.h>

// One run of a file's bytes; a file is written as a few of them in order.
struct FilePiece {
    const void* bytes;
    size_t size;
};

// The path of a file under an XDG base folder: <xdg_value><tail> when xdg_value is an absolute
// path, else <home><under_home><tail> when home is one; a relative or empty value is not used.
// False, with *out empty, when neither gives a path or it does not fit. Called by settings_path
// and replays_folder_open, so that both read the environment alike.
bool xdg_path(const char* xdg_value, const char* home, const char* under_home, const char* tail, char* out,
              size_t size);

// Whether a file may be written at path now, creating and changing nothing: through any links
// there, the file's folder exists, is a folder and can be written; the path is no folder and no
// other kind of file; a file there has a write permission bit (one without any is the player's,
// kept as it is whoever runs the game). False, with the reason in why ("its folder ... does not
// exist", "it is a folder", ...), when not. Called by record_target_check and file_write_whole.
bool file_write_check(const char* path, char* why, size_t why_size);

// Writes the pieces as the whole new file at path, or leaves the old one as it was: first the
// checks of file_write_check; then a temporary file of a name no other running game uses, made
// new in the same folder (a file or link already at that name is never opened), written,
// synced, given the old file's mode and owner (a new file: new_mode less the umask), renamed
// over the old one, and the folder synced. A link at path stays a link and the file it leads to
// is replaced. False, with the reason in why, on any failure. Allocates nothing. Called by
// settings_set and replay_file_write.
bool file_write_whole(const char* path, const FilePiece* pieces, int count, unsigned new_mode, char* why,
                      size_t why_size);

// The desktop's settings file: read whole, its lines handed out; a change merged into the file
// as it is on the disk then, and written back whole.
#pragma once

#include <stddef.h>
#include <stdint.h>

enum {
    SETTINGS_MAX_BYTES = 65536,  // a larger file is not read, and so never written
    SETTINGS_MAX_ENTRIES = 256,  // settings kept from one file; lines beyond are not read
    SETTINGS_NAME_MAX = 31,
    SETTINGS_VALUE_MAX = 63,
    SETTINGS_PATH_MAX = 4096,
    SETTINGS_FAULTS_SHOWN = 20  // fault lines printed per file before one line sums up the rest
};

// A fault of the file held back at start-up, so that all of them come out in line order.
struct SettingsNote {
    int32_t line;  // 0: the whole file
    char reason[160];
};

// One `name = value` line of the file.
struct SettingsEntry {
    char name[SETTINGS_NAME_MAX + 1];
    char value[SETTINGS_VALUE_MAX + 1];
    int32_t line;      // counted from 1
    uint32_t value_at;  // where the value's bytes sit in the file, for writing a new one
    uint32_t value_len;
    bool taken;  // asked for by the code that owns the name
};

struct Settings {
    char path[SETTINGS_PATH_MAX];  // empty: no file (no home folder)
    bool writable;  // false when the last reading could not read it completely or parse a line
    int32_t faults;  // fault lines reported so far, for the cap on what is printed
    // From the reading at start-up until every owner has taken its names, faults are held here,
    // the earliest lines first, and printed together in line order.
    bool holding;
    int32_t held;  // faults noted while holding, shown or not
    SettingsNote note[SETTINGS_FAULTS_SHOWN + 1];
    uint32_t size;
    char text[SETTINGS_MAX_BYTES + 1];  // the file's bytes as last read or written
    int32_t count;
    SettingsEntry entry[SETTINGS_MAX_ENTRIES];
};

// The settings file's path for the given XDG_CONFIG_HOME and HOME values (either may be null):
// $XDG_CONFIG_HOME/klavix/klavix.conf when that is an absolute path, else
// $HOME/.config/klavix/klavix.conf when that is one (xdg_path). False, with *out empty, when neither gives a path or it
// does not fit. Called by settings_load; the tests try it on a table of environments.
bool settings_path(const char* xdg_config_home, const char* home, char* out, size_t size);

// Reads the file at the path the environment gives (settings_load_file for it). A missing
// file is no fault: it has no entries and is writable. Called once by start-up.
void settings_load(Settings* s);

// Reads the file at path into *s, whole, and parses its lines; every fault is one line naming
// the file and the line, held until settings_report_unknown prints them in line order, and that
// line is ignored. A name given again keeps its
// first line. Called by settings_load, and by the tests with files of their own.
void settings_load_file(Settings* s, const char* path);

// The entry of the given name, or null when the file does not give it; marks it as a name
// the game knows. Called by the code that owns the name, at start-up.
const SettingsEntry* settings_take(Settings* s, const char* name);

// Reports every entry no code has taken as an unknown name, then prints every fault of the
// reading in line order. Called by start-up after every owner of names has taken its own.
void settings_report_unknown(Settings* s);

// Prints the faults held since the file was read, in line order, the first
// SETTINGS_FAULTS_SHOWN of them and one line for the rest; faults found later are printed at
// once. Called by settings_report_unknown, and by the tests of a file read alone.
void settings_report_faults(Settings* s);

// One line naming the file and the entry's line: "klavix: <path> line <n>: <reason>", held
// while the file's first reading is (see settings_load_file).
// Called by the code that owns an entry's name, for a name or value it cannot use; the line
// is then ignored by that code. Such a line is kept as it is when the file is written.
void settings_reject(Settings* s, const SettingsEntry& e, const char* reason);

// The same for a fault of the whole file or one not tied to a line ("<path>: <reason>").
// Called by settings_load_file and by the writer.
void settings_fault(Settings* s, int32_t line, const char* reason);

// Gives name the value in the file as it is on the disk now, read again whole: replaces the
// value of its line, or appends `name = value` as a new line; every other byte of the file,
// lines added while the game ran too, stays as it was. Written by file_write_whole (its folder
// made when missing). False, after one line saying why, when the file may not or could not be
// written: now unreadable, too large, not text, a line that cannot be parsed, no write
// permission; nothing is written then, and the game plays on. The entries held are the file's
// as written (as they were, on a failure). Called when a player changes a setting in the game.
bool settings_set(Settings* s, const char* name, const char* value);

// The file's text as the reader and the writer (settings_write.cpp) both read it.

// Whether c is white space within a line. Called by the line parser and by the writer's checks
// of a new name and value.
inline bool settings_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Splits s->text into entries; with report, every fault is said. Parse faults and lines beyond
// the entry table leave the file unwritable; the first is put in fault when it is given.
// Called by the reading at start-up and by the writer, before and after each change.
void settings_parse(Settings* s, bool report, char* fault = NULL, size_t fault_size = 0);

// Reads the whole file at path into s->text, as it is now. Null when it was read, or is missing
// (*missing, with no bytes); else why not, and *opened says whether the file was there to read.
// Called by the reading at start-up and by the writer before each change.
const char* settings_read_whole(Settings* s, const char* path, bool* missing, bool* opened);

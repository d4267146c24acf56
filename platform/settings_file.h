// The settings file's text as the reader and the writer both read it: the file read whole, and
// its lines split into entries. Included by platform/settings*.cpp only.
#pragma once

#include "platform/settings.h"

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

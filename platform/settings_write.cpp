// The settings file's writer: a change merged into the file as it is on the disk then, written
// whole by rename, so that lines the player added while the game ran stay.
#include "platform/settings.h"

#include "platform/player_files.h"
#include "platform/say.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

namespace {

// Makes the folder and its parents where missing, private to the user as new config folders are.
bool make_folders(const char* file)
{
    char dir[SETTINGS_PATH_MAX];
    snprintf(dir, sizeof dir, "%s", file);
    char* slash = strrchr(dir, '/');
    if (!slash || slash == dir)
        return true;
    *slash = '\0';
    for (char* p = dir + 1; *p; ++p) {
        if (*p != '/')
            continue;
        *p = '\0';
        if (mkdir(dir, 0700) != 0 && errno != EEXIST)
            return false;
        *p = '/';
    }
    return mkdir(dir, 0700) == 0 || errno == EEXIST;
}

bool valid_value(const char* value)
{
    const size_t n = strlen(value);
    if (n == 0 || n > SETTINGS_VALUE_MAX || value[0] == '#' || settings_blank(value[0]) || settings_blank(value[n - 1]))
        return false;
    for (size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(value[i]) < 0x20 || (value[i] == '#' && settings_blank(value[i - 1])))
            return false;
    return true;
}

bool set_now(Settings* s, const char* name, const char* value)
{
    if (!s->path[0]) {
        say("%s = %s not saved: neither XDG_CONFIG_HOME nor HOME names a folder for the settings file", name, value);
        return false;
    }
    const size_t name_n = strlen(name);
    bool name_ok = name_n > 0 && name_n <= SETTINGS_NAME_MAX;
    for (size_t i = 0; i < name_n; ++i)
        name_ok = name_ok && !settings_blank(name[i]) && name[i] != '=' && name[i] != '#' &&
                  static_cast<unsigned char>(name[i]) >= 0x20;
    if (!name_ok || !valid_value(value)) {
        char reason[160];
        snprintf(reason, sizeof reason, "%.*s not saved: a settings line cannot hold that name or value",
                 static_cast<int>(SETTINGS_NAME_MAX), name);
        settings_fault(s, 0, reason);
        return false;
    }
    const size_t value_n = strlen(value);

    // The file as it is now, so that what the player wrote in it while the game ran stays. The
    // entries held stay as they were when it cannot be used; the names taken stay taken.
    static SettingsEntry held[SETTINGS_MAX_ENTRIES];
    const int32_t held_count = s->count;
    memcpy(held, s->entry, sizeof held[0] * static_cast<size_t>(held_count));
    bool missing, opened;
    char fault[128] = "";
    const char* why = settings_read_whole(s, s->path, &missing, &opened);
    s->writable = why == NULL;
    if (s->writable)
        settings_parse(s, false, fault, sizeof fault);
    if (!s->writable) {
        s->count = held_count;
        memcpy(s->entry, held, sizeof held[0] * static_cast<size_t>(held_count));
        char reason[224];
        snprintf(reason, sizeof reason, "%s = %s not saved: %s - the file is left as it is", name, value,
                 why ? why : fault);
        settings_fault(s, 0, reason);
        return false;
    }
    for (int32_t i = 0; i < s->count; ++i)
        for (int32_t k = 0; k < held_count && !s->entry[i].taken; ++k)
            s->entry[i].taken = held[k].taken && strcmp(held[k].name, s->entry[i].name) == 0;

    // The new bytes in pieces: what stays before, the new text, what stays after.
    FilePiece pieces[3];
    int count;
    char added[SETTINGS_NAME_MAX + SETTINGS_VALUE_MAX + 8];
    uint32_t cut_at, cut_len;
    SettingsEntry* e = NULL;
    for (int32_t i = 0; i < s->count && !e; ++i)
        if (strcmp(s->entry[i].name, name) == 0)
            e = &s->entry[i];
    if (e) {
        cut_at = e->value_at;
        cut_len = e->value_len;
        pieces[0].bytes = s->text;
        pieces[0].size = cut_at;
        pieces[1].bytes = value;
        pieces[1].size = value_n;
        pieces[2].bytes = s->text + cut_at + cut_len;
        pieces[2].size = s->size - cut_at - cut_len;
        count = 3;
    } else {
        const bool ends_line = s->size == 0 || s->text[s->size - 1] == '\n';
        snprintf(added, sizeof added, "%s%s = %s\n", ends_line ? "" : "\n", name, value);
        cut_at = s->size;
        cut_len = 0;
        pieces[0].bytes = s->text;
        pieces[0].size = s->size;
        pieces[1].bytes = added;
        pieces[1].size = strlen(added);
        count = 2;
    }
    const size_t new_size = s->size - cut_len + pieces[1].size;
    if (new_size > SETTINGS_MAX_BYTES) {
        char grown[160];
        snprintf(grown, sizeof grown, "%s = %s not saved: the file would grow beyond %d bytes", name, value,
                 static_cast<int>(SETTINGS_MAX_BYTES));
        settings_fault(s, 0, grown);
        return false;
    }

    char reason[SETTINGS_PATH_MAX + 96];
    if (missing && !make_folders(s->path)) {
        snprintf(reason, sizeof reason, "%s = %s not saved: its folder could not be made (%s)", name, value,
                 strerror(errno));
        settings_fault(s, 0, reason);
        return false;
    }
    char failed[SETTINGS_PATH_MAX + 64];
    if (!file_write_whole(s->path, pieces, count, 0666, failed, sizeof failed)) {
        snprintf(reason, sizeof reason, "%s = %s not saved: %s", name, value, failed);
        settings_fault(s, 0, reason);
        return false;
    }

    // What is now on the disk becomes what the game holds, for the next change.
    const uint32_t tail = s->size - cut_at - cut_len;
    memmove(s->text + cut_at + pieces[1].size, s->text + cut_at + cut_len, tail);
    memcpy(s->text + cut_at, pieces[1].bytes, pieces[1].size);
    s->size = static_cast<uint32_t>(new_size);
    bool taken[SETTINGS_MAX_ENTRIES];
    const int32_t old_count = s->count;
    for (int32_t i = 0; i < old_count; ++i)
        taken[i] = s->entry[i].taken;
    settings_parse(s, false);
    // A new line comes last, so the entries before it keep their places in the table.
    for (int32_t i = 0; i < old_count && i < s->count; ++i)
        s->entry[i].taken = taken[i];
    if (!e && s->count > old_count)
        s->entry[old_count].taken = true;
    return true;
}

}  // namespace

bool settings_set(Settings* s, const char* name, const char* value)
{
    // A change is the player's doing at that moment: its fault is said at once, even while the
    // reading's faults wait for their order.
    const bool holding = s->holding;
    s->holding = false;
    const bool done = set_now(s, name, value);
    s->holding = holding;
    return done;
}

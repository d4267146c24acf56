// The settings file: one `name = value` a line, read whole at start-up, written whole by rename.
#include "platform/settings.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const FILE_UNDER_CONFIG = "/klavix/klavix.conf";
const char* const CONFIG_UNDER_HOME = "/.config";

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool joined(char* out, size_t size, const char* a, const char* b, const char* c)
{
    const int n = snprintf(out, size, "%s%s%s", a, b, c);
    if (n < 0 || static_cast<size_t>(n) >= size) {
        out[0] = '\0';
        return false;
    }
    return true;
}

// Why a line could not be parsed, or null when it holds a setting (or nothing). On success
// *e holds the name, the value and where the value sits.
const char* parse_line(const char* text, uint32_t begin, uint32_t end, SettingsEntry* e, bool* setting)
{
    *setting = false;
    uint32_t i = begin;
    while (i < end && blank(text[i]))
        ++i;
    if (i == end || text[i] == '#')
        return NULL;
    const char* eq = static_cast<const char*>(memchr(text + i, '=', end - i));
    if (!eq)
        return "no '=' in the line";
    uint32_t name_end = static_cast<uint32_t>(eq - text);
    const uint32_t after_eq = name_end + 1;
    while (name_end > i && blank(text[name_end - 1]))
        --name_end;
    if (name_end == i)
        return "no name before '='";
    for (uint32_t k = i; k < name_end; ++k)
        if (blank(text[k]) || static_cast<unsigned char>(text[k]) < 0x20)
            return "a name has no blanks or control characters in it";
    if (name_end - i > SETTINGS_NAME_MAX)
        return "the name is too long";

    uint32_t v = after_eq;
    while (v < end && blank(text[v]))
        ++v;
    // A '#' after a blank starts a comment, except as the value's first character, so that
    // the key named "#" can be given.
    uint32_t v_end = v < end ? v + 1 : v;
    while (v_end < end && !(text[v_end] == '#' && blank(text[v_end - 1])))
        ++v_end;
    while (v_end > v && blank(text[v_end - 1]))
        --v_end;
    if (v_end == v)
        return "no value after '='";
    for (uint32_t k = v; k < v_end; ++k)
        if (static_cast<unsigned char>(text[k]) < 0x20 && text[k] != '\t')
            return "control characters in the value";
    if (v_end - v > SETTINGS_VALUE_MAX)
        return "the value is too long";

    memcpy(e->name, text + i, name_end - i);
    e->name[name_end - i] = '\0';
    memcpy(e->value, text + v, v_end - v);
    e->value[v_end - v] = '\0';
    e->value_at = v;
    e->value_len = v_end - v;
    e->taken = false;
    *setting = true;
    return NULL;
}

// Splits the text into entries; with report, every fault is printed. Parse faults and lines
// beyond the entry table leave the file unwritable.
void parse(Settings* s, bool report)
{
    s->count = 0;
    int32_t line = 0;
    for (uint32_t begin = 0; begin < s->size;) {
        ++line;
        const char* nl = static_cast<const char*>(memchr(s->text + begin, '\n', s->size - begin));
        const uint32_t end = nl ? static_cast<uint32_t>(nl - s->text) : s->size;
        SettingsEntry e;
        bool setting;
        const char* why = parse_line(s->text, begin, end, &e, &setting);
        begin = end + 1;
        if (why) {
            s->writable = false;
            if (report) {
                char reason[128];
                snprintf(reason, sizeof reason, "%s - line ignored", why);
                settings_fault(s, line, reason);
            }
            continue;
        }
        if (!setting)
            continue;
        e.line = line;
        const SettingsEntry* first = NULL;
        for (int32_t k = 0; k < s->count && !first; ++k)
            if (strcmp(s->entry[k].name, e.name) == 0)
                first = &s->entry[k];
        if (first) {
            if (report) {
                char reason[128];
                snprintf(reason, sizeof reason, "%s was given on line %ld already - line ignored",
                         e.name, static_cast<long>(first->line));
                settings_fault(s, line, reason);
            }
            continue;
        }
        if (s->count == SETTINGS_MAX_ENTRIES) {
            s->writable = false;
            if (report)
                settings_fault(s, line, "more settings than the game keeps - this line and those after it ignored");
            return;
        }
        s->entry[s->count++] = e;
    }
}

// Reads the whole file into s->text. False, after one line, when it could not be read whole.
bool read_whole(Settings* s, int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        settings_fault(s, 0, "not a regular file - not read; default settings, the file is left as it is");
        return false;
    }
    s->size = 0;
    for (;;) {
        const size_t room = sizeof s->text - s->size;  // one byte more than a file may hold
        if (room == 0)
            break;
        const ssize_t got = read(fd, s->text + s->size, room);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            char reason[160];
            snprintf(reason, sizeof reason, "could not be read (%s) - default settings, the file is left as it is",
                     strerror(errno));
            settings_fault(s, 0, reason);
            return false;
        }
        if (got == 0)
            break;
        s->size += static_cast<uint32_t>(got);
    }
    if (s->size > SETTINGS_MAX_BYTES) {
        char reason[160];
        snprintf(reason, sizeof reason, "larger than %d bytes - not read; default settings, the file is left as it is",
                 static_cast<int>(SETTINGS_MAX_BYTES));
        settings_fault(s, 0, reason);
        return false;
    }
    if (memchr(s->text, '\0', s->size)) {
        settings_fault(s, 0, "not a text file (it holds NUL bytes) - not read; default settings, the file is left as it is");
        return false;
    }
    return true;
}

bool write_all(int fd, const char* bytes, size_t n)
{
    while (n > 0) {
        const ssize_t put = write(fd, bytes, n);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        bytes += put;
        n -= static_cast<size_t>(put);
    }
    return true;
}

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

void sync_folder(const char* file)
{
    char dir[SETTINGS_PATH_MAX];
    snprintf(dir, sizeof dir, "%s", file);
    char* slash = strrchr(dir, '/');
    if (!slash)
        return;
    slash[slash == dir ? 1 : 0] = '\0';
    const int fd = open(dir, O_RDONLY);
    if (fd >= 0) {
        fsync(fd);  // the rename reaches the disk; a failure here loses nothing already written
        close(fd);
    }
}

struct Piece {
    const char* bytes;
    size_t n;
};

// Writes the pieces to a temporary file beside target and renames it over target. Null on
// success, else why not.
const char* replace_file(const char* target, const Piece* pieces, int count)
{
    static char why[160];
    if (!make_folders(target)) {
        snprintf(why, sizeof why, "could not make its folder (%s)", strerror(errno));
        return why;
    }
    char temp[SETTINGS_PATH_MAX];
    if (!joined(temp, sizeof temp, target, ".XXXXXX", ""))
        return "the path is too long";
    const int fd = mkstemp(temp);
    if (fd < 0) {
        snprintf(why, sizeof why, "could not make a temporary file beside it (%s)", strerror(errno));
        return why;
    }
    // The new file keeps the old one's permissions; a new one gets what the user's umask allows.
    struct stat st;
    mode_t mode;
    if (stat(target, &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = fchmod(fd, mode) == 0;
    for (int i = 0; ok && i < count; ++i)
        ok = write_all(fd, pieces[i].bytes, pieces[i].n);
    ok = ok && fsync(fd) == 0;
    const int saved = errno;
    ok = close(fd) == 0 && ok;
    if (ok && rename(temp, target) == 0) {
        sync_folder(target);
        return NULL;
    }
    snprintf(why, sizeof why, "could not be written (%s)", strerror(ok ? errno : saved));
    unlink(temp);
    return why;
}

bool valid_value(const char* value)
{
    const size_t n = strlen(value);
    if (n == 0 || n > SETTINGS_VALUE_MAX || value[0] == '#' || blank(value[0]) || blank(value[n - 1]))
        return false;
    for (size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(value[i]) < 0x20 || (value[i] == '#' && blank(value[i - 1])))
            return false;
    return true;
}

}  // namespace

bool settings_path(const char* xdg_config_home, const char* home, char* out, size_t size)
{
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the base directory rules say.
    if (xdg_config_home && xdg_config_home[0] == '/')
        return joined(out, size, xdg_config_home, FILE_UNDER_CONFIG, "");
    if (home && home[0])
        return joined(out, size, home, CONFIG_UNDER_HOME, FILE_UNDER_CONFIG);
    out[0] = '\0';
    return false;
}

void settings_load(Settings* s)
{
    char path[SETTINGS_PATH_MAX];
    if (!settings_path(getenv("XDG_CONFIG_HOME"), getenv("HOME"), path, sizeof path)) {
        s->path[0] = '\0';
        s->writable = false;
        s->faults = 0;
        s->size = 0;
        s->count = 0;
        puts("no settings file: neither XDG_CONFIG_HOME nor HOME gives a folder for it - default settings");
        return;
    }
    settings_load_file(s, path);
}

void settings_load_file(Settings* s, const char* path)
{
    snprintf(s->path, sizeof s->path, "%s", path);
    s->writable = false;
    s->faults = 0;
    s->size = 0;
    s->count = 0;
    // Without O_NONBLOCK a named pipe at the path would hold the game up before its window.
    const int fd = open(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) {
            s->writable = true;  // no file yet: every setting has its default
            return;
        }
        char reason[160];
        snprintf(reason, sizeof reason, "could not be opened (%s) - default settings, the file is left as it is",
                 strerror(errno));
        settings_fault(s, 0, reason);
        return;
    }
    const bool whole = read_whole(s, fd);
    close(fd);
    if (!whole) {
        s->size = 0;
        return;
    }
    s->writable = true;
    parse(s, true);
}

const SettingsEntry* settings_take(Settings* s, const char* name)
{
    for (int32_t i = 0; i < s->count; ++i)
        if (strcmp(s->entry[i].name, name) == 0) {
            s->entry[i].taken = true;
            return &s->entry[i];
        }
    return NULL;
}

void settings_report_unknown(Settings* s)
{
    for (int32_t i = 0; i < s->count; ++i)
        if (!s->entry[i].taken) {
            char reason[96];
            snprintf(reason, sizeof reason, "unknown name %s - line ignored", s->entry[i].name);
            settings_reject(s, s->entry[i], reason);
        }
}

void settings_reject(Settings* s, const SettingsEntry& e, const char* reason)
{
    settings_fault(s, e.line, reason);
}

void settings_fault(Settings* s, int32_t line, const char* reason)
{
    ++s->faults;
    if (s->faults > SETTINGS_FAULTS_SHOWN + 1)
        return;
    char out[SETTINGS_PATH_MAX + 256];
    if (s->faults == SETTINGS_FAULTS_SHOWN + 1)
        snprintf(out, sizeof out, "%s: more faults, not shown", s->path);
    else if (line > 0)
        snprintf(out, sizeof out, "%s line %ld: %s", s->path, static_cast<long>(line), reason);
    else
        snprintf(out, sizeof out, "%s: %s", s->path, reason);
    puts(out);
}

bool settings_set(Settings* s, const char* name, const char* value)
{
    if (!s->path[0]) {
        puts("no settings file to keep the setting in: neither XDG_CONFIG_HOME nor HOME is set");
        return false;
    }
    char reason[176];  // "not changed: " and the longest reason replace_file gives
    if (!s->writable) {
        settings_fault(s, 0, "not changed: the game could not read all of it, so it is left as it is");
        return false;
    }
    const size_t name_n = strlen(name);
    bool name_ok = name_n > 0 && name_n <= SETTINGS_NAME_MAX;
    for (size_t i = 0; i < name_n; ++i)
        name_ok = name_ok && !blank(name[i]) && name[i] != '=' && name[i] != '#' &&
                  static_cast<unsigned char>(name[i]) >= 0x20;
    if (!name_ok || !valid_value(value)) {
        settings_fault(s, 0, "not changed: that name or value cannot be written in the file");
        return false;
    }
    const size_t value_n = strlen(value);

    // The new bytes in pieces: what stays before, the new text, what stays after.
    Piece pieces[3];
    int count;
    char added[SETTINGS_NAME_MAX + SETTINGS_VALUE_MAX + 8];
    uint32_t cut_at, cut_len;
    const SettingsEntry* e = NULL;
    for (int32_t i = 0; i < s->count && !e; ++i)
        if (strcmp(s->entry[i].name, name) == 0)
            e = &s->entry[i];
    if (e) {
        cut_at = e->value_at;
        cut_len = e->value_len;
        pieces[0].bytes = s->text;
        pieces[0].n = cut_at;
        pieces[1].bytes = value;
        pieces[1].n = value_n;
        pieces[2].bytes = s->text + cut_at + cut_len;
        pieces[2].n = s->size - cut_at - cut_len;
        count = 3;
    } else {
        const bool ends_line = s->size == 0 || s->text[s->size - 1] == '\n';
        snprintf(added, sizeof added, "%s%s = %s\n", ends_line ? "" : "\n", name, value);
        cut_at = s->size;
        cut_len = 0;
        pieces[0].bytes = s->text;
        pieces[0].n = s->size;
        pieces[1].bytes = added;
        pieces[1].n = strlen(added);
        count = 2;
    }
    const size_t new_size = s->size - cut_len + pieces[1].n;
    if (new_size > SETTINGS_MAX_BYTES) {
        settings_fault(s, 0, "not changed: the file would grow beyond what the game reads");
        return false;
    }

    // A settings file kept elsewhere and linked in stays a link: the file it names is replaced.
    char target[SETTINGS_PATH_MAX];
    struct stat st;
    if (lstat(s->path, &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (!realpath(s->path, resolved) || !joined(target, sizeof target, resolved, "", "")) {
            settings_fault(s, 0, "not changed: the link it is could not be followed");
            return false;
        }
    } else {
        snprintf(target, sizeof target, "%s", s->path);
    }
    const char* why = replace_file(target, pieces, count);
    if (why) {
        snprintf(reason, sizeof reason, "not changed: %s", why);
        settings_fault(s, 0, reason);
        return false;
    }

    // What is now on the disk becomes what the game holds, for the next change.
    const uint32_t tail = s->size - cut_at - cut_len;
    memmove(s->text + cut_at + pieces[1].n, s->text + cut_at + cut_len, tail);
    memcpy(s->text + cut_at, pieces[1].bytes, pieces[1].n);
    s->size = static_cast<uint32_t>(new_size);
    bool taken[SETTINGS_MAX_ENTRIES];
    const int32_t old_count = s->count;
    for (int32_t i = 0; i < old_count; ++i)
        taken[i] = s->entry[i].taken;
    parse(s, false);
    // A new line comes last, so the entries before it keep their places in the table.
    for (int32_t i = 0; i < old_count && i < s->count; ++i)
        s->entry[i].taken = taken[i];
    if (!e && s->count > old_count)
        s->entry[old_count].taken = true;
    return true;
}

// The settings file's reading: one `name = value` a line, read whole at start-up (and again
// before each change, by the writer), and the faults it finds, said in line order.
#include "platform/settings.h"


#include "platform/player_files.h"
#include "platform/say.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
namespace {

const char* const FILE_UNDER_CONFIG = "/klavix/klavix.conf";
const char* const CONFIG_UNDER_HOME = "/.config";

// Why a line could not be parsed, or null when it holds a setting (or nothing). On success
// *e holds the name, the value and where the value sits.
const char* parse_line(const char* text, uint32_t begin, uint32_t end, SettingsEntry* e, bool* setting)
{
    *setting = false;
    uint32_t i = begin;
    while (i < end && settings_blank(text[i]))
        ++i;
    if (i == end || text[i] == '#')
        return NULL;
    const char* eq = static_cast<const char*>(memchr(text + i, '=', end - i));
    if (!eq)
        return "no '=' in the line";
    uint32_t name_end = static_cast<uint32_t>(eq - text);
    const uint32_t after_eq = name_end + 1;
    while (name_end > i && settings_blank(text[name_end - 1]))
        --name_end;
    if (name_end == i)
        return "no name before '='";
    for (uint32_t k = i; k < name_end; ++k)
        if (settings_blank(text[k]) || static_cast<unsigned char>(text[k]) < 0x20)
            return "a name has no blanks or control characters in it";
    if (name_end - i > SETTINGS_NAME_MAX)
        return "the name is too long";

    uint32_t v = after_eq;
    while (v < end && settings_blank(text[v]))
        ++v;
    // A '#' after a blank starts a comment, except as the value's first character, so that
    // the key named "#" can be given.
    uint32_t v_end = v < end ? v + 1 : v;
    while (v_end < end && !(text[v_end] == '#' && settings_blank(text[v_end - 1])))
        ++v_end;
    while (v_end > v && settings_blank(text[v_end - 1]))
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

}  // namespace

// Splits the text into entries; with report, every fault is printed. Parse faults and lines
// beyond the entry table leave the file unwritable; the first is put in fault when it is given.
void settings_parse(Settings* s, bool report, char* fault, size_t fault_size)
{
    s->count = 0;
    int32_t line = 0;
    // Some editors begin a UTF-8 file with a byte-order mark: it is no part of the first line,
    // and a write keeps it where it is.
    const bool marked = s->size >= 3 && memcmp(s->text, "\xEF\xBB\xBF", 3) == 0;
    for (uint32_t begin = marked ? 3 : 0; begin < s->size;) {
        ++line;
        const char* nl = static_cast<const char*>(memchr(s->text + begin, '\n', s->size - begin));
        const uint32_t end = nl ? static_cast<uint32_t>(nl - s->text) : s->size;
        SettingsEntry e;
        bool setting;
        const char* why = parse_line(s->text, begin, end, &e, &setting);
        begin = end + 1;
        if (why) {
            if (fault && s->writable)
                snprintf(fault, fault_size, "line %ld: %s", static_cast<long>(line), why);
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
            if (fault && s->writable)
                snprintf(fault, fault_size, "line %ld: more settings than the game keeps", static_cast<long>(line));
            s->writable = false;
            if (report)
                settings_fault(s, line, "more settings than the game keeps - this line and those after it ignored");
            return;
        }
        s->entry[s->count++] = e;
    }
}

// Reads the whole file at path into s->text, as it is now. Null when it was read, or is missing
// (*missing, with no bytes); else why not, and *opened says whether the file was there to read.
const char* settings_read_whole(Settings* s, const char* path, bool* missing, bool* opened)
{
    static char why[96];
    s->size = 0;
    *missing = false;
    *opened = false;
    // Without O_NONBLOCK a named pipe at the path would hold the game up before its window.
    const int fd = open(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        *missing = errno == ENOENT;
        snprintf(why, sizeof why, "it could not be opened (%s)", strerror(errno));
        return *missing ? NULL : why;
    }
    *opened = true;
    struct stat st;
    const char* fault = NULL;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        fault = "it is not a regular file";
    while (!fault) {
        const size_t room = sizeof s->text - s->size;  // one byte more than a file may hold
        if (room == 0)
            break;
        const ssize_t got = read(fd, s->text + s->size, room);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            snprintf(why, sizeof why, "it could not be read (%s)", strerror(errno));
            fault = why;
        }
        if (got <= 0)
            break;
        s->size += static_cast<uint32_t>(got);
    }
    close(fd);
    if (!fault && s->size > SETTINGS_MAX_BYTES) {
        snprintf(why, sizeof why, "it is larger than %d bytes", static_cast<int>(SETTINGS_MAX_BYTES));
        fault = why;
    }
    if (!fault && memchr(s->text, '\0', s->size))
        fault = "it is not a text file (it holds NUL bytes)";
    if (fault)
        s->size = 0;
    return fault;
}

bool settings_path(const char* xdg_config_home, const char* home, char* out, size_t size)
{
    return xdg_path(xdg_config_home, home, CONFIG_UNDER_HOME, FILE_UNDER_CONFIG, out, size);
}

void settings_load(Settings* s)
{
    char path[SETTINGS_PATH_MAX];
    if (!settings_path(getenv("XDG_CONFIG_HOME"), getenv("HOME"), path, sizeof path)) {
        s->path[0] = '\0';
        s->writable = false;
        s->faults = 0;
        s->holding = false;
        s->held = 0;
        s->size = 0;
        s->count = 0;
        say("no settings file: neither XDG_CONFIG_HOME nor HOME names a folder for it - default settings");
        return;
    }
    settings_load_file(s, path);
}

void settings_load_file(Settings* s, const char* path)
{
    snprintf(s->path, sizeof s->path, "%s", path);
    s->writable = false;
    s->faults = 0;
    s->holding = true;
    s->held = 0;
    s->count = 0;
    bool missing, opened;
    const char* why = settings_read_whole(s, path, &missing, &opened);
    if (why) {
        char reason[160];
        snprintf(reason, sizeof reason, "%s - default settings; the file is left as it is", why);
        settings_fault(s, 0, reason);
        return;
    }
    s->writable = true;  // a missing file too: every setting has its default
    settings_parse(s, true);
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
    settings_report_faults(s);
}

void settings_report_faults(Settings* s)
{
    if (!s->holding)
        return;
    s->holding = false;
    const int32_t shown = s->held < SETTINGS_FAULTS_SHOWN ? s->held : SETTINGS_FAULTS_SHOWN;
    for (int32_t i = 0; i < shown; ++i)
        settings_fault(s, s->note[i].line, s->note[i].reason);
    // The rest of them are summed up in one line, as a line of their own would be.
    for (int32_t i = shown; i < s->held && s->faults <= SETTINGS_FAULTS_SHOWN; ++i)
        settings_fault(s, 0, "");
    // The cap is the reading's: a change later in the run says its own line whatever came before.
    s->faults = 0;
}

void settings_reject(Settings* s, const SettingsEntry& e, const char* reason)
{
    settings_fault(s, e.line, reason);
}

void settings_fault(Settings* s, int32_t line, const char* reason)
{
    if (s->holding) {
        // Kept sorted by line; a fault of the same line comes after the ones noted before it.
        // Only the earliest lines are ever shown, so a later one beyond the table is counted.
        const int32_t kept = s->held < SETTINGS_FAULTS_SHOWN + 1 ? s->held : SETTINGS_FAULTS_SHOWN + 1;
        ++s->held;
        int32_t at = kept;
        while (at > 0 && s->note[at - 1].line > line)
            --at;
        if (at > SETTINGS_FAULTS_SHOWN)
            return;
        const int32_t last = kept < SETTINGS_FAULTS_SHOWN + 1 ? kept : SETTINGS_FAULTS_SHOWN;
        for (int32_t k = last; k > at; --k)
            s->note[k] = s->note[k - 1];
        s->note[at].line = line;
        snprintf(s->note[at].reason, sizeof s->note[at].reason, "%s", reason);
        return;
    }
    ++s->faults;
    if (s->faults > SETTINGS_FAULTS_SHOWN + 1)
        return;
    // Room for the path twice: a reason may name the file a link leads to.
    char out[2 * SETTINGS_PATH_MAX + 256];
    if (s->faults == SETTINGS_FAULTS_SHOWN + 1)
        snprintf(out, sizeof out, "%s: more faults, not shown", s->path);
    else if (line > 0)
        snprintf(out, sizeof out, "%s line %ld: %s", s->path, static_cast<long>(line), reason);
    else
        snprintf(out, sizeof out, "%s: %s", s->path, reason);
    say("%s", out);
}

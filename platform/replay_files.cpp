// Replay files on POSIX: whole reads, whole writes through a synced temporary file, and the
// desktop's replays folder, made at the first save and listed with getdents64 into a buffer of
// our own, since opendir allocates.
#include "platform/replay_files.h"
#include "platform/say.h"

#include "platform/player_files.h"

#include <errno.h>
#include <fcntl.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace {

const size_t PATH_BYTES = 4096;

#if !KLAVIX_HANDHELD
// The desktop's folder, and a file name in it: "klavix-YYYYMMDD-HHMMSS-NN.replay", so that the
// names sort as the matches were played (NN counts matches ended in the same second).
char folder[PATH_BYTES];
bool folder_named = false;
bool folder_made = false;
const char NAME_START[] = "klavix-";
const char NAME_END[] = ".replay";
const size_t NAME_BYTES = 32;  // "klavix-" 7 + date 8 + "-" + time 6 + "-NN" 3 + ".replay" 7
// The whole name after "klavix-" and before ".replay": '9' where a digit stands.
const char NAME_DIGITS[] = "99999999-999999-99";

// Whether a name is one the game gives its replays; a player's own file that merely looks alike
// ("klavix-2019-cup-final-ann.replay") is not.
bool ours(const char* name)
{
    const size_t start = sizeof NAME_START - 1;
    const size_t digits = sizeof NAME_DIGITS - 1;
    if (strlen(name) != NAME_BYTES || strncmp(name, NAME_START, start) != 0 ||
        strcmp(name + start + digits, NAME_END) != 0)
        return false;
    for (size_t i = 0; i < digits; ++i) {
        const char c = name[start + i];
        if (NAME_DIGITS[i] == '9' ? (c < '0' || c > '9') : c != NAME_DIGITS[i])
            return false;
    }
    return true;
}

// Makes every folder of path that is missing, private to the user as the XDG folders are.
bool make_folders(char* path)
{
    for (char* p = path + 1; *p; ++p) {
        if (*p != '/')
            continue;
        *p = '\0';
        const bool made = mkdir(path, 0700) == 0 || errno == EEXIST;
        *p = '/';
        if (!made)
            return false;
    }
    return mkdir(path, 0700) == 0 || errno == EEXIST;
}
#endif

}  // namespace

bool replay_profile_handheld()
{
#if KLAVIX_HANDHELD
    return true;
#else
    return false;
#endif
}

bool replay_file_read(const char* path, size_t max, unsigned char** bytes, size_t* size, char* why,
                      size_t why_size)
{
    const int fd = open(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        snprintf(why, why_size, "cannot be opened: %s", strerror(errno));
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        snprintf(why, why_size, "cannot be read: %s", strerror(errno));
        close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        snprintf(why, why_size, S_ISDIR(st.st_mode) ? "is a folder, not a replay" : "is not a regular file");
        close(fd);
        return false;
    }
    if (static_cast<unsigned long long>(st.st_size) > max) {
        snprintf(why, why_size, "is larger than any replay (%lld bytes, at most %lu)",
                 static_cast<long long>(st.st_size), static_cast<unsigned long>(max));
        close(fd);
        return false;
    }
    *bytes = static_cast<unsigned char*>(malloc(st.st_size > 0 ? static_cast<size_t>(st.st_size) : 1));
    if (!*bytes) {
        snprintf(why, why_size, "cannot be read: no memory");
        close(fd);
        return false;
    }
    size_t got = 0;
    while (got < static_cast<size_t>(st.st_size)) {
        const ssize_t n = read(fd, *bytes + got, static_cast<size_t>(st.st_size) - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            snprintf(why, why_size, "cannot be read: %s", strerror(errno));
            close(fd);
            return false;
        }
        if (n == 0)
            break;  // the file shrank: what was read is checked as it is
        got += static_cast<size_t>(n);
    }
    close(fd);
    *size = got;
    return true;
}

bool replay_file_write(const char* path, const unsigned char* bytes, size_t size)
{
    const FilePiece whole = {bytes, size};
    char why[PATH_BYTES + 96];
    if (!file_write_whole(path, &whole, 1, 0644, why, sizeof why)) {
        say("cannot write the replay %s: %s", path, why);
        return false;
    }
    return true;
}

bool record_target_check(const char* path, char* why, size_t why_size)
{
    return file_write_check(path, why, why_size);
}

bool replays_folder_open()
{
#if KLAVIX_HANDHELD
    return false;
#else
    const char* data = getenv("XDG_DATA_HOME");
    const char* home = getenv("HOME");
    // Room is left for a replay's name and a temporary name's ending after the folder's.
    if (!xdg_path(data, home, "/.local/share", "/klavix/replays", folder, sizeof folder - NAME_BYTES - 32)) {
        if ((data && data[0] == '/') || (home && home[0] == '/'))
            say("matches are not recorded: the replays folder's name is too long");
        else
            say("matches are not recorded: neither XDG_DATA_HOME nor HOME names a folder");
        return false;
    }
    // The first local time reads the time zone, which allocates; later ones do not.
    const time_t now = time(NULL);
    struct tm local;
    localtime_r(&now, &local);
    folder_named = true;
    folder_made = false;
    return true;
#endif
}

#if !KLAVIX_HANDHELD
namespace {

// Linux's directory entry as getdents64 writes it.
struct Entry64 {
    unsigned long long ino;
    long long off;
    unsigned short reclen;
    unsigned char type;
    char name[1];
};

// Where a replay stands in the order of removal: by modification time, which a change of
// time zone or a clock set wrong for a while leaves alone in the files already written, and
// by name between files of the same time.
struct Age {
    long long seconds;
    long nanoseconds;
    char name[NAME_BYTES + 1];
};

bool older(const Age& a, const Age& b)
{
    if (a.seconds != b.seconds)
        return a.seconds < b.seconds;
    if (a.nanoseconds != b.nanoseconds)
        return a.nanoseconds < b.nanoseconds;
    return strcmp(a.name, b.name) < 0;
}

// Removes the oldest of the game's replays in the folder while more than REPLAYS_KEPT are left,
// never the one just written. Only regular files of the game's own names count: a folder, a link
// or a player's file is passed over, and one that cannot be removed costs a line and the next
// oldest goes instead.
void keep_newest(const char* just_written)
{
    static char listing[16384];
    const int fd = open(folder, O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    int count = -1;  // counted in the first pass
    bool told = false;
    Age tried;  // every replay up to this one has been removed or tried
    tried.name[0] = '\0';
    bool tried_any = false;
    for (;;) {
        int found = 0;
        Age oldest;
        bool have_oldest = false;
        long got;
        lseek(fd, 0, SEEK_SET);
        while ((got = syscall(SYS_getdents64, fd, listing, sizeof listing)) > 0) {
            for (long at = 0; at < got;) {
                Entry64 e;
                memcpy(&e, listing + at, offsetof(Entry64, name));
                const char* name = listing + at + offsetof(Entry64, name);
                at += e.reclen;
                struct stat st;
                if (!ours(name) || fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
                    continue;
                ++found;
                Age a;
                a.seconds = static_cast<long long>(st.st_mtim.tv_sec);
                a.nanoseconds = static_cast<long>(st.st_mtim.tv_nsec);
                memcpy(a.name, name, NAME_BYTES + 1);
                if (strcmp(name, just_written) == 0 || (tried_any && !older(tried, a)))
                    continue;
                if (!have_oldest || older(a, oldest)) {
                    oldest = a;
                    have_oldest = true;
                }
            }
        }
        if (count < 0)
            count = found;
        if (count <= REPLAYS_KEPT || !have_oldest)
            break;
        tried = oldest;
        tried_any = true;
        if (unlinkat(fd, oldest.name, 0) == 0) {
            --count;
        } else if (!told) {
            say("cannot remove the old replay %s/%s: %s", folder, oldest.name, strerror(errno));
            told = true;
        }
    }
    close(fd);
}

}  // namespace
#endif

void replays_folder_save(const unsigned char* bytes, size_t size)
{
#if KLAVIX_HANDHELD
    (void)bytes;
    (void)size;
#else
    if (!folder_named)
        return;
    if (!folder_made && !make_folders(folder)) {
        say("cannot record the match in %s: %s", folder, strerror(errno));
        return;
    }
    folder_made = true;
    const time_t now = time(NULL);
    struct tm local;
    char stamp[16] = "00000000-000000";
    if (!localtime_r(&now, &local) || strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local) != sizeof stamp - 1)
        snprintf(stamp, sizeof stamp, "00000000-000000");
    char path[PATH_BYTES];
    // Anything at a name, even a link leading nowhere, takes it.
    bool free_name = false;
    for (int same_second = 1; same_second < 100 && !free_name; ++same_second) {
        // The folder's name was kept short enough for this when it was named.
        const int n = snprintf(path, sizeof path, "%s/%s%s-%02d%s", folder, NAME_START, stamp, same_second, NAME_END);
        struct stat st;
        free_name = n > 0 && static_cast<size_t>(n) < sizeof path && lstat(path, &st) != 0 && errno == ENOENT;
    }
    if (!free_name) {
        say("cannot record the match in %s: no free name for %s", folder, stamp);
        return;
    }
    if (replay_file_write(path, bytes, size))
        keep_newest(path + strlen(folder) + 1);
#endif
}

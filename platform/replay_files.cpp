// Replay files on POSIX: whole reads, whole writes through a synced temporary file, and the
// desktop's replays folder, made at the first save and listed with getdents64 into a buffer of
// our own, since opendir allocates.
#include "platform/replay_files.h"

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

// The desktop's folder, and a file name in it: "klavix-YYYYMMDD-HHMMSS-NN.replay", so that the
// names sort as the matches were played (NN counts matches ended in the same second).
char folder[PATH_BYTES];
bool folder_named = false;
bool folder_made = false;
const char NAME_START[] = "klavix-";
const char NAME_END[] = ".replay";
const size_t NAME_BYTES = 32;  // "klavix-" 7 + date 8 + "-" + time 6 + "-NN" 3 + ".replay" 7

bool ours(const char* name)
{
    const size_t n = strlen(name);
    return n == NAME_BYTES && strncmp(name, NAME_START, sizeof NAME_START - 1) == 0 &&
           strcmp(name + n - (sizeof NAME_END - 1), NAME_END) == 0;
}

bool write_all(int fd, const unsigned char* bytes, size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

#if !KLAVIX_HANDHELD
// Makes every folder of path that is missing.
bool make_folders(char* path)
{
    for (char* p = path + 1; *p; ++p) {
        if (*p != '/')
            continue;
        *p = '\0';
        const bool made = mkdir(path, 0755) == 0 || errno == EEXIST;
        *p = '/';
        if (!made)
            return false;
    }
    return mkdir(path, 0755) == 0 || errno == EEXIST;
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
    char temporary[PATH_BYTES];
    if (snprintf(temporary, sizeof temporary, "%s.tmp", path) >= static_cast<int>(sizeof temporary)) {
        printf("klavix: cannot write the replay %s: its name is too long\n", path);
        return false;
    }
    const int fd = open(temporary, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        printf("klavix: cannot write the replay %s: %s\n", path, strerror(errno));
        return false;
    }
    const bool written = write_all(fd, bytes, size) && fsync(fd) == 0;
    const int error = errno;
    if (close(fd) != 0 || !written || rename(temporary, path) != 0) {
        printf("klavix: cannot write the replay %s: %s\n", path, strerror(written ? errno : error));
        unlink(temporary);
        return false;
    }
    return true;
}

bool replays_folder_open()
{
#if KLAVIX_HANDHELD
    return false;
#else
    const char* data = getenv("XDG_DATA_HOME");
    const char* home = getenv("HOME");
    int n;
    // A relative or empty XDG_DATA_HOME is not to be used.
    if (data && data[0] == '/')
        n = snprintf(folder, sizeof folder, "%s/klavix/replays", data);
    else if (home && home[0] == '/')
        n = snprintf(folder, sizeof folder, "%s/.local/share/klavix/replays", home);
    else {
        puts("klavix: matches are not recorded: neither XDG_DATA_HOME nor HOME names a folder");
        return false;
    }
    if (n >= static_cast<int>(sizeof folder) - static_cast<int>(NAME_BYTES) - 8) {
        puts("klavix: matches are not recorded: the replays folder's name is too long");
        return false;
    }
    // The first local time reads the time zone, which allocates; later ones do not.
    const time_t now = time(NULL);
    struct tm local;
    localtime_r(&now, &local);
    folder_named = true;
    return true;
#endif
}

namespace {

// Linux's directory entry as getdents64 writes it.
struct Entry64 {
    unsigned long long ino;
    long long off;
    unsigned short reclen;
    unsigned char type;
    char name[1];
};

// Removes the oldest of the game's replays in the folder while more than REPLAYS_KEPT are left:
// the names sort by time, so the smallest goes first.
void keep_newest()
{
    static char listing[16384];
    for (;;) {
        const int fd = open(folder, O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return;
        int count = 0;
        char oldest[NAME_BYTES + 1] = "";
        long got;
        while ((got = syscall(SYS_getdents64, fd, listing, sizeof listing)) > 0) {
            for (long at = 0; at < got;) {
                Entry64 e;
                memcpy(&e, listing + at, offsetof(Entry64, name));
                const char* name = listing + at + offsetof(Entry64, name);
                at += e.reclen;
                if (!ours(name))
                    continue;
                ++count;
                if (!oldest[0] || strcmp(name, oldest) < 0)
                    memcpy(oldest, name, NAME_BYTES + 1);
            }
        }
        close(fd);
        if (count <= REPLAYS_KEPT || !oldest[0])
            return;
        char path[PATH_BYTES];
        snprintf(path, sizeof path, "%s/%s", folder, oldest);
        if (unlink(path) != 0) {
            printf("klavix: cannot remove the old replay %s: %s\n", path, strerror(errno));
            return;
        }
    }
}

}  // namespace

void replays_folder_save(const unsigned char* bytes, size_t size)
{
    if (!folder_named)
        return;
#if !KLAVIX_HANDHELD
    if (!folder_made && !make_folders(folder)) {
        printf("klavix: cannot record the match in %s: %s\n", folder, strerror(errno));
        return;
    }
#endif
    folder_made = true;
    const time_t now = time(NULL);
    struct tm local;
    char stamp[16] = "00000000-000000";
    if (localtime_r(&now, &local))
        strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    char path[PATH_BYTES];
    for (int same_second = 1; same_second < 100; ++same_second) {
        snprintf(path, sizeof path, "%s/%s%s-%02d%s", folder, NAME_START, stamp, same_second, NAME_END);
        struct stat st;
        if (stat(path, &st) != 0)
            break;
    }
    if (replay_file_write(path, bytes, size))
        keep_newest();
}

// A player's files on POSIX: the XDG base folders, and whole writes through a temporary file
// made new beside the file, synced, then renamed over it.
#include "platform/player_files.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const size_t PATH_BYTES = 4096;
const int LINKS_FOLLOWED = 40;      // as many as the kernel follows in one path
const int TEMPORARY_NAMES = 100;    // names tried before giving up on a folder

bool copied(char* out, size_t size, const char* a, const char* b)
{
    const int n = snprintf(out, size, "%s%s", a, b);
    return n >= 0 && static_cast<size_t>(n) < size;
}

// The path a chain of links at path leads to, at most LINKS_FOLLOWED deep; the last name may
// not exist. A link's relative target is taken from the link's own folder, so no realpath (which
// allocates) is needed.
bool link_target(const char* path, char* out, size_t size, char* why, size_t why_size)
{
    if (!copied(out, size, path, "")) {
        snprintf(why, why_size, "its name is too long");
        return false;
    }
    for (int hops = 0;; ++hops) {
        struct stat st;
        if (lstat(out, &st) != 0 || !S_ISLNK(st.st_mode))
            return true;
        char link[PATH_BYTES];
        const ssize_t n = hops < LINKS_FOLLOWED ? readlink(out, link, sizeof link - 1) : -1;
        if (n < 0 || static_cast<size_t>(n) >= sizeof link - 1) {
            snprintf(why, why_size, "it is a link that could not be followed (%s)",
                     hops == LINKS_FOLLOWED ? "too many links" : n < 0 ? strerror(errno) : "too long");
            return false;
        }
        link[n] = '\0';
        char* slash = strrchr(out, '/');
        if (link[0] == '/' || !slash) {
            if (!copied(out, size, link, "")) {
                snprintf(why, why_size, "it is a link that could not be followed (too long)");
                return false;
            }
        } else {
            slash[1] = '\0';
            char folder[PATH_BYTES];
            if (!copied(folder, sizeof folder, out, "") || !copied(out, size, folder, link)) {
                snprintf(why, why_size, "it is a link that could not be followed (too long)");
                return false;
            }
        }
    }
}

// The folder a file's path names ("." for a bare name).
void folder_of(const char* path, char* out, size_t size)
{
    snprintf(out, size, "%s", path);
    char* slash = strrchr(out, '/');
    if (!slash)
        snprintf(out, size, ".");
    else
        slash[slash == out ? 1 : 0] = '\0';
}

// The checks of file_write_check on a path that is no link; *old is the file there, if any.
bool target_ok(const char* target, struct stat* old, bool* exists, char* why, size_t why_size)
{
    char folder[PATH_BYTES];
    folder_of(target, folder, sizeof folder);
    struct stat st;
    if (stat(folder, &st) != 0) {
        if (errno == ENOENT)
            snprintf(why, why_size, "its folder %s does not exist", folder);
        else
            snprintf(why, why_size, "its folder %s cannot be used (%s)", folder, strerror(errno));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        snprintf(why, why_size, "%s is not a folder", folder);
        return false;
    }
    if (faccessat(AT_FDCWD, folder, W_OK | X_OK, AT_EACCESS) != 0) {
        snprintf(why, why_size, "its folder %s cannot be written (%s)", folder, strerror(errno));
        return false;
    }
    *exists = lstat(target, old) == 0;
    if (!*exists) {
        if (errno == ENOENT)
            return true;
        snprintf(why, why_size, "it cannot be looked at (%s)", strerror(errno));
        return false;
    }
    if (S_ISDIR(old->st_mode)) {
        snprintf(why, why_size, "it is a folder");
        return false;
    }
    if (!S_ISREG(old->st_mode)) {
        snprintf(why, why_size, "it is not a regular file");
        return false;
    }
    // Root may write anything: a file kept without write permission is the player's choice.
    if ((old->st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        snprintf(why, why_size, "it has no write permission, so it is left as it is");
        return false;
    }
    return true;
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

}  // namespace

bool xdg_path(const char* xdg_value, const char* home, const char* under_home, const char* tail, char* out,
              size_t size)
{
    int n = -1;
    if (xdg_value && xdg_value[0] == '/')
        n = snprintf(out, size, "%s%s", xdg_value, tail);
    else if (home && home[0] == '/')
        n = snprintf(out, size, "%s%s%s", home, under_home, tail);
    if (n < 0 || static_cast<size_t>(n) >= size) {
        out[0] = '\0';
        return false;
    }
    return true;
}

bool file_write_check(const char* path, char* why, size_t why_size)
{
    char target[PATH_BYTES];
    struct stat old;
    bool exists;
    return link_target(path, target, sizeof target, why, why_size) &&
           target_ok(target, &old, &exists, why, why_size);
}

bool file_write_whole(const char* path, const FilePiece* pieces, int count, unsigned new_mode, char* why,
                      size_t why_size)
{
    char target[PATH_BYTES];
    struct stat old;
    bool exists;
    if (!link_target(path, target, sizeof target, why, why_size) ||
        !target_ok(target, &old, &exists, why, why_size))
        return false;

    // The process id keeps two running games apart; O_EXCL makes the name new, so a file or a
    // link someone left at it is passed over, never opened.
    int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
#ifdef O_CLOEXEC
    flags |= O_CLOEXEC;
#endif
    char temporary[PATH_BYTES];
    int fd = -1;
    for (int k = 0; k < TEMPORARY_NAMES && fd < 0; ++k) {
        const int n = snprintf(temporary, sizeof temporary, "%s.%ld.%d.tmp", target, static_cast<long>(getpid()), k);
        if (n < 0 || static_cast<size_t>(n) >= sizeof temporary) {
            snprintf(why, why_size, "its name is too long");
            return false;
        }
        fd = open(temporary, flags, exists ? 0600 : static_cast<mode_t>(new_mode));
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        snprintf(why, why_size, "could not make a temporary file beside it (%s)", strerror(errno));
        return false;
    }
    bool ok = true;
    if (exists) {
        // A file that root rewrites stays the player's; a group the player may not give is left
        // as the new file has it.
        if (old.st_uid != geteuid() || old.st_gid != getegid()) {
            const int kept = fchown(fd, old.st_uid, old.st_gid);
            (void)kept;
        }
        ok = fchmod(fd, old.st_mode & 07777) == 0;
    }
    for (int i = 0; ok && i < count; ++i)
        ok = write_all(fd, static_cast<const unsigned char*>(pieces[i].bytes), pieces[i].size);
    ok = ok && fsync(fd) == 0;
    int error = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && rename(temporary, target) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        snprintf(why, why_size, "could not be written (%s)", strerror(error));
        unlink(temporary);
        return false;
    }
    char folder[PATH_BYTES];
    folder_of(target, folder, sizeof folder);
    const int dir = open(folder, O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        fsync(dir);  // the rename reaches the disk; the new bytes already have
        close(dir);
    }
    return true;
}

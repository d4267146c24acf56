/* Allocation-counting preload library for a build without sanitizers (they own malloc): counts
 * every malloc, calloc, realloc, aligned allocation, C++ new and every free or delete, by thread
 * and by frame, and writes the counts when SDL shuts down (just before the launcher hand-off).
 *
 *   KLAVIX_ALLOC_LOG     file for the counts (nothing is written without it)
 *
 * Frames are counted by the per-frame key state fetch: an allocation counts in frame k when it
 * comes after frame k's fetch and before frame k+1's. The steady phase begins after the first
 * present of frame 2, that is when the frame loop's third frame begins. Log lines:
 *   B <allocations> <frees>           main thread, before the frame loop
 *   E <allocations> <frees>           main thread, frames 1 and 2
 *   S <allocations> <frees>           main thread, from the third frame on
 *   T <allocations> <frees>           all other threads (the sound library's), whole run
 *   F <frame> <allocations> <frees>   main thread, each frame from 1 on that made any
 * Counting stops when SDL shuts down: the hand-off is not the frame loop. */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <SDL.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "write_all.h"

extern void* __libc_malloc(size_t);
extern void* __libc_calloc(size_t, size_t);
extern void* __libc_realloc(void*, size_t);
extern void* __libc_memalign(size_t, size_t);
extern void __libc_free(void*);

enum { MAX_FRAMES = 1 << 20 };
enum { PHASE_BEFORE, PHASE_EARLY, PHASE_STEADY, PHASE_OTHER, PHASES };

static unsigned long allocs[PHASES], frees[PHASES];
static unsigned frame_allocs[MAX_FRAMES], frame_frees[MAX_FRAMES];
static long frames;
static int steady;
static int stopped;
static pthread_t main_thread;

__attribute__((constructor)) static void allocs_start(void) { main_thread = pthread_self(); }

static void count(int is_free)
{
    if (stopped)
        return;
    if (!pthread_equal(pthread_self(), main_thread)) {
        __atomic_fetch_add(is_free ? &frees[PHASE_OTHER] : &allocs[PHASE_OTHER], 1, __ATOMIC_RELAXED);
        return;
    }
    const int phase = steady ? PHASE_STEADY : frames == 0 ? PHASE_BEFORE : PHASE_EARLY;
    ++(is_free ? frees : allocs)[phase];
    if (frames > 0 && frames < MAX_FRAMES)
        ++(is_free ? frame_frees : frame_allocs)[frames];
}

void* malloc(size_t n)
{
    count(0);
    return __libc_malloc(n);
}

void* calloc(size_t n, size_t size)
{
    count(0);
    return __libc_calloc(n, size);
}

void* realloc(void* p, size_t n)
{
    count(0);
    return __libc_realloc(p, n);
}

void free(void* p)
{
    if (p)
        count(1);
    __libc_free(p);
}

void* memalign(size_t align, size_t n)
{
    count(0);
    return __libc_memalign(align, n);
}

void* aligned_alloc(size_t align, size_t n) { return memalign(align, n); }

int posix_memalign(void** out, size_t align, size_t n)
{
    void* p = memalign(align, n);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}

/* C++ new and delete (plain, array, sized), counted here so that they are counted once. */
static void* new_bytes(size_t n)
{
    count(0);
    void* p = __libc_malloc(n ? n : 1);
    if (!p)
        abort();
    return p;
}
static void delete_bytes(void* p)
{
    if (p)
        count(1);
    __libc_free(p);
}
void* _Znwm(size_t n) { return new_bytes(n); }
void* _Znam(size_t n) { return new_bytes(n); }
void _ZdlPv(void* p) { delete_bytes(p); }
void _ZdaPv(void* p) { delete_bytes(p); }
void _ZdlPvm(void* p, size_t n) { (void)n; delete_bytes(p); }
void _ZdaPvm(void* p, size_t n) { (void)n; delete_bytes(p); }

Uint8* SDL_GetKeyState(int* numkeys)
{
    static Uint8* (*real)(int*);
    if (!real)
        real = (Uint8 * (*)(int*)) dlsym(RTLD_NEXT, "SDL_GetKeyState");
    ++frames;
    return real(numkeys);
}

int SDL_Flip(SDL_Surface* screen)
{
    static int (*real)(SDL_Surface*);
    if (!real)
        real = (int (*)(SDL_Surface*))dlsym(RTLD_NEXT, "SDL_Flip");
    int result = real(screen);
    if (frames >= 2)
        steady = 1;
    return result;
}

static void write_counts(void)
{
    const char* path = getenv("KLAVIX_ALLOC_LOG");
    if (!path)
        return;
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    static const char tags[PHASES] = {'B', 'E', 'S', 'T'};
    char line[96];
    for (int i = 0; i < PHASES; ++i) {
        snprintf(line, sizeof line, "%c %lu %lu\n", tags[i], allocs[i], frees[i]);
        write_all(fd, line);
    }
    for (long f = 1; f < MAX_FRAMES && f <= frames; ++f) {
        if (frame_allocs[f] || frame_frees[f]) {
            snprintf(line, sizeof line, "F %ld %u %u\n", f, frame_allocs[f], frame_frees[f]);
            write_all(fd, line);
        }
    }
    close(fd);
}

void SDL_Quit(void)
{
    static void (*real)(void);
    if (!real)
        real = (void (*)(void))dlsym(RTLD_NEXT, "SDL_Quit");
    stopped = 1;
    write_counts();
    real();
}

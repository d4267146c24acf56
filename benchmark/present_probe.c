/* Measuring preload library for the desktop game in a real window: removes the pacing and logs,
 * at every present, the CPU time the whole game process has used (all its threads, so work a
 * library hands to threads of its own counts too). It can also ask SDL for a 16-bit window
 * whatever the desktop is, the window the game opened before it wrote the desktop's own format,
 * and time a memset of the window's bytes after each present, the least any present can cost.
 *
 *   KLAVIX_PRESENT_LOG      file for the log; after KLAVIX_PRESENTS presents (default 300) the
 *                           log is written and the game is asked to quit
 *   KLAVIX_WINDOW_BPP       when set, every video mode is asked for at this depth (16: the old
 *                           window)
 *   KLAVIX_TIME_MEMSET      when set, each present is followed by a timed memset of the window
 *
 * Log lines:
 *   W <width> <height> <bits per pixel> <pitch> <SDL>   the window at the first present, and
 *                                                       the SDL library (classic or compat)
 *   P <present> <cpu ns at the present's start> <cpu ns of the memset after it, or 0>
 *     <cpu ns of the game's present alone, from its pace to the flip's return, or 0>
 * The probe allocates nothing. */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <SDL.h>
#include <SDL_framerate.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "write_all.h"

enum { MAX_PRESENTS = 4096 };

static long long start_ns[MAX_PRESENTS], memset_ns[MAX_PRESENTS], present_ns[MAX_PRESENTS];
/* When the game's present began: it paces first, then enlarges the screen into the window and
 * flips it. 0 until a pace is seen (a program that does not pace has no present apart). */
static long long paced_ns;
static long presents, wanted = 300;
static int window_w, window_h, window_bpp, window_pitch;
static pthread_t main_thread;
static int logged;

__attribute__((constructor)) static void present_probe_start(void)
{
    main_thread = pthread_self();
    const char* n = getenv("KLAVIX_PRESENTS");
    if (n && atol(n) > 0 && atol(n) <= MAX_PRESENTS)
        wanted = atol(n);
}

static long long cpu_ns(void)
{
    struct timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

#define REAL(ret, name, args) \
    static ret(*real) args;   \
    if (!real)                \
        real = (ret(*) args)dlsym(RTLD_NEXT, name)

SDL_Surface* SDL_SetVideoMode(int w, int h, int bpp, Uint32 flags)
{
    REAL(SDL_Surface*, "SDL_SetVideoMode", (int, int, int, Uint32));
    const char* forced = getenv("KLAVIX_WINDOW_BPP");
    return real(w, h, forced ? atoi(forced) : bpp, flags);
}

Uint32 SDL_framerateDelay(FPSmanager* manager)
{
    (void)manager;
    if (pthread_equal(pthread_self(), main_thread))
        paced_ns = cpu_ns();
    return 0;
}

void SDL_Delay(Uint32 ms)
{
    REAL(void, "SDL_Delay", (Uint32));
    if (!pthread_equal(pthread_self(), main_thread))
        real(ms);
}

static void write_log(void)
{
    const char* path = getenv("KLAVIX_PRESENT_LOG");
    if (!path || logged)
        return;
    logged = 1;
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    char line[160];
    /* sdl12-compat numbers itself from 1.2.50 on; the classic library ended at 1.2.15. */
    const SDL_version* v = SDL_Linked_Version();
    snprintf(line, sizeof line, "W %d %d %d %d %s-%d.%d.%d\n", window_w, window_h, window_bpp,
             window_pitch, v->patch >= 50 ? "sdl12-compat" : "classic", v->major, v->minor, v->patch);
    write_all(fd, line);
    long kept = presents < MAX_PRESENTS ? presents : MAX_PRESENTS;
    for (long i = 0; i < kept; ++i) {
        snprintf(line, sizeof line, "P %ld %lld %lld %lld\n", i + 1, start_ns[i], memset_ns[i], present_ns[i]);
        write_all(fd, line);
    }
    close(fd);
}

int SDL_Flip(SDL_Surface* screen)
{
    REAL(int, "SDL_Flip", (SDL_Surface*));
    if (presents < MAX_PRESENTS)
        start_ns[presents] = cpu_ns();
    if (presents == 0) {
        window_w = screen->w;
        window_h = screen->h;
        window_bpp = screen->format->BitsPerPixel;
        window_pitch = screen->pitch;
    }
    int result = real(screen);
    if (presents < MAX_PRESENTS && paced_ns != 0) {
        present_ns[presents] = cpu_ns() - paced_ns;
        paced_ns = 0;
    }
    if (getenv("KLAVIX_TIME_MEMSET") && presents < MAX_PRESENTS) {
        const long long before = cpu_ns();
        SDL_LockSurface(screen);
        /* Not zeros: this machine writes a zero-filled range markedly faster than any picture
         * (0.39 ms against 0.50 ms for 19.7 MB here), and no window the game shows is all black. */
        memset(screen->pixels, 0x5A, (size_t)screen->h * (size_t)screen->pitch);
        SDL_UnlockSurface(screen);
        memset_ns[presents] = cpu_ns() - before;
    }
    ++presents;
    if (presents == wanted) {
        write_log();
        SDL_Event e;
        memset(&e, 0, sizeof e);
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
    }
    return result;
}

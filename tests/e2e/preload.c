/* Test-only preload library for the real executable: removes the pacing so a whole match runs
 * in a moment, saves chosen frames of the screen, and can post a quit event.
 *
 *   KLAVIX_SHOT_DIR      folder for saved screens (BMP)
 *   KLAVIX_SHOT_FRAMES   comma-separated frame numbers (or ranges a-b): frame-<k>.bmp holds what
 *                        frame k finally showed (frames are counted by the per-frame key state
 *                        fetch; frame 0 is start-up and the splash)
 *   KLAVIX_SHOT_FLIPS    comma-separated present numbers (from 1): flip-<n>.bmp
 *   KLAVIX_QUIT_AT_FRAME post SDL_QUIT so that frame k's event drain finds it (k from 1)
 *   KLAVIX_FLIP_LOG      append "<present> <frame> <microseconds>" per present
 *   KLAVIX_KEEP_PACING   when set, the frame-rate manager and delays run for real
 */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <SDL.h>
#include <SDL_framerate.h>
#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>

static long flips;
static pthread_t main_thread;

__attribute__((constructor)) static void remember_main_thread(void) { main_thread = pthread_self(); }

static long frames;

static int listed(const char* list, long n)
{
    if (!list)
        return 0;
    const char* p = list;
    while (*p) {
        char* end;
        long a = strtol(p, &end, 10);
        long b = a;
        if (end == p)
            return 0;
        if (*end == '-') {
            p = end + 1;
            b = strtol(p, &end, 10);
        }
        if (n >= a && n <= b)
            return 1;
        p = *end == ',' ? end + 1 : end;
        if (end == p && *p)
            return 0;
    }
    return 0;
}

static void save(SDL_Surface* screen, const char* kind, long n)
{
    const char* dir = getenv("KLAVIX_SHOT_DIR");
    if (!dir)
        return;
    char path[4096];
    snprintf(path, sizeof path, "%s/%s-%ld.bmp", dir, kind, n);
    SDL_SaveBMP(screen, path);
}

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
    ++flips;
    if (listed(getenv("KLAVIX_SHOT_FRAMES"), frames))
        save(screen, "frame", frames);
    if (listed(getenv("KLAVIX_SHOT_FLIPS"), flips))
        save(screen, "flip", flips);
    const char* log = getenv("KLAVIX_FLIP_LOG");
    if (log) {
        FILE* f = fopen(log, "a");
        if (f) {
            struct timeval tv;
            gettimeofday(&tv, NULL);
            fprintf(f, "%ld %ld %lld\n", flips, frames, (long long)tv.tv_sec * 1000000 + tv.tv_usec);
            fclose(f);
        }
    }
    return real(screen);
}

/* The quit event goes into SDL's real queue just before frame k's drain takes from it. */
int SDL_PollEvent(SDL_Event* event)
{
    static int (*real)(SDL_Event*);
    static int posted;
    if (!real)
        real = (int (*)(SDL_Event*))dlsym(RTLD_NEXT, "SDL_PollEvent");
    const char* quit = getenv("KLAVIX_QUIT_AT_FRAME");
    if (quit && !posted && frames == atol(quit) - 1) {
        SDL_Event e;
        memset(&e, 0, sizeof e);
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
        posted = 1;
    }
    return real(event);
}

Uint32 SDL_framerateDelay(FPSmanager* manager)
{
    static Uint32 (*real)(FPSmanager*);
    if (getenv("KLAVIX_KEEP_PACING")) {
        if (!real)
            real = (Uint32(*)(FPSmanager*))dlsym(RTLD_NEXT, "SDL_framerateDelay");
        return real(manager);
    }
    return 0;
}

/* Only the game's own waits are removed: the sound library's thread keeps its pace. */
void SDL_Delay(Uint32 ms)
{
    static void (*real)(Uint32);
    if (getenv("KLAVIX_KEEP_PACING") || !pthread_equal(pthread_self(), main_thread)) {
        if (!real)
            real = (void (*)(Uint32))dlsym(RTLD_NEXT, "SDL_Delay");
        real(ms);
    }
}

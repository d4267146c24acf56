/* The frame-rate manager alone, with no game around it: how evenly SDL_gfx paces 40 presents a
 * second on this machine, the floor under the game's own pacing. Run by the benchmark:
 *   klavix_pace_alone <presents>
 * prints the intervals between the ends of successive waits, in milliseconds, one a line. */
#include <SDL.h>
#include <SDL_framerate.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

enum { RATE = 40 };

static long long now_ns(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

int main(int argc, char** argv)
{
    const long presents = argc == 2 ? atol(argv[1]) : 0;
    if (presents < 2) {
        puts("usage: klavix_pace_alone <presents, at least 2>");
        return 2;
    }
    if (SDL_Init(SDL_INIT_TIMER) != 0) {
        printf("SDL_Init failed: %s\n", SDL_GetError());
        return 1;
    }
    FPSmanager manager;
    SDL_initFramerate(&manager);
    SDL_setFramerate(&manager, RATE);
    long long previous = 0;
    for (long i = 0; i < presents; ++i) {
        SDL_framerateDelay(&manager);
        const long long t = now_ns();
        if (i > 0)
            printf("%.3f\n", (double)(t - previous) / 1e6);
        previous = t;
    }
    SDL_Quit();
    return 0;
}

/* The least a present of the game's window can cost with this SDL 1.2 library: a bare program
 * that opens the same window the same way and only flips it, run under the present probe with
 * its timed memset, which writes every byte of the window after each flip. The window's every
 * byte written once and shown, and nothing else: the floor under the game's present.
 *   klavix_present_floor <width> <height> <bits per pixel>
 * Runs until SDL_QUIT (the probe sends it after its presents). Run by benchmark/desktop.sh. */
#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv)
{
    if (argc != 4) {
        puts("usage: klavix_present_floor <width> <height> <bits per pixel>");
        return 2;
    }
    /* As the game asks sdl12-compat, unless the player chose otherwise. */
    setenv("SDL_RENDER_DRIVER", "software", 0);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        printf("klavix_present_floor: SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Surface* window = SDL_SetVideoMode(atoi(argv[1]), atoi(argv[2]), atoi(argv[3]), SDL_SWSURFACE);
    if (!window) {
        printf("klavix_present_floor: SDL_SetVideoMode: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    for (;;) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT) {
                SDL_Quit();
                return 0;
            }
        SDL_Flip(window);
    }
}

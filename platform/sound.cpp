// The sound output at the game's one format: 22050 Hz, signed 16-bit little-endian, stereo.
#include "platform/sound.h"
#include "platform/say.h"

#include "platform/display.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <stdio.h>
#include <stdlib.h>

namespace {

bool mixer_open() { return Mix_OpenAudio(22050, AUDIO_S16LSB, 2, 4096) == 0; }

}  // namespace

Mix_Music* music_open(const char* path, bool play)
{
    if (!sound_open())
        return NULL;
    Mix_Music* music = Mix_LoadMUS(path);
    if (!music)
        puts("failed to load klavix.mus - ignoring");
    if (play)
        Mix_PlayMusic(music, -1);  // without music this fails and the game runs silent
    return music;
}

void music_set(Mix_Music* music, bool on)
{
    if (!music)
        return;
    if (!on)
        Mix_PauseMusic();
    else if (Mix_PlayingMusic())
        Mix_ResumeMusic();
    else
        Mix_PlayMusic(music, -1);
}

#if KLAVIX_HANDHELD

void sdl_start() { SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO); }

bool sound_open()
{
    if (!mixer_open()) {
        puts("open audio failed!");
        exit(1);
    }
    return true;
}

#else

// SDL_Init of both at once fails as a whole when only the audio cannot start.
void sdl_start()
{
    // The game writes every pixel of its window itself, in the window's own format. Where SDL 1.2
    // is sdl12-compat on SDL 2, SDL 2's default path draws that window once more through an
    // OpenGL texture, which without a graphics card costs eight times as much CPU as showing it
    // straight. A player's own choice of these settings stays.
    setenv("SDL_RENDER_DRIVER", "software", 0);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
    // Task bars match the window to the game's menu entry by its class, whatever the
    // executable is called; both SDLs take it from this variable.
    setenv("SDL_VIDEO_X11_WMCLASS", "klavix", 0);
    display_video_start();
}

bool sound_open()
{
    // Only once the video is up: without a display the game says nothing but its one line.
    SDL_InitSubSystem(SDL_INIT_AUDIO);
    if (SDL_WasInit(SDL_INIT_AUDIO) && mixer_open())
        return true;
    char line[256];
    snprintf(line, sizeof line, "no sound device (%s) - playing without sound", SDL_GetError());
    say("%s", line);
    return false;
}

#endif

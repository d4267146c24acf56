// The sound output at the game's one format: 22050 Hz, signed 16-bit little-endian, stereo.
#include "platform/sound.h"
#include "platform/say.h"

#include "platform/display.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

bool mixer_open() { return Mix_OpenAudio(22050, AUDIO_S16LSB, 2, 4096) == 0; }

// In Effect's order, from the folder the game starts in, as the music.
const char* const EFFECT_FILES[EFFECT_COUNT] = {"crash.wav", "countdown.wav", "match_over.wav"};

// Loaded once by start-up and kept; null for an effect that does not play.
Mix_Chunk* effect_chunks[EFFECT_COUNT];

// Loads what it finds; the effects it cannot load, and the first reason, in one line.
void effects_load()
{
    // One channel each: an effect played again restarts on its own channel rather than piling
    // up, and the music keeps its own stream whatever the effects do.
    Mix_AllocateChannels(EFFECT_COUNT);
    char missing[128] = "", why[256] = "";
    int lost = 0;
    for (int e = 0; e < EFFECT_COUNT; ++e) {
        // Opened here rather than by Mix_LoadWAV, whose message for a missing file names no file.
        SDL_RWops* file = SDL_RWFromFile(EFFECT_FILES[e], "rb");
        effect_chunks[e] = file ? Mix_LoadWAV_RW(file, 1) : NULL;
        if (effect_chunks[e])
            continue;
        if (!lost++)
            snprintf(why, sizeof why, "%s", SDL_GetError());
        const size_t used = strlen(missing);
        snprintf(missing + used, sizeof missing - used, "%s%s", used ? ", " : "", EFFECT_FILES[e]);
    }
    if (lost)
        say("cannot load %s (%s) - playing on without %s", missing, why, lost == 1 ? "that sound" : "those sounds");
}

}  // namespace

Mix_Music* music_open(const char* path, bool play, bool effects)
{
    if (!sound_open())
        return NULL;
    if (effects)
        effects_load();
    Mix_Music* music = Mix_LoadMUS(path);
    // A fixed start-up line: the handheld's tools look for these exact words, so they never change.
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

void sound_effects(uint32_t effects)
{
    for (int e = 0; e < EFFECT_COUNT; ++e)
        if ((effects >> e & 1) && effect_chunks[e])
            Mix_PlayChannel(e, effect_chunks[e], 0);
}

#if KLAVIX_HANDHELD

void sdl_start() { SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO); }

bool sound_open()
{
    if (!mixer_open()) {
        // A fixed start-up line: the handheld's tools look for these exact words, so they never change.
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

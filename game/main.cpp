// Main routine: start-up, splash, the frame loop, and the hand-off that ends the game.
#include "game/computer.h"
#include "game/frame.h"
#include "game/input.h"
#include "game/options.h"
#include "gfx/font.h"
#include "gfx/layers.h"
#include "gfx/pictures.h"
#include "platform/buttons.h"
#include "platform/display.h"
#include "platform/launcher.h"
#include "platform/pads.h"
#if !KLAVIX_HANDHELD
#include "platform/settings.h"
#endif
#include "platform/sound.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// Program-wide objects: made once by start-up and kept until the hand-off.
Display display;
World world;
SDL_Surface* splash_picture = NULL;  // shown once, kept like every other start-up object
ButtonDevice buttons;
Pads pads;
Mix_Music* music = NULL;
Computer computer;
#if !KLAVIX_HANDHELD
Settings settings;  // the player's settings file, read once at start-up
#endif

const char* const MUSIC_FILE = "klavix.mus";
const char* const BACKGROUND_FILE = "background.png";

// Returns false when the game cannot run; the message has been printed.
bool start_up()
{
    std::srand(static_cast<unsigned>(getpid()));
    glyphs_init();
    std::puts("here2");
    if (!buttons_open(&buttons)) {
        std::puts("GPIO OPEN FAIL");
        return false;
    }
#if !KLAVIX_HANDHELD
    settings_load(&settings);
#endif
    sdl_start();
    if (!display_video_ready())
        return false;
    if (sound_open()) {
        music = Mix_LoadMUS(MUSIC_FILE);
        if (!music)
            std::puts("failed to load klavix.mus - ignoring");
        Mix_PlayMusic(music, -1);  // without music this fails and the game runs silent
    }

    if (!display_open(&display))
        return false;
    world.out.display = &display;
    world.out.playfield = playfield_create();
    if (!world.out.playfield)
        return false;
    world.out.frame_picture = picture_frame();
    world.background = background_load(BACKGROUND_FILE);
    pads_open(&pads);
    display_start(&display);
    world_start(world);
#if !KLAVIX_HANDHELD
    // Every part of the game has taken its own names by now: what is left, nobody knows.
    settings_report_unknown(&settings);
#endif
    return true;
}

void drain_events()
{
    SDL_Event event;
    while (SDL_PollEvent(&event))
        if (event.type == SDL_QUIT)
            launcher_handoff();
        else
            display_event(&display, &event);
}

}  // namespace

int main(int argc, char** argv)
{
    // Standard output may be a pipe or a file: every line must be out before an exec or exit.
    std::setvbuf(stdout, NULL, _IOLBF, 0);
    Options options;
    const int status = options_read(argc, argv, &options);
    if (status >= 0)
        return status;
    computer_start(&computer, options.computer_seat, options.computer_level, COMPUTER_SEED);
    if (!start_up())
        std::exit(1);
    splash_picture = picture_splash();
    splash_sequence(&display, splash_picture);

    for (;;) {
        frame_begin(world);
        uint32_t word;
        buttons_read(&buttons, &word);
        word |= computer_buttons(&computer, world.game, world.out.playfield);
        drain_events();
        word |= pads_read(&pads);
        const Uint8* keys = SDL_GetKeyState(NULL);
        if (frame_input(world, input_snapshot(word, keys)))
            launcher_handoff();
        frame_end(world);
    }
}

// The game's world on the headless display, set up as the game's start-up does.
#include "benchmark/headless.h"

#include "gfx/font.h"
#include "gfx/pictures.h"

bool headless_world_open(World& world, Display& display)
{
    glyphs_init();
    if (!display_open(&display))
        return false;
    world.out.display = &display;
    world.out.playfield = playfield_create();
    if (!world.out.playfield)
        return false;
    world.out.frame_picture = picture_frame();
    display_start(&display);
    world_start(world);
    return true;
}

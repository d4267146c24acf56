// The game's world on the headless display, set up as the game's start-up does.
#include "benchmark/headless.h"

#include "gfx/font.h"

bool headless_world_open(World& world, Display& display)
{
    glyphs_init();
    if (!world_open(world, display))
        return false;
    display_start(&display);
    world_start(world);
    return true;
}

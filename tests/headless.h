// The unit tests' headless screen: SDL's video under the dummy driver and the display opened as
// start-up opens them, with playfields and worlds on it, all freed when the test ends.
#pragma once

#include "game/frame.h"
#include "gfx/font.h"
#include "platform/display.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

// A fixture's base. A fixture with a set-up of its own runs ASSERT_NO_FATAL_FAILURE(
// Headless::SetUp()) first, and one with a tear-down of its own ends with Headless::TearDown().
class Headless : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ASSERT_TRUE(display_open(&display));
    }

    void TearDown() override
    {
        for (SDL_Surface* s : fields)
            SDL_FreeSurface(s);
        if (display.screen)
            SDL_FreeSurface(display.screen);
        SDL_Quit();
    }

    // A playfield made the way start-up makes it, into *field; freed when the test ends.
    void make_playfield(SDL_Surface** field)
    {
        *field = playfield_create();
        ASSERT_NE(*field, nullptr);
        fields.push_back(*field);
    }

    // Puts a world on the headless screen, with a playfield of its own.
    void give_screen(World& w)
    {
        w.out.display = &display;
        make_playfield(&w.out.playfield);
    }

    Display display;
    std::vector<SDL_Surface*> fields;
};

// A fixture's base with one world on the headless screen, its glyphs made as start-up makes
// them; the world is as a new World is, not yet started.
class HeadlessWorld : public Headless {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Headless::SetUp());
        glyphs_init();
        world = std::make_unique<World>();
        ASSERT_NO_FATAL_FAILURE(give_screen(*world));
    }

    std::unique_ptr<World> world;
};

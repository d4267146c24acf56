// The match step's crash test on a playfield that lives where SDL must lock it before its pixels
// may be read: locked once for the reads, released before anything draws on or blits it, and a
// playfield that needs no lock is never locked. SDL_LockSurface and SDL_UnlockSurface are
// wrapped at link time, so the counts are the game's own calls, not the libraries'.
#include "game/rules/match.h"
#include "platform/display.h"
#include "headless.h"

#include <SDL.h>
#include <SDL_gfxPrimitives.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {
int locks = 0;
int unlocks = 0;
}  // namespace

extern "C" int __real_SDL_LockSurface(SDL_Surface* s);
extern "C" void __real_SDL_UnlockSurface(SDL_Surface* s);
extern "C" int __wrap_SDL_LockSurface(SDL_Surface* s)
{
    ++locks;
    return __real_SDL_LockSurface(s);
}
extern "C" void __wrap_SDL_UnlockSurface(SDL_Surface* s)
{
    ++unlocks;
    __real_SDL_UnlockSurface(s);
}

namespace {

class FieldLock : public Headless {
protected:
    // The tests make their own kinds of playfield.
    void TearDown() override
    {
        if (field)
            SDL_FreeSurface(field);
        Headless::TearDown();
    }

    // A match just started, with a yellow trail pixel two steps ahead of pim.
    void begin_match_with_an_obstacle()
    {
        out = Surfaces(field, &display);
        g = GameState();
        g.scheme[PIM] = SCHEME_NORMAL;
        g.scheme[DRAXEL] = SCHEME_NORMAL;
        for (int i = 0; i < 200 && !g.match_running; ++i)
            countdown_step(g, out);
        ASSERT_EQ(g.match_running, 1);
        pixelColor(field, START_X[PIM] + 2, START_Y, TRAIL_COLOUR[DRAXEL]);
    }

    // One frame's use of the playfield: the compose step's blit, then the match step.
    void frame()
    {
        ASSERT_EQ(SDL_UpperBlit(field, NULL, display.screen, NULL), 0)
            << "the playfield was left locked: " << SDL_GetError();
        locks = unlocks = 0;
        match_step(g, out);
    }

    SDL_Surface* field = nullptr;
    Surfaces out;
    GameState g;
};

TEST_F(FieldLock, AFieldThatMustBeLockedIsLockedOncePerStepAndReleased)
{
    // A colour key with run-length acceleration: once blitted, classic SDL keeps only the
    // encoded runs, and the pixels exist again only while the surface is locked.
    field = SDL_CreateRGBSurface(SDL_SWSURFACE, FIELD_W, FIELD_H, 16, 0, 0, 0, 0);
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(SDL_SetColorKey(field, SDL_SRCCOLORKEY | SDL_RLEACCEL, 0), 0);
    begin_match_with_an_obstacle();
    ASSERT_EQ(SDL_UpperBlit(field, NULL, display.screen, NULL), 0);  // encodes the runs
    // sdl12-compat keeps such a surface readable and never asks for a lock: nothing to stand in.
    if (!SDL_MUSTLOCK(field))
        GTEST_SKIP() << "this SDL never requires a software surface to be locked";

    frame();
    EXPECT_EQ(g.lives[PIM], LIVES_PER_MATCH) << "pim's first step is onto an empty pixel";
    EXPECT_EQ(g.x[PIM], START_X[PIM] + 1);
    EXPECT_EQ(locks, 1) << "one lock for the whole step, not one per pixel";
    EXPECT_EQ(unlocks, 1);
    EXPECT_EQ(field->locked, 0);

    frame();
    EXPECT_EQ(g.lives[PIM], LIVES_PER_MATCH - 1) << "pim ran into the yellow pixel";
    EXPECT_EQ(g.lives[DRAXEL], LIVES_PER_MATCH);
    EXPECT_EQ(g.x[PIM], START_X[PIM]) << "the crash started a new rally";
    EXPECT_EQ(locks, 1);
    EXPECT_EQ(unlocks, 1);
    EXPECT_EQ(field->locked, 0) << "released before the rally start's wipe";

    // The wipe reached the playfield: the obstacle is gone.
    ASSERT_EQ(SDL_LockSurface(field), 0);
    EXPECT_EQ(pixel_read(field, START_X[PIM] + 2, START_Y), 0) << "the obstacle after the wipe";
    SDL_UnlockSurface(field);
    frame();
    EXPECT_EQ(g.lives[PIM], LIVES_PER_MATCH - 1) << "a clear field after the wipe";
}

TEST_F(FieldLock, AFieldThatNeedsNoLockIsNeverLocked)
{
    field = SDL_CreateRGBSurface(SDL_SWSURFACE, FIELD_W, FIELD_H, 16, 0, 0, 0, 0);
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(SDL_SetColorKey(field, SDL_SRCCOLORKEY, 0), 0);
    ASSERT_FALSE(SDL_MUSTLOCK(field));
    begin_match_with_an_obstacle();

    frame();
    EXPECT_EQ(locks + unlocks, 0);
    frame();
    EXPECT_EQ(g.lives[PIM], LIVES_PER_MATCH - 1) << "the crash is still seen";
    EXPECT_EQ(locks + unlocks, 0);
}

}  // namespace

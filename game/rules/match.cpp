// Match rules. The playfield is both the picture of the trails and the collision map.
#include "game/rules/match.h"

#include "gfx/layers.h"

#include <SDL_gfxPrimitives.h>
#include <cstring>

Uint16 pixel_read(const SDL_Surface* s, int x, int y)
{
    Uint16 value = 0;
    const Uint8* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
    std::memcpy(&value, p, s->format->BytesPerPixel < 2 ? s->format->BytesPerPixel : 2);
    return value;
}

bool field_lock(SDL_Surface* s)
{
    return !SDL_MUSTLOCK(s) || SDL_LockSurface(s) == 0;
}

void field_unlock(SDL_Surface* s)
{
    if (SDL_MUSTLOCK(s))
        SDL_UnlockSurface(s);
}

void rally_start(GameState& g, const Surfaces& out)
{
    boxColor(out.playfield, 0, 0, FIELD_W, FIELD_H, EMPTY_COLOUR);
    side_panels(out.display, g.lives, out.frame_picture, out.trail);
    for (int p = PIM; p <= DRAXEL; ++p) {
        g.x[p] = START_X[p];
        g.y[p] = START_Y;
        g.turn_memory[p] = TURN_NONE;
    }
    g.heading[PIM] = RIGHT;
    g.heading[DRAXEL] = LEFT;
}

static void match_start(GameState& g, const Surfaces& out)
{
    for (int p = PIM; p <= DRAXEL; ++p) {
        g.lost[p] = 0;
        g.lives[p] = LIVES_PER_MATCH;
    }
    g.match_running = 1;
    rally_start(g, out);
    g.countdown = COUNTDOWN_IDLE;
}

void countdown_step(GameState& g, const Surfaces& out)
{
    const bool both_chosen = g.scheme[PIM] != SCHEME_NONE && g.scheme[DRAXEL] != SCHEME_NONE;
    if (both_chosen && g.countdown == COUNTDOWN_IDLE) {
        g.countdown = COUNTDOWN_FRAMES;
    } else if (g.countdown > 0) {
        if (--g.countdown == 0)
            match_start(g, out);
    }
}

static bool off_field(int32_t x, int32_t y)
{
    return x < 0 || x > FIELD_LAST_X || y < 0 || y > FIELD_LAST_Y;
}

static void lose_life(GameState& g, int p)
{
    if (--g.lives[p] == 0)
        g.lost[p] = 1;
}

void match_step(GameState& g, const Surfaces& out)
{
    static const int32_t DX[5] = {0, 0, 1, 0, -1};
    static const int32_t DY[5] = {0, -1, 0, 1, 0};

    bool crash = false;
    // Both points are tested against the playfield as it stood before this step, since the
    // new pixels are painted only at the end: moving first gives neither player an edge.
    // Outside the handheld the playfield never needs a lock (playfield_create refuses one that
    // does), so this read is the same on every machine. The handheld's, in video memory, and any
    // other surface that cannot be locked this frame is taken as empty: a missed crash is put right by the next frame's test, a false one would
    // cost a life for nothing.
    const bool readable = field_lock(out.playfield);
    for (int p = PIM; p <= DRAXEL; ++p) {
        const int32_t h = g.heading[p] >= UP && g.heading[p] <= LEFT ? g.heading[p] : 0;
        g.x[p] += DX[h];
        g.y[p] += DY[h];
        if (off_field(g.x[p], g.y[p]) ||
            (readable && pixel_read(out.playfield, g.x[p], g.y[p]) != 0)) {
            lose_life(g, p);
            crash = true;
        }
    }
    if (readable)
        field_unlock(out.playfield);
    if (g.x[PIM] == g.x[DRAXEL] && g.y[PIM] == g.y[DRAXEL]) {
        lose_life(g, PIM);
        lose_life(g, DRAXEL);
        crash = true;
    }
    if (g.lost[PIM] || g.lost[DRAXEL]) {
        g.match_running = 0;
        g.scheme[PIM] = SCHEME_NONE;
        g.scheme[DRAXEL] = SCHEME_NONE;
    }
    if (crash) {
        rally_start(g, out);
        return;
    }
    for (int p = PIM; p <= DRAXEL; ++p)
        pixelColor(out.playfield, static_cast<Sint16>(g.x[p]), static_cast<Sint16>(g.y[p]), out.trail[p]);
}

// The rules' steps of one frame over the world.
#include "game/rules/world.h"

#include "game/rules/input.h"
#include "platform/sound.h"

void world_colours(World& w, int32_t scheme)
{
    // Any value but COLOURS_CONTRAST becomes classic, so the stored scheme and the trail table
    // picked from it cannot disagree.
    w.colours = scheme == COLOURS_CONTRAST ? COLOURS_CONTRAST : COLOURS_CLASSIC;
    w.out.trail = w.colours == COLOURS_CONTRAST ? CONTRAST_TRAIL_COLOUR : TRAIL_COLOUR;
}

// Lives, lost flags, wins and the stand keep their values here; a caller that wants a fresh score
// clears wins itself, as the end of the demo does.
void world_start(World& w)
{
    w.game.scheme[PIM] = SCHEME_NONE;
    w.game.scheme[DRAXEL] = SCHEME_NONE;
    rally_start(w.game, w.out);
    w.game.match_running = 0;
    w.game.countdown = COUNTDOWN_IDLE;
    w.frame_counter = 0;
    w.drift = Drift();
    w.window = window_rect();
}

void world_lobby_step(World& w)
{
    if (w.frame_counter < 2)
        ++w.frame_counter;
    // When the countdown goes from 1 to 0 this starts the match, so the same frame's snapshot
    // already goes to match_input and the points make their first move.
    if (!w.game.match_running)
        countdown_step(w.game, rules_surfaces(w));
}

bool world_input(World& w, uint32_t snapshot)
{
    if (w.game.match_running) {
        match_input(w.game, snapshot);
        return false;
    }
    return lobby_input(w.game, snapshot);
}

void world_match_step(World& w)
{
    if (!w.game.match_running)
        return;
    // Copied because a crash makes match_step put the points back at their starts, and the stand
    // needs the positions and headings from before.
    const GameState before = w.game;
    match_step(w.game, rules_surfaces(w));
    stand_after_step(&w.stand, before, w.game);
    // A draw counts for nobody.
    if (!w.game.match_running && w.game.lost[PIM] != w.game.lost[DRAXEL])
        ++w.wins[w.game.lost[PIM] ? DRAXEL : PIM];
}

void world_advance(World& w, uint32_t snapshot)
{
    world_lobby_step(w);
    world_input(w, snapshot);
    world_match_step(w);
}

uint32_t frame_effects(const GameState& before, const GameState& after)
{
    uint32_t effects = 0;
    // Comparing the numbers, not the counters, sounds each digit once, in the frame it first
    // appears.
    const int32_t number = countdown_number(after.countdown);
    if (number != 0 && number != countdown_number(before.countdown))
        effects |= 1u << EFFECT_COUNTDOWN;
    // Only a match step takes lives; the match's start gives them back.
    if (before.match_running && (after.lives[PIM] < before.lives[PIM] || after.lives[DRAXEL] < before.lives[DRAXEL]))
        effects |= 1u << EFFECT_CRASH;
    if (before.match_running && !after.match_running)
        effects |= 1u << EFFECT_MATCH_OVER;
    return effects;
}

// One frame of the game.
#include "game/frame.h"
#include "platform/say.h"

#include "game/rules/input.h"
#include "game/rules/lobby.h"
#include "game/options.h"
#include "game/desktop/pause.h"
#include "gfx/pictures.h"
#include "platform/display.h"
#include "platform/sound.h"

#include <stdio.h>

SDL_Surface* playfield_create(Uint32 flags)
{
    // In system memory and without run-length encoding, its pixels are always there to read
    // without a lock. In video memory (a framebuffer console) the lock fails while another
    // console is shown, and the rules would read that frame's trails on one machine and not on
    // its network peer: only the handheld, which plays at one machine, asks for it.
    SDL_Surface* s = SDL_CreateRGBSurface(flags, FIELD_W, FIELD_H, 16, 0, 0, 0, 0);
    if (!s) {
        char line[256];
        snprintf(line, sizeof line, "could not create the playfield: %s", SDL_GetError());
        say("%s", line);
        return NULL;
    }
    SDL_SetColorKey(s, SDL_SRCCOLORKEY, 0);
    if (!(flags & SDL_HWSURFACE) && SDL_MUSTLOCK(s)) {
        say("could not create the playfield: this SDL keeps its pixels where only a lock reaches them");
        SDL_FreeSurface(s);
        return NULL;
    }
    return s;
}

bool world_open(World& w, Display& d)
{
    if (!display_open(&d))
        return false;
    w.out.display = &d;
    w.out.playfield = playfield_create(d.playfield_flags);
    if (!w.out.playfield)
        return false;
    w.out.frame_picture = picture_frame();
    return true;
}

void world_colours(World& w, int32_t scheme)
{
    w.colours = scheme == COLOURS_CONTRAST ? COLOURS_CONTRAST : COLOURS_CLASSIC;
    w.out.trail = w.colours == COLOURS_CONTRAST ? CONTRAST_TRAIL_COLOUR : TRAIL_COLOUR;
}

ReplayStart replay_start_of(const World& w)
{
    ReplayStart s;
    s.game = w.game;
    s.drift = w.drift;
    s.frame_counter = w.frame_counter;
    for (int p = PIM; p <= DRAXEL; ++p)
        s.wins[p] = w.session.wins[p];
    s.colours = w.colours;
    return s;
}

void world_restore(World& w, const ReplayStart& s)
{
    w.game = s.game;
    w.drift = s.drift;
    w.window = window_rect();
    w.frame_counter = s.frame_counter;
    for (int p = PIM; p <= DRAXEL; ++p)
        w.session.wins[p] = s.wins[p];
    world_colours(w, s.colours);
    // A playback left in the middle of a match leaves its trails behind.
    if (w.out.playfield)
        SDL_FillRect(w.out.playfield, NULL, 0);
    if (s.frame_counter < 2)
        return;  // the first two frames draw the base layer themselves, as after start-up
    // Mid-run, the screen around the window shows the frame picture and the side panels of the
    // last rally start, in both display buffers.
    for (int i = 0; i < 2; ++i) {
        base_layer(w.out.display, w.out.frame_picture);
        display_present(w.out.display);
    }
    side_panels(w.out.display, s.game.lives, w.out.frame_picture, w.out.trail);
}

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

void frame_begin(World& w)
{
    if (w.frame_counter < 2) {
        base_layer(w.out.display, w.out.frame_picture);
        ++w.frame_counter;
    }
    if (!w.game.match_running) {
        lobby_texts(w.game, w.out.playfield, w.choice_names);
        if (w.session.desktop)
            lobby_score(w.session, w.out.playfield);
        countdown_step(w.game, rules_surfaces(w));
        countdown_digit(w.game, w.out.playfield);
    }
}

bool frame_input(World& w, uint32_t snapshot)
{
    if (w.game.match_running) {
        match_input(w.game, snapshot);
        return false;
    }
    return lobby_input(w.game, snapshot);
}

void frame_rules(World& w)
{
    if (w.game.match_running) {
        const GameState before = w.game;
        match_step(w.game, rules_surfaces(w));
        stand_after_step(&w.session.stand, before, w.game);
        if (!w.game.match_running)
            session_match_over(w.session, w.game);
    }
}

void frame_end(World& w)
{
    frame_rules(w);
    // A crash's stand shows the window as the frame before it did, the crash points marked.
    w.session.labels.standing = stand_fresh(w.session.stand);
    if (w.session.labels.standing) {
        stand_marks(&w.session.stand, w.out.display->screen, w.out.trail);
    } else {
        background_window(w.out.display, w.background, w.drift, &w.window);
        SDL_UpperBlit(w.out.playfield, NULL, w.out.display->screen, &w.window);
    }
    labels_draw(&w.session.labels, w.game, w.out.display->screen);
    display_present(w.out.display);
}

uint32_t frame_effects(const GameState& before, const GameState& after)
{
    uint32_t effects = 0;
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

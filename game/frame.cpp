// One frame of the game.
#include "game/frame.h"
#include "platform/say.h"

#include "game/desktop/labels.h"
#include "game/desktop/score.h"
#include "game/desktop/stand_view.h"
#include "game/rules/lobby.h"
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

ReplayStart replay_start_of(const World& w)
{
    ReplayStart s;
    s.game = w.game;
    s.drift = w.drift;
    s.frame_counter = w.frame_counter;
    for (int p = PIM; p <= DRAXEL; ++p)
        s.wins[p] = w.wins[p];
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
        w.wins[p] = s.wins[p];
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

void frame_begin(World& w, bool score)
{
    if (w.frame_counter < 2)
        base_layer(w.out.display, w.out.frame_picture);
    const bool lobby = !w.game.match_running;
    if (lobby) {
        lobby_texts(w.game, w.out.playfield, w.choice_names);
        if (score)
            lobby_score(w.wins, w.out.playfield);
    }
    world_lobby_step(w);
    if (lobby)
        countdown_digit(w.game, w.out.playfield);
}

void frame_end(World& w, Labels* labels, StandView* view)
{
    world_match_step(w);
    // A crash's stand shows the window as the frame before it did, the crash points marked.
    const bool standing = stand_begun(w.stand);
    if (labels)
        labels->standing = standing;
    if (standing) {
        if (view) {
            view->marked = false;  // a new crash's
            stand_marks(view, w.stand, w.confirm_first, w.out.display->screen, w.out.trail);
        }
    } else {
        background_window(w.out.display, w.background, w.drift, &w.window);
        SDL_UpperBlit(w.out.playfield, NULL, w.out.display->screen, &w.window);
    }
    if (labels)
        labels_draw(labels, w.game, w.out.display->screen);
    display_present(w.out.display);
}

namespace {

void shown_stand(void* context, const World& w, bool confirmed)
{
    StandView* v = static_cast<StandView*>(context);
    v->confirmed = confirmed;
    if (!w.out.display)
        return;
    stand_marks(v, w.stand, w.confirm_first, w.out.display->screen, w.out.trail);
    display_present(w.out.display);
}

void confirming(void* context, bool confirmed)
{
    static_cast<StandView*>(context)->confirmed = confirmed;
}

void panels(void* context, const World& w, const int32_t lives[2])
{
    (void)context;
    side_panels(w.out.display, lives, w.out.frame_picture, w.out.trail);
}

void unmarked(void* context)
{
    static_cast<StandView*>(context)->marked = false;
}

}  // namespace

RollbackScreen frame_rollback_screen(StandView* view)
{
    RollbackScreen s;
    s.context = view;
    s.stand = shown_stand;
    s.confirming = confirming;
    s.panels = panels;
    s.unmarked = unmarked;
    return s;
}

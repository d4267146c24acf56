// What the desktop's window says about the run.
#include "game/labels.h"

#include "game/frame.h"
#include "game/recordings.h"
#include "game/sources.h"
#include "gfx/font.h"
#include "gfx/layers.h"
#include "platform/display.h"

#include <stdio.h>

namespace {

// Each player's three lines in their band, turned toward them as their lobby lines are.
struct LabelRow {
    int x, y, size;
};
const LabelRow LABEL_ROWS[2][3] = {
    {{249, 7, 9}, {237, 7, 7}, {227, 7, 7}},
    {{2, 217, 9}, {13, 217, 7}, {22, 217, 7}},
};
const int LABEL_ORIENT[2] = {1, 3};

// A playback's speeds as the font can write them: it has letters and digits only.
const char* const SPEED_NAMES[] = {"quarter speed", "half speed", "1x", "2x", "4x", "8x"};
const int32_t SPEED_NAME_COUNT = sizeof SPEED_NAMES / sizeof SPEED_NAMES[0];

void draw_lines(SDL_Surface* screen, const char* const lines[3])
{
    for (int p = PIM; p <= DRAXEL; ++p)
        for (int i = 0; i < 3; ++i) {
            if (!lines[i])
                continue;
            const LabelRow& r = LABEL_ROWS[p][i];
            draw_text(screen, lines[i], WINDOW_X + r.x, WINDOW_Y + r.y, r.size, LABEL_ORIENT[p]);
        }
}

}  // namespace

void labels_update(Labels* l, const Sources& s, const Recordings& r)
{
    l->kind = s.kind == SOURCE_REPLAY ? LABEL_REPLAY : s.kind == SOURCE_DEMO ? LABEL_DEMO : LABEL_LIVE;
    l->speed = s.viewer.speed;
    l->paused = s.viewer.paused;
    l->last_match = r.last.used > REPLAY_HEADER_BYTES;
}

void labels_draw(Labels* l, const GameState& g, SDL_Surface* screen)
{
    l->drawn_paused = l->paused;
    l->drawn_speed = l->speed;
    if (!l->on || !screen)
        return;
    const char* lines[3] = {NULL, NULL, NULL};
    char first[32];
    if (l->kind == LABEL_REPLAY) {
        const int32_t k = l->speed >= 0 && l->speed < SPEED_NAME_COUNT ? l->speed : 0;
        snprintf(first, sizeof first, "replay %s%s", SPEED_NAMES[k], l->paused ? " paused" : "");
        lines[0] = first;
        lines[1] = l->paused ? "space go on  right step" : "space pause";
        lines[2] = "plus minus speed  esc leave";
    } else if (l->kind == LABEL_DEMO) {
        lines[0] = "demo";
        lines[1] = "any key plays";
    } else if (l->last_match && !g.match_running && g.countdown == COUNTDOWN_IDLE) {
        lines[1] = "f5 watch the last match";
    }
    draw_lines(screen, lines);
}

void labels_waiting(World& w)
{
    Labels& l = w.session.labels;
    if (l.drawn_paused == l.paused && l.drawn_speed == l.speed)
        return;
    // A stand's window is the frame before the crash, which the wiped playfield cannot show
    // again: there the new words go over the old.
    if (w.session.stand.left <= 0) {
        background_still(w.out.display, w.background, w.drift, &w.window);
        SDL_Rect at = window_rect();
        SDL_UpperBlit(w.out.playfield, NULL, w.out.display->screen, &at);
    }
    labels_draw(&l, w.game, w.out.display->screen);
    display_present(w.out.display);
}

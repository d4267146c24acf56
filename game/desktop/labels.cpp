// What the desktop's window says about the run.
#include "game/desktop/labels.h"

#include "game/rules/world.h"
#include "gfx/font.h"
#include "gfx/layers.h"
#include "platform/display.h"

#include <stdio.h>
#include <string.h>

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

// A live lobby's four lines in the same band, closer together: three of steering keys, then the
// key that plays the last match, the nearest to the lobby's own lines.
const int LIVE_LINES = 4;
const LabelRow LIVE_ROWS[2][LIVE_LINES] = {
    {{249, 7, 7}, {242, 7, 7}, {235, 7, 7}, {228, 7, 7}},
    {{2, 217, 7}, {9, 217, 7}, {16, 217, 7}, {23, 217, 7}},
};
// The network's lines, in the band of the seat this machine does not play, turned toward the
// player who does: the band nearest that player's own edge. Indexed by the reader's seat.
const LabelRow NET_ROWS[2][3] = {
    {{29, 7, 7}, {20, 7, 7}, {11, 7, 7}},
    {{218, 217, 7}, {227, 217, 7}, {236, 217, 7}},
};

// What the up and down keys do under rotate controls: the two players' turns are mirrored.
const char* const ROTATE_UP[2] = {"rotate left", "rotate right"};
const char* const ROTATE_DOWN[2] = {"rotate right", "rotate left"};
const int LINE_MAX = 48;
const size_t LINE_FITS = 31;  // characters of size 7 along the window from the rows' start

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

// A player's steering lines: each key named in a column as wide as the longest name, then what
// it does under normal controls, and for up and down under rotate controls too.
void steer_lines(const char* const names[STEER_KEYS], int p, char lines[3][LINE_MAX])
{
    int w = 0;
    for (int k = 0; k < STEER_KEYS; ++k) {
        const int n = static_cast<int>(strlen(names[k]));
        w = n > w ? n : w;
    }
    snprintf(lines[0], LINE_MAX, "%-*s  up    %s", w, names[STEER_UP], ROTATE_UP[p]);
    snprintf(lines[1], LINE_MAX, "%-*s  down  %s", w, names[STEER_DOWN], ROTATE_DOWN[p]);
    snprintf(lines[2], LINE_MAX, "%-*s  left   %s  right", w, names[STEER_LEFT], names[STEER_RIGHT]);
    // Two long names would run off the window: that line gives up its column.
    if (strlen(lines[2]) > LINE_FITS)
        snprintf(lines[2], LINE_MAX, "%s left %s right", names[STEER_LEFT], names[STEER_RIGHT]);
}

void draw_net(const Labels& l, SDL_Surface* screen)
{
    const int p = l.net_seat == DRAXEL ? DRAXEL : PIM;
    for (int i = 0; i < 3; ++i) {
        if (!l.net[i])
            continue;
        const LabelRow& r = NET_ROWS[p][i];
        draw_text(screen, l.net[i], WINDOW_X + r.x, WINDOW_Y + r.y, r.size, LABEL_ORIENT[p]);
    }
}

// A live lobby's or countdown's lines: the steering keys of each seat a person plays here (in a
// network match, this machine's seat alone), and the key that plays the last match in an idle
// lobby.
void draw_live(const Labels& l, const GameState& g, SDL_Surface* screen, bool one_seat)
{
    const bool f5 = l.last_match && g.countdown == COUNTDOWN_IDLE;
    for (int p = PIM; p <= DRAXEL; ++p) {
        if (one_seat && p != l.net_seat)
            continue;
        char lines[LIVE_LINES][LINE_MAX];
        const bool steer = l.steer[p][STEER_UP] && l.steer[p][STEER_DOWN] && l.steer[p][STEER_LEFT] && l.steer[p][STEER_RIGHT];
        if (steer)
            steer_lines(l.steer[p], p, lines);
        snprintf(lines[3], LINE_MAX, "%s", f5 ? "f5 watch the last match" : "");
        for (int i = steer ? 0 : 3; i < LIVE_LINES; ++i) {
            const LabelRow& r = LIVE_ROWS[p][i];
            draw_text(screen, lines[i], WINDOW_X + r.x, WINDOW_Y + r.y, r.size, LABEL_ORIENT[p]);
        }
    }
}

}  // namespace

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
    } else if (l->kind == LABEL_NET) {
        if (!g.match_running && !l->standing) {
            draw_live(*l, g, screen, true);
            draw_net(*l, screen);
        }
        return;
    } else if (!g.match_running && !l->standing && l->note_left > 0 && g.countdown == COUNTDOWN_IDLE) {
        // The network match just ended: why, for a while, then the lobby as at one machine.
        --l->note_left;
        draw_live(*l, g, screen, true);
        draw_net(*l, screen);
        return;
    } else if (!g.match_running && !l->standing) {
        // The stand after a match's last crash shows the match as it ended, as every stand does.
        draw_live(*l, g, screen, false);
        return;
    }
    draw_lines(screen, lines);
}

void labels_waiting(World& w, Labels& l)
{
    if (l.drawn_paused == l.paused && l.drawn_speed == l.speed)
        return;
    // A stand's window is the frame before the crash, which the wiped playfield cannot show
    // again: there the new words go over the old.
    if (w.stand.left <= 0) {
        background_still(w.out.display, w.background, w.drift, &w.window);
        SDL_Rect at = window_rect();
        SDL_UpperBlit(w.out.playfield, NULL, w.out.display->screen, &at);
    }
    labels_draw(&l, w.game, w.out.display->screen);
    display_present(w.out.display);
}

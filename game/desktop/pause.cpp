// The desktop's pause. A paused frame only reads the machine, draws and presents: the rules and
// the computer wait, so the game state is exactly as the last played frame left it.
#include "game/desktop/pause.h"

#include "game/rules/input.h"
#include "game/rules/lobby.h"
#include "gfx/font.h"
#include "platform/display.h"

#include <SDL_gfxPrimitives.h>
#include <stdio.h>

Session::Session()
    : desktop(false), pause(PLAYING), pause_asked(false), release_asked(false), focus_away(false),
      screen_drawn(false), unshown(0), released(0), last(0)
{
    go_on_key[PIM] = "4";
    go_on_key[DRAXEL] = "return";
    quit_key[0] = "2";
    quit_key[1] = "3";
    choice_held[0] = choice_held[1] = false;
}

namespace {

// Texts over the window, in playfield coordinates: each player's lines at the places of their
// lobby lines, facing them.
enum PauseLine { PAUSED_LINE, GO_ON_LINE, QUIT_LINE, PAUSE_LINES };
struct PauseRow {
    int x, y, size;
};
const PauseRow PAUSE_ROWS[2][PAUSE_LINES] = {
    {{212, 7, 15}, {182, 7, 9}, {162, 7, 9}},
    {{32, 217, 15}, {62, 217, 9}, {82, 217, 9}},
};
const int PAUSE_ORIENT[2] = {1, 3};
// Dims the frozen match under the texts, leaving the trails in sight.
const Uint32 PAUSE_SHADE = 0x000000B0;

// The pause screen does not change, so a paused frame only waits for its time; the screen is shown
// again now and then all the same (as a window manager may have lost it), and at once after an
// event that may have covered or remade the window.
const int32_t PAUSE_SHOWN_EVERY = 10;

bool pausable(const GameState& g)
{
    return g.match_running || g.countdown > 0;
}

// The window as the last played frame left it: background where it stood, the match's trails
// over it. Over a countdown the playfield holds the lobby's texts and digit, which the pause's
// texts and its own digit would be drawn into: the field is shown without them.
void still_window(World& w)
{
    background_still(w.out.display, w.background, w.drift, &w.window);
    if (!w.game.match_running)
        return;
    SDL_Rect at = window_rect();
    SDL_UpperBlit(w.out.playfield, NULL, w.out.display->screen, &at);
}

void pause_screen(World& w, const Session& s)
{
    SDL_Surface* screen = w.out.display->screen;
    still_window(w);
    boxColor(screen, WINDOW_X, WINDOW_Y, WINDOW_X + WINDOW_W - 1, WINDOW_Y + WINDOW_H - 1, PAUSE_SHADE);
    for (int p = PIM; p <= DRAXEL; ++p) {
        char lines[PAUSE_LINES][48];
        snprintf(lines[PAUSED_LINE], sizeof lines[0], "paused");
        snprintf(lines[GO_ON_LINE], sizeof lines[0], "esc or %s to go on", s.go_on_key[p]);
        snprintf(lines[QUIT_LINE], sizeof lines[0], "%s and %s held to quit", s.quit_key[0], s.quit_key[1]);
        for (int l = 0; l < PAUSE_LINES; ++l) {
            const PauseRow& r = PAUSE_ROWS[p][l];
            draw_text(screen, lines[l], WINDOW_X + r.x, WINDOW_Y + r.y, r.size, PAUSE_ORIENT[p]);
        }
    }
}

}  // namespace

void session_events(Session& s, const HostFrame& in)
{
    if (!s.desktop)
        return;
    for (int32_t i = 0; i < in.event_count; ++i) {
        const HostEvent e = static_cast<HostEvent>(in.events[i]);
        s.unshown = 0;
        if (e != HOST_FOCUS_LOST && e != HOST_ESC)
            continue;
        if (s.pause == PLAYING) {
            s.pause_asked = true;
        } else if (s.pause == PAUSED) {
            if (e == HOST_ESC)
                s.pause = RESUME_FRAMES;
        } else {
            s.pause = PAUSED;
            s.screen_drawn = false;
        }
    }
}

uint32_t session_snapshot(Session& s, const HostFrame& in, bool focus, uint32_t snapshot)
{
    if (!s.desktop)
        return snapshot;
    // What the keys of this read mean follows the focus as the read found it; the pause it asks
    // for waits for the next frame's top.
    for (int32_t i = 0; focus && i < in.event_count; ++i) {
        if (in.events[i] == HOST_FOCUS_GAINED)
            s.focus_away = false;
        if (in.events[i] == HOST_FOCUS_LOST) {
            s.release_asked = true;
            s.focus_away = true;
        }
    }
    if (s.release_asked) {
        s.release_asked = false;
        s.released |= s.last | snapshot;
    }
    s.last = snapshot;
    // Away from the focus, SDL's key state says nothing of the keyboard: one SDL keeps every key
    // as it was, another lets go of all of them and presses the held ones again when the focus
    // comes back. A control counts as let go of only when it is seen up with the focus back.
    if (!s.focus_away)
        s.released &= snapshot;
    return snapshot & ~s.released;
}

bool session_paused(const Session& s)
{
    return s.pause != PLAYING;
}

void session_frame_done(Session& s, const GameState& g)
{
    if (s.pause_asked && pausable(g)) {
        s.pause = PAUSED;
        s.screen_drawn = false;
        // A choice key held into the pause must be pressed anew to go on.
        s.choice_held[PIM] = s.choice_held[DRAXEL] = true;
    }
    s.pause_asked = false;
}

bool pause_frame(World& w, Session& s, uint32_t snapshot)
{
    if (quit_chord(snapshot))
        return true;
    for (int p = PIM; p <= DRAXEL; ++p) {
        const bool held = normal_choice_held(p, snapshot);
        if (s.pause == PAUSED && held && !s.choice_held[p])
            s.pause = RESUME_FRAMES;
        s.choice_held[p] = held;
    }
    if (s.pause == PAUSED) {
        if (!s.screen_drawn) {
            pause_screen(w, s);
            s.unshown = 0;
        }
        s.screen_drawn = true;
        if (s.unshown++ % PAUSE_SHOWN_EVERY == 0)
            display_present(w.out.display);
        else
            display_wait(w.out.display);
        return false;
    }
    still_window(w);
    countdown_digit_at(w.out.display->screen, s.pause, WINDOW_X, WINDOW_Y);
    s.screen_drawn = false;
    --s.pause;
    display_present(w.out.display);
    return false;
}

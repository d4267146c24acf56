// The desktop's running score.
#include "game/desktop/score.h"

#include "game/rules/state.h"
#include "gfx/font.h"
#include "platform/seats.h"

#include <stdio.h>

namespace {

// The running score: between each player's lobby lines and the middle, facing them.
const int SCORE_X[2] = {139, 105};
const int SCORE_Y[2] = {7, 217};
const int SCORE_SIZE = 7;
const int SCORE_ORIENT[2] = {1, 3};
const int32_t SCORE_SHOWN_MAX = 999;  // more fits no line; nobody plays that long

int32_t shown(int32_t wins)
{
    return wins > SCORE_SHOWN_MAX ? SCORE_SHOWN_MAX : wins;
}

}  // namespace

void lobby_score(const int32_t wins[2], SDL_Surface* playfield)
{
    if (!playfield)
        return;
    for (int p = PIM; p <= DRAXEL; ++p) {
        const int other = p ^ 1;
        char line[48];
        snprintf(line, sizeof line, "%s %d  %s %d", SEAT_NAMES[p], static_cast<int>(shown(wins[p])),
                 SEAT_NAMES[other], static_cast<int>(shown(wins[other])));
        draw_text(playfield, line, SCORE_X[p], SCORE_Y[p], SCORE_SIZE, SCORE_ORIENT[p]);
    }
}

// Lobby and countdown screen: which text rows a lobby frame shows, drawn on the playfield.
#include "game/rules/lobby.h"

#include "gfx/font.h"

#include <SDL_gfxPrimitives.h>
#include <stdio.h>

namespace {

// The wipe covers the columns the points can reach and every row; the surface cuts off the
// last row of the box, and the rally start wipes the columns beyond.
const Sint16 WIPE_X1 = 0;
const Sint16 WIPE_Y1 = 0;
const Sint16 WIPE_X2 = 252;
const Sint16 WIPE_Y2 = 224;
const Uint32 WIPE_COLOUR = 0x000000FF;  // the playfield's transparent black

// Orientations: each player's texts face that player's edge; the digit faces both.
const int FACING_PIM = 1;
const int FACING_DRAXEL = 3;
const int FACING_BOTH = 0;

enum Row {
    R1_DRAW_PIM, R2_DRAW_DRAXEL, R3_DRAXEL_WINS, R4_PIM_WINS,
    W1_WELCOME_PIM, P1_STICK, P2_VOLUME, P3_WAITING_DRAXEL, P4_PIM_NORMAL, P5_PIM_ROTATE,
    W2_WELCOME_DRAXEL, D1_START, D2_SELECT, D3_WAITING_PIM, D4_DRAXEL_NORMAL, D5_DRAXEL_ROTATE,
    CD_3, CD_2, CD_1,
    ROW_COUNT
};

struct TextRow {
    const char* text;
    int x, y, size, orient;
};

// Blanks pad each button name to nine characters so the scheme names line up.
const int CHOICE_COLUMN = 9;
const TextRow ROWS[ROW_COUNT] = {
    {"draw", 130, 30, 15, FACING_PIM},
    {"draw", 120, 190, 15, FACING_DRAXEL},
    {"draxel wins", 120, 190, 15, FACING_DRAXEL},
    {"pim wins", 130, 50, 15, FACING_PIM},
    {"welcome to klavix", 212, 7, 12, FACING_PIM},
    {"stick    normal controls", 182, 7, 9, FACING_PIM},
    {"volume   rotate controls", 162, 7, 9, FACING_PIM},
    {"waiting for draxel", 162, 7, 9, FACING_PIM},
    {"normal controls selected", 182, 7, 9, FACING_PIM},
    {"rotate controls selected", 182, 7, 9, FACING_PIM},
    {"welcome to klavix", 32, 217, 12, FACING_DRAXEL},
    {"start    normal controls", 62, 217, 9, FACING_DRAXEL},
    {"select   rotate controls", 82, 217, 9, FACING_DRAXEL},
    {"waiting for pim", 82, 217, 9, FACING_DRAXEL},
    {"normal controls selected", 62, 217, 9, FACING_DRAXEL},
    {"rotate controls selected", 62, 217, 9, FACING_DRAXEL},
    {"3", 112, 100, 30, FACING_BOTH},
    {"2", 112, 100, 30, FACING_BOTH},
    {"1", 112, 100, 30, FACING_BOTH},
};

// Each player's own lines, indexed by Player.
struct PlayerRows {
    Row welcome, first_choice, second_choice, waiting, normal_chosen, rotate_chosen;
};
const PlayerRows PLAYER_ROWS[2] = {
    {W1_WELCOME_PIM, P1_STICK, P2_VOLUME, P3_WAITING_DRAXEL, P4_PIM_NORMAL, P5_PIM_ROTATE},
    {W2_WELCOME_DRAXEL, D1_START, D2_SELECT, D3_WAITING_PIM, D4_DRAXEL_NORMAL, D5_DRAXEL_ROTATE},
};

// The digit shown while the counter is above each threshold, highest first.
struct DigitStep {
    int32_t above;
    Row row;
};
const DigitStep DIGIT_STEPS[] = {{80, CD_3}, {40, CD_2}, {0, CD_1}};
const int32_t DIGIT_STEP_COUNT = sizeof DIGIT_STEPS / sizeof DIGIT_STEPS[0];

void draw_row(SDL_Surface* playfield, Row r)
{
    const TextRow& t = ROWS[r];
    draw_text(playfield, t.text, t.x, t.y, t.size, t.orient);
}

// A choice line with another name where the button's stands: the same place, size and turn.
void draw_choice(SDL_Surface* playfield, Row r, const char* name)
{
    const TextRow& t = ROWS[r];
    char line[48];
    // The name's own column ends in a blank, however long the name.
    snprintf(line, sizeof line, "%-*.*s %s", CHOICE_COLUMN - 1, CHOICE_COLUMN - 1, name, t.text + CHOICE_COLUMN);
    draw_text(playfield, line, t.x, t.y, t.size, t.orient);
}

void result_rows(const GameState& g, SDL_Surface* playfield)
{
    if (g.lost[PIM] && g.lost[DRAXEL]) {
        draw_row(playfield, R1_DRAW_PIM);
        draw_row(playfield, R2_DRAW_DRAXEL);
    } else if (g.lost[PIM]) {
        draw_row(playfield, R3_DRAXEL_WINS);
    } else if (g.lost[DRAXEL]) {
        draw_row(playfield, R4_PIM_WINS);
    }
}

void player_rows(const GameState& g, int p, SDL_Surface* playfield, const ChoiceNames* names)
{
    const PlayerRows& rows = PLAYER_ROWS[p];
    draw_row(playfield, rows.welcome);
    if (g.scheme[p] == SCHEME_NONE && names) {
        draw_choice(playfield, rows.first_choice, names->normal[p]);
        draw_choice(playfield, rows.second_choice, names->rotate[p]);
    } else if (g.scheme[p] == SCHEME_NONE) {
        draw_row(playfield, rows.first_choice);
        draw_row(playfield, rows.second_choice);
    } else if (g.countdown == COUNTDOWN_IDLE) {
        draw_row(playfield, rows.waiting);
    }
    if (g.scheme[p] == SCHEME_NORMAL)
        draw_row(playfield, rows.normal_chosen);
    else if (g.scheme[p] == SCHEME_ROTATE)
        draw_row(playfield, rows.rotate_chosen);
}

}  // namespace

void lobby_texts(const GameState& g, SDL_Surface* playfield, const ChoiceNames* names)
{
    if (!playfield)
        return;
    boxColor(playfield, WIPE_X1, WIPE_Y1, WIPE_X2, WIPE_Y2, WIPE_COLOUR);
    // The last match's result stands only until the next countdown begins.
    if (g.countdown == COUNTDOWN_IDLE)
        result_rows(g, playfield);
    for (int p = PIM; p <= DRAXEL; ++p)
        player_rows(g, p, playfield, names);
}

void countdown_digit(const GameState& g, SDL_Surface* playfield)
{
    countdown_digit_at(playfield, g.countdown, 0, 0);
}

int32_t countdown_number(int32_t counter)
{
    for (int32_t i = 0; i < DIGIT_STEP_COUNT; ++i)
        if (counter > DIGIT_STEPS[i].above)
            return DIGIT_STEP_COUNT - i;
    return 0;
}

void countdown_digit_at(SDL_Surface* surface, int32_t counter, int x0, int y0)
{
    const int32_t n = countdown_number(counter);
    if (!surface || n == 0)
        return;
    const TextRow& t = ROWS[DIGIT_STEPS[DIGIT_STEP_COUNT - n].row];
    draw_text(surface, t.text, x0 + t.x, y0 + t.y, t.size, t.orient);
}

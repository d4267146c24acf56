// A computer player. Each match frame it brings its grid up to date with the playfield, picks a
// heading for its point, and presses that heading's button under normal controls.
#include "game/computer/computer.h"

#include "game/rules/match.h"
#include "game/computer/think.h"
#include "platform/button_word.h"

#include <string.h>

namespace {

// The seat's button that sets a heading under normal controls: each direction's own, for both
// seats (a turn control of normal controls sets the heading its direction names).
uint32_t heading_button(const SeatButtons& buttons, int32_t heading)
{
    switch (heading) {
    case UP:
        return buttons.up;
    case RIGHT:
        return buttons.right;
    case DOWN:
        return buttons.down;
    default:
        return buttons.left;
    }
}

bool on_field(int32_t x, int32_t y) { return x >= 0 && x < GRID_COLUMNS && y >= 0 && y < GRID_ROWS; }

void rally_begins(Computer* c)
{
    c->rally_step = 0;
    c->separated = 0;
    c->next_check = 0;
    for (int h = 0; h < 5; ++h)
        c->field_counted[h] = -1;
    c->wanted = 0;
    c->next_look = 0;
    c->break_step = 0;
}

// Four bytes of the playfield's pixels, read as one word whatever type wrote them.
typedef uint32_t __attribute__((__may_alias__)) FieldWord;

// Reads the whole playfield into the grid: when the computer first sees a match, or when it
// missed a frame and its grid may lack a trail pixel.
void rescan(Computer* c, SDL_Surface* playfield)
{
    grid_clear(&c->grid);
    const Uint8* pixels = static_cast<const Uint8*>(playfield->pixels);
    const int bytes = playfield->format->BytesPerPixel;
    const int row_bytes = GRID_COLUMNS * bytes;
    const int row_words = (row_bytes + 3) / 4;
    // SDL aligns rows to four bytes; were they not, each row would be copied to words first.
    static uint32_t copied[(GRID_COLUMNS * 4 + 3) / 4];
    const bool aligned = (reinterpret_cast<uintptr_t>(pixels) | static_cast<uintptr_t>(playfield->pitch)) % 4 == 0;
    for (int y = 0; y < GRID_ROWS; ++y) {
        const Uint8* row = pixels + y * playfield->pitch;
        if (!aligned) {
            memcpy(copied, row, static_cast<size_t>(row_words) * 4);
            row = static_cast<const Uint8*>(static_cast<const void*>(copied));
        }
        // Rows are mostly empty: four bytes at a time skip them, read whole so that a machine
        // without unaligned loads is never asked for one. As a word (which may alias the pixels)
        // they are one load there, where a copy of four bytes of unknown alignment is a call.
        const FieldWord* words = static_cast<const FieldWord*>(static_cast<const void*>(row));
        for (int w = 0; w < row_words; ++w) {
            if (words[w] == 0)
                continue;
            for (int k = 4 * w; k < 4 * w + 4 && k < row_bytes; ++k)
                if (row[k] != 0)
                    grid_block(&c->grid, k / bytes, y);
        }
    }
    c->probe_x = -1;
}

bool jumped(const Computer* c, const GameState& g, int p)
{
    const int32_t dx = g.x[p] - c->last_x[p];
    const int32_t dy = g.y[p] - c->last_y[p];
    return dx * dx + dy * dy > 1;
}

// The playfield only ever gains pixels during a rally and is wiped whole at a rally start, so
// the grid follows it by adding the pixels the two points painted in the last match step, and
// by starting afresh when a pixel known painted reads black again.
bool sync(Computer* c, const GameState& g, SDL_Surface* playfield)
{
    if (!field_lock(playfield)) {
        // A frame it cannot see leaves its grid behind: it reads the whole field next time.
        c->synced = 0;
        return false;
    }
    if (!c->synced) {
        rescan(c, playfield);
        rally_begins(c);
        c->synced = 1;
    } else if (c->synced == COMPUTER_RETRACED) {
        // The grid already holds what the read would find.
        c->probe_x = -1;
        rally_begins(c);
        c->synced = 1;
    } else if (c->probe_x >= 0 && pixel_read(playfield, c->probe_x, c->probe_y) == 0) {
        grid_clear(&c->grid);
        c->probe_x = -1;
        rally_begins(c);
    } else if (jumped(c, g, PIM) || jumped(c, g, DRAXEL)) {
        rescan(c, playfield);
        rally_begins(c);
    }
    for (int p = PIM; p <= DRAXEL; ++p) {
        c->last_x[p] = g.x[p];
        c->last_y[p] = g.y[p];
        if (on_field(g.x[p], g.y[p]) && pixel_read(playfield, g.x[p], g.y[p]) != 0) {
            grid_block(&c->grid, g.x[p], g.y[p]);
            c->probe_x = g.x[p];
            c->probe_y = g.y[p];
        }
    }
    field_unlock(playfield);
    return true;
}

}  // namespace

void computer_start(Computer* c, int seat, int level, uint32_t variant)
{
    memset(c, 0, sizeof *c);
    c->seat = seat == PIM || seat == DRAXEL ? seat : NO_SEAT;
    c->level = level == LEVEL_BEGINNER ? LEVEL_BEGINNER : LEVEL_STRONG;
    // Neighbouring variants start the generator far apart; xorshift would keep 0 at 0 for ever.
    c->random = variant * 0x9E3779B9u + 0x7F4A7C15u;
    if (c->random == 0)
        c->random = 0x9E3779B9u;
    for (int i = 0; i < 4; ++i)
        think_random(c, 0);
    c->probe_x = -1;
}

uint32_t computer_buttons(Computer* c, const GameState& g, SDL_Surface* playfield)
{
    if (c->seat == NO_SEAT)
        return 0;
    const SeatButtons& buttons = SEAT_BUTTONS[c->seat];
    if (!g.match_running) {
        // The choice is held in every lobby frame: a later frame may not take it back, and
        // normal controls win over rotate ones held in the same frame.
        c->synced = 0;
        return buttons.normal;
    }
    // Steering assumes normal controls, the only scheme the computer chooses.
    if (!playfield || g.scheme[c->seat] != SCHEME_NORMAL)
        return 0;
    if (!sync(c, g, playfield))
        return 0;
    ++c->rally_step;
    const int32_t heading = c->level == LEVEL_BEGINNER ? think_beginner(c, g) : think_strong(c, g);
    if (heading == g.heading[c->seat] || heading < UP || heading > LEFT)
        return 0;
    return heading_button(buttons, heading);
}

void computers_seat(Computer c[2], int seat, int level, bool demo, int32_t matches)
{
    if (demo) {
        const uint32_t variant = COMPUTER_SEED + 2u * static_cast<uint32_t>(matches);
        computer_start(&c[0], PIM, level, variant);
        computer_start(&c[1], DRAXEL, level, variant + 1u);
    } else {
        computer_start(&c[0], seat, level, COMPUTER_SEED);
        computer_start(&c[1], NO_SEAT, level, COMPUTER_SEED);
    }
}

void computer_retrace_pixel(Computer* c, int32_t x, int32_t y, bool painted)
{
    if (c->seat == NO_SEAT || !c->synced || !on_field(x, y))
        return;
    if (painted)
        grid_block(&c->grid, x, y);
    else
        grid_unblock(&c->grid, x, y);
}

void computer_retrace_clear(Computer* c)
{
    if (c->seat != NO_SEAT && c->synced)
        grid_clear(&c->grid);
}

void computer_retraced(Computer* c)
{
    if (c->synced)
        c->synced = COMPUTER_RETRACED;
}

// Baseline bots.
#include "benchmark/baselines.h"

#include "game/rules/match.h"
#include "platform/button_word.h"

#include <vector>

namespace {

// The button that sets each heading under normal controls, by seat and heading ([0] unused).
constexpr uint32_t HEADING_BUTTON[2][5] = {
    {0, BUTTON_PIM_UP, BUTTON_PIM_RIGHT, BUTTON_PIM_DOWN, BUTTON_PIM_LEFT},
    {0, BUTTON_DRAXEL_UP, BUTTON_DRAXEL_RIGHT, BUTTON_DRAXEL_DOWN, BUTTON_DRAXEL_LEFT},
};
// Indexed by heading, clockwise from UP to LEFT, with y growing downward.
constexpr int DX[5] = {0, 0, 1, 0, -1};
constexpr int DY[5] = {0, -1, 0, 1, 0};
constexpr int RANDOM_TURN_ONE_IN = 16;
constexpr int REGION_CAP = 4000;  // beyond this a side counts as open

// Steps back one heading and wraps past the unused 0, so left of UP is LEFT.
int32_t left_of(int32_t h) { return h == UP ? LEFT : h - 1; }
int32_t right_of(int32_t h) { return h == LEFT ? UP : h + 1; }

// Xorshift on the caller's state, updated in place. A state of 0 would stay 0 for ever, so the
// bot's seed must be nonzero.
uint32_t next_random(uint32_t& r)
{
    r ^= r << 13;
    r ^= r >> 17;
    r ^= r << 5;
    return r;
}

bool blocked(SDL_Surface* field, int x, int y)
{
    return x < 0 || x > FIELD_LAST_X || y < 0 || y > FIELD_LAST_Y || pixel_read(field, x, y) != 0;
}

// Free pixels reachable from (x, y), up to REGION_CAP.
int region(SDL_Surface* field, int x, int y)
{
    if (blocked(field, x, y))
        return 0;
    static std::vector<uint8_t> seen;
    static std::vector<int> queue;
    // The buffers are static and keep the last search's contents, so the marks must be cleared on
    // each call.
    seen.assign(FIELD_W * FIELD_H, 0);
    queue.clear();
    queue.push_back(y * FIELD_W + x);
    seen[queue.back()] = 1;
    // Breadth first; visited entries stay queued, so the queue's length is the count. The cap is
    // tested between visits: one begun at 3999 can end at 4002.
    for (size_t i = 0; i < queue.size() && queue.size() < REGION_CAP; ++i) {
        const int cx = queue[i] % FIELD_W, cy = queue[i] / FIELD_W;
        for (int h = UP; h <= LEFT; ++h) {
            const int nx = cx + DX[h], ny = cy + DY[h];
            if (blocked(field, nx, ny) || seen[ny * FIELD_W + nx])
                continue;
            seen[ny * FIELD_W + nx] = 1;
            queue.push_back(ny * FIELD_W + nx);
        }
    }
    return static_cast<int>(queue.size());
}

int run(SDL_Surface* field, int x, int y, int32_t h)
{
    int n = 0;
    // Steps before testing, so the starting pixel itself is not looked at; the field's edges count
    // as blocked and end the loop.
    for (x += DX[h], y += DY[h]; !blocked(field, x, y); x += DX[h], y += DY[h])
        ++n;
    return n;
}

}  // namespace

uint32_t baseline_buttons(BaselineBot& b, const GameState& g, SDL_Surface* field)
{
    if (!g.match_running)
        return SEAT_BUTTONS[b.seat].normal;
    const int32_t h = g.heading[b.seat];
    const int x = g.x[b.seat], y = g.y[b.seat];
    int32_t want = h;
    if (b.kind == Baseline::random_turns) {
        if (next_random(b.random) % RANDOM_TURN_ONE_IN == 0)
            want = next_random(b.random) & 1 ? left_of(h) : right_of(h);
    } else if (blocked(field, x + DX[h], y + DY[h])) {
        // Region size decides first, then the straight run, then chance. With both regions at 900
        // and runs of 12 left and 30 right, the bot turns right; with both sides blocked all four
        // values are 0 and chance picks.
        const int32_t l = left_of(h), r = right_of(h);
        const int left = region(field, x + DX[l], y + DY[l]);
        const int right = region(field, x + DX[r], y + DY[r]);
        const int to_left = run(field, x, y, l), to_right = run(field, x, y, r);
        if (left != right)
            want = left > right ? l : r;
        else if (to_left != to_right)
            want = to_left > to_right ? l : r;
        else
            want = next_random(b.random) & 1 ? l : r;
    }
    // Keeping the heading needs no button, so 0 is returned.
    return want == h ? 0 : HEADING_BUTTON[b.seat][want];
}

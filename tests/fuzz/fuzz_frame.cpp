// Fuzz target over the game's frame step: random button words and key states, frame after
// frame, through frame_begin, world_input and frame_end on real SDL surfaces (the headless
// display), with the game's invariants checked after every frame. A broken invariant prints one
// line naming it and aborts, so the fuzzer keeps the input that broke it.
#include "frame_input.h"
#include "game/frame.h"
#include "game/rules/input.h"
#include "gfx/font.h"
#include "platform/display.h"
#include "platform/keyboard.h"

#include <SDL_gfxPrimitives.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr long MAX_FRAMES = 4000;  // per input, so that every input runs in bounded time
constexpr int BACKGROUND_W = 300;  // larger than the window both ways, so both drifts run
constexpr int BACKGROUND_H = 250;
static_assert(FIELD_W % 4 == 0, "the playfield is scanned four pixels at a time");

Display display;
World world;
Uint8 keys[SDLK_LAST];
Keyboard keyboard;  // the default keys, read into the button word as the game reads them

// Which playfield pixel values may appear: black, the two trail colours, and text white. The
// text is drawn anti-aliased, so "text white" admits the greys that blending opaque white onto
// black gives at any alpha, again and again where strokes cross (found with SDL_gfx itself at
// start-up); on the 5-6-5 layout these keep red and blue equal, with green at or above twice
// red. Opaque white and black are among them. Nothing else may ever be seen.
bool allowed[65536];

void find_text_greys(SDL_Surface* playfield)
{
    SDL_Surface* probe = SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 16, playfield->format->Rmask,
                                              playfield->format->Gmask, playfield->format->Bmask, 0);
    if (!probe) {
        std::puts("fuzz set-up: cannot make a 1x1 surface");
        std::abort();
    }
    Uint16* pixel = static_cast<Uint16*>(probe->pixels);
    Uint16 todo[65536];
    int count = 0;
    allowed[0] = true;
    todo[count++] = 0;
    while (count > 0) {
        const Uint16 from = todo[--count];
        for (Uint32 alpha = 1; alpha <= 255; ++alpha) {
            *pixel = from;
            pixelColor(probe, 0, 0, 0xFFFFFF00 | alpha);
            if (!allowed[*pixel]) {
                allowed[*pixel] = true;
                todo[count++] = *pixel;
            }
        }
    }
    SDL_FreeSurface(probe);
    for (Uint32 colour : TRAIL_COLOUR)
        allowed[SDL_MapRGB(playfield->format, colour >> 24, (colour >> 16) & 0xFF, (colour >> 8) & 0xFF)] = true;
}

SDL_Surface* make_background()
{
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, BACKGROUND_W, BACKGROUND_H, 16, 0, 0, 0, 0);
    if (s)
        boxColor(s, 0, 0, BACKGROUND_W, BACKGROUND_H, 0x203060FF);
    return s;
}

[[noreturn]] void broken(long frame, const char* what)
{
    std::printf("frame %ld: %s\n", frame, what);
    std::fflush(stdout);
    std::abort();
}

// Whether every playfield pixel passes: read directly, four pixels at a time, since every frame
// scans them all and most are black.
template <typename Pass>
bool every_pixel(const SDL_Surface* s, Pass pass)
{
    for (int y = 0; y < s->h; ++y) {
        const Uint8* line = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < s->w; x += 4) {
            uint64_t four;
            std::memcpy(&four, line + 2 * x, sizeof four);
            if (four == 0)
                continue;
            for (int k = 0; k < 4; ++k)
                if (!pass(static_cast<Uint16>(four >> (16 * k))))
                    return false;
        }
    }
    return true;
}

void check(const GameState& was, long frame)
{
    const GameState& g = world.game;
    SDL_Surface* field = world.out.playfield;
    if (g.countdown != COUNTDOWN_IDLE && (g.countdown < 1 || g.countdown > COUNTDOWN_FRAMES))
        broken(frame, "the countdown counter is neither -1 nor 119 down to 1");
    if (g.match_running != 0 && g.match_running != 1)
        broken(frame, "the match-running flag is neither 0 nor 1");
    for (int p = PIM; p <= DRAXEL; ++p) {
        if (g.match_running && g.scheme[p] != SCHEME_NORMAL && g.scheme[p] != SCHEME_ROTATE)
            broken(frame, "a control scheme is not 0 or 1 during a match");
        if (g.x[p] < 0 || g.x[p] > FIELD_LAST_X || g.y[p] < 0 || g.y[p] > FIELD_LAST_Y)
            broken(frame, "a point is off the field and the rally has not restarted");
    }
    // A match frame, or the frame whose countdown step started the match with full lives.
    const bool started = !was.match_running && was.countdown == 1;
    const bool in_match = was.match_running || started;
    bool lost_life = false;
    for (int p = PIM; p <= DRAXEL; ++p) {
        const int32_t before = started ? LIVES_PER_MATCH : was.lives[p];
        const int32_t fell = before - g.lives[p];
        if (!in_match && fell != 0)
            broken(frame, "lives changed outside a match");
        if (in_match && (fell < 0 || fell > 2))
            broken(frame, "lives rose during a match, or fell by more than 2 in a frame");
        lost_life = lost_life || fell > 0;
        if (in_match && g.lost[p] != (g.lives[p] <= 0))
            broken(frame, "a lost flag disagrees with the lives");
    }
    if (in_match && g.match_running == (g.lost[PIM] || g.lost[DRAXEL]))
        broken(frame, "the match did not end exactly when a player had lost");
    if (lost_life) {
        const bool at_start = g.x[PIM] == START_X[PIM] && g.x[DRAXEL] == START_X[DRAXEL] &&
                              g.y[PIM] == START_Y && g.y[DRAXEL] == START_Y &&
                              g.heading[PIM] == RIGHT && g.heading[DRAXEL] == LEFT &&
                              g.turn_memory[PIM] == TURN_NONE && g.turn_memory[DRAXEL] == TURN_NONE;
        if (!at_start)
            broken(frame, "a crash did not put both points back at their starts");
        if (!every_pixel(field, [](Uint16 v) { return v == 0; }))
            broken(frame, "a crash did not wipe the playfield");
    }
    if (!every_pixel(field, [](Uint16 v) { return allowed[v]; }))
        broken(frame, "the playfield holds a colour that is not black, a trail or text white");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    glyphs_init();
    if (!world_open(world, display))
        std::abort();
    world.background = make_background();
    display_start(&display);
    find_text_greys(world.out.playfield);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    world.game = GameState{};
    world_start(world);
    long frame = 0;
    for (size_t at = 0; at + RECORD_BYTES <= size && frame < MAX_FRAMES; at += RECORD_BYTES) {
        const Snapshot s = snapshot_at(data + at);
        for (int i = 0; i < 16; ++i)
            keys[KEYS[i]] = (s.keys >> i) & 1;
        for (int k = 0; k < s.frames && frame < MAX_FRAMES; ++k) {
            ++frame;
            const GameState was = world.game;
            frame_begin(world);
            if (world_input(world, s.buttons | keyboard_read(&keyboard, keys)))
                return 0;  // the quit chord: the game would hand over to the launcher here
            frame_end(world);
            check(was, frame);
        }
    }
    return 0;
}

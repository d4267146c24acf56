// Compares two captures of the game, each the 320x240 screen enlarged k times at an offset (a
// window, or fullscreen centred on black), so a switch of video mode can be checked on what the
// player saw before and after it.
//   views BEFORE kB xB yB AFTER kA xA yA BARS [RRGGBB:MIN ...]
// AFTER must be black around its game, every game pixel a uniform k x k block, and show the
// frame picture exactly as BEFORE did. BARS is "same" (the lives bars as before) or "present"
// (a rally may have passed between the captures: each bar white with at least one marker of its
// player's colour). Each RRGGBB:MIN asks for at least MIN game pixels near that colour inside
// the playfield's window of AFTER, which must also show the background's many colours.
//   views icon SEEN PAINTED
// SEEN (the icon a window offers) has PAINTED's size and pixels.
// Prints what it found; the exit status is 0 only when every check holds.
#include "gfx/layout.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace {

constexpr int SCREEN_W = 320, SCREEN_H = 240;
constexpr int TOLERANCE = 8;  // per channel: the captures pass through the X server's format
constexpr size_t BACKGROUND_COLOURS = 16;

struct View {
    SDL_Surface* s = nullptr;
    int k = 1, x = 0, y = 0;
    View() = default;
    View(const View&) = delete;
    ~View() { SDL_FreeSurface(s); }
    Uint32 at(int px, int py) const  // 0xRRGGBB of a capture pixel
    {
        const Uint8* p = static_cast<const Uint8*>(s->pixels) + py * s->pitch + px * 4;
        Uint32 v;
        std::memcpy(&v, p, sizeof v);
        return v & 0xFFFFFF;
    }
    Uint32 game(int gx, int gy) const { return at(x + gx * k, y + gy * k); }
};

bool load(const char* path, View* v)
{
    SDL_Surface* raw = IMG_Load(path);
    if (!raw) {
        std::printf("FAIL: cannot read %s: %s\n", path, IMG_GetError());
        return false;
    }
    v->s = SDL_CreateRGBSurface(SDL_SWSURFACE, raw->w, raw->h, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    if (!v->s)
        return false;
    SDL_BlitSurface(raw, nullptr, v->s, nullptr);
    SDL_FreeSurface(raw);
    if (v->x < 0 || v->y < 0 || v->k < 1 || v->x + SCREEN_W * v->k > v->s->w ||
        v->y + SCREEN_H * v->k > v->s->h) {
        std::printf("FAIL: %s is %dx%d, too small for the game %d times at (%d, %d)\n", path, v->s->w,
                    v->s->h, v->k, v->x, v->y);
        return false;
    }
    return true;
}

bool near(Uint32 a, Uint32 b)
{
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(d) > TOLERANCE)
            return false;
    }
    return true;
}

bool in_box(int x, int y, const PixelBox& b) { return x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1; }
bool in_bar(int x, int y) { return in_box(x, y, LIVES_BAR[0]) || in_box(x, y, LIVES_BAR[1]); }
// The playfield is blitted whole, so its last columns show just right of the window.
bool in_playfield(int x, int y)
{
    return x >= WINDOW_X && x < WINDOW_X + PLAYFIELD_W && y >= WINDOW_Y && y < WINDOW_Y + WINDOW_H;
}

int failures = 0;
void fail(const std::string& what)
{
    ++failures;
    std::printf("FAIL: %s\n", what.c_str());
}

void check_border(const View& v)
{
    long lit = 0;
    for (int y = 0; y < v.s->h; ++y)
        for (int x = 0; x < v.s->w; ++x) {
            const bool game = x >= v.x && y >= v.y && x < v.x + SCREEN_W * v.k && y < v.y + SCREEN_H * v.k;
            if (!game && v.at(x, y) != 0)
                ++lit;
        }
    if (lit)
        fail(std::to_string(lit) + " pixels around the game are not black");
}

void check_blocks(const View& v)
{
    long broken = 0;
    for (int gy = 0; gy < SCREEN_H; ++gy)
        for (int gx = 0; gx < SCREEN_W; ++gx)
            for (int i = 0; i < v.k * v.k; ++i)
                if (v.at(v.x + gx * v.k + i % v.k, v.y + gy * v.k + i / v.k) != v.game(gx, gy)) {
                    ++broken;
                    break;
                }
    if (broken)
        fail(std::to_string(broken) + " game pixels are not uniform " + std::to_string(v.k) + "x" +
             std::to_string(v.k) + " blocks");
}

void check_frame(const View& before, const View& after, bool bars_same)
{
    long differ = 0;
    int fx = -1, fy = -1;
    for (int y = 0; y < SCREEN_H; ++y)
        for (int x = 0; x < SCREEN_W; ++x) {
            if (in_playfield(x, y) || (!bars_same && in_bar(x, y)))
                continue;
            if (!near(before.game(x, y), after.game(x, y)) && differ++ == 0) {
                fx = x;
                fy = y;
            }
        }
    if (differ) {
        char where[160];
        std::snprintf(where, sizeof where, " (first at (%d, %d): %06X before, %06X after)", fx, fy,
                      before.game(fx, fy), after.game(fx, fy));
        fail(std::to_string(differ) + " pixels of the frame picture and side panels changed" + where);
    }
}

void check_bars(const View& v)
{
    for (int p = 0; p < 2; ++p) {
        const PixelBox& b = LIVES_BAR[p];
        const Uint32 colour = TRAIL_COLOUR[p] >> 8;
        long white = 0, marker = 0;
        for (int y = b.y0; y <= b.y1; ++y)
            for (int x = b.x0; x <= b.x1; ++x) {
                white += near(v.game(x, y), 0xFFFFFF);
                marker += near(v.game(x, y), colour);
            }
        std::printf("lives bar %d: %ld white, %ld marker pixels\n", p, white, marker);
        if (white == 0 || marker < (MARKER_SIZE - 2) * (MARKER_SIZE - 2))
            fail("lives bar " + std::to_string(p) + " is not shown");
    }
}

void check_playfield(const View& v, int argc, char** argv)
{
    std::set<Uint32> seen;
    for (int y = WINDOW_Y; y < WINDOW_Y + WINDOW_H; ++y)
        for (int x = WINDOW_X; x < WINDOW_X + WINDOW_W; ++x)
            seen.insert(v.game(x, y));
    std::printf("the playfield's window shows %zu colours\n", seen.size());
    if (seen.size() < BACKGROUND_COLOURS)
        fail("the background window is missing");
    for (int i = 0; i < argc; ++i) {
        const Uint32 colour = static_cast<Uint32>(std::strtoul(argv[i], nullptr, 16));
        const char* colon = std::strchr(argv[i], ':');
        const long least = colon ? std::atol(colon + 1) : 1;
        long count = 0;
        for (int y = WINDOW_Y; y < WINDOW_Y + WINDOW_H; ++y)
            for (int x = WINDOW_X; x < WINDOW_X + PLAYFIELD_W; ++x)
                count += near(v.game(x, y), colour);
        std::printf("%06X in the playfield: %ld pixels\n", colour, count);
        if (count < least)
            fail("fewer than " + std::to_string(least) + " pixels of " + argv[i]);
    }
}

}  // namespace

int same_icon(const char* seen_path, const char* painted_path)
{
    View seen, painted;
    SDL_Surface* a = IMG_Load(seen_path);
    SDL_Surface* b = IMG_Load(painted_path);
    if (!a || !b) {
        std::printf("FAIL: cannot read %s or %s\n", seen_path, painted_path);
        return 1;
    }
    seen.s = SDL_CreateRGBSurface(SDL_SWSURFACE, a->w, a->h, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    painted.s = SDL_CreateRGBSurface(SDL_SWSURFACE, b->w, b->h, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    SDL_BlitSurface(a, nullptr, seen.s, nullptr);
    SDL_BlitSurface(b, nullptr, painted.s, nullptr);
    SDL_FreeSurface(a);
    SDL_FreeSurface(b);
    if (seen.s->w != painted.s->w || seen.s->h != painted.s->h) {
        std::printf("FAIL: the icon is %dx%d, the painted one %dx%d\n", seen.s->w, seen.s->h,
                    painted.s->w, painted.s->h);
        return 1;
    }
    long differ = 0;
    for (int y = 0; y < seen.s->h; ++y)
        for (int x = 0; x < seen.s->w; ++x)
            differ += !near(seen.at(x, y), painted.at(x, y));
    if (differ) {
        std::printf("FAIL: %ld of the icon's pixels differ from the painted icon\n", differ);
        return 1;
    }
    std::printf("PASS: the window's icon is the painted %dx%d icon\n", seen.s->w, seen.s->h);
    return 0;
}

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "icon") == 0)
        return same_icon(argv[2], argv[3]);
    if (argc < 10) {
        std::fprintf(stderr, "usage: views BEFORE kB xB yB AFTER kA xA yA same|present [RRGGBB:MIN ...]\n");
        return 2;
    }
    View before, after;
    before.k = std::atoi(argv[2]);
    before.x = std::atoi(argv[3]);
    before.y = std::atoi(argv[4]);
    after.k = std::atoi(argv[6]);
    after.x = std::atoi(argv[7]);
    after.y = std::atoi(argv[8]);
    const bool bars_same = std::strcmp(argv[9], "same") == 0;
    if (!load(argv[1], &before) || !load(argv[5], &after))
        return 1;
    check_border(after);
    check_blocks(after);
    check_frame(before, after, bars_same);
    if (!bars_same)
        check_bars(after);
    check_playfield(after, argc - 10, argv + 10);
    if (failures)
        return 1;
    std::printf("PASS: the game %dx at (%d, %d) shows what it showed %dx at (%d, %d)\n", after.k, after.x,
                after.y, before.k, before.x, before.y);
    return 0;
}

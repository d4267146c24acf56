// Reads what a real window showed (a PPM picture of it, as xprobe saves one) the way a player
// would read it, through the game's own drawing:
//   window_check lobby WINDOW.ppm PIM DRAXEL PIM_NORMAL PIM_ROTATE DRAXEL_NORMAL DRAXEL_ROTATE
//                [PIM_STEER DRAXEL_STEER]
//       the window must show the lobby with each player's scheme (none, normal or rotate), these
//       names for their choices, and each player's steering keys along their edge (up, down,
//       left and right as "a,z,x,c", or "none" for the computer's seat; the default keys when
//       not given); prints how many window pixels differ, status 0 when none does
//   window_check extent WINDOW.ppm RRGGBB
//       prints the smallest box of field pixels of that colour: "x0 y0 x1 y1", or "none"
// The game runs without a background picture, so the field shows black where nothing is drawn.
#include "game/frame.h"
#include "game/desktop/labels.h"
#include "game/rules/lobby.h"
#include "game/desktop/pause.h"
#include "game/desktop/score.h"
#include "gfx/font.h"
#include "platform/display.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;

    unsigned at(int x, int y) const
    {
        const unsigned char* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
        return p[0] << 16 | p[1] << 8 | p[2];
    }
};

bool load(const char* path, Picture* p)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int max = 0;
    in >> magic >> p->w >> p->h >> max;
    in.get();
    if (!in || magic != "P6" || max != 255 || p->w < SCREEN_W || p->h < SCREEN_H)
        return false;
    p->rgb.resize(static_cast<size_t>(p->w) * p->h * 3);
    in.read(reinterpret_cast<char*>(p->rgb.data()), static_cast<std::streamsize>(p->rgb.size()));
    return static_cast<bool>(in);
}

// The window's pixel at the middle of a field pixel's block: the screen is enlarged by a whole
// multiple and centred.
struct Field {
    const Picture& window;
    int k, left, top;

    explicit Field(const Picture& w)
        : window(w), k(w.w / SCREEN_W < w.h / SCREEN_H ? w.w / SCREEN_W : w.h / SCREEN_H),
          left((w.w - SCREEN_W * k) / 2), top((w.h - SCREEN_H * k) / 2)
    {
    }
    unsigned at(int x, int y) const
    {
        return window.at(left + (WINDOW_X + x) * k + k / 2, top + (WINDOW_Y + y) * k + k / 2);
    }
};

bool near(unsigned a, unsigned b)
{
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF);
        if (d < -8 || d > 8)
            return false;
    }
    return true;
}

int32_t scheme_named(const char* s)
{
    return std::strcmp(s, "normal") == 0 ? SCHEME_NORMAL : std::strcmp(s, "rotate") == 0 ? SCHEME_ROTATE : SCHEME_NONE;
}

// A player's four steering key names from "a,z,x,c"; false for "none".
bool steer_named(const char* list, std::string names[STEER_KEYS])
{
    if (std::strcmp(list, "none") == 0)
        return false;
    std::string rest = list;
    for (int k = 0; k < STEER_KEYS; ++k) {
        const size_t comma = rest.find(',');
        names[k] = rest.substr(0, comma);
        rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
    }
    return true;
}

int lobby(const Picture& window, char** arg, const char* pim_steer, const char* draxel_steer)
{
    SDL_Surface* field = playfield_create();
    SDL_Surface* screen = SDL_CreateRGBSurface(SDL_SWSURFACE, SCREEN_W, SCREEN_H, 16, 0xF800, 0x07E0, 0x001F, 0);
    if (!field || !screen)
        return 2;
    glyphs_init();
    GameState g;
    g.scheme[PIM] = scheme_named(arg[0]);
    g.scheme[DRAXEL] = scheme_named(arg[1]);
    const ChoiceNames names = {{arg[2], arg[4]}, {arg[3], arg[5]}};
    // What a desktop's lobby frame draws, the score included; with no match played yet, nothing
    // names a key that plays the last match.
    lobby_texts(g, field, &names);
    const int32_t no_wins[2] = {0, 0};
    lobby_score(no_wins, field);
    // The window as the desktop composes it: the field, then the labels along each edge.
    SDL_Rect at = {static_cast<Sint16>(WINDOW_X), static_cast<Sint16>(WINDOW_Y), 0, 0};
    SDL_BlitSurface(field, NULL, screen, &at);
    Labels l;
    l.on = true;
    std::string steer[2][STEER_KEYS];
    const char* lists[2] = {pim_steer, draxel_steer};
    for (int p = PIM; p <= DRAXEL; ++p)
        if (steer_named(lists[p], steer[p]))
            for (int k = 0; k < STEER_KEYS; ++k)
                l.steer[p][k] = steer[p][k].c_str();
    labels_draw(&l, g, screen);
    SDL_PixelFormat* f = screen->format;
    const Field shown(window);
    long differ = 0, lit = 0;
    // The lobby's wipe covers the columns the texts use.
    for (int y = 0; y < WINDOW_H; ++y)
        for (int x = 0; x < 252; ++x) {
            Uint8 r, gr, b;
            SDL_GetRGB(static_cast<const Uint16*>(screen->pixels)[(WINDOW_Y + y) * screen->pitch / 2 + WINDOW_X + x], f,
                       &r, &gr, &b);
            const unsigned want = static_cast<unsigned>(r << 16 | gr << 8 | b);
            lit += want != 0;
            differ += !near(shown.at(x, y), want);
        }
    std::printf("%ld of %ld lit window pixels differ\n", differ, lit);
    SDL_FreeSurface(field);
    SDL_FreeSurface(screen);
    return differ == 0 && lit > 0 ? 0 : 1;
}

int extent(const Picture& window, const char* colour)
{
    const unsigned want = static_cast<unsigned>(std::strtoul(colour, nullptr, 16));
    const Field shown(window);
    int x0 = WINDOW_W, y0 = WINDOW_H, x1 = -1, y1 = -1;
    for (int y = 0; y < WINDOW_H; ++y)
        for (int x = 0; x < WINDOW_W; ++x)
            if (near(shown.at(x, y), want)) {
                x0 = x < x0 ? x : x0, y0 = y < y0 ? y : y0;
                x1 = x > x1 ? x : x1, y1 = y > y1 ? y : y1;
            }
    if (x1 < 0)
        std::puts("none");
    else
        std::printf("%d %d %d %d\n", x0, y0, x1, y1);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    Picture window;
    if (argc < 3 || !load(argv[2], &window)) {
        std::fprintf(stderr, "window_check: no picture of a window at %s\n", argc > 2 ? argv[2] : "(none)");
        return 2;
    }
    if (std::strcmp(argv[1], "lobby") == 0 && (argc == 9 || argc == 11)) {
        if (SDL_Init(SDL_INIT_VIDEO) != 0)
            return 2;
        const int status = lobby(window, argv + 3, argc == 11 ? argv[9] : "a,z,x,c",
                                 argc == 11 ? argv[10] : "up,down,left,right");
        SDL_Quit();
        return status;
    }
    if (std::strcmp(argv[1], "extent") == 0 && argc == 4)
        return extent(window, argv[3]);
    std::fprintf(stderr, "window_check: unknown command\n");
    return 2;
}

// Checks an enlarged picture of the game's screen (a saved frame or a capture of the real
// window) for k x k blocks.
//   blocks same K BIG SMALL...  BIG is one of the SMALL pictures enlarged K times: each of its
//                               pixels a K x K block
//   blocks grid K PICTURE       PICTURE is 320K x 240K and made of uniform K x K blocks
// Prints what it found; the exit status is 0 only when the check holds.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

namespace {

constexpr int SCREEN_W = 320;
constexpr int SCREEN_H = 240;
// A picture with fewer colours than this is too plain to show that anything was enlarged.
constexpr size_t MIN_COLOURS = 8;

struct Picture {
    SDL_Surface* s = nullptr;
    Picture() = default;
    Picture(const Picture&) = delete;
    ~Picture() { SDL_FreeSurface(s); }
    Uint32 at(int x, int y) const
    {
        const Uint8* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
        Uint32 v;
        std::memcpy(&v, p, sizeof v);
        return v & 0xFFFFFF;
    }
};

// Any picture file, as 32-bit pixels, so that pictures from different sources compare.
bool load(const char* path, Picture* p)
{
    SDL_Surface* raw = IMG_Load(path);
    if (!raw) {
        std::printf("FAIL: cannot read %s: %s\n", path, IMG_GetError());
        return false;
    }
    p->s = SDL_CreateRGBSurface(SDL_SWSURFACE, raw->w, raw->h, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    if (!p->s) {
        std::printf("FAIL: no memory for %s\n", path);
        SDL_FreeSurface(raw);
        return false;
    }
    SDL_BlitSurface(raw, nullptr, p->s, nullptr);
    SDL_FreeSurface(raw);
    return true;
}

size_t colours(const Picture& p)
{
    std::set<Uint32> seen;
    for (int y = 0; y < p.s->h; ++y)
        for (int x = 0; x < p.s->w; ++x)
            seen.insert(p.at(x, y));
    return seen.size();
}

bool size_is(const Picture& p, const char* what, int w, int h)
{
    if (p.s->w == w && p.s->h == h)
        return true;
    std::printf("FAIL: %s is %dx%d, not %dx%d\n", what, p.s->w, p.s->h, w, h);
    return false;
}

// How many pixels of big differ from their pixel of small; -1 when the sizes do not fit.
long differing(const Picture& big, const Picture& small, int k)
{
    if (!size_is(small, "the screen", SCREEN_W, SCREEN_H) ||
        !size_is(big, "the window", SCREEN_W * k, SCREEN_H * k))
        return -1;
    long wrong = 0;
    for (int y = 0; y < big.s->h; ++y)
        for (int x = 0; x < big.s->w; ++x)
            if (big.at(x, y) != small.at(x / k, y / k) && wrong++ == 0)
                std::printf("  first difference: window pixel (%d, %d) is %06X, screen pixel (%d, %d) is %06X\n",
                            x, y, big.at(x, y), x / k, y / k, small.at(x / k, y / k));
    return wrong;
}

int same(int k, const char* big_path, char** small_paths, int n)
{
    Picture big;
    if (!load(big_path, &big))
        return 1;
    for (int i = 0; i < n; ++i) {
        Picture small;
        if (!load(small_paths[i], &small))
            return 1;
        const long wrong = differing(big, small, k);
        if (wrong < 0)
            return 1;
        const size_t colours_seen = colours(small);
        if (wrong == 0 && colours_seen >= MIN_COLOURS) {
            std::printf("PASS: every pixel of %s is a %dx%d block of the window (%zu colours)\n",
                        small_paths[i], k, k, colours_seen);
            return 0;
        }
        std::printf("%s: %ld window pixels differ from their screen pixel; %zu colours\n",
                    small_paths[i], wrong, colours_seen);
    }
    std::puts("FAIL: the window is none of the screens enlarged");
    return 1;
}

int grid(int k, const char* path)
{
    Picture p;
    if (!load(path, &p))
        return 1;
    if (!size_is(p, "the window", SCREEN_W * k, SCREEN_H * k))
        return 1;
    long broken = 0;
    for (int by = 0; by < SCREEN_H; ++by)
        for (int bx = 0; bx < SCREEN_W; ++bx) {
            const Uint32 first = p.at(bx * k, by * k);
            bool uniform = true;
            for (int y = 0; y < k && uniform; ++y)
                for (int x = 0; x < k && uniform; ++x)
                    uniform = p.at(bx * k + x, by * k + y) == first;
            if (!uniform && broken++ == 0)
                std::printf("the block of screen pixel (%d, %d) is not one colour\n", bx, by);
        }
    const size_t n = colours(p);
    if (broken || n < MIN_COLOURS) {
        std::printf("FAIL: %ld blocks of more than one colour; the window has %zu colours\n", broken, n);
        return 1;
    }
    std::printf("PASS: the window is %dx%d blocks of one colour each (%zu colours)\n", k, k, n);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const int k = argc >= 3 ? std::atoi(argv[2]) : 0;
    if (argc >= 5 && k >= 1 && std::strcmp(argv[1], "same") == 0)
        return same(k, argv[3], argv + 4, argc - 4);
    if (argc == 4 && k >= 1 && std::strcmp(argv[1], "grid") == 0)
        return grid(k, argv[3]);
    std::puts("usage: blocks same K BIG SMALL... | blocks grid K PICTURE (K at least 1)");
    return 2;
}

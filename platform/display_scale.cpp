// How much larger than the screen the desktop window is, and the copy that enlarges the screen
// into the window's own pixel format, so that showing the window converts nothing.
#include "platform/display.h"

#include <stdint.h>
#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

int fit(int w, int h)
{
    if (w <= 0 || h <= 0)
        return 1;
    const int k = w / SCREEN_W < h / SCREEN_H ? w / SCREEN_W : h / SCREEN_H;
    return k > 1 ? k : 1;
}

// One window pixel's bytes, read from and written to memory as the window holds them.
Uint32 pixel_at(const Uint8* p, int bytes)
{
    switch (bytes) {
    case 1:
        return *p;
    case 2:
        return *reinterpret_cast<const Uint16*>(p);
    case 3:
        return static_cast<Uint32>(p[0]) | static_cast<Uint32>(p[1]) << 8 | static_cast<Uint32>(p[2]) << 16;
    default:
        return *reinterpret_cast<const Uint32*>(p);
    }
}

// A screen row at k times its width, each pixel its window colour k times over.
template <typename Pixel>
void widen(const Uint16* src, int w, int k, const Uint32* colours, Uint8* row)
{
    Pixel* dst = reinterpret_cast<Pixel*>(row);
    for (int x = 0; x < w; ++x) {
        const Pixel v = static_cast<Pixel>(colours[src[x]]);
        for (int i = 0; i < k; ++i)
            *dst++ = v;
    }
}

#if defined(__SSE2__)
// The window's usual case, 4 bytes a pixel at 4 times or more: a pixel's copies four at a time.
template <>
void widen<Uint32>(const Uint16* src, int w, int k, const Uint32* colours, Uint8* row)
{
    if (k < 4) {
        Uint32* dst = reinterpret_cast<Uint32*>(row);
        for (int x = 0; x < w; ++x) {
            const Uint32 v = colours[src[x]];
            for (int i = 0; i < k; ++i)
                *dst++ = v;
        }
        return;
    }
    const int fours = k / 4, rest = k % 4;
    Uint8* dst = row;
    for (int x = 0; x < w; ++x) {
        const Uint32 v = colours[src[x]];
        const __m128i v4 = _mm_set1_epi32(static_cast<int>(v));
        for (int i = 0; i < fours; ++i, dst += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), v4);
        for (int i = 0; i < rest; ++i, dst += 4)
            memcpy(dst, &v, 4);
    }
}
#endif

void widen3(const Uint16* src, int w, int k, const Uint32* colours, Uint8* dst)
{
    for (int x = 0; x < w; ++x) {
        const Uint32 v = colours[src[x]];
        for (int i = 0; i < k; ++i) {
            *dst++ = static_cast<Uint8>(v);
            *dst++ = static_cast<Uint8>(v >> 8);
            *dst++ = static_cast<Uint8>(v >> 16);
        }
    }
}

// One enlarged row, as wide as a 16,384-pixel window of 4 bytes a pixel; wider ones are made in
// place. Aligned for the widest stores.
Uint8 row_buffer[65536] __attribute__((aligned(64)));

// Copies a row of the window that is written once and not read again by this process. Where the
// processor has streaming stores they bypass the cache, as a large memset's do, so the window's
// megabytes are not first read in only to be overwritten.
void copy_row(Uint8* dst, const Uint8* src, size_t n)
{
#if defined(__SSE2__)
    while (n > 0 && (reinterpret_cast<uintptr_t>(dst) & 15) != 0) {
        *dst++ = *src++;
        --n;
    }
    for (; n >= 64; n -= 64, dst += 64, src += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 32));
        const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 48));
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst), a);
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + 16), b);
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + 32), c);
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + 48), e);
    }
#endif
    memcpy(dst, src, n);
}

// Streamed stores must be done before SDL hands the window on.
void rows_done()
{
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

}  // namespace

int display_scale(int desktop_w, int desktop_h)
{
    if (desktop_w <= 0 || desktop_h <= 0)
        return 1;
    return fit(desktop_w - DESKTOP_MARGIN_W, desktop_h - DESKTOP_MARGIN_H);
}

int display_fullscreen_scale(int w, int h) { return fit(w, h); }

bool display_colour_table(const SDL_PixelFormat* screen, const SDL_PixelFormat* window, Uint32* colours)
{
    // Every 16-bit value once, 256 to a row, converted in one go by SDL's own blitters.
    SDL_Surface* all = SDL_CreateRGBSurface(SDL_SWSURFACE, 256, 256, 16, screen->Rmask, screen->Gmask,
                                            screen->Bmask, screen->Amask);
    if (!all)
        return false;
    SDL_LockSurface(all);
    for (int y = 0; y < 256; ++y) {
        Uint16* row = reinterpret_cast<Uint16*>(static_cast<Uint8*>(all->pixels) + y * all->pitch);
        for (int x = 0; x < 256; ++x)
            row[x] = static_cast<Uint16>(y << 8 | x);
    }
    SDL_UnlockSurface(all);
    SDL_PixelFormat to = *window;
    SDL_Surface* converted = SDL_ConvertSurface(all, &to, SDL_SWSURFACE);
    SDL_FreeSurface(all);
    if (!converted)
        return false;
    SDL_LockSurface(converted);
    const int bytes = converted->format->BytesPerPixel;
    for (int y = 0; y < 256; ++y) {
        const Uint8* row = static_cast<const Uint8*>(converted->pixels) + y * converted->pitch;
        for (int x = 0; x < 256; ++x)
            colours[y << 8 | x] = pixel_at(row + x * bytes, bytes);
    }
    SDL_UnlockSurface(converted);
    SDL_FreeSurface(converted);
    return true;
}

void display_blow_up(SDL_Surface* screen, SDL_Surface* window, const Uint32* colours, int k, int left,
                     int top)
{
    if (k < 1 || left < 0 || top < 0)
        return;
    const int bytes = window->format->BytesPerPixel;
    const int w = screen->w < (window->w - left) / k ? screen->w : (window->w - left) / k;
    const int h = screen->h < (window->h - top) / k ? screen->h : (window->h - top) / k;
    if (w <= 0 || h <= 0)
        return;
    const size_t row_bytes = static_cast<size_t>(w) * k * bytes;
    SDL_LockSurface(screen);
    SDL_LockSurface(window);
    const Uint8* src_pixels = static_cast<const Uint8*>(screen->pixels);
    Uint8* dst_pixels = static_cast<Uint8*>(window->pixels) + top * window->pitch + left * bytes;
    for (int y = 0; y < h; ++y) {
        const Uint16* src = reinterpret_cast<const Uint16*>(src_pixels + y * screen->pitch);
        Uint8* first = dst_pixels + y * k * window->pitch;
        // The row is made where the cache keeps it, then streamed into each of the k rows.
        Uint8* made = row_bytes <= sizeof row_buffer ? row_buffer : first;
        switch (bytes) {
        case 1:
            widen<Uint8>(src, w, k, colours, made);
            break;
        case 2:
            widen<Uint16>(src, w, k, colours, made);
            break;
        case 3:
            widen3(src, w, k, colours, made);
            break;
        default:
            widen<Uint32>(src, w, k, colours, made);
            break;
        }
        // The other rows of the block are the same row again.
        for (int r = made == first ? 1 : 0; r < k; ++r)
            copy_row(first + r * window->pitch, made, row_bytes);
    }
    rows_done();
    SDL_UnlockSurface(window);
    SDL_UnlockSurface(screen);
}

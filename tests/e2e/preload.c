/* Test-only preload library for the real executable: removes the pacing so a whole match runs
 * in a moment, saves chosen frames of the screen, and can post a quit event.
 *
 *   KLAVIX_SHOT_DIR      folder for saved screens (BMP)
 *   KLAVIX_SHOT_FRAMES   comma-separated frame numbers (or ranges a-b): frame-<k>.bmp holds what
 *                        frame k finally showed (frames are counted by the per-frame key state
 *                        fetch; frame 0 is start-up and the splash)
 *   KLAVIX_SHOT_FLIPS    comma-separated present numbers (from 1): flip-<n>.bmp
 *   KLAVIX_QUIT_AT_FRAME post SDL_QUIT so that frame k's event drain finds it (k from 1)
 *   KLAVIX_FLIP_LOG      append "<present> <frame> <microseconds>" per present
 *   KLAVIX_FRAME_HASHES  append "<frame> <present> <hash>" per present: a 64-bit FNV-1a hash of
 *                        every pixel's red, green and blue at the game's 5-6-5 precision, so that
 *                        screens of any pixel format compare by what they show, whichever way a
 *                        library widened the game's colours
 *   KLAVIX_HASH_SKIP     semicolon-separated boxes x0,y0,x1,y1 (inclusive screen pixels) that
 *                        the hashes leave out, as if black: what only one of two runs draws there
 *                        does not make their frames differ
 *   KLAVIX_KEEP_PACING   when set, the frame-rate manager and delays run for real
 *   KLAVIX_PAD_COUNT     stands in for SDL's joysticks with this many pads (at most 4), named
 *                        KLAVIX_PAD_NAME (default an Xbox 360 pad's name), 6 axes, 1 hat and
 *                        11 buttons each, whose state comes from
 *   KLAVIX_PAD_SCRIPT    lines "<first frame> <last frame> <pad> <x> <y> <hat> <buttons>": in
 *                        those frames pad (from 0) has stick x and y, the hat bits and the
 *                        buttons (a bit mask, button 0 lowest); other frames hold nothing
 *   KLAVIX_HOLD_KEYS     comma-separated key@first-last (an SDL key code and frame numbers): the
 *                        key state shows the key held in those frames and up in every other, as a
 *                        person at the keyboard would hold it; a key listed more than once is held
 *                        in each of its ranges
 *   KLAVIX_TAPS          comma-separated k:key:SYM:SCANCODE or k:pad:PAD:BUTTON: a press and
 *                        its release (a pad's press alone) go into SDL's queue just before
 *                        frame k's drain, and the key state never shows them held
 *   KLAVIX_EVENTS        comma-separated event@k, each posted so that frame k's event drain finds
 *                        it: esc, m and f11 (a key press and release), lose and gain (the window's
 *                        input focus); k from 2 (the classic SDL's queue loses what is posted
 *                        before its first frame's drain)
 *   KLAVIX_SOUND_LOG     append "open <result>" per Mix_OpenAudio and "<frame> <file> <channel>" per
 *                        sound played on a mixer channel, file being the name of the file the
 *                        chunk was loaded from through SDL_RWFromFile ("?" when unknown)
 */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <SDL.h>
#include <SDL_framerate.h>
#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>

static long flips;
static pthread_t main_thread;

__attribute__((constructor)) static void remember_main_thread(void) { main_thread = pthread_self(); }

static long frames;

static int listed(const char* list, long n)
{
    if (!list)
        return 0;
    const char* p = list;
    while (*p) {
        char* end;
        long a = strtol(p, &end, 10);
        long b = a;
        if (end == p)
            return 0;
        if (*end == '-') {
            p = end + 1;
            b = strtol(p, &end, 10);
        }
        if (n >= a && n <= b)
            return 1;
        p = *end == ',' ? end + 1 : end;
        if (end == p && *p)
            return 0;
    }
    return 0;
}

static void save(SDL_Surface* screen, const char* kind, long n)
{
    const char* dir = getenv("KLAVIX_SHOT_DIR");
    if (!dir)
        return;
    char path[4096];
    snprintf(path, sizeof path, "%s/%s-%ld.bmp", dir, kind, n);
    SDL_SaveBMP(screen, path);
}

/* One pass over the list: with up set, every listed key goes up; then each goes down in its
 * ranges. */
static void hold_keys_pass(Uint8* keys, const char* list, int up)
{
    const char* p = list;
    while (*p) {
        char* end;
        const long key = strtol(p, &end, 10);
        long first = 0, last = -1;
        if (*end == '@') {
            first = strtol(end + 1, &end, 10);
            last = first;
            if (*end == '-')
                last = strtol(end + 1, &end, 10);
        }
        if (end == p || key <= 0 || key >= SDLK_LAST)
            return;
        if (up)
            keys[key] = 0;
        else if (frames >= first && frames <= last)
            keys[key] = 1;
        if (*end != ',')
            return;
        p = end + 1;
    }
}

Uint8* SDL_GetKeyState(int* numkeys)
{
    static Uint8* (*real)(int*);
    if (!real)
        real = (Uint8 * (*)(int*)) dlsym(RTLD_NEXT, "SDL_GetKeyState");
    ++frames;
    Uint8* keys = real(numkeys);
    const char* hold = getenv("KLAVIX_HOLD_KEYS");
    if (keys && hold) {
        hold_keys_pass(keys, hold, 1);
        hold_keys_pass(keys, hold, 0);
    }
    return keys;
}

enum { MAX_SKIP_BOXES = 8 };
static int skip_boxes[MAX_SKIP_BOXES][4];
static int skip_count = -1;

static int skipped(int x, int y)
{
    for (int i = 0; i < skip_count; ++i)
        if (x >= skip_boxes[i][0] && y >= skip_boxes[i][1] && x <= skip_boxes[i][2] && y <= skip_boxes[i][3])
            return 1;
    return 0;
}

static void read_skip_boxes(void)
{
    skip_count = 0;
    const char* p = getenv("KLAVIX_HASH_SKIP");
    int used = 0;
    while (p && skip_count < MAX_SKIP_BOXES &&
           sscanf(p, "%d,%d,%d,%d%n", &skip_boxes[skip_count][0], &skip_boxes[skip_count][1],
                  &skip_boxes[skip_count][2], &skip_boxes[skip_count][3], &used) == 4) {
        ++skip_count;
        p += used;
        p = *p == ';' ? p + 1 : NULL;
    }
}

static unsigned long long screen_hash(SDL_Surface* s)
{
    unsigned long long h = 14695981039346656037ULL;
    if (skip_count < 0)
        read_skip_boxes();
    if (SDL_LockSurface(s) != 0)
        return 0;
    const int bpp = s->format->BytesPerPixel;
    const SDL_PixelFormat* f = s->format;
    static const int drop[3] = {3, 2, 3};
    if (bpp == 4 && f->Rloss == 0 && f->Gloss == 0 && f->Bloss == 0 && skip_count == 0) {
        // Whole bytes of colour: what SDL_GetRGB gives, without a call per pixel, so that
        // runs of tens of thousands of frames hash in their time.
        for (int y = 0; y < s->h; ++y) {
            const Uint32* row = (const Uint32*)((const Uint8*)s->pixels + y * s->pitch);
            for (int x = 0; x < s->w; ++x) {
                const Uint32 v = row[x];
                h = (h ^ (Uint8)(((v & f->Rmask) >> f->Rshift) >> drop[0])) * 1099511628211ULL;
                h = (h ^ (Uint8)(((v & f->Gmask) >> f->Gshift) >> drop[1])) * 1099511628211ULL;
                h = (h ^ (Uint8)(((v & f->Bmask) >> f->Bshift) >> drop[2])) * 1099511628211ULL;
            }
        }
        SDL_UnlockSurface(s);
        return h;
    }
    for (int y = 0; y < s->h; ++y) {
        const Uint8* row = (const Uint8*)s->pixels + y * s->pitch;
        for (int x = 0; x < s->w; ++x) {
            Uint32 v = 0;
            if (!skipped(x, y))
                memcpy(&v, row + x * bpp, bpp);
            Uint8 rgb[3];
            SDL_GetRGB(v, s->format, &rgb[0], &rgb[1], &rgb[2]);
            for (int i = 0; i < 3; ++i)
                h = (h ^ (Uint8)(rgb[i] >> drop[i])) * 1099511628211ULL;
        }
    }
    SDL_UnlockSurface(s);
    return h;
}

int SDL_Flip(SDL_Surface* screen)
{
    static int (*real)(SDL_Surface*);
    if (!real)
        real = (int (*)(SDL_Surface*))dlsym(RTLD_NEXT, "SDL_Flip");
    ++flips;
    if (listed(getenv("KLAVIX_SHOT_FRAMES"), frames))
        save(screen, "frame", frames);
    if (listed(getenv("KLAVIX_SHOT_FLIPS"), flips))
        save(screen, "flip", flips);
    const char* hashes = getenv("KLAVIX_FRAME_HASHES");
    if (hashes) {
        FILE* f = fopen(hashes, "a");
        if (f) {
            fprintf(f, "%ld %ld %016llx\n", frames, flips, screen_hash(screen));
            fclose(f);
        }
    }
    const char* log = getenv("KLAVIX_FLIP_LOG");
    if (log) {
        FILE* f = fopen(log, "a");
        if (f) {
            struct timeval tv;
            gettimeofday(&tv, NULL);
            fprintf(f, "%ld %ld %lld\n", flips, frames, (long long)tv.tv_sec * 1000000 + tv.tv_usec);
            fclose(f);
        }
    }
    return real(screen);
}

/* Posts the taps listed for this frame. */
static void post_taps(const char* list, long frame)
{
    for (const char* p = list; p && *p;) {
        char kind[8] = "";
        long k = 0, a = 0, b = 0;
        int used = 0;
        if (sscanf(p, "%ld:%7[a-z]:%ld:%ld%n", &k, kind, &a, &b, &used) != 4)
            return;
        if (k == frame && strcmp(kind, "key") == 0) {
            SDL_Event e;
            memset(&e, 0, sizeof e);
            e.type = SDL_KEYDOWN;
            e.key.state = SDL_PRESSED;
            e.key.keysym.sym = (SDLKey)a;
            e.key.keysym.scancode = (Uint8)b;
            SDL_PushEvent(&e);
            e.type = SDL_KEYUP;
            e.key.state = SDL_RELEASED;
            SDL_PushEvent(&e);
        } else if (k == frame && strcmp(kind, "pad") == 0) {
            SDL_Event e;
            memset(&e, 0, sizeof e);
            e.type = SDL_JOYBUTTONDOWN;
            e.jbutton.which = (Uint8)a;
            e.jbutton.button = (Uint8)b;
            e.jbutton.state = SDL_PRESSED;
            SDL_PushEvent(&e);
        }
        p += used;
        if (*p != ',')
            return;
        ++p;
    }
}

static void post_key(SDLKey key)
{
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = SDL_KEYDOWN;
    e.key.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
    e.type = e.key.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    SDL_PushEvent(&e);
}

static void post_focus(int gain)
{
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = SDL_ACTIVEEVENT;
    e.active.gain = (Uint8)gain;
    e.active.state = SDL_APPINPUTFOCUS;
    SDL_PushEvent(&e);
}

/* The events listed for frame k, posted once, when frame k's drain begins. */
static void post_events(long k)
{
    const char* p = getenv("KLAVIX_EVENTS");
    while (p && *p) {
        const char* at = strchr(p, '@');
        if (!at)
            return;
        char* end;
        const long frame = strtol(at + 1, &end, 10);
        if (frame == k) {
            const size_t n = (size_t)(at - p);
            if (n == 3 && strncmp(p, "esc", 3) == 0)
                post_key(SDLK_ESCAPE);
            else if (n == 1 && *p == 'm')
                post_key(SDLK_m);
            else if (n == 3 && strncmp(p, "f11", 3) == 0)
                post_key(SDLK_F11);
            else if (n == 4 && strncmp(p, "lose", 4) == 0)
                post_focus(0);
            else if (n == 4 && strncmp(p, "gain", 4) == 0)
                post_focus(1);
        }
        p = *end == ',' ? end + 1 : NULL;
    }
}

/* The quit event goes into SDL's real queue just before frame k's drain takes from it. */
int SDL_PollEvent(SDL_Event* event)
{
    static int (*real)(SDL_Event*);
    static int posted;
    if (!real)
        real = (int (*)(SDL_Event*))dlsym(RTLD_NEXT, "SDL_PollEvent");
    static long tapped_before = -1;
    if (tapped_before != frames) {
        tapped_before = frames;
        post_taps(getenv("KLAVIX_TAPS"), frames + 1);
        post_events(frames + 1);
    }
    const char* quit = getenv("KLAVIX_QUIT_AT_FRAME");
    if (quit && !posted && frames == atol(quit) - 1) {
        SDL_Event e;
        memset(&e, 0, sizeof e);
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
        posted = 1;
    }
    return real(event);
}

Uint32 SDL_framerateDelay(FPSmanager* manager)
{
    static Uint32 (*real)(FPSmanager*);
    if (getenv("KLAVIX_KEEP_PACING")) {
        if (!real)
            real = (Uint32(*)(FPSmanager*))dlsym(RTLD_NEXT, "SDL_framerateDelay");
        return real(manager);
    }
    return 0;
}

/* Only the game's own waits are removed: the sound library's thread keeps its pace. */
void SDL_Delay(Uint32 ms)
{
    static void (*real)(Uint32);
    if (getenv("KLAVIX_KEEP_PACING") || !pthread_equal(pthread_self(), main_thread)) {
        if (!real)
            real = (void (*)(Uint32))dlsym(RTLD_NEXT, "SDL_Delay");
        real(ms);
    }
}

/* Stand-in pads. The frame's pads are read before its key state, so frame k is read while k - 1
 * key states have been fetched. */
enum { MAX_STAND_IN_PADS = 4, MAX_PAD_LINES = 64 };
struct pad_line {
    long first, last;
    int pad, x, y, hat;
    unsigned long buttons;
};
static struct pad_line pad_lines[MAX_PAD_LINES];
static int pad_line_count = -1;
static int stand_in_pads[MAX_STAND_IN_PADS];

static int pad_count(void)
{
    const char* n = getenv("KLAVIX_PAD_COUNT");
    if (!n)
        return -1;
    int count = atoi(n);
    return count < 0 ? 0 : count > MAX_STAND_IN_PADS ? MAX_STAND_IN_PADS : count;
}

static const struct pad_line* pad_now(SDL_Joystick* j)
{
    if (pad_line_count < 0) {
        pad_line_count = 0;
        const char* path = getenv("KLAVIX_PAD_SCRIPT");
        FILE* f = path ? fopen(path, "r") : NULL;
        struct pad_line l;
        while (f && pad_line_count < MAX_PAD_LINES &&
               fscanf(f, "%ld %ld %d %d %d %d %lx", &l.first, &l.last, &l.pad, &l.x, &l.y, &l.hat,
                      &l.buttons) == 7)
            pad_lines[pad_line_count++] = l;
        if (f)
            fclose(f);
    }
    const int pad = (int)((int*)j - stand_in_pads);
    const long frame = frames + 1;
    for (int i = pad_line_count - 1; i >= 0; --i)
        if (pad_lines[i].pad == pad && frame >= pad_lines[i].first && frame <= pad_lines[i].last)
            return &pad_lines[i];
    return NULL;
}

#define PASS(ret, name, args, call)                                     \
    if (pad_count() < 0) {                                              \
        static ret(*real) args;                                         \
        if (!real)                                                      \
            real = (ret(*) args)dlsym(RTLD_NEXT, name);                 \
        return real call;                                               \
    }

int SDL_NumJoysticks(void)
{
    PASS(int, "SDL_NumJoysticks", (void), ());
    return pad_count();
}

const char* SDL_JoystickName(int index)
{
    PASS(const char*, "SDL_JoystickName", (int), (index));
    const char* name = getenv("KLAVIX_PAD_NAME");
    return index < pad_count() ? (name ? name : "Microsoft X-Box 360 pad") : NULL;
}

SDL_Joystick* SDL_JoystickOpen(int index)
{
    PASS(SDL_Joystick*, "SDL_JoystickOpen", (int), (index));
    return index >= 0 && index < pad_count() ? (SDL_Joystick*)&stand_in_pads[index] : NULL;
}

int SDL_JoystickOpened(int index)
{
    PASS(int, "SDL_JoystickOpened", (int), (index));
    return index >= 0 && index < pad_count();
}

int SDL_JoystickNumAxes(SDL_Joystick* j)
{
    PASS(int, "SDL_JoystickNumAxes", (SDL_Joystick*), (j));
    return 6;
}

int SDL_JoystickNumHats(SDL_Joystick* j)
{
    PASS(int, "SDL_JoystickNumHats", (SDL_Joystick*), (j));
    return 1;
}

int SDL_JoystickNumButtons(SDL_Joystick* j)
{
    PASS(int, "SDL_JoystickNumButtons", (SDL_Joystick*), (j));
    return 11;
}

void SDL_JoystickUpdate(void)
{
    if (pad_count() < 0) {
        static void (*real)(void);
        if (!real)
            real = (void (*)(void))dlsym(RTLD_NEXT, "SDL_JoystickUpdate");
        real();
    }
}

int SDL_JoystickEventState(int state)
{
    PASS(int, "SDL_JoystickEventState", (int), (state));
    return state == SDL_QUERY ? SDL_IGNORE : state;
}

Sint16 SDL_JoystickGetAxis(SDL_Joystick* j, int axis)
{
    PASS(Sint16, "SDL_JoystickGetAxis", (SDL_Joystick*, int), (j, axis));
    const struct pad_line* l = pad_now(j);
    return (Sint16)(!l ? 0 : axis == 0 ? l->x : axis == 1 ? l->y : 0);
}

Uint8 SDL_JoystickGetHat(SDL_Joystick* j, int hat)
{
    PASS(Uint8, "SDL_JoystickGetHat", (SDL_Joystick*, int), (j, hat));
    const struct pad_line* l = pad_now(j);
    return (Uint8)(l && hat == 0 ? l->hat : SDL_HAT_CENTERED);
}

Uint8 SDL_JoystickGetButton(SDL_Joystick* j, int button)
{
    PASS(Uint8, "SDL_JoystickGetButton", (SDL_Joystick*, int), (j, button));
    const struct pad_line* l = pad_now(j);
    return (Uint8)(l && button >= 0 && button < 32 && (l->buttons >> button & 1));
}

/* The sound library's calls, seen through their symbols in the game itself: Mix_LoadWAV and
 * Mix_PlayChannel are macros over these in both the classic SDL 1.2's and sdl12-compat's
 * SDL_mixer 1.2. Chunks are opaque here; only their addresses are kept. */
enum { MAX_CHUNKS = 16 };
static struct {
    const void* chunk;
    char file[64];
} chunks[MAX_CHUNKS];
static int chunk_count;
static char last_opened[64] = "?";

static void sound_log(const char* line)
{
    const char* path = getenv("KLAVIX_SOUND_LOG");
    FILE* f = path ? fopen(path, "a") : NULL;
    if (!f)
        return;
    fputs(line, f);
    fclose(f);
}

SDL_RWops* SDL_RWFromFile(const char* file, const char* mode)
{
    static SDL_RWops* (*real)(const char*, const char*);
    if (!real)
        real = (SDL_RWops * (*)(const char*, const char*)) dlsym(RTLD_NEXT, "SDL_RWFromFile");
    const char* base = file ? strrchr(file, '/') : NULL;
    snprintf(last_opened, sizeof last_opened, "%s", base ? base + 1 : file ? file : "?");
    return real(file, mode);
}

int Mix_OpenAudio(int frequency, Uint16 format, int channels, int chunksize)
{
    static int (*real)(int, Uint16, int, int);
    if (!real)
        real = (int (*)(int, Uint16, int, int))dlsym(RTLD_NEXT, "Mix_OpenAudio");
    const int result = real(frequency, format, channels, chunksize);
    char line[32];
    snprintf(line, sizeof line, "open %d\n", result);
    sound_log(line);
    return result;
}

void* Mix_LoadWAV_RW(SDL_RWops* src, int freesrc)
{
    static void* (*real)(SDL_RWops*, int);
    if (!real)
        real = (void* (*)(SDL_RWops*, int))dlsym(RTLD_NEXT, "Mix_LoadWAV_RW");
    void* chunk = real(src, freesrc);
    if (chunk && chunk_count < MAX_CHUNKS) {
        chunks[chunk_count].chunk = chunk;
        snprintf(chunks[chunk_count].file, sizeof chunks[chunk_count].file, "%s", last_opened);
        ++chunk_count;
    }
    return chunk;
}

int Mix_PlayChannelTimed(int channel, void* chunk, int loops, int ticks)
{
    static int (*real)(int, void*, int, int);
    if (!real)
        real = (int (*)(int, void*, int, int))dlsym(RTLD_NEXT, "Mix_PlayChannelTimed");
    const char* file = "?";
    for (int i = 0; i < chunk_count; ++i)
        if (chunks[i].chunk == chunk)
            file = chunks[i].file;
    char line[128];
    snprintf(line, sizeof line, "%ld %s %d\n", frames, file, channel);
    sound_log(line);
    return real(channel, chunk, loops, ticks);
}

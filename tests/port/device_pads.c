/* Test-only preload library for the port in the stand-in device: stands in for a device's pads
 * below sdl12-compat, as SDL 2 joysticks numbered as the device numbers its buttons, axes and
 * hats, so that what the game reads has come through SDL 2's game-controller mappings as on the
 * device. SDL 2's virtual joysticks do it; each pad's GUID is a virtual one, the mapping given
 * for it is the device's own with that GUID.
 *
 *   KLAVIX_DEVICE_PADS        pads separated by ';', each "TYPE AXES BUTTONS HATS [aN=REST]...":
 *                             TYPE (0 to 15) makes each pad's GUID its own, 28 zeros, "76" and
 *                             TYPE in two hex digits; aN=REST an axis's value at rest (a
 *                             trigger's -32768)
 *   KLAVIX_DEVICE_PAD_SCRIPT  lines "<first frame> <last frame> <pad> <input>...", each input
 *                             bN (button N held), aN=V (axis N at V) or hN=V (hat N's bits): in
 *                             those frames pad (from 0) holds them; other frames hold nothing
 *
 * Frame k is the k-th per-frame read of the pads (SDL_JoystickUpdate), which comes before the
 * frame's key state fetch, as the e2e preload counts frames.
 */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { MAX_PADS = 4, MAX_LINES = 64, MAX_INPUTS = 16, MAX_REST = 8, SDL2_INIT_JOYSTICK = 0x200 };

typedef struct {
    uint8_t data[16];
} Guid;

struct input {
    char kind;  /* 'b', 'a' or 'h' */
    int n, value;
};
struct pad {
    int type, axes, buttons, hats, rest_count;
    struct input rest[MAX_REST];
    void* joystick; /* SDL 2's */
};
struct line {
    long first, last;
    int pad, count;
    struct input in[MAX_INPUTS];
};

static struct pad pads[MAX_PADS];
static int pad_count;
static struct line lines[MAX_LINES];
static int line_count;
static long frame;
static int attached;

static struct {
    int (*init)(uint32_t);
    int (*attach)(int, int, int, int);
    void* (*open)(int);
    Guid (*guid)(int);
    int (*axis)(void*, int, int16_t);
    int (*button)(void*, int, uint8_t);
    int (*hat)(void*, int, uint8_t);
} sdl2;

static void fail(const char* what)
{
    fprintf(stderr, "device_pads: %s\n", what);
    exit(3);
}

static int parse_input(const char* token, struct input* in)
{
    in->value = 1;
    in->kind = token[0];
    if (in->kind == 'b')
        return sscanf(token + 1, "%d", &in->n) == 1;
    if (in->kind == 'a' || in->kind == 'h')
        return sscanf(token + 1, "%d=%d", &in->n, &in->value) == 2;
    return 0;
}

static void read_pads(void)
{
    const char* list = getenv("KLAVIX_DEVICE_PADS");
    if (!list)
        return;
    char* copy = strdup(list);
    char* save = NULL;
    for (char* one = strtok_r(copy, ";", &save); one && pad_count < MAX_PADS; one = strtok_r(NULL, ";", &save)) {
        struct pad* p = &pads[pad_count];
        int used = 0;
        if (sscanf(one, "%d %d %d %d%n", &p->type, &p->axes, &p->buttons, &p->hats, &used) != 4)
            fail("a pad is not TYPE AXES BUTTONS HATS");
        char* save_rest = NULL;
        for (char* r = strtok_r(one + used, " ", &save_rest); r && p->rest_count < MAX_REST;
             r = strtok_r(NULL, " ", &save_rest))
            if (!parse_input(r, &p->rest[p->rest_count++]))
                fail("a pad's rest is not aN=V");
        ++pad_count;
    }
    free(copy);

    const char* path = getenv("KLAVIX_DEVICE_PAD_SCRIPT");
    FILE* f = path ? fopen(path, "r") : NULL;
    char text[512];
    while (f && line_count < MAX_LINES && fgets(text, sizeof text, f)) {
        struct line* l = &lines[line_count];
        int used = 0;
        if (sscanf(text, "%ld %ld %d%n", &l->first, &l->last, &l->pad, &used) != 3)
            continue;
        char* save_in = NULL;
        for (char* t = strtok_r(text + used, " \n", &save_in); t && l->count < MAX_INPUTS;
             t = strtok_r(NULL, " \n", &save_in))
            if (!parse_input(t, &l->in[l->count++]))
                fail("a script input is not bN, aN=V or hN=V");
        ++line_count;
    }
    if (f)
        fclose(f);
}

static void set(struct pad* p, const struct input* in)
{
    if (in->kind == 'b')
        sdl2.button(p->joystick, in->n, (uint8_t)in->value);
    else if (in->kind == 'a')
        sdl2.axis(p->joystick, in->n, (int16_t)in->value);
    else
        sdl2.hat(p->joystick, in->n, (uint8_t)in->value);
}

/* The pads attached to SDL 2 before sdl12-compat lists its joysticks. SDL 2 puts each new
 * virtual pad first, so they are attached last to first. */
static void attach(void)
{
    attached = 1;
    read_pads();
    if (pad_count == 0)
        return;
    void* lib = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (!lib)
        lib = dlopen("libSDL2-2.0.so.0", RTLD_NOW);
    if (!lib)
        fail("no SDL 2");
    sdl2.init = (int (*)(uint32_t))dlsym(lib, "SDL_InitSubSystem");
    sdl2.attach = (int (*)(int, int, int, int))dlsym(lib, "SDL_JoystickAttachVirtual");
    sdl2.open = (void* (*)(int))dlsym(lib, "SDL_JoystickOpen");
    sdl2.guid = (Guid(*)(int))dlsym(lib, "SDL_JoystickGetDeviceGUID");
    sdl2.axis = (int (*)(void*, int, int16_t))dlsym(lib, "SDL_JoystickSetVirtualAxis");
    sdl2.button = (int (*)(void*, int, uint8_t))dlsym(lib, "SDL_JoystickSetVirtualButton");
    sdl2.hat = (int (*)(void*, int, uint8_t))dlsym(lib, "SDL_JoystickSetVirtualHat");
    if (!sdl2.init || !sdl2.attach || !sdl2.open || !sdl2.guid || !sdl2.axis || !sdl2.button || !sdl2.hat)
        fail("SDL 2 without virtual joysticks");
    if (sdl2.init(SDL2_INIT_JOYSTICK) != 0)
        fail("SDL 2's joysticks do not start");
    for (int i = pad_count - 1; i >= 0; --i)
        if (sdl2.attach(pads[i].type, pads[i].axes, pads[i].buttons, pads[i].hats) < 0)
            fail("a virtual pad was not attached");
    for (int i = 0; i < pad_count; ++i) {
        if (sdl2.guid(i).data[15] != pads[i].type)
            fail("SDL 2 lists the pads in another order");
        pads[i].joystick = sdl2.open(i);
        if (!pads[i].joystick)
            fail("a virtual pad does not open");
        for (int r = 0; r < pads[i].rest_count; ++r)
            set(&pads[i], &pads[i].rest[r]);
    }
}

#define NEXT(ret, name, args) \
    static ret(*real) args;   \
    if (!real)                \
        real = (ret(*) args)dlsym(RTLD_NEXT, name);

int SDL_Init(uint32_t flags)
{
    NEXT(int, "SDL_Init", (uint32_t));
    if ((flags & SDL2_INIT_JOYSTICK) && !attached)
        attach();
    return real(flags);
}

int SDL_InitSubSystem(uint32_t flags)
{
    NEXT(int, "SDL_InitSubSystem", (uint32_t));
    if ((flags & SDL2_INIT_JOYSTICK) && !attached)
        attach();
    return real(flags);
}

void SDL_JoystickUpdate(void)
{
    NEXT(void, "SDL_JoystickUpdate", (void));
    ++frame;
    for (int i = 0; i < pad_count; ++i) {
        struct pad* p = &pads[i];
        for (int b = 0; b < p->buttons; ++b)
            sdl2.button(p->joystick, b, 0);
        for (int a = 0; a < p->axes; ++a)
            sdl2.axis(p->joystick, a, 0);
        for (int h = 0; h < p->hats; ++h)
            sdl2.hat(p->joystick, h, 0);
        for (int r = 0; r < p->rest_count; ++r)
            set(p, &p->rest[r]);
    }
    for (int l = 0; l < line_count; ++l)
        if (frame >= lines[l].first && frame <= lines[l].last && lines[l].pad >= 0 && lines[l].pad < pad_count)
            for (int k = 0; k < lines[l].count; ++k)
                set(&pads[lines[l].pad], &lines[l].in[k]);
    real();
}

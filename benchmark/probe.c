/* Measuring preload library for the real executable: removes the pacing (unless asked to keep
 * it) and logs, at every present, the main thread's CPU time and the wall clock; samples the
 * resident memory every few frames. The log is written when SDL shuts down, which the game does
 * just before it hands over to the launcher, so nothing is lost to the exec.
 *
 *   KLAVIX_PROBE_LOG     file for the log (nothing is logged without it)
 *   KLAVIX_RSS_EVERY     sample the resident memory every this many frames (default 100)
 *   KLAVIX_KEEP_PACING   when set, the frame-rate manager and the delays run for real
 *
 * Frames are counted by the per-frame key state fetch; frame 0 is start-up and the splash.
 * Log lines:
 *   P <present> <frame> <cpu ns> <wall ns before the wait> <wall ns after the wait>
 *   R <frame> <resident KiB>
 *   Q <frames> <presents> <peak resident KiB> <the probe's own tables in KiB>
 * P lines stop after the first MAX_PRESENTS presents; the Q line counts them all.
 * The probe allocates nothing: its records live in fixed tables, touched whole at load time so
 * that their pages are resident from the start and the samples stay flat unless the game grows. */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <SDL.h>
#include <SDL_framerate.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "write_all.h"

enum { MAX_PRESENTS = 1 << 16, MAX_RSS_SAMPLES = 1 << 14 };

struct present {
    long frame;
    long long cpu_ns, before_ns, after_ns;
};
struct rss_sample {
    long frame;
    long kib;
};

static struct present presents[MAX_PRESENTS];
static long present_count;
static struct rss_sample samples[MAX_RSS_SAMPLES];
static long sample_count;
static long frames;
static pthread_t main_thread;
static int keep_pacing;
static long rss_every = 100;
static long page_kib;

__attribute__((constructor)) static void probe_start(void)
{
    main_thread = pthread_self();
    keep_pacing = getenv("KLAVIX_KEEP_PACING") != NULL;
    const char* every = getenv("KLAVIX_RSS_EVERY");
    if (every && atol(every) > 0)
        rss_every = atol(every);
    page_kib = sysconf(_SC_PAGESIZE) / 1024;
    memset(presents, 1, sizeof presents);
    memset(samples, 1, sizeof samples);
}

static long long clock_ns(clockid_t id)
{
    struct timespec t;
    clock_gettime(id, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

/* Reads a /proc file into text, NUL-ended, without stdio so that nothing is allocated. */
static int read_proc(const char* path, char* text, size_t size)
{
    int fd = open(path, O_RDONLY);
    if (fd < 0)
        return 0;
    ssize_t n = read(fd, text, size - 1);
    close(fd);
    if (n <= 0)
        return 0;
    text[n] = '\0';
    return 1;
}

/* Resident set size. */
static long resident_kib(void)
{
    char text[128];
    if (!read_proc("/proc/self/statm", text, sizeof text))
        return -1;
    const char* p = strchr(text, ' ');
    return p ? atol(p + 1) * page_kib : -1;
}

/* The peak resident set size (VmHWM), counted as the samples are. */
static long peak_kib(void)
{
    char text[4096];
    if (!read_proc("/proc/self/status", text, sizeof text))
        return -1;
    const char* p = strstr(text, "VmHWM:");
    return p ? atol(p + 6) : -1;
}

#define REAL(ret, name, args) \
    static ret(*real) args;   \
    if (!real)                \
        real = (ret(*) args)dlsym(RTLD_NEXT, name)

Uint8* SDL_GetKeyState(int* numkeys)
{
    REAL(Uint8*, "SDL_GetKeyState", (int*));
    ++frames;
    if (frames % rss_every == 0 && sample_count < MAX_RSS_SAMPLES) {
        samples[sample_count].frame = frames;
        samples[sample_count].kib = resident_kib();
        ++sample_count;
    }
    return real(numkeys);
}

/* The present's first half: its CPU time is taken before the wait, its wall time after it, when
 * the frame is shown. */
Uint32 SDL_framerateDelay(FPSmanager* manager)
{
    REAL(Uint32, "SDL_framerateDelay", (FPSmanager*));
    const long long cpu = clock_ns(CLOCK_THREAD_CPUTIME_ID);
    const long long before = clock_ns(CLOCK_MONOTONIC);
    Uint32 waited = keep_pacing ? real(manager) : 0;
    if (present_count < MAX_PRESENTS) {
        struct present* p = &presents[present_count];
        p->frame = frames;
        p->cpu_ns = cpu;
        p->before_ns = before;
        p->after_ns = clock_ns(CLOCK_MONOTONIC);
    }
    ++present_count;
    return waited;
}

/* Only the game's own waits are removed: the sound library's thread keeps its pace. */
void SDL_Delay(Uint32 ms)
{
    REAL(void, "SDL_Delay", (Uint32));
    if (keep_pacing || !pthread_equal(pthread_self(), main_thread))
        real(ms);
}

/* Written with plain writes from a buffer on the stack, so even this allocates nothing. */
static void write_log(void)
{
    const char* path = getenv("KLAVIX_PROBE_LOG");
    if (!path)
        return;
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    char line[160];
    long kept = present_count < MAX_PRESENTS ? present_count : MAX_PRESENTS;
    for (long i = 0; i < kept; ++i) {
        snprintf(line, sizeof line, "P %ld %ld %lld %lld %lld\n", i + 1, presents[i].frame,
                 presents[i].cpu_ns, presents[i].before_ns, presents[i].after_ns);
        write_all(fd, line);
    }
    for (long i = 0; i < sample_count; ++i) {
        snprintf(line, sizeof line, "R %ld %ld\n", samples[i].frame, samples[i].kib);
        write_all(fd, line);
    }
    snprintf(line, sizeof line, "Q %ld %ld %ld %ld\n", frames, present_count, peak_kib(),
             (long)((sizeof presents + sizeof samples) / 1024));
    write_all(fd, line);
    close(fd);
}

void SDL_Quit(void)
{
    REAL(void, "SDL_Quit", (void));
    write_log();
    real();
}

// Screen layers. Whatever must stay on screen outside the window is drawn twice with a present
// between, once into each display buffer; only the window is redrawn every frame.
#include "gfx/layers.h"

#include "platform/display.h"

#include <SDL_gfxPrimitives.h>
#include <SDL_image.h>
#include <stdio.h>

// Stops the build unless the built-in pictures cover the screen exactly.
typedef char pictures_cover_the_screen[PICTURE_W == SCREEN_W && PICTURE_H == SCREEN_H ? 1 : -1];

namespace {

// A fixed start-up line: the handheld's tools look for these exact words, so they never change.
const char* const BACKGROUND_FAILED = "failed to load background.png - ignoring";

const Uint32 SPLASH_HOLD_MS = 2000;
const int FADE_STEPS = 20;
const Uint32 FADE_ALPHA_STEP = 8;  // black at alpha 0, 8, ..., 152

const Uint32 BAR_COLOUR = 0xFFFFFFFF;
const Uint32 MARKER_OUTLINE = 0x000000FF;

// One player's side panel: the bar, and where the markers start and which way they run.
// Each row begins at the end of the bar on that player's left as they face the screen.
struct Panel {
    PixelBox bar;
    int first_y;
    int step_y;
};

const Panel PANELS[2] = {
    {LIVES_BAR[0], LIVES_BAR[0].y0, MARKER_PITCH},
    {LIVES_BAR[1], LIVES_BAR[1].y1 - (MARKER_SIZE - 1), -MARKER_PITCH},
};

// Drift along one side: turn at the ends, then step. Both tests are strict, so an offset equal
// to the far end does not turn yet; that keeps each end on screen for three frames.
void drift_axis(float& pos, float& step, int size, int window)
{
    if (size <= window)
        return;
    if (static_cast<float>(size - window) < pos || static_cast<double>(pos) < 0.1)
        step = -step;
    pos += step;
}

void fill_window_black(SDL_Surface* screen)
{
    SDL_Rect r = {WINDOW_X, WINDOW_Y, WINDOW_W, WINDOW_H};
    SDL_FillRect(screen, &r, 0);
}

// Screen columns that show the playfield's last columns, right of the background window.
const SDL_Rect WINDOW_MARGIN = {WINDOW_X + WINDOW_W, WINDOW_Y, PLAYFIELD_W - WINDOW_W, WINDOW_H};

void panels_pass(SDL_Surface* screen, const int32_t lives[2], SDL_Surface* frame,
                 const unsigned trail[2])
{
    if (frame) {
        SDL_Rect from = WINDOW_MARGIN;
        SDL_Rect to = WINDOW_MARGIN;
        SDL_UpperBlit(frame, &from, screen, &to);
    }
    for (int player = 0; player < 2; ++player) {
        const Panel& p = PANELS[player];
        boxColor(screen, p.bar.x0, p.bar.y0, p.bar.x1, p.bar.y1, BAR_COLOUR);
    }
    for (int player = 0; player < 2; ++player) {
        const Panel& p = PANELS[player];
        const int x = p.bar.x0;
        const int32_t markers = lives[player] > PANEL_MARKERS_MOST ? PANEL_MARKERS_MOST : lives[player];
        for (int32_t i = 0; i < markers; ++i) {
            const int y = p.first_y + p.step_y * static_cast<int>(i);
            rectangleColor(screen, x, y, x + MARKER_SIZE - 1, y + MARKER_SIZE - 1, MARKER_OUTLINE);
            boxColor(screen, x + 1, y + 1, x + MARKER_SIZE - 2, y + MARKER_SIZE - 2, trail[player]);
        }
    }
}

}  // namespace

SDL_Surface* background_load(const char* path)
{
    SDL_Surface* picture = IMG_Load(path);
    // Offsets beyond MAX_DRIFT would wrap in the window's source rectangle and show the wrong
    // part of the picture, or none; such a picture is not used at all.
    if (!picture || picture->w - WINDOW_W > MAX_DRIFT || picture->h - WINDOW_H > MAX_DRIFT) {
        puts(BACKGROUND_FAILED);
        SDL_FreeSurface(picture);
        return NULL;
    }
    // Converted once to the screen's depth, so the blit every frame copies like pixels.
    SDL_Surface* background = SDL_CreateRGBSurface(SDL_HWSURFACE, picture->w, picture->h, 16, 0, 0, 0, 0);
    if (!background) {
        puts(BACKGROUND_FAILED);
        SDL_FreeSurface(picture);
        return NULL;
    }
    SDL_UpperBlit(picture, NULL, background, NULL);
    SDL_FreeSurface(picture);
    return background;
}

void splash_sequence(Display* d, SDL_Surface* splash)
{
    for (int buffer = 0; buffer < 2; ++buffer) {
        SDL_UpperBlit(splash, NULL, d->screen, NULL);  // refused for a null splash
        display_present(d);
    }
    SDL_Delay(SPLASH_HOLD_MS);
    // Each step blends onto what its buffer holds; the buffers take turns, so each darkens.
    for (int step = 0; step < FADE_STEPS; ++step) {
        boxColor(d->screen, 0, 0, SCREEN_W, SCREEN_H, FADE_ALPHA_STEP * static_cast<Uint32>(step));
        display_present(d);
    }
}

void base_layer(Display* d, SDL_Surface* frame)
{
    SDL_UpperBlit(frame, NULL, d->screen, NULL);
}

SDL_Rect drift_step(Drift& drift, int w, int h)
{
    drift_axis(drift.x, drift.step_x, w, WINDOW_W);
    drift_axis(drift.y, drift.step_y, h, WINDOW_H);
    // Truncation toward zero; the offsets never go below 0.
    SDL_Rect source;
    source.x = static_cast<Sint16>(static_cast<int>(drift.x));
    source.y = static_cast<Sint16>(static_cast<int>(drift.y));
    source.w = WINDOW_W;
    source.h = WINDOW_H;
    return source;
}

namespace {

void background_at(Display* d, SDL_Surface* background, SDL_Rect source, SDL_Rect* window)
{
    // A picture no larger than the window is clipped by the blit; black fills the rest.
    if (source.x + WINDOW_W > background->w || source.y + WINDOW_H > background->h)
        fill_window_black(d->screen);
    SDL_UpperBlit(background, &source, d->screen, window);
}

}  // namespace

void background_window(Display* d, SDL_Surface* background, Drift& drift, SDL_Rect* window)
{
    if (!background) {
        fill_window_black(d->screen);
        return;
    }
    background_at(d, background, drift_step(drift, background->w, background->h), window);
}

void background_still(Display* d, SDL_Surface* background, const Drift& drift, SDL_Rect* window)
{
    if (!background) {
        fill_window_black(d->screen);
        return;
    }
    // The same truncation as drift_step, of the offsets it left behind.
    SDL_Rect source;
    source.x = static_cast<Sint16>(static_cast<int>(drift.x));
    source.y = static_cast<Sint16>(static_cast<int>(drift.y));
    source.w = WINDOW_W;
    source.h = WINDOW_H;
    background_at(d, background, source, window);
}

void side_panels(Display* d, const int32_t lives[2], SDL_Surface* frame, const unsigned trail[2])
{
    if (!d || !d->screen)
        return;
    panels_pass(d->screen, lives, frame, trail);
    display_present(d);
    panels_pass(d->screen, lives, frame, trail);
    display_present(d);
}

// Sound effect synthesis in the music's chip style. Plain arithmetic only (no maths library), so
// the bytes do not depend on the platform's libm.
#include "tools/sound_effects.h"

#include <algorithm>
#include <cstddef>

namespace {

constexpr double RATE = EFFECT_RATE;

size_t samples_for(double seconds) { return static_cast<size_t>(seconds * RATE); }

// One cycle of a sine shape from two parabolas.
double sine_shape(double phase)
{
    const double p = phase - static_cast<int>(phase);
    return p < 0.5 ? 8 * p * (1 - 2 * p) : -8 * (p - 0.5) * (2 - 2 * p);
}

double triangle_wave(double phase)
{
    const double p = phase - static_cast<int>(phase);
    return p < 0.5 ? 4 * p - 1 : 3 - 4 * p;
}

// White noise in [-1, 1] from a fixed linear congruential stream.
struct Noise {
    uint32_t state;
    double next()
    {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / 8388608.0 - 1;
    }
};

// Short fades at both ends, so that no effect starts or stops with a click.
void fade_ends(std::vector<double>& v)
{
    const size_t fade = std::min(samples_for(0.004), v.size() / 2);
    for (size_t i = 0; i < fade; ++i) {
        const double k = double(i) / fade;
        v[i] *= k;
        v[v.size() - 1 - i] *= k;
    }
}

// Scales the loudest sample to EFFECT_PEAK.
std::vector<int16_t> to_samples(std::vector<double> v)
{
    fade_ends(v);
    double peak = 0;
    for (double x : v)
        peak = std::max(peak, x < 0 ? -x : x);
    std::vector<int16_t> out(v.size(), 0);
    if (peak <= 0)
        return out;
    for (size_t i = 0; i < v.size(); ++i) {
        const double s = v[i] / peak * EFFECT_PEAK;
        out[i] = static_cast<int16_t>(s < 0 ? s - 0.5 : s + 0.5);
    }
    return out;
}

// A crash: a burst of darkened noise over a thump that falls from 160 Hz toward 40 Hz, gone in
// under half a second so that it never hides the next rally's start.
std::vector<int16_t> crash()
{
    std::vector<double> v(samples_for(0.42));
    Noise noise{0xC4A5u};
    double dark = 0, phase = 0, pitch = 160, rattle = 1, body = 1;
    for (size_t i = 0; i < v.size(); ++i) {
        dark += 0.3 * (noise.next() - dark);  // one-pole low pass: a crunch rather than a hiss
        v[i] = 0.9 * rattle * dark + 0.6 * body * sine_shape(phase);
        phase += pitch / RATE;
        pitch = 40 + (pitch - 40) * 0.9996;
        rattle *= 0.99955;
        body *= 0.99970;
    }
    return to_samples(v);
}

// A countdown step: a short, bright beep, the same for each of 3, 2 and 1.
std::vector<int16_t> countdown()
{
    std::vector<double> v(samples_for(0.14));
    constexpr double PITCH = 880;  // A5
    double phase = 0, loud = 1;
    for (size_t i = 0; i < v.size(); ++i) {
        v[i] = loud * (0.7 * sine_shape(phase) + 0.3 * sine_shape(3 * phase));
        phase += PITCH / RATE;
        if (i > samples_for(0.05))
            loud *= 0.9985;
    }
    return to_samples(v);
}

// A match's end: a rising C major arpeggio with its octave held. It waits for a crash's burst
// to pass first, since the last crash of a match ends it in the same frame.
std::vector<int16_t> match_over()
{
    struct Note {
        double pitch;
        double seconds;
    };
    constexpr double LEAD_IN = 0.22;
    constexpr Note NOTES[] = {{523.25, 0.10}, {659.26, 0.10}, {783.99, 0.10}, {1046.50, 0.55}};
    std::vector<double> v(samples_for(LEAD_IN), 0.0);
    for (const Note& n : NOTES) {
        double phase = 0, loud = 1;
        const size_t length = samples_for(n.seconds);
        for (size_t i = 0; i < length; ++i) {
            // A pulse of a quarter's width softened by a triangle, as the music's lead.
            const double p = phase - static_cast<int>(phase);
            const double pulse = p < 0.25 ? 0.75 : -0.25;
            double s = loud * (0.55 * pulse / 0.75 + 0.45 * triangle_wave(phase));
            // Each note begins and stops short of the next without a click.
            const size_t edge = samples_for(0.004), to_end = length - i;
            if (i < edge)
                s *= double(i) / edge;
            if (to_end < edge)
                s *= double(to_end) / edge;
            v.push_back(s);
            phase += n.pitch / RATE;
            loud *= 0.99988;
        }
    }
    return to_samples(v);
}

}  // namespace

std::vector<SoundEffect> sound_effects()
{
    return {{"crash.wav", crash()}, {"countdown.wav", countdown()}, {"match_over.wav", match_over()}};
}

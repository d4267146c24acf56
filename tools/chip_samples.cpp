// Instrument synthesis: plucked single-cycle waves for the tones, one-shot drums. Plain arithmetic
// only (no maths library), so the bytes do not depend on the platform's libm.
#include "tools/chip_samples.h"

#include <algorithm>
#include <cstdint>

namespace {

// A tone is a run of single cycles whose loudness falls from full to a sustain level, then the
// last cycle loops for as long as the note is held: a pluck without any effect in the score.
struct Pluck {
    const char* name;
    int cycle;           // samples per cycle: 32 sounds two octaves above the note, 64 one
    int cycles;          // cycles in the falling part
    double fall;         // loudness kept from one cycle to the next above the sustain
    double sustain;      // loudness of the looped cycle
    double duty_start;   // pulse width at the attack...
    double duty_end;     // ...and in the held cycle
    double triangle;     // share of triangle wave mixed into the pulse
    int volume;          // 0-64
};

constexpr Pluck LEAD = {"lead", 32, 48, 0.93, 0.50, 0.50, 0.25, 0.0, 48};
constexpr Pluck BASS = {"bass", 64, 24, 0.90, 0.55, 0.50, 0.50, 0.6, 60};
constexpr Pluck CHORD = {"chord", 32, 20, 0.85, 0.35, 0.50, 0.50, 0.0, 26};

constexpr double FULL_SCALE = 120;  // a little under 127, so no sample clips

int8_t to_s8(double v)
{
    return static_cast<int8_t>(std::clamp(static_cast<int>(v * FULL_SCALE), -127, 127));
}

double triangle_wave(double phase) { return phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase; }

// One cycle of a sine shape from two parabolas; enough for a drum's body.
double sine_shape(double phase)
{
    const double p = phase - static_cast<int>(phase);
    return p < 0.5 ? 8 * p * (1 - 2 * p) : -8 * (p - 0.5) * (2 - 2 * p);
}

ModSample pluck(const Pluck& p)
{
    ModSample s{p.name, {}, p.volume, -1};
    double level = 1;
    for (int c = 0; c <= p.cycles; ++c) {
        const bool held = c == p.cycles;
        const double t = double(c) / p.cycles;
        const double duty = held ? p.duty_end : p.duty_start + (p.duty_end - p.duty_start) * t;
        const double loudness = held ? p.sustain : p.sustain + (1 - p.sustain) * level;
        if (held)
            s.loop_start = static_cast<int>(s.data.size());
        for (int i = 0; i < p.cycle; ++i) {
            const double phase = double(i) / p.cycle;
            // High and low levels balanced around zero whatever the width, so a narrow pulse
            // carries no offset into the mix; the larger one reaches full scale.
            const double pulse = (phase < duty ? 1 - duty : -duty) / std::max(duty, 1 - duty);
            s.data.push_back(to_s8(loudness * ((1 - p.triangle) * pulse + p.triangle * triangle_wave(phase))));
        }
        level *= p.fall;
    }
    return s;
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

// One-shot drums: the first two bytes stay 0, since some players loop that word after the end.
ModSample one_shot(const char* name, int volume, double seconds, double rate)
{
    ModSample s{name, std::vector<int8_t>(static_cast<size_t>(seconds * rate) & ~size_t(1), 0), volume, -1};
    return s;
}

ModSample kick(double rate)
{
    ModSample s = one_shot("kick", 64, 0.20, rate);
    double phase = 0, pitch = 170, loud = 1;
    for (size_t i = 2; i < s.data.size(); ++i) {
        s.data[i] = to_s8(loud * sine_shape(phase));
        phase += pitch / rate;
        pitch = 45 + (pitch - 45) * 0.9965;  // the thump falls from 170 Hz toward 45 Hz
        loud *= 0.9992;
    }
    return s;
}

ModSample snare(double rate)
{
    ModSample s = one_shot("snare", 56, 0.16, rate);
    Noise noise{0x5EA7u};
    double phase = 0, rattle = 1, body = 1;
    for (size_t i = 2; i < s.data.size(); ++i) {
        s.data[i] = to_s8(0.65 * rattle * noise.next() + 0.45 * body * sine_shape(phase));
        phase += 190 / rate;
        rattle *= 0.9975;
        body *= 0.9950;
    }
    return s;
}

ModSample hat(double rate)
{
    ModSample s = one_shot("hat", 34, 0.05, rate);
    Noise noise{0x4A7u};
    double previous = 0, loud = 1;
    for (size_t i = 2; i < s.data.size(); ++i) {
        // The difference of successive noise values keeps only the hiss.
        const double n = noise.next();
        s.data[i] = to_s8(0.5 * loud * (n - previous));
        previous = n;
        loud *= 0.9960;
    }
    return s;
}

}  // namespace

std::vector<ModSample> chip_samples()
{
    return {pluck(LEAD), pluck(BASS), pluck(CHORD), kick(mod_rate(DRUM_NOTE)), snare(mod_rate(DRUM_NOTE)),
            hat(mod_rate(HAT_NOTE))};
}

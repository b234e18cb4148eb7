#pragma once

#include "Compressor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zuvo::test
{
// The core runs at twice a 48 kHz host rate.
constexpr double kRate = 96000.0;

// Input knob position at which the input gain is exactly 1 (threshold −26, offset 2).
constexpr float kUnityInputDb = 28.0f;

inline double dbToGain (double db)
{
    return std::pow (10.0, db / 20.0);
}
inline double gainToDb (double gain)
{
    return 20.0 * std::log10 (gain);
}

inline int samplesFor (double seconds)
{
    return static_cast<int> (std::lround (seconds * kRate));
}

inline zuvocomp::Params makeParams (int ratio = 0, float inputDb = kUnityInputDb, bool autoTrim = false)
{
    zuvocomp::Params p;
    p.inputDb = inputDb;
    p.outputDb = 0.0f;
    p.attackUs = 200.0f;
    p.releaseMs = 300.0f;
    p.ratio = ratio;
    p.autoTrim = autoTrim;
    return p;
}

/** Prepared, parameterised and reset the way the processor does it, with the gains
    snapped to their targets so a test starts from a settled state. */
inline void start (zuvocomp::Compressor& c, const zuvocomp::Params& p, double rate = kRate)
{
    c.prepare (rate);
    c.setParams (p);
    c.reset();
}

/** A square wave of the given peak level: its peak detector sees a constant level. */
inline std::vector<float> square (double peakDb, int numSamples, int halfPeriod = 240)
{
    std::vector<float> x (static_cast<size_t> (numSamples));
    const auto a = static_cast<float> (dbToGain (peakDb));
    for (int i = 0; i < numSamples; ++i)
        x[static_cast<size_t> (i)] = ((i / halfPeriod) % 2 == 0) ? a : -a;
    return x;
}

inline std::vector<float> sine (double amplitude, double hz, int numSamples)
{
    std::vector<float> x (static_cast<size_t> (numSamples));
    for (int i = 0; i < numSamples; ++i)
        x[static_cast<size_t> (i)] =
            static_cast<float> (amplitude * std::sin (2.0 * 3.14159265358979323846 * hz * i / kRate));
    return x;
}

/** Programme-like material: two tones, a 10 Hz bursty noise and a slow swell, so the
    gain cell attacks, releases, sits in the knee and builds fatigue. */
inline std::vector<float> programme (int numSamples, double level, std::uint32_t seed)
{
    std::vector<float> x (static_cast<size_t> (numSamples));
    std::uint32_t state = seed;
    for (int i = 0; i < numSamples; ++i)
    {
        state = state * 1664525u + 1013904223u;
        const double noise = static_cast<double> (state >> 8) / 8388608.0 - 1.0;
        const double t = i / kRate;
        const double burst = std::exp (-std::fmod (t, 0.1) * 30.0);
        const double swell = 0.5 + 0.5 * std::sin (2.0 * 3.14159265358979 * 0.4 * t);
        const double tone =
            std::sin (2.0 * 3.14159265358979 * 97.0 * t) + 0.4 * std::sin (2.0 * 3.14159265358979 * 2310.0 * t);
        x[static_cast<size_t> (i)] = static_cast<float> (level * swell * (0.5 * tone + 0.6 * noise * burst));
    }
    return x;
}

/** White noise, uniform in ±level, from the seed. */
inline std::vector<float> whiteNoise (int numSamples, double level, std::uint32_t seed)
{
    std::vector<float> x (static_cast<size_t> (numSamples));
    for (auto& v : x)
    {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float> (level * (static_cast<double> (seed >> 8) / 8388608.0 - 1.0));
    }
    return x;
}

/** Feeds a constant-level square wave for the given time, in blocks like the processor. */
inline void driveWithSquare (zuvocomp::Compressor& c, double peakDb, double seconds, bool stereo = true)
{
    constexpr int block = 1024;
    auto left = square (peakDb, block);
    auto right = left;
    for (int done = 0, total = samplesFor (seconds); done < total; done += block)
    {
        auto l = left, r = right;
        c.process (l.data(), stereo ? r.data() : nullptr, std::min (block, total - done));
    }
}

inline void feedSilence (zuvocomp::Compressor& c, double seconds)
{
    constexpr int block = 1024;
    std::vector<float> l (block), r (block);
    for (int done = 0, total = samplesFor (seconds); done < total; done += block)
    {
        std::fill (l.begin(), l.end(), 0.0f);
        std::fill (r.begin(), r.end(), 0.0f);
        c.process (l.data(), r.data(), std::min (block, total - done));
    }
}

inline double rms (const std::vector<float>& x, size_t from = 0)
{
    double sum = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        sum += static_cast<double> (x[i]) * x[i];
    return std::sqrt (sum / static_cast<double> (x.size() - from));
}

/** Effective time constant, in seconds, that a one-pole coefficient stands for. */
inline double timeConstantOf (double coeff, double rate = kRate)
{
    return -1.0 / (rate * std::log (coeff));
}
} // namespace zuvo::test

#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace zuvo::bench
{
/** One second of programme-like material per channel:
    tones, a bursty noise every 100 ms and a slow swell, so the compressor attacks,
    releases and sits in its knee the way it would on music. */
inline std::vector<std::vector<float>> programme (int numChannels, double sampleRate, double level = 0.5)
{
    const auto n = static_cast<size_t> (sampleRate);
    std::vector<std::vector<float>> channels (static_cast<size_t> (numChannels), std::vector<float> (n));
    constexpr double twoPi = 6.283185307179586;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        std::uint32_t state = 12345u + static_cast<std::uint32_t> (ch);
        for (size_t i = 0; i < n; ++i)
        {
            state = state * 1664525u + 1013904223u;
            const double noise = static_cast<double> (state >> 8) / 8388608.0 - 1.0;
            const double t = static_cast<double> (i) / sampleRate;
            const double burst = std::exp (-std::fmod (t, 0.1) * 30.0);
            const double swell = 0.6 + 0.4 * std::sin (twoPi * 1.3 * t);
            const double tone = std::sin (twoPi * (98.0 + 49.0 * ch) * t) + 0.4 * std::sin (twoPi * 2310.0 * t);
            channels[static_cast<size_t> (ch)][i] =
                static_cast<float> (level * swell * (0.5 * tone + 0.6 * noise * burst));
        }
    }
    return channels;
}

/** White noise, uniform in ±level, independent per channel. */
inline std::vector<std::vector<float>> noise (int numChannels, double sampleRate, double level = 0.5)
{
    const auto n = static_cast<size_t> (sampleRate);
    std::vector<std::vector<float>> channels (static_cast<size_t> (numChannels), std::vector<float> (n));
    for (int ch = 0; ch < numChannels; ++ch)
    {
        std::uint32_t state = 777u + static_cast<std::uint32_t> (ch);
        for (auto& x : channels[static_cast<size_t> (ch)])
        {
            state = state * 1664525u + 1013904223u;
            x = static_cast<float> (level * (static_cast<double> (state >> 8) / 8388608.0 - 1.0));
        }
    }
    return channels;
}

/** A steady sine, the same on every channel. */
inline std::vector<std::vector<float>> tone (int numChannels, double sampleRate, double hz, double level)
{
    const auto n = static_cast<size_t> (sampleRate);
    std::vector<float> x (n);
    for (size_t i = 0; i < n; ++i)
        x[i] = static_cast<float> (level * std::sin (6.283185307179586 * hz * static_cast<double> (i) / sampleRate));
    return std::vector<std::vector<float>> (static_cast<size_t> (numChannels), x);
}

/** Counter value that, as a rate inverted, reads as nanoseconds per item. */
inline double nanosecondItems (double items)
{
    return items * 1.0e-9;
}
/** Block starts through material played in a loop: each block follows the last one, and the
    walk starts again at the beginning when a block would run past the end. */
struct LoopingBlocks
{
    std::size_t length, block, position = 0;

    std::size_t next() noexcept
    {
        if (position + block > length)
            position = 0;
        const auto start = position;
        position += block;
        return start;
    }

    /** Copies the next block of each of the material's first numChannels channels into the
        same channel of every destination (each an array of channel pointers); returns where the
        block starts in the material. */
    std::size_t fill (const std::vector<std::vector<float>>& material,
                      int numChannels,
                      std::initializer_list<float* const*> destinations) noexcept
    {
        const auto start = next();
        for (auto* channels : destinations)
            for (std::size_t ch = 0; ch < static_cast<std::size_t> (numChannels); ++ch)
                std::copy_n (material[ch].data() + start, block, channels[ch]);
        return start;
    }
};

} // namespace zuvo::bench

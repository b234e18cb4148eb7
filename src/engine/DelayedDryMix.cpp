#include "DelayedDryMix.h"

#include <algorithm>
#include <cmath>

namespace zuvo::engine
{
void DelayedDryMix::prepare (double sampleRate, int maxBlockSize, int numChannels, int latencySamples)
{
    rate = sampleRate;
    latency = std::max (0, latencySamples);
    capacity = std::max (1, maxBlockSize);
    history.assign (static_cast<size_t> (std::max (1, numChannels)),
                    std::vector<float> (static_cast<size_t> (latency + capacity), 0.0f));
    sumOfSquares.assign (history.size(), 0.0);
    reset();
}

void DelayedDryMix::setWetProportion (float wet) noexcept
{
    const float w = juce::jlimit (0.0f, 1.0f, wet);
    dryGain.setTargetValue (1.0f - w);
    wetGain.setTargetValue (w);
}

void DelayedDryMix::reset() noexcept
{
    dryGain.reset (rate, 0.05);
    wetGain.reset (rate, 0.05);
    for (auto& channel : history)
        std::fill (channel.begin(), channel.end(), 0.0f);
    std::fill (sumOfSquares.begin(), sumOfSquares.end(), 0.0);
    pending = 0;
}

void DelayedDryMix::pushDry (float* const* channels, int numChannels, int start, int n) noexcept
{
    jassert (n <= capacity && numChannels <= static_cast<int> (history.size()));
    pending = n;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        float* samples = channels[ch] + start;
        float* dry = history[static_cast<size_t> (ch)].data() + latency;
        for (int i = 0; i < n; ++i)
        {
            const float x = std::isfinite (samples[i]) ? samples[i] : 0.0f;
            samples[i] = x;
            dry[i] = x;
        }
    }
}

namespace
{
/** Σ x², each square in float and summed in double as the buffer's own RMS reading sums,
    in eight running sums so that no add waits for the one before it. */
double squaresSum (const float* x, int n) noexcept
{
    constexpr int ways = 8;
    double partial[ways] {};
    int i = 0;
    for (; i + ways <= n; i += ways)
        for (int k = 0; k < ways; ++k)
            partial[k] += static_cast<double> (x[i + k] * x[i + k]);
    for (; i < n; ++i)
        partial[0] += static_cast<double> (x[i] * x[i]);
    return ((partial[0] + partial[1]) + (partial[2] + partial[3]))
           + ((partial[4] + partial[5]) + (partial[6] + partial[7]));
}
} // namespace

void DelayedDryMix::mixWet (float* const* channels, int numChannels, int start, int n) noexcept
{
    jassert (n == pending);
    // Both gains per sample exactly as the ramps hand them out: one value per sample for all
    // channels while ramping, the target otherwise.
    float wetGains[256], dryGains[256];
    for (int done = 0; done < n;)
    {
        const int len = std::min (n - done, 256);
        const bool ramping = wetGain.isSmoothing() || dryGain.isSmoothing();
        if (ramping)
            for (int i = 0; i < len; ++i)
            {
                wetGains[i] = wetGain.getNextValue();
                dryGains[i] = dryGain.getNextValue();
            }

        const float wetTarget = wetGain.getTargetValue(), dryTarget = dryGain.getTargetValue();
        for (int ch = 0; ch < numChannels; ++ch)
        {
            float* samples = channels[ch] + start + done;
            const float* dry = history[static_cast<size_t> (ch)].data() + done;
            if (ramping)
                for (int i = 0; i < len; ++i)
                    samples[i] = samples[i] * wetGains[i] + dry[i] * dryGains[i];
            else
                for (int i = 0; i < len; ++i)
                    samples[i] = samples[i] * wetTarget + dry[i] * dryTarget;
            sumOfSquares[static_cast<size_t> (ch)] += squaresSum (samples, len);
        }
        done += len;
    }

    // What is still to come out of the delay moves to the front.
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& channel = history[static_cast<size_t> (ch)];
        std::copy (channel.begin() + n, channel.begin() + n + latency, channel.begin());
    }
    pending = 0;
}

float DelayedDryMix::takeLargestMeanSquare (int numChannels, int numSamples) noexcept
{
    float largest = 0.0f;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto r = static_cast<float> (std::sqrt (sumOfSquares[static_cast<size_t> (ch)] / numSamples));
        largest = std::max (largest, r * r);
        sumOfSquares[static_cast<size_t> (ch)] = 0.0;
    }
    return largest;
}
} // namespace zuvo::engine

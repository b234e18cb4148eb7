#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace zuvo::engine
{
/** The dry path and the dry/wet blend: the input delayed by the wet path's whole-sample
    latency, mixed linearly with the processed signal through 50 ms gain ramps.

    It gives the same audio as the framework's DryWetMixer with the linear rule and a
    whole-sample wet latency, whose delay line interpolates one sample at a time; here the
    delay is a copy. Along the way it silences non-finite input, which must not reach any
    filter's state, and measures the output's mean square per channel for the meter, so
    that neither needs a pass of its own. Nothing allocates after prepare(). */
class DelayedDryMix
{
public:
    void prepare (double sampleRate, int maxBlockSize, int numChannels, int latencySamples);

    /** Ramps to the new proportion of wet signal (0..1); dry gets the rest. */
    void setWetProportion (float wet) noexcept;

    /** Clears the delay and jumps the ramps to their targets. */
    void reset() noexcept;

    /** Takes samples [start, start + n) of each channel as dry input, after replacing any
        NaN or infinity in them with 0. n is at most the prepared block size. */
    void pushDry (float* const* channels, int numChannels, int start, int n) noexcept;

    /** Blends the delayed dry samples into the wet ones at [start, start + n), the samples
        last pushed, and adds the result's squares to the channels' running sums. */
    void mixWet (float* const* channels, int numChannels, int start, int n) noexcept;

    /** The largest mean square (RMS squared, as the meter takes it) over the channels of
        everything mixed since the last call, numSamples per channel; clears the sums. */
    float takeLargestMeanSquare (int numChannels, int numSamples) noexcept;

private:
    int latency = 0, capacity = 0, pending = 0;
    // Per channel: the latency's worth of earlier input, then the samples just pushed.
    std::vector<std::vector<float>> history;
    std::vector<double> sumOfSquares;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> dryGain { 0.0f }, wetGain { 1.0f };
    double rate = 44100.0;
};
} // namespace zuvo::engine

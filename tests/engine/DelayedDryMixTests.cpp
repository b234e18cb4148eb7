#include "DelayedDryMix.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <limits>

namespace
{
constexpr int kLatency = 49;

/** Deterministic audio with a wide spread of values, negative zeros among them. */
float testSample (int i, int ch)
{
    auto bits = static_cast<std::uint32_t> (i) * 2654435761u + static_cast<std::uint32_t> (ch) * 40503u;
    bits ^= bits >> 13;
    const float x = static_cast<float> (bits % 20001u) / 10000.0f - 1.0f;
    return i % 37 == 0 ? -0.0f : x;
}

struct Step
{
    int blockSize;
    float wet; // set before the block; negative: keep
    bool reset = false; // reset after setting the proportion, as a first block after prepare does
};

struct Case
{
    const char* name;
    double rate;
    int maxBlock;
    int channels;
    std::vector<Step> steps;
};
} // namespace

// The framework's mixer with the linear rule and a 49-sample wet latency is what the dry path
// replaces: the same audio, sample for sample, through ramps, resets and uneven blocks.
TEST (DelayedDryMix, GivesTheFrameworkMixersAudio)
{
    const Case cases[] = {
        { "steady full wet", 48000.0, 512, 2, { { 512, 1.0f, true }, { 512, -1.0f }, { 300, -1.0f } } },
        { "ramps at 44.1 kHz",
          44100.0,
          512,
          2,
          { { 512, 1.0f, true }, { 512, 0.3f }, { 100, -1.0f }, { 512, 0.0f }, { 64, 0.75f }, { 7, -1.0f } } },
        { "ramp longer than a block, mono",
          96000.0,
          64,
          1,
          { { 64, 0.5f, true }, { 64, 1.0f }, { 64, -1.0f }, { 33, 0.2f }, { 64, -1.0f }, { 1, -1.0f } } },
        { "blocks shorter than the latency", 48000.0, 16, 2, { { 16, 0.8f, true }, { 3, 0.1f }, { 16, -1.0f } } },
        { "reset mid-stream", 48000.0, 256, 2, { { 256, 0.6f, true }, { 200, 0.4f }, { 256, 0.9f, true } } },
    };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE (tc.name);
        juce::dsp::DryWetMixer<float> reference (256);
        reference.prepare (
            { tc.rate, static_cast<juce::uint32> (tc.maxBlock), static_cast<juce::uint32> (tc.channels) });
        reference.setWetLatency (static_cast<float> (kLatency));
        reference.reset();
        zuvo::engine::DelayedDryMix mix;
        mix.prepare (tc.rate, tc.maxBlock, tc.channels, kLatency);

        int position = 0;
        // Each step is repeated so that ramps run their whole length.
        for (int round = 0; round < 60; ++round)
            for (const auto& step : tc.steps)
            {
                if (step.wet >= 0.0f)
                {
                    reference.setWetMixProportion (step.wet);
                    mix.setWetProportion (step.wet);
                }
                if (step.reset && round == 0)
                {
                    reference.reset();
                    mix.reset();
                }

                juce::AudioBuffer<float> dry (tc.channels, step.blockSize), ours (tc.channels, step.blockSize);
                for (int ch = 0; ch < tc.channels; ++ch)
                    for (int i = 0; i < step.blockSize; ++i)
                        dry.setSample (ch, i, testSample (position + i, ch));

                juce::AudioBuffer<float> theirs;
                theirs.makeCopyOf (dry);
                ours.makeCopyOf (dry);
                juce::dsp::AudioBlock<float> block (theirs);
                reference.pushDrySamples (block);
                mix.pushDry (ours.getArrayOfWritePointers(), tc.channels, 0, step.blockSize);
                // A stand-in for the wet path: anything unlike the dry signal.
                for (int ch = 0; ch < tc.channels; ++ch)
                    for (int i = 0; i < step.blockSize; ++i)
                    {
                        const float wet = 0.5f * testSample (position + i + 1000, ch + 2);
                        theirs.setSample (ch, i, wet);
                        ours.setSample (ch, i, wet);
                    }
                reference.mixWetSamples (block);
                mix.mixWet (ours.getArrayOfWritePointers(), tc.channels, 0, step.blockSize);

                for (int ch = 0; ch < tc.channels; ++ch)
                    for (int i = 0; i < step.blockSize; ++i)
                        ASSERT_EQ (ours.getSample (ch, i), theirs.getSample (ch, i))
                            << "channel " << ch << ", sample " << position + i << ", round " << round;
                position += step.blockSize;
            }
    }
}

TEST (DelayedDryMix, SilencesNonFiniteInputAndMeasuresTheOutput)
{
    constexpr int n = 200;
    zuvo::engine::DelayedDryMix mix;
    mix.prepare (48000.0, n, 2, kLatency);
    mix.setWetProportion (0.0f);
    mix.reset();

    const float hazards[] = { std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity() };
    juce::AudioBuffer<float> buffer (2, n);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n; ++i)
            buffer.setSample (ch, i, i % 10 == 3 ? hazards[i % 3] : (ch + 1) * 0.25f);

    mix.pushDry (buffer.getArrayOfWritePointers(), 2, 0, n);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), i % 10 == 3 ? 0.0f : (ch + 1) * 0.25f)
                << "the wet path's input, channel " << ch << " sample " << i;

    mix.mixWet (buffer.getArrayOfWritePointers(), 2, 0, n);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), i < kLatency || (i - kLatency) % 10 == 3 ? 0.0f : (ch + 1) * 0.25f)
                << "dry only: the silenced input, delayed; channel " << ch << " sample " << i;

    // The meter's reading is the buffer's own RMS reading, squared.
    const float louder = buffer.getRMSLevel (1, 0, n);
    EXPECT_EQ (mix.takeLargestMeanSquare (2, n), louder * louder);
    EXPECT_EQ (mix.takeLargestMeanSquare (2, n), 0.0f) << "taking the reading starts a new sum";
}

#include "HalfBandDesign.h"
#include "Oversampler2x.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
using zuvocomp::Oversampler2x;
using zuvocomp::kernel::Isa;
using Reference = juce::dsp::Oversampling<float>;

// Float rounding of a different summation order (fused multiply-adds in the AVX2 build), in
// units of full scale, for every sample at either rate.
constexpr double kTolerance = 1.0e-6;

std::unique_ptr<Reference> makeReference (int channels, int maxBlock)
{
    // As the processor used to build it: one 2x stage, maximum quality, integer latency.
    auto reference = std::make_unique<Reference> (
        static_cast<size_t> (channels), 1, Reference::filterHalfBandFIREquiripple, true, true);
    reference->initProcessing (static_cast<size_t> (maxBlock));
    return reference;
}

void prepare (Oversampler2x& ours, int channels, int maxBlock)
{
    const auto filters = zuvo::engine::maximumQualityHalfBands();
    ours.prepare (filters.up, filters.down, channels, maxBlock);
}

std::vector<Isa> kernelsToTest()
{
    std::vector<Isa> isas { Isa::baseline };
    if (zuvocomp::kernel::available (Isa::avx2))
        isas.push_back (Isa::avx2);
    return isas;
}

/** Programme-like audio at the given rate: tones low, high and close to the host's Nyquist
    frequency where the rate allows, a decaying burst and noise, peaking near full scale. */
std::vector<std::vector<float>> material (double rate, int channels, int length, int offset)
{
    std::vector<std::vector<float>> audio (static_cast<size_t> (channels), std::vector<float> (length));
    juce::Random random (static_cast<juce::int64> (rate) + offset);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
        {
            const double t = (i + offset) / rate;
            const double pi2 = juce::MathConstants<double>::twoPi;
            double x = 0.3 * std::sin (pi2 * 110.0 * t + ch) + 0.2 * std::sin (pi2 * 3150.0 * t);
            x += 0.15 * std::sin (pi2 * 0.45 * rate * t) + 0.1 * (random.nextDouble() * 2.0 - 1.0);
            x += ((i + offset) % 4000 < 200 ? 0.24 : 0.0) * std::sin (pi2 * 900.0 * t);
            audio[static_cast<size_t> (ch)][static_cast<size_t> (i)] = static_cast<float> (x);
        }
    return audio;
}

/** What the compressor might do at the double rate: the same to both. */
float shape (float x)
{
    return 0.8f * x - 0.3f * x * x * x;
}

/** Host blocks of up to maxBlock, and splits of them. */
std::vector<int> blockPattern (int maxBlock)
{
    std::vector<int> sizes { maxBlock };
    for (const int split : { maxBlock / 2, 1, maxBlock - 1, maxBlock / 3, 3 })
        if (split >= 1 && split <= maxBlock)
            sizes.push_back (split);
    return sizes;
}

/** Runs the same audio through both and returns the largest difference at either rate. */
double largestDifference (Oversampler2x& ours,
                          Reference& reference,
                          std::vector<std::vector<float>> audio,
                          int maxBlock)
{
    const int channels = static_cast<int> (audio.size()), length = static_cast<int> (audio[0].size());
    auto theirs = audio;
    std::vector<float*> ourPointers, theirPointers;
    for (int ch = 0; ch < channels; ++ch)
    {
        ourPointers.push_back (audio[static_cast<size_t> (ch)].data());
        theirPointers.push_back (theirs[static_cast<size_t> (ch)].data());
    }

    const auto pattern = blockPattern (maxBlock);
    double largest = 0.0;
    for (int start = 0, b = 0; start < length; ++b)
    {
        const int n = std::min (pattern[static_cast<size_t> (b) % pattern.size()], length - start);
        juce::dsp::AudioBlock<float> block (
            theirPointers.data(), static_cast<size_t> (channels), static_cast<size_t> (start), static_cast<size_t> (n));
        auto theirUp = reference.processSamplesUp (block);
        float* const* ourUp = ours.up (ourPointers.data(), channels, start, n);
        for (int ch = 0; ch < channels; ++ch)
        {
            float* their = theirUp.getChannelPointer (static_cast<size_t> (ch));
            for (int k = 0; k < 2 * n; ++k)
            {
                largest = std::max (largest, std::abs (static_cast<double> (ourUp[ch][k]) - their[k]));
                ourUp[ch][k] = shape (ourUp[ch][k]);
                their[k] = shape (their[k]);
            }
        }
        reference.processSamplesDown (block);
        ours.down (ourPointers.data(), channels, start, n);
        start += n;
    }

    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            largest = std::max (largest,
                                std::abs (static_cast<double> (audio[static_cast<size_t> (ch)][static_cast<size_t> (i)])
                                          - theirs[static_cast<size_t> (ch)][static_cast<size_t> (i)]));
    return largest;
}
} // namespace

// The processor's own stage is held to the framework's oversampler it replaced: the same
// audio at both rates, at every host rate and block size, in splits of blocks, mono and
// stereo, after a prepare and after a second one (a change of block size, as a host makes).
TEST (Oversampler, GivesTheFrameworkOversamplersAudio)
{
    const double rates[] = { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 };
    const int blocks[] = { 1, 7, 64, 512, 4096 };

    for (const auto isa : kernelsToTest())
        for (const double rate : rates)
            for (const int maxBlock : blocks)
                for (const int channels : { 1, 2 })
                {
                    SCOPED_TRACE (std::string ("kernel ") + zuvocomp::kernel::name (isa) + ", " + std::to_string (rate)
                                  + " Hz, block " + std::to_string (maxBlock) + ", channels "
                                  + std::to_string (channels));
                    // A fifth of a second, and at least a few of the largest blocks.
                    const int length = std::max (static_cast<int> (rate / 5), 3 * maxBlock);

                    Oversampler2x ours (isa);
                    prepare (ours, channels, maxBlock);
                    auto reference = makeReference (channels, maxBlock);
                    EXPECT_LE (largestDifference (ours, *reference, material (rate, channels, length, 0), maxBlock),
                               kTolerance)
                        << "after the first prepare";

                    // The framework's oversampler was built anew at each prepare.
                    const int nextBlock = maxBlock == 1 ? 7 : maxBlock / 2 + 1;
                    prepare (ours, channels, nextBlock);
                    reference = makeReference (channels, nextBlock);
                    EXPECT_LE (
                        largestDifference (ours, *reference, material (rate, channels, length, length), nextBlock),
                        kTolerance)
                        << "after a second prepare";
                }
}

// The delay the host compensates for: the same figure, and an impulse comes out on the same
// sample of both.
TEST (Oversampler, SameLatencyAndAnImpulseLandsOnTheSameSample)
{
    for (const auto isa : kernelsToTest())
    {
        SCOPED_TRACE (zuvocomp::kernel::name (isa));
        constexpr int n = 128;
        Oversampler2x ours (isa);
        prepare (ours, 1, n);
        auto reference = makeReference (1, n);
        EXPECT_EQ (static_cast<float> (ours.getLatencySamples()), reference->getLatencyInSamples());
        EXPECT_EQ (ours.getLatencySamples(), 49) << "host samples at every rate";

        std::vector<float> a (n, 0.0f), b (n, 0.0f);
        a[0] = b[0] = 1.0f;
        float* pa[] = { a.data() };
        float* pb[] = { b.data() };
        ours.up (pa, 1, 0, n);
        ours.down (pa, 1, 0, n);
        juce::dsp::AudioBlock<float> block (pb, 1, static_cast<size_t> (n));
        reference->processSamplesUp (block);
        reference->processSamplesDown (block);

        const auto peak = [] (const std::vector<float>& x)
        {
            return std::distance (
                x.begin(),
                std::max_element (x.begin(), x.end(), [] (float p, float q) { return std::abs (p) < std::abs (q); }));
        };
        EXPECT_EQ (peak (a), peak (b)) << "the impulse's peak";
        EXPECT_EQ (peak (a), ours.getLatencySamples()) << "the impulse's peak at the latency";
    }
}

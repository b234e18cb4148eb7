#include "Oversampler2x.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
using zuvocomp::Oversampler2x;
using zuvocomp::kernel::Isa;

// Float rounding of a different summation order, against sums in double.
constexpr double kTolerance = 1.0e-6;

/** A half-band lowpass of length 4P − 1: a Hann-windowed sinc, centre 0.5, odd taps zero. */
std::vector<float> halfBand (int numPairs)
{
    const int length = 4 * numPairs - 1, centre = 2 * numPairs - 1;
    std::vector<float> taps (static_cast<size_t> (length), 0.0f);
    for (int j = 0; j < length; ++j)
    {
        const int offset = j - centre;
        if (offset == 0)
            taps[static_cast<size_t> (j)] = 0.5f;
        else if (offset % 2 != 0)
        {
            const double pi = 3.14159265358979323846;
            const double window = 0.5 + 0.5 * std::cos (pi * offset / (centre + 1));
            taps[static_cast<size_t> (j)] = static_cast<float> (window * std::sin (0.5 * pi * offset) / (pi * offset));
        }
    }
    return taps;
}

/** Deterministic audio in [−1, 1]. */
float testSample (int i, int ch)
{
    auto bits = static_cast<std::uint32_t> (i) * 2654435761u + static_cast<std::uint32_t> (ch) * 40503u;
    bits ^= bits >> 13;
    return static_cast<float> (bits % 20001u) / 10000.0f - 1.0f;
}

/** What the compressor might do between the filters: anything that changes the signal. */
float shape (float x)
{
    return 0.8f * x - 0.3f * x * x * x;
}

/** Direct form at the double rate, in double: zero-stuffing, the doubled filter, the
    shaping, the filter again, every other sample. */
struct PlainModel
{
    std::vector<double> up, down;
    std::vector<double> zeroStuffed, shaped;

    double filter (const std::vector<double>& taps, const std::vector<double>& signal, size_t k) const
    {
        double sum = 0.0;
        for (size_t j = 0; j < taps.size() && j <= k; ++j)
            sum += taps[j] * signal[k - j];
        return sum;
    }

    /** Returns the up-sampled signal (before shaping) and writes the result to out. */
    std::vector<double> run (const std::vector<float>& in, std::vector<double>& out)
    {
        zeroStuffed.assign (2 * in.size(), 0.0);
        for (size_t i = 0; i < in.size(); ++i)
            zeroStuffed[2 * i] = 2.0 * in[i];
        std::vector<double> upsampled (zeroStuffed.size());
        shaped.resize (zeroStuffed.size());
        for (size_t k = 0; k < upsampled.size(); ++k)
        {
            upsampled[k] = filter (up, zeroStuffed, k);
            shaped[k] = shape (static_cast<float> (upsampled[k]));
        }
        out.resize (in.size());
        for (size_t i = 0; i < in.size(); ++i)
            out[i] = filter (down, shaped, 2 * i);
        return upsampled;
    }
};

std::vector<Isa> kernelsToTest()
{
    std::vector<Isa> isas { Isa::baseline };
    if (zuvocomp::kernel::available (Isa::avx2))
        isas.push_back (Isa::avx2);
    return isas;
}

struct Case
{
    const char* name;
    int upPairs, downPairs, channels, maxBlock;
    std::vector<int> blocks; // host block sizes, repeated until the signal ends
};
} // namespace

// The polyphase stage against the filters written out in full, for short and long filters,
// blocks of every remainder against the vector width, and runs long enough that the
// histories move back to the front of their lines many times.
TEST (Oversampler2x, GivesTheDirectFormFiltersAudio)
{
    const Case cases[] = {
        { "shortest filters, single samples", 1, 1, 1, 1, { 1 } },
        { "short filters, uneven blocks, stereo", 3, 2, 2, 37, { 37, 1, 5, 16, 9, 33 } },
        { "the processor's lengths, block 7", 30, 20, 2, 7, { 7, 3, 7, 1 } },
        { "the processor's lengths, block 64 in splits", 30, 20, 1, 64, { 64, 31, 33, 8, 64, 63 } },
        { "the processor's lengths, block 512", 30, 20, 2, 512, { 512, 100, 412 } },
        { "long filters, block 4096", 41, 25, 2, 4096, { 4096, 4000 } },
    };
    constexpr int length = 12000;

    for (const auto isa : kernelsToTest())
        for (const auto& tc : cases)
        {
            SCOPED_TRACE (std::string (tc.name) + ", kernel " + zuvocomp::kernel::name (isa));
            const auto upTaps = halfBand (tc.upPairs), downTaps = halfBand (tc.downPairs);
            Oversampler2x stage (isa);
            stage.prepare (upTaps, downTaps, tc.channels, tc.maxBlock);
            EXPECT_EQ (stage.getLatencySamples(), tc.upPairs + tc.downPairs - 1) << "latency in host samples";

            std::vector<std::vector<float>> signal (static_cast<size_t> (tc.channels));
            for (int ch = 0; ch < tc.channels; ++ch)
                for (int i = 0; i < length; ++i)
                    signal[static_cast<size_t> (ch)].push_back (testSample (i, ch));

            auto output = signal;
            std::vector<std::vector<float>> upsampled (static_cast<size_t> (tc.channels),
                                                       std::vector<float> (2 * length));
            std::vector<float*> outputPointers;
            std::vector<const float*> inputPointers;
            for (int ch = 0; ch < tc.channels; ++ch)
            {
                outputPointers.push_back (output[static_cast<size_t> (ch)].data());
                inputPointers.push_back (signal[static_cast<size_t> (ch)].data());
            }

            for (int start = 0, b = 0; start < length; ++b)
            {
                const int n = std::min (tc.blocks[static_cast<size_t> (b) % tc.blocks.size()], length - start);
                float* const* up = stage.up (inputPointers.data(), tc.channels, start, n);
                for (int ch = 0; ch < tc.channels; ++ch)
                    for (int k = 0; k < 2 * n; ++k)
                    {
                        upsampled[static_cast<size_t> (ch)][static_cast<size_t> (2 * start + k)] = up[ch][k];
                        up[ch][k] = shape (up[ch][k]);
                    }
                stage.down (outputPointers.data(), tc.channels, start, n);
                start += n;
            }

            for (int ch = 0; ch < tc.channels; ++ch)
            {
                PlainModel model { { upTaps.begin(), upTaps.end() }, { downTaps.begin(), downTaps.end() }, {}, {} };
                std::vector<double> expected;
                const auto expectedUp = model.run (signal[static_cast<size_t> (ch)], expected);
                for (size_t k = 0; k < expectedUp.size(); ++k)
                    ASSERT_NEAR (upsampled[static_cast<size_t> (ch)][k], expectedUp[k], kTolerance)
                        << "up-sampled, channel " << ch << ", sample " << k;
                for (size_t i = 0; i < expected.size(); ++i)
                    ASSERT_NEAR (output[static_cast<size_t> (ch)][i], expected[i], kTolerance)
                        << "down-sampled, channel " << ch << ", sample " << i;
            }
        }
}

// Reset and prepare forget everything: the audio after either is the audio of a new stage.
TEST (Oversampler2x, ResetAndPrepareStartFromSilence)
{
    const auto upTaps = halfBand (30), downTaps = halfBand (20);
    constexpr int n = 300;

    const auto run = [&] (Oversampler2x& stage, int offset)
    {
        std::vector<float> left (n), right (n);
        for (int i = 0; i < n; ++i)
        {
            left[static_cast<size_t> (i)] = testSample (i + offset, 0);
            right[static_cast<size_t> (i)] = testSample (i + offset, 1);
        }
        float* channels[] = { left.data(), right.data() };
        stage.up (channels, 2, 0, n);
        stage.down (channels, 2, 0, n);
        return std::vector<std::vector<float>> { left, right };
    };

    for (const auto isa : kernelsToTest())
    {
        SCOPED_TRACE (zuvocomp::kernel::name (isa));
        Oversampler2x fresh (isa);
        fresh.prepare (upTaps, downTaps, 2, n);
        const auto expected = run (fresh, 0);

        Oversampler2x used (isa);
        used.prepare (upTaps, downTaps, 2, n);
        run (used, 5000);
        used.reset();
        EXPECT_EQ (run (used, 0), expected) << "after reset";
        run (used, 7000);
        used.prepare (upTaps, downTaps, 2, n);
        EXPECT_EQ (run (used, 0), expected) << "after a second prepare";
    }
}

#include "Oversampler2x.h"

#include <algorithm>
#include <cstring>

namespace zuvocomp
{
namespace
{
/** The filter's even-indexed taps up to the centre, and its centre, each scaled. */
void takeHalfBand (const std::vector<float>& taps, float scale, std::vector<float>& pairs, detail::HalfBandFilter& f)
{
    const int numPairs = static_cast<int> ((taps.size() + 1) / 4);
    pairs.resize (static_cast<size_t> (numPairs));
    for (int m = 0; m < numPairs; ++m)
        pairs[static_cast<size_t> (m)] = scale * taps[static_cast<size_t> (2 * m)];
    f.pairs = pairs.data();
    f.numPairs = numPairs;
    f.centre = numPairs > 0 ? scale * taps[static_cast<size_t> (2 * numPairs - 1)] : 0.0f;
}

// A line holds at least this many new samples before its history moves, so that small blocks
// do not move it often.
constexpr int shortestLine = 1024;
} // namespace

Oversampler2x::Oversampler2x (kernel::Isa isa) noexcept
    : kernels (kernel::functions (isa))
{
}

void Oversampler2x::prepare (const std::vector<float>& upTaps,
                             const std::vector<float>& downTaps,
                             int numChannels,
                             int maxBlockSize)
{
    // Zero-stuffing halves the signal's level; the up filter's doubled taps restore it
    // (doubling is exact, so this rounds as doubling the input would).
    takeHalfBand (upTaps, 2.0f, upPairs, upFilter);
    takeHalfBand (downTaps, 1.0f, downPairs, downFilter);

    const int maxBlock = std::max (1, maxBlockSize);
    channels.resize (static_cast<size_t> (std::max (1, numChannels)));
    oversampled.clear();
    for (auto& channel : channels)
    {
        channel.input.prepare (2 * upFilter.numPairs - 1, maxBlock);
        channel.even.prepare (2 * downFilter.numPairs - 1, maxBlock);
        channel.odd.prepare (downFilter.numPairs, maxBlock);
        channel.oversampled.assign (static_cast<size_t> (2 * maxBlock + detail::halfBandPadding), 0.0f);
        oversampled.push_back (channel.oversampled.data());
    }
    reset();
}

void Oversampler2x::reset() noexcept
{
    for (auto& channel : channels)
    {
        channel.input.reset();
        channel.even.reset();
        channel.odd.reset();
        std::fill (channel.oversampled.begin(), channel.oversampled.end(), 0.0f);
    }
}

float* const* Oversampler2x::up (const float* const* input, int numChannels, int start, int n) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& channel = channels[static_cast<size_t> (ch)];
        float* x = channel.input.append (n);
        std::memcpy (x, input[ch] + start, sizeof (float) * static_cast<size_t> (n));
        kernels.upsample (upFilter, x, channel.oversampled.data(), n);
    }
    return oversampled.data();
}

void Oversampler2x::down (float* const* output, int numChannels, int start, int n) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& channel = channels[static_cast<size_t> (ch)];
        float* even = channel.even.append (n);
        float* odd = channel.odd.append (n);
        kernels.downsample (downFilter, channel.oversampled.data(), even, odd, output[ch] + start, n);
    }
}

void Oversampler2x::History::prepare (int historySamples, int maxBlockSize)
{
    keep = historySamples;
    line.assign (static_cast<size_t> (keep + std::max (maxBlockSize, shortestLine) + detail::halfBandPadding), 0.0f);
    reset();
}

void Oversampler2x::History::reset() noexcept
{
    std::fill (line.begin(), line.end(), 0.0f);
    end = keep;
}

float* Oversampler2x::History::append (int n) noexcept
{
    if (end + n + detail::halfBandPadding > static_cast<int> (line.size()))
    {
        std::copy (line.begin() + (end - keep), line.begin() + end, line.begin());
        end = keep;
    }
    float* block = line.data() + end;
    end += n;
    return block;
}
} // namespace zuvocomp

#pragma once

namespace zuvocomp::detail
{
/** A half-band lowpass of length 4P − 1 as its two polyphase branches use it: the even-indexed
    taps h[0], h[2], …, h[2P − 2], each paired with its mirror image (the filter is
    symmetric), and the centre tap h[2P − 1]. The other odd-indexed taps are zero. */
struct HalfBandFilter
{
    const float* pairs = nullptr; // P taps, outermost first
    int numPairs = 0;
    float centre = 0.0f;
};

/** How far the half-band kernels may read or write past the end of a block, in floats. */
constexpr int halfBandPadding = 32;
} // namespace zuvocomp::detail

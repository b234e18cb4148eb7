// The 2x oversampling filters' per-sample work. Included once per instruction set
// (HalfBandBaseline.cpp, HalfBandAvx2.cpp) with ZUVO_KERNEL_ISA naming the namespace; all
// else has internal linkage, as in KernelBody.h.
//
// A half-band filter runs as its two polyphase branches, both at the host rate: the
// even-indexed taps, a symmetric FIR whose mirrored inputs are added before they are
// multiplied, and the centre tap alone, a delay and a gain; the other odd-indexed taps are
// zero and never multiplied. The branches are vectorised across consecutive outputs, reading
// their inputs from linear histories (the caller keeps them), so nothing moves per sample.
// Each output sums its tap pairs outermost first, as a direct-form loop over the first half
// of the filter does, so only fused multiply-adds change the rounding.

#include "HalfBandFilter.h"
#include "Kernel.h"

#include <cstring>

#ifndef ZUVO_KERNEL_ISA
#error "ZUVO_KERNEL_ISA must name the instruction set this build of the kernel is for"
#endif

namespace zuvocomp::kernel::ZUVO_KERNEL_ISA
{
namespace
{
using detail::HalfBandFilter;

#if defined(__AVX__)
constexpr int width = 8;
#else
constexpr int width = 4;
#endif
using Floats = float __attribute__ ((vector_size (4 * width)));
static_assert (2 * width <= detail::halfBandPadding, "the padding must hold a partial vector of output pairs");

// Output vectors per pass over the taps: that many independent sums, enough that the
// multiply-adds of one need not wait for the previous one's.
constexpr int group = 8;

inline Floats load (const float* p) noexcept
{
    Floats v;
    std::memcpy (&v, p, sizeof v);
    return v;
}
inline void store (float* p, Floats v) noexcept
{
    std::memcpy (p, &v, sizeof v);
}
// Not Floats {} + x, which must add a zero (it would turn −0 into +0) before broadcasting.
inline Floats splat (float x) noexcept
{
#if defined(__AVX__)
    return Floats { x, x, x, x, x, x, x, x };
#else
    return Floats { x, x, x, x };
#endif
}

// (a0 b0 a1 b1 …) from a and b, and back.
inline void interleave (Floats a, Floats b, float* out) noexcept
{
#if defined(__AVX__)
    store (out, __builtin_shufflevector (a, b, 0, 8, 1, 9, 2, 10, 3, 11));
    store (out + width, __builtin_shufflevector (a, b, 4, 12, 5, 13, 6, 14, 7, 15));
#else
    store (out, __builtin_shufflevector (a, b, 0, 4, 1, 5));
    store (out + width, __builtin_shufflevector (a, b, 2, 6, 3, 7));
#endif
}
inline void deinterleave (const float* in, float* even, float* odd) noexcept
{
    const Floats a = load (in), b = load (in + width);
#if defined(__AVX__)
    store (even, __builtin_shufflevector (a, b, 0, 2, 4, 6, 8, 10, 12, 14));
    store (odd, __builtin_shufflevector (a, b, 1, 3, 5, 7, 9, 11, 13, 15));
#else
    store (even, __builtin_shufflevector (a, b, 0, 2, 4, 6));
    store (odd, __builtin_shufflevector (a, b, 1, 3, 5, 7));
#endif
}

/** The even branch for the G·width outputs from the input at x on:
    Σ pairs[m]·(x[i − m] + x[i − (2P − 1 − m)]). */
template <int G>
inline void evenBranch (const HalfBandFilter& f, const float* x, Floats (&sum)[G]) noexcept
{
    const float* newer = x;
    const float* older = x - (2 * f.numPairs - 1); // x[i − (2P − 1 − m)] is older[i + m]
    for (int g = 0; g < G; ++g)
        sum[g] = Floats {};
    for (int m = 0; m < f.numPairs; ++m)
    {
        const Floats tap = splat (f.pairs[m]);
        for (int g = 0; g < G; ++g)
            sum[g] += tap * (load (newer - m + g * width) + load (older + m + g * width));
    }
}

/** G·width input samples up-sampled: the even branch's outputs interleaved with the centre
    tap's, which is the input P − 1 samples earlier. */
template <int G>
inline void upsampleGroup (const HalfBandFilter& f, const float* x, float* out) noexcept
{
    Floats even[G];
    evenBranch<G> (f, x, even);
    const float* delayed = x - (f.numPairs - 1);
    for (int g = 0; g < G; ++g)
        interleave (even[g], splat (f.centre) * load (delayed + g * width), out + 2 * g * width);
}

/** G·width output samples down-sampled: the even branch over the even samples plus the
    centre tap over the odd samples P samples earlier. */
template <int G>
inline void downsampleGroup (const HalfBandFilter& f, const float* even, const float* odd, float* out) noexcept
{
    Floats sum[G];
    evenBranch<G> (f, even, sum);
    const float* delayed = odd - f.numPairs;
    for (int g = 0; g < G; ++g)
        store (out + g * width, sum[g] + splat (f.centre) * load (delayed + g * width));
}
} // namespace

void upsample (const HalfBandFilter& f, const float* x, float* out, int n) noexcept
{
    // Whole groups while they last, then smaller ones; the last may run into the padding.
    int i = 0;
    for (; n - i >= group * width; i += group * width)
        upsampleGroup<group> (f, x + i, out + 2 * i);
    if (n - i >= group / 2 * width)
    {
        upsampleGroup<group / 2> (f, x + i, out + 2 * i);
        i += group / 2 * width;
    }
    for (; n - i > width; i += 2 * width)
        upsampleGroup<2> (f, x + i, out + 2 * i);
    if (i < n)
        upsampleGroup<1> (f, x + i, out + 2 * i);
}

void downsample (const HalfBandFilter& f, const float* in, float* even, float* odd, float* out, int n) noexcept
{
    for (int i = 0; i < n; i += width)
        deinterleave (in + 2 * i, even + i, odd + i);

    int i = 0;
    for (; n - i >= group * width; i += group * width)
        downsampleGroup<group> (f, even + i, odd + i, out + i);
    if (n - i >= group / 2 * width)
    {
        downsampleGroup<group / 2> (f, even + i, odd + i, out + i);
        i += group / 2 * width;
    }
    for (; n - i >= 2 * width; i += 2 * width)
        downsampleGroup<2> (f, even + i, odd + i, out + i);
    for (; n - i >= width; i += width)
        downsampleGroup<1> (f, even + i, odd + i, out + i);
    if (i < n)
    {
        // The caller's buffer ends at n: the last partial vector goes through a copy.
        float last[width];
        downsampleGroup<1> (f, even + i, odd + i, last);
        std::memcpy (out + i, last, sizeof (float) * static_cast<unsigned> (n - i));
    }
}
} // namespace zuvocomp::kernel::ZUVO_KERNEL_ISA

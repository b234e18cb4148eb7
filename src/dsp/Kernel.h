#pragma once

#include "CoreState.h"
#include "HalfBandFilter.h"

/* The per-sample work of the compressor and of its 2x oversampling, built once for the default
   x86-64 target and, on x86-64, once more for AVX2 with FMA. Both builds come from the same
   sources (KernelBody.h, HalfBandBody.h) and must pass the same tests; the faster one is chosen
   at run time where the processor has it. */
namespace zuvocomp::kernel
{
enum class Isa
{
    baseline, // the build's default target
    avx2, // AVX2 and FMA
};

using ProcessFunction = void (*) (detail::CoreState&, float* left, float* right, int numSamples) noexcept;
/** The gain cell alone, from the state's levels to its gains, for up to one chunk. */
using GainCellFunction = void (*) (detail::CoreState&, int numSamples) noexcept;

/** One channel up-sampled 2x: n host samples at x, after at least 2P − 1 of history, become
    2n samples at out. Reads x and writes out up to detail::halfBandPadding past their ends. */
using UpsampleFunction = void (*) (const detail::HalfBandFilter&, const float* x, float* out, int n) noexcept;
/** One channel down-sampled 2x: the 2n samples at in are split into their even and odd
    samples, appended to the histories at even (at least 2P − 1 before it) and odd (at least
    P before it), and filtered into n samples at out. Reads in and writes even and odd up to
    detail::halfBandPadding past their ends; writes exactly n samples at out. */
using DownsampleFunction =
    void (*) (const detail::HalfBandFilter&, const float* in, float* even, float* odd, float* out, int n) noexcept;

/** True if this build has the kernel and this processor can run it. */
bool available (Isa isa) noexcept;

/** One build's entry points. */
struct Functions
{
    ProcessFunction process;
    GainCellFunction gainCell;
    UpsampleFunction upsample;
    DownsampleFunction downsample;
};

/** The build for isa; baseline if that one is not available. */
Functions functions (Isa isa) noexcept;

/** The fastest available kernel, unless the environment variable ZUVO_DSP_KERNEL is
    "baseline", which keeps every new compressor on the default build (for testing it on
    machines that have AVX2). Decided once; safe to call from any thread. */
Isa preferred() noexcept;

const char* name (Isa isa) noexcept;

namespace baseline
{
void process (detail::CoreState&, float* left, float* right, int numSamples) noexcept;
void gainCell (detail::CoreState&, int numSamples) noexcept;
void upsample (const detail::HalfBandFilter&, const float* x, float* out, int n) noexcept;
void downsample (const detail::HalfBandFilter&, const float* in, float* even, float* odd, float* out, int n) noexcept;
} // namespace baseline
namespace avx2
{
void process (detail::CoreState&, float* left, float* right, int numSamples) noexcept;
void gainCell (detail::CoreState&, int numSamples) noexcept;
void upsample (const detail::HalfBandFilter&, const float* x, float* out, int n) noexcept;
void downsample (const detail::HalfBandFilter&, const float* in, float* even, float* odd, float* out, int n) noexcept;
} // namespace avx2
} // namespace zuvocomp::kernel

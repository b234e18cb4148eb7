#pragma once

#include "CoreState.h"

/* The per-sample work of the compressor, built once for the default x86-64 target and, on
   x86-64, once more for AVX2 with FMA. Both builds come from the same source (KernelBody.h)
   and must pass the same tests; the faster one is chosen at run time where the processor
   has it. */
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

/** True if this build has the kernel and this processor can run it. */
bool available (Isa isa) noexcept;

/** One build's entry points. */
struct Functions
{
    ProcessFunction process;
    GainCellFunction gainCell;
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
} // namespace baseline
namespace avx2
{
void process (detail::CoreState&, float* left, float* right, int numSamples) noexcept;
void gainCell (detail::CoreState&, int numSamples) noexcept;
} // namespace avx2
} // namespace zuvocomp::kernel

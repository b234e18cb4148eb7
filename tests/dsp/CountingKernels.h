#pragma once

#include "Kernel.h"

/* The compressor's kernels built once more for the tests, from the same source, with a count
   of the samples the gain cell's expansion hands to Newton's method. The shipped builds carry
   no counter: only these builds define ZUVO_KERNEL_COUNTS_FALLBACKS. */
namespace zuvocomp::kernel
{
namespace countingBaseline
{
extern long long newtonFallbacks;
void process (detail::CoreState&, float* left, float* right, int numSamples) noexcept;
void gainCell (detail::CoreState&, int numSamples) noexcept;
} // namespace countingBaseline

#if ZUVO_HAVE_COUNTING_AVX2
namespace countingAvx2
{
extern long long newtonFallbacks;
void process (detail::CoreState&, float* left, float* right, int numSamples) noexcept;
void gainCell (detail::CoreState&, int numSamples) noexcept;
} // namespace countingAvx2
#endif
} // namespace zuvocomp::kernel

// Built with the flags of the shipped AVX2 kernels (see CMakeLists.txt).
#include "CountingKernels.h"

#define ZUVO_KERNEL_ISA countingAvx2
#define ZUVO_KERNEL_COUNTS_FALLBACKS 1
#include "KernelBody.h"

#include "CountingKernels.h"

#define ZUVO_KERNEL_ISA countingBaseline
#define ZUVO_KERNEL_COUNTS_FALLBACKS 1
#include "KernelBody.h"

// Built with AVX2 and FMA enabled (see CMakeLists.txt); reached only through
// kernel::functions() on a processor that has both.
#define ZUVO_KERNEL_ISA avx2
#include "HalfBandBody.h"

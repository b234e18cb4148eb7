// Compiles the compressor's per-sample work for the default target, with its entry points in
// namespace baseline.
#define ZUVO_KERNEL_ISA baseline
#include "KernelBody.h"

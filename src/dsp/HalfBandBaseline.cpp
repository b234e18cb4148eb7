// Compiles the half-band oversampling filters for the default target, with their entry points in
// namespace baseline.
#define ZUVO_KERNEL_ISA baseline
#include "HalfBandBody.h"

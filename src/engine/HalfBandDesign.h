#pragma once

#include <vector>

namespace zuvo::engine
{
/** The taps of the two half-band lowpass filters of the framework's 2x FIR oversampler at
    its maximum quality (the half-band equiripple type), designed by the framework's own
    routine: one for up-sampling, one for down-sampling. Allocates. */
struct HalfBandDesign
{
    std::vector<float> up, down;
};

HalfBandDesign maximumQualityHalfBands();
} // namespace zuvo::engine

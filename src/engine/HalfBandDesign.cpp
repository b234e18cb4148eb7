#include "HalfBandDesign.h"

#include <juce_dsp/juce_dsp.h>

namespace zuvo::engine
{
namespace
{
std::vector<float> design (float normalisedTransitionWidth, float stopbandDb)
{
    const auto taps = juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod (
        normalisedTransitionWidth, stopbandDb);
    const auto* first = taps->getRawCoefficients();
    return { first, first + taps->getFilterOrder() + 1 };
}
} // namespace

HalfBandDesign maximumQualityHalfBands()
{
    // The framework's maximum-quality settings for its first 2x stage: the transition band
    // is half of the later stages', and the float products are kept as it computes them.
    return { design (0.10f * 0.5f, -90.0f), design (0.12f * 0.5f, -75.0f) };
}
} // namespace zuvo::engine

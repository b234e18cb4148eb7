#pragma once

#include <juce_core/juce_core.h>

namespace zuvo::presets
{
/** A .vstpreset file as Steinberg documents it: the header ("VST3", version 1, the processor's
    class ID as 32 ASCII hexadecimal digits, where the chunk list starts), the component state
    as the one data chunk ("Comp"), and the chunk list. Integers are little-endian. */
juce::MemoryBlock makeVst3Preset (const juce::String& classId, const juce::MemoryBlock& componentState);
} // namespace zuvo::presets

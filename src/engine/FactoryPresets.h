#pragma once

#include "FactoryPresetTable.h"

#include <juce_core/juce_core.h>

namespace zuvo::engine
{
/** The preset of that name in any letter case, or null. */
const FactoryPreset* findFactoryPreset (const juce::String& name) noexcept;

/** The state block a host would save with the preset set: what the preset files carry. */
juce::MemoryBlock factoryPresetState (const FactoryPreset& preset);
} // namespace zuvo::engine

#pragma once

#include "JuceCompat.h"

#include <juce_graphics/juce_graphics.h>

namespace zuvo::editor
{
/** Panel lettering: the default sans-serif in bold. No typeface name on purpose, so every
    platform letters the panel with its own default face. */
inline juce::Font silkscreen (float height, bool bold = true)
{
    return juce::FontOptions (height, bold ? juce::Font::bold : juce::Font::plain);
}
} // namespace zuvo::editor

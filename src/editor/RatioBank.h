#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "EditorLayout.h"

class EditorTestAccess;

namespace zuvo::editor
{
/** The RATIO column: one button per ratio name, lit only from the parameter `ratio`. Its
    buttons are children of the window it is built on, placed from the window's layout. */
class RatioBank
{
public:
    RatioBank (juce::Component& window, juce::AudioProcessorValueTreeState& state);

    int size() const noexcept { return ratioButtons.size(); }
    void place (const EditorLayout& layout);

private:
    friend class ::EditorTestAccess;

    juce::OwnedArray<juce::ToggleButton> ratioButtons;
    std::unique_ptr<juce::ParameterAttachment> ratioAttachment;

    JUCE_DECLARE_NON_COPYABLE (RatioBank)
};
} // namespace zuvo::editor

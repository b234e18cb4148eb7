#pragma once

#include "PluginEditor.h"

#include <stdexcept>

/** The editor's members and those of its panel components, for tests only (each names this
    class as a friend). */
class EditorTestAccess
{
public:
    using Editor = ZuvoCompAudioProcessorEditor;

    static Editor::Knob& inputKnob (Editor& e) { return e.inputKnob; }
    static Editor::Knob& outputKnob (Editor& e) { return e.outputKnob; }
    static Editor::Knob& attackKnob (Editor& e) { return e.attackKnob; }
    static Editor::Knob& releaseKnob (Editor& e) { return e.releaseKnob; }
    static Editor::Knob& mixKnob (Editor& e) { return e.mixKnob; }

    /** The knob bound to this parameter; an ID no knob is bound to fails the test. */
    static Editor::Knob& knob (Editor& e, const juce::String& parameterID)
    {
        for (const auto& row : Editor::knobRows)
            if (parameterID == row.parameterId)
                return e.*row.knob;

        throw std::invalid_argument ("no knob is bound to \"" + parameterID.toStdString() + "\"");
    }

    static juce::ToggleButton& ratioButton (Editor& e, int index) { return *e.ratioBank.ratioButtons[index]; }
    static int numRatioButtons (Editor& e) { return e.ratioBank.ratioButtons.size(); }
    static juce::ToggleButton& trimButton (Editor& e) { return e.trimButton; }
    static PowerSwitch& powerSwitch (Editor& e) { return e.meterPanel.powerSwitch; }
    static juce::Label& powerLabel (Editor& e) { return e.meterPanel.powerLabel; }
    static VuMeter& vuMeter (Editor& e) { return e.meterPanel.vuMeter; }
    static juce::ToggleButton& meterGrButton (Editor& e) { return e.meterPanel.meterGrButton; }
    static juce::ToggleButton& meterOutButton (Editor& e) { return e.meterPanel.meterOutButton; }
    static StatusLink& statusLink (Editor& e) { return e.updateFooter.statusLink; }
    static juce::ToggleButton& autoCheckButton (Editor& e) { return e.updateFooter.autoCheckButton; }
    static juce::TooltipWindow& tooltipWindow (Editor& e) { return e.tooltipWindow; }
    static UpdateChecker& updateChecker (Editor& e) { return e.updateFooter.updateChecker; }

    static float meterLevel (const Editor& e) { return e.meterPanel.meterLevel; }
    static const juce::Image& logo (const Editor& e) { return e.logo; }
    static const std::vector<Editor::Section>& sections (const Editor& e) { return e.sections; }
    static juce::Rectangle<int> header (const Editor& e) { return e.header; }
    static juce::Rectangle<int> leftEar (const Editor& e) { return e.leftEar; }
    static juce::Rectangle<int> rightEar (const Editor& e) { return e.rightEar; }
    static juce::Rectangle<int> footer (const Editor& e) { return e.footer; }
};

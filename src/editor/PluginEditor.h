#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

#include "EditorLayout.h"
#include "MeterPanel.h"
#include "PluginProcessor.h"
#include "RatioBank.h"
#include "UpdateFooter.h"
#include "ZuvoCompLookAndFeel.h"

class ZuvoCompAudioProcessorEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    /** One framed panel of the faceplate. */
    struct Section
    {
        juce::Rectangle<int> bounds;
        juce::String title;
    };

    /** A rotary control with its legend; the attachment is declared last so it goes first. */
    struct Knob
    {
        juce::Slider slider;
        juce::Label label;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    };

    explicit ZuvoCompAudioProcessorEditor (ZuvoCompAudioProcessor& p);
    ~ZuvoCompAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Every 33 ms: the meter panel follows the stored mode and moves the needle. */
    void timerCallback() override;

    /** One knob of the faceplate: its control, parameter, legend, tooltip and place. */
    struct KnobRow
    {
        Knob ZuvoCompAudioProcessorEditor::*knob;
        const char* parameterId;
        const char* legend;
        bool largeLegend;
        const char* tooltip;
        zuvo::editor::EditorLayout::KnobSlot zuvo::editor::EditorLayout::*slot;
    };

    /** The five knobs, in the order they are built. */
    static const std::array<KnobRow, 5> knobRows;

private:
    friend class EditorTestAccess;

    void setUpKnob (Knob& knob, const juce::String& parameterID, const juce::String& legend, bool largeLegend);
    void paintRackEar (juce::Graphics& g, juce::Rectangle<int> ear);

    ZuvoCompAudioProcessor& processorRef;
    ZuvoCompLookAndFeel lnf;
    const ZuvoCompLookAndFeel::Palette& palette = lnf.palette;

    Knob inputKnob;
    Knob outputKnob;
    Knob attackKnob;
    Knob releaseKnob;
    Knob mixKnob;

    zuvo::editor::RatioBank ratioBank;

    juce::ToggleButton trimButton { "TRIM" };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> trimAttachment;

    zuvo::editor::MeterPanel meterPanel;

    juce::Image logo;
    juce::Image scaledLogo; // the logo at the size last painted, in device pixels

    std::vector<Section> sections;
    juce::Rectangle<int> header;
    juce::Rectangle<int> leftEar;
    juce::Rectangle<int> rightEar;
    juce::Rectangle<int> footer;

    zuvo::editor::UpdateFooter updateFooter;

    juce::TooltipWindow tooltipWindow { this, 700 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZuvoCompAudioProcessorEditor)
};

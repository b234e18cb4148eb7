#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

#include "EditorLayout.h"
#include "PluginProcessor.h"
#include "PowerSwitch.h"
#include "StatusLink.h"
#include "UpdateChecker.h"
#include "UpdateStatusView.h"
#include "VuMeter.h"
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

    /** Every 33 ms: takes both meter values from the processor and moves the needle. */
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
    void setMeterMode (VuMeter::Mode mode);
    void showMeterMode (VuMeter::Mode mode); // the display alone, needle at the mode's rest
    void chooseMeterMode (VuMeter::Mode mode); // a click on GR or OUT
    void paintRackEar (juce::Graphics& g, juce::Rectangle<int> ear);
    void startUpdateCheck();
    void applyUpdateResult (const UpdateChecker::Result& result);
    zuvo::editor::StatusInks updateInks() const { return { palette.inkMuted, zuvocolour::blood }; }

    ZuvoCompAudioProcessor& processorRef;
    ZuvoCompLookAndFeel lnf;
    const ZuvoCompLookAndFeel::Palette& palette = lnf.palette;

    Knob inputKnob;
    Knob outputKnob;
    Knob attackKnob;
    Knob releaseKnob;
    Knob mixKnob;

    juce::OwnedArray<juce::ToggleButton> ratioButtons;
    std::unique_ptr<juce::ParameterAttachment> ratioAttachment;

    juce::ToggleButton trimButton { "TRIM" };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> trimAttachment;

    PowerSwitch powerSwitch;
    juce::Label powerLabel;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> powerAttachment;

    VuMeter vuMeter;
    juce::ToggleButton meterGrButton { "GR" };
    juce::ToggleButton meterOutButton { "OUT" };
    float meterLevel = 0.0f; // smoothed and unclamped; the needle shows it limited to the scale

    juce::Image logo;
    juce::Image scaledLogo; // the logo at the size last painted, in device pixels

    std::vector<Section> sections;
    juce::Rectangle<int> header;
    juce::Rectangle<int> leftEar;
    juce::Rectangle<int> rightEar;
    juce::Rectangle<int> footer;

    std::unique_ptr<juce::PropertiesFile> prefs;

    UpdateChecker updateChecker;
    UpdateChecker::Result lastResult;

    StatusLink statusLink;
    juce::ToggleButton autoCheckButton { "AUTO" };

    juce::TooltipWindow tooltipWindow { this, 700 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZuvoCompAudioProcessorEditor)
};

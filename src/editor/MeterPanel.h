#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "EditorLayout.h"
#include "PowerSwitch.h"
#include "VuMeter.h"
#include "ZuvoCompLookAndFeel.h"

class EditorTestAccess;
class ZuvoCompAudioProcessor;

namespace zuvo::editor
{
/** The meter side of METER & MIX: the VU meter and the needle it is fed, the GR and OUT
    buttons that choose its mode, and the IN power switch with its legend. Its controls are
    children of the window it is built on, placed from the window's layout. */
class MeterPanel
{
public:
    MeterPanel (juce::Component& window,
                ZuvoCompAudioProcessor& processor,
                const ZuvoCompLookAndFeel::Palette& palette);

    /** One tick of the window's meter timer: follows a mode loaded meanwhile, takes both
        meter values from the processor and moves the needle. */
    void tick();

    void place (const EditorLayout& layout);

private:
    friend class ::EditorTestAccess;

    void setMeterMode (VuMeter::Mode mode);
    void showMeterMode (VuMeter::Mode mode); // the display alone, needle at the mode's rest
    void chooseMeterMode (VuMeter::Mode mode); // a click on GR or OUT
    VuMeter::Mode storedMode() const;

    ZuvoCompAudioProcessor& processorRef;

    PowerSwitch powerSwitch;
    juce::Label powerLabel;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> powerAttachment;

    VuMeter vuMeter;
    juce::ToggleButton meterGrButton { "GR" };
    juce::ToggleButton meterOutButton { "OUT" };
    float meterLevel = 0.0f; // smoothed and unclamped; the needle shows it limited to the scale

    JUCE_DECLARE_NON_COPYABLE (MeterPanel)
};
} // namespace zuvo::editor

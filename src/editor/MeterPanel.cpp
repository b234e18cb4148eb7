#include "MeterPanel.h"

#include "Lettering.h"
#include "MeterBallistics.h"
#include "ParameterIds.h"
#include "PluginProcessor.h"

namespace zuvo::editor
{
namespace
{
/** What the panel's controls say under the mouse. */
constexpr struct
{
    const char* gainReduction = "Il VU mostra quanto sta comprimendo: fermo sullo 0, scende a sinistra.";
    const char* outputLevel = "Il VU mostra il livello in uscita (0 VU = -18 dBFS).";
    const char* power = "Acceso: compressore attivo. Spento: segnale originale, per confrontare.";
} tooltips {};
} // namespace

MeterPanel::MeterPanel (juce::Component& window,
                        ZuvoCompAudioProcessor& processor,
                        const ZuvoCompLookAndFeel::Palette& palette)
    : processorRef (processor)
{
    window.addAndMakeVisible (powerSwitch);
    powerSwitch.setTooltip (tooltips.power);
    powerAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        processorRef.apvts, engine::ids::active, powerSwitch);

    powerLabel.setText ("IN", juce::dontSendNotification);
    powerLabel.setFont (silkscreen (9.5f));
    powerLabel.setJustificationType (juce::Justification::centred);
    powerLabel.setColour (juce::Label::textColourId, palette.ink);
    window.addAndMakeVisible (powerLabel);

    window.addAndMakeVisible (vuMeter);

    // GR and OUT light only through the mode, never by their own click.
    for (auto* button : { &meterGrButton, &meterOutButton })
    {
        button->setClickingTogglesState (false);
        window.addAndMakeVisible (button);
    }
    meterGrButton.setTooltip (tooltips.gainReduction);
    meterOutButton.setTooltip (tooltips.outputLevel);
    meterGrButton.onClick = [this] { chooseMeterMode (VuMeter::Mode::gainReduction); };
    meterOutButton.onClick = [this] { chooseMeterMode (VuMeter::Mode::outputLevel); };

    setMeterMode (storedMode());
}

VuMeter::Mode MeterPanel::storedMode() const
{
    // A state without a mode reads as gain reduction.
    return static_cast<VuMeter::Mode> (juce::jmax (0, processorRef.getMeterMode()));
}

void MeterPanel::setMeterMode (VuMeter::Mode mode)
{
    processorRef.setMeterMode (static_cast<int> (mode));
    showMeterMode (mode);
}

void MeterPanel::showMeterMode (VuMeter::Mode mode)
{
    vuMeter.setMode (mode);
    meterGrButton.setToggleState (mode == VuMeter::Mode::gainReduction, juce::dontSendNotification);
    meterOutButton.setToggleState (mode == VuMeter::Mode::outputLevel, juce::dontSendNotification);
    meterLevel = meterballistics::restLevel (mode == VuMeter::Mode::gainReduction);
    // The needle starts at the mode's rest at once, not at the next tick: a window opening in
    // OUT would otherwise show one frame at 0 VU.
    vuMeter.setLevel (meterballistics::shown (meterLevel));
}

void MeterPanel::chooseMeterMode (VuMeter::Mode mode)
{
    const bool changed = processorRef.getMeterMode() != static_cast<int> (mode);
    setMeterMode (mode);

    // The mode is saved with the session but is no parameter, so the host would not know the
    // session changed.
    if (changed)
        processorRef.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (true));
}

void MeterPanel::tick()
{
    // A session or preset loaded while the window is open brings its own mode.
    const auto stored = storedMode();
    if (stored != vuMeter.getMode())
        showMeterMode (stored);

    // Both are taken on every tick, so the hidden one does not pile up a stale maximum.
    const auto gainReduction = processorRef.meterGainReductionDb.exchange (0.0f);
    const auto power = processorRef.meterOutputPower.exchange (0.0f);

    meterLevel =
        meterballistics::next (vuMeter.getMode() == VuMeter::Mode::gainReduction, meterLevel, gainReduction, power);
    vuMeter.setLevel (meterballistics::shown (meterLevel));
}

void MeterPanel::place (const EditorLayout& layout)
{
    vuMeter.setBounds (layout.vuMeter);
    powerLabel.setBounds (layout.powerLabel);
    powerSwitch.setBounds (layout.powerSwitch);
    meterGrButton.setBounds (layout.meterGr);
    meterOutButton.setBounds (layout.meterOut);
}
} // namespace zuvo::editor

#include "PluginEditor.h"

#include <BinaryData.h>

#include "MeterBallistics.h"
#include "ParameterIds.h"
#include "UpdatePreferences.h"
#include "ZuvoVersion.h"

namespace
{
namespace ids = zuvo::engine::ids;
namespace status = zuvo::update::status;
namespace prefs = zuvo::update::prefs;
using zuvo::editor::EditorLayout;
} // namespace

const std::array<ZuvoCompAudioProcessorEditor::KnobRow, 5> ZuvoCompAudioProcessorEditor::knobRows { {
    { &ZuvoCompAudioProcessorEditor::inputKnob,
      ids::input,
      "INPUT",
      true,
      "Quanto segnale entra. La soglia e' fissa: piu' alzi, piu' comprime.",
      &EditorLayout::input },
    { &ZuvoCompAudioProcessorEditor::outputKnob, ids::output, "OUTPUT", true, "Volume finale.", &EditorLayout::output },
    { &ZuvoCompAudioProcessorEditor::attackKnob,
      ids::attack,
      "ATTACK",
      false,
      "Quanto in fretta abbassa sui colpi. Piu' basso = piu' veloce.",
      &EditorLayout::attack },
    { &ZuvoCompAudioProcessorEditor::releaseKnob,
      ids::release,
      "RELEASE",
      false,
      "Quanto in fretta torna su. Dopo compressioni lunghe si allunga da solo.",
      &EditorLayout::release },
    { &ZuvoCompAudioProcessorEditor::mixKnob,
      ids::mix,
      "MIX",
      false,
      "Compressione in parallelo: sotto il 100% rimescola il segnale originale.",
      &EditorLayout::mix },
} };

ZuvoCompAudioProcessorEditor::ZuvoCompAudioProcessorEditor (ZuvoCompAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      processorRef (p)
{
    setLookAndFeel (&lnf);

    for (const auto& row : knobRows)
    {
        setUpKnob (this->*row.knob, row.parameterId, row.legend, row.largeLegend);
        (this->*row.knob).slider.setTooltip (row.tooltip);
    }

    // The ratio buttons never latch by themselves: a click only asks the parameter to change,
    // and the lit button is always redrawn from the parameter, so automation shows as clicks do.
    for (const auto& name : ratioNames())
    {
        auto* button = new juce::ToggleButton (name);
        const int index = ratioButtons.size();
        button->setClickingTogglesState (false);
        button->onClick = [this, index]
        {
            if (ratioAttachment != nullptr)
                ratioAttachment->setValueAsCompleteGesture ((float) index);
        };
        ratioButtons.add (button);
        addAndMakeVisible (button);
    }
    if (auto* all = ratioButtons.getLast())
        all->setTooltip ("Tutti i tasti premuti insieme: compressione esagerata e sporca.");

    if (auto* ratio = processorRef.apvts.getParameter (ids::ratio))
    {
        ratioAttachment = std::make_unique<juce::ParameterAttachment> (
            *ratio,
            [this] (float value)
            {
                const auto lit = juce::roundToInt (value);
                for (int i = 0; i < ratioButtons.size(); ++i)
                    ratioButtons.getUnchecked (i)->setToggleState (i == lit, juce::dontSendNotification);
            },
            nullptr);
        ratioAttachment->sendInitialUpdate();
    }

    addAndMakeVisible (trimButton);
    trimButton.setTooltip ("Abbassa l'uscita di quanto alzi INPUT: cambia quanto comprime, non il volume.");
    trimAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        processorRef.apvts, ids::trim, trimButton);

    addAndMakeVisible (powerSwitch);
    powerSwitch.setTooltip ("Acceso: compressore attivo. Spento: segnale originale, per confrontare.");
    powerAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        processorRef.apvts, ids::active, powerSwitch);

    powerLabel.setText ("IN", juce::dontSendNotification);
    powerLabel.setFont (silkscreen (9.5f));
    powerLabel.setJustificationType (juce::Justification::centred);
    powerLabel.setColour (juce::Label::textColourId, palette.ink);
    addAndMakeVisible (powerLabel);

    addAndMakeVisible (vuMeter);

    // GR and OUT light only through the mode, never by their own click.
    for (auto* button : { &meterGrButton, &meterOutButton })
    {
        button->setClickingTogglesState (false);
        addAndMakeVisible (button);
    }
    meterGrButton.setTooltip ("Il VU mostra quanto sta comprimendo: fermo sullo 0, scende a sinistra.");
    meterOutButton.setTooltip ("Il VU mostra il livello in uscita (0 VU = -18 dBFS).");
    meterGrButton.onClick = [this] { chooseMeterMode (VuMeter::Mode::gainReduction); };
    meterOutButton.onClick = [this] { chooseMeterMode (VuMeter::Mode::outputLevel); };

    setMeterMode (static_cast<VuMeter::Mode> (juce::jmax (0, processorRef.getMeterMode())));

    logo = juce::ImageCache::getFromMemory (BinaryData::ZUVO_LOGO_RED_png, BinaryData::ZUVO_LOGO_RED_pngSize);

    prefs = prefs::open();

    // A build without an update server has nothing to check and nothing to offer: no link,
    // no AUTO, and no request is ever made.
    const bool canCheck = updateChecker.hasServer();

    addChildComponent (statusLink);
    statusLink.setVisible (canCheck);
    zuvo::editor::showStatus (statusLink, status::opened(), updateInks());
    statusLink.onClick = [this]
    {
        if (status::clickOpensDownload (lastResult))
            status::openDownload (lastResult, updateChecker.getDownloadPageUrl());
        else
            startUpdateCheck();
    };

    autoCheckButton.setTooltip (status::autoCheckTooltip());
    autoCheckButton.setToggleState (prefs::isAutoCheckOn (*prefs), juce::dontSendNotification);
    autoCheckButton.onClick = [this]
    {
        // Takes effect with the next window; saved at once so a host crash does not lose it.
        prefs::storeAutoCheck (*prefs, autoCheckButton.getToggleState());
    };
    addChildComponent (autoCheckButton);
    autoCheckButton.setVisible (canCheck);

    setSize (960, 420);
    startTimer (33);

    if (canCheck && autoCheckButton.getToggleState())
        startUpdateCheck();
}

void ZuvoCompAudioProcessorEditor::startUpdateCheck()
{
    if (! updateChecker.hasServer())
        return;

    zuvo::editor::showStatus (statusLink, status::checking(), updateInks());
    // A check already running will report; the result reaches this editor only while it exists.
    zuvo::editor::startCheck (updateChecker, *this, zuvo::version, &ZuvoCompAudioProcessorEditor::applyUpdateResult);
}

void ZuvoCompAudioProcessorEditor::applyUpdateResult (const UpdateChecker::Result& result)
{
    lastResult = result;
    zuvo::editor::showStatus (statusLink, status::forResult (result), updateInks());
}

ZuvoCompAudioProcessorEditor::~ZuvoCompAudioProcessorEditor()
{
    setLookAndFeel (nullptr);
}

void ZuvoCompAudioProcessorEditor::setUpKnob (Knob& knob,
                                              const juce::String& parameterID,
                                              const juce::String& legend,
                                              bool largeLegend)
{
    auto& slider = knob.slider;
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 80, 16);
    slider.setColour (juce::Slider::textBoxTextColourId, palette.inkMuted);
    // 7:30 round to 4:30 through the top.
    slider.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    addAndMakeVisible (slider);
    // The text box was built while the slider had no parent, from the default colours; rebuild
    // it now that it inherits ours, or it keeps the default outline.
    slider.sendLookAndFeelChange();

    knob.label.setText (legend, juce::dontSendNotification);
    knob.label.setFont (silkscreen (largeLegend ? 12.0f : 10.5f));
    knob.label.setJustificationType (juce::Justification::centred);
    knob.label.setColour (juce::Label::textColourId, palette.ink);
    addAndMakeVisible (knob.label);

    knob.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        processorRef.apvts, parameterID, slider);
}

void ZuvoCompAudioProcessorEditor::setMeterMode (VuMeter::Mode mode)
{
    processorRef.setMeterMode (static_cast<int> (mode));
    showMeterMode (mode);
}

void ZuvoCompAudioProcessorEditor::showMeterMode (VuMeter::Mode mode)
{
    vuMeter.setMode (mode);
    meterGrButton.setToggleState (mode == VuMeter::Mode::gainReduction, juce::dontSendNotification);
    meterOutButton.setToggleState (mode == VuMeter::Mode::outputLevel, juce::dontSendNotification);
    meterLevel = zuvo::editor::meterballistics::restLevel (mode == VuMeter::Mode::gainReduction);
    // The needle starts at the mode's rest at once, not at the next tick: a window opening in
    // OUT would otherwise show one frame at 0 VU.
    vuMeter.setLevel (zuvo::editor::meterballistics::shown (meterLevel));
}

void ZuvoCompAudioProcessorEditor::chooseMeterMode (VuMeter::Mode mode)
{
    const bool changed = processorRef.getMeterMode() != static_cast<int> (mode);
    setMeterMode (mode);

    // The mode is saved with the session but is no parameter, so the host would not know the
    // session changed.
    if (changed)
        processorRef.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (true));
}

void ZuvoCompAudioProcessorEditor::timerCallback()
{
    // A session or preset loaded while the window is open brings its own mode; one without
    // a mode reads as gain reduction, as when a window opens on it.
    const auto stored = static_cast<VuMeter::Mode> (juce::jmax (0, processorRef.getMeterMode()));
    if (stored != vuMeter.getMode())
        showMeterMode (stored);

    // Both are taken on every tick, so the hidden one does not pile up a stale maximum.
    const auto gainReduction = processorRef.meterGainReductionDb.exchange (0.0f);
    const auto power = processorRef.meterOutputPower.exchange (0.0f);

    meterLevel = zuvo::editor::meterballistics::next (
        vuMeter.getMode() == VuMeter::Mode::gainReduction, meterLevel, gainReduction, power);
    vuMeter.setLevel (zuvo::editor::meterballistics::shown (meterLevel));
}

void ZuvoCompAudioProcessorEditor::resized()
{
    const auto layout = EditorLayout::compute (getLocalBounds(), ratioButtons.size());

    leftEar = layout.leftEar;
    rightEar = layout.rightEar;
    header = layout.header;
    footer = layout.footer;

    sections.clear();
    for (const auto& panel : layout.panels)
        sections.push_back ({ panel.bounds, panel.title });

    statusLink.setBounds (layout.statusLink);
    autoCheckButton.setBounds (layout.autoCheck);

    for (const auto& row : knobRows)
    {
        const auto& slot = layout.*row.slot;
        (this->*row.knob).label.setBounds (slot.label);
        (this->*row.knob).slider.setBounds (slot.slider);
    }

    for (int i = 0; i < ratioButtons.size(); ++i)
        ratioButtons.getUnchecked (i)->setBounds (layout.ratioButtons[(size_t) i]);

    vuMeter.setBounds (layout.vuMeter);
    powerLabel.setBounds (layout.powerLabel);
    powerSwitch.setBounds (layout.powerSwitch);
    meterGrButton.setBounds (layout.meterGr);
    meterOutButton.setBounds (layout.meterOut);
    trimButton.setBounds (layout.trim);
}

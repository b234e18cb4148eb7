#include "PluginEditor.h"

#include <BinaryData.h>

#include "MeterBallistics.h"
#include "ParameterIds.h"

namespace
{
namespace ids = zuvo::engine::ids;
using zuvo::editor::EditorLayout;
using zuvo::editor::silkscreen;

// The knobs' texts are knobRows below; TRIM is the one control that is neither a knob nor
// part of a panel component with texts of its own.
constexpr const char* trimTooltip = "Abbassa l'uscita di quanto alzi INPUT: cambia quanto comprime, non il volume.";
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
      processorRef (p),
      ratioBank (*this, p.apvts),
      meterPanel (*this, p, palette),
      updateFooter (*this, { palette.inkMuted, zuvocolour::blood })
{
    setLookAndFeel (&lnf);

    for (const auto& row : knobRows)
    {
        setUpKnob (this->*row.knob, row.parameterId, row.legend, row.largeLegend);
        (this->*row.knob).slider.setTooltip (row.tooltip);
    }

    addAndMakeVisible (trimButton);
    trimButton.setTooltip (trimTooltip);
    trimAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        processorRef.apvts, ids::trim, trimButton);

    logo = juce::ImageCache::getFromMemory (BinaryData::ZUVO_LOGO_RED_png, BinaryData::ZUVO_LOGO_RED_pngSize);

    setSize (EditorLayout::width, EditorLayout::height);
    startTimer (zuvo::editor::meterballistics::tickMs);
    updateFooter.windowOpened();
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

void ZuvoCompAudioProcessorEditor::timerCallback()
{
    meterPanel.tick();
}

void ZuvoCompAudioProcessorEditor::resized()
{
    const auto layout = EditorLayout::compute (getLocalBounds(), ratioBank.size());

    leftEar = layout.leftEar;
    rightEar = layout.rightEar;
    header = layout.header;
    footer = layout.footer;

    sections.clear();
    for (const auto& panel : layout.panels)
        sections.push_back ({ panel.bounds, panel.title });

    for (const auto& row : knobRows)
    {
        const auto& slot = layout.*row.slot;
        (this->*row.knob).label.setBounds (slot.label);
        (this->*row.knob).slider.setBounds (slot.slider);
    }
    trimButton.setBounds (layout.trim);

    ratioBank.place (layout);
    meterPanel.place (layout);
    updateFooter.place (layout);
}

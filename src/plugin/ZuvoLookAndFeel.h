#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "JuceCompat.h"

/** The four colours every piece of painting code shares. */
namespace zuvocolour
{
const juce::Colour blood { 0xffb01020 };
const juce::Colour bone { 0xffe6e2d8 };
const juce::Colour chrome { 0xffb9bcc0 };
const juce::Colour dimChrome { 0xff6d7176 };
} // namespace zuvocolour

/** Panel lettering: the default sans-serif in bold. No typeface name on purpose, so every
    platform letters the panel with its own default face. */
inline juce::Font silkscreen (float height, bool bold = true)
{
    return juce::FontOptions (height, bold ? juce::Font::bold : juce::Font::plain);
}

/** Draws the knobs and toggle buttons and sets the framework colours of the faceplate. */
class ZuvoCompLookAndFeel : public juce::LookAndFeel_V4
{
public:
    struct Palette
    {
        juce::Colour panelTop { 0xffe4e5e7 };
        juce::Colour panelBottom { 0xffc6c8cb };
        juce::Colour earMetal { 0xffb5b8bc };
        juce::Colour ink { 0xff17181b };
        juce::Colour inkMuted { 0xff5b5f64 };
        juce::Colour rule { 0xffa3a6ab };
        juce::Colour sectionFill { 0xffd5d7da };
        juce::Colour buttonTop { 0xfff4f4f5 };
        juce::Colour buttonBottom { 0xffc3c5c9 };
    };

    ZuvoCompLookAndFeel();
    ~ZuvoCompLookAndFeel() override;

    void drawToggleButton (juce::Graphics& g,
                           juce::ToggleButton& button,
                           bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;

    juce::Font getLabelFont (juce::Label& label) override;

    void drawRotarySlider (juce::Graphics& g,
                           int x,
                           int y,
                           int width,
                           int height,
                           float sliderPosProportional,
                           float rotaryStartAngle,
                           float rotaryEndAngle,
                           juce::Slider& slider) override;

    juce::Font getSliderPopupFont (juce::Slider& slider) override;

    const Palette palette;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZuvoCompLookAndFeel)
};

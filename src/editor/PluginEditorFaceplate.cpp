// The faceplate the editor paints beneath its controls.

#include "FaceplateGeometry.h"
#include "ImageScaling.h"
#include "PluginEditor.h"
#include "ZuvoVersion.h"

#include <cmath>

namespace
{
using zuvo::editor::silkscreen;
} // namespace

void ZuvoCompAudioProcessorEditor::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    g.setGradientFill (
        juce::ColourGradient (palette.panelTop, 0.0f, 0.0f, palette.panelBottom, 0.0f, (float) h, false));
    g.fillAll();

    // Brushed-metal grain, seeded so every repaint draws the same pattern.
    juce::Random grain (3);
    for (int y = 0; y < h; y += 2)
    {
        const auto light = grain.nextBool();
        const auto strength = grain.nextFloat();
        g.setColour ((light ? juce::Colours::white : juce::Colours::black).withAlpha (0.012f + 0.012f * strength));
        g.fillRect (0, y, w, 1);
    }

    paintRackEar (g, leftEar);
    paintRackEar (g, rightEar);

    const auto top = zuvo::editor::faceplate::Header::forArea (
        header, logo.isValid() ? logo.getWidth() : 0, logo.isValid() ? logo.getHeight() : 0);
    g.setColour (zuvocolour::blood);
    g.fillRect (top.stripe);

    if (logo.isValid())
    {
        // Scaled once per size by area averaging, then drawn pixel for pixel: the renderer's
        // own resampling reads too few of the 1024 source pixels and breaks the thin ring.
        const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        const auto width = juce::roundToInt ((float) top.logo.getWidth() * scale);
        const auto height = juce::roundToInt ((float) top.logo.getHeight() * scale);
        if (scaledLogo.getWidth() != width || scaledLogo.getHeight() != height)
            scaledLogo = zuvo::editor::areaAverage (logo, width, height);

        g.drawImage (scaledLogo, top.logo.toFloat());
    }
    else
    {
        g.setColour (zuvocolour::blood);
        g.setFont (silkscreen (36.0f));
        g.drawText ("ZUVO", top.wordmark.toFloat(), juce::Justification::centredLeft, true);
    }

    g.setColour (palette.ink);
    g.setFont (silkscreen (25.0f));
    g.drawText ("COMP  DRAV", top.title.toFloat(), juce::Justification::centredLeft, true);

    g.setColour (palette.inkMuted);
    g.setFont (silkscreen (8.5f));
    g.drawText ("FET LIMITING AMPLIFIER", top.subtitle.toFloat(), juce::Justification::centredLeft, true);

    g.setFont (silkscreen (9.0f));
    g.drawText ("HARD  /  FAST  /  DIRTY", top.slogan.toFloat(), juce::Justification::centredRight, true);

    const auto titleFont = silkscreen (9.5f);
    for (const auto& section : sections)
    {
        const auto b = section.bounds.toFloat();
        g.setColour (palette.sectionFill);
        g.fillRoundedRectangle (b, 4.0f);

        g.setColour (palette.rule);
        g.drawRoundedRectangle (b.getX() + 0.5f,
                                b.getY() + 0.5f,
                                juce::jmax (b.getWidth() - 1.0f, 0.0f),
                                juce::jmax (b.getHeight() - 1.0f, 0.0f),
                                4.0f,
                                1.0f);

        const auto titleWidth = (int) std::ceil (zuvo::getStringBounds (titleFont, section.title).getWidth());
        const auto title = zuvo::editor::faceplate::SectionTitle::forPanel (section.bounds, titleWidth);
        g.setFont (titleFont);
        g.setColour (zuvocolour::blood.withAlpha ((juce::uint8) 0xf2));
        g.drawText (section.title, title.text.toFloat(), juce::Justification::centredLeft, true);

        if (title.rule.getWidth() > 0)
        {
            g.setColour (palette.rule);
            g.fillRect (title.rule);
        }
    }

    g.setColour (palette.rule);
    g.fillRect (footer.withHeight (1));

    g.setColour (palette.inkMuted);
    g.setFont (silkscreen (10.0f));
    g.drawText (juce::String ("ZUVO COMP DRAV  v") + zuvo::version,
                zuvo::editor::faceplate::footerText (footer).toFloat(),
                juce::Justification::centredLeft,
                true);
}

void ZuvoCompAudioProcessorEditor::paintRackEar (juce::Graphics& g, juce::Rectangle<int> ear)
{
    g.setColour (palette.earMetal);
    g.fillRect (ear);

    const auto geo = zuvo::editor::faceplate::RackEar::forArea (ear);
    for (const auto& screw : geo.screws)
    {
        g.setColour (juce::Colour (0x8c0a0a0b));
        g.fillRoundedRectangle (screw.mountingSlot, 5.0f);

        const auto c = screw.centre;
        g.setGradientFill (juce::ColourGradient (
            zuvocolour::chrome, c.x - 4.5f, c.y - 4.5f, juce::Colour (0xff4a4d52), c.x + 4.5f, c.y + 4.5f, false));
        g.fillEllipse (screw.head);

        g.setColour (juce::Colour (0xff2a2c30));
        g.drawLine (screw.slot, 1.2f);
    }

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x2e));
    g.fillRect (geo.shade);
}

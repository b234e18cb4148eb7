#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace zuvo::editor
{
/** Where everything on the faceplate goes, for a given editor size. Pure arithmetic on
    rectangles, so the editor's resized() and the tests share one source of numbers. */
struct EditorLayout
{
    /** The window's one size: the host cannot resize it. */
    static constexpr int width = 960;
    static constexpr int height = 420;

    struct KnobSlot
    {
        juce::Rectangle<int> label;
        juce::Rectangle<int> slider;
    };

    struct Panel
    {
        juce::Rectangle<int> bounds;
        juce::String title;
    };

    juce::Rectangle<int> leftEar, rightEar, header, footer;
    juce::Rectangle<int> statusLink, autoCheck;
    std::vector<Panel> panels; // GAIN, TIME, RATIO, METER & MIX, left to right

    KnobSlot input, output, attack, release, mix;
    std::vector<juce::Rectangle<int>> ratioButtons;
    juce::Rectangle<int> trim, powerSwitch, powerLabel, vuMeter, meterGr, meterOut;

    static EditorLayout compute (juce::Rectangle<int> bounds, int numRatioButtons);
};
} // namespace zuvo::editor

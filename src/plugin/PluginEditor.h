#pragma once

#include "PluginProcessor.h"

// Placeholder until the faceplate lands: a plain window of the final size.
class ZuvoCompAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit ZuvoCompAudioProcessorEditor (ZuvoCompAudioProcessor& p) : juce::AudioProcessorEditor (p) { setSize (960, 420); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xffc6c8cb)); }
};

#pragma once

#include "PluginProcessor.h"

// Running the processor, without the test framework: the fixture's tests and the golden sound's
// writer share it.
namespace zuvo::test
{
inline juce::AudioProcessor::BusesLayout layoutWith (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

/** Runs the buffer through the processor in consecutive blocks of the given size. */
inline void processInBlocks (ZuvoCompAudioProcessor& p, juce::AudioBuffer<float>& buffer, int blockSize)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int len = juce::jmin (blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, len);
        p.processBlock (view, midi);
    }
}
} // namespace zuvo::test

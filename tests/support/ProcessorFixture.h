#pragma once

#include "PluginProcessor.h"
#include "ProcessorRun.h"
#include "StateEnvelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace zuvo::test
{
constexpr int kLatency = 49;

inline void setParameter (ZuvoCompAudioProcessor& p, const char* id, float plainValue)
{
    auto* parameter = p.apvts.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

inline void prepare (ZuvoCompAudioProcessor& p, double sampleRate, int blockSize, int numChannels = 2)
{
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    ASSERT_TRUE (p.setBusesLayout (layoutWith (set, set)));
    p.setRateAndBufferSizeDetails (sampleRate, blockSize);
    p.prepareToPlay (sampleRate, blockSize);
}

/** A deterministic programme-like signal: two tones and a decaying burst every 100 ms. */
inline juce::AudioBuffer<float> makeSignal (int numChannels, int numSamples, double sampleRate, float level = 0.5f)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    juce::Random random (7);
    for (int i = 0; i < numSamples; ++i)
    {
        const double t = i / sampleRate;
        const double burst = std::exp (-std::fmod (t, 0.1) * 40.0);
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const double tone = std::sin (2.0 * juce::MathConstants<double>::pi * (110.0 + 55.0 * ch) * t)
                                + 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 1870.0 * t);
            const double noise = (random.nextFloat() * 2.0f - 1.0f) * burst;
            buffer.setSample (ch, i, static_cast<float> (level * (0.6 * tone * (0.3 + burst) + 0.4 * noise)));
        }
    }
    return buffer;
}

/** Largest absolute difference between two buffers over [from, numSamples). */
inline float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from = 0)
{
    float worst = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = from; i < a.getNumSamples(); ++i)
            worst = juce::jmax (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return worst;
}

inline juce::MemoryBlock saveState (ZuvoCompAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

/** Every parameter's plain value, by ID. */
inline std::map<juce::String, float> parameterValues (ZuvoCompAudioProcessor& p)
{
    std::map<juce::String, float> values;
    for (auto* parameter : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values[ranged->getParameterID()] = p.apvts.getRawParameterValue (ranged->getParameterID())->load();
    return values;
}
} // namespace zuvo::test

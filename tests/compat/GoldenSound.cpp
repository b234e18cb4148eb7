/*
 * Builds the golden-sound input and renders and moves them to and from disk. makeInput sums timed
 * sections of sines, exponential decays and seeded noise into a stereo buffer; render loads an
 * optional factory preset, applies a setting's values over it and runs a fresh processor over its
 * own copy of the input in kBlockSize blocks. writeRender and readRender keep the result as WAV
 * files in a version's golden folder, at the path renderFile gives.
 */
#include "GoldenSound.h"

#include "FactoryPresets.h"
#include "PluginProcessor.h"
#include "ProcessorRun.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace zuvo::test::compat::golden
{
namespace
{
/** splitmix64: the same numbers from the same seed everywhere, unlike a library's generator. */
class Noise
{
public:
    explicit Noise (juce::uint64 seed)
        : state (seed)
    {
    }

    float next() noexcept
    {
        // Each call advances the state by the same constant and mixes a copy, so the output
        // depends only on the seed and the number of calls.
        state += 0x9e3779b97f4a7c15ull;
        auto z = state;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        z ^= z >> 31;
        // The top 24 bits, 0 to 16777215, divided by 2^23 give 0 up to just under 2, and minus 1
        // the range [-1, 1).
        return static_cast<float> (static_cast<double> (z >> 40) / 8388608.0 - 1.0); // [-1, 1), 24 bits
    }

private:
    juce::uint64 state;
};

double sine (double hz, double t)
{
    return std::sin (2.0 * juce::MathConstants<double>::pi * hz * t);
}

/** An amplitude moving evenly in decibels from one level to another between two times. */
double level (double t, double from, double to, double fromDb, double toDb)
{
    // Linear in dB between the two times: at t = 0.04, between 0 and 0.08 going from -90 to -10
    // dB, it is -50 dB, about 0.00316.
    return std::pow (10.0, (fromDb + (toDb - fromDb) * (t - from) / (to - from)) / 20.0);
}
} // namespace

juce::AudioBuffer<float> makeInput()
{
    juce::AudioBuffer<float> buffer (kNumChannels, kNumSamples);
    Noise noise (kSeed);

    for (int i = 0; i < kNumSamples; ++i)
    {
        const double t = i / kSampleRate;
        for (int ch = 0; ch < kNumChannels; ++ch)
        {
            // The right channel runs at 0.7 of the left in the hit, chord and fade, so the two
            // sides differ.
            const double side = ch == 0 ? 1.0 : 0.7;
            double x = 0.0;

            // A swell from -90 to -10 dBFS, slow enough for the detector to follow, so every
            // setting's input gain carries it through the knee.
            if (t < 0.08)
                x = level (t, 0.0, 0.08, -90.0, -10.0) * sine (220.0 + 3.0 * ch, t);

            if (t >= 0.08 && t < 0.22)
            {
                const double hit = std::exp (-(t - 0.08) / 0.03);
                // Only this line draws from the generator, once per channel per sample in the hit,
                // so the noise depends on this loop's order: channel 0 then channel 1 for each
                // sample.
                x += side * (0.9 * hit * noise.next() + 0.5 * hit * sine (80.0, t) + 0.015 * sine (220.0, t));
            }
            if (t >= 0.14 && t < 0.22)
                x += side * 0.12 * (sine (196.0, t) + sine (247.0 + ch, t) + sine (294.0, t));
            // Samples 8640 to 8649 at 48 kHz lie at 0.18 s, inside the chord.
            if (ch == 1 && i >= 8640 && i < 8650) // a click on one side only
                x += 0.8;

            // A fade from -14 to -84 dBFS while the gain recovers: the knee again, on the release.
            if (t >= 0.22)
                x += side * level (t, 0.22, 0.3, -14.0, -84.0) * sine (330.0, t);

            buffer.setSample (ch, i, static_cast<float> (x));
        }
    }
    return buffer;
}

juce::AudioBuffer<float> render (const Setting& setting, juce::AudioBuffer<float> buffer)
{
    ZuvoCompAudioProcessor processor;
    // The preset goes in first, as a state block, so that the setting's values override it.
    if (setting.preset != nullptr)
    {
        const auto* preset = zuvo::engine::findFactoryPreset (setting.preset);
        // An unknown preset name stops a debug build and otherwise returns an empty buffer.
        jassert (preset != nullptr);
        if (preset == nullptr)
            return {};
        const auto block = zuvo::engine::factoryPresetState (*preset);
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    }
    for (const auto& [id, value] : setting.values)
        if (id != nullptr)
            if (auto* parameter = processor.apvts.getParameter (id))
                parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));

    const auto set = juce::AudioChannelSet::canonicalChannelSet (kNumChannels);
    // Layout and rate are set before prepareToPlay so the processor prepares for two channels at
    // 48 kHz.
    processor.setBusesLayout (zuvo::test::layoutWith (set, set));
    processor.setRateAndBufferSizeDetails (kSampleRate, kBlockSize);
    processor.prepareToPlay (kSampleRate, kBlockSize);
    zuvo::test::processInBlocks (processor, buffer, kBlockSize);
    processor.releaseResources();
    return buffer;
}

juce::File renderFile (const juce::File& versionFolder, const Setting& setting)
{
    return versionFolder.getChildFile ("golden").getChildFile (juce::String (setting.name) + ".wav");
}

bool writeRender (const juce::File& file, const juce::AudioBuffer<float>& buffer)
{
    file.getParentDirectory().createDirectory();
    // Deleted first, since the framework's file output stream writes after any existing contents.
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
        file.createOutputStream().release(), kSampleRate, static_cast<unsigned> (kNumChannels), 32, {}, 0));
    return writer != nullptr && writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

juce::AudioBuffer<float> readRender (const juce::File& file, double& sampleRate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    // An unreadable file gives an empty buffer and leaves sampleRate as the caller set it.
    if (reader == nullptr)
        return {};

    sampleRate = reader->sampleRate;
    juce::AudioBuffer<float> buffer (static_cast<int> (reader->numChannels),
                                     static_cast<int> (reader->lengthInSamples));
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    return buffer;
}
} // namespace zuvo::test::compat::golden

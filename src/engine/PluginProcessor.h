#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <limits>
#include <memory>

#include "Compressor.h"
#include "DelayedDryMix.h"
#include "Oversampler2x.h"
#include "ParameterTable.h"

namespace zuvo::engine
{
/** The ratio choices, shared by the parameter and the editor's buttons: a button's
    position in this list is its choice index (kRatioChoices). */
const juce::StringArray& ratioNames();
} // namespace zuvo::engine

class ZuvoCompAudioProcessor : public juce::AudioProcessor
{
public:
    ZuvoCompAudioProcessor();
    ~ZuvoCompAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    /** The host's own bypass: the input delayed by the reported latency, reached and left
        through the same ramp as the IN switch, with the compressor kept running. */
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    juce::AudioProcessorValueTreeState apvts;

    /** Maxima since the editor last took them with exchange (0.0f). */
    std::atomic<float> meterGainReductionDb { 0.0f };
    std::atomic<float> meterOutputPower { 0.0f };

    /** The meter mode the state holds (0 gain reduction, 1 output level; -1 while it holds
        none), and the editor's way to set it. Under the lock that saving and loading take: the
        editor runs on the message thread, and a host may save or load on another. */
    int getMeterMode() const;
    void setMeterMode (int mode);

    /** The core, exposed read-only for tests and diagnostics. */
    const zuvocomp::Compressor& getCompressor() const noexcept { return compressor; }

private:
    zuvocomp::Params currentParams() const noexcept;
    float currentWetProportion() const noexcept;
    void process (juce::AudioBuffer<float>& buffer, bool bypassed);
    // Of kParameters[index], plain, as the audio hears it; its default should the parameter hold no number.
    float value (size_t index) const noexcept;

    zuvocomp::Compressor compressor { zuvocomp::drav };
    zuvocomp::Oversampler2x oversampler;
    zuvo::engine::DelayedDryMix dryWet;
    int maxBlockSize = 512;
    static constexpr int workingBlockSize = 256; // host samples per pass through the signal path
    int preparedChannels = 0; // channels the oversampler and mixer were built for
    bool startAtSettings = false; // the first block after a prepare jumps to its settings
    juce::CriticalSection stateLock; // the state tree as a whole: saving, loading, the meter mode

    /** Each parameter's stored value when the audio thread last read it, and the plain value
        the audio took from it. Audio thread only. */
    struct Reading
    {
        float stored = std::numeric_limits<float>::quiet_NaN();
        float plain = 0.0f;
    };
    mutable std::array<Reading, zuvo::engine::kParameters.size()> readings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZuvoCompAudioProcessor)
};

#pragma once

#include "MessageThreads.h"
#include "PluginProcessor.h"
#include "PortLayout.h"

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace zuvo::lv2
{
/** One plug-in instance as an LV2 host sees it: the processor behind the ports.

    The control ports belong to the host. run() applies a port's value to its parameter when it
    changes, on the audio thread and without the parameter's notifications (they lock); the
    parameter's listeners (the editor's controls, the saved state) hear of it later, from
    publishHostValues() on another thread. */
class Instance
{
public:
    /** Null when the processor cannot take the layout or its parameters are not the table's. */
    static std::unique_ptr<Instance> create (int numChannels, double sampleRate, const LV2_Feature* const* features);
    ~Instance();

    // The plug-in's entry points, in the host's threading classes.
    void connectPort (uint32_t port, void* data) noexcept;
    void activate();
    void run (uint32_t numSamples) noexcept;
    void deactivate();
    LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle, const LV2_Feature* const* features);
    LV2_State_Status restore (LV2_State_Retrieve_Function retrieve,
                              LV2_State_Handle handle,
                              const LV2_Feature* const* features);

    ZuvoCompAudioProcessor& getProcessor() noexcept { return *processor; }

    /** Tells the parameters' listeners of values the host's ports set; a parameter marked in held
        (the user is moving it in the editor) waits for a later call. Never on the audio thread. */
    void publishHostValues (const std::array<bool, kNumControls>* held = nullptr);

    /** A port value the host reports to the UI, applied on the message thread. */
    void setFromHost (uint32_t control, float portValue);

    /** True on the message thread while the wrapper itself is changing parameters for the host:
        what listeners hear then came from the host and must not be sent back to it. */
    bool isApplyingHostValues() const noexcept;

private:
    Instance (int numChannels, double sampleRate, int blockSize);

    bool isUsable() const noexcept;
    void prepare();
    void mapUris (const LV2_Feature* const* features);
    void takeControlValues() noexcept;
    /** The normalised value for a control's port value, if it names one other than the current. */
    std::optional<float> changedValue (uint32_t control, float portValue) const noexcept;
    void processSegment (float* const* channels, int numSamples) noexcept;

    // First, so that the framework is up before the processor is made and down after it is gone.
    juce::ScopedJuceInitialiser_GUI framework;
    PluginMessageThread messageThread;
    std::unique_ptr<ZuvoCompAudioProcessor> processor;
    std::array<juce::RangedAudioParameter*, kNumControls> parameters {};

    const int numChannels;
    const double sampleRate;
    const int blockSize;

    std::mutex mapping; // save and restore may run on different threads at once
    LV2_URID chunkType = 0, stringType = 0, stateKey = 0, earlierStateKey = 0;

    // The host's buffers.
    std::array<const float*, kNumControls> controls {};
    const float* enabledPort = nullptr;
    float* latencyPort = nullptr;
    std::array<const float*, 2> inputs {};
    std::array<float*, 2> outputs {};

    // The audio thread's own.
    std::array<float, kNumControls> lastPortValues {};
    bool enabled = true;
    juce::AudioBuffer<float> scratch; // inputs staged here when the host's buffers do not allow in-place work
    juce::MidiBuffer noMidi;

    // Set on the audio thread, taken by publishHostValues().
    std::array<std::atomic<bool>, kNumControls> unpublished {};
    std::atomic<bool> anyUnpublished { false };
    std::mutex publishing;

    class ApplyingHostValues;
    std::atomic<int> applyingOnMessageThread { 0 };

    JUCE_DECLARE_NON_COPYABLE (Instance)
};
} // namespace zuvo::lv2

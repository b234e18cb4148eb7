#include "Lv2Instance.h"

#include "Features.h"
#include "StateFormat.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace zuvo::lv2
{
namespace
{
using engine::kParameters;

// Blocks to prepare for when the host names no block length. Longer blocks still work: the
// processor cuts them up.
constexpr int kFallbackBlockSize = 4096;

/** The block length the host promises in its options: the largest if it gives one, else the
    usual one; 0 when it names neither (or gives no map to read them with). */
int blockLengthOption (const LV2_Feature* const* features) noexcept
{
    const auto* map = findFeature<LV2_URID_Map> (features, LV2_URID__map);
    const auto* options = findFeature<const LV2_Options_Option> (features, LV2_OPTIONS__options);
    if (map == nullptr || options == nullptr)
        return 0;

    const auto urid = [map] (const char* uri) { return map->map (map->handle, uri); };
    const LV2_URID intType = urid (LV2_ATOM__Int), maxKey = urid (LV2_BUF_SIZE__maxBlockLength),
                   nominalKey = urid (LV2_BUF_SIZE__nominalBlockLength);

    int maximum = 0, nominal = 0;
    for (const auto* option = options; option->key != 0 || option->value != nullptr; ++option)
    {
        if (option->context != LV2_OPTIONS_INSTANCE || option->type != intType || option->size != sizeof (int32_t)
            || option->value == nullptr)
            continue;

        int32_t value = 0;
        std::memcpy (&value, option->value, sizeof (value));
        if (option->key == maxKey)
            maximum = value;
        else if (option->key == nominalKey)
            nominal = value;
    }

    return std::max (0, maximum > 0 ? maximum : nominal);
}

bool sameBits (float a, float b) noexcept
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}
} // namespace

// Counted per instance, not per thread: a thread_local would give the binary a TLS block, and a
// host that unloads the plug-in leaves the threads that touched it pointing at freed memory.
// Only the message thread's changes are ever sent back to the host, so only its count matters.
class Instance::ApplyingHostValues
{
public:
    explicit ApplyingHostValues (Instance& owner) noexcept
        : instance (owner),
          counted (juce::MessageManager::existsAndIsCurrentThread())
    {
        if (counted)
            instance.applyingOnMessageThread.fetch_add (1, std::memory_order_relaxed);
    }

    ~ApplyingHostValues()
    {
        if (counted)
            instance.applyingOnMessageThread.fetch_sub (1, std::memory_order_relaxed);
    }

private:
    Instance& instance;
    const bool counted;

    JUCE_DECLARE_NON_COPYABLE (ApplyingHostValues)
};

std::unique_ptr<Instance> Instance::create (int numChannels, double sampleRate, const LV2_Feature* const* features)
{
    if (! (sampleRate > 0.0) || (numChannels != 1 && numChannels != 2))
        return nullptr;

    const int promised = blockLengthOption (features);
    std::unique_ptr<Instance> instance (
        new Instance (numChannels, sampleRate, promised > 0 ? promised : kFallbackBlockSize));

    if (! instance->isUsable())
        return nullptr;

    instance->mapUris (features);
    return instance;
}

Instance::Instance (int channels, double rate, int block)
    : numChannels (channels),
      sampleRate (rate),
      blockSize (block)
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_LV2;
    processor.reset (dynamic_cast<ZuvoCompAudioProcessor*> (createPluginFilter()));
    if (processor == nullptr)
        return;

    const auto& objects = processor->getParameters();
    for (uint32_t i = 0; i < kNumControls && static_cast<int> (i) < objects.size(); ++i)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (objects[static_cast<int> (i)]);
        if (ranged != nullptr && ranged->getParameterID() == kParameters[i].id)
            parameters[i] = ranged;
        lastPortValues[i] = portValue (kParameters[i], kParameters[i].defaultValue);
    }

    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    if (! processor->setBusesLayout (layout))
    {
        processor.reset();
        return;
    }

    // Prepared now as well as on activation, so the latency port is right from the start.
    prepare();
}

Instance::~Instance()
{
    // The framework's thread runs the processor's timers whenever it likes; holding that thread
    // keeps them out of a processor that is half gone. (While an editor is open the host's UI
    // thread is that thread, and the wait lasts until its next idle call.)
    const juce::MessageManagerLock messageThreadHeld;
    processor.reset();
}

bool Instance::isUsable() const noexcept
{
    return processor != nullptr && processor->getParameters().size() == static_cast<int> (kNumControls)
           && std::none_of (parameters.begin(), parameters.end(), [] (auto* p) { return p == nullptr; });
}

void Instance::prepare()
{
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    scratch.setSize (numChannels, blockSize);
}

void Instance::mapUris (const LV2_Feature* const* features)
{
    const std::lock_guard<std::mutex> lock (mapping);
    if (stateKey != 0)
        return;

    if (const auto* map = findFeature<LV2_URID_Map> (features, LV2_URID__map))
    {
        chunkType = map->map (map->handle, LV2_ATOM__Chunk);
        stringType = map->map (map->handle, LV2_ATOM__String);
        earlierStateKey = map->map (map->handle, uri::earlierStateKey);
        stateKey = map->map (map->handle, uri::stateKey);
    }
}

//==============================================================================
void Instance::connectPort (uint32_t port, void* data) noexcept
{
    if (port < kNumControls)
        controls[port] = static_cast<const float*> (data);
    else if (port == kEnabledPort)
        enabledPort = static_cast<const float*> (data);
    else if (port == kLatencyPort)
        latencyPort = static_cast<float*> (data);
    else if (port < audioOutputPort (numChannels, 0))
        inputs[port - audioInputPort (0)] = static_cast<const float*> (data);
    else if (port < numPorts (numChannels))
        outputs[port - audioOutputPort (numChannels, 0)] = static_cast<float*> (data);
}

void Instance::activate()
{
    prepare();
}

void Instance::deactivate()
{
    processor->releaseResources();
}

void Instance::takeControlValues() noexcept
{
    bool changed = false;

    for (uint32_t i = 0; i < kNumControls; ++i)
    {
        if (controls[i] == nullptr)
            continue;

        const float value = *controls[i];
        if (sameBits (value, lastPortValues[i]))
            continue;
        lastPortValues[i] = value;

        const auto normalised = changedValue (i, value);
        if (! normalised)
            continue;

        parameters[i]->setValue (*normalised);
        unpublished[i].store (true, std::memory_order_release);
        changed = true;
    }

    if (changed)
        anyUnpublished.store (true, std::memory_order_release);
}

std::optional<float> Instance::changedValue (uint32_t control, float portValue) const noexcept
{
    const auto plain = plainFromPort (kParameters[control], portValue);
    if (! plain)
        return std::nullopt; // NaN: the parameter keeps what it had

    const auto& parameter = *parameters[control];
    const float normalised = parameter.convertTo0to1 (*plain);
    if (normalised == parameter.getValue())
        return std::nullopt;
    return normalised;
}

void Instance::run (uint32_t numSamples) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    takeControlValues();

    if (enabledPort != nullptr && ! std::isnan (*enabledPort))
        enabled = *enabledPort > 0.0f; // below zero is reserved and means bypassed

    if (latencyPort != nullptr)
        *latencyPort = static_cast<float> (processor->getLatencySamples());

    const int total = static_cast<int> (std::min<uint32_t> (numSamples, std::numeric_limits<int>::max()));

    // The processor works in place, in the output buffers. That needs every output connected and
    // no input sharing a buffer with another channel's output; otherwise the audio goes through
    // the scratch buffer, one prepared block at a time.
    bool direct = true;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        direct = direct && outputs[static_cast<size_t> (ch)] != nullptr;
        for (int other = 0; other < numChannels; ++other)
            direct =
                direct && (other == ch || inputs[static_cast<size_t> (ch)] != outputs[static_cast<size_t> (other)]);
    }

    if (direct)
    {
        float* channels[2] = {};
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto c = static_cast<size_t> (ch);
            channels[c] = outputs[c];
            if (inputs[c] == nullptr)
                std::fill_n (outputs[c], total, 0.0f);
            else if (inputs[c] != outputs[c])
                std::memmove (outputs[c], inputs[c], sizeof (float) * static_cast<size_t> (total));
        }
        processSegment (channels, total);
        return;
    }

    const int segment = scratch.getNumSamples();
    for (int start = 0; start < total; start += segment)
    {
        const int n = std::min (segment, total - start);
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto* in = inputs[static_cast<size_t> (ch)];
            if (in == nullptr)
                scratch.clear (ch, 0, n);
            else
                scratch.copyFrom (ch, 0, in + start, n);
        }

        processSegment (scratch.getArrayOfWritePointers(), n);

        for (int ch = 0; ch < numChannels; ++ch)
            if (auto* out = outputs[static_cast<size_t> (ch)])
                std::copy_n (scratch.getReadPointer (ch), n, out + start);
    }
}

void Instance::processSegment (float* const* channels, int numSamples) noexcept
{
    // Refers to the host's memory: no allocation for up to 32 channels.
    juce::AudioBuffer<float> buffer (channels, numChannels, numSamples);

    if (enabled)
        processor->processBlock (buffer, noMidi);
    else
        processor->processBlockBypassed (buffer, noMidi);
}

//==============================================================================
bool Instance::isApplyingHostValues() const noexcept
{
    return juce::MessageManager::existsAndIsCurrentThread()
           && applyingOnMessageThread.load (std::memory_order_relaxed) > 0;
}

void Instance::publishHostValues (const std::array<bool, kNumControls>* held)
{
    if (! anyUnpublished.exchange (false, std::memory_order_acq_rel))
        return;

    const std::lock_guard<std::mutex> lock (publishing);
    const ApplyingHostValues fromHost (*this);

    for (uint32_t i = 0; i < kNumControls; ++i)
    {
        if (held != nullptr && (*held)[i])
        {
            if (unpublished[i].load (std::memory_order_acquire))
                anyUnpublished.store (true, std::memory_order_release);
            continue;
        }

        if (unpublished[i].exchange (false, std::memory_order_acq_rel))
            parameters[i]->sendValueChangedMessageToListeners (parameters[i]->getValue());
    }
}

void Instance::setFromHost (uint32_t control, float value)
{
    if (control >= kNumControls)
        return;

    if (const auto normalised = changedValue (control, value))
    {
        const ApplyingHostValues fromHost (*this);
        parameters[control]->setValueNotifyingHost (*normalised);
    }
}

//==============================================================================
LV2_State_Status Instance::save (LV2_State_Store_Function store,
                                 LV2_State_Handle handle,
                                 const LV2_Feature* const* features)
{
    mapUris (features);
    if (stateKey == 0)
        return LV2_STATE_ERR_NO_FEATURE;

    // The state tree learns of port values only when their listeners are told.
    publishHostValues();

    juce::MemoryBlock block;
    processor->getStateInformation (block);

    return store (
        handle, stateKey, block.getData(), block.getSize(), chunkType, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status Instance::restore (LV2_State_Retrieve_Function retrieve,
                                    LV2_State_Handle handle,
                                    const LV2_Feature* const* features)
{
    mapUris (features);
    if (stateKey == 0)
        return LV2_STATE_ERR_NO_FEATURE;

    size_t size = 0;
    uint32_t type = 0, flags = 0;
    juce::MemoryBlock block;

    if (const auto* data = retrieve (handle, stateKey, &size, &type, &flags))
    {
        if (type != chunkType)
            return LV2_STATE_ERR_BAD_TYPE;
        block.replaceAll (data, size);
    }
    else if (const auto* text = static_cast<const char*> (retrieve (handle, earlierStateKey, &size, &type, &flags)))
    {
        if (type != stringType)
            return LV2_STATE_ERR_BAD_TYPE;

        const auto length = static_cast<int> (std::min<size_t> (strnlen (text, size), 1u << 30));
        if (! block.fromBase64Encoding (juce::String::fromUTF8 (text, length)))
            return LV2_STATE_ERR_UNKNOWN;
    }
    else
    {
        return LV2_STATE_ERR_NO_PROPERTY;
    }

    // A damaged or foreign block changes nothing, and the host hears that it failed.
    if (block.getSize() > static_cast<size_t> (std::numeric_limits<int>::max())
        || ! engine::state::readTree (
                 block.getData(), static_cast<int> (block.getSize()), processor->apvts.state.getType())
                 .isValid())
        return LV2_STATE_ERR_UNKNOWN;

    // The state object skips a value equal to its own copy, and that copy is stale while port
    // values wait to be published: it would keep a moved port's value over the state's.
    publishHostValues();

    // Ports the host then sets apply at the next block as any change does; ports it leaves as
    // they were do not undo the state.
    const ApplyingHostValues fromHost (*this);
    processor->setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    return LV2_STATE_SUCCESS;
}
} // namespace zuvo::lv2

#include "PluginProcessor.h"

#include "HalfBandDesign.h"
#include "NumberText.h"
#include "ParameterTable.h"
#include "StateFormat.h"

#include <cmath>
#include <map>

namespace
{
using zuvo::engine::kParameters;
using zuvo::engine::ValueText;
namespace ids = zuvo::engine::ids;

const juce::String pluginName { "ZUVO COMP DRAV" };

// Each text is the value, a space and the unit the parameter table gives.

juce::AudioParameterFloatAttributes unitAttr (const juce::String& unit, int decimals)
{
    return juce::AudioParameterFloatAttributes()
        .withStringFromValueFunction ([suffix = " " + unit, decimals] (float value, int)
                                      { return juce::String (static_cast<double> (value), decimals) + suffix; })
        .withValueFromStringFunction ([] (const juce::String& text) { return zuvo::engine::typedValue (text); });
}

juce::AudioParameterFloatAttributes percentAttr (const juce::String& unit)
{
    return juce::AudioParameterFloatAttributes()
        .withStringFromValueFunction ([suffix = " " + unit] (float value, int)
                                      { return juce::String (juce::roundToInt (value * 100.0f)) + suffix; })
        .withValueFromStringFunction ([] (const juce::String& text)
                                      { return juce::jlimit (0.0f, 1.0f, zuvo::engine::typedValue (text) * 0.01f); });
}

juce::AudioParameterFloatAttributes microsecondAttr (const juce::String& unit)
{
    return juce::AudioParameterFloatAttributes()
        .withStringFromValueFunction ([suffix = " " + unit] (float value, int)
                                      { return juce::String (juce::roundToInt (value)) + suffix; })
        .withValueFromStringFunction ([] (const juce::String& text) { return zuvo::engine::typedValue (text); });
}

/** The parameter's position in the table, at compile time. */
constexpr size_t indexOf (std::string_view id) noexcept
{
    return static_cast<size_t> (zuvo::engine::findParameterInfo (id) - kParameters.data());
}

/** The parameter's plain value as the object itself holds it. A format may set it on the audio
    thread with setValue alone, which takes no lock; the state's copy of it follows only when
    listeners are told, which takes locks. */
float plainValue (const juce::RangedAudioParameter& parameter, float fallback) noexcept
{
    const auto value = parameter.convertFrom0to1 (parameter.getValue());
    return std::isfinite (value) ? value : fallback;
}
} // namespace

const juce::StringArray& zuvo::engine::ratioNames()
{
    static const juce::StringArray names = []
    {
        juce::StringArray list;
        for (const auto name : kRatioChoices)
            list.add (juce::String (name.data(), name.size()));
        return list;
    }();
    return names;
}

ZuvoCompAudioProcessor::ZuvoCompAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "ZUVOCOMP", createLayout())
{
}

ZuvoCompAudioProcessor::~ZuvoCompAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout ZuvoCompAudioProcessor::createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& info : kParameters)
    {
        const juce::ParameterID id { info.id, 1 };
        const juce::NormalisableRange<float> range (info.minimum, info.maximum, info.step, info.skew);
        const juce::String unit { juce::CharPointer_UTF8 (info.unit) };

        switch (info.text)
        {
            case ValueText::unit:
                layout.add (std::make_unique<juce::AudioParameterFloat> (
                    id, info.name, range, info.defaultValue, unitAttr (unit, info.decimals)));
                break;
            case ValueText::microseconds:
                layout.add (std::make_unique<juce::AudioParameterFloat> (
                    id, info.name, range, info.defaultValue, microsecondAttr (unit)));
                break;
            case ValueText::percent:
                layout.add (std::make_unique<juce::AudioParameterFloat> (
                    id, info.name, range, info.defaultValue, percentAttr (unit)));
                break;
            case ValueText::choice:
                layout.add (std::make_unique<juce::AudioParameterChoice> (
                    id, info.name, zuvo::engine::ratioNames(), static_cast<int> (info.defaultValue)));
                break;
            case ValueText::toggle:
                layout.add (std::make_unique<juce::AudioParameterBool> (id, info.name, info.defaultValue > 0.5f));
                break;
        }
    }

    return layout;
}

const juce::String ZuvoCompAudioProcessor::getName() const
{
    return pluginName;
}

void ZuvoCompAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const auto numChannels = static_cast<size_t> (juce::jmax (1, getTotalNumOutputChannels()));
    preparedChannels = static_cast<int> (numChannels);

    // The framework's maximum-quality half-band filters, run by a polyphase stage of our own.
    // Both filters have lengths 4P − 1, so their delay is a whole number of host samples (49)
    // at every rate and nothing needs the fractional compensation the framework would add.
    const auto filters = zuvo::engine::maximumQualityHalfBands();
    maxBlockSize = juce::jmax (1, samplesPerBlock);
    oversampler.prepare (filters.up, filters.down, static_cast<int> (numChannels), maxBlockSize);

    const auto latency = oversampler.getLatencySamples();
    setLatencySamples (latency);

    // The mixer gets the clamped block size too: a host announcing 0 and then sending
    // audio must not make it write past its buffers.
    dryWet.prepare (sampleRate, maxBlockSize, static_cast<int> (numChannels), latency);

    compressor.prepare (2.0 * sampleRate);
    compressor.reset();

    startAtSettings = true;
}

void ZuvoCompAudioProcessor::releaseResources() {}

zuvocomp::Params ZuvoCompAudioProcessor::currentParams() const noexcept
{
    zuvocomp::Params params;
    params.inputDb = value (indexOf (ids::input));
    params.outputDb = value (indexOf (ids::output));
    params.attackUs = value (indexOf (ids::attack));
    params.releaseMs = value (indexOf (ids::release));
    params.ratio = static_cast<int> (value (indexOf (ids::ratio)));
    params.autoTrim = value (indexOf (ids::trim)) > 0.5f;
    return params;
}

float ZuvoCompAudioProcessor::currentWetProportion() const noexcept
{
    const bool active = value (indexOf (ids::active)) > 0.5f;
    return juce::jlimit (0.0f, 1.0f, active ? value (indexOf (ids::mix)) : 0.0f);
}

float ZuvoCompAudioProcessor::value (size_t index) const noexcept
{
    const auto& info = kParameters[index];
    const auto fallback = info.defaultValue;
    // Looked up by ID every block; the state's table is keyed by reference, so this allocates nothing.
    const auto* parameter = apvts.getParameter (info.id);
    if (parameter == nullptr)
        return fallback;

    // The plain value follows from the stored one alone, through a conversion there and back
    // that costs powers and logarithms; it is redone only when the stored value has moved.
    // The layout made every parameter of these kinds a float parameter.
    const bool isFloat = info.text != ValueText::choice && info.text != ValueText::toggle;
    const float stored =
        isFloat ? static_cast<const juce::AudioParameterFloat&> (*parameter).get() : parameter->getValue();
    auto& reading = readings[index];
    if (! (stored == reading.stored))
    {
        reading.stored = stored;
        reading.plain = plainValue (*parameter, fallback);
    }
    return reading.plain;
}

void ZuvoCompAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    process (buffer, false);
}

void ZuvoCompAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Passing the input straight through would move it 49 samples earlier than the latency
    // the host compensates for, and click on every toggle.
    process (buffer, true);
}

void ZuvoCompAudioProcessor::process (juce::AudioBuffer<float>& buffer, bool bypassed)
{
    juce::ScopedNoDenormals noDenormals;

    for (auto ch = getTotalNumInputChannels(); ch < getTotalNumOutputChannels(); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());

    const int n = buffer.getNumSamples();
    int channels = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());

    if (channels == 0 || n == 0 || ! oversampler.isPrepared())
        return;

    // A host that widens the layout without preparing again would make the oversampler and
    // mixer index channels they never allocated; the channels they know are processed and
    // the rest stay silent until the next prepare.
    if (channels > preparedChannels)
    {
        for (int ch = preparedChannels; ch < channels; ++ch)
            buffer.clear (ch, 0, n);
        channels = preparedChannels;
    }

    compressor.setParams (currentParams());
    dryWet.setWetProportion (bypassed ? 0.0f : currentWetProportion());

    // Playback starts at the settings of its first block rather than gliding to them from
    // whatever came before, which may be the defaults if the host loaded its session after
    // preparing: a session saved with the switch off must not open with 50 ms of compressed
    // sound, nor the input gain ramp up. Nothing has run since the prepare, so resetting
    // loses nothing; neither reset allocates.
    if (startAtSettings)
    {
        compressor.reset();
        dryWet.reset();
        startAtSettings = false;
    }

    float* const* data = buffer.getArrayOfWritePointers();

    // Long host blocks in shorter pieces: the oversampled signal of a piece, its levels and gains
    // then stay in the processor's first-level cache between the passes over them.
    const int piece = juce::jmin (maxBlockSize, workingBlockSize);
    for (int start = 0; start < n; start += piece)
    {
        const int len = juce::jmin (piece, n - start);

        // Also replaces NaN and infinities with silence: they would otherwise live on in
        // the filters, the dry delay and the compressor's state.
        dryWet.pushDry (data, channels, start, len);
        float* const* up = oversampler.up (data, channels, start, len);
        // Only this block's channels: after a stereo prepare, a one-channel block must not
        // pass the right channel's previous output.
        compressor.process (up[0], channels > 1 ? up[1] : nullptr, 2 * len);
        oversampler.down (data, channels, start, len);
        dryWet.mixWet (data, channels, start, len);
    }

    const float peak = compressor.takePeakReductionDb();
    if (peak > meterGainReductionDb.load())
        meterGainReductionDb.store (peak);

    // The largest per-channel mean square of the output, summed while mixing.
    const float power = dryWet.takeLargestMeanSquare (channels, n);
    if (power > meterOutputPower.load())
        meterOutputPower.store (power);
}

double ZuvoCompAudioProcessor::getTailLengthSeconds() const
{
    return 0.0;
}
bool ZuvoCompAudioProcessor::acceptsMidi() const
{
    return false;
}
bool ZuvoCompAudioProcessor::producesMidi() const
{
    return false;
}
bool ZuvoCompAudioProcessor::isMidiEffect() const
{
    return false;
}

// createEditor() is defined where the plug-in is assembled: the engine knows nothing of the editor.
bool ZuvoCompAudioProcessor::hasEditor() const
{
    return true;
}

int ZuvoCompAudioProcessor::getNumPrograms()
{
    return 1;
}
int ZuvoCompAudioProcessor::getCurrentProgram()
{
    return 0;
}
void ZuvoCompAudioProcessor::setCurrentProgram (int) {}
const juce::String ZuvoCompAudioProcessor::getProgramName (int)
{
    return pluginName;
}
void ZuvoCompAudioProcessor::changeProgramName (int, const juce::String&) {}

int ZuvoCompAudioProcessor::getMeterMode() const
{
    const juce::ScopedLock lock (stateLock);
    const auto& mode = apvts.state.getProperty (ids::meterMode);
    return mode.isVoid() ? -1 : static_cast<int> (mode);
}

void ZuvoCompAudioProcessor::setMeterMode (int mode)
{
    const juce::ScopedLock lock (stateLock);
    apvts.state.setProperty (ids::meterMode, mode, nullptr);
}

void ZuvoCompAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock lock (stateLock);
    const auto state = apvts.copyState();
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void ZuvoCompAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto loaded = zuvo::engine::state::readTree (data, sizeInBytes, apvts.state.getType());
    if (! loaded.isValid())
        return;

    std::map<juce::String, float> defaults;
    for (auto* parameter : getParameters())
    {
        const auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*parameter);
        defaults[ranged.getParameterID()] = ranged.convertFrom0to1 (ranged.getDefaultValue());
    }

    const juce::ScopedLock lock (stateLock);
    apvts.replaceState (zuvo::engine::state::canonical (loaded, apvts.copyState(), defaults));
}

bool ZuvoCompAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();

    if (in != out)
        return false;

    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

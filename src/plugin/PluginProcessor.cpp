#include "PluginProcessor.h"
#include "PluginEditor.h"

#include <cmath>

namespace
{
const juce::String pluginName { "ZUVO COMP DRAV" };

// Leading number of a typed text, locale-independent; anything after it (a unit) is ignored.
// A text that reads as NaN counts as no number: a NaN parameter would poison the audio path.
float readLeadingNumber (const juce::String& text)
{
    auto p = text.getCharPointer();
    const auto value = juce::CharacterFunctions::readDoubleValue (p);
    return std::isnan (value) ? 0.0f : static_cast<float> (value);
}

juce::AudioParameterFloatAttributes unitAttr (juce::String unit, int decimals)
{
    return juce::AudioParameterFloatAttributes()
        .withStringFromValueFunction ([unit, decimals] (float value, int)
                                      { return juce::String (static_cast<double> (value), decimals) + " " + unit; })
        .withValueFromStringFunction ([] (const juce::String& text) { return readLeadingNumber (text); });
}

juce::AudioParameterFloatAttributes percentAttr()
{
    return juce::AudioParameterFloatAttributes()
        .withStringFromValueFunction ([] (float value, int)
                                      { return juce::String (juce::roundToInt (value * 100.0f)) + " %"; })
        .withValueFromStringFunction ([] (const juce::String& text)
                                      { return juce::jlimit (0.0f, 1.0f, readLeadingNumber (text) * 0.01f); });
}

float rawValue (const juce::AudioProcessorValueTreeState& state, const char* id, float fallback) noexcept
{
    const auto value = state.getRawParameterValue (id)->load (std::memory_order_relaxed);
    return std::isfinite (value) ? value : fallback;
}

// The framework's envelope ("VC2!", length, UTF-8 XML, zero). Unlike the framework's own
// reader this one refuses XML that only parses by being forgiving about a cut-off end: a
// truncated block is damaged and must not replace a good state.
std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356;
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};

    const auto length = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));
    if (length <= 0)
        return {};

    const auto text = juce::String::fromUTF8 (static_cast<const char*> (data) + 8, juce::jmin (sizeInBytes - 8, length));
    juce::XmlDocument document (text);
    auto xml = document.getDocumentElement();
    if (xml == nullptr || document.getLastParseError().isNotEmpty())
        return {};

    // The framework's parser accepts a document that stops in the middle of the root tag;
    // a complete one ends with the root closed.
    const auto end = text.trimEnd();
    const bool closed = end.endsWith ("</" + xml->getTagName() + ">")
                        || (xml->getNumChildElements() == 0 && end.endsWith ("/>"));
    return closed ? std::move (xml) : nullptr;
}

juce::ValueTree findParamChild (const juce::ValueTree& state, const juce::String& id)
{
    for (const auto& child : state)
        if (child.hasType ("PARAM") && child.getProperty ("id").toString() == id)
            return child;
    return {};
}
} // namespace

const juce::StringArray& ratioNames()
{
    static const juce::StringArray names { "4", "8", "12", "20", "ALL" };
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
    const auto& v = zuvocomp::drav;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "input", 1 }, "Input",
                                                             juce::NormalisableRange<float> (0.0f, 60.0f, 0.1f, 1.0f),
                                                             v.defaultInputDb, unitAttr ("dB", 1)));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "output", 1 }, "Output",
                                                             juce::NormalisableRange<float> (-24.0f, 24.0f, 0.1f, 1.0f),
                                                             v.defaultOutputDb, unitAttr ("dB", 1)));
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { "attack", 1 }, "Attack", juce::NormalisableRange<float> (20.0f, 800.0f, 1.0f, 0.5f),
        v.defaultAttackUs,
        juce::AudioParameterFloatAttributes()
            .withStringFromValueFunction ([] (float value, int)
                                          { return juce::String (juce::roundToInt (value)) + juce::String (juce::CharPointer_UTF8 (" \xc2\xb5s")); })
            .withValueFromStringFunction ([] (const juce::String& text) { return readLeadingNumber (text); })));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "release", 1 }, "Release",
                                                             juce::NormalisableRange<float> (50.0f, 1100.0f, 1.0f, 0.5f),
                                                             v.defaultReleaseMs, unitAttr ("ms", 0)));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "ratio", 1 }, "Ratio", ratioNames(), 0));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "mix", 1 }, "Mix",
                                                             juce::NormalisableRange<float> (0.0f, 1.0f, 0.001f, 1.0f),
                                                             1.0f, percentAttr()));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "trim", 1 }, "Auto Trim", true));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "active", 1 }, "In", true));

    return layout;
}

const juce::String ZuvoCompAudioProcessor::getName() const { return pluginName; }

void ZuvoCompAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const auto numChannels = static_cast<size_t> (juce::jmax (1, getTotalNumOutputChannels()));

    oversampling = std::make_unique<juce::dsp::Oversampling<float>> (
        numChannels, 1, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, true);

    maxBlockSize = juce::jmax (1, samplesPerBlock);
    oversampling->initProcessing (static_cast<size_t> (maxBlockSize));

    const auto latency = oversampling->getLatencyInSamples();
    setLatencySamples (juce::roundToInt (latency));

    // The mixer gets the clamped block size too: a host announcing 0 and then sending
    // audio must not make it write past its buffers.
    dryWet.prepare ({ sampleRate, static_cast<juce::uint32> (maxBlockSize), static_cast<juce::uint32> (numChannels) });
    dryWet.setWetLatency (latency);
    dryWet.reset();

    compressor.prepare (2.0 * sampleRate);
    compressor.reset();
}

void ZuvoCompAudioProcessor::releaseResources() {}

void ZuvoCompAudioProcessor::replaceNonFinite (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* data = buffer.getWritePointer (ch);
        for (int i = 0; i < numSamples; ++i)
            if (! std::isfinite (data[i]))
                data[i] = 0.0f;
    }
}

void ZuvoCompAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    for (auto ch = getTotalNumInputChannels(); ch < getTotalNumOutputChannels(); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());

    const int n = buffer.getNumSamples();
    const int channels = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());

    if (channels == 0 || n == 0 || oversampling == nullptr)
        return;

    // A NaN or infinity would otherwise live on in the filters, the mixer's delay line and
    // the compressor's state; silence in its place lets everything recover at once.
    replaceNonFinite (buffer, channels, n);

    const auto& defaults = zuvocomp::drav;
    zuvocomp::Params params;
    params.inputDb = rawValue (apvts, "input", defaults.defaultInputDb);
    params.outputDb = rawValue (apvts, "output", defaults.defaultOutputDb);
    params.attackUs = rawValue (apvts, "attack", defaults.defaultAttackUs);
    params.releaseMs = rawValue (apvts, "release", defaults.defaultReleaseMs);
    params.ratio = static_cast<int> (rawValue (apvts, "ratio", 0.0f));
    params.autoTrim = rawValue (apvts, "trim", 1.0f) > 0.5f;
    compressor.setParams (params);

    const bool active = rawValue (apvts, "active", 1.0f) > 0.5f;
    const float wet = active ? rawValue (apvts, "mix", 1.0f) : 0.0f;
    dryWet.setWetMixProportion (juce::jlimit (0.0f, 1.0f, wet));

    juce::dsp::AudioBlock<float> whole (buffer.getArrayOfWritePointers(), static_cast<size_t> (channels),
                                        static_cast<size_t> (n));

    for (int start = 0; start < n; start += maxBlockSize)
    {
        const int len = juce::jmin (maxBlockSize, n - start);
        auto block = whole.getSubBlock (static_cast<size_t> (start), static_cast<size_t> (len));

        dryWet.pushDrySamples (block);
        auto up = oversampling->processSamplesUp (block);
        compressor.process (up.getChannelPointer (0), up.getNumChannels() > 1 ? up.getChannelPointer (1) : nullptr,
                            static_cast<int> (up.getNumSamples()));
        oversampling->processSamplesDown (block);
        dryWet.mixWetSamples (block);
    }

    const float peak = compressor.takePeakReductionDb();
    if (peak > meterGainReductionDb.load())
        meterGainReductionDb.store (peak);

    float power = 0.0f;
    if (! buffer.hasBeenCleared())
        for (int ch = 0; ch < channels; ++ch)
        {
            const float r = buffer.getRMSLevel (ch, 0, n);
            power = juce::jmax (power, r * r);
        }

    if (power > meterOutputPower.load())
        meterOutputPower.store (power);
}

double ZuvoCompAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool ZuvoCompAudioProcessor::acceptsMidi() const { return false; }
bool ZuvoCompAudioProcessor::producesMidi() const { return false; }
bool ZuvoCompAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* ZuvoCompAudioProcessor::createEditor() { return new ZuvoCompAudioProcessorEditor (*this); }
bool ZuvoCompAudioProcessor::hasEditor() const { return true; }

int ZuvoCompAudioProcessor::getNumPrograms() { return 1; }
int ZuvoCompAudioProcessor::getCurrentProgram() { return 0; }
void ZuvoCompAudioProcessor::setCurrentProgram (int) {}
const juce::String ZuvoCompAudioProcessor::getProgramName (int) { return pluginName; }
void ZuvoCompAudioProcessor::changeProgramName (int, const juce::String&) {}

void ZuvoCompAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = apvts.copyState();
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void ZuvoCompAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = parseStateBlock (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return;

    auto loaded = juce::ValueTree::fromXml (*xml);

    // A parameter the block does not name (or names with a value that is not a finite
    // number) keeps its current value. Left to itself the state object would reset it to
    // its default while attaching a fresh child.
    const auto current = apvts.copyState();
    for (auto* parameter : getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter&> (*parameter).getParameterID();
        const auto saved = findParamChild (loaded, id);
        const auto& value = saved.getProperty ("value");

        if (saved.isValid() && (value.isVoid() || std::isfinite (static_cast<double> (value))))
            continue;

        if (saved.isValid())
            loaded.removeChild (saved, nullptr);
        loaded.appendChild (findParamChild (current, id).createCopy(), nullptr);
    }

    apvts.replaceState (loaded);
}

bool ZuvoCompAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();

    if (in != out)
        return false;

    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new ZuvoCompAudioProcessor(); }

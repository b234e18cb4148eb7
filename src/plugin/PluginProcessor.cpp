#include "PluginProcessor.h"
#include "PluginEditor.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace
{
const juce::String pluginName { "ZUVO COMP DRAV" };

// The framework's number reader overflows a signed int on a long exponent ("1e9999999999"),
// which a session file or a typed value can reach. This reads the same leading number (after
// white space and an optional plus) with the standard library, whatever the locale; no
// number at all reads as 0.
double leadingNumber (const juce::String& text)
{
    const auto utf8 = text.trimStart().toStdString();
    const char* begin = utf8.c_str();
    const char* const end = begin + utf8.size();
    if (begin != end && *begin == '+')
        ++begin;

    double value = 0.0;
    const auto [stop, error] = std::from_chars (begin, end, value);
    if (error == std::errc::result_out_of_range)
    {
        // Too large reads as infinite, too small as zero, as the framework's reader has it.
        const std::string_view number (begin, static_cast<size_t> (stop - begin));
        const auto e = number.find_first_of ("eE");
        const bool tiny = e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-';
        const double magnitude = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        return *begin == '-' ? -magnitude : magnitude;
    }
    return error == std::errc() ? value : 0.0;
}

/** A value from a loaded tree: text is read by the rules above, anything else as it is. */
double numberIn (const juce::var& value)
{
    return value.isString() ? leadingNumber (value.toString()) : static_cast<double> (value);
}

// Leading number of a typed text; anything after it (a unit) is ignored. A text that reads
// as NaN counts as no number: a NaN parameter would poison the audio path.
float readLeadingNumber (const juce::String& text)
{
    const auto value = leadingNumber (text);
    if (std::isnan (value))
        return 0.0f;
    return static_cast<float> (juce::jlimit (-static_cast<double> (std::numeric_limits<float>::max()),
                                             static_cast<double> (std::numeric_limits<float>::max()), value));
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

    // The framework steps over a multi-byte character by its lead byte alone, so a damaged
    // one just before the end would walk the parser off the end of the text.
    const auto* utf8 = static_cast<const char*> (data) + 8;
    const int numBytes = juce::jmin (sizeInBytes - 8, length);
    if (! juce::CharPointer_UTF8::isValidString (utf8, numBytes))
        return {};

    const auto text = juce::String::fromUTF8 (utf8, numBytes);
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

const juce::Identifier meterModeId { "meterMode" };

/** The loaded tree reduced to what a saved state holds: its own properties, one PARAM per
    parameter and any children that name no parameter. The state object would otherwise
    apply every child naming a parameter in turn, whatever its tag, duplicates and values
    that are not numbers included, and then save a tree that no longer matches the values.
    Of several PARAMs for one parameter the last usable one counts, as it would have; one
    without a value means the default; a parameter with none keeps its current value. The
    meter mode becomes 0 or 1. */
juce::ValueTree canonicalState (const juce::ValueTree& loaded, const juce::ValueTree& current, const std::map<juce::String, float>& defaults)
{
    juce::ValueTree result (loaded.getType());
    result.copyPropertiesFrom (loaded, nullptr);

    // The editor reads the meter mode as a small integer; anything else means the default.
    if (result.hasProperty (meterModeId))
        result.setProperty (meterModeId, numberIn (result.getProperty (meterModeId)) == 1.0 ? 1 : 0, nullptr);

    for (const auto& child : loaded)
        if (defaults.count (child.getProperty ("id").toString()) == 0)
            result.appendChild (child.createCopy(), nullptr);

    for (const auto& [id, defaultValue] : defaults)
    {
        juce::ValueTree chosen;
        for (const auto& child : loaded)
        {
            const auto& value = child.getProperty ("value");
            if (child.hasType ("PARAM") && child.getProperty ("id").toString() == id
                && (value.isVoid() || std::isfinite (numberIn (value))))
                chosen = child;
        }

        if (! chosen.isValid())
            chosen = findParamChild (current, id);

        // Always a number: the state object only ever updates a value that is present, and
        // text that reads as one number now could read as another once written out again.
        juce::ValueTree param ("PARAM");
        param.setProperty ("id", id, nullptr);
        const auto& value = chosen.getProperty ("value");
        param.setProperty ("value", value.isVoid() ? static_cast<double> (defaultValue) : numberIn (value), nullptr);
        result.appendChild (param, nullptr);
    }

    return result;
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
    preparedChannels = static_cast<int> (numChannels);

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

    startAtSettings = true;
}

void ZuvoCompAudioProcessor::releaseResources() {}

zuvocomp::Params ZuvoCompAudioProcessor::currentParams() const noexcept
{
    const auto& defaults = zuvocomp::drav;
    zuvocomp::Params params;
    params.inputDb = rawValue (apvts, "input", defaults.defaultInputDb);
    params.outputDb = rawValue (apvts, "output", defaults.defaultOutputDb);
    params.attackUs = rawValue (apvts, "attack", defaults.defaultAttackUs);
    params.releaseMs = rawValue (apvts, "release", defaults.defaultReleaseMs);
    params.ratio = static_cast<int> (rawValue (apvts, "ratio", 0.0f));
    params.autoTrim = rawValue (apvts, "trim", 1.0f) > 0.5f;
    return params;
}

float ZuvoCompAudioProcessor::currentWetProportion() const noexcept
{
    const bool active = rawValue (apvts, "active", 1.0f) > 0.5f;
    return juce::jlimit (0.0f, 1.0f, active ? rawValue (apvts, "mix", 1.0f) : 0.0f);
}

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
    int channels = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());

    if (channels == 0 || n == 0 || oversampling == nullptr)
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

    // A NaN or infinity would otherwise live on in the filters, the mixer's delay line and
    // the compressor's state; silence in its place lets everything recover at once.
    replaceNonFinite (buffer, channels, n);

    compressor.setParams (currentParams());
    dryWet.setWetMixProportion (currentWetProportion());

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

    std::map<juce::String, float> defaults;
    for (auto* parameter : getParameters())
    {
        const auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*parameter);
        defaults[ranged.getParameterID()] = ranged.convertFrom0to1 (ranged.getDefaultValue());
    }

    apvts.replaceState (canonicalState (juce::ValueTree::fromXml (*xml), apvts.copyState(), defaults));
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

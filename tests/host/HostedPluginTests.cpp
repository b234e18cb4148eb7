#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kLatency = 49;
constexpr float kAudioTolerance = 1.0e-6f;

const char* const kParameterNames[] = { "Input", "Output", "Attack", "Release", "Ratio", "Mix", "Auto Trim", "In" };

enum class Format
{
    vst3,
    lv2
};

std::string formatName (const ::testing::TestParamInfo<Format>& info)
{
    return info.param == Format::vst3 ? "VST3" : "LV2";
}

/** Loads the built bundle through the framework's hosting; the format object must outlive
    the instance (the LV2 world lives in it), so both are kept together. */
struct HostedPlugin
{
    explicit HostedPlugin (Format format)
    {
        if (format == Format::vst3)
            pluginFormat = std::make_unique<juce::VST3PluginFormat>();
        else
            pluginFormat = std::make_unique<juce::LV2PluginFormat>();

        juce::String identifier = ZUVO_VST3_BUNDLE;
        if (format == Format::lv2)
        {
            pluginFormat->searchPathsForPlugins (juce::FileSearchPath (ZUVO_LV2_DIR), true);
            identifier = ZUVO_LV2_URI;
        }

        juce::OwnedArray<juce::PluginDescription> found;
        pluginFormat->findAllTypesForFile (found, identifier);
        if (found.isEmpty())
        {
            error = "no plug-in found at " + identifier;
            return;
        }
        description = *found[0];
        instance = pluginFormat->createInstanceFromDescription (description, kRate, kBlock, error);
    }

    ~HostedPlugin() { instance.reset(); }

    juce::AudioProcessorParameter* parameter (const juce::String& name) const
    {
        for (auto* p : instance->getParameters())
            if (p->getName (100) == name)
                return p;
        return nullptr;
    }

    void prepare()
    {
        instance->enableAllBuses();
        instance->prepareToPlay (kRate, kBlock);
    }

    void process (juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        for (int start = 0; start < buffer.getNumSamples(); start += kBlock)
        {
            const int len = juce::jmin (kBlock, buffer.getNumSamples() - start);
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, len);
            instance->processBlock (view, midi);
        }
    }

    std::unique_ptr<juce::AudioPluginFormat> pluginFormat;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String error;
};

juce::AudioBuffer<float> makeSignal (int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    juce::Random random (11);
    for (int i = 0; i < numSamples; ++i)
    {
        const double t = i / kRate;
        const float burst = static_cast<float> (std::exp (-std::fmod (t, 0.125) * 30.0));
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, i, 0.5f * burst * (random.nextFloat() * 2.0f - 1.0f)
                                         + 0.3f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * (90.0 + 40.0 * ch) * t)));
    }
    return buffer;
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), kRate, 2, 32, {}, 0));
    ASSERT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

juce::AudioBuffer<float> readWav (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> buffer (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    return buffer;
}

/** The same settings as texts for the renderer and as normalised values for the host. Only
    parameters whose normalised scale is linear in both wrappers, so both formats agree. */
struct Setting
{
    const char* renderOption;
    const char* text;
    const char* parameterName;
    float normalised;
};

const Setting kSettings[] = {
    { "--input", "40", "Input", 40.0f / 60.0f },
    { "--output", "-2", "Output", 22.0f / 48.0f },
    { "--ratio", "12", "Ratio", 0.5f },
    { "--mix", "80", "Mix", 0.8f },
};

class HostedPluginTest : public ::testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        plugin = std::make_unique<HostedPlugin> (GetParam());
        ASSERT_NE (plugin->instance, nullptr) << plugin->error;
    }

    void TearDown() override { plugin.reset(); }

    std::unique_ptr<HostedPlugin> plugin;
};
} // namespace

TEST_P (HostedPluginTest, ShowsItsNameAndItsEightParameters)
{
    EXPECT_EQ (plugin->instance->getName(), "ZUVO COMP DRAV");

    juce::StringArray names;
    for (auto* p : plugin->instance->getParameters())
        names.add (p->getName (100));

    // The wrappers may add a bypass of their own; nothing else.
    names.removeString ("Bypass");
    ASSERT_EQ (names.size(), 8) << names.joinIntoString (", ");

    if (GetParam() == Format::vst3)
    {
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (names[i], kParameterNames[i]) << "VST3 keeps the plug-in's order; parameter " << i;
    }
    else
    {
        // The framework's LV2 host lists parameters by URI; the bundle itself declares them in order.
        for (const auto* name : kParameterNames)
            EXPECT_TRUE (names.contains (name)) << name;
    }
}

TEST_P (HostedPluginTest, ReportsFortyNineSamplesOfLatency)
{
    plugin->prepare();
    // Hosts learn the latency once the plug-in runs: LV2 reports it on an output port after a
    // block, VST3 through a restart request delivered on the message thread.
    juce::AudioBuffer<float> silence (2, kBlock);
    silence.clear();
    plugin->process (silence);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (plugin->instance->getLatencySamples(), kLatency);
}

TEST_P (HostedPluginTest, ProcessesExactlyAsTheProcessorItself)
{
    const auto input = makeSignal (static_cast<int> (kRate * 2));
    const auto dir = juce::File::createTempFile ("zuvo-host");
    ASSERT_TRUE (dir.createDirectory());
    const auto inFile = dir.getChildFile ("in.wav");
    const auto outFile = dir.getChildFile ("out.wav");
    writeWav (inFile, input);

    juce::StringArray command { ZUVO_RENDER_EXE, inFile.getFullPathName(), outFile.getFullPathName(),
                                "--keep-latency", "--float", "--block", juce::String (kBlock), "--no-progress" };
    for (const auto& s : kSettings)
        command.addArray (juce::StringArray { s.renderOption, s.text });

    juce::ChildProcess renderer;
    ASSERT_TRUE (renderer.start (command));
    const auto log = renderer.readAllProcessOutput();
    ASSERT_EQ (renderer.getExitCode(), 0u) << log;
    const auto reference = readWav (outFile);
    dir.deleteRecursively();
    ASSERT_EQ (reference.getNumSamples(), input.getNumSamples());

    for (const auto& s : kSettings)
    {
        auto* p = plugin->parameter (s.parameterName);
        ASSERT_NE (p, nullptr) << s.parameterName;
        p->setValueNotifyingHost (s.normalised);
    }
    plugin->prepare();
    auto hosted = input;
    plugin->process (hosted);

    float worst = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < hosted.getNumSamples(); ++i)
            worst = juce::jmax (worst, std::abs (hosted.getSample (ch, i) - reference.getSample (ch, i)));
    EXPECT_LE (worst, kAudioTolerance) << "hosted output differs from the processor's own";
    EXPECT_GT (hosted.getMagnitude (0, hosted.getNumSamples()), 0.01f) << "the comparison needs audio";
}

TEST_P (HostedPluginTest, StateSavedThroughTheHostRestoresEveryParameter)
{
    // Values as the plug-in shows them, so the check does not depend on a wrapper's scaling.
    const Setting changes[] = {
        { "", "", "Input", 0.25f }, { "", "", "Output", 0.75f }, { "", "", "Attack", 0.1f }, { "", "", "Release", 0.9f },
        { "", "", "Ratio", 1.0f },  { "", "", "Mix", 0.5f },     { "", "", "Auto Trim", 0.0f }, { "", "", "In", 0.0f },
    };

    plugin->prepare();
    for (const auto& c : changes)
    {
        auto* p = plugin->parameter (c.parameterName);
        ASSERT_NE (p, nullptr) << c.parameterName;
        p->setValueNotifyingHost (c.normalised);
    }

    // Parameter changes reach a plug-in with its next block, as in a running host.
    juce::AudioBuffer<float> silence (2, kBlock);
    silence.clear();
    plugin->process (silence);

    juce::MemoryBlock saved;
    plugin->instance->getStateInformation (saved);
    ASSERT_GT (saved.getSize(), 0u);

    HostedPlugin restored (GetParam());
    ASSERT_NE (restored.instance, nullptr) << restored.error;
    restored.prepare();
    restored.instance->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    restored.process (silence);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    HostedPlugin fresh (GetParam());
    ASSERT_NE (fresh.instance, nullptr) << fresh.error;

    for (const auto& c : changes)
    {
        const auto savedText = plugin->parameter (c.parameterName)->getCurrentValueAsText();
        ASSERT_NE (savedText, fresh.parameter (c.parameterName)->getCurrentValueAsText()) << c.parameterName << " must differ from its default";
        EXPECT_EQ (restored.parameter (c.parameterName)->getCurrentValueAsText(), savedText) << c.parameterName;
    }
}

INSTANTIATE_TEST_SUITE_P (BuiltBundles, HostedPluginTest, ::testing::Values (Format::vst3, Format::lv2), formatName);

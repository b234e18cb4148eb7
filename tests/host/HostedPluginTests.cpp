#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kLatency = 49;
constexpr float kParameterTolerance = 1.0e-6f;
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

/** The same settings as texts, for the renderer, and as host-side values. */
struct Setting
{
    const char* renderOption;
    const char* text;
    const char* parameterName;
};

const Setting kSettings[] = {
    { "--input", "40", "Input" },
    { "--output", "-2", "Output" },
    { "--ratio", "12", "Ratio" },
    { "--mix", "80", "Mix" },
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

TEST_P (HostedPluginTest, ShowsItsNameAndEightParametersInOrder)
{
    EXPECT_EQ (plugin->instance->getName(), "ZUVO COMP DRAV");

    const auto& params = plugin->instance->getParameters();
    ASSERT_GE (params.size(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (params[i]->getName (100), kParameterNames[i]) << "parameter " << i;

    // A VST3 wrapper may add its own bypass after the plug-in's parameters; nothing else.
    for (int i = 8; i < params.size(); ++i)
        EXPECT_TRUE (params[i]->getName (100).containsIgnoreCase ("bypass")) << params[i]->getName (100);
}

TEST_P (HostedPluginTest, ReportsFortyNineSamplesOfLatency)
{
    plugin->prepare();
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
        p->setValueNotifyingHost (p->getValueForText (s.text));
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
    const float targets[] = { 0.25f, 0.75f, 0.1f, 0.9f, 1.0f, 0.5f, 0.0f, 0.0f };
    const auto& params = plugin->instance->getParameters();
    for (int i = 0; i < 8; ++i)
        params[i]->setValueNotifyingHost (targets[i]);

    juce::MemoryBlock saved;
    plugin->instance->getStateInformation (saved);
    ASSERT_GT (saved.getSize(), 0u);

    HostedPlugin restored (GetParam());
    ASSERT_NE (restored.instance, nullptr) << restored.error;
    restored.instance->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));

    const auto& restoredParams = restored.instance->getParameters();
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR (restoredParams[i]->getValue(), params[i]->getValue(), kParameterTolerance) << kParameterNames[i];
}

INSTANTIATE_TEST_SUITE_P (BuiltBundles, HostedPluginTest, ::testing::Values (Format::vst3, Format::lv2), formatName);

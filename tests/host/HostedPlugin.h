#pragma once

#include "RenderReference.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zuvo::test
{
enum class Format
{
    vst3,
    lv2
};

std::string formatName (Format format);
void PrintTo (Format format, std::ostream* os);

constexpr int kLatency = 49;
constexpr double kDefaultRate = 48000.0;
constexpr int kDefaultBlock = 512;

/** Hosted output against the processor's own, or against another hosted run of the same audio. */
constexpr float kAudioTolerance = 1.0e-6f;

/** The names the plug-in gives its parameters, in its own order. */
extern const char* const kParameterNames[8];

/** Settings away from the defaults, as texts for the renderer and as normalised values for
    the host. Only parameters whose normalised scale is linear in both wrappers, so both
    formats agree. */
struct Setting
{
    const char* renderOption;
    const char* text;
    const char* parameterName;
    float normalised;
};

extern const Setting kSettings[4];

/** kSettings as the renderer's options. */
juce::StringArray settingsAsOptions();

/** How a host cuts a stream into calls: the size it announces in prepareToPlay, then either
    one fixed size or a different size on every call, drawn from 1..largest. */
struct BlockPlan
{
    const char* name;
    int announced;
    int fixed; // 0: varying
    int largest = 0;

    int sizeOfCall (int index) const;
};

void PrintTo (const BlockPlan& plan, std::ostream* os);

/** Loads the built bundle through the framework's hosting; the format object must outlive
    the instance (the LV2 world lives in it), so both are kept together. */
class HostedPlugin
{
public:
    explicit HostedPlugin (Format format, double rate = kDefaultRate, int block = kDefaultBlock);
    ~HostedPlugin();

    bool isLoaded() const noexcept { return hosted != nullptr; }
    juce::AudioPluginInstance& instance() const noexcept { return *hosted; }

    juce::AudioProcessorParameter* parameter (const juce::String& name) const;

    /** The plug-in's own parameters, in kParameterNames order; a wrapper's bypass is not one. */
    std::vector<juce::AudioProcessorParameter*> pluginParameters() const;

    /** Sets kSettings through the host; false if a parameter is missing. After prepare(): the
        framework's LV2 host (7.0.5) rebuilds the plug-in in prepareToPlay from its control
        ports, which take a parameter's value only at the next block, so a value set before
        it is lost for any LV2 plug-in with control ports. */
    bool applySettings();

    /** Asks for a layout with the instance released, as a host must; true if it took it. */
    bool setLayout (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out);

    void prepare (double rate = kDefaultRate, int block = kDefaultBlock);

    /** Runs the buffer through in place, cut into calls as the plan says; the hook runs before
        every call with the call's index and first sample, as a host's automation would. */
    void process (juce::AudioBuffer<float>& buffer,
                  const BlockPlan& plan,
                  const std::function<void (int call, int start)>& beforeCall = {});
    void process (juce::AudioBuffer<float>& buffer);

    /** The latency the host knows after one silent block and a turn of the message loop: LV2
        reports it on an output port after a block, VST3 through a restart request. */
    int latencyAfterABlock();

    const Format format;
    juce::String error;

private:
    std::unique_ptr<juce::AudioPluginFormat> pluginFormat;
    std::unique_ptr<juce::AudioPluginInstance> hosted;
    int preparedBlock = kDefaultBlock;
};

/** A fresh instance for every test, per format. */
class HostedPluginTest : public ::testing::TestWithParam<Format>
{
protected:
    void SetUp() override;
    void TearDown() override { plugin.reset(); }

    std::unique_ptr<HostedPlugin> plugin;
};

/** For tables of cases run once per format: the test parameter is (format, case). */
template <typename Case>
class HostedCaseTest : public ::testing::TestWithParam<std::tuple<Format, Case>>
{
protected:
    void SetUp() override
    {
        plugin = std::make_unique<HostedPlugin> (format());
        ASSERT_TRUE (plugin->isLoaded()) << plugin->error;
    }

    void TearDown() override { plugin.reset(); }

    Format format() const { return std::get<0> (this->GetParam()); }
    const Case& testCase() const { return std::get<1> (this->GetParam()); }

    std::unique_ptr<HostedPlugin> plugin;
};

/** Test names for a suite parameterised by format alone. */
struct FormatOnlyName
{
    std::string operator() (const ::testing::TestParamInfo<Format>& param) const { return formatName (param.param); }
};

/** Test names "<format>_<case name>" for a table whose rows have a name field. */
struct CaseName
{
    template <typename Param>
    std::string operator() (const ::testing::TestParamInfo<Param>& info) const
    {
        return formatName (std::get<0> (info.param)) + "_" + std::get<1> (info.param).name;
    }
};

/** Every table runs through both formats: one place decides what the formats see. */
template <typename Case, size_t N>
auto bothFormats (const Case (&cases)[N])
{
    return ::testing::Combine (::testing::Values (Format::vst3, Format::lv2), ::testing::ValuesIn (cases));
}

//==============================================================================
/** Noise bursts every 125 ms over two low tones: enough level to keep the gain moving. */
juce::AudioBuffer<float> makeProgram (double rate, double seconds, int channels = 2, int seed = 11);

juce::AudioBuffer<float> silence (double rate, double seconds, int channels = 2);

struct Difference
{
    float worst = 0.0f;
    int channel = -1, index = -1;
};

/** Largest difference over samples [start, end) of every channel. */
Difference compare (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int start = 0, int end = -1);

struct Finiteness
{
    int nonFinite = 0, firstBad = -1, subnormal = 0;
    float peak = 0.0f;
};

Finiteness inspect (const juce::AudioBuffer<float>& buffer, int start = 0, int end = -1);

float rms (const juce::AudioBuffer<float>& buffer, int start, int end);

/** For EXPECT_EXIT (..., ::testing::ExitedWithCode (0), ""): runs the checks and ends the
    process, with 0 when none failed. Checks that make a bundle write past a buffer thus take
    down only a child run of their own, and the test reports how it ended. */
[[noreturn]] void exitWithResultOf (const std::function<void()>& checks);

/** Runs the message loop so callbacks posted by either side of the host arrive. */
void pumpMessages (int milliseconds);

/** Returns once the X server has answered every request of this process and every callback the
    framework posted on the resulting events has run; false if that takes longer than the timeout.
    The framework's X11 embedding posts callbacks holding a bare pointer to the view on some
    window events, so a hosted LV2 editor must not be destroyed while one may still be queued. */
bool settleHostWindows (int timeoutMs = 5000);

//==============================================================================
/** Processes audio on its own thread as a host's audio callback does: fixed blocks, the
    instance's callback lock held around each call, at a few times real-time speed. A hook
    runs before every block on that thread (automation); nothing else is called from there. */
class AudioThread
{
public:
    using BeforeBlock = std::function<void (juce::int64 blockIndex)>;

    AudioThread (juce::AudioPluginInstance& instance,
                 const juce::AudioBuffer<float>& program,
                 int blockSize,
                 BeforeBlock hook = {});
    ~AudioThread();

    void stop();

    juce::int64 blocks() const noexcept { return blockCount.load(); }
    juce::int64 nonFiniteSamples() const noexcept { return nonFiniteCount.load(); }

    /** Waits (pumping messages) until at least this many more blocks were processed; false if
        the audio thread made no such progress within the time limit. */
    bool waitForBlocks (juce::int64 count, int timeoutMs = 5000) const;

private:
    void run();

    juce::AudioPluginInstance& instance;
    const juce::AudioBuffer<float>& program;
    juce::AudioBuffer<float> block;
    BeforeBlock beforeBlock;
    std::atomic<bool> running { true };
    std::atomic<juce::int64> blockCount { 0 }, nonFiniteCount { 0 };
    std::thread thread;
};
} // namespace zuvo::test

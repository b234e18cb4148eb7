// What a host does on its message thread while the audio thread keeps running: loading and
// saving state, and opening and closing the editor.

#include "HostedPlugin.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

using namespace zuvo::test;

namespace
{
constexpr int kStates = 6;
constexpr int kStateRounds = 4;
constexpr int kEditorCycles = 50;
constexpr int kAudioBlock = 256;
constexpr int kEditorWidth = 960, kEditorHeight = 420;

/** Ends the process with a message if it is not disarmed in time: a hung host call then
    fails the test with the step it hung in instead of running into the suite's time limit. */
class Watchdog
{
public:
    explicit Watchdog (int seconds)
        : thread ([this, seconds] { watch (seconds); })
    {
    }

    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }
        disarmed.notify_all();
        thread.join();
    }

    void at (const std::string& what)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        step = what;
    }

private:
    void watch (int seconds)
    {
        std::unique_lock<std::mutex> lock (mutex);

        if (! disarmed.wait_for (lock, std::chrono::seconds (seconds), [this] { return done; }))
        {
            std::fprintf (stderr, "hung: %s\n", step.c_str());
            std::fflush (stderr);
            std::_Exit (3);
        }
    }

    std::mutex mutex;
    std::condition_variable disarmed;
    bool done = false;
    std::string step = "start";
    std::thread thread;
};

// The plug-in snaps values to its steps (0.1 dB, 1 us, 1 ms, 0.1 %); in the normalised values
// used here that moves them by less than this.
constexpr float kStepTolerance = 0.01f;

/** What a host reads from an instance. */
struct Reading
{
    std::vector<float> values;
    juce::StringArray texts;
};

Reading readingOf (const std::vector<juce::AudioProcessorParameter*>& parameters)
{
    Reading reading;
    for (auto* p : parameters)
    {
        reading.values.push_back (p->getValue());
        reading.texts.add (p->getCurrentValueAsText());
    }
    return reading;
}

/** What a host reads from a new, idle instance once it has loaded the state and run a block:
    an LV2 host learns the plug-in's values only from its blocks. */
Reading readingAfterLoading (Format format, const juce::MemoryBlock& data)
{
    HostedPlugin idle (format);
    if (! idle.isLoaded())
        return {};

    idle.prepare();
    idle.instance().setStateInformation (data.getData(), static_cast<int> (data.getSize()));
    auto quiet = silence (kDefaultRate, 0.02);
    idle.process (quiet);
    pumpMessages (20);
    return readingOf (idle.pluginParameters());
}

/** One saved state: the values the host set before saving it, and what an idle instance
    reads once it has loaded it (the plug-in's own values, snapped to their steps). */
struct SavedState
{
    juce::MemoryBlock data;
    std::vector<float> sent;
    Reading loaded;
};

/** Values far from each other and from the defaults; a switch flips and the ratio moves on
    from one state to the next, so a value the load drops is always seen. */
float stateValue (int state, int parameter)
{
    const juce::String name (kParameterNames[parameter]);

    if (name == "Auto Trim" || name == "In")
        return static_cast<float> ((state + parameter) % 2);

    if (name == "Ratio")
        return static_cast<float> ((state + 1) % 5) / 4.0f;

    return std::fmod (0.11f + 0.37f * static_cast<float> (state) + 0.05f * static_cast<float> (parameter), 1.0f);
}

/** Each state as the host saved it from an instance set up that way. */
std::vector<SavedState> makeStates (Format format)
{
    std::vector<SavedState> states;
    HostedPlugin source (format);
    if (! source.isLoaded())
        return states;

    source.prepare();
    const auto parameters = source.pluginParameters();
    auto quiet = silence (kDefaultRate, 0.02);

    for (int s = 0; s < kStates; ++s)
    {
        SavedState state;

        for (size_t p = 0; p < parameters.size(); ++p)
        {
            state.sent.push_back (stateValue (s, static_cast<int> (p)));
            parameters[p]->setValueNotifyingHost (state.sent.back());
        }

        // The values reach the plug-in with its next blocks; whatever it answers arrives then.
        source.process (quiet);
        pumpMessages (20);

        source.instance().getStateInformation (state.data);
        state.loaded = readingAfterLoading (format, state.data);
        states.push_back (std::move (state));
    }

    return states;
}

void expectReading (const Reading& reading, const Reading& expected, const std::string& when)
{
    ASSERT_EQ (reading.values.size(), expected.values.size()) << when;

    for (size_t p = 0; p < expected.values.size(); ++p)
        EXPECT_EQ (reading.values[p], expected.values[p]) << kParameterNames[p] << ", " << when;

    EXPECT_EQ (reading.texts.joinIntoString (" | "), expected.texts.joinIntoString (" | ")) << when;
}

using LiveInstanceTest = HostedPluginTest;
} // namespace

// Load, read back, let the audio run, read back again, save and load the save elsewhere:
// every value each time, with the audio thread processing throughout.
TEST_P (LiveInstanceTest, StatesLoadAndSaveExactlyWhileAudioRuns)
{
    const auto states = makeStates (GetParam());
    ASSERT_EQ (states.size(), static_cast<size_t> (kStates));

    for (size_t s = 0; s < states.size(); ++s)
    {
        ASSERT_EQ (states[s].loaded.values.size(), states[s].sent.size()) << "state " << s;

        for (size_t p = 0; p < states[s].sent.size(); ++p)
        {
            EXPECT_NEAR (states[s].loaded.values[p], states[s].sent[p], kStepTolerance)
                << kParameterNames[p] << " in state " << s << " as saved and loaded while idle";

            if (s > 0)
            {
                EXPECT_NE (states[s].loaded.values[p], states[s - 1].loaded.values[p])
                    << kParameterNames[p] << " must change from state " << s - 1 << " to " << s;
            }
        }
    }
    ASSERT_FALSE (HasFailure());

    plugin->prepare (kDefaultRate, kAudioBlock);
    const auto parameters = plugin->pluginParameters();
    ASSERT_EQ (parameters.size(), 8u);

    const auto program = makeProgram (kDefaultRate, 0.5);
    Watchdog watchdog (60);
    AudioThread audio (plugin->instance(), program, kAudioBlock);

    for (int round = 0; round < kStateRounds && ! HasFailure(); ++round)
        for (size_t s = 0; s < states.size() && ! HasFailure(); ++s)
        {
            const auto& state = states[s];
            const auto label = "state " + std::to_string (s) + ", round " + std::to_string (round);
            watchdog.at ("loading " + label);

            plugin->instance().setStateInformation (state.data.getData(), static_cast<int> (state.data.getSize()));
            ASSERT_TRUE (audio.waitForBlocks (4)) << "the audio thread stalled after loading " << label;
            expectReading (readingOf (parameters), state.loaded, "loaded while running, " + label);

            watchdog.at ("saving " + label);
            juce::MemoryBlock saved;
            plugin->instance().getStateInformation (saved);
            expectReading (readingAfterLoading (GetParam(), saved),
                           state.loaded,
                           "saved while running, loaded elsewhere, " + label);
        }

    audio.stop();
    EXPECT_EQ (audio.nonFiniteSamples(), 0) << "non-finite samples from the audio thread";
}

// The editor opened and closed again and again while the audio thread processes and moves
// every parameter at every block.
TEST_P (LiveInstanceTest, EditorOpensAndClosesWhileAudioAndAutomationRun)
{
    plugin->prepare (kDefaultRate, kAudioBlock);
    const auto parameters = plugin->pluginParameters();
    ASSERT_EQ (parameters.size(), 8u);

    const auto program = makeProgram (kDefaultRate, 0.5);
    juce::Random random (29);
    Watchdog watchdog (120);
    const auto automate = [&] (juce::int64)
    {
        for (auto* p : parameters)
            p->setValue (random.nextFloat());
    };
    AudioThread audio (plugin->instance(), program, kAudioBlock, automate);

    // The host's own window, open throughout; the editors come and go inside it.
    juce::Component window;
    window.setBounds (0, 0, 1000, 500);
    window.setOpaque (true);
    window.addToDesktop (0);
    window.setVisible (true);

    for (int cycle = 0; cycle < kEditorCycles; ++cycle)
    {
        watchdog.at ("opening editor " + std::to_string (cycle));
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->instance().createEditorIfNeeded());
        ASSERT_NE (editor, nullptr) << "cycle " << cycle;
        EXPECT_EQ (plugin->instance().getActiveEditor(), editor.get()) << "cycle " << cycle;

        window.addAndMakeVisible (*editor);
        EXPECT_EQ (editor->getWidth(), kEditorWidth) << "cycle " << cycle;
        EXPECT_EQ (editor->getHeight(), kEditorHeight) << "cycle " << cycle;

        watchdog.at ("editor " + std::to_string (cycle) + " open");
        ASSERT_TRUE (audio.waitForBlocks (2)) << "the audio thread stalled with editor " << cycle << " open";
        pumpMessages (30);

        // Taken out of the window first and destroyed after, as a host closes an editor. The
        // framework's LV2 host view posts callbacks on the window events of the move that hold
        // a bare pointer to it (a use after free in the host, not in the plug-in, when they run
        // after it is gone); no wait of a fixed length was enough on a loaded machine.
        watchdog.at ("closing editor " + std::to_string (cycle));
        window.removeChildComponent (editor.get());
        ASSERT_TRUE (settleHostWindows()) << "the X server or the message loop stalled, cycle " << cycle;
        editor.reset();
        EXPECT_EQ (plugin->instance().getActiveEditor(), nullptr) << "cycle " << cycle;
        pumpMessages (5);
    }

    watchdog.at ("after the last editor");
    ASSERT_TRUE (audio.waitForBlocks (2)) << "the audio thread stalled after the editors closed";
    audio.stop();
    EXPECT_EQ (audio.nonFiniteSamples(), 0) << "non-finite samples from the audio thread";
}

INSTANTIATE_TEST_SUITE_P (HostedBundles,
                          LiveInstanceTest,
                          ::testing::Values (Format::vst3, Format::lv2),
                          FormatOnlyName());

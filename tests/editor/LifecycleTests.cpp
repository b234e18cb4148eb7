// Opening and closing the window over and over while the audio thread runs: nothing may
// crash, and nothing may be left behind.

#include "EditorFixture.h"

#include <malloc.h>

#include <atomic>
#include <thread>

namespace
{
using Access = EditorTestAccess;

/** Bytes held by the message thread's allocator (glibc's main arena). */
size_t bytesInUse()
{
    return mallinfo2().uordblks;
}

/** Feeds the processor blocks of a loud sine until stopped, as a host's audio thread does. */
class AudioThread
{
public:
    explicit AudioThread (ZuvoCompAudioProcessor& p) : processor (p)
    {
        processor.prepareToPlay (48000.0, 256);
        worker = std::thread ([this]
                              { run(); });
    }

    ~AudioThread()
    {
        stop = true;
        worker.join();
        processor.releaseResources();
    }

    int blocks() const { return processed.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        double phase = 0.0;

        while (! stop)
        {
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const auto s = (float) (0.5 * std::sin (phase));
                phase += 2.0 * juce::MathConstants<double>::pi * 440.0 / 48000.0;
                buffer.setSample (0, i, s);
                buffer.setSample (1, i, s);
            }
            processor.processBlock (buffer, midi);
            ++processed;
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    }

    ZuvoCompAudioProcessor& processor;
    std::atomic<bool> stop { false };
    std::atomic<int> processed { 0 };
    std::thread worker;
};
} // namespace

TEST (EditorLifecycle, OpenAndCloseManyTimesWhileAudioRuns)
{
    ZuvoCompAudioProcessor processor;
    AudioThread audio (processor);

    const auto cycle = [&processor] (bool paint)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        EXPECT_EQ (processor.getActiveEditor(), editor.get()) << "the processor knows its open editor";

        // Let the meter timer tick against live values and the attachments deliver.
        zuvotest::drainMessages (40);
        if (paint)
            editor->createComponentSnapshot (editor->getLocalBounds());

        editor.reset();
        zuvotest::drainMessages (5);
    };

    // Warm-up: fonts, the decoded logo in the image cache, framework singletons.
    for (int i = 0; i < 3; ++i)
        cycle (true);

    const auto before = bytesInUse();
    constexpr int cycles = 40;
    for (int i = 0; i < cycles; ++i)
        cycle (i % 4 == 0);
    const auto after = bytesInUse();

    EXPECT_EQ (processor.getActiveEditor(), nullptr) << "no editor left registered";
    EXPECT_GT (audio.blocks(), 100) << "the audio thread really ran alongside";

    // A leaked editor would hold tens of kilobytes (components, look-and-feel, paths).
    constexpr size_t allowedGrowth = 64 * 1024;
    const auto growth = after > before ? after - before : 0;
    EXPECT_LT (growth, allowedGrowth) << "heap grew by " << growth << " bytes over " << cycles << " open/close cycles";
}

TEST (EditorLifecycle, ClosingDuringAnAutomationBurstIsSafe)
{
    ZuvoCompAudioProcessor processor;
    AudioThread audio (processor);
    std::atomic<bool> stop { false };

    // The host automates the ratio and a knob from its own thread the whole time.
    std::thread host ([&]
                      {
        int i = 0;
        while (! stop)
        {
            auto* ratio = processor.apvts.getParameter ("ratio");
            auto* input = processor.apvts.getParameter ("input");
            ratio->setValueNotifyingHost ((float) (i % 5) / 4.0f);
            input->setValueNotifyingHost ((float) (i % 100) / 100.0f);
            ++i;
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        } });

    for (int i = 0; i < 30; ++i)
    {
        auto editor = std::make_unique<ZuvoCompAudioProcessorEditor> (processor);
        zuvotest::drainMessages (10 + (i % 3) * 10);

        int lit = 0;
        for (int b = 0; b < Access::numRatioButtons (*editor); ++b)
            lit += Access::ratioButton (*editor, b).getToggleState() ? 1 : 0;
        EXPECT_EQ (lit, 1) << "exactly one ratio button lit in cycle " << i;
    }

    stop = true;
    host.join();
    zuvotest::drainMessages();
}

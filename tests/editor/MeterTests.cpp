// The needle: its per-tick ballistics as a pure function, one real tick of the editor's
// timer, and the GR/OUT mode kept in the plug-in's state.

#include "EditorFixture.h"
#include "MeterBallistics.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
using Access = EditorTestAccess;

constexpr float kTick = 1.0e-5f; // one tick of float arithmetic
constexpr float kSettled = 1.0e-3f; // after many ticks

/** Mean square of a steady signal at the given dBFS RMS. */
float powerAt (float dbfs)
{
    return std::pow (10.0f, dbfs / 10.0f);
}

VuMeter::Mode modeInState (ZuvoCompAudioProcessor& p)
{
    return static_cast<VuMeter::Mode> ((int) p.apvts.state.getProperty ("meterMode", -1));
}

/** Clicks "GR" or "OUT" as a user would and lets the click arrive. */
void clickMeterButton (ZuvoCompAudioProcessorEditor& editor, const char* which)
{
    auto& button = juce::String (which) == "OUT" ? Access::meterOutButton (editor) : Access::meterGrButton (editor);
    button.triggerClick();
    zuvo::test::drainMessages (50);
}
} // namespace

TEST (MeterBallistics, OneTick)
{
    struct Case
    {
        const char* what;
        bool gainReduction;
        float level, gr, power;
        float expected;
    };

    const Case cases[] = {
        { "GR falling moves 55 %", true, 0.0f, 10.0f, 0.0f, -5.5f },
        { "GR falling further", true, -4.0f, 6.0f, 0.0f, -5.1f },
        { "GR rising moves 18 %", true, -10.0f, 0.0f, 0.0f, -8.2f },
        { "GR rising towards a smaller reduction", true, -10.0f, 5.0f, 0.0f, -9.1f },
        { "GR snaps to 0 within 0.01", true, -0.012f, 0.0f, 0.0f, 0.0f },
        { "GR just outside the snap", true, -0.02f, 0.0f, 0.0f, -0.0164f },
        { "GR ignores the output power", true, 0.0f, 0.0f, 1.0f, 0.0f },
        { "OUT at rest stays on the floor", false, -24.0f, 0.0f, 0.0f, -24.0f },
        { "OUT rises 12 % towards -18 dBFS = 0 VU", false, -24.0f, 0.0f, powerAt (-18.0f), -21.12f },
        { "OUT falls 12 % towards the floor", false, 0.0f, 0.0f, 0.0f, -2.88f },
        { "OUT ignores the gain reduction", false, 0.0f, 20.0f, powerAt (-18.0f), 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (zuvo::editor::meterballistics::next (c.gainReduction, c.level, c.gr, c.power), c.expected, kTick)
            << c.what;
}

TEST (MeterBallistics, SettlesOnSteadyValues)
{
    struct Case
    {
        const char* what;
        bool gainReduction;
        float start, gr, power;
        float settled;
    };

    const Case cases[] = {
        { "6 dB of reduction reads -6", true, 0.0f, 6.0f, 0.0f, -6.0f },
        { "reduction ending returns exactly to 0", true, -12.0f, 0.0f, 0.0f, 0.0f },
        { "-18 dBFS RMS reads 0 VU", false, -24.0f, 0.0f, powerAt (-18.0f), 0.0f },
        { "-24 dBFS RMS reads -6 VU", false, -24.0f, 0.0f, powerAt (-24.0f), -6.0f },
        { "silence sinks to the floor, not to -82", false, 0.0f, 0.0f, 0.0f, -24.0f },
    };

    for (const auto& c : cases)
    {
        float level = c.start;
        for (int tick = 0; tick < 300; ++tick)
            level = zuvo::editor::meterballistics::next (c.gainReduction, level, c.gr, c.power);
        EXPECT_NEAR (level, c.settled, kSettled) << c.what;
    }
}

TEST (MeterBallistics, TheNeedleStopsAtTheFloorButTheLevelGoesOn)
{
    float level = 0.0f;
    for (int tick = 0; tick < 60; ++tick)
        level = zuvo::editor::meterballistics::next (true, level, 30.0f, 0.0f);

    EXPECT_NEAR (level, -30.0f, kSettled) << "the level follows 30 dB of reduction";
    EXPECT_EQ (zuvo::editor::meterballistics::shown (level), -24.0f) << "the needle stops at -24";

    // When the reduction ends, the needle leaves -24 only once the level is back above it.
    level = zuvo::editor::meterballistics::next (true, level, 0.0f, 0.0f);
    EXPECT_LT (level, -24.0f) << "first tick of recovery is still below the scale";
    EXPECT_EQ (zuvo::editor::meterballistics::shown (level), -24.0f) << "so the needle has not moved";

    level = zuvo::editor::meterballistics::next (true, level, 0.0f, 0.0f);
    EXPECT_GT (zuvo::editor::meterballistics::shown (level), -24.0f) << "second tick lifts the needle";
}

TEST (MeterBallistics, ShownReadingIsClampedToTheScale)
{
    const std::pair<float, float> cases[] = {
        { -30.0f, -24.0f }, { -24.0f, -24.0f }, { -3.0f, -3.0f }, { 4.0f, 4.0f }, { 9.0f, 4.0f }
    };
    for (const auto& [level, shown] : cases)
        EXPECT_EQ (zuvo::editor::meterballistics::shown (level), shown) << "level " << level;

    EXPECT_EQ (zuvo::editor::meterballistics::restLevel (true), 0.0f) << "GR rests on 0";
    EXPECT_EQ (zuvo::editor::meterballistics::restLevel (false), -24.0f) << "OUT rests on the floor";
}

TEST (VuMeterComponent, SmallMovesAreIgnoredAndModeChangesStored)
{
    VuMeter meter;
    EXPECT_EQ (meter.getMode(), VuMeter::Mode::gainReduction) << "starts in GR";
    EXPECT_EQ (meter.getLevel(), 0.0f) << "starts at 0";

    const std::pair<float, float> moves[] = { { 0.005f, 0.0f }, { 0.02f, 0.02f }, { 0.025f, 0.02f }, { -3.0f, -3.0f } };
    for (const auto& [offered, held] : moves)
    {
        meter.setLevel (offered);
        EXPECT_EQ (meter.getLevel(), held) << "after offering " << offered;
    }

    meter.setMode (VuMeter::Mode::outputLevel);
    EXPECT_EQ (meter.getMode(), VuMeter::Mode::outputLevel) << "mode stored";
}

using MeterTest = zuvo::test::EditorFixture;

TEST_F (MeterTest, OneTimerTickTakesBothValuesAndMovesTheNeedle)
{
    processor.meterGainReductionDb.store (6.0f);
    processor.meterOutputPower.store (0.5f);

    editor->timerCallback();

    EXPECT_EQ (processor.meterGainReductionDb.load(), 0.0f) << "gain reduction taken";
    EXPECT_EQ (processor.meterOutputPower.load(), 0.0f) << "output power taken too, though not shown";
    EXPECT_NEAR (Access::meterLevel (*editor), -3.3f, kTick) << "55 % of the way to -6";
    EXPECT_NEAR (Access::vuMeter (*editor).getLevel(), -3.3f, kTick) << "the needle shows it";
}

TEST_F (MeterTest, OutputModeTickReadsThePower)
{
    Access::meterOutButton (*editor).triggerClick();
    zuvo::test::drainMessages (50);
    ASSERT_EQ (Access::vuMeter (*editor).getMode(), VuMeter::Mode::outputLevel) << "OUT selected";
    ASSERT_EQ (Access::meterLevel (*editor), -24.0f) << "the needle starts from the floor";

    processor.meterGainReductionDb.store (10.0f);
    processor.meterOutputPower.store (powerAt (-18.0f));
    editor->timerCallback();

    EXPECT_EQ (processor.meterGainReductionDb.load(), 0.0f) << "gain reduction taken though not shown";
    EXPECT_NEAR (Access::meterLevel (*editor), -21.12f, kTick) << "12 % of the way to 0 VU";
}

TEST_F (MeterTest, DeepReductionPinsTheNeedleWhileTheLevelGoesOn)
{
    for (int tick = 0; tick < 60; ++tick)
    {
        processor.meterGainReductionDb.store (30.0f);
        editor->timerCallback();
    }

    EXPECT_NEAR (Access::meterLevel (*editor), -30.0f, kSettled) << "the level is unclamped";
    EXPECT_EQ (Access::vuMeter (*editor).getLevel(), -24.0f) << "the needle is clamped";
}

TEST_F (MeterTest, MissingModeReadsAsGainReductionAndIsWrittenAsZero)
{
    closeEditor();
    processor.apvts.state.removeProperty ("meterMode", nullptr);
    ASSERT_FALSE (processor.apvts.state.hasProperty ("meterMode")) << "precondition";

    openEditor();
    EXPECT_EQ (Access::vuMeter (*editor).getMode(), VuMeter::Mode::gainReduction) << "GR shown";
    EXPECT_TRUE (Access::meterGrButton (*editor).getToggleState()) << "GR lit";
    EXPECT_FALSE (Access::meterOutButton (*editor).getToggleState()) << "OUT dark";
    ASSERT_TRUE (processor.apvts.state.hasProperty ("meterMode")) << "written by the editor";
    EXPECT_EQ ((int) processor.apvts.state.getProperty ("meterMode"), 0) << "as 0";
}

TEST_F (MeterTest, ModeSurvivesSavingAndANewEditor)
{
    struct Case
    {
        const char* click;
        VuMeter::Mode mode;
        bool grLit, outLit;
        float rest;
    };

    const Case cases[] = {
        { "OUT", VuMeter::Mode::outputLevel, false, true, -24.0f },
        { "GR", VuMeter::Mode::gainReduction, true, false, 0.0f },
        { "OUT", VuMeter::Mode::outputLevel, false, true, -24.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.click);
        clickMeterButton (*editor, c.click);
        EXPECT_EQ (modeInState (processor), c.mode) << "the click writes the state tree";

        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        closeEditor();

        ZuvoCompAudioProcessor restored;
        restored.setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_EQ (modeInState (restored), c.mode) << "the mode travels in the saved block";

        {
            ZuvoCompAudioProcessorEditor other (restored);
            EXPECT_EQ (Access::vuMeter (other).getMode(), c.mode) << "a new editor on the restored state shows it";
            EXPECT_EQ (Access::meterGrButton (other).getToggleState(), c.grLit) << "GR lamp";
            EXPECT_EQ (Access::meterOutButton (other).getToggleState(), c.outLit) << "OUT lamp";
            EXPECT_EQ (Access::meterLevel (other), c.rest) << "the needle starts from the mode's rest";
        }

        openEditor();
        EXPECT_EQ (Access::vuMeter (*editor).getMode(), c.mode) << "reopening on the same processor keeps it";
    }
}

// The mode is saved with the session, so the host must hear of each change: a session where
// only the mode changed would otherwise close without asking to be saved.
TEST_F (MeterTest, SwitchingTheModeTellsTheHostTheSessionChanged)
{
    struct StateChanges : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            count += details.nonParameterStateChanged ? 1 : 0;
        }
        int count = 0;
    } changes;
    const zuvo::test::ScopedProcessorListener listening (processor, changes);

    struct Step
    {
        const char* click;
        int notified; // running total
    };
    const Step steps[] = { { "OUT", 1 }, { "OUT", 1 }, { "GR", 2 }, { "GR", 2 }, { "OUT", 3 } };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.click);
        clickMeterButton (*editor, step.click);
        EXPECT_EQ (changes.count, step.notified) << "a click on the lit mode changes nothing";
    }

    // Opening a window restores the mode; writing a missing one is no change of the user's.
    closeEditor();
    processor.apvts.state.removeProperty ("meterMode", nullptr);
    openEditor();
    zuvo::test::drainMessages (50);
    EXPECT_EQ (changes.count, 3) << "opening a window";
}

// A window opening in OUT shows the needle at the floor from its first frame.
TEST_F (MeterTest, OpeningInOutputModeShowsTheNeedleAtRestAtOnce)
{
    closeEditor();
    processor.apvts.state.setProperty ("meterMode", 1, nullptr);
    openEditor();

    EXPECT_EQ (Access::vuMeter (*editor).getMode(), VuMeter::Mode::outputLevel);
    EXPECT_EQ (Access::vuMeter (*editor).getLevel(), -24.0f) << "before any meter tick";
}

TEST_F (MeterTest, ClickingTheShownModeOnlyResetsTheNeedle)
{
    for (int tick = 0; tick < 5; ++tick)
    {
        processor.meterGainReductionDb.store (12.0f);
        editor->timerCallback();
    }
    ASSERT_LT (Access::meterLevel (*editor), -10.0f) << "the needle is down";

    Access::meterGrButton (*editor).triggerClick();
    zuvo::test::drainMessages (50);

    EXPECT_EQ (Access::vuMeter (*editor).getMode(), VuMeter::Mode::gainReduction) << "mode unchanged";
    EXPECT_TRUE (Access::meterGrButton (*editor).getToggleState()) << "GR still lit";
    EXPECT_EQ (modeInState (processor), VuMeter::Mode::gainReduction) << "state unchanged";
    EXPECT_EQ (Access::meterLevel (*editor), 0.0f) << "the level restarts from rest";
}

TEST_F (MeterTest, UnknownStoredModeShowsOutputWithNeitherButtonLit)
{
    closeEditor();
    processor.apvts.state.setProperty ("meterMode", 7, nullptr);
    openEditor();

    EXPECT_FALSE (Access::meterGrButton (*editor).getToggleState()) << "GR dark";
    EXPECT_FALSE (Access::meterOutButton (*editor).getToggleState()) << "OUT dark";
    EXPECT_EQ (Access::meterLevel (*editor), -24.0f) << "not GR, so the needle rests on the floor";

    processor.meterOutputPower.store (powerAt (-18.0f));
    editor->timerCallback();
    EXPECT_NEAR (Access::meterLevel (*editor), -21.12f, kTick) << "any mode but GR reads the output";
}

namespace
{
/** A saved block with the given meter mode, or with none for -1. */
juce::MemoryBlock stateWithMode (int mode)
{
    ZuvoCompAudioProcessor source;
    if (mode >= 0)
        source.apvts.state.setProperty ("meterMode", mode, nullptr);
    juce::MemoryBlock block;
    source.getStateInformation (block);
    return block;
}
} // namespace

// A session or preset loaded while the window is open brings its own mode: the window shows it
// as a click would, needle restarting from the mode's rest, so display and saved state agree.
TEST_F (MeterTest, AStateLoadedWhileTheWindowIsOpenBringsItsMode)
{
    struct Case
    {
        const char* what;
        const char* shownBefore;
        int loaded; // -1: the block holds no mode
        VuMeter::Mode shown;
        bool grLit, outLit;
        float rest;
    };
    const Case cases[] = {
        { "OUT loaded over GR", "GR", 1, VuMeter::Mode::outputLevel, false, true, -24.0f },
        { "GR loaded over OUT", "OUT", 0, VuMeter::Mode::gainReduction, true, false, 0.0f },
        { "no mode loaded over OUT reads as GR", "OUT", -1, VuMeter::Mode::gainReduction, true, false, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        clickMeterButton (*editor, c.shownBefore);
        for (int tick = 0; tick < 5; ++tick)
        {
            processor.meterGainReductionDb.store (12.0f);
            processor.meterOutputPower.store (powerAt (-6.0f));
            editor->timerCallback();
        }
        ASSERT_NE (Access::meterLevel (*editor), c.rest) << "the needle must be away from the new mode's rest";

        const auto block = stateWithMode (c.loaded);
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
        EXPECT_TRUE (
            zuvo::test::runMessageLoopUntil ([&] { return Access::vuMeter (*editor).getMode() == c.shown; }, 1000))
            << "the window kept showing " << static_cast<int> (Access::vuMeter (*editor).getMode());
        EXPECT_EQ (Access::meterGrButton (*editor).getToggleState(), c.grLit) << "GR lamp";
        EXPECT_EQ (Access::meterOutButton (*editor).getToggleState(), c.outLit) << "OUT lamp";
        EXPECT_EQ (Access::meterLevel (*editor), c.rest) << "the needle restarts from the mode's rest";
    }
}

// The host may save or load on its own thread while the user switches the mode; the mode is
// written under the lock the saving and loading take (ThreadSanitizer watches this one).
TEST_F (MeterTest, SwitchingTheModeWhileTheHostSavesAndLoadsOnAnotherThread)
{
    const juce::MemoryBlock blocks[] = { stateWithMode (0), stateWithMode (1) };
    std::atomic<bool> hostDone { false };

    std::thread host (
        [&]
        {
            for (int i = 0; i < 200; ++i)
            {
                juce::MemoryBlock saved;
                processor.getStateInformation (saved);
                const auto& block = blocks[i % 2];
                processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
            }
            hostDone = true;
        });

    for (int i = 0; ! hostDone; ++i)
    {
        auto& button = i % 2 == 0 ? Access::meterGrButton (*editor) : Access::meterOutButton (*editor);
        button.onClick();
        editor->timerCallback();
    }
    host.join();
    zuvo::test::drainMessages (50);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    ZuvoCompAudioProcessor reloaded;
    reloaded.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    const auto mode = modeInState (reloaded);
    EXPECT_TRUE (mode == VuMeter::Mode::gainReduction || mode == VuMeter::Mode::outputLevel)
        << "saved mode " << static_cast<int> (mode);

    editor->timerCallback();
    EXPECT_EQ (Access::vuMeter (*editor).getMode(), modeInState (processor)) << "the window shows the state's mode";
}

TEST_F (MeterTest, TheRealTimerRunsAtAboutThirtyHertz)
{
    processor.meterGainReductionDb.store (6.0f);
    EXPECT_TRUE (zuvo::test::runMessageLoopUntil ([&] { return processor.meterGainReductionDb.load() == 0.0f; }, 1000))
        << "the editor's own timer takes the value";
    EXPECT_EQ (editor->getTimerInterval(), 33) << "33 ms";
}

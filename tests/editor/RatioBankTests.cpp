// The ratio buttons: exactly one lit, always drawn from the parameter; a click is one
// complete host gesture, a click on the lit button none.

#include "EditorFixture.h"

#include <thread>

namespace
{
using Access = EditorTestAccess;

/** The index of every lit button, in order. */
std::vector<int> litButtons (ZuvoCompAudioProcessorEditor& e)
{
    std::vector<int> lit;
    for (int i = 0; i < Access::numRatioButtons (e); ++i)
        if (Access::ratioButton (e, i).getToggleState())
            lit.push_back (i);
    return lit;
}
} // namespace

using RatioBankTest = zuvo::test::EditorFixture;

TEST_F (RatioBankTest, OneButtonPerChoiceInListOrder)
{
    ASSERT_EQ (Access::numRatioButtons (*editor), zuvo::engine::ratioNames().size()) << "one button per ratio name";
    for (int i = 0; i < zuvo::engine::ratioNames().size(); ++i)
        EXPECT_EQ (Access::ratioButton (*editor, i).getButtonText(), zuvo::engine::ratioNames()[i]) << "button " << i;
}

TEST_F (RatioBankTest, AnEditorOpenedOnEachValueLightsExactlyThatButton)
{
    for (int index = 0; index < 5; ++index)
    {
        SCOPED_TRACE (index);
        closeEditor();
        setPlain ("ratio", (float) index);
        openEditor();
        EXPECT_EQ (litButtons (*editor), std::vector<int> { index })
            << "lit before the window is shown, without a message loop";
    }
}

TEST_F (RatioBankTest, ClickingAnUnlitButtonSendsOneCompleteGesture)
{
    struct Case
    {
        int from, click;
    };

    const Case cases[] = { { 1, 4 }, { 4, 0 }, { 0, 2 }, { 2, 3 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " -> " + juce::String (c.click));
        setPlain ("ratio", (float) c.from);
        ASSERT_TRUE (
            zuvo::test::runMessageLoopUntil ([&] { return litButtons (*editor) == std::vector<int> { c.from }; }))
            << "start state";

        zuvo::test::GestureCounter gestures;
        {
            zuvo::test::ScopedProcessorListener listening (processor, gestures);
            Access::ratioButton (*editor, c.click).triggerClick();
            zuvo::test::drainMessages (50);
        }

        EXPECT_EQ (gestures.begins.load(), 1) << "one gesture begins";
        EXPECT_EQ (gestures.ends.load(), 1) << "and ends";
        EXPECT_EQ (gestures.changes.load(), 1) << "with one value change";
        EXPECT_EQ (plainValue ("ratio"), (float) c.click) << "the parameter moved to the clicked index";
        EXPECT_EQ (litButtons (*editor), std::vector<int> { c.click }) << "the clicked button lit, the old one dark";
    }
}

TEST_F (RatioBankTest, ClickingTheLitButtonSendsNothing)
{
    for (int index = 0; index < 5; ++index)
    {
        SCOPED_TRACE (index);
        setPlain ("ratio", (float) index);
        ASSERT_TRUE (
            zuvo::test::runMessageLoopUntil ([&] { return litButtons (*editor) == std::vector<int> { index }; }))
            << "start state";

        zuvo::test::GestureCounter gestures;
        {
            zuvo::test::ScopedProcessorListener listening (processor, gestures);
            Access::ratioButton (*editor, index).triggerClick();
            zuvo::test::drainMessages (50);
        }

        EXPECT_EQ (gestures.begins.load() + gestures.ends.load() + gestures.changes.load(), 0)
            << "no gesture, no change";
        EXPECT_EQ (litButtons (*editor), std::vector<int> { index }) << "still lit, nothing else lit";
    }
}

TEST_F (RatioBankTest, AutomationFromAnotherThreadMovesTheLitButton)
{
    for (const int index : { 3, 1, 4, 0 })
    {
        SCOPED_TRACE (index);
        std::thread host ([&] { setPlain ("ratio", (float) index); });
        host.join();

        EXPECT_TRUE (
            zuvo::test::runMessageLoopUntil ([&] { return litButtons (*editor) == std::vector<int> { index }; }))
            << "the lit button follows the host, found lit: " << litButtons (*editor).size();
    }
}

TEST_F (RatioBankTest, LoadingAStateMovesTheLitButton)
{
    setPlain ("ratio", 2.0f);
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    setPlain ("ratio", 0.0f);
    ASSERT_TRUE (zuvo::test::runMessageLoopUntil ([&] { return litButtons (*editor) == std::vector<int> { 0 }; }))
        << "start state";

    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_TRUE (zuvo::test::runMessageLoopUntil ([&] { return litButtons (*editor) == std::vector<int> { 2 }; }))
        << "12 lit after loading";
}

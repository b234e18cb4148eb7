// State blocks saved by released versions, loaded by the processor as a host's session gives them,
// and by the renderer from a file, as a user's --load-state does.
#include "ForEachFixture.h"
#include "PluginProcessor.h"

using namespace zuvo::test::compat;

namespace
{
// Returns the processor's state as a host would fetch it for a session.
juce::MemoryBlock saveOf (ZuvoCompAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}
} // namespace

TEST (SavedStateBlocks, TheProcessorLoadsTheRecordedValuesAndSavesTheSameBytes)
{
    forEachFixture (
        { Kind::stateBlock },
        [] (const Fixture& fixture)
        {
            const auto bytes = bytesOf (fixture.file);
            ZuvoCompAudioProcessor processor;
            // The fixture's bytes go straight into setStateInformation, the call a host makes when
            // it reopens a session.
            processor.setStateInformation (bytes.getData(), static_cast<int> (bytes.getSize()));

            for (const auto& [id, expected] : fixture.values)
            {
                const auto* value = processor.apvts.getRawParameterValue (id);
                // A null here means the ID is no longer a parameter, and this fixture's check
                // stops.
                ASSERT_NE (value, nullptr) << id << ": a parameter a saved session holds is gone";
                EXPECT_NEAR (value->load(), expected, kValueTolerance) << id;
            }
            // The meter mode is read from the state tree with 0 as the default, so a state without
            // the property compares as 0.
            EXPECT_EQ (static_cast<int> (processor.apvts.state.getProperty ("meterMode", 0)), fixture.meterMode)
                << "the meter mode the editor shows";

            // The processor's save must match the recorded resave byte for byte. firstDifference
            // returns an empty string when the two match.
            EXPECT_EQ (firstDifference (bytesOf (fixture.resaved), saveOf (processor)), "")
                << "saving again must write what " << fixture.version << " wrote";
        });
}

TEST (SavedStateBlocks, TheRendererLoadsThemAndSavesTheSameBytes)
{
    forEachFixture ({ Kind::stateBlock },
                    [] (const Fixture& fixture)
                    {
                        // TemporaryFile removes the renderer's output file when this lambda ends.
                        const juce::TemporaryFile saved ("state");
                        juce::ChildProcess renderer;
                        ASSERT_TRUE (renderer.start (juce::StringArray { ZUVO_RENDER_EXE,
                                                                         "--load-state",
                                                                         fixture.file.getFullPathName(),
                                                                         "--save-state",
                                                                         saved.getFile().getFullPathName() }));
                        // All output is read before the exit code is taken, so the renderer has
                        // finished. The output is shown if the exit code isn't 0.
                        const auto output = renderer.readAllProcessOutput();
                        ASSERT_EQ (renderer.getExitCode(), 0u) << output;

                        const auto bytes = bytesOf (saved.getFile());
                        const auto state = parseStateBlock (bytes.getData(), bytes.getSize());
                        // Parsing the file checks that the renderer wrote a real state block
                        // before its values are compared with the record.
                        ASSERT_NE (state, nullptr) << "the renderer saved no state block";
                        EXPECT_EQ (compareBlockWithRecord (*state, fixture).joinIntoString ("\n"), "");
                        EXPECT_EQ (firstDifference (bytesOf (fixture.resaved), bytes), "")
                            << "saving again must write what " << fixture.version << " wrote";
                    });
}

// Saved states of released versions through the framework's VST3 hosting, loading the built VST3
// as a host on that hosting does: state blocks as a session's component state, the shipped preset
// file, a session state; and the identities such a host keeps.
#include "ForEachFixture.h"
#include "HostedVst3.h"

using namespace zuvo::test::compat;
using zuvo::test::compat::hosted::HostedVst3;

namespace
{
/** The host's normalised values, read on the recorded ranges, against the fixture's record. */
void expectHostValues (const HostedVst3& host, const Fixture& fixture)
{
    juce::String problem;
    // The recorded parameters give each parameter's index and range, so the host's normalised
    // values can be read as plain values.
    const auto recorded = recordedParameters (fixture.folder, problem);
    ASSERT_TRUE (problem.isEmpty()) << problem;
    const auto& parameters = host.plugin().getParameters();
    for (const auto& parameter : recorded)
    {
        ASSERT_LT (parameter.index, parameters.size()) << parameter.id;
        const auto expected = fixture.values.find (parameter.id);
        // Every recorded parameter needs a recorded value in the fixture. A missing one fails
        // rather than being skipped.
        ASSERT_NE (expected, fixture.values.end()) << parameter.id << " has no recorded value";
        // plainOf turns the host's normalised value into a plain value on the recorded range, so
        // the comparison is in recorded units.
        EXPECT_NEAR (parameter.plainOf (parameters[parameter.index]->getValue()), expected->second, kValueTolerance)
            << parameter.id << " as the host shows it after the load";
    }
}

void expectSavedAgain (const HostedVst3& host, const Fixture& fixture)
{
    const auto session = host.sessionState();
    // The state block is taken from the host's session again after the load, the same way a host
    // would save it.
    const auto block = HostedVst3::leadingStateBlock (HostedVst3::componentStateOf (session));
    const auto state = parseStateBlock (block.getData(), block.getSize());
    ASSERT_NE (state, nullptr) << "the host's session after the load holds no state block";
    EXPECT_EQ (compareBlockWithRecord (*state, fixture).joinIntoString ("\n"), "")
        << "the state the host saves after the load";

    if (fixture.resaved == juce::File())
        return;
    // A vst3Session fixture is compared as the whole session. The other kinds are compared as the
    // bare state block.
    const auto saved = fixture.kind == Kind::vst3Session ? session : block;
    EXPECT_EQ (firstDifference (bytesOf (fixture.resaved), saved), "")
        << "saving again must write what " << fixture.version << " wrote";
}

/** One saved state through the host: loaded as the kind of file it is, then saved again. */
void checkLoad (const Fixture& fixture)
{
    HostedVst3 host;
    ASSERT_TRUE (host.isLoaded()) << host.error;

    const auto bytes = bytesOf (fixture.file);
    switch (fixture.kind)
    {
        case Kind::stateBlock:
            // A bare state block is wrapped in the framework's envelope, so it loads as a
            // session's component state.
            host.restoreSessionState (HostedVst3::sessionWithComponentState (bytes));
            break;
        case Kind::vstPreset:
            // The preset loader reports when the host refuses the file, which fails this fixture
            // before values are read.
            ASSERT_TRUE (host.loadPresetFile (bytes)) << "the host refused the preset file";
            break;
        case Kind::vst3Session:
            host.restoreSessionState (bytes);
            break;
        case Kind::lv2State:
        case Kind::lv2EarlierState:
            // FAIL returns from checkLoad, so LV2 kinds never reach the value checks.
            FAIL() << "not a VST3 fixture";
    }

    // Values are checked before the resave, so a wrong load is reported as such and not only as a
    // byte difference.
    expectHostValues (host, fixture);
    expectSavedAgain (host, fixture);
}

} // namespace

TEST (SavedVst3States, LoadWithTheRecordedValuesAndSaveTheSameBytes)
{
    // Only the three VST3 fixture kinds are run through the hosted plug-in.
    forEachFixture ({ Kind::stateBlock, Kind::vstPreset, Kind::vst3Session }, checkLoad);
}

TEST (Vst3Identity, ClassAndParametersAreTheRecordedOnes)
{
    // One host is checked against every version's record, since the build must match each one.
    HostedVst3 host;
    ASSERT_TRUE (host.isLoaded()) << host.error;
    const auto& parameters = host.plugin().getParameters();

    for (const auto& folder : versionFolders())
    {
        juce::String problem;
        const auto recorded = readJson (folder.getChildFile ("identities-vst3.json"), problem);
        ASSERT_TRUE (problem.isEmpty()) << folder.getFileName() << "/identities-vst3.json: " << problem;
        SCOPED_TRACE ("recorded by " + folder.getFileName());

        // The class IDs are compared without regard to letter case.
        EXPECT_TRUE (host.classId().equalsIgnoreCase (recorded["classId"].toString()))
            << "VST3 hosts find the plug-in of a saved session by this class ID: with another one, every "
               "session loses the plug-in and its settings. Now "
            << host.classId() << ", recorded " << recorded["classId"].toString();

        for (const auto& entry : *recorded["parameters"].getArray())
        {
            const int index = entry["index"];
            // Names in the record only label failures; the index and ID are what is checked.
            ASSERT_LT (index, parameters.size()) << entry["name"].toString();
            // Parameters that aren't HostedAudioProcessorParameter have no ID to compare and fail
            // the check here.
            const auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameters[index]);
            ASSERT_NE (hosted, nullptr);
            EXPECT_EQ (hosted->getParameterID(), entry["id"].toString())
                << "parameter " << index << " (" << entry["name"].toString()
                << "): VST3 hosts store automation and parameter values under this ID and index, so "
                   "changing either makes saved sessions lose their automation";
        }
    }
}

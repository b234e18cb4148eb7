// State through the LV2 state interface: saved by lilv and restored into a new instance, the
// ports and the parameters agreeing afterwards, and states the plug-in must refuse or, from the
// earlier build, still read.

#include "FactoryPresets.h"
#include "Lv2Fixture.h"

#include <functional>

using namespace zuvo::test;
using namespace zuvo::test::lv2;

namespace
{
constexpr const char* kStateKey = ZUVO_LV2_URI ":state";
constexpr const char* kEarlierKey = "https://zuvo.example/plugins/comp-drav:StateString";
constexpr const char* kChunk = "http://lv2plug.in/ns/ext/atom#Chunk";
constexpr const char* kString = "http://lv2plug.in/ns/ext/atom#String";

Plugin::StoredValue text (const char* key, const juce::String& value, const char* type = kString)
{
    const auto* bytes = value.toRawUTF8();
    return { key, type, { bytes, bytes + value.getNumBytesAsUTF8() + 1 }, 0 };
}

/** A block from a field report: a tag cut short by a stray declaration, and a length field
    shorter than the text. It once hung the framework's parser for good. */
juce::MemoryBlock blockThatHungHosts()
{
    juce::MemoryBlock block;
    const auto file = juce::File (ZUVO_DAMAGED_STATES_DIR).getChildFile ("hang-cut-tag.state");
    EXPECT_TRUE (file.loadFileAsData (block)) << file.getFullPathName();
    return block;
}

/** A preset as Turtle that holds the plug-in's state and no port values. */
std::string presetTurtle (const juce::MemoryBlock& block)
{
    return "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
           "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
           "<urn:zuvo:test:state-only>\n"
           "    a pset:Preset ;\n"
           "    lv2:appliesTo <" ZUVO_LV2_URI "> ;\n"
           "    state:state [ <"
           + std::string (kStateKey) + "> \"" + juce::Base64::toBase64 (block.getData(), block.getSize()).toStdString()
           + "\"^^<http://www.w3.org/2001/XMLSchema#base64Binary> ] .\n";
}

juce::AudioBuffer<float> run (Plugin& plugin, const juce::AudioBuffer<float>& input)
{
    auto output = input;
    plugin.process (output, 512);
    return output;
}
} // namespace

TEST (Lv2State, SavedByLilvAndRestoredIntoANewInstanceSoundsTheSameAndKeepsTheMeterMode)
{
    for (const int channels : { 1, 2 })
    {
        SCOPED_TRACE (juce::String (channels) + " channels");

        // The first instance gets its settings as a host sets them: ports, and the plug-in's
        // own state for what has no port.
        Plugin first (channels, kRate);
        ASSERT_TRUE (first.isLoaded()) << first.error;
        applySettings (first);
        ASSERT_EQ (first.restoreDirect ({ chunk (kStateKey, stateWithSettings (1)) }), LV2_STATE_SUCCESS);

        const auto saved = first.saveState();
        ASSERT_FALSE (saved.empty());

        Plugin second (channels, kRate);
        ASSERT_TRUE (second.isLoaded()) << second.error;
        ASSERT_TRUE (second.restoreState (saved));

        for (const auto& s : settings())
            EXPECT_EQ (second.control (s.symbol), s.portValue) << s.symbol << ": port not restored";

        first.activate();
        second.activate();
        const auto input = programme (channels);
        EXPECT_LE (maxDifference (run (first, input), run (second, input)), kAudioTolerance);

        std::vector<Plugin::StoredValue> stored;
        ASSERT_EQ (second.saveDirect (stored), LV2_STATE_SUCCESS);
        const auto tree = storedTree (stored);
        ASSERT_TRUE (tree.isValid());
        EXPECT_EQ (static_cast<int> (tree.getProperty ("meterMode", -1)), 1);
        for (const auto& s : settings())
            EXPECT_NEAR (storedParameter (tree, s.symbol), s.plainValue, 1.0e-6f) << s.symbol;
    }
}

TEST (Lv2State, AfterARestoreThePortsAndTheParametersAgree)
{
    // The state block says one thing; the ports the host restores afterwards say another. The
    // plug-in follows the ports, and what it saves next agrees with them.
    Plugin plugin (2, kRate);
    ASSERT_TRUE (plugin.isLoaded()) << plugin.error;

    ASSERT_EQ (plugin.restoreDirect ({ chunk (kStateKey, stateWithSettings (0)) }), LV2_STATE_SUCCESS);
    plugin.control ("input") = 12.5f;
    plugin.control ("ratio") = 4.0f;
    plugin.control ("mix") = 55.0f;
    plugin.activate();
    const auto input = programme (2, 0.2);
    const auto output = run (plugin, input);

    std::vector<Plugin::StoredValue> stored;
    ASSERT_EQ (plugin.saveDirect (stored), LV2_STATE_SUCCESS);
    const auto tree = storedTree (stored);
    EXPECT_NEAR (storedParameter (tree, "input"), 12.5f, 1.0e-6f);
    EXPECT_NEAR (storedParameter (tree, "ratio"), 4.0f, 1.0e-6f);
    EXPECT_NEAR (storedParameter (tree, "mix"), 0.55f, 1.0e-6f);
    EXPECT_NEAR (storedParameter (tree, "attack"), 90.0f, 1.0e-6f) << "a port the host left must not undo the state";

    ZuvoCompAudioProcessor reference;
    applySettings (reference);
    setParameter (reference, "input", 12.5f);
    setParameter (reference, "ratio", 4.0f);
    setParameter (reference, "mix", 0.55f);
    prepare (reference, kRate, 512);
    auto expected = input;
    processInBlocks (reference, expected, 512);
    EXPECT_LE (maxDifference (output, expected), kAudioTolerance);
}

TEST (Lv2State, AStateAppliedAfterPortMovesBringsBackEveryParameterAndTheSound)
{
    // The ports move with no UI open, so only the parameters hear of it; then a state arrives
    // that holds the values the state tree last heard: the host restoring a session (leaving its
    // ports alone), or the user choosing a preset again to undo the moves.
    using Apply = std::function<bool (Plugin&, const juce::MemoryBlock&)>;
    const Apply direct = [] (Plugin& plugin, const juce::MemoryBlock& block)
    { return plugin.restoreDirect ({ chunk (kStateKey, block) }) == LV2_STATE_SUCCESS; };
    const Apply stateOnlyPreset = [] (Plugin& plugin, const juce::MemoryBlock& block)
    { return plugin.restoreState (presetTurtle (block)); };

    const auto& snareCrack = *zuvo::engine::findFactoryPreset ("Snare Crack");
    std::string snareCrackUri;
    for (const auto& listed : World::get().presets (2))
        if (listed.label == snareCrack.name)
            snareCrackUri = listed.uri;
    ASSERT_FALSE (snareCrackUri.empty());
    const Apply factoryPreset = [&] (Plugin& plugin, const juce::MemoryBlock&)
    { return plugin.applyPreset (snareCrackUri); };

    ZuvoCompAudioProcessor fresh;
    struct Case
    {
        const char* name;
        juce::MemoryBlock state;
        bool appliedBefore; // else the state is a new instance's: the defaults
        Apply apply;
    };
    const Case cases[] = {
        { "the host restores a new instance's own state", saveState (fresh), false, direct },
        { "the host restores a state it restored before", stateWithSettings (1), true, direct },
        { "a preset holding only the state, applied again", stateWithSettings (1), true, stateOnlyPreset },
        { "a factory preset (state and ports) chosen again",
          zuvo::engine::factoryPresetState (snareCrack),
          true,
          factoryPreset },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Plugin plugin (2, kRate);
        ASSERT_TRUE (plugin.isLoaded()) << plugin.error;
        if (c.appliedBefore)
        {
            ASSERT_TRUE (c.apply (plugin, c.state));
        }

        const auto expected = zuvo::engine::state::readTree (
            c.state.getData(), static_cast<int> (c.state.getSize()), juce::Identifier ("ZUVOCOMP"));
        ASSERT_TRUE (expected.isValid());

        plugin.activate();
        for (const auto& info : zuvo::engine::kParameters)
            plugin.control (info.id) = portValueFor (2, info, awayFrom (info, storedParameter (expected, info.id)));
        auto moved = programme (2, 0.05);
        plugin.process (moved, 512);

        // Applied while inactive, so the sound afterwards owes nothing to what played before.
        plugin.deactivate();
        ASSERT_TRUE (c.apply (plugin, c.state));
        plugin.activate();

        const auto input = programme (2, 0.3);
        auto output = input;
        plugin.process (output, 512);

        std::vector<Plugin::StoredValue> stored;
        ASSERT_EQ (plugin.saveDirect (stored), LV2_STATE_SUCCESS);
        const auto tree = storedTree (stored);
        for (const auto& info : zuvo::engine::kParameters)
            EXPECT_NEAR (storedParameter (tree, info.id), storedParameter (expected, info.id), info.step * 0.01f)
                << info.id << ": not restored";

        ZuvoCompAudioProcessor reference;
        reference.setStateInformation (c.state.getData(), static_cast<int> (c.state.getSize()));
        prepare (reference, kRate, 512);
        auto sound = input;
        processInBlocks (reference, sound, 512);
        EXPECT_LE (maxDifference (output, sound), kAudioTolerance) << "the restored state is not what plays";
    }
}

TEST (Lv2State, StatesOfOursAndOfTheEarlierBuildLoadOrAreRefusedCleanly)
{
    const auto good = stateWithSettings (1);
    juce::MemoryBlock damaged (good);
    static_cast<char*> (damaged.getData())[0] = 'X';
    const auto hung = blockThatHungHosts();

    struct Case
    {
        const char* name;
        std::vector<Plugin::StoredValue> values;
        LV2_State_Status expected;
    };
    const Case cases[] = {
        { "ours", { chunk (kStateKey, good) }, LV2_STATE_SUCCESS },
        { "the earlier build's", { text (kEarlierKey, good.toBase64Encoding()) }, LV2_STATE_SUCCESS },
        { "ours with a damaged block", { chunk (kStateKey, damaged) }, LV2_STATE_ERR_UNKNOWN },
        { "ours as text", { text (kStateKey, good.toBase64Encoding()) }, LV2_STATE_ERR_BAD_TYPE },
        { "the earlier build's, damaged", { text (kEarlierKey, damaged.toBase64Encoding()) }, LV2_STATE_ERR_UNKNOWN },
        { "the earlier build's, not base64", { text (kEarlierKey, "12.!!!") }, LV2_STATE_ERR_UNKNOWN },
        { "the earlier build's as a chunk", { chunk (kEarlierKey, good) }, LV2_STATE_ERR_BAD_TYPE },
        { "ours, the block that hung hosts", { chunk (kStateKey, hung) }, LV2_STATE_ERR_UNKNOWN },
        { "the earlier build's, the block that hung hosts",
          { text (kEarlierKey, hung.toBase64Encoding()) },
          LV2_STATE_ERR_UNKNOWN },
        { "empty", {}, LV2_STATE_ERR_NO_PROPERTY },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Plugin plugin (2, kRate);
        ASSERT_TRUE (plugin.isLoaded()) << plugin.error;

        EXPECT_EQ (plugin.restoreDirect (c.values), c.expected);

        std::vector<Plugin::StoredValue> stored;
        ASSERT_EQ (plugin.saveDirect (stored), LV2_STATE_SUCCESS);
        const auto tree = storedTree (stored);
        const bool loaded = c.expected == LV2_STATE_SUCCESS;
        EXPECT_EQ (static_cast<int> (tree.getProperty ("meterMode", 0)), loaded ? 1 : 0);
        EXPECT_NEAR (storedParameter (tree, "input"), loaded ? 40.0f : 30.0f, 1.0e-6f);
    }
}

TEST (Lv2State, AnEarlierBuildsPresetLoadsThroughLilv)
{
    const auto block = stateWithSettings (1);
    const std::string turtle = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                               "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                               "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                               "<urn:zuvo:test:earlier>\n"
                               "    a pset:Preset ;\n"
                               "    lv2:appliesTo <"
                               + std::string (ZUVO_LV2_URI)
                               + "> ;\n"
                                 "    state:state [ <"
                               + kEarlierKey + "> \"" + block.toBase64Encoding().toStdString() + "\" ] .\n";

    Plugin plugin (2, kRate);
    ASSERT_TRUE (plugin.isLoaded()) << plugin.error;
    ASSERT_TRUE (plugin.restoreState (turtle));

    std::vector<Plugin::StoredValue> stored;
    ASSERT_EQ (plugin.saveDirect (stored), LV2_STATE_SUCCESS);
    const auto tree = storedTree (stored);
    EXPECT_EQ (static_cast<int> (tree.getProperty ("meterMode", 0)), 1);
    for (const auto& s : settings())
        EXPECT_NEAR (storedParameter (tree, s.symbol), s.plainValue, 1.0e-6f) << s.symbol;
}

// A session or a shared preset holding the block, read by lilv as a host reads one. A whole
// block in the same place loads, which shows the block reaches the plug-in; the damaged one
// leaves the state as it was.
TEST (Lv2State, TheBlockThatHungHostsComesThroughLilvRefused)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
        bool loads;
    };
    const Case cases[] = {
        { "a whole block", stateWithSettings (0), true },
        { "the block that hung hosts", blockThatHungHosts(), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Plugin plugin (2, kRate);
        ASSERT_TRUE (plugin.isLoaded()) << plugin.error;
        ASSERT_EQ (plugin.restoreDirect ({ chunk (kStateKey, stateWithSettings (1)) }), LV2_STATE_SUCCESS);
        ASSERT_TRUE (plugin.restoreState (presetTurtle (c.block))) << "lilv reads the Turtle";

        std::vector<Plugin::StoredValue> stored;
        ASSERT_EQ (plugin.saveDirect (stored), LV2_STATE_SUCCESS);
        EXPECT_EQ (static_cast<int> (storedTree (stored).getProperty ("meterMode", -1)), c.loads ? 0 : 1)
            << "meter mode, which only the block carries";
    }
}

TEST (Lv2State, WithoutAUridMapTheStateInterfaceSaysSo)
{
    Plugin plugin (2, kRate, Features::none);
    ASSERT_TRUE (plugin.isLoaded()) << plugin.error;

    std::vector<Plugin::StoredValue> stored;
    EXPECT_EQ (plugin.saveDirect (stored), LV2_STATE_ERR_NO_FEATURE);
    EXPECT_TRUE (stored.empty());
    EXPECT_EQ (plugin.restoreDirect ({ chunk (kStateKey, stateWithSettings (1)) }), LV2_STATE_ERR_NO_FEATURE);
}

// The shipped presets as the framework's hosting meets them: the .vstpreset files read into the
// built VST3, and the LV2 bundle's presets offered as the hosted LV2's programs.
#include "FactoryPresetTable.h"
#include "HostedPlugin.h"
#include "Vst3PresetFiles.h"

using namespace zuvo::test;
using zuvo::engine::FactoryPreset;
using zuvo::engine::kFactoryPresets;
using zuvo::engine::kParameters;

namespace
{
const juce::File presetFolder { ZUVO_VST3_PRESET_DIR };

juce::File presetFile (const FactoryPreset& preset)
{
    return presetFolder.getChildFile (juce::String (preset.name) + ".vstpreset");
}

/** The file's layout read as Steinberg documents it, apart from the code that wrote it. */
struct PresetLayout
{
    juce::String problem; // empty when the layout is sound
    juce::String classId;
    std::map<juce::String, juce::MemoryBlock> chunks;
};

PresetLayout readLayout (const juce::MemoryBlock& file)
{
    PresetLayout layout;
    const auto* bytes = static_cast<const char*> (file.getData());
    const auto size = static_cast<juce::int64> (file.getSize());

    if (size < 48 || std::memcmp (bytes, "VST3", 4) != 0 || juce::ByteOrder::littleEndianInt (bytes + 4) != 1)
    {
        layout.problem = "no VST3 header, version 1";
        return layout;
    }
    layout.classId = juce::String (bytes + 8, 32);

    const auto listAt = static_cast<juce::int64> (juce::ByteOrder::littleEndianInt64 (bytes + 40));
    if (listAt < 48 || listAt + 8 > size || std::memcmp (bytes + listAt, "List", 4) != 0)
    {
        layout.problem = "the header does not point at a chunk list";
        return layout;
    }

    const auto count = static_cast<juce::int64> (juce::ByteOrder::littleEndianInt (bytes + listAt + 4));
    if (listAt + 8 + count * 20 != size)
    {
        layout.problem = "the chunk list does not end the file";
        return layout;
    }

    for (juce::int64 i = 0; i < count; ++i)
    {
        const auto* entry = bytes + listAt + 8 + i * 20;
        const auto offset = static_cast<juce::int64> (juce::ByteOrder::littleEndianInt64 (entry + 4));
        const auto length = static_cast<juce::int64> (juce::ByteOrder::littleEndianInt64 (entry + 12));
        if (offset < 48 || length < 0 || offset + length > listAt)
        {
            layout.problem = "a chunk lies outside the data area";
            return layout;
        }
        layout.chunks[juce::String (entry, 4)] = juce::MemoryBlock (bytes + offset, static_cast<size_t> (length));
    }
    return layout;
}

float normalised (const zuvo::engine::ParameterInfo& info, float plain)
{
    return juce::NormalisableRange<float> (info.minimum, info.maximum, info.step, info.skew).convertTo0to1 (plain);
}

/** Moves every parameter to the end of its range furthest from the preset's value, so that a
    load that leaves one alone shows. */
void moveAwayFrom (HostedPlugin& plugin, const FactoryPreset& preset)
{
    for (size_t i = 0; i < kParameters.size(); ++i)
    {
        auto* p = plugin.parameter (kParameters[i].name);
        ASSERT_NE (p, nullptr) << kParameters[i].name;
        p->setValueNotifyingHost (normalised (kParameters[i], preset.values[i]) > 0.5f ? 0.0f : 1.0f);
    }
}
} // namespace

TEST (VST3PresetFiles, OneFileForEveryPresetAndNoOther)
{
    juce::StringArray expected, found;
    for (const auto& preset : kFactoryPresets)
        expected.add (presetFile (preset).getFileName());
    for (const auto& file : presetFolder.findChildFiles (juce::File::findFilesAndDirectories, false))
        found.add (file.getFileName());

    expected.sort (false);
    found.sort (false);
    EXPECT_EQ (found, expected);
}

TEST (VST3PresetFiles, NameTheClassTheBuiltPluginReportsAndCarryItsStateBlock)
{
    HostedPlugin plugin (Format::vst3);
    ASSERT_TRUE (plugin.isLoaded()) << plugin.error;
    // What the host itself writes for this plug-in names the class the files must name.
    const auto hostWritten = readLayout (vst3::presetWrittenByTheHost (plugin.instance()));
    ASSERT_TRUE (hostWritten.problem.isEmpty()) << hostWritten.problem;

    for (const auto& preset : kFactoryPresets)
    {
        SCOPED_TRACE (preset.name);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (presetFile (preset).loadFileAsData (bytes));
        const auto layout = readLayout (bytes);
        ASSERT_TRUE (layout.problem.isEmpty()) << layout.problem;

        EXPECT_TRUE (layout.classId.equalsIgnoreCase (hostWritten.classId))
            << layout.classId << " against " << hostWritten.classId;
        ASSERT_EQ (layout.chunks.size(), 1u) << "the component state only";
        ASSERT_EQ (layout.chunks.count ("Comp"), 1u);

        const auto xml = juce::AudioProcessor::getXmlFromBinary (
            layout.chunks.at ("Comp").getData(), static_cast<int> (layout.chunks.at ("Comp").getSize()));
        ASSERT_NE (xml, nullptr) << "the chunk is the plug-in's state block";
        EXPECT_EQ (xml->getTagName(), "ZUVOCOMP");
    }
}

TEST (VST3PresetFiles, EachLoadsIntoTheBuiltPluginWithItsTableValues)
{
    for (const auto& preset : kFactoryPresets)
    {
        SCOPED_TRACE (preset.name);
        HostedPlugin plugin (Format::vst3);
        ASSERT_TRUE (plugin.isLoaded()) << plugin.error;
        moveAwayFrom (plugin, preset);

        juce::MemoryBlock bytes;
        ASSERT_TRUE (presetFile (preset).loadFileAsData (bytes));
        ASSERT_TRUE (vst3::loadPresetAsTheHost (plugin.instance(), bytes));

        for (size_t i = 0; i < kParameters.size(); ++i)
        {
            auto* p = plugin.parameter (kParameters[i].name);
            ASSERT_NE (p, nullptr) << kParameters[i].name;
            EXPECT_NEAR (p->getValue(), normalised (kParameters[i], preset.values[i]), 1.0e-4f) << kParameters[i].name;
        }
    }
}

// Guards the test above: the host really compares the class ID before it loads anything.
TEST (VST3PresetFiles, AFileNamingAnotherClassIsRefused)
{
    const auto& preset = kFactoryPresets.front();
    juce::MemoryBlock bytes;
    ASSERT_TRUE (presetFile (preset).loadFileAsData (bytes));
    bytes[8] = bytes[8] == '0' ? '1' : '0';

    HostedPlugin plugin (Format::vst3);
    ASSERT_TRUE (plugin.isLoaded()) << plugin.error;
    moveAwayFrom (plugin, preset);
    std::vector<float> before;
    for (auto* p : plugin.pluginParameters())
        before.push_back (p->getValue());

    EXPECT_FALSE (vst3::loadPresetAsTheHost (plugin.instance(), bytes));

    std::vector<float> after;
    for (auto* p : plugin.pluginParameters())
        after.push_back (p->getValue());
    EXPECT_EQ (after, before);
}

TEST (VST3PresetFiles, TheRenderersPresetSoundsAsTheFilesStateLoadedAsAStateFile)
{
    const auto input = makeProgram (kDefaultRate, 0.5);
    const auto folder = juce::File::createTempFile ("zuvo-preset-states");
    ASSERT_TRUE (folder.createDirectory());

    for (const auto& preset : kFactoryPresets)
    {
        SCOPED_TRACE (preset.name);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (presetFile (preset).loadFileAsData (bytes));
        const auto layout = readLayout (bytes);
        ASSERT_EQ (layout.chunks.count ("Comp"), 1u) << layout.problem;

        const auto state = folder.getChildFile ("preset.state");
        ASSERT_TRUE (state.replaceWithData (layout.chunks.at ("Comp").getData(), layout.chunks.at ("Comp").getSize()));

        std::string failure;
        const auto fromState =
            renderReference (input, kDefaultRate, kDefaultBlock, { "--load-state", state.getFullPathName() }, failure);
        ASSERT_EQ (fromState.getNumSamples(), input.getNumSamples()) << failure;
        const auto fromPreset =
            renderReference (input, kDefaultRate, kDefaultBlock, { "--preset", preset.name }, failure);
        ASSERT_EQ (fromPreset.getNumSamples(), input.getNumSamples()) << failure;

        const auto d = compare (fromPreset, fromState);
        EXPECT_EQ (d.worst, 0.0f) << "at sample " << d.index;
        EXPECT_GT (compare (fromPreset, input).worst, 0.01f) << "the preset changes the sound";
    }

    folder.deleteRecursively();
}

// A host on the framework lists an LV2 plug-in's presets as its programs and applies one as a
// state restore; what it plays is what the renderer plays from the same preset.
TEST (LV2Presets, TheFrameworksHostingOffersThemAsProgramsThatSoundAsTheRenderersPreset)
{
    HostedPlugin plugin (Format::lv2);
    ASSERT_TRUE (plugin.isLoaded()) << plugin.error;
    auto& instance = plugin.instance();

    juce::StringArray expected, listed;
    for (const auto& preset : kFactoryPresets)
        expected.add (preset.name);
    for (int i = 0; i < instance.getNumPrograms(); ++i)
        listed.add (instance.getProgramName (i));
    auto sorted = listed;
    expected.sort (false);
    sorted.sort (false);
    ASSERT_EQ (sorted, expected);

    const auto& preset = kFactoryPresets[4];
    ASSERT_EQ (preset.values[5], 0.5f) << "a preset whose mix shows whether the port got 50 %, not 0.5 %";
    // Chosen before playback starts, as the renderer's preset is, so no parameter glides.
    instance.setCurrentProgram (listed.indexOf (preset.name));
    pumpMessages (50);
    plugin.prepare();

    const auto input = makeProgram (kDefaultRate, 0.5);
    auto output = input;
    plugin.process (output);

    std::string failure;
    const auto reference = renderReference (input, kDefaultRate, kDefaultBlock, { "--preset", preset.name }, failure);
    ASSERT_EQ (reference.getNumSamples(), input.getNumSamples()) << failure;
    const auto d = compare (output, reference);
    EXPECT_LE (d.worst, kAudioTolerance) << "at sample " << d.index;
}

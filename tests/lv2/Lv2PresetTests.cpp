// The factory presets in the LV2 bundle as hosts meet them: listed by lilv for each plug-in, and
// applied through lilv (the state, then the ports) to the preset table's values.

#include "FactoryPresets.h"
#include "Lv2Fixture.h"

#include <cstdio>
#include <set>

using namespace zuvo::test;
using namespace zuvo::test::lv2;
using zuvo::engine::FactoryPreset;
using zuvo::engine::kFactoryPresets;
using zuvo::engine::kParameters;

namespace
{
constexpr const char* kStateKey = ZUVO_LV2_URI ":state";

/** What an instance holds before the preset: every parameter at the end of its range furthest
    from the preset's value, and the meter on output level, so that anything the preset leaves
    alone shows. */
juce::MemoryBlock stateAwayFrom (const FactoryPreset& preset)
{
    ZuvoCompAudioProcessor processor;
    for (size_t i = 0; i < kParameters.size(); ++i)
        setParameter (processor, kParameters[i].id, awayFrom (kParameters[i], preset.values[i]));
    processor.apvts.state.setProperty ("meterMode", 1, nullptr);
    return saveState (processor);
}

/** The processor loaded with the preset's state block, as the VST3 files and the renderer load it. */
juce::AudioBuffer<float> processedWithPresetState (const FactoryPreset& preset, const juce::AudioBuffer<float>& input)
{
    ZuvoCompAudioProcessor processor;
    const auto block = zuvo::engine::factoryPresetState (preset);
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    prepare (processor, kRate, 512, input.getNumChannels());
    auto output = input;
    processInBlocks (processor, output, 512);
    return output;
}
} // namespace

TEST (Lv2Presets, EachPluginListsEveryPresetOfTheTableWithItsDescription)
{
    std::set<std::string> uris;
    for (const int channels : { 1, 2 })
    {
        SCOPED_TRACE (juce::String (channels) + " channels");
        const auto presets = World::get().presets (channels);
        ASSERT_EQ (presets.size(), kFactoryPresets.size());

        for (const auto& preset : kFactoryPresets)
        {
            const auto found = std::find_if (
                presets.begin(), presets.end(), [&] (const auto& listed) { return listed.label == preset.name; });
            ASSERT_NE (found, presets.end()) << "no preset labelled " << preset.name;
            EXPECT_EQ (found->comment, preset.description);
        }

        for (const auto& listed : presets)
            uris.insert (listed.uri);
    }
    EXPECT_EQ (uris.size(), 2 * kFactoryPresets.size()) << "every preset has a URI of its own for each plug-in";
}

TEST (Lv2Presets, ApplyingOneThroughLilvGivesTheTablesPortValuesStateAndSound)
{
    for (const int channels : { 1, 2 })
    {
        const auto presets = World::get().presets (channels);
        const auto input = programme (channels, 0.3);

        for (const auto& preset : kFactoryPresets)
        {
            SCOPED_TRACE (juce::String (channels) + " channels, " + preset.name);
            const auto listed =
                std::find_if (presets.begin(), presets.end(), [&] (const auto& p) { return p.label == preset.name; });
            ASSERT_NE (listed, presets.end());

            Plugin plugin (channels, kRate);
            ASSERT_TRUE (plugin.isLoaded()) << plugin.error;
            for (size_t i = 0; i < kParameters.size(); ++i)
                plugin.control (kParameters[i].id) =
                    portValueFor (channels, kParameters[i], awayFrom (kParameters[i], preset.values[i]));
            ASSERT_EQ (plugin.restoreDirect ({ chunk (kStateKey, stateAwayFrom (preset)) }), LV2_STATE_SUCCESS);

            ASSERT_TRUE (plugin.applyPreset (listed->uri));

            for (size_t i = 0; i < kParameters.size(); ++i)
            {
                const auto& info = kParameters[i];
                const float range =
                    portValueFor (channels, info, info.maximum) - portValueFor (channels, info, info.minimum);
                EXPECT_NEAR (plugin.control (info.id), portValueFor (channels, info, preset.values[i]), range * 1.0e-5f)
                    << info.id << ": the port";
            }

            plugin.activate();
            auto output = input;
            plugin.process (output, 512);
            EXPECT_LE (maxDifference (output, processedWithPresetState (preset, input)), kAudioTolerance);

            std::vector<Plugin::StoredValue> stored;
            ASSERT_EQ (plugin.saveDirect (stored), LV2_STATE_SUCCESS);
            const auto tree = storedTree (stored);
            ASSERT_TRUE (tree.isValid());
            EXPECT_EQ (static_cast<int> (tree.getProperty ("meterMode", -1)), 0) << "the meter mode travels too";
            for (size_t i = 0; i < kParameters.size(); ++i)
                EXPECT_NEAR (storedParameter (tree, kParameters[i].id), preset.values[i], kParameters[i].step * 0.01f)
                    << kParameters[i].id << ": the state";
        }
    }
}

TEST (Lv2Presets, AfterOneIsAppliedEachPortRendersAsThePluginsOwnText)
{
    // Hosts print a port's value with its unit's render format: the same text as the plug-in's
    // own, "12.0 dB" and "180 ms", not the six decimals of the vocabulary's units.
    auto& world = World::get();
    auto* unitProperty = lilv_new_uri (world.world(), "http://lv2plug.in/ns/extensions/units#unit");
    auto* renderProperty = lilv_new_uri (world.world(), "http://lv2plug.in/ns/extensions/units#render");
    ZuvoCompAudioProcessor processor; // the plug-in's own texts

    for (const int channels : { 1, 2 })
    {
        const auto* description = world.plugin (channels);
        const auto presets = world.presets (channels);

        for (const auto& preset : kFactoryPresets)
        {
            SCOPED_TRACE (juce::String (channels) + " channels, " + preset.name);
            const auto listed =
                std::find_if (presets.begin(), presets.end(), [&] (const auto& p) { return p.label == preset.name; });
            ASSERT_NE (listed, presets.end());

            Plugin plugin (channels, kRate);
            ASSERT_TRUE (plugin.isLoaded()) << plugin.error;
            ASSERT_TRUE (plugin.applyPreset (listed->uri));

            for (size_t i = 0; i < kParameters.size(); ++i)
            {
                const auto& info = kParameters[i];
                if (*info.unit == '\0')
                    continue;

                auto* symbol = lilv_new_string (world.world(), info.id);
                const auto* port = lilv_plugin_get_port_by_symbol (description, symbol);
                lilv_node_free (symbol);
                ASSERT_NE (port, nullptr) << info.id;
                auto* unit = lilv_port_get (description, port, unitProperty);
                ASSERT_NE (unit, nullptr) << info.id << ": no unit";
                auto* render = lilv_world_get (world.world(), unit, renderProperty, nullptr);
                lilv_node_free (unit);
                ASSERT_NE (render, nullptr) << info.id << ": the unit has no render format";

                char shown[64];
                std::snprintf (shown, sizeof (shown), lilv_node_as_string (render), plugin.control (info.id));
                lilv_node_free (render);

                auto* parameter = processor.apvts.getParameter (info.id);
                EXPECT_EQ (juce::String (juce::CharPointer_UTF8 (shown)),
                           parameter->getText (parameter->convertTo0to1 (preset.values[i]), 64))
                    << info.id;
            }
        }
    }

    lilv_node_free (renderProperty);
    lilv_node_free (unitProperty);
}

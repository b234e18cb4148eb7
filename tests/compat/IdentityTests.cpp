// The names hosts keep in saved sessions, against what each released version recorded: a later
// build may add to them, never rename, move or drop one.
#include "FixtureSet.h"
#include "Lv2Host.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

using namespace zuvo::test::compat;
using zuvo::test::lv2::Plugin;
using zuvo::test::lv2::World;

namespace
{
// Reads one version's identities.json and returns the parsed value.
juce::var identitiesOf (const juce::File& folder)
{
    juce::String problem;
    auto json = readJson (folder.getChildFile ("identities.json"), problem);
    // EXPECT rather than ASSERT, so a bad file is reported but the returned value still reaches
    // the version's check.
    EXPECT_TRUE (problem.isEmpty()) << folder.getFileName() << "/identities.json: " << problem;
    return json;
}

// Lets callers loop over a JSON field whether or not it holds an array.
const juce::Array<juce::var>& listOf (const juce::var& value)
{
    // A missing or non-array field yields this static empty array, so the loops over it run zero
    // times. Being static, the returned reference stays valid after the call.
    static const juce::Array<juce::var> none;
    const auto* list = value.getArray();
    return list != nullptr ? *list : none;
}

std::string joined (const juce::StringArray& list)
{
    return list.joinIntoString (", ").toStdString();
}

/** Calls the check once per version that recorded identities. */
void forEachVersion (const std::function<void (const juce::File&, const juce::var&)>& check)
{
    const auto folders = versionFolders();
    // An ASSERT inside this helper returns only from forEachVersion. The calling test records the
    // failure and ends without checking anything.
    ASSERT_FALSE (folders.isEmpty()) << "no fixture folders under " << fixtureRoot().getFullPathName();
    for (const auto& folder : folders)
    {
        // Tags every failure raised inside the check with the folder's name, so a report shows
        // which released version's record broke.
        SCOPED_TRACE ("recorded by " + folder.getFileName());
        check (folder, identitiesOf (folder));
    }
}

juce::StringArray uisOf (const LilvPlugin* plugin)
{
    juce::StringArray uris;
    // lilv hands over a collection the caller owns. Each URI is copied into the StringArray before
    // lilv_uis_free releases it.
    auto* uis = lilv_plugin_get_uis (plugin);
    LILV_FOREACH (uis, i, uis)
    uris.add (lilv_node_as_uri (lilv_ui_get_uri (lilv_uis_get (uis, i))));
    lilv_uis_free (uis);
    return uris;
}

// Looks up a plug-in by URI in the shared lilv world. It returns null when no plug-in there has
// that URI.
const LilvPlugin* lv2PluginByUri (const juce::String& uri)
{
    auto* world = World::get().world();
    auto* node = lilv_new_uri (world, uri.toRawUTF8());
    const auto* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), node);
    // The temporary URI node is needed only for the lookup. The plug-in pointer comes from the
    // world's plug-in list, not from the node.
    lilv_node_free (node);
    return plugin;
}
} // namespace

TEST (Identity, ParametersKeepTheirIdsOrderRangesAndChoices)
{
    // One processor is shared by every version's check, since each version's record must match the
    // same build.
    ZuvoCompAudioProcessor processor;
    const auto& parameters = processor.getParameters();

    forEachVersion (
        [&] (const juce::File& folder, const juce::var&)
        {
            juce::String problem;
            const auto recorded = recordedParameters (folder, problem);
            // An ASSERT in the lambda returns only from the lambda, so a failure in one version's
            // record still lets later versions run.
            ASSERT_TRUE (problem.isEmpty()) << problem;
            ASSERT_FALSE (recorded.empty());

            for (const auto& expected : recorded)
            {
                // Recorded indices are positions in getParameters(). An index past the end means
                // the parameter was dropped.
                ASSERT_LT (expected.index, parameters.size()) << expected.id << " is gone";
                // A reference dynamic_cast throws std::bad_cast if the parameter is not a
                // RangedAudioParameter, so the test errors instead of reading a wrong type.
                const auto& actual = dynamic_cast<juce::RangedAudioParameter&> (*parameters[expected.index]);
                EXPECT_EQ (actual.getParameterID(), expected.id)
                    << "parameter " << expected.index
                    << ": hosts store values and automation by parameter ID and index, so a renamed or "
                       "moved parameter loses its setting in every saved session";

                // A session's automation is stored normalised: another range or curve plays it back
                // as other values. Recorded from the floats the range holds.
                const auto& range = actual.getNormalisableRange();
                const auto message = expected.id + ": the range maps hosts' stored normalised automation";
                // Recorded doubles are cast to float before comparing, because the range stores
                // floats. EXPECT_FLOAT_EQ allows a few ULPs of difference.
                EXPECT_FLOAT_EQ (range.start, static_cast<float> (expected.minimum)) << message;
                EXPECT_FLOAT_EQ (range.end, static_cast<float> (expected.maximum)) << message;
                EXPECT_FLOAT_EQ (range.interval, static_cast<float> (expected.step)) << message;
                EXPECT_FLOAT_EQ (range.skew, static_cast<float> (expected.skew)) << message;

                // Only parameters recorded with choices get this check, so a plain parameter
                // record says nothing about choices.
                if (! expected.choices.isEmpty())
                {
                    const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&actual);
                    ASSERT_NE (choice, nullptr) << expected.id << " is no longer a choice";
                    // The two lists are compared as joined strings, so one failure shows both full
                    // lists in their order.
                    EXPECT_EQ (joined (choice->choices), joined (expected.choices))
                        << expected.id
                        << ": a session stores the choice's index, so reordering the choices "
                           "changes what every saved session selects";
                }
            }
        });
}

TEST (Identity, TheStateKeepsItsRootName)
{
    ZuvoCompAudioProcessor processor;
    forEachVersion (
        [&] (const juce::File&, const juce::var& identities)
        {
            // The build's state root type is compared with the recorded name.
            EXPECT_EQ (processor.apvts.state.getType().toString(), identities["stateRoot"].toString())
                << "the state reader refuses a block whose root has another name";
        });
}

TEST (Identity, Lv2PluginsKeepTheirUrisPortsUisPresetsAndStateKey)
{
    forEachVersion (
        [&] (const juce::File&, const juce::var& identities)
        {
            // Fails this version when it recorded no LV2 plug-ins, so an empty or missing list
            // can't pass silently.
            ASSERT_FALSE (listOf (identities["lv2"]).isEmpty()) << "no LV2 plug-ins recorded";
            for (const auto& recorded : listOf (identities["lv2"]))
            {
                const auto uri = recorded["uri"].toString();
                const int channels = recorded["channels"];
                SCOPED_TRACE (uri);
                // An ASSERT here ends this version's lambda, skipping any later recorded plug-ins.
                const auto* plugin = lv2PluginByUri (uri);
                ASSERT_NE (plugin, nullptr) << "LV2 hosts find the plug-in of a saved session by its URI: with "
                                               "another one every session loses the plug-in";

                for (const auto& port : listOf (recorded["ports"]))
                {
                    const int index = port["index"];
                    // lilv returns null for an index past the plug-in's port count, which is
                    // caught before the symbol is read.
                    const auto* actual = lilv_plugin_get_port_by_index (plugin, static_cast<uint32_t> (index));
                    ASSERT_NE (actual, nullptr) << "port " << index << " is gone";
                    EXPECT_EQ (juce::String (lilv_node_as_string (lilv_port_get_symbol (plugin, actual))),
                               port["symbol"].toString())
                        << "port " << index
                        << ": LV2 hosts restore control values by symbol and connect ports by index, so a "
                           "renamed or moved port loses its value or its connection in saved sessions";
                }

                const auto uis = uisOf (plugin);
                // Every recorded UI must still be present, while new UIs are allowed: the record
                // is a subset check.
                for (const auto& ui : listOf (recorded["uis"]))
                    EXPECT_TRUE (uis.contains (ui.toString()))
                        << ui.toString() << ": hosts remember which UI a session had open";

                juce::StringArray presets;
                // Presets are listed per channel count, so each recorded plug-in's presets are
                // looked up with its own channel count.
                for (const auto& preset : World::get().presets (channels))
                    presets.add (preset.uri);
                for (const auto& preset : listOf (recorded["presets"]))
                    EXPECT_TRUE (presets.contains (preset.toString()))
                        << preset.toString() << ": hosts keep the preset a session last loaded by its URI";

                // A real instance at 48 kHz is needed to save state directly and see which keys
                // the plug-in writes.
                Plugin instance (channels, 48000.0);
                ASSERT_TRUE (instance.isLoaded()) << instance.error;
                std::vector<Plugin::StoredValue> stored;
                ASSERT_EQ (instance.saveDirect (stored), LV2_STATE_SUCCESS);
                // Each recorded key passes only if one stored value matches both its key and its
                // type. A right key with another type fails.
                for (const auto& key : listOf (recorded["stateKeys"]))
                    EXPECT_TRUE (std::any_of (stored.begin(),
                                              stored.end(),
                                              [&] (const auto& value) {
                                                  return value.key == key["key"].toString()
                                                         && value.type == key["type"].toString();
                                              }))
                        << key["key"].toString() << " (" << key["type"].toString()
                        << "): saved sessions hold the plug-in's state under this key and type, and a plug-in "
                           "restores only what it finds there";
            }
        });
}

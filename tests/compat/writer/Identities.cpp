/*
 * Writes identities.json, which describes what the current build exposes. It lists each processor
 * parameter with its index, ID and normalisable range, plus the choices of choice parameters, and
 * the type of the processor's state root. For the stereo and mono LV2 plug-ins it lists the URI,
 * each port's symbol and kind, the UIs, the presets, and the keys and types under which a fresh
 * instance saves its state.
 */
#include "Lv2Host.h"
#include "PluginProcessor.h"
#include "Writers.h"

namespace zuvo::test::compat::writer
{
namespace
{
using zuvo::test::lv2::Plugin;
using zuvo::test::lv2::World;

juce::var parameters()
{
    ZuvoCompAudioProcessor processor;
    juce::Array<juce::var> list;
    for (auto* parameter : processor.getParameters())
    {
        // A reference dynamic_cast throws std::bad_cast for any parameter that is not a
        // RangedAudioParameter.
        const auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*parameter);
        const auto& range = ranged.getNormalisableRange();
        auto object = std::make_unique<juce::DynamicObject>();
        object->setProperty ("index", parameter->getParameterIndex());
        object->setProperty ("id", ranged.getParameterID());
        object->setProperty ("minimum", range.start);
        object->setProperty ("maximum", range.end);
        object->setProperty ("step", range.interval);
        object->setProperty ("skew", range.skew);
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
            object->setProperty ("choices", choice->choices);
        list.add (object.release());
    }
    return list;
}

// Anything that is not an input is reported as output, and a port that is neither audio nor
// control is "other". For example, an atom input gives "other-input".
juce::String portKind (const LilvPlugin* plugin, const LilvPort* port)
{
    auto* world = World::get().world();
    const auto is = [&] (const char* uri)
    {
        // Each check makes and frees its own node, so nothing outlives the call.
        auto* node = lilv_new_uri (world, uri);
        const bool result = lilv_port_is_a (plugin, port, node);
        lilv_node_free (node);
        return result;
    };
    const juce::String direction = is (LILV_URI_INPUT_PORT) ? "input" : "output";
    return (is (LILV_URI_AUDIO_PORT) ? "audio-" : is (LILV_URI_CONTROL_PORT) ? "control-" : "other-") + direction;
}

juce::var lv2Plugin (int channels)
{
    auto object = std::make_unique<juce::DynamicObject>();
    const auto* plugin = World::get().plugin (channels);
    object->setProperty ("uri", zuvo::test::lv2::uriFor (channels));
    object->setProperty ("channels", channels);
    // When the world lacks the plug-in, only uri and channels are written, so the expected
    // identity is still recorded.
    if (plugin == nullptr)
        return object.release();

    juce::Array<juce::var> ports;
    for (uint32_t i = 0; i < lilv_plugin_get_num_ports (plugin); ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, i);
        auto entry = std::make_unique<juce::DynamicObject>();
        entry->setProperty ("index", static_cast<int> (i));
        entry->setProperty ("symbol", lilv_node_as_string (lilv_port_get_symbol (plugin, port)));
        entry->setProperty ("kind", portKind (plugin, port));
        ports.add (entry.release());
    }
    object->setProperty ("ports", ports);

    juce::Array<juce::var> uis;
    auto* found = lilv_plugin_get_uis (plugin);
    LILV_FOREACH (uis, i, found)
    uis.add (lilv_node_as_uri (lilv_ui_get_uri (lilv_uis_get (found, i))));
    lilv_uis_free (found);
    object->setProperty ("uis", uis);

    juce::Array<juce::var> presets;
    for (const auto& preset : World::get().presets (channels))
        presets.add (juce::String (preset.uri));
    object->setProperty ("presets", presets);

    // The key under which the plug-in stores its state block, as it stores it.
    Plugin instance (channels, 48000.0);
    std::vector<Plugin::StoredValue> stored;
    if (instance.isLoaded() && instance.saveDirect (stored) == LV2_STATE_SUCCESS)
    {
        juce::Array<juce::var> keys;
        for (const auto& value : stored)
        {
            auto key = std::make_unique<juce::DynamicObject>();
            key->setProperty ("key", juce::String (value.key));
            key->setProperty ("type", juce::String (value.type));
            keys.add (key.release());
        }
        object->setProperty ("stateKeys", keys);
    }
    return object.release();
}
} // namespace

void writeIdentities (Folder& folder)
{
    auto identities = std::make_unique<juce::DynamicObject>();
    identities->setProperty ("parameters", parameters());

    ZuvoCompAudioProcessor processor;
    identities->setProperty ("stateRoot", processor.apvts.state.getType().toString());

    juce::Array<juce::var> plugins;
    // Stereo comes first, then mono, which fixes their order in the JSON array.
    for (const int channels : { 2, 1 })
        plugins.add (lv2Plugin (channels));
    identities->setProperty ("lv2", plugins);

    folder.writeJson ("identities.json", identities.release());
}
} // namespace zuvo::test::compat::writer

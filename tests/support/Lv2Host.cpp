#include "Lv2Host.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/presets/presets.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace zuvo::test::lv2
{
const char* nameOf (Features features)
{
    switch (features)
    {
        case Features::plain:
            return "plain";
        case Features::noOptions:
            return "noOptions";
        case Features::none:
            return "none";
    }
    return "?";
}

//==============================================================================
UridMap::UridMap()
{
    mapFeatureData.handle = this;
    mapFeatureData.map = [] (LV2_URID_Map_Handle handle, const char* uri)
    { return static_cast<UridMap*> (handle)->map (uri); };
    unmapFeatureData.handle = this;
    unmapFeatureData.unmap = [] (LV2_URID_Unmap_Handle handle, LV2_URID urid)
    { return static_cast<UridMap*> (handle)->unmap (urid); };
}

LV2_URID UridMap::map (const char* uri)
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto found = ids.find (uri);
    if (found != ids.end())
        return found->second;

    uris.push_back (std::make_unique<std::string> (uri));
    const auto id = static_cast<LV2_URID> (uris.size());
    ids.emplace (uri, id);
    return id;
}

const char* UridMap::unmap (LV2_URID urid)
{
    const std::lock_guard<std::mutex> guard (lock);
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1]->c_str() : nullptr;
}

//==============================================================================
World& World::get()
{
    static World world;
    return world;
}

World::World()
    : lilvWorld (lilv_world_new())
{
    // Our bundles first: of two bundles with the same plug-in, lilv keeps the first, so an
    // installed copy cannot stand in for the build's. Then whatever the system's LV2 path holds
    // ($LV2_PATH, else lilv's own), for the vocabularies that classes and units resolve in.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator (ZUVO_LV2_DIR, error))
    {
        if (! entry.is_directory() || entry.path().extension() != ".lv2")
            continue;
        auto* bundle = lilv_new_file_uri (lilvWorld, nullptr, (entry.path().string() + "/").c_str());
        lilv_world_load_bundle (lilvWorld, bundle);
        lilv_node_free (bundle);
    }
    lilv_world_load_all (lilvWorld);
}

World::~World()
{
    lilv_world_free (lilvWorld);
}

const LilvPlugin* World::plugin (int numChannels) const
{
    auto* uri = lilv_new_uri (lilvWorld, uriFor (numChannels));
    const auto* found = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (lilvWorld), uri);
    lilv_node_free (uri);
    return found;
}

std::vector<World::Preset> World::presets (int numChannels)
{
    std::vector<Preset> found;
    const auto* owner = plugin (numChannels);
    if (owner == nullptr)
        return found;

    auto* presetClass = lilv_new_uri (lilvWorld, LV2_PRESETS__Preset);
    auto* label = lilv_new_uri (lilvWorld, LILV_NS_RDFS "label");
    auto* comment = lilv_new_uri (lilvWorld, LILV_NS_RDFS "comment");
    const auto text = [this] (const LilvNode* subject, const LilvNode* predicate)
    {
        auto* value = lilv_world_get (lilvWorld, subject, predicate, nullptr);
        std::string result = value != nullptr ? lilv_node_as_string (value) : "";
        lilv_node_free (value);
        return result;
    };

    auto* related = lilv_plugin_get_related (owner, presetClass);
    LILV_FOREACH (nodes, i, related)
    {
        const auto* preset = lilv_nodes_get (related, i);
        lilv_world_load_resource (lilvWorld, preset);
        found.push_back ({ lilv_node_as_uri (preset), text (preset, label), text (preset, comment) });
    }

    lilv_nodes_free (related);
    lilv_node_free (comment);
    lilv_node_free (label);
    lilv_node_free (presetClass);
    return found;
}

//==============================================================================
Plugin::Plugin (int channels, double rate, Features features, int block)
    : numChannels (channels),
      sampleRate (rate),
      blockLength (block)
{
    auto& world = World::get();
    plugin = world.plugin (numChannels);
    if (plugin == nullptr)
    {
        error = std::string ("no plug-in ") + uriFor (numChannels) + " in " + ZUVO_LV2_DIR;
        return;
    }

    auto& urids = world.urids();
    if (features != Features::none)
    {
        featureStore.push_back ({ LV2_URID__map, &urids.mapFeatureData });
        featureStore.push_back ({ LV2_URID__unmap, &urids.unmapFeatureData });
    }

    if (features == Features::plain)
    {
        const auto intType = urids.map (LV2_ATOM__Int);
        for (const char* key : { LV2_BUF_SIZE__maxBlockLength, LV2_BUF_SIZE__nominalBlockLength })
            options.push_back ({ LV2_OPTIONS_INSTANCE, 0, urids.map (key), sizeof (int32_t), intType, &blockLength });
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });
        featureStore.push_back ({ LV2_OPTIONS__options, options.data() });
        featureStore.push_back ({ LV2_BUF_SIZE__boundedBlockLength, nullptr });
    }

    for (auto& feature : featureStore)
        featureList.push_back (&feature);
    featureList.push_back (nullptr);

    instance = lilv_plugin_instantiate (plugin, rate, featureList.data());
    if (instance == nullptr)
    {
        error = "instantiation failed";
        return;
    }

    for (uint32_t i = 0; i < kNumControls; ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, i);
        LilvNode* value = nullptr;
        lilv_port_get_range (plugin, port, &value, nullptr, nullptr);
        controls[i] = value != nullptr ? lilv_node_as_float (value) : 0.0f;
        lilv_node_free (value);
    }
    controls[kEnabledPort] = 1.0f;
    controls[kLatencyPort] = -1.0f; // until the plug-in writes it

    connectAll();
}

Plugin::~Plugin()
{
    if (instance == nullptr)
        return;
    if (active)
        lilv_instance_deactivate (instance);
    lilv_instance_free (instance);
}

void Plugin::connectAll()
{
    for (uint32_t i = 0; i < kFirstAudioPort; ++i)
        lilv_instance_connect_port (instance, i, &controls[i]);
}

float& Plugin::control (const char* symbol)
{
    auto* node = lilv_new_string (World::get().world(), symbol);
    const auto* port = lilv_plugin_get_port_by_symbol (plugin, node);
    lilv_node_free (node);
    if (port == nullptr)
        std::abort(); // a test asking for a port that does not exist is itself broken
    return controls[lilv_port_get_index (plugin, port)];
}

void Plugin::disconnect (uint32_t port)
{
    lilv_instance_connect_port (instance, port, nullptr);
}

void Plugin::activate()
{
    lilv_instance_activate (instance);
    active = true;
}

void Plugin::deactivate()
{
    lilv_instance_deactivate (instance);
    active = false;
}

void Plugin::run (const float* const* input, float* const* output, uint32_t numSamples)
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        lilv_instance_connect_port (instance,
                                    kFirstAudioPort + static_cast<uint32_t> (ch),
                                    input != nullptr ? const_cast<float*> (input[ch]) : nullptr);
        lilv_instance_connect_port (instance,
                                    kFirstAudioPort + static_cast<uint32_t> (numChannels + ch),
                                    output != nullptr ? output[ch] : nullptr);
    }
    lilv_instance_run (instance, numSamples);
}

void Plugin::process (juce::AudioBuffer<float>& buffer,
                      int blockSize,
                      const std::function<void (int)>& beforeCall,
                      bool inPlace)
{
    juce::AudioBuffer<float> out (numChannels, blockSize);

    for (int start = 0, call = 0; start < buffer.getNumSamples(); start += blockSize, ++call)
    {
        if (beforeCall)
            beforeCall (call);

        const int n = juce::jmin (blockSize, buffer.getNumSamples() - start);
        const float* in[2] = {};
        float* outs[2] = {};
        for (int ch = 0; ch < numChannels; ++ch)
        {
            in[ch] = buffer.getReadPointer (ch, start);
            outs[ch] = inPlace ? buffer.getWritePointer (ch, start) : out.getWritePointer (ch);
        }

        run (in, outs, static_cast<uint32_t> (n));

        if (! inPlace)
            for (int ch = 0; ch < numChannels; ++ch)
                buffer.copyFrom (ch, start, out, ch, 0, n);
    }
}

LV2_Handle Plugin::handle() const
{
    return lilv_instance_get_handle (instance);
}

//==============================================================================
namespace
{
const void* portValue (const char* symbol, void* user, uint32_t* size, uint32_t* type)
{
    auto& self = *static_cast<Plugin*> (user);
    *size = sizeof (float);
    *type = World::get().urids().map (LV2_ATOM__Float);
    return &self.control (symbol);
}

// Floats only, as the strictest hosts take them: a value of another type is dropped.
void setPortValue (const char* symbol, void* user, const void* value, uint32_t size, uint32_t type)
{
    auto& self = *static_cast<Plugin*> (user);
    if (size == sizeof (float) && type == World::get().urids().map (LV2_ATOM__Float))
        std::memcpy (&self.control (symbol), value, sizeof (float));
}
} // namespace

std::string Plugin::saveState()
{
    auto& world = World::get();
    auto* state = lilv_state_new_from_instance (plugin,
                                                instance,
                                                &world.urids().mapFeatureData,
                                                nullptr,
                                                nullptr,
                                                nullptr,
                                                nullptr,
                                                portValue,
                                                this,
                                                LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                                                featureList.data());
    if (state == nullptr)
        return {};

    char* text = lilv_state_to_string (world.world(),
                                       &world.urids().mapFeatureData,
                                       &world.urids().unmapFeatureData,
                                       state,
                                       "urn:zuvo:test:state",
                                       nullptr);
    std::string result = text != nullptr ? text : "";
    lilv_free (text);
    lilv_state_free (state);
    return result;
}

bool Plugin::restoreState (const std::string& turtle)
{
    auto& world = World::get();
    return restore (lilv_state_new_from_string (world.world(), &world.urids().mapFeatureData, turtle.c_str()));
}

bool Plugin::applyPreset (const std::string& uri)
{
    auto& world = World::get();
    auto* node = lilv_new_uri (world.world(), uri.c_str());
    lilv_world_load_resource (world.world(), node);
    auto* state = lilv_state_new_from_world (world.world(), &world.urids().mapFeatureData, node);
    lilv_node_free (node);
    return restore (state);
}

bool Plugin::restore (LilvState* state)
{
    if (state == nullptr)
        return false;

    lilv_state_restore (state, instance, setPortValue, this, 0, featureList.data());
    lilv_state_free (state);
    return true;
}

LV2_State_Status Plugin::saveDirect (std::vector<StoredValue>& stored)
{
    const auto* iface =
        static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
    if (iface == nullptr)
        return LV2_STATE_ERR_UNKNOWN;

    const auto store =
        [] (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t flags)
        -> LV2_State_Status
    {
        auto& urids = World::get().urids();
        const auto* bytes = static_cast<const char*> (value);
        static_cast<std::vector<StoredValue>*> (handle)->push_back (
            { urids.unmap (key), urids.unmap (type), std::vector<char> (bytes, bytes + size), flags });
        return LV2_STATE_SUCCESS;
    };

    return iface->save (handle(), store, &stored, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, featureList.data());
}

LV2_State_Status Plugin::restoreDirect (const std::vector<StoredValue>& values)
{
    const auto* iface =
        static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
    if (iface == nullptr)
        return LV2_STATE_ERR_UNKNOWN;

    const auto retrieve =
        [] (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void*
    {
        auto& urids = World::get().urids();
        for (const auto& value : *static_cast<const std::vector<StoredValue>*> (handle))
            if (urids.map (value.key.c_str()) == key)
            {
                *size = value.data.size();
                *type = urids.map (value.type.c_str());
                *flags = value.flags;
                return value.data.data();
            }
        return nullptr;
    };

    return iface->restore (handle(),
                           retrieve,
                           const_cast<std::vector<StoredValue>*> (&values),
                           LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                           featureList.data());
}
} // namespace zuvo::test::lv2

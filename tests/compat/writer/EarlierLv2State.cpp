// A state of the LV2 build that ran on the framework's own LV2 client, saved through lilv. That
// build has no control port per parameter: a host sets parameters with patch:Set messages on its
// atom input, and the meter mode lives only in its state, which the editor sets.
#include "FixtureSet.h"
#include "Lv2Host.h"
#include "Lv2StateFolder.h"
#include "ParameterTable.h"
#include "Writers.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>

#include <cstring>

namespace zuvo::test::compat::writer
{
namespace
{
// Writes a compatibility fixture from the earlier LV2 build by hosting it directly through lilv.
// EarlierHost loads the bundle, offers URID map, options and bounded-block features, instantiates
// the plug-in at kRate and connects its control, audio and atom ports to buffers it owns.
// writeEarlierLv2State reads the plug-in's state block, sets meterMode in its XML and gives it
// back, sends every kSettings value as patch:Set atoms in one run, then saves with lv2state::save
// into a temporary folder. It checks the block the instance then holds against kSettings and
// copies the saved files into the fixtures. Failures are added to folder.problems rather than
// thrown.
constexpr double kRate = 48000.0;
// Offered to the plug-in as both the maximum and the nominal block length through the options
// array, used as the frame count of every run, and used as the length of each audio buffer.
constexpr int32_t kBlock = 512;
// Size in bytes of each atom buffer: 8192 / 8 = 1024 64-bit words. The forge may write no more
// than this, and the output atom's free space is derived from it.
constexpr size_t kAtomCapacity = 8192;

/** The earlier build's settings: every parameter away from its default, in plain units. */
const std::map<juce::String, double> kSettings {
    { "input", 36.5 }, { "output", 2.0 }, { "attack", 300.0 }, { "release", 500.0 },
    { "ratio", 2.0 },  { "mix", 0.8 },    { "trim", 0.0 },     { "active", 1.0 },
};

// Owns a lilv world and at most one instance of the plug-in. When the plug-in is absent or fails
// to instantiate, the constructor records a problem and leaves instance null, so isLoaded must be
// checked before any other call.
class EarlierHost
{
public:
    // problems is kept by reference, so the list passed in must outlive the host.
    EarlierHost (const juce::String& lv2Path, const juce::String& uri, juce::StringArray& problemsToUse)
        : problems (problemsToUse)
    {
        world = lilv_world_new();
        // The given folder and the system LV2 folder are joined with a colon into one search path,
        // and every bundle on it is loaded.
        auto* path = lilv_new_string (world, (lv2Path + ":/usr/lib/lv2").toRawUTF8());
        lilv_world_set_option (world, LILV_OPTION_LV2_PATH, path);
        lilv_node_free (path);
        lilv_world_load_all (world);

        pluginUri = lilv_new_uri (world, uri.toRawUTF8());
        // The plugin pointer belongs to the world, which is why the destructor frees only
        // pluginUri and the world.
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), pluginUri);
        if (plugin == nullptr)
        {
            problems.add ("no plug-in " + uri + " in " + lv2Path);
            return;
        }

        const auto intType = urids.map (LV2_ATOM__Int);
        // Each option points at the minBlock or blockLength member rather than holding its value,
        // so the host must stay where it is while the plug-in may read them. The all-zero entry
        // ends the array.
        options = {
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), intType, &minBlock },
            { LV2_OPTIONS_INSTANCE,
              0,
              urids.map (LV2_BUF_SIZE__maxBlockLength),
              sizeof (int32_t),
              intType,
              &blockLength },
            { LV2_OPTIONS_INSTANCE,
              0,
              urids.map (LV2_BUF_SIZE__nominalBlockLength),
              sizeof (int32_t),
              intType,
              &blockLength },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
        };
        // featureStore holds the features by value and features holds pointers into it.
        // featureStore must not change size after this, or those pointers would dangle.
        // boundedBlockLength carries no data; its presence alone is the promise.
        featureStore = {
            { LV2_URID__map, &urids.mapFeatureData },
            { LV2_URID__unmap, &urids.unmapFeatureData },
            { LV2_OPTIONS__options, options.data() },
            { LV2_BUF_SIZE__boundedBlockLength, nullptr },
        };
        for (auto& feature : featureStore)
            features.push_back (&feature);
        // The feature list passed to lilv_plugin_instantiate must end in a null pointer.
        features.push_back (nullptr);

        instance = lilv_plugin_instantiate (plugin, kRate, features.data());
        if (instance == nullptr)
        {
            problems.add ("cannot instantiate " + uri);
            return;
        }
        // Ports are connected only after instantiation succeeded, so a failed host has no buffers
        // at all.
        connectPorts();
    }

    // The instance is freed before the world that made it; a null instance means only the nodes
    // and the world are freed.
    ~EarlierHost()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
        lilv_node_free (pluginUri);
        lilv_world_free (world);
    }

    bool isLoaded() const noexcept { return instance != nullptr; }

    // The features pointer in the target stays valid only as long as this host does.
    lv2state::Target target() { return { world, urids, plugin, instance, features.data() }; }

    // The returned function captures this, so it must not outlive the host. It yields null for any
    // symbol that is not an input control port.
    lv2state::PortValue inputControls()
    {
        return [this] (const char* symbol) -> const float*
        {
            const auto found = controlBySymbol.find (symbol);
            return found != controlBySymbol.end() ? &controls[found->second] : nullptr;
        };
    }

    // Reads the current contents of the input control buffers. Output control ports are absent
    // because only input ports are entered in controlBySymbol.
    std::map<juce::String, double> inputControlValues() const
    {
        std::map<juce::String, double> values;
        for (const auto& [symbol, index] : controlBySymbol)
            values[symbol] = controls[index];
        return values;
    }

    /** The state block as the plug-in stores it under its own key, decoded. */
    juce::MemoryBlock storedBlock()
    {
        // When the plug-in offers no state interface, the result is an empty block.
        juce::MemoryBlock block;
        const auto* iface = stateInterface();
        if (iface == nullptr)
            return block;

        // save passes only an opaque handle to the store callback, so the host (for unmapping
        // keys) and the target block travel together through this struct.
        struct Store
        {
            EarlierHost* host;
            juce::MemoryBlock* block;
        } store { this, &block };

        iface->save (
            lilv_instance_get_handle (instance),
            [] (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t, uint32_t)
            {
                auto& s = *static_cast<Store*> (handle);
                // Only a key whose URI ends in :StateString is decoded. The text runs up to the
                // first zero byte or size bytes, whichever comes first, and is Base64-decoded into
                // the block. If several keys match, the last one written wins.
                if (juce::String (s.host->urids.unmap (key)).endsWith (":StateString"))
                    s.block->fromBase64Encoding (
                        juce::String::fromUTF8 (static_cast<const char*> (value),
                                                static_cast<int> (strnlen (static_cast<const char*> (value), size))));
                // Every key is reported stored, including the ones ignored above.
                return LV2_STATE_SUCCESS;
            },
            &store,
            LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
            features.data());
        return block;
    }

    /** Gives the plug-in a state block through its state interface, as a host restoring it would. */
    bool restoreBlock (const juce::MemoryBlock& block)
    {
        const auto* iface = stateInterface();
        if (iface == nullptr)
            return false;

        // The block is Base64-encoded once up front and kept in text, so the pointer the retrieve
        // callback hands back stays valid until restore returns.
        struct Retrieve
        {
            EarlierHost* host;
            std::string text;
        } retrieve { this, block.toBase64Encoding().toStdString() };

        const auto status = iface->restore (
            lilv_instance_get_handle (instance),
            [] (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void*
            {
                auto& r = *static_cast<Retrieve*> (handle);
                // Any other key is reported absent with a null pointer. The state-string key is
                // given its length plus the terminating zero, typed atom:String.
                if (! juce::String (r.host->urids.unmap (key)).endsWith (":StateString"))
                    return nullptr;
                *size = r.text.size() + 1;
                *type = r.host->urids.map (LV2_ATOM__String);
                *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
                return r.text.c_str();
            },
            &retrieve,
            LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
            features.data());
        return status == LV2_STATE_SUCCESS;
    }

    /** One block in which the host sends every setting as a patch:Set on the atom input. */
    void runWithSettings (const std::map<juce::String, double>& settings)
    {
        // Builds an atom sequence directly in atomIn holding one patch:Set object per setting, all
        // at frame 0, then runs a single block. run() afterwards resets atomIn, so the messages
        // are delivered exactly once.
        LV2_Atom_Forge forge;
        lv2_atom_forge_init (&forge, &urids.mapFeatureData);
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (atomIn.data()), kAtomCapacity);
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);

        for (const auto& [id, value] : settings)
        {
            // A setting whose ID matches no patch:writable property is reported and skipped, so
            // the remaining settings are still sent.
            const auto property = parameterUri (id);
            if (property.isEmpty())
            {
                problems.add ("the earlier build has no parameter " + id);
                continue;
            }
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_frame_time (&forge, 0);
            lv2_atom_forge_object (&forge, &object, 0, urids.map (LV2_PATCH__Set));
            lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__property));
            lv2_atom_forge_urid (&forge, urids.map (property.toRawUTF8()));
            lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__value));
            // Values go out as floats in the plain units of the map, for example attack as 300.0.
            lv2_atom_forge_float (&forge, static_cast<float> (value));
            lv2_atom_forge_pop (&forge, &object);
        }
        // Closing the sequence frame writes its final size into the header the plug-in reads.
        lv2_atom_forge_pop (&forge, &sequence);
        run();
    }

    void run()
    {
        // Before each run, the output atom is reset to a Chunk whose size is the free space, 8192
        // − 8 = 8184 bytes, which is how much the plug-in may write.
        auto* out = reinterpret_cast<LV2_Atom*> (atomOut.data());
        out->size = static_cast<uint32_t> (kAtomCapacity - sizeof (LV2_Atom));
        out->type = urids.map (LV2_ATOM__Chunk);
        lilv_instance_run (instance, static_cast<uint32_t> (blockLength));
        clearInput(); // what was sent is consumed
    }

    void activate() { lilv_instance_activate (instance); }

private:
    // Resets atomIn to an empty sequence. The atom's size covers only the 8-byte body (unit and
    // pad), so the plug-in sees no events.
    void clearInput()
    {
        auto* in = reinterpret_cast<LV2_Atom_Sequence*> (atomIn.data());
        in->atom.size = sizeof (LV2_Atom_Sequence_Body);
        in->atom.type = urids.map (LV2_ATOM__Sequence);
        in->body.unit = 0;
        in->body.pad = 0;
    }

    // Null when the instance has no state interface; both storedBlock and restoreBlock rely on
    // that check.
    const LV2_State_Interface* stateInterface() const
    {
        return static_cast<const LV2_State_Interface*> (
            lilv_instance_get_extension_data (instance, LV2_STATE__interface));
    }

    /** The patch:writable property of a parameter: its URI ends in the parameter's ID. */
    juce::String parameterUri (const juce::String& id) const
    {
        // Looks for the plug-in's patch:writable values in the world's data. A candidate matches
        // when it ends in a colon followed by the ID, for example ":attack". If several match, the
        // last one listed wins; an empty result means none matched.
        auto* writable = lilv_new_uri (world, LV2_PATCH__writable);
        auto* found = lilv_world_find_nodes (world, pluginUri, writable, nullptr);
        juce::String uri;
        LILV_FOREACH (nodes, i, found)
        {
            const juce::String candidate (lilv_node_as_uri (lilv_nodes_get (found, i)));
            if (candidate.endsWith (":" + id))
                uri = candidate;
        }
        lilv_nodes_free (found);
        lilv_node_free (writable);
        return uri;
    }

    // Every port gets a slot in each buffer vector by its index, so audio buffers exist even for
    // non-audio ports. Ports of any other class stay unconnected.
    void connectPorts()
    {
        auto* inputClass = lilv_new_uri (world, LILV_URI_INPUT_PORT);
        auto* controlClass = lilv_new_uri (world, LILV_URI_CONTROL_PORT);
        auto* audioClass = lilv_new_uri (world, LILV_URI_AUDIO_PORT);
        auto* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);

        const auto numPorts = lilv_plugin_get_num_ports (plugin);
        // Buffers are sized before any port is connected and are never resized afterwards, because
        // the plug-in keeps the pointers to them.
        controls.assign (numPorts, 0.0f);
        audio.assign (numPorts, std::vector<float> (static_cast<size_t> (blockLength), 0.0f));
        atomIn.assign (kAtomCapacity / sizeof (uint64_t), 0);
        atomOut.assign (kAtomCapacity / sizeof (uint64_t), 0);

        for (uint32_t i = 0; i < numPorts; ++i)
        {
            const auto* port = lilv_plugin_get_port_by_index (plugin, i);
            const bool input = lilv_port_is_a (plugin, port, inputClass);
            if (lilv_port_is_a (plugin, port, controlClass))
            {
                LilvNode* value = nullptr;
                lilv_port_get_range (plugin, port, &value, nullptr, nullptr);
                // A control port starts at the default that lilv reports for it, or at 0 when it
                // has none.
                controls[i] = value != nullptr ? lilv_node_as_float (value) : 0.0f;
                lilv_node_free (value);
                // Only input control ports can be looked up by symbol; output control ports still
                // get a buffer.
                if (input)
                    controlBySymbol[lilv_node_as_string (lilv_port_get_symbol (plugin, port))] = i;
                lilv_instance_connect_port (instance, i, &controls[i]);
            }
            else if (lilv_port_is_a (plugin, port, audioClass))
            {
                lilv_instance_connect_port (instance, i, audio[i].data());
            }
            else if (lilv_port_is_a (plugin, port, atomClass))
            {
                // All input atom ports share atomIn and all output atom ports share atomOut.
                lilv_instance_connect_port (instance, i, input ? atomIn.data() : atomOut.data());
            }
        }
        // Ensures the first run sees an empty sequence rather than zeroed memory.
        clearInput();
        lilv_node_free (atomClass);
        lilv_node_free (audioClass);
        lilv_node_free (controlClass);
        lilv_node_free (inputClass);
    }

    juce::StringArray& problems;
    LilvWorld* world = nullptr;
    LilvNode* pluginUri = nullptr;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    lv2::UridMap urids;

    // The plug-in reads these through the options array, which points at these members.
    int32_t minBlock = 1, blockLength = kBlock;
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> featureStore;
    std::vector<const LV2_Feature*> features;

    std::vector<float> controls;
    std::map<std::string, uint32_t> controlBySymbol;
    std::vector<std::vector<float>> audio;
    std::vector<uint64_t> atomIn, atomOut; // 64-bit words: atoms are 8-byte aligned
};
} // namespace

void writeEarlierLv2State (Folder& folder,
                           std::vector<Entry>& list,
                           const juce::String& lv2Path,
                           const juce::String& uri)
{
    // The order of steps matters: activate, read and restore the state, then send the parameters.
    // The block given back still carries the initial parameter values, so it must go in before the
    // patch:Set messages or it could undo them.
    EarlierHost host (lv2Path, uri, folder.problems);
    if (! host.isLoaded())
        return;
    host.activate();

    // The editor's meter switch, which sets the property on the state tree: the plug-in's own
    // state with that property, given back to it.
    const auto initial = host.storedBlock();
    // A null result means the stored bytes are not a state block, and nothing can be changed.
    auto xml = parseStateBlock (initial.getData(), initial.getSize());
    if (xml == nullptr)
    {
        folder.problems.add ("the earlier build stored no state block");
        return;
    }
    // Only meterMode changes; every parameter keeps the value the plug-in itself stored.
    xml->setAttribute ("meterMode", 1);
    juce::MemoryBlock withMeter;
    juce::AudioProcessor::copyXmlToBinary (*xml, withMeter);
    if (! host.restoreBlock (withMeter))
        folder.problems.add ("the earlier build refused its own state");

    host.runWithSettings (kSettings);
    // A further run with an empty input sequence, made before saving.
    host.run();

    const auto scratch = juce::File::createTempFile ("zuvo-lv2-earlier");
    std::string error;
    if (! lv2state::save (host.target(), host.inputControls(), scratch, error))
    {
        folder.problems.add ("saving the earlier build's state: " + error);
        return;
    }

    Entry entry;
    entry.name = "lv2-earlier-client";
    entry.kind = "lv2-earlier-state";
    entry.plugin = uri;
    entry.channels = 2;
    // Holds whatever the input control ports read after the runs.
    entry.ports = host.inputControlValues();
    entry.made = "the LV2 build of commit bf81474 (the framework's LV2 client), given meterMode 1 through its "
                 "state and every parameter by patch:Set, saved with lilv_state_new_from_instance and "
                 "lilv_state_save";
    // The block is read back from the live instance after saving, not parsed from the saved files.
    const auto block = host.storedBlock();
    if (! recordBlock (block, entry))
    {
        folder.problems.add ("the earlier build's saved state holds no state block");
        return;
    }
    // Each asked value must be present in the record and within kValueTolerance of what was asked.
    expectRecord (entry, kSettings, folder.problems);
    if (entry.meterMode != 1)
        folder.problems.add ("the earlier build did not keep meterMode 1");

    // Copies every top-level file that lv2state::save left in the scratch folder; writeNew refuses
    // any file that already exists in the fixtures.
    for (const auto& file : scratch.findChildFiles (juce::File::findFiles, false))
        folder.writeNew ("lv2/earlier-client/" + file.getFileName(), bytesOf (file));
    // entry.file names lv2state::kStateFileName among the copied files.
    entry.file = juce::String ("lv2/earlier-client/") + lv2state::kStateFileName;
    scratch.deleteRecursively();
    list.push_back (entry);
}
} // namespace zuvo::test::compat::writer

/*
 * Writes LV2 state fixtures of the current build for one stereo and one mono case. Each case loads
 * the plug-in through the test host, may restore a processor state carrying a meterMode, sets the
 * control ports, runs one silent block and saves with lv2state::save. The stored block is checked
 * against the port settings and the saved folder is copied into the fixtures. A second instance
 * then restores from those fixture files, runs and saves again. resaved names the first folder
 * when both saves match byte for byte, or a separate -resaved copy otherwise.
 */
#include "FixtureSet.h"
#include "Lv2Host.h"
#include "Lv2StateFolder.h"
#include "PluginProcessor.h"
#include "Writers.h"

#include <lv2/atom/atom.h>

namespace zuvo::test::compat::writer
{
namespace
{
using zuvo::test::lv2::Plugin;
using zuvo::test::lv2::World;

constexpr double kRate = 48000.0;
// Literal concatenation appends ":state" to ZUVO_LV2_URI; storedBlock looks for exactly this key.
constexpr const char* kStateKey = ZUVO_LV2_URI ":state";

struct Lv2Case
{
    const char* name;
    int channels;
    std::map<juce::String, double> ports; // as the host sets them, mix in percent
    int meterMode; // -1: the plug-in's own state is never touched
};

lv2state::Target targetOf (Plugin& plugin)
{
    auto& world = World::get();
    return { world.world(), world.urids(), plugin.lilvPlugin(), plugin.lilvInstance(), plugin.features() };
}

lv2state::PortValue hostPorts (Plugin& plugin)
{
    // Captures the plug-in by reference, so the function must not outlive it.
    return [&plugin] (const char* symbol) -> const float* { return &plugin.control (symbol); };
}

/** One block through the plug-in, so it takes the ports the host set. */
void runABlock (Plugin& plugin)
{
    juce::AudioBuffer<float> silence (plugin.numChannels, 512);
    silence.clear();
    // 512 frames of silence on every channel.
    plugin.process (silence, 512);
}

// Saves straight from the instance and copies the value stored under kStateKey. Returns false when
// saving fails or no value has that key.
bool storedBlock (Plugin& plugin, juce::MemoryBlock& block)
{
    std::vector<Plugin::StoredValue> stored;
    if (plugin.saveDirect (stored) != LV2_STATE_SUCCESS)
        return false;
    for (const auto& value : stored)
        if (value.key == kStateKey)
        {
            block.replaceAll (value.data.data(), value.data.size());
            return true;
        }
    return false;
}

/** Copies a saved state folder's files into the fixtures; the entry names the state's Turtle. */
juce::String keepFolder (Folder& folder, const juce::File& saved, const juce::String& into)
{
    for (const auto& file : saved.findChildFiles (juce::File::findFiles, false))
        folder.writeNew (into + "/" + file.getFileName(), bytesOf (file));
    return into + "/" + lv2state::kStateFileName;
}

// Compares only top-level files: the counts must match, and each file in a must have identical
// bytes to the file of the same name in b.
bool sameFolders (const juce::File& a, const juce::File& b)
{
    auto files = a.findChildFiles (juce::File::findFiles, false);
    if (files.size() != b.findChildFiles (juce::File::findFiles, false).size())
        return false;
    for (const auto& file : files)
        if (bytesOf (file) != bytesOf (b.getChildFile (file.getFileName())))
            return false;
    return true;
}
} // namespace

void writeLv2States (Folder& folder, std::vector<Entry>& list)
{
    // The stereo case restores a state with meterMode 1. The mono case uses -1, so its state is
    // never restored and it relies on port values alone.
    const Lv2Case cases[] = {
        { "lv2-stereo",
          2,
          { { "input", 40.0 },
            { "output", -2.0 },
            { "attack", 90.0 },
            { "release", 700.0 },
            { "ratio", 2.0 },
            { "mix", 80.0 },
            { "trim", 0.0 },
            { "active", 1.0 },
            { "enabled", 1.0 } },
          1 },
        { "lv2-mono",
          1,
          { { "input", 24.5 },
            { "output", 3.5 },
            { "attack", 450.0 },
            { "release", 120.0 },
            { "ratio", 4.0 },
            { "mix", 65.0 },
            { "trim", 1.0 },
            { "active", 0.0 },
            { "enabled", 1.0 } },
          -1 },
    };

    const auto scratch = juce::File::createTempFile ("zuvo-lv2-fixtures");
    for (const auto& c : cases)
    {
        Plugin plugin (c.channels, kRate);
        if (! plugin.isLoaded())
        {
            folder.problems.add (c.name + juce::String (": ") + plugin.error);
            continue;
        }

        // What a host does for a user who picked the output meter in the editor and then moved
        // the controls: the plug-in's state first, then the ports.
        if (c.meterMode >= 0)
        {
            // A fresh processor's state with only meterMode changed is handed to the plug-in under
            // kStateKey as atom:Chunk bytes with flags 0.
            ZuvoCompAudioProcessor processor;
            processor.apvts.state.setProperty ("meterMode", c.meterMode, nullptr);
            juce::MemoryBlock block;
            processor.getStateInformation (block);
            const auto* bytes = static_cast<const char*> (block.getData());
            if (plugin.restoreDirect ({ { kStateKey, LV2_ATOM__Chunk, { bytes, bytes + block.getSize() }, 0 } })
                != LV2_STATE_SUCCESS)
                folder.problems.add (c.name + juce::String (": the plug-in refused its own state"));
        }
        // Writes straight into the control buffers, which the plug-in reads on its next run.
        for (const auto& [symbol, value] : c.ports)
            plugin.control (symbol.toRawUTF8()) = static_cast<float> (value);
        plugin.activate();
        runABlock (plugin);

        std::string error;
        const auto saved = scratch.getChildFile (c.name);
        if (! lv2state::save (targetOf (plugin), hostPorts (plugin), saved, error))
        {
            folder.problems.add (c.name + juce::String (": ") + error);
            continue;
        }

        Entry entry;
        entry.name = c.name;
        entry.kind = "lv2-state";
        entry.plugin = zuvo::test::lv2::uriFor (c.channels);
        entry.channels = c.channels;
        entry.ports = c.ports;
        entry.made = "lilv_state_new_from_instance and lilv_state_save on the built bundle, after the host set the "
                     "ports"
                     + juce::String (
                         c.meterMode >= 0 ? " over a restored state with meterMode " + juce::String (c.meterMode) : "");
        juce::MemoryBlock block;
        if (! storedBlock (plugin, block) || ! recordBlock (block, entry))
        {
            folder.problems.add (c.name + juce::String (": the plug-in stored no state block"));
            continue;
        }
        // The record holds plain parameter values, so the port map is converted first. enabled is
        // dropped from the comparison, and mix goes from percent to a fraction, for example 80
        // becomes 0.8.
        auto asked = c.ports;
        asked.erase ("enabled");
        asked["mix"] /= 100.0;
        expectRecord (entry, asked, folder.problems);
        entry.file = keepFolder (folder, saved, "lv2/" + juce::String (c.name));

        // The same version restoring and saving it again.
        Plugin again (c.channels, kRate);
        // Restores from the copy already written into the fixtures, not from the scratch folder,
        // so the fixture files themselves are what is loaded. The port values the state holds are
        // written into the new instance's controls before it runs.
        const auto restored = lv2state::restore (targetOf (again), folder.root.getChildFile (entry.file));
        for (const auto& [symbol, value] : restored.ports)
            again.control (symbol.c_str()) = value;
        again.activate();
        runABlock (again);
        const auto resaved = scratch.getChildFile (c.name + juce::String ("-resaved"));
        // If the restore or the second save fails, the case is skipped with no list entry, even
        // though its first folder was already copied.
        if (! restored.loaded || ! lv2state::save (targetOf (again), hostPorts (again), resaved, error))
        {
            folder.problems.add (c.name + juce::String (": restoring and saving again failed ") + error);
            continue;
        }
        entry.resaved = sameFolders (saved, resaved)
                            ? entry.file
                            : keepFolder (folder, resaved, "lv2/" + juce::String (c.name) + "-resaved");
        list.push_back (entry);
    }
    // The scratch folder is removed once, after all cases.
    scratch.deleteRecursively();
}
} // namespace zuvo::test::compat::writer

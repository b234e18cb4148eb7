#include "Writers.h"

#include "FactoryPresets.h"
#include "FixtureSet.h"
#include "GoldenSound.h"
#include "ParameterTable.h"
#include "PluginProcessor.h"

#include <algorithm>

namespace zuvo::test::compat::writer
{
namespace
{
using zuvo::engine::kParameters;

struct StateCase
{
    const char* name;
    std::map<juce::String, double> values; // over the defaults
    int meterMode; // -1: never set, as before the editor first opens
};

std::map<juce::String, double> rangeEnd (bool maximum)
{
    std::map<juce::String, double> values;
    for (const auto& info : kParameters)
        values[info.id] = maximum ? info.maximum : info.minimum;
    return values;
}

juce::MemoryBlock saveOf (ZuvoCompAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

juce::String quoted (const juce::String& text)
{
    return text.containsChar (' ') ? text.quoted() : text;
}
} // namespace

juce::String resavedBlock (Folder& folder, const juce::String& file, const juce::MemoryBlock& block)
{
    ZuvoCompAudioProcessor processor;
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    const auto again = saveOf (processor);
    if (again == block)
        return file;

    const auto name = file.upToLastOccurrenceOf (".", false, false) + ".resaved.state";
    folder.writeNew (name, again);
    return name;
}

void writeProcessorStates (Folder& folder, std::vector<Entry>& list)
{
    const StateCase cases[] = {
        { "defaults", {}, 0 },
        { "every-parameter-moved",
          { { "input", 42.3 },
            { "output", -6.5 },
            { "attack", 77.0 },
            { "release", 640.0 },
            { "ratio", 3.0 },
            { "mix", 0.375 },
            { "trim", 0.0 },
            { "active", 0.0 } },
          1 },
        { "ratio-all", { { "ratio", 4.0 } }, 0 },
        { "range-minimum", rangeEnd (false), 0 },
        { "range-maximum", rangeEnd (true), 1 },
        { "no-meter-mode", { { "input", 18.0 }, { "release", 150.0 }, { "ratio", 1.0 } }, -1 },
    };

    for (const auto& c : cases)
    {
        ZuvoCompAudioProcessor processor;
        for (const auto& [id, value] : c.values)
        {
            auto* parameter = processor.apvts.getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (static_cast<float> (value)));
        }
        if (c.meterMode >= 0)
            processor.apvts.state.setProperty ("meterMode", c.meterMode, nullptr);

        Entry entry;
        entry.name = c.name;
        entry.kind = "state-block";
        entry.file = juce::String ("state/") + c.name + ".state";
        entry.made = "the processor's getStateInformation, after setting the values through the parameters"
                     + juce::String (c.meterMode >= 0 ? " and meterMode as the editor sets it" : "");

        const auto block = saveOf (processor);
        if (! folder.writeNew (entry.file, block) || ! recordBlock (block, entry))
            continue;
        expectRecord (entry, c.values, folder.problems);
        entry.resaved = resavedBlock (folder, entry.file, block);
        list.push_back (entry);
    }
}

void writeRendererState (Folder& folder, std::vector<Entry>& list, const juce::File& renderer)
{
    Entry entry;
    entry.name = "renderer-save-state";
    entry.kind = "state-block";
    entry.file = "render/render.state";

    const juce::StringArray options { "--input", "34",    "--attack", "120",      "--release", "200",    "--ratio",
                                      "ALL",     "--mix", "50",       "--output", "-3",        "--trim", "off" };
    juce::StringArray command { renderer.getFullPathName() };
    command.addArray (options);
    command.addArray ({ "--save-state", folder.file (entry.file).getFullPathName() });

    if (folder.file (entry.file).exists())
    {
        folder.problems.add (entry.file + " exists: a version's fixtures are written once");
        return;
    }

    juce::ChildProcess process;
    if (! process.start (command))
    {
        folder.problems.add ("cannot start " + renderer.getFullPathName());
        return;
    }
    const auto output = process.readAllProcessOutput();
    if (process.getExitCode() != 0)
    {
        folder.problems.add ("the renderer failed: " + output);
        return;
    }

    juce::StringArray shown { "zuvo-render" };
    for (const auto& option : options)
        shown.add (quoted (option));
    entry.made = shown.joinIntoString (" ") + " --save-state render.state";

    juce::MemoryBlock block;
    folder.file (entry.file).loadFileAsData (block);
    if (! recordBlock (block, entry))
    {
        folder.problems.add ("the renderer's state is no state block");
        return;
    }
    expectRecord (entry,
                  { { "input", 34.0 },
                    { "attack", 120.0 },
                    { "release", 200.0 },
                    { "ratio", 4.0 },
                    { "mix", 0.5 },
                    { "output", -3.0 },
                    { "trim", 0.0 } },
                  folder.problems);
    entry.resaved = resavedBlock (folder, entry.file, block);
    list.push_back (entry);
}

void writeShippedPreset (Folder& folder, std::vector<Entry>& list, const juce::File& presetFolder)
{
    const auto* preset = zuvo::engine::findFactoryPreset ("Parallel Drums");
    const auto shipped = presetFolder.getChildFile (juce::String (preset->name) + ".vstpreset");

    Entry entry;
    entry.name = "factory-preset-parallel-drums";
    entry.kind = "vstpreset";
    entry.file = "vst3/" + shipped.getFileName();
    entry.made = "copied from the build's presets/vst3 folder, as the package installs it";

    juce::MemoryBlock bytes;
    if (! shipped.loadFileAsData (bytes))
    {
        folder.problems.add ("cannot read " + shipped.getFullPathName());
        return;
    }
    if (! folder.writeNew (entry.file, bytes))
        return;

    // The one chunk of a shipped preset is the state block the table's values make.
    const auto block = zuvo::engine::factoryPresetState (*preset);
    const auto* begin = static_cast<const char*> (bytes.getData());
    const auto* wanted = static_cast<const char*> (block.getData());
    const auto* found = std::search (begin, begin + bytes.getSize(), wanted, wanted + block.getSize());
    if (found == begin + bytes.getSize() || ! recordBlock (block, entry))
    {
        folder.problems.add (shipped.getFullPathName() + " does not hold the preset's state block");
        return;
    }
    std::map<juce::String, double> asked;
    for (size_t i = 0; i < kParameters.size(); ++i)
        asked[kParameters[i].id] = preset->values[i];
    expectRecord (entry, asked, folder.problems);
    list.push_back (entry);
}

void writeGoldenRenders (Folder& folder, bool replace)
{
    for (const auto& setting : golden::kSettings)
    {
        const auto file = golden::renderFile (folder.root, setting);
        if (file.exists() && ! replace)
        {
            folder.problems.add (file.getFullPathName() + " exists: a version's fixtures are written once");
            continue;
        }
        if (! golden::writeRender (file, golden::render (setting)))
            folder.problems.add ("cannot write " + file.getFullPathName());
    }
}
} // namespace zuvo::test::compat::writer

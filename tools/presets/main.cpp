// Writes the factory presets as the plug-in formats ship them, from the one preset table.
#include "FactoryPresets.h"
#include "Vst3Module.h"
#include "Vst3PresetFile.h"

#if ZUVO_WITH_LV2
#include "PresetTurtle.h"
#endif

#include <CLI/CLI.hpp>
#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
int fail (const juce::String& message)
{
    std::cerr << "zuvo-presets: " << message << std::endl;
    return 1;
}

// The class ID is read before the folder is touched, so a module that cannot be loaded leaves the
// folder untouched.
int writeVst3Presets (const std::string& module, const juce::File& folder)
{
    std::string error;
    const auto classId = zuvo::presets::audioClassIdOfModule (module, error);
    if (classId.empty())
        return fail (error);

    // createDirectory also succeeds when the folder already exists, so a rerun reuses it after
    // clearing it below.
    if (! folder.createDirectory())
        return fail ("cannot create " + folder.getFullPathName());

    // A renamed or removed preset must not linger and be installed with the rest.
    for (const auto& stale : folder.findChildFiles (juce::File::findFiles, false, "*.vstpreset"))
        if (! stale.deleteFile())
            return fail ("cannot remove " + stale.getFullPathName());

    // Each file is named after its preset, so two presets with the same name would leave only the
    // last one written.
    for (const auto& preset : zuvo::engine::kFactoryPresets)
    {
        const auto file = folder.getChildFile (juce::String (preset.name) + ".vstpreset");
        const auto bytes = zuvo::presets::makeVst3Preset (classId, zuvo::engine::factoryPresetState (preset));
        if (! file.replaceWithData (bytes.getData(), bytes.getSize()))
            return fail ("cannot write " + file.getFullPathName());
    }
    return 0;
}

#if ZUVO_WITH_LV2
int writeLv2Presets (const juce::File& bundle)
{
    // Each preset's state is handed to the turtle writer as Base64 text.
    const auto text = zuvo::lv2::presets::presetFile (
        [] (const zuvo::engine::FactoryPreset& preset)
        {
            const auto block = zuvo::engine::factoryPresetState (preset);
            return juce::Base64::toBase64 (block.getData(), block.getSize()).toStdString();
        });

    const auto file = bundle.getChildFile (zuvo::lv2::presets::kFileName);
    // The || stops before writing if the bundle folder cannot be created, and both cases report
    // the same message.
    if (! bundle.createDirectory() || ! file.replaceWithData (text.data(), text.size()))
        return fail ("cannot write " + file.getFullPathName());
    return 0;
}
#endif
} // namespace

int main (int argc, char** argv)
{
    CLI::App app { "Writes the factory presets of ZUVO COMP DRAV for the plug-in formats.", "zuvo-presets" };

    std::string vst3Module, vst3Folder;
    app.add_option ("--vst3-module", vst3Module, "The built VST3 module (.so) whose class ID the presets name")
        ->check (CLI::ExistingFile);
    // needs rejects a folder given without a module, since every preset names that module's class
    // ID.
    app.add_option ("--vst3-dir", vst3Folder, "Where to write one .vstpreset per preset")->needs ("--vst3-module");
    std::string lv2Bundle;
#if ZUVO_WITH_LV2
    app.add_option ("--lv2-bundle", lv2Bundle, "The LV2 bundle to write the presets file into");
#endif

    // CLI11_PARSE returns from main on --help or bad arguments, so the framework below is never
    // started for them.
    CLI11_PARSE (app, argc, argv);

    juce::ScopedJuceInitialiser_GUI framework;
    const auto here = juce::File::getCurrentWorkingDirectory();

    // Each format is written only when its option is given. A failing format's exit code ends the
    // run, so the LV2 presets are skipped after a VST3 failure.
    if (! vst3Folder.empty())
        if (const auto result = writeVst3Presets (vst3Module, here.getChildFile (vst3Folder)); result != 0)
            return result;

#if ZUVO_WITH_LV2
    if (! lv2Bundle.empty())
        if (const auto result = writeLv2Presets (here.getChildFile (lv2Bundle)); result != 0)
            return result;
#endif

    return 0;
}

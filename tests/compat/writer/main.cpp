// Writes one version's compatibility fixtures, once, from the build it is part of. The tests only
// ever read them; a later version adds a folder of its own beside them.
#include "Writers.h"

#include <CLI/CLI.hpp>
#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
using namespace zuvo::test::compat::writer;

int finish (const Folder& folder)
{
    for (const auto& problem : folder.problems)
        std::cerr << "zuvo-compat-fixtures: " << problem << std::endl;
    return folder.problems.isEmpty() ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    CLI::App app { "Writes the compatibility fixtures of this version of ZUVO COMP DRAV.", "zuvo-compat-fixtures" };

    std::string out, renderer, vst3Presets, earlierPath, earlierUri;
    app.add_option ("--out", out, "The version's fixture folder, e.g. tests/fixtures/1.0.0")->required();
    auto* full = app.add_option ("--renderer", renderer, "The built zuvo-render")->check (CLI::ExistingFile);
    app.add_option ("--vst3-presets", vst3Presets, "The build's .vstpreset folder")
        ->check (CLI::ExistingDirectory)
        ->needs (full);
    auto* earlier =
        app.add_option ("--earlier-lv2-path", earlierPath, "Only a state of an earlier LV2 build, found here")
            ->check (CLI::ExistingDirectory)
            ->excludes (full);
    app.add_option ("--earlier-lv2-uri", earlierUri, "That build's plug-in URI")->needs (earlier);
    bool rerender = false;
    app.add_flag ("--rerender-golden",
                  rerender,
                  "Only render the golden sound again over a version's renders, for a deliberate change of sound")
        ->excludes (full)
        ->excludes (earlier);
    CLI11_PARSE (app, argc, argv);

    const juce::ScopedJuceInitialiser_GUI framework;
    Folder folder (juce::File::getCurrentWorkingDirectory().getChildFile (out));
    std::vector<Entry> list;

    if (rerender)
    {
        writeGoldenRenders (folder, true);
        return finish (folder);
    }

    if (! earlierPath.empty())
    {
        writeEarlierLv2State (folder, list, earlierPath, earlierUri);
        if (folder.problems.isEmpty())
            folder.writeJson ("fixtures-lv2-earlier.json", toJson (list));
        return finish (folder);
    }

    if (renderer.empty() || vst3Presets.empty())
    {
        std::cerr << "zuvo-compat-fixtures: give --renderer and --vst3-presets, or --earlier-lv2-path" << std::endl;
        return 2;
    }

    writeProcessorStates (folder, list);
    writeRendererState (folder, list, juce::File (renderer));
    writeShippedPreset (folder, list, juce::File (vst3Presets));
    writeLv2States (folder, list);
    writeGoldenRenders (folder, false);
    writeIdentities (folder);
    if (folder.problems.isEmpty())
        folder.writeJson ("fixtures.json", toJson (list));
    return finish (folder);
}

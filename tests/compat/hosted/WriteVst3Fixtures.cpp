// Writes the VST3 part of one version's compatibility fixtures through the framework's plug-in
// hosting: the identities a VST3 host keeps (the class ID, the parameters' IDs and order) and a
// session state as such a host saves it. Runs after zuvo-compat-fixtures, whose state block it
// starts the session from.
#include "FixtureList.h"
#include "FixtureSet.h"
#include "HostedVst3.h"

#include <iostream>

namespace
{
using namespace zuvo::test::compat;
using namespace zuvo::test::compat::writer;

void writeIdentities (Folder& folder, const hosted::HostedVst3& host)
{
    auto identities = std::make_unique<juce::DynamicObject>();
    // The class ID comes from a preset written by the host, the same route Vst3Identity reads it
    // by.
    identities->setProperty ("classId", host.classId());

    juce::Array<juce::var> parameters;
    for (auto* parameter : host.plugin().getParameters())
    {
        auto entry = std::make_unique<juce::DynamicObject>();
        entry->setProperty ("index", parameter->getParameterIndex());
        // An ID is recorded only for parameters the hosting exposes with one. The index and a name
        // of up to 100 characters are always recorded.
        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            entry->setProperty ("id", withId->getParameterID());
        entry->setProperty ("name", parameter->getName (100));
        // release hands the DynamicObject to the reference-counted var, which then owns it.
        parameters.add (entry.release());
    }
    identities->setProperty ("parameters", parameters);
    // The identities object is released to the var written as JSON.
    folder.writeJson ("identities-vst3.json", identities.release());
}

/** A host session: a state loaded, two parameters then moved by the host, audio run, saved. */
void writeSession (Folder& folder, std::vector<Entry>& list)
{
    const juce::String startFrom = "state/every-parameter-moved.state";
    // The starting block is one written earlier by zuvo-compat-fixtures. An empty read means that
    // file is absent, so a problem is recorded and no session is written.
    const auto block = bytesOf (folder.root.getChildFile (startFrom));
    if (block.isEmpty())
    {
        folder.problems.add ("run zuvo-compat-fixtures first: no " + startFrom);
        return;
    }

    hosted::HostedVst3 host;
    host.restoreSessionState (hosted::HostedVst3::sessionWithComponentState (block));
    // Parameters are found by display name and moved with normalised values, as a host's
    // automation would move them.
    const std::pair<const char*, float> moves[] = { { "Input", 20.0f / 60.0f }, { "Ratio", 0.25f } };
    for (const auto& [name, normalised] : moves)
        for (auto* parameter : host.plugin().getParameters())
            if (parameter->getName (100) == name)
                parameter->setValueNotifyingHost (normalised);

    // One silent block runs between the moves and the save, so the saved session follows a
    // processed block as a host's would.
    host.plugin().prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> silence (host.plugin().getTotalNumOutputChannels(), 512);
    silence.clear();
    juce::MidiBuffer midi;
    host.plugin().processBlock (silence, midi);
    host.plugin().releaseResources();

    Entry entry;
    entry.name = "vst3-session";
    entry.kind = "vst3-session";
    entry.file = "vst3/session.vst3state";
    entry.made = "the framework's VST3 hosting: " + startFrom
                 + " restored as a session's component state, Input and Ratio moved by the host, a block "
                   "run, getStateInformation";
    const auto session = host.sessionState();
    // The session must hold a state block for recordBlock to fill the entry. Otherwise a problem
    // is noted and nothing is written.
    if (! recordBlock (hosted::HostedVst3::leadingStateBlock (hosted::HostedVst3::componentStateOf (session)), entry))
    {
        folder.problems.add ("the hosted plug-in's session holds no state block");
        return;
    }
    // Attack is not moved, so its expected value must come from the loaded starting state.
    expectRecord (entry, { { "input", 20.0 }, { "ratio", 1.0 }, { "attack", 77.0 } }, folder.problems);
    // Returns without adding the entry when writeNew fails.
    if (! folder.writeNew (entry.file, session))
        return;

    hosted::HostedVst3 again;
    // A fresh host loads the session and saves it again. When the bytes come back unchanged, the
    // entry's resave points at the same file.
    again.restoreSessionState (session);
    const auto resaved = again.sessionState();
    entry.resaved = entry.file;
    if (resaved != session)
    {
        entry.resaved = "vst3/session.resaved.vst3state";
        folder.writeNew (entry.resaved, resaved);
    }
    // The entry is added only after the session file was written.
    list.push_back (entry);
}
} // namespace

int main (int argc, char** argv)
{
    // Exit code 2 means wrong usage, kept apart from 1, which means problems while writing
    // fixtures.
    if (argc != 2)
    {
        std::cerr << "usage: zuvo-compat-vst3-fixtures <version's fixture folder>" << std::endl;
        return 2;
    }

    // The framework's GUI initialiser is held for the whole run, before any plug-in hosting
    // starts.
    const juce::ScopedJuceInitialiser_GUI framework;
    Folder folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    std::vector<Entry> list;
    {
        hosted::HostedVst3 host;
        if (! host.isLoaded())
            folder.problems.add (host.error);
        else
            writeIdentities (folder, host);
    }
    writeSession (folder, list);
    // fixtures-vst3.json is written only when no step recorded a problem, so a partial list is
    // never listed.
    if (folder.problems.isEmpty())
        folder.writeJson ("fixtures-vst3.json", toJson (list));

    for (const auto& problem : folder.problems)
        std::cerr << "zuvo-compat-vst3-fixtures: " << problem << std::endl;
    return folder.problems.isEmpty() ? 0 : 1;
}

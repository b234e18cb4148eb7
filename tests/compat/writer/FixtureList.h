#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <optional>

/** What the fixture writer records about each file it writes, in the lists the tests read. */
namespace zuvo::test::compat::writer
{
struct Entry
{
    juce::String name, kind, file, resaved, made; // paths relative to the version's folder; no resaved: none
    std::map<juce::String, double> values;
    std::optional<int> meterMode; // none: the state does not say
    juce::String plugin;
    int channels = 0;
    std::map<juce::String, double> ports;
};

/** Fails when the version's folder already has the file: fixtures are written once. */
class Folder
{
public:
    explicit Folder (const juce::File& root);

    juce::File file (const juce::String& relativePath) const; // creates the parent folders
    bool writeNew (const juce::String& relativePath, const juce::MemoryBlock& bytes);
    bool writeJson (const juce::String& relativePath, const juce::var& json);
    juce::String relative (const juce::File& file) const;

    const juce::File root;
    juce::StringArray problems;
};

juce::var toJson (const std::vector<Entry>& entries);

/** The plain values and meter mode a state block holds, as the record of a fixture; false when
    the block is not a state. */
bool recordBlock (const juce::MemoryBlock& block, Entry& entry);

/** Fails (into problems) when the record is not what was asked for. */
void expectRecord (const Entry& entry, const std::map<juce::String, double>& asked, juce::StringArray& problems);
} // namespace zuvo::test::compat::writer

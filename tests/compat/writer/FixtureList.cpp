/*
 * Implements the fixture folder and the record helpers. Folder resolves paths under its root,
 * writes each file at most once and collects failures in problems instead of stopping. toJson
 * turns entries into the list the tests read. recordBlock fills an entry's values and meter mode
 * from a state block, and expectRecord compares those values with what was asked for.
 */
#include "FixtureList.h"

#include "FixtureSet.h"

#include <cmath>

namespace zuvo::test::compat::writer
{
Folder::Folder (const juce::File& rootFolder)
    : root (rootFolder)
{
}

// Creates the parent folders on every call, even when the caller only wants the path.
juce::File Folder::file (const juce::String& relativePath) const
{
    const auto result = root.getChildFile (relativePath);
    result.getParentDirectory().createDirectory();
    return result;
}

// An existing file counts as a problem and returns false, so writing the same path twice in one
// run also fails.
bool Folder::writeNew (const juce::String& relativePath, const juce::MemoryBlock& bytes)
{
    const auto target = file (relativePath);
    if (target.exists())
    {
        problems.add (target.getFullPathName() + " exists: a version's fixtures are written once");
        return false;
    }
    if (! target.replaceWithData (bytes.getData(), bytes.getSize()))
    {
        problems.add ("cannot write " + target.getFullPathName());
        return false;
    }
    return true;
}

bool Folder::writeJson (const juce::String& relativePath, const juce::var& json)
{
    // The text ends with a newline and is written through writeNew, so the write-once rule holds
    // for JSON too.
    const auto text = juce::JSON::toString (json) + "\n";
    return writeNew (relativePath, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

juce::String Folder::relative (const juce::File& target) const
{
    return target.getRelativePathFrom (root);
}

namespace
{
// Each key becomes a property holding its double. The DynamicObject is released into the var,
// which then owns it.
juce::var numbers (const std::map<juce::String, double>& values)
{
    auto object = std::make_unique<juce::DynamicObject>();
    for (const auto& [key, value] : values)
        object->setProperty (key, value);
    return object.release();
}
} // namespace

juce::var toJson (const std::vector<Entry>& entries)
{
    juce::Array<juce::var> list;
    for (const auto& entry : entries)
    {
        auto object = std::make_unique<juce::DynamicObject>();
        object->setProperty ("name", entry.name);
        object->setProperty ("kind", entry.kind);
        object->setProperty ("file", entry.file);
        // resaved is written only when set, and plugin with channels only for entries that name a
        // plug-in. values is always written, even when empty.
        if (entry.resaved.isNotEmpty())
            object->setProperty ("resaved", entry.resaved);
        object->setProperty ("made", entry.made);
        if (entry.plugin.isNotEmpty())
        {
            object->setProperty ("plugin", entry.plugin);
            object->setProperty ("channels", entry.channels);
        }
        object->setProperty ("values", numbers (entry.values));
        if (entry.meterMode)
            object->setProperty ("meterMode", *entry.meterMode);
        if (! entry.ports.empty())
            object->setProperty ("ports", numbers (entry.ports));
        list.add (object.release());
    }
    return list;
}

bool recordBlock (const juce::MemoryBlock& block, Entry& entry)
{
    const auto xml = parseStateBlock (block.getData(), block.getSize());
    if (xml == nullptr)
        return false;

    // Old values are cleared first so the entry holds only this block's parameters; a later PARAM
    // with the same id overwrites an earlier one.
    entry.values.clear();
    for (const auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        entry.values[param->getStringAttribute ("id")] = param->getDoubleAttribute ("value");
    // Reset so that a block without the attribute records no meter mode instead of keeping a
    // previous one.
    entry.meterMode.reset();
    if (xml->hasAttribute ("meterMode"))
        entry.meterMode = xml->getIntAttribute ("meterMode");
    return true;
}

void expectRecord (const Entry& entry, const std::map<juce::String, double>& asked, juce::StringArray& problems)
{
    // Only the asked IDs are checked, so extra values in the record are never a problem. A
    // difference exactly equal to kValueTolerance still passes.
    for (const auto& [id, value] : asked)
    {
        const auto found = entry.values.find (id);
        if (found == entry.values.end() || std::abs (found->second - value) > kValueTolerance)
            problems.add (entry.name + ": " + id + " was set to " + juce::String (value) + " but the state holds "
                          + (found == entry.values.end() ? juce::String ("nothing") : juce::String (found->second)));
    }
}
} // namespace zuvo::test::compat::writer

#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

/** The per-user preference file that remembers whether opening the editor checks for updates. */
namespace zuvo::update::prefs
{
constexpr const char* autoCheckKey = "autoCheckUpdates";

/** The file's options: XML, saved 3 s after a change unless saved explicitly. */
juce::PropertiesFile::Options options();

/** Redirects the file into another folder (tests); an empty File brings back the default
    per-user location. Message thread only. */
void setFolderOverride (const juce::File& folder);

/** Where the file lives now, given the override. */
juce::File preferenceFile();

/** Creates the file object, which reads the file. A missing or unreadable file reads as empty;
    a damaged one is first renamed aside (".damaged" added), so the next save starts afresh. */
std::unique_ptr<juce::PropertiesFile> open();

/** A missing key, or a file that could not be read, counts as on. */
bool isAutoCheckOn (const juce::PropertiesFile&);

/** Stores "1" or "0" and writes the file at once when that changed it. Write errors are
    ignored: the choice is then only lost for the next window. */
void storeAutoCheck (juce::PropertiesFile&, bool on);
} // namespace zuvo::update::prefs

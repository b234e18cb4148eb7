#include "UpdatePreferences.h"

#include "DamagedFile.h"

namespace zuvo::update::prefs
{
namespace
{
juce::File& folderOverride()
{
    static juce::File folder;
    return folder;
}
} // namespace

juce::PropertiesFile::Options options()
{
    juce::PropertiesFile::Options o;
    o.applicationName = "ZUVO COMP DRAV";
    o.filenameSuffix = "settings";
    o.folderName = "ZUVO";
    o.osxLibrarySubFolder = "Application Support";
    return o;
}

void setFolderOverride (const juce::File& folder)
{
    folderOverride() = folder;
}

juce::File preferenceFile()
{
    const auto o = options();

    if (folderOverride() == juce::File())
        return o.getDefaultFile();

    return folderOverride().getChildFile (o.applicationName + "." + o.filenameSuffix);
}

std::unique_ptr<juce::PropertiesFile> open()
{
    // The framework's parser can loop for ever on damaged XML, and this runs as the window opens.
    auto file = preferenceFile();
    if (xmltext::setAsideIfDamaged (file.getFullPathName().toStdString()) == xmltext::FileCheck::unreadable)
        file = juce::File(); // read as empty; saving it fails, which only loses the choice
    return std::make_unique<juce::PropertiesFile> (file, options());
}

bool isAutoCheckOn (const juce::PropertiesFile& prefs)
{
    return prefs.getBoolValue (autoCheckKey, true);
}

void storeAutoCheck (juce::PropertiesFile& prefs, bool on)
{
    prefs.setValue (autoCheckKey, on);
    prefs.saveIfNeeded();
}
} // namespace zuvo::update::prefs

// The Standalone's application: the framework's plug-in window (audio and MIDI settings, state
// save and load), but it refuses to start where no display can be opened, which the window
// itself does not survive.

#include <juce_audio_utils/juce_audio_utils.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "DamagedFile.h"
#include "XmlText.h"

#include <cstdio>

namespace
{
constexpr const char* kNoDisplayMessage =
    "zuvo-comp-drav: needs a graphical session, and no X display could be opened; "
    "zuvo-render processes audio files without one\n";

class StandaloneApp final : public juce::JUCEApplication
{
public:
    StandaloneApp()
    {
        // Where the framework's own application keeps them, so settings made before carry over.
        settingsOptions.applicationName = getApplicationName();
        settingsOptions.filenameSuffix = ".settings";
        settingsOptions.osxLibrarySubFolder = "Application Support";
        settingsOptions.folderName = "~/.config";
        properties.setStorageParameters (settingsOptions);
    }

    const juce::String getApplicationName() override { return juce::CharPointer_UTF8 (JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        {
            std::fputs (kNoDisplayMessage, stderr);
            setApplicationReturnValue (1);
            quit();
            return;
        }

        auto* settings = checkedSettings();
        if (settings == nullptr)
        {
            setApplicationReturnValue (1);
            quit();
            return;
        }

        const auto background =
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
        window = std::make_unique<juce::StandaloneFilterWindow> (getApplicationName(), background, settings, false);
        window->setVisible (true);
    }

    void shutdown() override
    {
        window.reset();
        properties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        // Kept for the next start, as closing the window keeps it.
        if (window != nullptr)
            window->pluginHolder->savePluginState();

        // The window must not go while a dialog of it is still up: dismiss them, and ask again
        // once their dismissal has gone through the message queue.
        auto& dialogs = *juce::ModalComponentManager::getInstance();
        if (dialogs.getNumModalComponents() > 0)
        {
            dialogs.cancelAllModalComponents();
            juce::MessageManager::callAsync (
                []
                {
                    if (auto* app = juce::JUCEApplicationBase::getInstance())
                        app->systemRequestedQuit();
                });
            return;
        }

        quit();
    }

private:
    /** The settings file, read only once the framework's parser cannot loop on it: a damaged file
        is moved aside (the program starts afresh), and a damaged audio setup inside a good one,
        which the window parses as it opens, is dropped. Null if a damaged file could not be moved. */
    juce::PropertiesFile* checkedSettings()
    {
        namespace xml = zuvo::xmltext;
        const auto file = settingsOptions.getDefaultFile();
        if (xml::setAsideIfDamaged (file.getFullPathName().toStdString()) == xml::FileCheck::unreadable)
        {
            std::fprintf (stderr,
                          "zuvo-comp-drav: the settings file %s is damaged and could not be moved aside\n",
                          file.getFullPathName().toRawUTF8());
            return nullptr;
        }

        // Emptied rather than removed: the user's settings fall back on the common ones, which
        // here are the same file, so a removed value would still be read from there.
        auto* settings = properties.getUserSettings();
        const auto audioSetup = settings->getValue (audioSetupKey);
        if (audioSetup.isNotEmpty() && ! xml::isReadableText (audioSetup.toRawUTF8(), audioSetup.getNumBytesAsUTF8()))
            settings->setValue (audioSetupKey, juce::String());
        return settings;
    }

    static constexpr const char* audioSetupKey = "audioSetup"; // the framework's window keeps its devices here

    juce::PropertiesFile::Options settingsOptions;
    juce::ApplicationProperties properties;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new StandaloneApp();
}

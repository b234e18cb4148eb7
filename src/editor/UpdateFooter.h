#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "EditorLayout.h"
#include "StatusLink.h"
#include "UpdateChecker.h"
#include "UpdateStatusView.h"

class EditorTestAccess;

namespace zuvo::editor
{
/** The update side of the footer: the status link, the AUTO toggle, the preference file that
    remembers AUTO, and the window's own update checker. Its controls are children of the
    window it is built on, placed from the window's layout. A build without an update server
    shows neither control and never makes a request. */
class UpdateFooter
{
public:
    UpdateFooter (juce::Component& window, StatusInks inks);

    /** The window has opened: starts a check when AUTO is on. */
    void windowOpened();

    void place (const EditorLayout& layout);

private:
    friend class ::EditorTestAccess;

    void startUpdateCheck();
    void applyUpdateResult (const UpdateChecker::Result& result);

    const StatusInks inks;

    std::unique_ptr<juce::PropertiesFile> prefs;

    UpdateChecker updateChecker;
    UpdateChecker::Result lastResult;

    StatusLink statusLink;
    juce::ToggleButton autoCheckButton { "AUTO" };

    JUCE_DECLARE_WEAK_REFERENCEABLE (UpdateFooter)
    JUCE_DECLARE_NON_COPYABLE (UpdateFooter)
};
} // namespace zuvo::editor

#include "UpdateStatus.h"

#include "SafeBrowser.h"

namespace updatestatus
{
Status opened (const Inks& inks)
{
    return { "CHECK FOR UPDATES", inks.muted, juce::String() };
}

Status checking (const Inks& inks)
{
    return { "CHECKING...", inks.muted, std::nullopt };
}

Status forResult (const UpdateChecker::Result& r, const Inks& inks)
{
    if (r.failed)
        return { "CHECK FAILED - RETRY", inks.muted, juce::String ("Non sono riuscito a contattare il server degli aggiornamenti. Clicca per riprovare.") };

    if (r.updateAvailable)
        return { "UPDATE AVAILABLE: v" + r.latestVersion, inks.alert, r.notes.isNotEmpty() ? r.notes : juce::String ("Clicca per scaricare.") };

    return { "UP TO DATE", inks.muted, juce::String ("Stai usando l'ultima versione. Clicca per ricontrollare.") };
}

juce::String autoCheckTooltip()
{
    return "Controlla automaticamente se esiste una versione piu' recente all'apertura del plugin.";
}

bool clickOpensDownload (const UpdateChecker::Result& lastResult)
{
    return lastResult.updateAvailable && lastResult.downloadUrl.isNotEmpty();
}

bool openDownload (const UpdateChecker::Result& lastResult, const juce::String& downloadPage)
{
    return safebrowser::open (lastResult.downloadUrl, downloadPage);
}
} // namespace updatestatus

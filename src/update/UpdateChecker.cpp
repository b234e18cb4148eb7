#include "UpdateChecker.h"

#include "VersionDocument.h"

#include <curl/curl.h>

#include <memory>

#ifndef ZUVO_UPDATE_ORIGIN
#define ZUVO_UPDATE_ORIGIN ""
#endif

namespace
{
constexpr const char* versionDocumentPath = "/plugins/versioni/zuvo-comp-drav.json";
constexpr const char* downloadPagePath = "/plugins/zuvo-comp";

// The longest the thread sleeps without looking at its exit flag, should a wake-up be missed.
constexpr int longestWaitMs = 100;

// A server slower than this for UpdateChecker::lowSpeedWindowMs is treated as gone.
constexpr long slowestBytesPerSecond = 100;

struct OriginOverride
{
    juce::String origin;
    UpdateChecker::Schemes schemes;
};

std::optional<OriginOverride>& originOverride()
{
    static std::optional<OriginOverride> chosen;
    return chosen;
}

const char* protocolsFor (UpdateChecker::Schemes schemes)
{
    return schemes == UpdateChecker::Schemes::plainHttpForTests ? "http,https" : "https";
}

/** The body as it arrives, up to one byte past the limit. */
struct Download
{
    juce::MemoryOutputStream received;
    bool tooLong = false;

    static size_t write (char* data, size_t size, size_t count, void* self)
    {
        auto& download = *static_cast<Download*> (self);
        const auto bytes = size * count;

        if (download.received.getDataSize() + bytes > static_cast<size_t> (UpdateChecker::maxDocumentBytes))
        {
            download.tooLong = true;
            return 0; // anything but `bytes` ends the transfer
        }

        download.received.write (data, bytes);
        return bytes;
    }
};

/** One easy handle inside its own multi handle, so that the wait for the network can be
    woken from another thread. */
struct Transfer
{
    Transfer()
    {
        if (easy != nullptr && multi != nullptr && curl_multi_add_handle (multi, easy) == CURLM_OK)
            added = true;
    }

    ~Transfer()
    {
        if (added)
            curl_multi_remove_handle (multi, easy);
        if (multi != nullptr)
            curl_multi_cleanup (multi);
        if (easy != nullptr)
            curl_easy_cleanup (easy);
    }

    CURL* const easy = curl_easy_init();
    CURLM* const multi = curl_multi_init();
    bool added = false;

    JUCE_DECLARE_NON_COPYABLE (Transfer)
};
} // namespace

juce::String UpdateChecker::defaultOrigin()
{
    const auto& chosen = originOverride();
    return chosen.has_value() ? chosen->origin : juce::String (ZUVO_UPDATE_ORIGIN);
}

UpdateChecker::Schemes UpdateChecker::defaultSchemes()
{
    const auto& chosen = originOverride();
    return chosen.has_value() ? chosen->schemes : Schemes::httpsOnly;
}

void UpdateChecker::setDefaultOriginOverride (std::optional<juce::String> origin, Schemes schemes)
{
    if (origin.has_value())
        originOverride() = OriginOverride { std::move (*origin), schemes };
    else
        originOverride().reset();
}

UpdateChecker::UpdateChecker (juce::String serverOrigin, int totalLimit, Schemes allowedSchemes)
    : juce::Thread ("ZUVO COMP update check"),
      origin (serverOrigin.trim().trimCharactersAtEnd ("/")),
      totalLimitMs (juce::jmax (1, totalLimit)),
      schemes (allowedSchemes)
{
    addListener (&exitWaker);
}

UpdateChecker::~UpdateChecker()
{
    signalThreadShouldExit();
    stopThread (exitTimeoutMs);
    removeListener (&exitWaker);
}

bool UpdateChecker::isNewer (const juce::String& published, const juce::String& running)
{
    return zuvo::update::isNewer (published, running);
}

juce::String UpdateChecker::getVersionDocumentUrl() const
{
    return origin + versionDocumentPath;
}

juce::String UpdateChecker::getDownloadPageUrl() const
{
    return origin + downloadPagePath;
}

void UpdateChecker::wakeTransfer()
{
    const std::lock_guard<std::mutex> lock (transferLock);

    if (waitingTransfer != nullptr)
        curl_multi_wakeup (static_cast<CURLM*> (waitingTransfer));
}

UpdateChecker::ReadOutcome UpdateChecker::fetch (juce::String& body)
{
    Transfer transfer;
    Download download;

    if (! transfer.added)
        return ReadOutcome::broken;

    const auto url = getVersionDocumentUrl().toStdString();
    const auto userAgent = ("ZUVOCOMP/" + currentVersion).toStdString();
    auto* easy = transfer.easy;

    // No signals: this runs inside a host's process. A scheme refused here is refused to every
    // redirect as well, and the check fails before it connects.
    const auto* protocols = protocolsFor (schemes);
    const bool configured =
        curl_easy_setopt (easy, CURLOPT_URL, url.c_str()) == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_PROTOCOLS_STR, protocols) == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_REDIR_PROTOCOLS_STR, protocols) == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_MAXREDIRS, 5L) == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long> (connectionTimeoutMs)) == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_TIMEOUT_MS, static_cast<long> (totalLimitMs)) == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_LOW_SPEED_LIMIT, slowestBytesPerSecond) == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_LOW_SPEED_TIME, static_cast<long> (lowSpeedWindowMs / 1000)) == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_USERAGENT, userAgent.c_str()) == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_WRITEFUNCTION, &Download::write) == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_WRITEDATA, &download) == CURLE_OK;

    if (! configured)
        return ReadOutcome::broken;

    {
        // Checked under the lock the waker takes, so an exit request is either seen here or
        // wakes the wait below.
        const std::lock_guard<std::mutex> lock (transferLock);
        if (threadShouldExit())
            return ReadOutcome::stopped;
        waitingTransfer = transfer.multi;
    }

    auto outcome = ReadOutcome::complete;

    for (int running = 1; running > 0;)
    {
        if (threadShouldExit())
        {
            outcome = ReadOutcome::stopped;
            break;
        }

        if (curl_multi_perform (transfer.multi, &running) != CURLM_OK
            || (running > 0 && curl_multi_poll (transfer.multi, nullptr, 0, longestWaitMs, nullptr) != CURLM_OK))
        {
            outcome = ReadOutcome::broken;
            break;
        }
    }

    {
        const std::lock_guard<std::mutex> lock (transferLock);
        waitingTransfer = nullptr;
    }

    if (outcome != ReadOutcome::complete)
        return outcome;

    if (download.tooLong)
        return ReadOutcome::tooLong;

    int pending = 0;
    const auto* done = curl_multi_info_read (transfer.multi, &pending);

    // A transfer cut short can still end in valid JSON; it is not the document either.
    if (done == nullptr || done->msg != CURLMSG_DONE || done->data.result != CURLE_OK)
        return ReadOutcome::broken;

    body = download.received.toString();
    return ReadOutcome::complete;
}

void UpdateChecker::run()
{
    const auto downloadPage = getDownloadPageUrl();
    Result result;
    result.downloadUrl = downloadPage;

    juce::String body;
    const auto outcome = fetch (body);

    if (outcome == ReadOutcome::stopped || threadShouldExit())
        return;

    if (outcome == ReadOutcome::complete)
        result = zuvo::update::readVersionDocument (body, currentVersion, downloadPage);
    else
        result.failed = true;

    // The owner may be gone by the time this runs, so the message carries its own copies.
    juce::MessageManager::callAsync (
        [callback = onResult, result]
        {
            if (callback)
                callback (result);
        });
}

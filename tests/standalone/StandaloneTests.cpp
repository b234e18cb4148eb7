// The Standalone program as a user starts it: where no display can be opened it says what to use
// instead and fails cleanly; on a display it opens its window, starts from the state it saved
// last time and saves it again when the window is closed.

#include "StateEnvelope.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <map>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
constexpr const char* kProgram = ZUVO_STANDALONE_EXE;
constexpr const char* kWindowTitle = "ZUVO COMP DRAV";
constexpr auto kStartTimeout = std::chrono::seconds (30);

/** A run of the program with its own home folder and some variables changed or removed. */
class ProgramRun
{
public:
    ProgramRun (const juce::File& home, const std::map<std::string, std::optional<std::string>>& changes)
    {
        std::map<std::string, std::string> variables;
        for (char** entry = environ; *entry != nullptr; ++entry)
        {
            const std::string text (*entry);
            const auto equals = text.find ('=');
            if (equals != std::string::npos)
                variables[text.substr (0, equals)] = text.substr (equals + 1);
        }
        variables["HOME"] = home.getFullPathName().toStdString();
        variables["XDG_CONFIG_HOME"] = home.getChildFile (".config").getFullPathName().toStdString();
        for (const auto& [name, value] : changes)
        {
            if (value)
                variables[name] = *value;
            else
                variables.erase (name);
        }

        std::vector<std::string> texts;
        for (const auto& [name, value] : variables)
            texts.push_back (name + "=" + value);
        std::vector<char*> envp;
        for (auto& text : texts)
            envp.push_back (text.data());
        envp.push_back (nullptr);

        int pipeEnds[2] = { -1, -1 };
        if (pipe2 (pipeEnds, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDERR_FILENO);

        std::string program (kProgram);
        char* argv[] = { program.data(), nullptr };
        if (posix_spawn (&pid, kProgram, &actions, nullptr, argv, envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy (&actions);
        close (pipeEnds[1]);
        output = pipeEnds[0];
    }

    ~ProgramRun()
    {
        if (pid > 0 && ! finished)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
        if (output >= 0)
            close (output);
    }

    bool started() const noexcept { return pid > 0; }

    /** Waits for the program to end; false if it is still running at the deadline. */
    bool waitForExit (std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (! finished)
        {
            drain();
            if (waitpid (pid, &status, WNOHANG) == pid)
                finished = true;
            else if (std::chrono::steady_clock::now() > deadline)
                return false;
            else
                std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }
        drain();
        return true;
    }

    bool isRunning() { return ! finished && waitpid (pid, &status, WNOHANG) == 0; }

    /** How it ended, as a shell reports it: the exit code, or 128 and the signal. */
    int exitStatus() const { return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status); }

    std::string printed; // stdout and stderr together

private:
    void drain()
    {
        pollfd fd { output, POLLIN, 0 };
        char buffer[4096];
        while (poll (&fd, 1, 0) > 0)
        {
            const auto n = read (output, buffer, sizeof (buffer));
            if (n <= 0)
                break;
            printed.append (buffer, static_cast<size_t> (n));
        }
    }

    pid_t pid = -1;
    int output = -1;
    int status = 0;
    bool finished = false;
};

struct TemporaryHome
{
    TemporaryHome() { folder.createDirectory(); }
    ~TemporaryHome() { folder.deleteRecursively(); }

    juce::File folder = juce::File::createTempFile ("zuvo-standalone-home");
};

/** A display number nothing listens on. */
std::string unusedDisplay()
{
    for (int number = 4000;; ++number)
        if (! juce::File ("/tmp/.X11-unix/X" + juce::String (number)).exists())
            return ":" + std::to_string (number);
}

/** What the framework falls back to when DISPLAY is unset; such a test means nothing if it answers. */
bool defaultDisplayAnswers()
{
    if (auto* display = XOpenDisplay (":0"))
    {
        XCloseDisplay (display);
        return true;
    }
    return false;
}

//==============================================================================
/** The display the tests run on, and the program's window on it. */
struct XDisplay
{
    XDisplay()
        : x (XOpenDisplay (nullptr))
    {
        // The framework only looks these up, as made by a window manager; a bare server (as
        // under xvfb-run) has none, and the program would then not know the close request.
        if (x != nullptr)
        {
            protocols = XInternAtom (x, "WM_PROTOCOLS", False);
            deleteWindow = XInternAtom (x, "WM_DELETE_WINDOW", False);
            XSync (x, False);
        }
    }

    ~XDisplay()
    {
        if (x != nullptr)
            XCloseDisplay (x);
    }

    /** A window's title, which the framework writes as UTF-8 (so XFetchName does not read it). */
    std::string name (Window window) const
    {
        Atom type = None;
        int format = 0;
        unsigned long length = 0, remaining = 0;
        unsigned char* data = nullptr;
        std::string result;
        if (XGetWindowProperty (
                x, window, XA_WM_NAME, 0, 256, False, AnyPropertyType, &type, &format, &length, &remaining, &data)
                == Success
            && data != nullptr)
        {
            if (format == 8)
                result.assign (reinterpret_cast<const char*> (data), length);
            XFree (data);
        }
        return result;
    }

    /** The top-level window with this title, or 0. */
    Window find (const char* title) const
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (XQueryTree (x, DefaultRootWindow (x), &root, &parent, &children, &count) != 0)
        {
            for (unsigned i = 0; i < count && found == 0; ++i)
                if (name (children[i]) == title)
                    found = children[i];
            XFree (children);
        }
        return found;
    }

    Window waitFor (const char* title, ProgramRun& run) const
    {
        const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
        while (std::chrono::steady_clock::now() < deadline && run.isRunning())
        {
            if (const auto window = find (title))
                return window;
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }
        return 0;
    }

    XWindowAttributes attributes (Window window) const
    {
        XWindowAttributes result {};
        XGetWindowAttributes (x, window, &result);
        return result;
    }

    /** The window's attributes once it is on screen: it is named before it is mapped and sized. */
    XWindowAttributes shown (Window window, ProgramRun& run) const
    {
        const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
        auto area = attributes (window);
        while (area.map_state != IsViewable && std::chrono::steady_clock::now() < deadline && run.isRunning())
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
            area = attributes (window);
        }
        return area;
    }

    /** Closes the window and waits for the program to end; asked again, as a user would click
        again, should the first request come before the program listens for it. */
    bool closeAndWait (Window window, ProgramRun& run) const
    {
        const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
        while (std::chrono::steady_clock::now() < deadline)
        {
            close (window);
            if (run.waitForExit (std::chrono::milliseconds (500)))
                return true;
        }
        return false;
    }

    /** What a window manager sends when the user closes a window. */
    void close (Window window) const
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long> (deleteWindow);
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent (x, window, False, NoEventMask, &event);
        XFlush (x);
    }

    ::Display* x;
    Atom protocols = None, deleteWindow = None;
};

//==============================================================================
/** The settings file the program reads at start and writes when it quits. */
juce::File settingsFile (const juce::File& home)
{
    return home.getChildFile (".config").getChildFile (juce::String (kWindowTitle) + ".settings");
}

/** A state block holding one parameter's value, as the processor writes one. */
juce::MemoryBlock stateWith (const char* id, double value)
{
    return zuvo::test::stateEnvelope (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZUVOCOMP meterMode=\"1\"><PARAM id=\"" + juce::String (id)
        + "\" value=\"" + juce::String (value) + "\"/></ZUVOCOMP>");
}

/** The state tree saved in the settings file, or null. */
std::unique_ptr<juce::XmlElement> savedState (const juce::File& settings)
{
    const auto properties = juce::parseXML (settings);
    if (properties == nullptr)
        return {};
    juce::MemoryBlock block;
    for (auto* value : properties->getChildWithTagNameIterator ("VALUE"))
        if (value->getStringAttribute ("name") == "filterState")
            block.fromBase64Encoding (value->getStringAttribute ("val"));
    if (block.getSize() <= 8)
        return {};
    return juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8,
                                                   static_cast<int> (block.getSize()) - 8));
}
} // namespace

TEST (Standalone, WithoutADisplayItSaysWhatToUseInsteadAndExitsWithAnError)
{
    struct Case
    {
        const char* name;
        std::optional<std::string> display;
    };
    const Case cases[] = {
        { "DISPLAY unset", std::nullopt },
        { "DISPLAY names no server", unusedDisplay() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        if (! c.display && defaultDisplayAnswers())
        {
            std::cout << "[ SKIPPED  ] " << c.name << ": an X server answers on :0, which the program falls back to\n";
            continue;
        }

        TemporaryHome home;
        ProgramRun run (home.folder, { { "DISPLAY", c.display }, { "WAYLAND_DISPLAY", std::nullopt } });
        ASSERT_TRUE (run.started()) << kProgram;
        ASSERT_TRUE (run.waitForExit (kStartTimeout)) << "still running without a display";

        EXPECT_EQ (run.exitStatus(), 1) << "128 + n is signal n; output: " << run.printed;
        const auto lines = juce::StringArray::fromLines (juce::String (run.printed).trimEnd());
        EXPECT_EQ (lines.size(), 1) << run.printed;
        EXPECT_TRUE (lines[0].contains ("graphical session")) << run.printed;
        EXPECT_TRUE (lines[0].contains ("zuvo-render")) << run.printed;
    }
}

TEST (Standalone, OnADisplayItOpensItsWindowAndKeepsItsStateAcrossRuns)
{
    XDisplay display;
    if (display.x == nullptr)
        GTEST_SKIP() << "no X display";

    TemporaryHome home;
    const auto settings = settingsFile (home.folder);
    settings.getParentDirectory().createDirectory();
    juce::XmlElement properties ("PROPERTIES");
    auto* value = properties.createNewChildElement ("VALUE");
    value->setAttribute ("name", "filterState");
    value->setAttribute ("val", stateWith ("input", 42.5).toBase64Encoding());
    ASSERT_TRUE (properties.writeTo (settings));

    ProgramRun run (home.folder, {});
    ASSERT_TRUE (run.started()) << kProgram;
    const auto window = display.waitFor (kWindowTitle, run);
    ASSERT_NE (window, 0u) << "no window titled " << kWindowTitle << "; exit " << run.exitStatus() << ": "
                           << run.printed;

    const auto area = display.shown (window, run);
    ASSERT_EQ (area.map_state, IsViewable) << "the window never showed";
    EXPECT_GE (area.width, 960) << "the window is smaller than the editor";
    EXPECT_GE (area.height, 420) << "the window is smaller than the editor";

    ASSERT_TRUE (display.closeAndWait (window, run)) << "closing the window did not end the program";
    EXPECT_EQ (run.exitStatus(), 0) << run.printed;

    const auto state = savedState (settings);
    ASSERT_NE (state, nullptr) << "no state saved in " << settings.getFullPathName();
    const auto* input = state->getChildByAttribute ("id", "input");
    ASSERT_NE (input, nullptr);
    EXPECT_NEAR (input->getDoubleAttribute ("value"), 42.5, 1.0e-6) << "the state read at start did not come back";
    EXPECT_EQ (state->getIntAttribute ("meterMode", -1), 1);
}

// The settings file is XML, and the framework's parser can loop for ever on damaged XML: the
// program must still start, with a damaged file moved aside and a damaged audio setup dropped.
TEST (Standalone, ADamagedSettingsFileDoesNotStopItStarting)
{
    XDisplay display;
    if (display.x == nullptr)
        GTEST_SKIP() << "no X display";

    const std::string loop = "<DEVICESETUP><?p?>x</DEVICESETUP>"; // a loop for the framework's parser
    struct Case
    {
        const char* name;
        std::string text;
        bool setAside;
    };
    const Case cases[] = {
        { "the whole file", "<PROPERTIES><VALUE name=\"windowX\" val=\"10\"/><?p?>x</PROPERTIES>", true },
        { "the audio setup inside a good file",
          "<PROPERTIES><VALUE name=\"audioSetup\" val=\""
              + juce::String (loop).replace ("<", "&lt;").replace (">", "&gt;").toStdString() + "\"/></PROPERTIES>",
          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TemporaryHome home;
        const auto settings = settingsFile (home.folder);
        settings.getParentDirectory().createDirectory();
        ASSERT_TRUE (settings.replaceWithText (c.text));

        ProgramRun run (home.folder, {});
        ASSERT_TRUE (run.started()) << kProgram;
        const auto window = display.waitFor (kWindowTitle, run);
        ASSERT_NE (window, 0u) << "no window; exit " << run.exitStatus() << ": " << run.printed;
        ASSERT_TRUE (display.closeAndWait (window, run)) << "closing the window did not end the program";
        EXPECT_EQ (run.exitStatus(), 0) << run.printed;

        const auto aside = settings.getSiblingFile (settings.getFileName() + ".damaged");
        EXPECT_EQ (aside.existsAsFile(), c.setAside) << "the damaged file moved aside";
        if (c.setAside)
        {
            EXPECT_EQ (aside.loadFileAsString().toStdString(), c.text) << "the damaged file kept as it was";
        }
        EXPECT_FALSE (settings.loadFileAsString().contains ("&lt;?p?&gt;")) << "the damaged audio setup saved again";
    }
}

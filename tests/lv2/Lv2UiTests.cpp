// The editor as an LV2 UI: embedded in a host's X11 window at its fixed size, edits reaching the
// host through its write function, host changes moving the controls; no UI, and no crash, for a
// host that cannot give it the instance or a window.

#include "EditorLayout.h"
#include "Lv2Fixture.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace zuvo::test;
using namespace zuvo::test::lv2;

namespace
{
// The UI's URI, used to ask lilv whether the UI's description lists instance access as a required
// feature.
constexpr const char* kUiUri = ZUVO_LV2_URI ":ui";
constexpr uint32_t kRatioPort = 4;

/** The bundle's binary, opened as a host opens a UI's binary. */
struct UiBinary
{
    // Leaves descriptor null if the binary cannot be opened or lacks lv2ui_descriptor; the fixture
    // then fails with dlerror's message. Index 0 asks for the bundle's first UI descriptor.
    UiBinary()
        : library (dlopen (ZUVO_LV2_BINARY, RTLD_NOW | RTLD_LOCAL))
    {
        if (library != nullptr)
            if (auto* entry = reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (library, "lv2ui_descriptor")))
                descriptor = entry (0);
    }

    ~UiBinary()
    {
        if (library != nullptr)
            dlclose (library);
    }

    // Null when dlopen failed, which is why the destructor checks it before closing.
    void* library;
    const LV2UI_Descriptor* descriptor = nullptr;
};

/** What the UI told the host. */
struct HostRecord
{
    // Port and value pairs, in order, for every float control write the UI made.
    std::vector<std::pair<uint32_t, float>> writes;
    // Port and grabbed flag for each gesture start and end the UI reported.
    std::vector<std::pair<uint32_t, bool>> touches;
    // Stays 0 until the UI calls the host's resize feature.
    int width = 0, height = 0;
};

// Records only protocol 0 writes of exactly one float, the control-port case; any other protocol
// or size is dropped, so writes holds control values only.
void write (LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
{
    if (protocol == 0 && size == sizeof (float))
        static_cast<HostRecord*> (controller)->writes.emplace_back (port, *static_cast<const float*> (buffer));
}

struct UiFeatures
{
    // The list holds pointers into store, so store is filled completely before any address is
    // taken; a later push could reallocate it and leave those pointers dangling. The record must
    // outlive the UI, because both callbacks write into it.
    UiFeatures (HostRecord& record, LV2_Handle instance, void* parent)
    {
        resize = { &record,
                   [] (LV2UI_Feature_Handle handle, int width, int height)
                   {
                       static_cast<HostRecord*> (handle)->width = width;
                       static_cast<HostRecord*> (handle)->height = height;
                       return 0;
                   } };
        touch = { &record, [] (LV2UI_Feature_Handle handle, uint32_t port, bool grabbed) {
                     static_cast<HostRecord*> (handle)->touches.emplace_back (port, grabbed);
                 } };

        // The idle interface is announced with no data, meaning the host will call idle; resize
        // and touch point at this object's own members.
        store = { { LV2_UI__idleInterface, nullptr }, { LV2_UI__resize, &resize }, { LV2_UI__touch, &touch } };
        // Instance access and parent are left out when null, which is how the tests play a host
        // that cannot give them.
        if (instance != nullptr)
            store.push_back ({ LV2_INSTANCE_ACCESS_URI, instance });
        if (parent != nullptr)
            store.push_back ({ LV2_UI__parent, parent });
        for (auto& feature : store)
            list.push_back (&feature);
        // LV2 feature arrays end with a null pointer.
        list.push_back (nullptr);
    }

    LV2UI_Resize resize;
    LV2UI_Touch touch;
    std::vector<LV2_Feature> store;
    std::vector<const LV2_Feature*> list;
};

// The controller is the record itself, so write() can cast it back; the bundle path is passed with
// a trailing slash.
LV2UI_Handle open (const UiBinary& binary, HostRecord& record, const UiFeatures& features, LV2UI_Widget& widget)
{
    return binary.descriptor->instantiate (
        binary.descriptor, ZUVO_LV2_URI, ZUVO_LV2_DIR "/", write, &record, &widget, features.list.data());
}

/** The host's UI loop: idle calls at about 60 Hz for the given time. */
void idleFor (const UiBinary& binary, LV2UI_Handle ui, int milliseconds)
{
    // The idle interface comes from the descriptor's extension data; ASSERT_NE in a void function
    // returns early if the UI offers none.
    const auto* idle =
        static_cast<const LV2UI_Idle_Interface*> (binary.descriptor->extension_data (LV2_UI__idleInterface));
    ASSERT_NE (idle, nullptr);
    // 16 ms steps: 500 ms gives 32 idle calls, at elapsed 0, 16, …, 496.
    for (int elapsed = 0; elapsed < milliseconds; elapsed += 16)
    {
        // Idle returning nonzero means the UI asks to be closed; every call here must return 0.
        ASSERT_EQ (idle->idle (ui), 0);
        std::this_thread::sleep_for (std::chrono::milliseconds (16));
    }
}

struct X11Window
{
    // Display stays null without an X server, and the fixture's SetUp then skips the test.
    X11Window()
        : display (XOpenDisplay (nullptr))
    {
        if (display == nullptr)
            return;

        // As a toolkit host does: an error is reported, not fatal. Xlib's own handler would end
        // the process over the framework's queries for atoms that only a window manager makes.
        XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
        // 960 by 420, the same bounds ratioButton gives the layout and the size the UI is expected
        // to request through resize.
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 960, 420, 0, 0, 0);
        XMapWindow (display, window);
        // XSync makes the window exist and be mapped on the server before the UI is given it as
        // its parent.
        XSync (display, False);
    }

    ~X11Window()
    {
        if (display == nullptr)
            return;
        XDestroyWindow (display, window);
        XCloseDisplay (display);
    }

    // The X window id is carried as a pointer, the form the parent feature passes.
    void* parent() const { return reinterpret_cast<void*> (window); }

    /** The pixels of a rectangle of the UI's window, row by row. */
    std::vector<unsigned long> grab (LV2UI_Widget widget, juce::Rectangle<int> area) const
    {
        // Flushes pending drawing requests so the image reflects everything sent so far.
        XSync (display, False);
        // The widget the UI returned is taken as an X window id.
        const auto child = static_cast<Window> (reinterpret_cast<uintptr_t> (widget));
        std::vector<unsigned long> pixels;
        // XGetImage returns null on failure, which leaves the vector empty; the tests assert a
        // non-empty baseline.
        if (auto* image = XGetImage (display,
                                     child,
                                     area.getX(),
                                     area.getY(),
                                     static_cast<unsigned> (area.getWidth()),
                                     static_cast<unsigned> (area.getHeight()),
                                     AllPlanes,
                                     ZPixmap))
        {
            // Row by row, so two grabs of the same area line up index by index in changedPixels.
            for (int y = 0; y < area.getHeight(); ++y)
                for (int x = 0; x < area.getWidth(); ++x)
                    pixels.push_back (XGetPixel (image, x, y));
            XDestroyImage (image);
        }
        return pixels;
    }

    void click (LV2UI_Widget widget, juce::Point<int> where) const
    {
        const auto child = static_cast<Window> (reinterpret_cast<uintptr_t> (widget));
        // A press then a release, sent straight to the UI's window rather than through the
        // pointer.
        for (const int type : { ButtonPress, ButtonRelease })
        {
            XEvent event {};
            event.xbutton.type = type;
            event.xbutton.display = display;
            event.xbutton.window = child;
            event.xbutton.root = DefaultRootWindow (display);
            event.xbutton.x = where.x;
            event.xbutton.y = where.y;
            event.xbutton.same_screen = True;
            event.xbutton.button = Button1;
            // On release the state reports button 1 as held, as it was until that moment.
            event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
            event.xbutton.time = CurrentTime;
            XSendEvent (display, child, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
            XFlush (display);
            std::this_thread::sleep_for (std::chrono::milliseconds (30));
        }
    }

    Display* display;
    // Stays 0 when there is no display; the destructor returns before using it.
    Window window = 0;
};

/** Pixels that differ by more than the framework's anti-aliasing varies with the area repainted. */
int changedPixels (const std::vector<unsigned long>& a, const std::vector<unsigned long>& b)
{
    // -1 for grabs of different sizes, which fails both the "greater than 200" and the "equal to
    // 0" checks.
    if (a.size() != b.size())
        return -1;

    int count = 0;
    // Compares the lowest three bytes of each pixel separately, and counts a pixel once if any
    // byte differs by more than 8. For example, 0x102030 against 0x10202A differs by 6 and is not
    // counted, while 0x10203A against 0x102030 differs by 10 and is.
    for (size_t i = 0; i < a.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs (static_cast<int> ((a[i] >> shift) & 0xff) - static_cast<int> ((b[i] >> shift) & 0xff)) > 8)
            {
                ++count;
                break;
            }
    return count;
}

// The button rectangle comes from the same layout computation for a 960 by 420 editor, so clicks
// and grabs hit where the editor draws. Index must be within ratioButtons; the tests use 0 and 4.
juce::Rectangle<int> ratioButton (int index)
{
    return zuvo::editor::EditorLayout::compute ({ 0, 0, 960, 420 }, 5).ratioButtons[static_cast<size_t> (index)];
}

/** A host with a window on the display and a running stereo instance, for the UI to live in. */
class Lv2EmbeddedUi : public ::testing::Test
{
protected:
    // The skip comes first, so a machine without a display skips instead of failing; the plug-in
    // is activated before any test calls process.
    void SetUp() override
    {
        if (host.display == nullptr)
            GTEST_SKIP() << "no X display";
        ASSERT_NE (binary.descriptor, nullptr) << dlerror();
        ASSERT_TRUE (plugin.isLoaded()) << plugin.error;
        plugin.activate();
    }

    X11Window host;
    UiBinary binary;
    // A two-channel instance at the fixture's rate.
    Plugin plugin { 2, kRate };
};
} // namespace

TEST (Lv2Ui, WithoutTheInstanceOrAWindowTheUiStandsAsideForTheHostsControls)
{
    // The description tells hosts first: without instance access they do not even try. (lilv
    // reads a plug-in's files when it is first asked about it.)
    lilv_node_free (lilv_plugin_get_name (World::get().plugin (2)));
    // Asks for the triple ui, requiredFeature, instanceAccess, then frees each node made for the
    // query.
    auto* world = World::get().world();
    auto* ui = lilv_new_uri (world, kUiUri);
    auto* required = lilv_new_uri (world, LV2_CORE__requiredFeature);
    auto* instanceAccess = lilv_new_uri (world, LV2_INSTANCE_ACCESS_URI);
    EXPECT_TRUE (lilv_world_ask (world, ui, required, instanceAccess));
    lilv_node_free (instanceAccess);
    lilv_node_free (required);
    lilv_node_free (ui);

    // And a host that tries anyway gets no UI, not a crash.
    UiBinary binary;
    ASSERT_NE (binary.descriptor, nullptr) << dlerror();
    Plugin plugin (2, kRate);
    ASSERT_TRUE (plugin.isLoaded()) << plugin.error;

    HostRecord record;
    LV2UI_Widget widget = nullptr;
    // The parent is a dummy non-null value; the UI must refuse for the missing instance before it
    // could use that parent.
    const UiFeatures withoutInstance (record, nullptr, reinterpret_cast<void*> (uintptr_t { 1 }));
    EXPECT_EQ (open (binary, record, withoutInstance, widget), nullptr);
    const UiFeatures withoutWindow (record, plugin.handle(), nullptr);
    EXPECT_EQ (open (binary, record, withoutWindow, widget), nullptr);
    // A host that passes no feature array at all must also get no UI.
    EXPECT_EQ (binary.descriptor->instantiate (
                   binary.descriptor, ZUVO_LV2_URI, ZUVO_LV2_DIR "/", write, &record, &widget, nullptr),
               nullptr);
    // Failed attempts must not have written anything to the host.
    EXPECT_TRUE (record.writes.empty());
}

TEST_F (Lv2EmbeddedUi, TheEditorSitsInTheHostWindowAndTalksToTheHost)
{
    HostRecord record;
    const UiFeatures features (record, plugin.handle(), host.parent());
    LV2UI_Widget widget = nullptr;
    auto* ui = open (binary, record, features, widget);
    ASSERT_NE (ui, nullptr);
    ASSERT_NE (widget, nullptr);
    // The UI requests its fixed size during instantiate, before any idle call.
    EXPECT_EQ (record.width, 960);
    EXPECT_EQ (record.height, 420);

    // Half a second of idle lets the editor paint before the baseline grab.
    idleFor (binary, ui, 500);
    // The bounding rectangle of the first and fifth buttons, the area whose look changes with the
    // ratio.
    const auto area = ratioButton (0).getUnion (ratioButton (4));
    const auto before = host.grab (widget, area);
    ASSERT_FALSE (before.empty());

    // The host moves the ratio to ALL: the buttons show it, and nothing is sent back.
    const float all = 4.0f, first = 0.0f;
    binary.descriptor->port_event (ui, kRatioPort, sizeof (float), 0, &all);
    idleFor (binary, ui, 300);
    // More than 200 changed pixels counts as the buttons showing another selection, well beyond
    // anti-aliasing noise.
    EXPECT_GT (changedPixels (host.grab (widget, area), before), 200) << "the ratio buttons did not follow the host";
    binary.descriptor->port_event (ui, kRatioPort, sizeof (float), 0, &first);
    idleFor (binary, ui, 300);
    // Back at the first ratio, the area must match the baseline exactly, within the tolerance
    // changedPixels allows.
    EXPECT_EQ (changedPixels (host.grab (widget, area), before), 0);
    EXPECT_TRUE (record.writes.empty()) << "the host's own change was sent back to it";

    // Automation the host only puts on the port reaches the editor through the plug-in.
    plugin.control (kRatioPort) = all;
    auto block = programme (2, 0.01);
    plugin.process (block, 256);
    idleFor (binary, ui, 300);
    EXPECT_GT (changedPixels (host.grab (widget, area), before), 200) << "the ratio buttons did not follow the port";
    plugin.control (kRatioPort) = first;
    plugin.process (block, 256);
    idleFor (binary, ui, 300);
    EXPECT_EQ (changedPixels (host.grab (widget, area), before), 0);
    EXPECT_TRUE (record.writes.empty()) << "the host's own change was sent back to it";

    // The user clicks ALL: the host hears of it through its write function, as a gesture.
    host.click (widget, ratioButton (4).getCentre());
    idleFor (binary, ui, 300);
    ASSERT_FALSE (record.writes.empty()) << "the click never reached the host";
    EXPECT_EQ (record.writes.back(), std::make_pair (kRatioPort, all));
    // At least a grab and a release, with the grab first and the release last.
    ASSERT_GE (record.touches.size(), 2u);
    EXPECT_EQ (record.touches.front(), std::make_pair (kRatioPort, true));
    EXPECT_EQ (record.touches.back(), std::make_pair (kRatioPort, false));

    // A second UI on the same instance would share its editor: the host gets none.
    HostRecord secondRecord;
    LV2UI_Widget secondWidget = nullptr;
    // The second open must fail, and the first UI must still idle cleanly afterwards.
    EXPECT_EQ (open (binary, secondRecord, UiFeatures (secondRecord, plugin.handle(), host.parent()), secondWidget),
               nullptr);
    idleFor (binary, ui, 100);

    // The UI is cleaned up while the plug-in still exists, because the fixture's members are
    // destroyed after the test body.
    binary.descriptor->cleanup (ui);
}

TEST_F (Lv2EmbeddedUi, PortValuesSetWhileNoUiWasOpenShowWhenOneOpens)
{
    const auto area = ratioButton (0).getUnion (ratioButton (4));
    // Each UI is opened, painted, grabbed and cleaned up in one call; an open that fails gives an
    // empty grab, which the asserts catch.
    const auto openAndGrab = [&] (HostRecord& record)
    {
        const UiFeatures features (record, plugin.handle(), host.parent());
        LV2UI_Widget widget = nullptr;
        auto* ui = open (binary, record, features, widget);
        std::vector<unsigned long> pixels;
        if (ui != nullptr)
        {
            idleFor (binary, ui, 500);
            pixels = host.grab (widget, area);
            binary.descriptor->cleanup (ui);
        }
        return pixels;
    };

    HostRecord first;
    const auto atFirstRatio = openAndGrab (first);
    ASSERT_FALSE (atFirstRatio.empty());

    // Set while no UI exists; a processed block lets the plug-in take in the new value before the
    // second UI opens.
    plugin.control (kRatioPort) = 4.0f;
    auto block = programme (2, 0.01);
    plugin.process (block, 256);

    HostRecord second;
    const auto atAll = openAndGrab (second);
    ASSERT_FALSE (atAll.empty());
    // The second UI must open showing the new value and must not echo it back.
    EXPECT_GT (changedPixels (atAll, atFirstRatio), 200) << "the ratio buttons opened on the old value";
    EXPECT_TRUE (second.writes.empty()) << "the host's own value was sent back to it";
}

TEST_F (Lv2EmbeddedUi, OpeningAndClosingWhileAudioRunsKeepsTheAudioRight)
{
    std::atomic<bool> running { true };
    std::atomic<int> nonFinite { 0 }, blocks { 0 };
    // The audio thread processes blocks nonstop while UIs open and close on this thread.
    std::thread audio (
        [&]
        {
            auto buffer = programme (2, 0.1);
            while (running)
            {
                plugin.process (buffer, 256);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                        nonFinite += std::isfinite (buffer.getSample (ch, i)) ? 0 : 1;
                ++blocks;
            }
        });

    for (int round = 0; round < 5; ++round)
    {
        HostRecord record;
        const UiFeatures features (record, plugin.handle(), host.parent());
        LV2UI_Widget widget = nullptr;
        auto* ui = open (binary, record, features, widget);
        ASSERT_NE (ui, nullptr);
        // Values 0 to 4, one per round, so each round moves the ratio to a different button.
        const float value = static_cast<float> (round % 5);
        binary.descriptor->port_event (ui, kRatioPort, sizeof (float), 0, &value);
        idleFor (binary, ui, 100);
        binary.descriptor->cleanup (ui);
    }

    // The block count is taken after the last UI is gone; it must still rise during the following
    // 200 ms, which shows the audio thread kept running.
    const int seen = blocks.load();
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    running = false;
    audio.join();

    EXPECT_GT (blocks.load(), seen) << "the audio stopped while the UI came and went";
    EXPECT_EQ (nonFinite.load(), 0);
}

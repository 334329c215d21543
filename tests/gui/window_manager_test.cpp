// Linux: the windows as the window manager and the desktop see them, read from a connection
// of the test's own to the X server, as a window manager reads them: the notice is a modal
// dialog of its owner with the program's icon, every window answers the manager's ping, Escape
// dismisses the notice from whichever window has the keyboard, and a field's caret blinks as
// the desktop's settings manager says.
#include "tests/gui/scenario.hpp"
#include "tests/gui/x_connection.hpp"

#include <FL/Fl.H>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace scenario;
using x_connection::XConnection;
namespace inspect = toolkit::inspect;

const std::string notice_title = "Notice About: Parvix v1.0";

TEST_F(Gui, TheNoticeIsAModalDialogOfTheMainWindowWithTheProgramsIcon) {
    run_with_main_window([] {
        press_about([] {
            XConnection x;
            ASSERT_NE(x.get(), nullptr);
            XSync(x.get(), False);
            const std::optional<::Window> notice = x.window_titled(notice_title);
            const std::optional<::Window> owner =
                x.window_titled(inspect::title(*main_window().root));
            ASSERT_TRUE(notice.has_value());
            ASSERT_TRUE(owner.has_value());
            EXPECT_EQ(x.property(*notice, "_NET_WM_WINDOW_TYPE", XA_ATOM),
                      std::vector<unsigned long>{x.atom("_NET_WM_WINDOW_TYPE_DIALOG")});
            const std::vector<unsigned long> state = x.property(*notice, "_NET_WM_STATE", XA_ATOM);
            EXPECT_NE(std::find(state.begin(), state.end(), x.atom("_NET_WM_STATE_MODAL")),
                      state.end());
            EXPECT_EQ(x.property(*notice, "WM_TRANSIENT_FOR", XA_WINDOW),
                      std::vector<unsigned long>{*owner});
            EXPECT_FALSE(x.property(*notice, "_NET_WM_ICON", XA_CARDINAL).empty());
        });
        close_all_windows();
    });
}

// The manager sends the ping to the window and waits for it to come back on the root window.
TEST_F(Gui, EveryWindowAnswersTheWindowManagersPing) {
    run_with_main_window([] {
        static XConnection x;
        ASSERT_NE(x.get(), nullptr);
        XSelectInput(x.get(), x.root(), SubstructureNotifyMask);
        press_about([] {
            for (const std::string& title :
                 {inspect::title(*main_window().root), inspect::title(*inspect::windows().back()),
                  notice_title}) {
                SCOPED_TRACE(title);
                XSync(x.get(), False);
                const std::optional<::Window> window = x.window_titled(title);
                ASSERT_TRUE(window.has_value());
                const std::vector<unsigned long> protocols =
                    x.property(*window, "WM_PROTOCOLS", XA_ATOM);
                EXPECT_NE(std::find(protocols.begin(), protocols.end(), x.atom("_NET_WM_PING")),
                          protocols.end());
                XEvent ping{};
                ping.xclient.type = ClientMessage;
                ping.xclient.window = *window;
                ping.xclient.message_type = x.atom("WM_PROTOCOLS");
                ping.xclient.format = 32;
                ping.xclient.data.l[0] = static_cast<long>(x.atom("_NET_WM_PING"));
                ping.xclient.data.l[1] = 4242;
                ping.xclient.data.l[2] = static_cast<long>(*window);
                XSendEvent(x.get(), *window, False, NoEventMask, &ping);
                XFlush(x.get());
                // The program answers from its event loop, which runs while the notice waits.
                bool answered = false;
                for (int turn = 0; turn < 100 && !answered; ++turn) {
                    Fl::wait(0.02);
                    XEvent event{};
                    while (!answered &&
                           XCheckTypedWindowEvent(x.get(), x.root(), ClientMessage, &event) != 0) {
                        answered =
                            static_cast<Atom>(event.xclient.data.l[0]) == x.atom("_NET_WM_PING") &&
                            event.xclient.data.l[1] == 4242 &&
                            static_cast<::Window>(event.xclient.data.l[2]) == *window;
                    }
                }
                EXPECT_TRUE(answered);
            }
        });
        close_all_windows();
    });
}

TEST_F(Gui, EscapeDismissesTheNoticeFromWhicheverWindowHasTheKeyboard) {
    for (const bool from_main_window : {true, false}) {
        SCOPED_TRACE(from_main_window ? "the main window" : "the About window");
        run_with_main_window([&] {
            press_about([&] {
                toolkit::Window& window =
                    from_main_window ? *main_window().root : *inspect::windows().back();
                inspect::press_key(window, inspect::Key::escape);
                EXPECT_FALSE(inspect::notice_open());
            });
            EXPECT_EQ(inspect::windows().size(), 2U) << "Escape closes no window";
            close_all_windows();
        });
    }
}

// A settings manager of the test's own, as a desktop runs one: it owns _XSETTINGS_S0 and keeps
// the settings in its window's property, in the convention's little-endian layout.
class SettingsManager {
public:
    explicit SettingsManager(const std::vector<std::pair<std::string, int>>& integers) {
        Display* display = x_.get();
        window_ = XCreateSimpleWindow(display, x_.root(), 0, 0, 1, 1, 0, 0, 0);
        std::string bytes = {0, 0, 0, 0};
        const auto card = [&](std::uint32_t value, int size) {
            for (int i = 0; i < size; ++i)
                bytes += static_cast<char>(value >> (8 * i) & 0xFF);
        };
        card(1, 4); // serial
        card(static_cast<std::uint32_t>(integers.size()), 4);
        for (const auto& [name, value] : integers) {
            bytes += '\0'; // an integer
            bytes += '\0';
            card(static_cast<std::uint32_t>(name.size()), 2);
            bytes += name;
            bytes.append((4 - name.size() % 4) % 4, '\0');
            card(0, 4); // serial of the last change
            card(static_cast<std::uint32_t>(value), 4);
        }
        const Atom settings = x_.atom("_XSETTINGS_SETTINGS");
        XChangeProperty(display, window_, settings, settings, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(bytes.data()),
                        static_cast<int>(bytes.size()));
        XSetSelectionOwner(display, x_.atom("_XSETTINGS_S0"), window_, CurrentTime);
        XSync(display, False);
    }
    ~SettingsManager() {
        XSetSelectionOwner(x_.get(), x_.atom("_XSETTINGS_S0"), None, CurrentTime);
        XDestroyWindow(x_.get(), window_);
        XSync(x_.get(), False);
    }
    SettingsManager(const SettingsManager&) = delete;
    SettingsManager& operator=(const SettingsManager&) = delete;

private:
    XConnection x_;
    ::Window window_ = None;
};

// Whether the caret of the focused Bits field was seen hidden, then shown again, within
// `patience`, sampled as the event loop runs.
bool caret_blinked(std::chrono::milliseconds patience) {
    toolkit::Control& bits = *main_window().BitsTextbox;
    toolkit::give_focus(bits);
    bool hidden = false;
    const auto end = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < end) {
        Fl::wait(0.01);
        if (!inspect::caret_shown(bits)) hidden = true;
        if (hidden && inspect::caret_shown(bits)) return true;
    }
    return false;
}

// The caret blinks as the desktop's settings say: at the rate of Net/CursorBlinkTime, or not
// at all when Net/CursorBlink is 0; without a settings manager, as GTK and Qt do by default.
TEST_F(Gui, TheFieldsCaretBlinksAsTheDesktopSays) {
    struct Row {
        const char* what;
        std::vector<std::pair<std::string, int>> settings;
        bool blinks;
    };
    const std::vector<Row> rows = {
        {"a fast blink", {{"Net/CursorBlink", 1}, {"Net/CursorBlinkTime", 200}}, true},
        {"blinking switched off", {{"Net/CursorBlink", 0}, {"Net/CursorBlinkTime", 200}}, false},
        {"a zero cycle", {{"Net/CursorBlinkTime", 0}}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const SettingsManager manager(row.settings);
        run_with_main_window([&] {
            // A 200 ms cycle blinks well within 3 s, however busy the machine; the default
            // cycle of 1200 ms would too, so the rows without blinking tell the setting was read.
            EXPECT_EQ(caret_blinked(std::chrono::seconds(3)), row.blinks);
            close_all_windows();
        });
    }
    run_with_main_window([] {
        EXPECT_TRUE(caret_blinked(std::chrono::seconds(5))) << "without a settings manager";
        close_all_windows();
    });
}

} // namespace

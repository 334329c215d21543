// Linux on X11: the windows as the window manager and the desktop see them, read from a
// connection of the test's own to the X server, as a window manager reads them. The notice is a
// modal dialog of its owner with the program's icon, every window answers the manager's ping,
// a field's caret blinks as the desktop's settings manager says, and the windows scale with the
// X resources' Xft.dpi. Every check that reaches past the toolkit into X is in this file.
#include "tests/gui/scenario.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace scenario;
namespace inspect = parvix::toolkit::inspect;

// ---- A connection of the test's own to the X server ----------------------------------------
struct CloseDisplay {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

class XConnection {
public:
    XConnection() : display_(XOpenDisplay(nullptr)) {}
    Display* get() const { return display_.get(); }
    ::Window root() const { return DefaultRootWindow(display_.get()); }
    Atom atom(const char* name) const { return XInternAtom(display_.get(), name, False); }

    // A property of 32-bit items (atoms, windows, cardinals).
    std::vector<unsigned long> property(::Window window, const char* name, Atom type) const {
        Atom got_type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long left = 0;
        unsigned char* data = nullptr;
        std::vector<unsigned long> items;
        if (XGetWindowProperty(display_.get(), window, atom(name), 0, 1 << 20, False, type,
                               &got_type, &format, &count, &left, &data) == Success &&
            data != nullptr) {
            if (format == 32) {
                const auto* values = reinterpret_cast<const unsigned long*>(data);
                items.assign(values, values + count);
            }
            XFree(data);
        }
        return items;
    }

    // The interior's width and height.
    std::pair<int, int> size(::Window window) const {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display_.get(), window, &attributes);
        return {attributes.width, attributes.height};
    }

    std::string title(::Window window) const {
        char* name = nullptr;
        std::string text;
        if (XFetchName(display_.get(), window, &name) != 0 && name != nullptr) text = name;
        if (name != nullptr) XFree(name);
        return text;
    }

    // The top-level window with this title, once the window manager manages it; the program's
    // event loop runs meanwhile, as the manager and the program take turns.
    std::optional<::Window> window_titled(const std::string& wanted) const {
        for (int turn = 0; turn < 250; ++turn) {
            XSync(display_.get(), False);
            for (const unsigned long window : property(root(), "_NET_CLIENT_LIST", XA_WINDOW)) {
                if (title(window) == wanted) return window;
            }
            parvix::toolkit::inspect::wait_for_events(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }

private:
    std::unique_ptr<Display, CloseDisplay> display_;
};

// ---- The window manager -----------------------------------------------------------------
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
                    inspect::wait_for_events(std::chrono::milliseconds(20));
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
        // Announced to every client, as a manager of a selection announces itself.
        XEvent manager{};
        manager.xclient.type = ClientMessage;
        manager.xclient.window = x_.root();
        manager.xclient.message_type = x_.atom("MANAGER");
        manager.xclient.format = 32;
        manager.xclient.data.l[0] = CurrentTime;
        manager.xclient.data.l[1] = static_cast<long>(x_.atom("_XSETTINGS_S0"));
        manager.xclient.data.l[2] = static_cast<long>(window_);
        XSendEvent(display, x_.root(), False, StructureNotifyMask, &manager);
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

// Whether the caret of the focused Bits field was seen shown, hidden, then shown again, within
// `patience`, sampled as the event loop runs.
bool caret_blinked(std::chrono::milliseconds patience) {
    parvix::toolkit::Control& bits = *main_window().BitsTextbox;
    parvix::toolkit::give_focus(bits);
    // The caret shows once the window has the keyboard, which the window manager gives it when
    // it has mapped the window; only then can it be seen blinking.
    bool shown = false;
    bool hidden = false;
    const auto end = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < end) {
        inspect::wait_for_events(std::chrono::milliseconds(10));
        if (inspect::caret_shown(bits)) shown = true;
        if (shown && !inspect::caret_shown(bits)) hidden = true;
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
    // First without one: GTK keeps the last settings of a manager that has gone away.
    run_with_main_window([] {
        EXPECT_TRUE(caret_blinked(std::chrono::seconds(5))) << "without a settings manager";
        close_all_windows();
    });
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
}

// ---- The screen's DPI -------------------------------------------------------------------
// The X resources of the test's X server, as xrdb sets them: the root window's
// RESOURCE_MANAGER property. What was there before comes back at the end.
class XResources {
public:
    explicit XResources(const std::string& resources) : display_(XOpenDisplay(nullptr)) {
        if (display_ == nullptr) throw std::runtime_error("cannot open the X display");
        root_ = DefaultRootWindow(display_);
        Atom type = None;
        int format = 0;
        unsigned long length = 0;
        unsigned long left = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, root_, XA_RESOURCE_MANAGER, 0, 1 << 20, False, XA_STRING,
                               &type, &format, &length, &left, &data) == Success &&
            data != nullptr) {
            before_ = std::string(reinterpret_cast<const char*>(data), length);
            XFree(data);
        }
        set(resources);
    }
    ~XResources() {
        if (before_) {
            set(*before_);
        } else {
            XDeleteProperty(display_, root_, XA_RESOURCE_MANAGER);
        }
        XSync(display_, False);
        XCloseDisplay(display_);
    }
    XResources(const XResources&) = delete;
    XResources& operator=(const XResources&) = delete;

private:
    void set(const std::string& resources) {
        XChangeProperty(display_, root_, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(resources.data()),
                        static_cast<int>(resources.size()));
        XSync(display_, False);
    }

    Display* display_;
    Window root_ = 0;
    std::optional<std::string> before_;
};

// Runs `during(scale)` while the About window and its notice are open, at 96, 144 and 192 DPI
// in turn, `scale` being what the windows grow by from 96 DPI.
void with_about_at_each_xft_dpi(const std::function<void(double scale)>& during) {
    for (const auto& [resources, scale] :
         {std::pair{"Xft.dpi:\t96\n", 1.0}, {"Xft.dpi:\t144\n", 1.5}, {"Xft.dpi:\t192\n", 2.0}}) {
        SCOPED_TRACE(resources);
        const XResources set(resources);
        run_with_main_window([&] {
            press_about([&] { during(scale); });
            close_all_windows();
        });
    }
}

// The notice grows with the screen as the windows do: its margins, symbol, text width and
// button, so that at 144 and 192 DPI its text is not squeezed into a tall strip.
TEST_F(Gui, TheNoticeScalesWithXftDpi) {
    with_about_at_each_xft_dpi([](double scale) {
        const XConnection x;
        const auto window = x.window_titled(inspect::notice_title());
        ASSERT_TRUE(window.has_value());
        const auto size = x.size(*window);
        // Three margins, the symbol and the width at which the text wraps.
        EXPECT_EQ(size.first, static_cast<int>(std::lround((3 * 10 + 50 + 400) * scale)));
        EXPECT_LT(size.second, size.first);
    });
}

TEST_F(Gui, TheMainWindowScalesWithXftDpiAndHoldsItsControls) {
    struct Row {
        const char* resources;
        double scale;
    };
    const Row rows[] = {
        {"", 1.0}, // none set: 96 DPI
        {"Xft.dpi:\t96\n", 1.0},
        {"Xft.dpi:\t72\n", 1.0}, // below 96: no smaller than at 96
        {"Xcursor.size:\t24\nXft.dpi:\t144\n", 1.5},
        {"Xft.dpi:\t192\nXft.antialias:\t1\n", 2.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(std::string(row.resources)));
        const XResources resources(row.resources);
        run_with_main_window([&] {
            const auto scaled = [&](int pixels) {
                return static_cast<int>(std::lround(pixels * row.scale));
            };
            const inspect::Geometry interior = inspect::interior(*main_window().root);
            EXPECT_EQ(interior.width, scaled(162));
            EXPECT_EQ(interior.height, scaled(521));
            const std::vector<parvix::toolkit::Control*> controls =
                inspect::controls(*main_window().root);
            ASSERT_EQ(controls.size(), 20u);
            // The fields, the widest controls, end 15 pixels short of the right edge at 96 DPI
            // on Windows; here too they must end inside it.
            const std::vector<std::pair<int, int>> places = {
                {45, 446}, {28, 466}, {10, 486}, {45, 5},   {109, 5},  {43, 305}, {46, 334},
                {51, 363}, {50, 393}, {60, 422}, {15, 10},  {15, 36},  {15, 70},  {15, 96},
                {15, 130}, {15, 156}, {15, 190}, {15, 215}, {15, 250}, {15, 270}};
            for (std::size_t i = 0; i < controls.size(); ++i) {
                const inspect::ControlInfo info = inspect::info(*controls[i]);
                SCOPED_TRACE("\"" + info.text + "\"");
                EXPECT_EQ(info.geometry.x, scaled(places[i].first));
                EXPECT_EQ(info.geometry.y, scaled(places[i].second));
                EXPECT_LE(info.geometry.x + info.geometry.width, interior.width);
                EXPECT_LE(info.geometry.y + info.geometry.height, interior.height);
                if (info.kind == parvix::toolkit::Kind::field) {
                    EXPECT_EQ(info.border, scaled(5));
                }
            }
            // Text grows with the layout: a field is as tall as its scaled border and padding
            // and a line of the scaled 12-pixel font.
            const int field_height = inspect::info(*main_window().BitsTextbox).geometry.height;
            EXPECT_GE(field_height, scaled(12) + 2 * scaled(5));
            EXPECT_LE(field_height, scaled(12) + 2 * scaled(5) + scaled(6));
            close_all_windows();
        });
    }
}

// The About window at each Xft.dpi holds its whole text.
TEST_F(Gui, AtEveryXftDpiTheAboutWindowHoldsItsWholeText) {
    with_about_at_each_xft_dpi([](double scale) {
        const std::vector<parvix::toolkit::Window*> windows = inspect::windows();
        ASSERT_EQ(windows.size(), 2u);
        parvix::toolkit::Window& about = *windows[1];
        expect_about_holds_its_whole_text(about, scale);
    });
}

} // namespace

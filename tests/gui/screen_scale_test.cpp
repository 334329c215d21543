// Linux: the main window scaled for the screen by the X resources' Xft.dpi, as desktops set it
// for high-density screens, and its controls inside it at every scale.
#include "tests/gui/scenario.hpp"
#include "tests/gui/x_connection.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <cmath>
#include <optional>

namespace {

using namespace scenario;
namespace inspect = toolkit::inspect;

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

// The notice grows with the screen as the windows do: its margins, symbol, text width and
// button, so that at 144 and 192 DPI its text is not squeezed into a tall strip.
TEST_F(Gui, TheNoticeScalesWithXftDpi) {
    for (const auto& [resources, scale] :
         {std::pair{"Xft.dpi:\t96\n", 1.0}, {"Xft.dpi:\t144\n", 1.5}, {"Xft.dpi:\t192\n", 2.0}}) {
        SCOPED_TRACE(resources);
        const XResources set(resources);
        run_with_main_window([&] {
            press_about([&] {
                const x_connection::XConnection x;
                const auto window = x.window_titled(inspect::notice_title());
                ASSERT_TRUE(window.has_value());
                const auto size = x.size(*window);
                // Three margins, the symbol and the width at which the text wraps.
                EXPECT_EQ(size.first, static_cast<int>(std::lround((3 * 10 + 50 + 400) * scale)));
                EXPECT_LT(size.second, size.first);
            });
            close_all_windows();
        });
    }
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
            const std::vector<toolkit::Control*> controls = inspect::controls(*main_window().root);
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
                if (info.kind == toolkit::Kind::field) {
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
    for (const auto& [resources, scale] :
         {std::pair{"Xft.dpi:\t96\n", 1.0}, {"Xft.dpi:\t144\n", 1.5}, {"Xft.dpi:\t192\n", 2.0}}) {
        SCOPED_TRACE(resources);
        const XResources set(resources);
        run_with_main_window([&] {
            press_about([&] {
                const std::vector<toolkit::Window*> windows = inspect::windows();
                ASSERT_EQ(windows.size(), 2u);
                toolkit::Window& about = *windows[1];
                expect_about_holds_its_whole_text(about, scale);
            });
            close_all_windows();
        });
    }
}

} // namespace

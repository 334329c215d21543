// The FLTK shapes behind toolkit::Window and toolkit::Control, shared by toolkit.cpp and
// inspect.cpp. Nothing outside toolkit/fltk/ includes this.
#pragma once

#include "toolkit/toolkit.hpp"

#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Widget.H>
#include <memory>
#include <string>
#include <vector>

namespace toolkit {

struct Control {
    ControlArgs args;
    Fl_Widget* widget = nullptr; // a child of the window's widget, which owns it
};

// A top-level window of the program. Closing it hides it and deletes it, with its controls,
// on the next turn of the event loop.
struct Window final : Fl_Double_Window {
    explicit Window(const WindowArgs& window_args);
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Swallows input while a notice owned by this window is up.
    int handle(int event) override;

    WindowArgs args;
    std::vector<std::unique_ptr<Control>> controls;
    int notices_up = 0;
};

namespace fltk {

// The label type of every text the layer shows: drawn as it is, so that '@' starts no symbol.
// Registered before the first window is made.
inline constexpr Fl_Labeltype plain_label = FL_FREE_LABELTYPE;

// Open top-level windows of the program in order of creation; notice boxes are not among them.
std::vector<Window*>& open_windows();

// The notice box that waits for dismissal, if any.
struct Notice final : Fl_Double_Window {
    Notice(Window& owner, std::string_view title, std::string_view message);

    Window& owner;
    std::string message;
    Fl_Widget* dismiss_button = nullptr;
};
Notice* current_notice();

// The FLTK font for a toolkit font; FL_HELVETICA where the family is unknown.
int font_number(const Font& font);
std::string font_family(int font_number);

Colour colour_of(unsigned fl_colour);

// The layout's scale for the screen (Xft.dpi / 96, at least 1), taken when the last window
// was made, and pixels at 96 DPI in that scale.
extern double layout_scale;
int scaled(int pixels);

} // namespace fltk
} // namespace toolkit

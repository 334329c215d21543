// What tests read back from the FLTK windows, and the clicks and keys they send through FLTK's
// own event dispatch (Fl::handle), as the X server's events would arrive.
#include "toolkit/inspect.hpp"
#include "toolkit/fltk/backend.hpp"
#include "toolkit/report.hpp"

#include <FL/Fl.H>
#include <FL/Fl_Input.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <memory>
#include <stdexcept>

namespace toolkit::inspect {
namespace {

Window& mutable_window(const Window& window) { return const_cast<Window&>(window); }

void require_shown(const Window& window) {
    if (!mutable_window(window).shown()) throw std::logic_error("the window has not been shown");
}

// A press and release of mouse button 1 at the middle of `target`, as a click there.
void click(Fl_Window& window, const Fl_Widget& target) {
    const int x = target.x() + target.w() / 2;
    const int y = target.y() + target.h() / 2;
    Fl::e_x = x;
    Fl::e_y = y;
    Fl::e_x_root = window.x() + x;
    Fl::e_y_root = window.y() + y;
    Fl::e_keysym = FL_Button + FL_LEFT_MOUSE;
    Fl::e_clicks = 0;
    Fl::e_is_click = 1;
    Fl::e_state = FL_BUTTON1;
    Fl::handle(FL_PUSH, &window);
    Fl::e_x = x;
    Fl::e_y = y;
    Fl::e_keysym = FL_Button + FL_LEFT_MOUSE;
    Fl::e_state = 0;
    Fl::handle(FL_RELEASE, &window);
}

void run_step(void* data) {
    std::unique_ptr<std::function<void()>> step(static_cast<std::function<void()>*>(data));
    report::run_guarded("a test step", *step);
}

} // namespace

std::vector<Window*> windows() { return fltk::open_windows(); }

std::string title(const Window& window) {
    const char* label = window.label();
    return label != nullptr ? label : "";
}

Geometry interior(const Window& window) { return {window.x(), window.y(), window.w(), window.h()}; }

// As the window manager is told: the size hints of the X window.
bool resizable(const Window& window) {
    require_shown(window);
    XSizeHints hints{};
    long supplied = 0;
    if (XGetWMNormalHints(fl_display, fl_xid(&window), &hints, &supplied) == 0) return true;
    const bool fixed = (hints.flags & PMinSize) != 0 && (hints.flags & PMaxSize) != 0 &&
                       hints.min_width == hints.max_width && hints.min_height == hints.max_height;
    return !fixed;
}

Colour background(const Window& window) { return fltk::colour_of(window.color()); }

// As the window manager is told: the _NET_WM_ICON property of the X window.
bool has_icon(const Window& window) {
    require_shown(window);
    const Atom icon = XInternAtom(fl_display, "_NET_WM_ICON", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(fl_display, fl_xid(&window), icon, 0, 1, False,
                                          AnyPropertyType, &type, &format, &items, &left, &data);
    if (data != nullptr) XFree(data);
    return status == Success && items > 0;
}

bool accepts_input(const Window& window) { return window.notices_up == 0; }

std::vector<Control*> controls(const Window& window) {
    std::vector<Control*> result;
    for (const auto& control : window.controls) result.push_back(control.get());
    return result;
}

ControlInfo info(const Control& control) {
    Fl_Widget& widget = *control.widget;
    const ControlArgs& args = control.args;
    ControlInfo result;
    result.kind = args.kind;
    result.geometry = {widget.x(), widget.y(), widget.w(), widget.h()};
    result.takes_focus = widget.visible_focus() != 0;
    switch (args.kind) {
    case Kind::label:
        result.text = widget.label() != nullptr ? widget.label() : "";
        if (args.foreground) result.foreground = fltk::colour_of(widget.labelcolor());
        if (args.background) result.background = fltk::colour_of(widget.color());
        if (args.font) result.font = Font{fltk::font_family(widget.labelfont()), widget.labelsize()};
        break;
    case Kind::button:
        result.text = widget.label() != nullptr ? widget.label() : "";
        if (args.background) result.background = fltk::colour_of(widget.color());
        break;
    case Kind::field:
        result.text = text_of(control);
        result.border = Fl::box_dx(widget.box());
        break;
    }
    return result;
}

void press(Control& control) { click(*control.widget->window(), *control.widget); }

void type(Control& field, std::string_view text) {
    auto& input = dynamic_cast<Fl_Input&>(*field.widget);
    input.position(input.size());
    input.insert(text.data(), static_cast<int>(text.size()));
}

void close(Window& window) { Fl::handle(FL_CLOSE, &window); }

void press_key(Window& window, Key key) {
    // The window gets the keyboard first, as when the pointer moves into it.
    if (Fl::focus() == nullptr || !window.contains(Fl::focus())) Fl::handle(FL_FOCUS, &window);
    static char tab[] = "\t";
    static char enter[] = "\r";
    static char escape[] = "\033";
    switch (key) {
    case Key::tab: Fl::e_keysym = FL_Tab; Fl::e_text = tab; break;
    case Key::enter: Fl::e_keysym = FL_Enter; Fl::e_text = enter; break;
    case Key::escape: Fl::e_keysym = FL_Escape; Fl::e_text = escape; break;
    }
    Fl::e_length = 1;
    Fl::e_state = 0;
    Fl::handle(FL_KEYBOARD, &window);
}

Control* focused(const Window& window) {
    for (const auto& control : window.controls) {
        if (control->widget == Fl::focus()) return control.get();
    }
    return nullptr;
}

bool notice_open() {
    return fltk::current_notice() != nullptr && fltk::current_notice()->shown() != 0;
}

std::string notice_title() {
    if (!notice_open()) throw std::logic_error("no notice is up");
    return fltk::current_notice()->label();
}

std::string notice_message() {
    if (!notice_open()) throw std::logic_error("no notice is up");
    return fltk::current_notice()->message;
}

void dismiss_notice() {
    if (!notice_open()) throw std::logic_error("no notice is up");
    fltk::Notice& notice = *fltk::current_notice();
    click(notice, *notice.dismiss_button);
}

void later(std::function<void()> step) {
    Fl::add_timeout(0.0, run_step, new std::function<void()>(std::move(step)));
}

void after(std::chrono::milliseconds delay, std::function<void()> step) {
    const double seconds = std::chrono::duration<double>(delay).count();
    Fl::add_timeout(seconds, run_step, new std::function<void()>(std::move(step)));
}

} // namespace toolkit::inspect

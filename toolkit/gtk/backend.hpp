// The GTK 3 shapes behind parvix::toolkit::Window and parvix::toolkit::Control, shared by the
// backend's files and inspect.cpp. Nothing outside toolkit/gtk/ includes this.
#pragma once

#include "toolkit/toolkit.hpp"

#include <gtk/gtk.h>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace parvix::toolkit {

struct Window;

struct Control {
    ControlArgs args;
    Window* window = nullptr;
    GtkWidget* widget = nullptr; // what takes the focus and the clicks; a child of the fixed
    GtkWidget* label = nullptr;  // a label's GtkLabel, inside `widget` (a GtkEventBox); for a
                                 // field, the GtkLabel of its caption once it is tied to it
};

// A top-level window of the program: a GtkWindow holding one GtkFixed. Closing it destroys the
// GtkWindow at once and this object, with its controls, on a later turn of the loop.
struct Window {
    WindowArgs args;
    GtkWidget* widget = nullptr; // the GtkWindow
    GtkWidget* fixed = nullptr;
    GtkWindowGroup* group = nullptr; // its own, so that its notice holds only this window
    double scale = 1.0;              // the layout's scale when it was made
    std::vector<std::unique_ptr<Control>> controls;
    std::vector<GdkPixbuf*> icons; // owned references
    int notices_up = 0;
    bool closed = false;

    Window() = default;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
};

namespace gtk {

// Open top-level windows of the program in order of creation; notice boxes are not among them.
std::vector<Window*>& open_windows();

// Every event of the program passes here before GTK handles it (gtk_main_do_event): a key
// press or a click ends the hint, Escape dismisses the notice that waits from whichever window
// has the keyboard, and a click on a window that waits for its notice raises the notice.
// The tests' synthesised events come in here too.
void dispatch(GdkEvent* event);

// The notice box that waits for dismissal, if any (notice.cpp).
struct Notice {
    Window* owner = nullptr;
    std::string title;
    std::string message;
    GtkWidget* widget = nullptr; // the GtkWindow
    GtkWidget* dismiss_button = nullptr;
    GMainLoop* loop = nullptr; // runs until it is dismissed
    bool dismissed = false;
};
Notice* current_notice();
// How many of the program's own nested loops run now (a notice waiting for dismissal).
extern int own_loops;
void dismiss(Notice& notice);

// The hint while it shows (hint.cpp), and the control it is beside.
GtkWidget* hint_window();
const std::string& hint_text();
const Control* hint_control();
int warnings_sounded();

// Whether quit_event_loop() has been asked; then every window that is left closes.
bool quitting();
void close_windows_left();

// Runs the control's command, reporting a failure on standard error and beside the control.
void run_command(const Control& control);

// The class of the one application-wide style rule that sets `declarations` ("color: #FF0000;")
// for the nodes `node` ("label", "button", "window"), added to the provider the first time it
// is asked for. Classes name looks, never widgets. The rule takes effect at the next
// apply_styles(), which show() and whatever measures a widget call first.
std::string style_class(std::string_view node, const std::string& declarations);
void add_style(GtkWidget* widget, std::string_view node, const std::string& declarations);
void apply_styles();

// The icon file's pictures as pixbufs (new references); empty when it yields none, said once
// on standard error when `say_why`.
std::vector<GdkPixbuf*> icon_pixbufs(const std::string& icon_file, bool say_why);

// The layout's scale for the screen, taken when the last window was made, and pixels at 96 DPI
// in that scale.
extern double layout_scale;
int scaled(int pixels);

// The CSS font of "Helvetica", "Courier" or "Times": the desktop's sans, mono or serif face.
std::string css_font(const Font& font, int pixels);

} // namespace gtk
} // namespace parvix::toolkit

// The FLTK shapes behind parvix::toolkit::Window and parvix::toolkit::Control, shared by
// toolkit.cpp and inspect.cpp. Nothing outside toolkit/fltk/ includes this.
#pragma once

#include "toolkit/toolkit.hpp"

#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Widget.H>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace parvix::toolkit {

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
    bool took_return();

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

// An entry field (field.cpp): FLTK's one-line input, with the context menu that a desktop's
// text fields have (mouse button 3, the Menu key, Shift+F10).
class Field final : public Fl_Input {
public:
    Field(int x, int y, int w, int h);
    ~Field() override;
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    int handle(int event) override;

    // Puts a text in, as the program does; the user's last change can no longer be undone.
    void put(std::string_view text);

    // The x in the window of the boundary before byte `at` of the text as it is shown.
    int x_of(int at);

    // Whether the caret shows now; while the field has the focus it blinks at the desktop's
    // rate, and shows steadily while the user types or clicks.
    bool caret_shown() const { return caret_on_; }

private:
    static void blink(void* field);
    void start_blinking();
    void stop_blinking();
    bool caret_on_ = true;
    Fl_Color caret_colour_ = FL_BLACK;

    int handle_as_given(int event); // the event as FLTK delivered it, pastes made safe
    void show_context_menu(int x, int y);
    void act_on(int command);
};

// The items of a field's context menu while it is up, else null.
const Fl_Menu_Item* open_field_menu();

// Sets the window's icons from the icon file; throws IconFileError where it yields no image.
void set_icons_from(Fl_Window& window, const std::string& icon_file);

// Tells the window manager that the shown window answers its ping (_NET_WM_PING).
void answer_pings(Fl_Window& window);

// Runs the control's command, reporting a failure on standard error and beside the control.
void run_command(const Control& control);

// The hint while it shows (hint.cpp), and the control it is beside.
Fl_Window* hint_window();
const Control* hint_control();
int warnings_sounded();

// The full cycle of the caret's blinking in milliseconds, as the desktop's settings manager
// says (XSETTINGS Net/CursorBlink and Net/CursorBlinkTime), or nothing where the caret does
// not blink; 1200 without a manager.
std::optional<int> caret_blink_cycle_ms();

// The FLTK font for a toolkit font; FL_HELVETICA where the family is unknown.
int font_number(const Font& font);
std::string font_family(int font_number);

Colour colour_of(unsigned fl_colour);

// The layout's scale for the screen (Xft.dpi / 96, at least 1), taken when the last window
// was made, and pixels at 96 DPI in that scale.
extern double layout_scale;
int scaled(int pixels);

} // namespace fltk
} // namespace parvix::toolkit

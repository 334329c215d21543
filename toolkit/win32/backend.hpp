// The Win32 backend's own view of windows and controls, shared by its source files and by
// inspect.cpp. Nothing outside toolkit/win32 includes it.
#pragma once

#include "toolkit/report.hpp"
#include "toolkit/toolkit.hpp"
#include "toolkit/win32/win32.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace parvix::toolkit::win32 {

struct DeleteGdiObject {
    void operator()(void* object) const { DeleteObject(static_cast<HGDIOBJ>(object)); }
};
struct DestroyIconHandle {
    void operator()(HICON icon) const { DestroyIcon(icon); }
};

using Brush = std::unique_ptr<std::remove_pointer_t<HBRUSH>, DeleteGdiObject>;
using FontHandle = std::unique_ptr<std::remove_pointer_t<HFONT>, DeleteGdiObject>;
using Icon = std::unique_ptr<std::remove_pointer_t<HICON>, DestroyIconHandle>;

COLORREF colour_ref(Colour colour);
Brush solid_brush(Colour colour);

// Pixels at 96 DPI to pixels at `dpi`.
int scaled(int pixels, UINT dpi);

// Whether the user has asked for high contrast, in which the windows take the system's
// colours instead of their own.
bool high_contrast_on();

// Registers a window class of this program once: unless a class of that name is registered
// already, fills in the size and the module and registers it. Returns the class's atom. A
// class that cannot be registered throws std::runtime_error with the name and the reason.
ATOM register_window_class(WNDCLASSEXW description);

// No exception leaves a window procedure: every window class's procedure is registered
// through this. What the procedure throws ends as one line on standard error, and the
// message gets the default handling instead.
template <LRESULT (*Procedure)(HWND, UINT, WPARAM, LPARAM)>
LRESULT CALLBACK guarded(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    LRESULT result = 0;
    if (report::run_guarded("a window message",
                            [&] { result = Procedure(hwnd, message, wparam, lparam); })) {
        return result;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

} // namespace parvix::toolkit::win32

namespace parvix::toolkit {

struct Control {
    Window& window;
    ControlArgs args;
    HWND hwnd = nullptr;     // the STATIC, BUTTON or field; null once the window is gone
    win32::Brush background; // label background, button face
    HFONT font = nullptr;    // owned by the window
    RECT place{};            // its window, in the window's interior
    RECT frame{};            // field: the border's outer edge, in the window's interior
    int border = 0;          // field: the border's width in pixels at the window's DPI
};

struct Window {
    WindowArgs args;
    HWND hwnd = nullptr; // null once the window has been destroyed
    UINT dpi = USER_DEFAULT_SCREEN_DPI;
    win32::Brush background;
    win32::Icon big_icon;
    win32::Icon small_icon;
    win32::FontHandle default_font;
    std::vector<std::pair<Font, win32::FontHandle>> fonts; // those the controls asked for
    std::vector<std::unique_ptr<Control>> controls;        // in creation order
    std::vector<Control*> stacking; // the controls from the top of the stacking order down
    HWND focus = nullptr;           // the control that had the focus when the window lost it
    bool high_contrast = false;     // as the system said when the colours last changed
    bool icon_from_file = false;    // the icons came from the icon file, not the executable
};

} // namespace parvix::toolkit

namespace parvix::toolkit::win32 {

// Every window the program has created, in order, open or not: the program may keep
// references to closed windows and their controls, so none is ever freed.
const std::vector<std::unique_ptr<Window>>& all_windows();

// The toolkit window an HWND belongs to (the window itself or one of its controls).
Window* window_of(HWND hwnd);
Control* control_of(HWND hwnd);

// The window's default font, or the font asked for at the window's DPI.
HFONT font_for(Window& window, const std::optional<Font>& font);

// Gives the control its font, natural size and position for the window's DPI.
void lay_out(Control& control);

// The entry fields' window class (field.cpp), registered on first use: one line of text of any
// length.
const wchar_t* field_class();
// A field's text in UTF-8, read and replaced without a UTF-16 copy on the way: the field
// keeps ASCII as it comes, and converts anything else straight from and into the storage it
// keeps. A lent ASCII text is shown where it lies, and read_field_text() hands the field's
// ASCII text over where it lies.
std::string field_text(HWND field);
void read_field_text(HWND field, const std::function<void(std::string_view)>& read);
void set_field_text(HWND field, std::string_view text);
void lend_field_text(HWND field, std::shared_ptr<const std::string> text, Characters characters);

// The two ends of a field's selection, in UTF-16 units: the caret moves, the anchor stays.
struct FieldSelection {
    std::size_t anchor = 0;
    std::size_t caret = 0;
};
FieldSelection field_selection(HWND field);

// How many of the characters that show in a field are drawn as the box that stands for a glyph
// no font has: those that the font the field draws them in lacks (its own, or the installed
// font it falls back to) and that GDI, with the fonts it links to that one, draws as the field
// font's own mark for a missing glyph.
int field_unknown_glyphs(HWND field);

// The context menu of a field while it is up, else null.
HMENU open_field_menu();

// WM_GETOBJECT for a field (accessibility.cpp): the system's accessible object for an edit
// control, named after the field's caption. The libraries it needs are loaded on the first
// request, so a program that no screen reader looks at never loads them.
LRESULT accessible_field(HWND field, WPARAM flags, LPARAM object) noexcept;

// When a field goes: what accessible_field() left on it.
void forget_accessible_field(HWND field) noexcept;

// Paints the fields' borders; the window procedure's WM_PAINT.
void paint_field_borders(const Window& window, HDC dc);
void draw_button(const Control& button, const DRAWITEMSTRUCT& item);

// Runs the control's command; whatever it throws ends as one line on standard error.
void run_command(const Control& control) noexcept;

// What the event loop does with a message before dispatching it: a key press or a click ends
// the hint; Return presses the focused button, or in a field the button that reads it; the
// dialog manager moves the focus on Tab, Shift+Tab and the arrow keys between buttons. True
// when that took (and dispatched) the message.
bool took_key(const MSG& message);

// Controls are stacked in the window's reading order (controls.cpp).
void place_in_reading_order(Control& control);

// The hint while it shows (hint.cpp): its tooltip window and the control it is beside.
HWND hint_window();
const Control* hint_control();
// How often the warning has sounded, for the tests.
int warnings_sounded();

} // namespace parvix::toolkit::win32

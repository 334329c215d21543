// What the tests need to drive the real windows from inside the process and to read back
// what a user would see. Both backends implement it; only tests include it.
#pragma once

#include "toolkit/toolkit.hpp"

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace parvix::toolkit::inspect {

struct Geometry {
    int x = 0; // interior of the window for controls; the screen for windows
    int y = 0;
    int width = 0;
    int height = 0;
};

struct ControlInfo {
    Kind kind = Kind::label;
    std::string text;                 // for a field, its current text
    std::optional<Colour> foreground; // as set; absent where the default is used
    std::optional<Colour> background;
    std::optional<Font> font;
    Geometry geometry;   // as placed on the screen, in pixels
    int border = 0;      // fields
    std::string caption; // fields: the name screen readers are given
    bool takes_focus = false;
};

// Open top-level windows, in order of creation. A notice box is not among them.
std::vector<Window*> windows();

std::string title(const Window& window);
Geometry interior(const Window& window);
bool resizable(const Window& window);
Colour background(const Window& window);
bool has_icon(const Window& window);
bool accepts_input(const Window& window); // false while a notice it owns is up

std::vector<Control*> controls(const Window& window); // in creation order
ControlInfo info(const Control& control);

// Acting as a user would, through the toolkit's own event handling.
void press(Control& control); // a click on a button or a label
// The pointer comes to rest on the middle of a control, as it does before a user clicks there;
// a press() of the same control that follows clicks where it rests.
void point_at(Control& control);
void type(Control& field, std::string_view text); // appended at the end of the field's text
void close(Window& window);                       // the close box of the window frame

// The keyboard: a key pressed while `window` has it, with the modifier keys held down, and
// the control that keyboard focus is on (nullptr when none of the window's controls has it).
// Letters stand for the keys that carry them, used with Ctrl.
enum class Key {
    tab,
    enter,
    escape,
    left,
    right,
    home,
    end,
    backspace,
    delete_,
    insert,
    f10,
    menu,
    a,
    c,
    v,
    x,
    z
};
enum Modifiers : unsigned { no_modifiers = 0, shift = 1, control = 2, alt = 4 };
void press_key(Window& window, Key key, unsigned modifiers = no_modifiers);
Control* focused(const Window& window);

// An entry field's selection: byte offsets into its UTF-8 text. The caret is the end that
// moves with Shift; the selection is empty when the two are equal.
struct Selection {
    std::size_t anchor = 0;
    std::size_t caret = 0;

    friend bool operator==(Selection, Selection) = default;
};
Selection selection(const Control& field);
// Gives the field the keyboard focus and the selection, as the program would set them.
void select(Control& field, Selection selection);

// Characters typed on the keyboard into the field that has the focus, at its caret.
void key_in(Control& field, std::string_view text);

// A double click of mouse button 1 on the character that starts at byte `at`.
void double_click(Control& field, std::size_t at);

// The context menu of an entry field. open_context_menu() clicks mouse button 3 on the field
// and returns when the menu has closed; `while_open` runs while it is up, and must choose an
// item or dismiss the menu. Labels are as shown, without the underlined letter's mark.
struct MenuItem {
    std::string label;
    bool enabled = false;

    friend bool operator==(const MenuItem&, const MenuItem&) = default;
};
void open_context_menu(Control& field, std::function<void()> while_open);
bool context_menu_open();
std::vector<MenuItem> context_menu();
void choose(std::string_view label); // as a press of the item's underlined letter
void dismiss_context_menu();         // Escape

// Whether a field's caret shows at this moment (it blinks while the field has the focus).
bool caret_shown(const Control& field);

// The hint while one shows on the screen: its text and the control it is beside.
struct Hint {
    std::string text;
    const Control* beside = nullptr;
};
std::optional<Hint> hint();
// How often the warning sound has been asked for since the program started.
int warnings_sounded();

// The notice box, while one is up.
bool notice_open();
std::string notice_title();
std::string notice_message();
void dismiss_notice();

// Runs `step` from inside the event loop, soon, also while a notice waits for dismissal.
void later(std::function<void()> step);

// Runs `step` from inside the event loop once `delay` has passed: on a later turn of the loop
// than the code that asked for it, after the loop has looked for open windows again.
void after(std::chrono::milliseconds delay, std::function<void()> step);

// Handles the events that are waiting, or the first to arrive within `at_most`, as one turn of
// the event loop; for tests that wait on another program (the window manager, the X server).
void wait_for_events(std::chrono::milliseconds at_most);

// Puts the bytes on the clipboard as another program would offer them (as UTF-8 text, whether
// or not they are well-formed) and pastes them into the field from the keyboard.
void paste(Control& field, std::string_view bytes);

// How many characters of the field's text as shown now are drawn as the box of a glyph that
// no font has (Pango's unknown glyphs on GTK).
int unknown_glyphs(const Control& field);

} // namespace parvix::toolkit::inspect

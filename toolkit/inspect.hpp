// What the tests need to drive the real windows from inside the process and to read back
// what a user would see. Both backends implement it; only tests include it.
#pragma once

#include "toolkit/toolkit.hpp"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace toolkit::inspect {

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
    Geometry geometry; // as placed on the screen, in pixels
    int border = 0;    // fields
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
void press(Control& control);                     // a click on a button or a label
void type(Control& field, std::string_view text); // appended at the end of the field's text
void close(Window& window);                       // the close box of the window frame

// The keyboard: a key pressed while `window` has it, and the control that keyboard focus is
// on (nullptr when none of the window's controls has it).
enum class Key { tab, enter, escape };
void press_key(Window& window, Key key);
Control* focused(const Window& window);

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

} // namespace toolkit::inspect

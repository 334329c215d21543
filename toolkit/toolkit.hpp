// The desktop, as far as Parvix needs it: top-level windows with labels, push buttons and
// single-line entry fields at absolute positions, a notice box, the event loop, the web
// browser and the command interpreter. Two backends implement this header: GTK 3 on Linux and
// the Win32 API on Windows. No type of either toolkit appears here.
//
// Texts cross this interface as UTF-8. Everything here runs on the one thread that runs the
// event loop.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace parvix::toolkit {

struct Colour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    friend constexpr bool operator==(Colour, Colour) = default;
};

// "#RRGGBB", upper or lower case hexadecimal digits.
consteval Colour colour(std::string_view hex) {
    if (hex.size() != 7 || hex[0] != '#') {
        throw std::invalid_argument("a colour is written #RRGGBB");
    }
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        throw std::invalid_argument("a colour is written #RRGGBB");
    };
    auto byte = [&](std::size_t at) {
        return static_cast<std::uint8_t>(nibble(hex[at]) * 16 + nibble(hex[at + 1]));
    };
    return Colour{byte(1), byte(3), byte(5)};
}

// A command takes nothing and returns nothing; what it acts on, it carries with it (a lambda
// that captures its window, say). It reports a failure by throwing an exception derived from
// std::exception; the event loop catches it, writes one line on standard error, sounds the
// warning and shows the same line as a hint beside the control concerned (the field that the
// command reads, else the control that ran it), and goes on.
using Command = std::function<void()>;

// A font's size counts points as pixels at 96 DPI, one each, scaled with the window's
// DPI as its interior is. So the text is as large on both systems and keeps its place in a
// layout of fixed pixels: at 14 printer's points (19 pixels at 96 DPI) the eight lines of the
// About window's last label would run past its 350-pixel interior, and the last "(#_#)" with
// them, at 96 DPI and more at 144.
struct Font {
    std::string family; // for instance "Courier"
    int points = 0;
};

// A top-level window. The layer owns it; it lives until the user closes it.
//
// A reference to a window that has been closed, or to one of its controls, must not be used
// again: the GTK backend deletes the window with its controls soon after it closes, so such a
// reference dangles. The Win32 backend never frees one: there adding a control to a closed
// window, or reading or writing one of its fields, throws std::runtime_error.
struct Window;

// A label, push button or entry field. Its window owns it.
struct Control;

struct WindowArgs {
    int width = 0; // interior, in pixels
    int height = 0;
    std::string title;
    Colour background;
    // Read when the window is created. A file that is missing or is no icon leaves the
    // window without one and writes one line on standard error saying why.
    std::string icon_file;
};

enum class Kind { label, button, field };

struct ControlArgs {
    Kind kind = Kind::label;
    std::string text;                 // labels and buttons; a field starts empty
    std::optional<Colour> foreground; // label text; absent: the toolkit's default
    std::optional<Colour> background; // label background, button face
    std::optional<Font> font;         // absent: the toolkit's default font
    int x = 0;                        // top-left corner in the window's interior
    int y = 0;
    Command command;              // button: a press; label: a press of mouse button 1
    int border = 5;               // field: border width in pixels
    int width_in_characters = 20; // field: width in average characters
    std::string caption;          // field: the text of the label that names it, which
                                  // screen readers say when the field has the focus
    Control* read_by = nullptr;   // field: the button whose command reads it; Return in the
                                  // field presses that button, and the hint of its failure
                                  // shows beside the field
};

// Creates a top-level window that is not resizable. It is shown by show().
Window& create_window(const WindowArgs& args);

// Creates a control in the window, at its natural size. Controls follow the window's reading
// order, top to bottom and then left to right: Tab moves the keyboard focus through buttons
// and fields in that order (labels take none), and screen readers read them in it. Where a
// control overlaps one created before it, it lies on top.
Control& add_control(Window& window, const ControlArgs& args);

void show(Window& window);

// The control that the keyboard is in: now if its window has the keyboard, else as soon as
// the window gets it. A window that was given none starts in its first control that takes it.
void give_focus(Control& control);

// A note beside the control, as desktops show one for a field (a balloon tip on Windows, a
// tooltip on Linux): it takes neither the keyboard focus nor input, blocks nothing, and goes
// at the next key press, click or command. One shows at a time.
void show_hint(const Control& beside, std::string_view text);
void hide_hint();

// The system's warning sound.
void sound_warning();

// The operations on an entry field.
std::string text_of(const Control& field);
// Hands the field's text to `read`, from where it lies where the backend can, without copying
// millions of digits. The view holds only during the call, which must not change the field.
void read_text(const Control& field, const std::function<void(std::string_view)>& read);
void empty(Control& field);
void put_text(Control& field, std::string_view text);
// What the caller knows of the characters of a text it lends: `ascii` vouches that every byte
// is an ASCII character other than NUL (the program's own digits), which spares a backend the
// check of millions of bytes.
enum class Characters { unchecked, ascii };
// put_text() of a text that stays as it is for as long as anyone holds it: a backend may show
// it from where it lies, sharing it rather than copying millions of digits.
void lend_text(Control& field, std::shared_ptr<const std::string> text,
               Characters characters = Characters::unchecked);

// An information box owned by `owner`: an information symbol, the message and one button
// that dismisses it. The owner takes no input until then; other windows stay usable.
// Returns when the box is dismissed.
void show_notice(Window& owner, std::string_view title, std::string_view message);

// Runs until the last top-level window has been closed, or quit_event_loop() is called.
// Returns the exit status.
int run_event_loop();

// Asks the event loop to end soon, as though every window had been closed; one asked before
// the loop runs ends it as soon as it starts. Unlike everything else here, it may be called
// from any thread and from a signal handler (it is async-signal-safe).
void quit_event_loop() noexcept;

// Asks the user's web browser to open the address, in a new window where it can. An address
// without a scheme is taken as a web address, never as a file or program of that name. Does
// not wait for the browser and ignores whether it started.
void open_in_browser(std::string_view address);

// Hands the command line to the system's command interpreter and waits for it, a few seconds
// at most; its status is ignored. Where the program has no console for the command to act on
// it runs nothing. Where the interpreter lacks "cls" and "color", they act on the terminal that
// standard output reaches, and on nothing else.
void run_console_command(std::string_view command_line);

// Connects standard output and standard error to the console the program was started from,
// unless they already lead to a file or a pipe. A no-op where that is always so.
void connect_console();

} // namespace parvix::toolkit

// What tests read back from the FLTK windows, and the clicks and keys they send through FLTK's
// own event dispatch (Fl::handle), as the X server's events would arrive.
#include "toolkit/inspect.hpp"

#include "toolkit/fltk/backend.hpp"
#include "toolkit/report.hpp"

#include <FL/Fl.H>
#include <FL/Fl_Input.H>
#include <FL/fl_utf8.h>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <cctype>
#include <memory>
#include <stdexcept>
#include <string>

namespace parvix::toolkit::inspect {
namespace {

// FLTK's shown() is not a const member, though it changes nothing; the cast lets the functions
// that take a const Window ask it.
Window& mutable_window(const Window& window) {
    return const_cast<Window&>(window);
}

// Callers that ask the X server about a window need this first, as fl_xid() has no X window to
// give until the window is shown.
void require_shown(const Window& window) {
    if (!mutable_window(window).shown()) throw std::logic_error("the window has not been shown");
}

// A press and release of mouse button 1 at the middle of `target`, as a click there.
void click(Fl_Window& window, const Fl_Widget& target) {
    // A widget's position is relative to its window, and the root position adds the window's own.
    // A button at x 10, 80 wide, in a window at x 300 is clicked at 50, or 350 on the screen.
    const int x = target.x() + target.w() / 2;
    const int y = target.y() + target.h() / 2;
    Fl::e_x = x;
    Fl::e_y = y;
    Fl::e_x_root = window.x() + x;
    Fl::e_y_root = window.y() + y;
    // Fl::event_button() is worked out from the keysym, so this is what a handler that tests for
    // the left button sees.
    Fl::e_keysym = FL_Button + FL_LEFT_MOUSE;
    Fl::e_clicks = 0;
    Fl::e_is_click = 1;
    Fl::e_state = FL_BUTTON1;
    Fl::handle(FL_PUSH, &window);
    // Set again because handling the press can run a command, and with it an event loop that
    // changes FLTK's event fields.
    Fl::e_x = x;
    Fl::e_y = y;
    Fl::e_keysym = FL_Button + FL_LEFT_MOUSE;
    Fl::e_state = 0;
    Fl::handle(FL_RELEASE, &window);
}

// Takes back ownership of the function that later() or after() put on the heap, so it is freed
// however the step ends.
void run_step(void* data) {
    std::unique_ptr<std::function<void()>> step(static_cast<std::function<void()>*>(data));
    report::run_guarded("a test step", *step);
}

} // namespace

// The list is a copy, so closing a window does not disturb a loop over it; the pointers own
// nothing and do not outlive their windows.
std::vector<Window*> windows() {
    return fltk::open_windows();
}

std::string title(const Window& window) {
    const char* label = window.label();
    return label != nullptr ? label : "";
}

// The position is that of the contents, without the window manager's frame, in pixels after
// scaling.
Geometry interior(const Window& window) {
    return {window.x(), window.y(), window.w(), window.h()};
}

// As the window manager is told: the size hints of the X window.
bool resizable(const Window& window) {
    require_shown(window);
    XSizeHints hints{};
    long supplied = 0;
    // No hints at all means that nothing limits the size.
    if (XGetWMNormalHints(fl_display, fl_xid(&window), &hints, &supplied) == 0) return true;
    // The minimum and maximum hold values only where their flags are set, so both flags are tested
    // before the sizes are compared.
    const bool fixed = (hints.flags & PMinSize) != 0 && (hints.flags & PMaxSize) != 0 &&
                       hints.min_width == hints.max_width && hints.min_height == hints.max_height;
    return !fixed;
}

Colour background(const Window& window) {
    return fltk::colour_of(window.color());
}

// As the window manager is told: the _NET_WM_ICON property of the X window.
bool has_icon(const Window& window) {
    require_shown(window);
    const Atom icon = XInternAtom(fl_display, "_NET_WM_ICON", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    // Asks for a single item, as it is enough to know that the property is not empty. A property
    // that is not there also gives Success, but with no items.
    const int status = XGetWindowProperty(fl_display, fl_xid(&window), icon, 0, 1, False,
                                          AnyPropertyType, &type, &format, &items, &left, &data);
    if (data != nullptr) XFree(data);
    return status == Success && items > 0;
}

bool accepts_input(const Window& window) {
    return window.notices_up == 0;
}

// In the order the controls were added, which can differ from the order of the window's children,
// where add_control() sorts by position.
std::vector<Control*> controls(const Window& window) {
    std::vector<Control*> result;
    for (const auto& control : window.controls)
        result.push_back(control.get());
    return result;
}

// Geometry, font size and border are read from the widget, so they are in scaled pixels. Colours
// and fonts are filled in only where the arguments asked for them, which lets a test tell a
// default from a choice.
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
        if (args.font)
            result.font = Font{fltk::font_family(widget.labelfont()), widget.labelsize()};
        break;
    case Kind::button:
        result.text = widget.label() != nullptr ? widget.label() : "";
        if (args.background) result.background = fltk::colour_of(widget.color());
        break;
    case Kind::field:
        result.text = text_of(control);
        // The inset that prepare_toolkit() registered for the field's box type, which equals the
        // border drawn: a border of 2 at a scale of 1.5 reads as 3, and none reads above 15.
        result.border = Fl::box_dx(widget.box());
        result.caption = args.caption;
        break;
    }
    return result;
}

// Takes the same path as a real click, so it ends a hint, and the window swallows it while a
// notice is up.
void press(Control& control) {
    click(*control.widget->window(), *control.widget);
}

// Appends the text in one piece without key events or focus. The caret goes to the end first,
// which also drops a selection that the insertion would otherwise replace. For input that must
// pass through the key handling, use key_in().
void type(Control& field, std::string_view text) {
    auto& input = dynamic_cast<Fl_Input&>(*field.widget);
    input.position(input.size());
    input.insert(text.data(), static_cast<int>(text.size()));
}

// Runs the window's callback, as the close box does, so a window with a notice up stays open.
// Otherwise the window is deleted at a later turn of the loop, and the reference must not be used
// after that.
void close(Window& window) {
    Fl::handle(FL_CLOSE, &window);
}

namespace {

struct KeyEvent {
    int keysym;
    const char* text; // as the X server's keyboard mapping gives it
};

// With Ctrl held, a letter's text is its control character, the low five bits of its code: 'v' is
// 0x76, which gives 0x16, or octal 026.
KeyEvent key_event(Key key, bool control_held) {
    switch (key) {
    case Key::tab:
        return {FL_Tab, "\t"};
    case Key::enter:
        return {FL_Enter, "\r"};
    case Key::escape:
        return {FL_Escape, "\033"};
    case Key::left:
        return {FL_Left, ""};
    case Key::right:
        return {FL_Right, ""};
    case Key::home:
        return {FL_Home, ""};
    case Key::end:
        return {FL_End, ""};
    case Key::backspace:
        return {FL_BackSpace, "\b"};
    case Key::delete_:
        return {FL_Delete, "\177"};
    case Key::insert:
        return {FL_Insert, ""};
    case Key::f10:
        return {FL_F + 10, ""};
    case Key::menu:
        return {FL_Menu, ""};
    case Key::a:
        return {'a', control_held ? "\001" : "a"};
    case Key::c:
        return {'c', control_held ? "\003" : "c"};
    case Key::v:
        return {'v', control_held ? "\026" : "v"};
    case Key::x:
        return {'x', control_held ? "\030" : "x"};
    case Key::z:
        return {'z', control_held ? "\032" : "z"};
    }
    throw std::invalid_argument("no such key");
}

int event_state(unsigned modifiers) {
    return ((modifiers & shift) != 0 ? FL_SHIFT : 0) | ((modifiers & control) != 0 ? FL_CTRL : 0) |
           ((modifiers & alt) != 0 ? FL_ALT : 0);
}

// A key event as the X server's would arrive: to the window that has the pointer and the
// keyboard, or to the grabbing one (an open menu) while there is one.
void send_key(Fl_Window& window, int keysym, const char* text, int state) {
    // Fl::e_text only points at the text, so the string is static and stays valid after the
    // return, until the next key is sent.
    static std::string event_text;
    event_text = text;
    Fl::e_keysym = keysym;
    Fl::e_text = event_text.data();
    Fl::e_length = static_cast<int>(event_text.size());
    Fl::e_state = state;
    Fl_Window* target = Fl::grab() != nullptr ? Fl::grab() : &window;
    Fl::handle(FL_KEYBOARD, target);
    // Cleared so that the next event does not seem to have modifiers held.
    Fl::e_state = 0;
}

// The kind is checked before the cast, as a static_cast on a label or a button would give a
// reference to the wrong type.
fltk::Field& field_widget(const Control& field) {
    if (field.args.kind != Kind::field) throw std::invalid_argument("not an entry field");
    return *static_cast<fltk::Field*>(field.widget);
}

// A press of mouse button `button` at x in the middle of the widget's height; the second of
// a quick pair when `clicks` is 1.
void push(Fl_Window& window, const Fl_Widget& target, int x, int button, int clicks) {
    const int y = target.y() + target.h() / 2;
    Fl::e_x = x;
    Fl::e_y = y;
    Fl::e_x_root = window.x() + x;
    Fl::e_y_root = window.y() + y;
    Fl::e_keysym = FL_Button + button;
    Fl::e_clicks = clicks;
    Fl::e_is_click = 1;
    Fl::e_state = button == FL_LEFT_MOUSE ? FL_BUTTON1 : FL_BUTTON3;
    Fl::handle(FL_PUSH, &window);
}

// Sets no position, so the release happens where the last push() was.
void release(Fl_Window& window, int button) {
    Fl::e_keysym = FL_Button + button;
    Fl::e_state = 0;
    Fl::handle(FL_RELEASE, &window);
}

// The label as the user reads it: "Cu&t" becomes "Cut" and "A&&B" becomes "A&B". An '&' at the
// very end has nothing to mark and is kept.
std::string shown_label(const char* text) {
    std::string label;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '&' && c[1] != '\0') ++c;
        label += *c;
    }
    return label;
}

// The letter after '&', which picks the item from the keyboard.
char underlined(const char* text) {
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '&' && c[1] != '\0') return c[1];
    }
    return '\0';
}

const Fl_Menu_Item* menu_up() {
    const Fl_Menu_Item* items = fltk::open_field_menu();
    if (items == nullptr) throw std::logic_error("no context menu is up");
    return items;
}

} // namespace

// A focus already inside the window is left alone, so the key reaches the control that a test has
// chosen. While a menu holds the grab the focus is not touched, and send_key() aims at the menu.
void press_key(Window& window, Key key, unsigned modifiers) {
    // The window gets the keyboard first, as when the pointer moves into it.
    if (Fl::grab() == nullptr && (Fl::focus() == nullptr || !window.contains(Fl::focus()))) {
        Fl::handle(FL_FOCUS, &window);
    }
    const KeyEvent event = key_event(key, (modifiers & control) != 0);
    send_key(window, event.keysym, event.text, event_state(modifiers));
}

// mark() is the fixed end of the selection and position() the caret; the mark is the larger after
// selecting backwards, and the two are equal when nothing is selected. Both count bytes, not
// characters.
Selection selection(const Control& field) {
    const fltk::Field& input = field_widget(field);
    return {static_cast<std::size_t>(input.mark()), static_cast<std::size_t>(input.position())};
}

void select(Control& field, Selection selection) {
    fltk::Field& input = field_widget(field);
    // The focus comes first because an Fl_Input can move its selection as it gains the focus,
    // which would undo the one set below.
    input.take_focus();
    input.position(static_cast<int>(selection.caret), static_cast<int>(selection.anchor));
}

void key_in(Control& field, std::string_view text) {
    fltk::Field& input = field_widget(field);
    // A field that already has the focus does not take it again, so its caret and selection stay
    // as they are.
    if (Fl::focus() != &input) input.take_focus();
    // One character at a time, as the keyboard's events carry them.
    for (std::size_t at = 0; at < text.size();) {
        // At least 1, so that the loop moves on even at a byte that starts no valid character.
        const int length = std::max(1, fl_utf8len1(text[at]));
        const std::string character(text.substr(at, static_cast<std::size_t>(length)));
        const auto first = static_cast<unsigned char>(character[0]);
        // An ASCII character is its own keysym. Others are carried by the text alone: "é" goes as
        // one event with keysym 0 and the two bytes 0xC3 0xA9.
        send_key(*input.window(), first < 0x80 ? first : 0, character.c_str(), 0);
        at += static_cast<std::size_t>(length);
    }
}

// `at` is a byte offset into the text. The first press and release make a plain click; the second
// press carries a click count of 1, by which FLTK tells a double click.
void double_click(Control& field, std::size_t at) {
    fltk::Field& input = field_widget(field);
    Fl_Window& window = *input.window();
    const int x = input.x_of(static_cast<int>(at)) + 1; // a pixel inside the character
    push(window, input, x, FL_LEFT_MOUSE, 0);
    release(window, FL_LEFT_MOUSE);
    push(window, input, x, FL_LEFT_MOUSE, 1);
    release(window, FL_LEFT_MOUSE);
}

void open_context_menu(Control& field, std::function<void()> while_open) {
    fltk::Field& input = field_widget(field);
    // Queued before the press, because an FLTK popup menu runs its own event loop and returns only
    // when it closes. The step runs inside that loop and should end by closing the menu, with
    // choose() or dismiss_context_menu().
    later(std::move(while_open));
    push(*input.window(), input, input.x() + input.w() / 2, FL_RIGHT_MOUSE, 0);
    release(*input.window(), FL_RIGHT_MOUSE);
}

bool context_menu_open() {
    return fltk::open_field_menu() != nullptr;
}

std::vector<MenuItem> context_menu() {
    std::vector<MenuItem> items;
    // An item with a null label ends the array; next() passes over hidden items.
    for (const Fl_Menu_Item* item = menu_up(); item->label() != nullptr; item = item->next()) {
        items.push_back({shown_label(item->label()), item->active() != 0});
    }
    return items;
}

// Finds the item by the label as shown, without its '&', and picks it with its underlined letter,
// as a user at the keyboard would.
void choose(std::string_view label) {
    for (const Fl_Menu_Item* item = menu_up(); item->label() != nullptr; item = item->next()) {
        if (shown_label(item->label()) != label) continue;
        if (item->active() == 0) {
            // The menu is closed before the throw, or its loop would go on waiting after the test
            // has failed.
            dismiss_context_menu();
            throw std::logic_error("the menu item \"" + std::string(label) + "\" is disabled");
        }
        // Lower case, as the key gives it without Shift: "&Undo" sends 'u'.
        const char letter[2] = {static_cast<char>(std::tolower(underlined(item->label()))), '\0'};
        send_key(*Fl::grab(), letter[0], letter, 0);
        return;
    }
    dismiss_context_menu();
    throw std::logic_error("the menu has no item \"" + std::string(label) + "\"");
}

// Does nothing when no menu is up, so it can be called without asking first.
void dismiss_context_menu() {
    if (fltk::open_field_menu() == nullptr || Fl::grab() == nullptr) return;
    send_key(*Fl::grab(), FL_Escape, "\033", 0);
}

// Null when the focus is in another window, or nowhere.
Control* focused(const Window& window) {
    for (const auto& control : window.controls) {
        if (control->widget == Fl::focus()) return control.get();
    }
    return nullptr;
}

bool caret_shown(const Control& field) {
    return Fl::focus() == field.widget && field_widget(field).caret_shown();
}

// The text is the label of the hint's only child, the box that Hint makes, not of the window
// itself.
std::optional<Hint> hint() {
    Fl_Window* tip = fltk::hint_window();
    if (tip == nullptr || !tip->shown() || !tip->visible() || tip->children() == 0) {
        return std::nullopt;
    }
    const char* text = tip->child(0)->label();
    return Hint{text != nullptr ? text : "", fltk::hint_control()};
}

// Counts from the start of the program and is never reset, so compare the values before and after
// a step.
int warnings_sounded() {
    return fltk::warnings_sounded();
}

bool notice_open() {
    // A notice stays the current one until show_notice() has left its loop, so one just dismissed
    // is still found here, and shown() tells the two apart.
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

// Clicks the button, whose callback only hides the notice. The owner is released later, when the
// loop in show_notice() sees it hidden and ends.
void dismiss_notice() {
    if (!notice_open()) throw std::logic_error("no notice is up");
    fltk::Notice& notice = *fltk::current_notice();
    click(notice, *notice.dismiss_button);
}

void later(std::function<void()> step) {
    // A delay of 0 still waits for the event loop, so the step never runs inside this call. The
    // function goes on the heap because FLTK passes on just a pointer; run_step() frees it.
    Fl::add_timeout(0.0, run_step, new std::function<void()>(std::move(step)));
}

void after(std::chrono::milliseconds delay, std::function<void()> step) {
    // FLTK counts in seconds: 250 ms becomes 0.25.
    const double seconds = std::chrono::duration<double>(delay).count();
    Fl::add_timeout(seconds, run_step, new std::function<void()>(std::move(step)));
}

// Returns as soon as something has been handled, so the time is an upper limit; a test that waits
// for a result should call this in a loop.
void wait_for_events(std::chrono::milliseconds at_most) {
    Fl::wait(std::chrono::duration<double>(at_most).count());
}

void paste(Control& field, std::string_view bytes) {
    Fl_Widget& widget = field_widget(field);
    Fl::focus(&widget);
    // Replaces the clipboard's contents (1 is the clipboard, 0 the X selection), so the paste
    // below finds these bytes there.
    Fl::copy(bytes.data(), static_cast<int>(bytes.size()), 1);
    Fl::paste(widget, 1); // as Ctrl+V: the text arrives as FL_PASTE
}

} // namespace parvix::toolkit::inspect

// The entry field: FLTK's input with a context menu of the commands that it already has on
// the keyboard, each enabled only where it can act.
#include "toolkit/fltk/backend.hpp"

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <array>
#include <string>
#include <string_view>

namespace parvix::toolkit::fltk {

namespace {

enum Command {
    undo_command = 1,
    cut_command,
    copy_command,
    paste_command,
    delete_command,
    select_all_command
};

// FLTK keeps one undo record for all inputs: the last one the user changed owns it, until
// the program puts a text into that one.
const Field* undo_owner = nullptr;

const Fl_Menu_Item* menu_up = nullptr;

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0 where there is
// none: no overlong forms, no surrogates, nothing beyond U+10FFFF.
std::size_t utf8_sequence(std::string_view text) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const auto continues = [&](std::size_t at, unsigned char low = 0x80,
                               unsigned char high = 0xBF) {
        return at < text.size() && byte(at) >= low && byte(at) <= high;
    };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return continues(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return continues(1, low, high) && continues(2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return continues(1, low, high) && continues(2) && continues(3) ? 4 : 0;
    }
    return 0;
}

// What a paste may put into a field: the text up to its first NUL, each byte that begins no
// well-formed UTF-8 character replaced by U+FFFD.
std::string pasteable(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    std::string result;
    result.reserve(text.size());
    while (!text.empty()) {
        const std::size_t length = utf8_sequence(text);
        if (length == 0) {
            result += "\xEF\xBF\xBD";
            text.remove_prefix(1);
        } else {
            result.append(text.substr(0, length));
            text.remove_prefix(length);
        }
    }
    return result;
}

} // namespace

Field::Field(int x, int y, int w, int h) : Fl_Input(x, y, w, h), caret_colour_(cursor_color()) {}

Field::~Field() {
    Fl::remove_timeout(blink, this);
}

// Half a cycle shown, half hidden; hidden, the caret is drawn in the field's own colour.
void Field::blink(void* field) {
    auto& self = *static_cast<Field*>(field);
    const std::optional<int> cycle = caret_blink_cycle_ms();
    if (!cycle) return self.stop_blinking();
    self.caret_on_ = !self.caret_on_;
    self.cursor_color(self.caret_on_ ? self.caret_colour_ : self.color());
    self.redraw();
    Fl::repeat_timeout(*cycle / 2000.0, blink, field);
}

void Field::start_blinking() {
    stop_blinking();
    if (const std::optional<int> cycle = caret_blink_cycle_ms())
        Fl::add_timeout(*cycle / 2000.0, blink, this);
}

void Field::stop_blinking() {
    Fl::remove_timeout(blink, this);
    if (!caret_on_) redraw();
    caret_on_ = true;
    cursor_color(caret_colour_);
}

// Every paste (keys, the mouse, the context menu, a drop) arrives as FL_PASTE; the field takes
// from it only what pasteable() leaves: FLTK's own insertion reads past invalid UTF-8.
int Field::handle(int event) {
    switch (event) {
    case FL_FOCUS:
    case FL_KEYBOARD:
    case FL_PUSH:
        start_blinking(); // from the shown phase
        break;
    case FL_UNFOCUS:
        stop_blinking();
        break;
    default:
        break;
    }
    if (event == FL_PASTE && Fl::event_text() != nullptr) {
        std::string text = pasteable(
            std::string_view(Fl::event_text(), static_cast<std::size_t>(Fl::event_length())));
        char* const given = Fl::e_text;
        const int given_length = Fl::e_length;
        Fl::e_text = text.data();
        Fl::e_length = static_cast<int>(text.size());
        const int handled = handle_as_given(event);
        Fl::e_text = given;
        Fl::e_length = given_length;
        return handled;
    }
    return handle_as_given(event);
}

int Field::handle_as_given(int event) {
    if (event == FL_PUSH && Fl::event_button() == FL_RIGHT_MOUSE) {
        if (Fl::focus() != this) take_focus();
        show_context_menu(Fl::event_x(), Fl::event_y());
        return 1;
    }
    if (event == FL_KEYBOARD && (Fl::event_key() == FL_Menu || (Fl::event_key() == FL_F + 10 &&
                                                                Fl::event_state(FL_SHIFT) != 0))) {
        fl_font(textfont(), textsize());
        show_context_menu(x_of(position()), y() + h());
        return 1;
    }
    // What the user changes here is what FLTK's undo takes back.
    const bool was_changed = changed() != 0;
    clear_changed();
    const int handled = Fl_Input::handle(event);
    if (changed() != 0) undo_owner = this;
    if (was_changed) set_changed();
    return handled;
}

void Field::put(std::string_view text) {
    if (undo_owner == this) undo_owner = nullptr;
    value(text.data(), static_cast<int>(text.size()));
}

int Field::x_of(int at) {
    fl_font(textfont(), textsize());
    return x() + Fl::box_dx(box()) - xscroll() + static_cast<int>(fl_width(value(), at));
}

void Field::show_context_menu(int x, int y) {
    const bool selection = position() != mark();
    const bool everything =
        std::min(position(), mark()) == 0 && std::max(position(), mark()) == size();
    const bool editable = readonly() == 0;
    const bool clipboard_text = Fl::clipboard_contains(Fl::clipboard_plain_text) != 0;
    auto flags = [](bool enabled, int more = 0) { return (enabled ? 0 : FL_MENU_INACTIVE) | more; };
    const std::array<Fl_Menu_Item, 7> items = {{
        {"&Undo", 0, nullptr, reinterpret_cast<void*>(undo_command),
         flags(editable && undo_owner == this, FL_MENU_DIVIDER), 0, 0, 0, 0},
        {"Cu&t", 0, nullptr, reinterpret_cast<void*>(cut_command), flags(editable && selection), 0,
         0, 0, 0},
        {"&Copy", 0, nullptr, reinterpret_cast<void*>(copy_command), flags(selection), 0, 0, 0, 0},
        {"&Paste", 0, nullptr, reinterpret_cast<void*>(paste_command),
         flags(editable && clipboard_text), 0, 0, 0, 0},
        {"&Delete", 0, nullptr, reinterpret_cast<void*>(delete_command),
         flags(editable && selection, FL_MENU_DIVIDER), 0, 0, 0, 0},
        {"Select &All", 0, nullptr, reinterpret_cast<void*>(select_all_command), flags(!everything),
         0, 0, 0, 0},
        {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
    }};
    menu_up = items.data();
    const Fl_Menu_Item* chosen = items[0].popup(x, y);
    menu_up = nullptr;
    if (chosen != nullptr) act_on(static_cast<int>(chosen->argument()));
}

void Field::act_on(int command) {
    switch (command) {
    case undo_command:
        undo();
        break;
    case cut_command:
        copy(1);
        cut();
        undo_owner = this;
        break;
    case copy_command:
        copy(1);
        break;
    case paste_command:
        Fl::paste(*this, 1); // as Ctrl+V: the text arrives as FL_PASTE
        break;
    case delete_command:
        cut();
        undo_owner = this;
        break;
    case select_all_command:
        position(size(), 0);
        copy(0);
        break;
    default:
        break;
    }
}

const Fl_Menu_Item* open_field_menu() {
    return menu_up;
}

} // namespace parvix::toolkit::fltk

// The entry field: FLTK's input with a context menu of the commands that it already has on
// the keyboard, each enabled only where it can act.
#include "toolkit/fltk/backend.hpp"

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <array>

namespace toolkit::fltk {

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

} // namespace

Field::Field(int x, int y, int w, int h) : Fl_Input(x, y, w, h) {}

int Field::handle(int event) {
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

} // namespace toolkit::fltk

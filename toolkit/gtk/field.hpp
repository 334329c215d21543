// The project's own entry field on GTK 3: one line of text of any length. GtkEntry keeps at
// most 65,535 characters and has Pango lay out the whole text on every change, so this widget
// keeps its text in the shared text model and lays out only what shows. It has its own input
// method context, context menu, undo and word moves, and an accessible object with AtkText and
// AtkEditableText, as GTK's entry has.
#pragma once

#include "toolkit/toolkit.hpp"

#include <cstddef>
#include <functional>
#include <gtk/gtk.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace parvix::toolkit::gtk {

struct FieldArgs {
    int width_in_characters = 20;    // natural width in average characters of the font
    int border = 5;                  // border width in pixels at 96 DPI (scaled with `scale`)
    std::optional<Font> font;        // absent: the default font
    double scale = 1.0;              // the layout's DPI scale (1, 1.5, 2)
    std::string caption;             // accessible name, until a labelled-by relation is set
    std::function<void()> on_return; // Return pressed in the field (may be empty)
};

// A one-line entry field that holds text of any length (10^7 characters and more): a GtkWidget
// subclass of the project's own, with a GtkIMContext, a context menu, undo, word moves, and an
// AtkObject subclass implementing AtkText and AtkEditableText (role text). Floating reference,
// as gtk_*_new() return.
//
// It edits as the desktop's fields do: Ctrl+Left and Ctrl+Right stop where words start and end,
// an undo leaves the caret after the text it puts back. Only valid UTF-8 enters: a byte that
// begins no character becomes U+FFFD, a text ends at a NUL, and typing, pasting and screen
// readers put in the first line of what they bring.
GtkWidget* new_field(const FieldArgs& args);

// Sets the accessible labelled-by relation to the label widget (and the name from it).
void set_field_label(GtkWidget* field, GtkWidget* label);

std::string field_text(GtkWidget* field); // UTF-8
// The field's text where it lies, until the field next changes.
std::string_view field_text_in_place(GtkWidget* field);
void put_field_text(GtkWidget* field, std::string_view text); // as the program does; clears undo
// The same for a text that stays as it is: the field shows it where it lies, without a copy, until
// it is edited. A text that is not plain ASCII is copied as put_field_text() takes it; one the
// caller vouches is (`known_ascii`) is not checked again.
void lend_field_text(GtkWidget* field, std::shared_ptr<const std::string> text,
                     bool known_ascii = false);
void empty_field(GtkWidget* field);

// Selection as byte offsets into the UTF-8 text; the caret is the end that moves with Shift.
struct FieldSelection {
    std::size_t anchor = 0;
    std::size_t caret = 0;
};
FieldSelection field_selection(GtkWidget* field);
void select_in_field(GtkWidget* field, FieldSelection selection);

// Text typed at the caret as keys would type it (replaces the selection, undoable).
void key_in_field(GtkWidget* field, std::string_view text);

// The x, in the field's own allocation, of the boundary before byte `at` of the text as shown
// (so a test can click a character); and whether the caret shows at this moment.
int field_x_of(GtkWidget* field, std::size_t at);
bool field_caret_shown(GtkWidget* field);

// The context menu of a field while it is up (else nullptr): a GtkMenu whose items are
// GtkMenuItems with mnemonic labels ("Cu_t" style).
GtkWidget* open_field_menu();

// The part of the text laid out at this moment, with the input method's pre-edit text where it
// shows: never more than fills the field and a little more, whatever the text's length.
std::string field_shown_text(GtkWidget* field);

// Pango's count of unknown glyphs in the text as laid out for the visible part now.
int unknown_glyphs(GtkWidget* field);

} // namespace parvix::toolkit::gtk

// The entry field on GTK 3. The text, the caret, the selection, undo and word moves are the
// shared text model's; this file draws, takes events and answers screen readers. Pango lays out
// only the characters that show (a few hundred at most), never the whole text, so a value of
// ten million digits scrolls and edits as fast as a short one.
#include "toolkit/gtk/field.hpp"

#include "toolkit/text_model.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtk/gtk-a11y.h>
#include <optional>
#include <stdexcept>
#include <tuple>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace parvix::toolkit::gtk {

namespace {

using Model = TextModel<char>;

constexpr int padding_x = 2; // between the border and the text, at 96 DPI
constexpr int padding_y = 1;
constexpr guint drag_interval_ms = 100;
constexpr std::size_t first_chunk = 64; // characters laid out at first when looking for an edge
// The most laid out at once: characters of no width (joiners, marks) never fill the room, and
// past this many the field shows what it has rather than lay out all of them.
constexpr std::size_t last_chunk = std::size_t{1} << 16;

// A byte offset into the text and the character offset it stands at.
struct Landmark {
    std::size_t byte = 0;
    std::size_t character = 0;
};

struct FieldState {
    FieldArgs args;
    Model model{linux_habits};
    std::size_t first = 0; // the first byte shown
    // The characters that show, laid out: [layout_start, layout_end) of the text, with the
    // pre-edit text inserted at the caret when the caret lies among them.
    PangoLayout* layout = nullptr;
    std::size_t layout_start = 0;
    std::size_t layout_end = 0;
    bool layout_valid = false;
    GtkIMContext* im = nullptr;
    std::string preedit;
    PangoAttrList* preedit_attributes = nullptr;
    int preedit_cursor = 0; // in bytes of the pre-edit text
    bool caret_on = true;
    guint blink_source = 0;
    gint64 last_input_us = 0;
    bool dragging = false;
    int drag_direction = 0;
    guint drag_source = 0;
    GtkWidget* label = nullptr;
    std::size_t character_count = 0; // of the text, for the accessible object
    mutable Landmark landmark;       // the last place whose character offset was counted
};

GtkWidget* menu_up = nullptr;

// ---- The GObject types: the widget and its accessible object ---------------------------------

struct ParvixField {
    GtkDrawingArea parent;
    parvix::toolkit::gtk::FieldState* state;
};

struct ParvixFieldClass {
    GtkDrawingAreaClass parent_class;
};

struct ParvixFieldAccessible {
    GtkWidgetAccessible parent;
};

struct ParvixFieldAccessibleClass {
    GtkWidgetAccessibleClass parent_class;
};

GType field_type();
GType accessible_type();

FieldState& state_of(GtkWidget* widget) {
    return *reinterpret_cast<ParvixField*>(widget)->state;
}

bool is_field(GtkWidget* widget) {
    return widget != nullptr && G_TYPE_CHECK_INSTANCE_TYPE(widget, field_type());
}

FieldState& checked_state(GtkWidget* widget) {
    if (!is_field(widget)) throw std::logic_error("not an entry field");
    return state_of(widget);
}

double scale_of(const FieldState& state) {
    return state.args.scale > 0 ? state.args.scale : 1.0;
}

int scaled(const FieldState& state, int pixels) {
    return static_cast<int>(std::lround(pixels * scale_of(state)));
}

int border_of(const FieldState& state) {
    return std::max(0, scaled(state, state.args.border));
}

int text_left(const FieldState& state) {
    return border_of(state) + scaled(state, padding_x);
}

int caret_width(const FieldState& state) {
    return std::max(1, scaled(state, 1));
}

// The width the text has to show in, less the caret's at the right.
int room_of(GtkWidget* widget) {
    const FieldState& state = state_of(widget);
    const int width = gtk_widget_get_allocated_width(widget);
    return std::max(1, width - 2 * text_left(state) - caret_width(state));
}

// ---- Laying out part of the text ---------------------------------------------------------

PangoLayout* new_layout(GtkWidget* widget) {
    const FieldState& state = state_of(widget);
    PangoLayout* layout = gtk_widget_create_pango_layout(widget, nullptr);
    if (state.args.font) {
        PangoFontDescription* font =
            pango_font_description_from_string(state.args.font->family.c_str());
        pango_font_description_set_absolute_size(font, state.args.font->points * scale_of(state) *
                                                           PANGO_SCALE);
        pango_layout_set_font_description(layout, font);
        pango_font_description_free(font);
    }
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    return layout;
}

// A layout of [start, end) of the text alone.
PangoLayout* layout_of(GtkWidget* widget, std::size_t start, std::size_t end) {
    const std::string& text = state_of(widget).model.text();
    PangoLayout* layout = new_layout(widget);
    pango_layout_set_text(layout, text.data() + start, static_cast<int>(end - start));
    return layout;
}

int width_of(PangoLayout* layout) {
    int width = 0;
    pango_layout_get_pixel_size(layout, &width, nullptr);
    return width;
}

// The x of the boundary at byte `index` of the layout.
int x_in(PangoLayout* layout, std::size_t index) {
    PangoRectangle position{};
    pango_layout_index_to_pos(layout, static_cast<int>(index), &position);
    return PANGO_PIXELS(position.x);
}

// The boundary nearest to x in the layout, as a byte offset into it.
std::size_t index_in(PangoLayout* layout, int x) {
    int index = 0;
    int trailing = 0;
    pango_layout_xy_to_index(layout, x * PANGO_SCALE, 0, &index, &trailing);
    const char* text = pango_layout_get_text(layout);
    const char* at = text + index;
    for (; trailing > 0 && *at != '\0'; --trailing)
        at = g_utf8_next_char(at);
    return static_cast<std::size_t>(at - text);
}

// The first boundary from which the text up to `end` fits in `room`, laying out a few
// characters before `end` at first and more until they fill the room.
std::size_t leftmost_start(GtkWidget* widget, std::size_t end, int room) {
    const Model& model = state_of(widget).model;
    std::size_t chunk = first_chunk;
    for (;;) {
        const std::size_t start = end > chunk ? model.boundary_at(end - chunk) : 0;
        PangoLayout* layout = layout_of(widget, start, end);
        const int width = width_of(layout);
        if (width <= room) {
            g_object_unref(layout);
            if (start == 0 || chunk >= last_chunk) return start;
            chunk *= 2;
            continue;
        }
        const int excess = width - room;
        std::size_t at = start + index_in(layout, excess);
        at = model.boundary_at(at);
        while (at < end && x_in(layout, at - start) < excess)
            at = model.next_character(at);
        g_object_unref(layout);
        return at;
    }
}

// The end of the characters that fill `room` from `start` (with one more, partly shown).
std::size_t rightmost_end(GtkWidget* widget, std::size_t start, int room) {
    const Model& model = state_of(widget).model;
    std::size_t chunk = first_chunk;
    for (;;) {
        const std::size_t end = model.size() - start > chunk
                                    ? model.next_character(model.boundary_at(start + chunk))
                                    : model.size();
        PangoLayout* layout = layout_of(widget, start, end);
        const int width = width_of(layout);
        g_object_unref(layout);
        if (width > room || end == model.size() || chunk >= last_chunk) return end;
        chunk *= 2;
    }
}

void invalidate_layout(FieldState& state) {
    state.layout_valid = false;
}

// Scrolls so that the caret shows; a caret past the right edge ends up at it, and room left
// empty at the right, as after a deletion at the end, is filled where the text allows.
void show_caret_position(GtkWidget* widget) {
    FieldState& state = state_of(widget);
    const Model& model = state.model;
    const int room = room_of(widget);
    if (state.first > model.size()) state.first = 0;
    state.first = model.boundary_at(state.first);
    const std::size_t caret = model.boundary_at(model.caret());
    if (caret < state.first) state.first = caret;
    // Nothing is laid out where nothing can move: a caret at the first character shown needs
    // no scrolling, and text shown from its start leaves no room to fill.
    if (caret > state.first) {
        const std::size_t needed = leftmost_start(widget, caret, room);
        if (needed > state.first) state.first = needed;
    }
    if (state.first > 0) {
        const std::size_t fill = leftmost_start(widget, model.size(), room);
        if (fill < state.first) state.first = fill;
    }
    invalidate_layout(state);
}

// The layout of what shows, made again where the text or the scrolling changed.
PangoLayout* shown_layout(GtkWidget* widget) {
    FieldState& state = state_of(widget);
    if (state.layout_valid && state.layout != nullptr) return state.layout;
    if (state.layout != nullptr) g_object_unref(state.layout);
    const Model& model = state.model;
    state.layout_start = state.first;
    state.layout_end = rightmost_end(widget, state.first, room_of(widget));
    const std::string& text = model.text();
    const std::size_t caret = model.caret();
    std::string shown(text, state.layout_start, state.layout_end - state.layout_start);
    PangoAttrList* attributes = pango_attr_list_new();
    if (!state.preedit.empty() && caret >= state.layout_start && caret <= state.layout_end) {
        const std::size_t at = caret - state.layout_start;
        shown.insert(at, state.preedit);
        if (state.preedit_attributes != nullptr) {
            pango_attr_list_splice(attributes, state.preedit_attributes, static_cast<int>(at),
                                   static_cast<int>(state.preedit.size()));
        }
    }
    state.layout = new_layout(widget);
    pango_layout_set_text(state.layout, shown.data(), static_cast<int>(shown.size()));
    pango_layout_set_attributes(state.layout, attributes);
    pango_attr_list_unref(attributes);
    state.layout_valid = true;
    return state.layout;
}

// Where byte `at` of the text stands in the shown layout (after the pre-edit text, if any).
std::size_t layout_index(GtkWidget* widget, std::size_t at) {
    FieldState& state = state_of(widget);
    shown_layout(widget);
    at = std::clamp(at, state.layout_start, state.layout_end) - state.layout_start;
    const std::size_t caret = state.model.caret();
    if (!state.preedit.empty() && caret >= state.layout_start && caret <= state.layout_end &&
        at > caret - state.layout_start) {
        at += state.preedit.size();
    }
    return at;
}

// The x of the boundary before byte `at`, from the left of the widget.
int x_of(GtkWidget* widget, std::size_t at) {
    FieldState& state = state_of(widget);
    const Model& model = state.model;
    at = model.boundary_at(at);
    PangoLayout* layout = shown_layout(widget);
    const int left = text_left(state);
    if (at >= state.layout_start && at <= state.layout_end)
        return left + x_in(layout, layout_index(widget, at));
    if (at < state.layout_start) {
        PangoLayout* before = layout_of(widget, at, state.layout_start);
        const int width = width_of(before);
        g_object_unref(before);
        return left - width;
    }
    PangoLayout* after = layout_of(widget, state.layout_start, at);
    const int width = width_of(after);
    g_object_unref(after);
    return left + width;
}

// The boundary nearest to x, from the left of the widget.
std::size_t index_at(GtkWidget* widget, int x) {
    FieldState& state = state_of(widget);
    PangoLayout* layout = shown_layout(widget);
    std::size_t at = index_in(layout, x - text_left(state));
    const std::size_t caret = state.model.caret();
    if (!state.preedit.empty() && caret >= state.layout_start && caret <= state.layout_end) {
        const std::size_t preedit_at = caret - state.layout_start;
        if (at > preedit_at) at = std::max(preedit_at, at - std::min(at, state.preedit.size()));
    }
    return state.model.boundary_at(state.layout_start + at);
}

// ---- The caret's blinking ----------------------------------------------------------------

struct BlinkSettings {
    bool blinks = true;
    int cycle_ms = 1200;
    int timeout_s = 10;
};

BlinkSettings blink_settings(GtkWidget* widget) {
    gboolean blinks = TRUE;
    gint cycle = 1200;
    gint timeout = 10;
    g_object_get(gtk_widget_get_settings(widget), "gtk-cursor-blink", &blinks,
                 "gtk-cursor-blink-time", &cycle, "gtk-cursor-blink-timeout", &timeout, nullptr);
    return {blinks != FALSE && cycle > 0, std::max(cycle, 100), timeout};
}

void stop_blinking(GtkWidget* widget) {
    FieldState& state = state_of(widget);
    if (state.blink_source != 0) g_source_remove(state.blink_source);
    state.blink_source = 0;
    state.caret_on = true;
}

gboolean blink(gpointer data) {
    auto* widget = static_cast<GtkWidget*>(data);
    FieldState& state = state_of(widget);
    const BlinkSettings settings = blink_settings(widget);
    const gint64 idle_us = g_get_monotonic_time() - state.last_input_us;
    if (!settings.blinks || !gtk_widget_has_focus(widget) ||
        (settings.timeout_s > 0 && idle_us > gint64{settings.timeout_s} * G_USEC_PER_SEC)) {
        // The desktop's timeout passed with no input: the caret stays shown, as GTK's does.
        state.blink_source = 0;
        state.caret_on = true;
        gtk_widget_queue_draw(widget);
        return G_SOURCE_REMOVE;
    }
    state.caret_on = !state.caret_on;
    gtk_widget_queue_draw(widget);
    state.blink_source = g_timeout_add(static_cast<guint>(settings.cycle_ms / 2), blink, widget);
    return G_SOURCE_REMOVE;
}

// From the shown phase, at each input while the field has the focus.
void restart_blinking(GtkWidget* widget) {
    FieldState& state = state_of(widget);
    stop_blinking(widget);
    state.last_input_us = g_get_monotonic_time();
    gtk_widget_queue_draw(widget);
    if (!gtk_widget_has_focus(widget)) return;
    const BlinkSettings settings = blink_settings(widget);
    if (settings.blinks)
        state.blink_source =
            g_timeout_add(static_cast<guint>(settings.cycle_ms / 2), blink, widget);
}

// ---- Screen readers hear of changes ------------------------------------------------------

AtkObject* created_accessible(GtkWidget* widget) {
    // Only an object that exists has listeners; asking for one would create it.
    return static_cast<AtkObject*>(g_object_get_data(G_OBJECT(widget), "parvix-accessible"));
}

// The places whose character offsets are known: the start, the end, and the last one asked for.
std::array<Landmark, 3> landmarks(const FieldState& state) {
    return {Landmark{}, state.landmark, Landmark{state.model.size(), state.character_count}};
}

// The character offset of byte `at` (a boundary), counted from the nearest known place: screen
// readers ask near the caret, and counting from the start of ten million digits at each key
// would be slow.
std::size_t character_offset(const FieldState& state, std::size_t at) {
    const Model& model = state.model;
    at = std::min(at, model.size());
    const auto distance = [at](const Landmark& known) {
        return known.byte > at ? known.byte - at : at - known.byte;
    };
    const std::array<Landmark, 3> known = landmarks(state);
    const Landmark from =
        *std::min_element(known.begin(), known.end(), [&](const Landmark& a, const Landmark& b) {
            return distance(a) < distance(b);
        });
    const std::string_view text(model.text());
    const std::size_t offset =
        at >= from.byte
            ? from.character + Model::characters_in(text.substr(from.byte, at - from.byte))
            : from.character - Model::characters_in(text.substr(at, from.byte - at));
    state.landmark = {at, offset};
    return offset;
}

// The byte offset of a character offset, as ATK counts; -1 and offsets past the end stand for
// the end.
std::size_t byte_offset(const FieldState& state, gint offset) {
    const Model& model = state.model;
    if (offset < 0 || static_cast<std::size_t>(offset) >= state.character_count)
        return model.size();
    const auto wanted = static_cast<std::size_t>(offset);
    const auto distance = [wanted](const Landmark& known) {
        return known.character > wanted ? known.character - wanted : wanted - known.character;
    };
    const std::array<Landmark, 3> known = landmarks(state);
    Landmark at =
        *std::min_element(known.begin(), known.end(), [&](const Landmark& a, const Landmark& b) {
            return distance(a) < distance(b);
        });
    for (; at.character < wanted; ++at.character)
        at.byte = model.next_character(at.byte);
    for (; at.character > wanted; --at.character)
        at.byte = model.previous_character(at.byte);
    state.landmark = at;
    return at.byte;
}

// Tells of `count` characters, `text`, removed or inserted at the character offset `at`
// ("text-remove" or "text-insert"). The text is lent to the signal's handlers, not copied: it
// may be millions of digits long, and the accessibility bridge only passes it on when a screen
// reader listens.
void tell_text(AtkObject* accessible, const char* signal, gint at, std::size_t count,
               const char* text) {
    GValue values[4] = {};
    g_value_init(&values[0], G_OBJECT_TYPE(accessible));
    g_value_set_object(&values[0], accessible);
    g_value_init(&values[1], G_TYPE_INT);
    g_value_set_int(&values[1], at);
    g_value_init(&values[2], G_TYPE_INT);
    g_value_set_int(&values[2], static_cast<gint>(count));
    g_value_init(&values[3], G_TYPE_STRING);
    g_value_set_static_string(&values[3], text);
    g_signal_emitv(values, g_signal_lookup(signal, ATK_TYPE_TEXT), 0, nullptr);
    for (GValue& value : values)
        g_value_unset(&value);
}

void tell_screen_readers(GtkWidget* widget, const Changed& changed) {
    FieldState& state = state_of(widget);
    if (changed.text) {
        state.character_count -= changed.removed_characters;
        state.character_count += Model::characters_in(
            std::string_view(state.model.text()).substr(changed.at, changed.inserted));
        if (changed.at < state.landmark.byte) state.landmark = {};
    }
    AtkObject* accessible = created_accessible(widget);
    if (accessible == nullptr) return;
    if (changed.text) {
        const auto at = static_cast<gint>(character_offset(state, changed.at));
        // The text that went is told with it: told by text-changed, the accessibility bridge
        // would copy it out of the field, where it no longer is.
        if (changed.removed_characters > 0) {
            tell_text(accessible, "text-remove", at, changed.removed_characters,
                      state.model.removed_text().data());
        }
        if (changed.inserted > 0) {
            const auto count = static_cast<gint>(Model::characters_in(
                std::string_view(state.model.text()).substr(changed.at, changed.inserted)));
            g_signal_emit_by_name(accessible, "text-changed::insert", at, count);
        }
    }
    if (changed.selection || changed.text) {
        g_signal_emit_by_name(accessible, "text-caret-moved",
                              static_cast<gint>(character_offset(state, state.model.caret())));
        g_signal_emit_by_name(accessible, "text-selection-changed");
    }
}

// After every change of the text or the selection: scroll, redraw, tell.
void offer_primary(GtkWidget* widget);

void changed(GtkWidget* widget, const Changed& what) {
    if (!what.text && !what.selection) return;
    offer_primary(widget);
    show_caret_position(widget);
    restart_blinking(widget);
    tell_screen_readers(widget, what);
}

// ---- Texts that may enter ----------------------------------------------------------------

// Whether every byte of the text is an ASCII character other than NUL, so that it enters as
// it is, one character a byte: the program's own texts (digits) always are. Asked of every text
// the program puts in, ten million digits long as well: 32 bytes at a time where the processor
// has SSE2 (every x86-64 one), else eight.
bool plain_ascii(std::string_view text) {
    const char* at = text.data();
    const char* const end = at + text.size();
#ifdef __SSE2__
    __m128i lowest = _mm_set1_epi8(-1); // the least byte seen, unsigned
    __m128i any = _mm_setzero_si128();  // every bit seen
    for (; end - at >= 32; at += 32) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16));
        lowest = _mm_min_epu8(lowest, _mm_min_epu8(a, b));
        any = _mm_or_si128(any, _mm_or_si128(a, b));
    }
    const bool has_nul = _mm_movemask_epi8(_mm_cmpeq_epi8(lowest, _mm_setzero_si128())) != 0;
    if (has_nul || _mm_movemask_epi8(any) != 0) return false;
#else
    constexpr std::uint64_t ones = 0x0101010101010101;
    constexpr std::uint64_t highs = 0x8080808080808080;
    std::uint64_t seen = 0; // the high bit of a byte: that byte is past ASCII, or NUL
    for (; end - at >= 8; at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, at, 8);
        seen |= word | ((word - ones) & ~word);
    }
    if ((seen & highs) != 0) return false;
#endif
    for (; at < end; ++at) {
        const auto byte = static_cast<unsigned char>(*at);
        if (byte == 0 || byte >= 0x80) return false;
    }
    return true;
}

// Room for what the user types next, so that the first key after a long text is put in does
// not copy all of it.
constexpr std::size_t headroom = 256;

std::string with_headroom(std::string_view text) {
    std::string result;
    result.reserve(text.size() + headroom);
    result.append(text);
    return result;
}

// What may enter a field: the text up to its first NUL, each byte that begins no well-formed
// UTF-8 character replaced by U+FFFD. Pango and ATK take only valid UTF-8.
std::string acceptable(std::string_view text) {
    if (plain_ascii(text)) return with_headroom(text);
    text = text.substr(0, text.find('\0'));
    std::string result;
    result.reserve(text.size() + headroom);
    const char* end = nullptr;
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), &end) != FALSE) {
        result.append(text);
        return result;
    }
    while (!text.empty()) {
        g_utf8_validate(text.data(), static_cast<gssize>(text.size()), &end);
        const auto valid = static_cast<std::size_t>(end - text.data());
        result.append(text.substr(0, valid));
        text.remove_prefix(valid);
        if (!text.empty()) {
            result += "\xEF\xBF\xBD";
            text.remove_prefix(1);
        }
    }
    return result;
}

// What typing and pasting put in: one line, as the field holds one.
std::string one_line(std::string_view text) {
    std::string result = acceptable(text);
    // Each line end looked for on its own, which the C library does many bytes at a time;
    // find_first_of would look each character up in the set of both.
    result.erase(std::min({result.find('\r'), result.find('\n'), result.size()}));
    return result;
}

void type_text(GtkWidget* widget, std::string_view text) {
    FieldState& state = state_of(widget);
    const std::string line = one_line(text);
    if (line.empty() && !state.model.has_selection()) return;
    changed(widget, state.model.replace_selection(line));
}

// ---- The clipboard -----------------------------------------------------------------------

GtkClipboard* clipboard_of(GtkWidget* widget) {
    return gtk_widget_get_clipboard(widget, GDK_SELECTION_CLIPBOARD);
}

void copy(GtkWidget* widget) {
    const Model& model = state_of(widget).model;
    if (!model.has_selection()) return;
    const std::string_view selected = model.selected();
    gtk_clipboard_set_text(clipboard_of(widget), selected.data(),
                           static_cast<gint>(selected.size()));
}

void cut(GtkWidget* widget) {
    FieldState& state = state_of(widget);
    if (!state.model.has_selection()) return;
    copy(widget);
    changed(widget, state.model.replace_selection({}));
}

// The text on a clipboard, waited for, so that it is in when the key has been handled; none
// when it holds no text. UTF-8 is taken as its bytes, so that a stray byte becomes U+FFFD
// (type_text) where GTK's own conversion would refuse the whole text; other encodings go
// through that conversion.
std::optional<std::string> text_on(GtkClipboard* clipboard) {
    if (GtkSelectionData* data = gtk_clipboard_wait_for_contents(
            clipboard, gdk_atom_intern_static_string("UTF8_STRING"))) {
        const gint length = gtk_selection_data_get_length(data);
        const guchar* bytes = gtk_selection_data_get_data(data);
        std::optional<std::string> text;
        if (length >= 0 && bytes != nullptr)
            text.emplace(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
        gtk_selection_data_free(data);
        if (text) return text;
    }
    gchar* converted = gtk_clipboard_wait_for_text(clipboard);
    if (converted == nullptr) return std::nullopt;
    std::string text(converted);
    g_free(converted);
    return text;
}

// The clipboard's first line; nothing changes when it holds no text.
void paste(GtkWidget* widget) {
    if (const std::optional<std::string> text = text_on(clipboard_of(widget)))
        type_text(widget, *text);
}

void erase_to(GtkWidget* widget, std::size_t to) {
    changed(widget, state_of(widget).model.erase_to(to));
}

void take_back(GtkWidget* widget) {
    changed(widget, state_of(widget).model.undo());
}

void move_caret(GtkWidget* widget, std::size_t to, bool extend) {
    changed(widget, state_of(widget).model.move_caret(to, extend));
}

// ---- The X selection (PRIMARY) -------------------------------------------------------------

// As X desktops have it: what is selected is offered to other programs until something else is
// selected, and a click of the middle button pastes what is selected anywhere. The text is
// read from the field when it is asked for, not copied at each change of the selection.
void give_primary(GtkClipboard*, GtkSelectionData* data, guint, gpointer owner) {
    const std::string_view selected = state_of(GTK_WIDGET(owner)).model.selected();
    gtk_selection_data_set_text(data, selected.data(), static_cast<gint>(selected.size()));
}

void offer_primary(GtkWidget* widget) {
    if (!gtk_widget_has_screen(widget) || gtk_widget_get_toplevel(widget) == widget) return;
    GtkClipboard* primary = gtk_widget_get_clipboard(widget, GDK_SELECTION_PRIMARY);
    const bool ours = gtk_clipboard_get_owner(primary) == G_OBJECT(widget);
    if (!state_of(widget).model.has_selection()) {
        if (ours) gtk_clipboard_clear(primary);
        return;
    }
    if (ours) return; // given out as the selection stands when asked
    GtkTargetList* list = gtk_target_list_new(nullptr, 0);
    gtk_target_list_add_text_targets(list, 0);
    gint count = 0;
    GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
    gtk_clipboard_set_with_owner(
        primary, targets, static_cast<guint>(count), give_primary, [](GtkClipboard*, gpointer) {},
        G_OBJECT(widget));
    gtk_target_table_free(targets, count);
    gtk_target_list_unref(list);
}

// The selection, wherever it is, put in at `at`: read before the caret moves, which would
// end a selection in this very field.
void paste_primary_at(GtkWidget* widget, std::size_t at) {
    const std::optional<std::string> text =
        text_on(gtk_widget_get_clipboard(widget, GDK_SELECTION_PRIMARY));
    if (!text) return;
    changed(widget, state_of(widget).model.select(at, at));
    type_text(widget, *text);
}

// ---- The context menu --------------------------------------------------------------------

enum class MenuCommand { undo, cut, copy, paste, erase, select_all };

struct MenuChoice {
    GtkWidget* field;
    MenuCommand command;
};

void act_on(GtkWidget* widget, MenuCommand command) {
    FieldState& state = state_of(widget);
    switch (command) {
    case MenuCommand::undo:
        return take_back(widget);
    case MenuCommand::cut:
        return cut(widget);
    case MenuCommand::copy:
        return copy(widget);
    case MenuCommand::paste:
        return paste(widget);
    case MenuCommand::erase:
        return changed(widget, state.model.replace_selection({}));
    case MenuCommand::select_all:
        return changed(widget, state.model.select_all());
    }
}

void on_menu_item(GtkMenuItem* item, gpointer data) {
    const auto* choice = static_cast<const MenuChoice*>(data);
    act_on(choice->field, choice->command);
    (void)item;
}

gboolean destroy_menu(gpointer menu) {
    gtk_widget_destroy(static_cast<GtkWidget*>(menu));
    g_object_unref(menu);
    return G_SOURCE_REMOVE;
}

void on_menu_deactivate(GtkMenuShell* menu, gpointer) {
    if (menu_up == GTK_WIDGET(menu)) menu_up = nullptr;
    // The chosen item is activated after this: the menu goes once it has been.
    g_idle_add(destroy_menu, g_object_ref(menu));
}

// The items of the desktops' menu, each enabled only where it can act. `event` is the click
// that asked for it, or nullptr for the keyboard: then it opens below the caret.
void show_context_menu(GtkWidget* widget, const GdkEvent* event) {
    FieldState& state = state_of(widget);
    const Model& model = state.model;
    if (!gtk_widget_has_focus(widget)) gtk_widget_grab_focus(widget);
    if (menu_up != nullptr) gtk_menu_shell_deactivate(GTK_MENU_SHELL(menu_up));
    GtkWidget* menu = gtk_menu_new();
    gtk_style_context_add_class(gtk_widget_get_style_context(menu), "parvix-field-menu");
    gtk_menu_attach_to_widget(GTK_MENU(menu), widget, nullptr);
    const bool selection = model.has_selection();
    const bool clipboard_text = gtk_clipboard_wait_is_text_available(clipboard_of(widget)) != FALSE;
    auto item = [&](const char* label, MenuCommand command, bool enabled) {
        GtkWidget* entry = gtk_menu_item_new_with_mnemonic(label);
        gtk_widget_set_sensitive(entry, enabled ? TRUE : FALSE);
        auto* choice = new MenuChoice{widget, command};
        g_signal_connect_data(
            entry, "activate", G_CALLBACK(on_menu_item), choice,
            [](gpointer data, GClosure*) { delete static_cast<MenuChoice*>(data); },
            GConnectFlags{});
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), entry);
    };
    auto separator = [&] {
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
    };
    item("_Undo", MenuCommand::undo, model.can_undo());
    separator();
    item("Cu_t", MenuCommand::cut, selection);
    item("_Copy", MenuCommand::copy, selection);
    item("_Paste", MenuCommand::paste, clipboard_text);
    item("_Delete", MenuCommand::erase, selection);
    separator();
    item("Select _All", MenuCommand::select_all, !model.everything_selected());
    gtk_widget_show_all(menu);
    g_signal_connect(menu, "deactivate", G_CALLBACK(on_menu_deactivate), nullptr);
    menu_up = menu;
    if (event != nullptr) {
        gtk_menu_popup_at_pointer(GTK_MENU(menu), event);
    } else {
        const int x = x_of(widget, model.caret());
        const GdkRectangle caret{x, 0, 1, gtk_widget_get_allocated_height(widget)};
        gtk_menu_popup_at_rect(GTK_MENU(menu), gtk_widget_get_window(widget), &caret,
                               GDK_GRAVITY_SOUTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
    }
    gtk_menu_shell_select_first(GTK_MENU_SHELL(menu), FALSE);
}

// The desktop's own request for the menu (the "popup-menu" signal), as from the keyboard.
gboolean on_popup_menu(GtkWidget* widget) {
    show_context_menu(widget, nullptr);
    return TRUE;
}

// ---- Drawing -----------------------------------------------------------------------------

void set_colour(cairo_t* cr, double red, double green, double blue) {
    cairo_set_source_rgb(cr, red, green, blue);
}

// A sunken frame `border` pixels wide: shadow at the top and left, light at the bottom and
// right, each ring darker or lighter inward, around a white face.
void draw_frame(cairo_t* cr, int border, int width, int height) {
    for (int ring = 0; ring < border; ++ring) {
        const double inward = border > 1 ? static_cast<double>(ring) / (border - 1) : 0.0;
        const double shadow = 0.56 - 0.23 * inward;
        const double light = 0.83 + 0.11 * inward;
        const double left = ring + 0.5;
        const double right = width - ring - 0.5;
        const double top = ring + 0.5;
        const double bottom = height - ring - 0.5;
        cairo_set_line_width(cr, 1);
        set_colour(cr, shadow, shadow, shadow);
        cairo_move_to(cr, left, bottom);
        cairo_line_to(cr, left, top);
        cairo_line_to(cr, right, top);
        cairo_stroke(cr);
        set_colour(cr, light, light, light);
        cairo_move_to(cr, right, top + 1);
        cairo_line_to(cr, right, bottom);
        cairo_line_to(cr, left + 1, bottom);
        cairo_stroke(cr);
    }
    set_colour(cr, 1, 1, 1);
    cairo_rectangle(cr, border, border, width - 2 * border, height - 2 * border);
    cairo_fill(cr);
}

gboolean on_draw(GtkWidget* widget, cairo_t* cr) {
    FieldState& state = state_of(widget);
    const Model& model = state.model;
    const int width = gtk_widget_get_allocated_width(widget);
    const int height = gtk_widget_get_allocated_height(widget);
    const int border = border_of(state);
    draw_frame(cr, border, width, height);
    cairo_save(cr);
    cairo_rectangle(cr, border, border, width - 2 * border, height - 2 * border);
    cairo_clip(cr);
    PangoLayout* layout = shown_layout(widget);
    int text_height = 0;
    pango_layout_get_pixel_size(layout, nullptr, &text_height);
    const int left = text_left(state);
    const int top = (height - text_height) / 2;
    set_colour(cr, 0, 0, 0);
    cairo_move_to(cr, left, top);
    pango_cairo_show_layout(cr, layout);
    const bool focused = gtk_widget_has_focus(widget) != FALSE;
    if (focused && model.has_selection()) {
        // The selection: white on the desktop's blue, over the text.
        // Its ends where they show: x_of() would lay out what lies beyond.
        const int from = x_of(widget, std::max(model.selection_start(), state.layout_start));
        const int to = x_of(widget, std::min(model.selection_end(), state.layout_end));
        cairo_rectangle(cr, from, border, to - from, height - 2 * border);
        cairo_clip(cr);
        set_colour(cr, 0.21, 0.52, 0.89);
        cairo_paint(cr);
        set_colour(cr, 1, 1, 1);
        cairo_move_to(cr, left, top);
        pango_cairo_show_layout(cr, layout);
    }
    cairo_restore(cr);
    if (focused && state.caret_on) {
        std::size_t at = layout_index(widget, model.caret());
        if (!state.preedit.empty()) at += static_cast<std::size_t>(state.preedit_cursor);
        const int x = left + x_in(layout, at);
        set_colour(cr, 0, 0, 0);
        cairo_rectangle(cr, x, top, caret_width(state), text_height);
        cairo_fill(cr);
    }
    return TRUE;
}

// ---- Size --------------------------------------------------------------------------------

// Natural size: `width_in_characters` average characters of the font (over the lower-case
// letters, as Windows measures them), a line of text, the padding and the border.
void on_preferred_width(GtkWidget* widget, gint* minimum, gint* natural) {
    const FieldState& state = state_of(widget);
    PangoLayout* layout = new_layout(widget);
    constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz";
    pango_layout_set_text(layout, letters, -1);
    const double average = width_of(layout) / static_cast<double>(sizeof letters - 1);
    g_object_unref(layout);
    const int width = static_cast<int>(std::lround(average * state.args.width_in_characters)) +
                      2 * text_left(state);
    *minimum = *natural = width;
}

void on_preferred_height(GtkWidget* widget, gint* minimum, gint* natural) {
    const FieldState& state = state_of(widget);
    PangoLayout* layout = new_layout(widget);
    pango_layout_set_text(layout, "0", -1);
    int height = 0;
    pango_layout_get_pixel_size(layout, nullptr, &height);
    g_object_unref(layout);
    *minimum = *natural = height + 2 * (border_of(state) + scaled(state, padding_y));
}

void on_size_allocate(GtkWidget* widget, GtkAllocation* allocation) {
    GTK_WIDGET_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(widget)))
        ->size_allocate(widget, allocation);
    show_caret_position(widget);
}

// ---- Keys --------------------------------------------------------------------------------

gboolean on_key_press(GtkWidget* widget, GdkEventKey* event) {
    FieldState& state = state_of(widget);
    Model& model = state.model;
    if (gtk_im_context_filter_keypress(state.im, event) != FALSE) {
        restart_blinking(widget);
        return TRUE;
    }
    const guint modifiers =
        event->state & static_cast<guint>(gtk_accelerator_get_default_mod_mask());
    const bool control = (modifiers & GDK_CONTROL_MASK) != 0;
    const bool shift = (modifiers & GDK_SHIFT_MASK) != 0;
    const bool alt = (modifiers & GDK_MOD1_MASK) != 0;
    const guint key = gdk_keyval_to_lower(event->keyval);
    if (alt) {
        if (key == GDK_KEY_BackSpace && !control && !shift) { // undo, as on Windows
            take_back(widget);
            return TRUE;
        }
        return FALSE;
    }
    switch (key) {
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
        move_caret(widget,
                   control ? model.previous_word(model.caret())
                           : model.previous_character(model.caret()),
                   shift);
        return TRUE;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
        move_caret(widget,
                   control ? model.next_word(model.caret()) : model.next_character(model.caret()),
                   shift);
        return TRUE;
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home:
        move_caret(widget, 0, shift);
        return TRUE;
    case GDK_KEY_End:
    case GDK_KEY_KP_End:
        move_caret(widget, model.size(), shift);
        return TRUE;
    case GDK_KEY_BackSpace:
        erase_to(widget, control ? model.previous_word(model.caret())
                                 : model.previous_character(model.caret()));
        return TRUE;
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete:
        if (shift && !control) {
            cut(widget);
        } else {
            erase_to(widget, control ? model.next_word(model.caret())
                                     : model.next_character(model.caret()));
        }
        return TRUE;
    case GDK_KEY_Insert:
    case GDK_KEY_KP_Insert:
        if (control && !shift) copy(widget);
        if (shift && !control) paste(widget);
        return TRUE;
    case GDK_KEY_Menu:
        show_context_menu(widget, nullptr);
        return TRUE;
    case GDK_KEY_F10:
        if (!shift || control) return FALSE;
        show_context_menu(widget, nullptr);
        return TRUE;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
        if (!state.args.on_return) return FALSE;
        state.args.on_return();
        return TRUE;
    default:
        break;
    }
    if (!control || shift) return FALSE;
    switch (key) {
    case GDK_KEY_a:
        // As the desktop's other fields here: the caret at the start, all selected.
        changed(widget, model.select(model.size(), 0));
        return TRUE;
    case GDK_KEY_c:
        copy(widget);
        return TRUE;
    case GDK_KEY_v:
        paste(widget);
        return TRUE;
    case GDK_KEY_x:
        cut(widget);
        return TRUE;
    case GDK_KEY_z:
        take_back(widget);
        return TRUE;
    default:
        return FALSE;
    }
}

gboolean on_key_release(GtkWidget* widget, GdkEventKey* event) {
    FieldState& state = state_of(widget);
    return gtk_im_context_filter_keypress(state.im, event);
}

// ---- The mouse ---------------------------------------------------------------------------

void stop_drag_scroll(FieldState& state) {
    if (state.drag_source != 0) g_source_remove(state.drag_source);
    state.drag_source = 0;
    state.drag_direction = 0;
}

// While the button is held past either edge, the text scrolls a character at a time.
gboolean drag_scroll(gpointer data) {
    auto* widget = static_cast<GtkWidget*>(data);
    FieldState& state = state_of(widget);
    if (!state.dragging || state.drag_direction == 0) {
        state.drag_source = 0;
        return G_SOURCE_REMOVE;
    }
    const Model& model = state.model;
    const std::size_t to = state.drag_direction < 0 ? model.previous_character(model.caret())
                                                    : model.next_character(model.caret());
    changed(widget, state.model.move_caret(to, true));
    return G_SOURCE_CONTINUE;
}

gboolean on_button_press(GtkWidget* widget, GdkEventButton* event) {
    FieldState& state = state_of(widget);
    if (!gtk_widget_has_focus(widget)) gtk_widget_grab_focus(widget);
    if (gdk_event_triggers_context_menu(reinterpret_cast<GdkEvent*>(event)) != FALSE) {
        show_context_menu(widget, reinterpret_cast<GdkEvent*>(event));
        return TRUE;
    }
    const int x = static_cast<int>(event->x);
    if (event->button == GDK_BUTTON_MIDDLE && event->type == GDK_BUTTON_PRESS) {
        gtk_im_context_reset(state.im);
        paste_primary_at(widget, index_at(widget, x));
        return TRUE;
    }
    if (event->button != GDK_BUTTON_PRIMARY) return FALSE;
    gtk_im_context_reset(state.im);
    if (event->type == GDK_2BUTTON_PRESS) {
        // A double click selects the word under the pointer.
        const std::size_t at = index_at(widget, x);
        const std::size_t under =
            at > 0 && x < x_of(widget, at) ? state.model.previous_character(at) : at;
        const auto [start, end] = state.model.word_around(under);
        changed(widget, state.model.select(start, end));
        return TRUE;
    }
    if (event->type == GDK_3BUTTON_PRESS) {
        changed(widget, state.model.select_all());
        return TRUE;
    }
    if (event->type != GDK_BUTTON_PRESS) return TRUE;
    state.dragging = true;
    const bool extend = (event->state & GDK_SHIFT_MASK) != 0;
    move_caret(widget, index_at(widget, x), extend);
    return TRUE;
}

gboolean on_motion(GtkWidget* widget, GdkEventMotion* event) {
    FieldState& state = state_of(widget);
    if (!state.dragging) return FALSE;
    const int x = static_cast<int>(event->x);
    const int left = text_left(state);
    const int right = gtk_widget_get_allocated_width(widget) - left;
    const int direction = x < left ? -1 : (x >= right ? 1 : 0);
    if (direction == 0) {
        stop_drag_scroll(state);
        changed(widget, state.model.move_caret(index_at(widget, x), true));
        return TRUE;
    }
    if (direction != state.drag_direction) {
        stop_drag_scroll(state);
        state.drag_direction = direction;
        state.drag_source = g_timeout_add(drag_interval_ms, drag_scroll, widget);
        drag_scroll(widget);
    }
    return TRUE;
}

gboolean on_button_release(GtkWidget* widget, GdkEventButton* event) {
    FieldState& state = state_of(widget);
    if (event->button != GDK_BUTTON_PRIMARY) return FALSE;
    state.dragging = false;
    stop_drag_scroll(state);
    return TRUE;
}

// ---- Focus and the input method ----------------------------------------------------------

void place_input_method(GtkWidget* widget) {
    FieldState& state = state_of(widget);
    const GdkRectangle caret{x_of(widget, state.model.caret()), 0, 1,
                             gtk_widget_get_allocated_height(widget)};
    gtk_im_context_set_cursor_location(state.im, &caret);
}

gboolean on_focus_in(GtkWidget* widget, GdkEventFocus*) {
    FieldState& state = state_of(widget);
    gtk_im_context_focus_in(state.im);
    place_input_method(widget);
    restart_blinking(widget);
    return FALSE;
}

gboolean on_focus_out(GtkWidget* widget, GdkEventFocus*) {
    FieldState& state = state_of(widget);
    gtk_im_context_focus_out(state.im);
    stop_blinking(widget);
    state.dragging = false;
    stop_drag_scroll(state);
    gtk_widget_queue_draw(widget);
    return FALSE;
}

void on_commit(GtkIMContext*, const gchar* text, gpointer data) {
    auto* widget = static_cast<GtkWidget*>(data);
    type_text(widget, text);
    place_input_method(widget);
}

void on_preedit_changed(GtkIMContext* im, gpointer data) {
    auto* widget = static_cast<GtkWidget*>(data);
    FieldState& state = state_of(widget);
    gchar* text = nullptr;
    PangoAttrList* attributes = nullptr;
    gint cursor = 0;
    gtk_im_context_get_preedit_string(im, &text, &attributes, &cursor);
    state.preedit = acceptable(text != nullptr ? text : "");
    if (state.preedit_attributes != nullptr) pango_attr_list_unref(state.preedit_attributes);
    state.preedit_attributes = attributes;
    const char* end = g_utf8_offset_to_pointer(state.preedit.c_str(), cursor);
    state.preedit_cursor = static_cast<int>(end - state.preedit.c_str());
    g_free(text);
    invalidate_layout(state);
    gtk_widget_queue_draw(widget);
}

gboolean on_retrieve_surrounding(GtkIMContext* im, gpointer data) {
    const Model& model = state_of(static_cast<GtkWidget*>(data)).model;
    // A few hundred bytes each side of the caret are all an input method looks at.
    constexpr std::size_t around = 256;
    const std::size_t caret = model.caret();
    const std::size_t start = model.boundary_at(caret > around ? caret - around : 0);
    const std::size_t end = model.boundary_at(std::min(model.size(), caret + around));
    gtk_im_context_set_surrounding(im, model.text().data() + start, static_cast<gint>(end - start),
                                   static_cast<gint>(caret - start));
    return TRUE;
}

gboolean on_delete_surrounding(GtkIMContext*, gint offset, gint count, gpointer data) {
    auto* widget = static_cast<GtkWidget*>(data);
    Model& model = state_of(widget).model;
    const char* text = model.text().c_str();
    const char* caret = text + model.caret();
    const char* from = g_utf8_offset_to_pointer(caret, offset);
    const char* to = g_utf8_offset_to_pointer(from, count);
    const auto start = static_cast<std::size_t>(
        std::clamp<std::ptrdiff_t>(from - text, 0, static_cast<std::ptrdiff_t>(model.size())));
    const auto end = static_cast<std::size_t>(
        std::clamp<std::ptrdiff_t>(to - text, 0, static_cast<std::ptrdiff_t>(model.size())));
    model.select(start, start);
    changed(widget, model.erase_to(end));
    return TRUE;
}

void on_realize(GtkWidget* widget) {
    GTK_WIDGET_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(widget)))->realize(widget);
    GdkWindow* window = gtk_widget_get_window(widget);
    gtk_im_context_set_client_window(state_of(widget).im, window);
    GdkCursor* cursor = gdk_cursor_new_from_name(gtk_widget_get_display(widget), "text");
    gdk_window_set_cursor(window, cursor);
    if (cursor != nullptr) g_object_unref(cursor);
}

void on_unrealize(GtkWidget* widget) {
    gtk_im_context_set_client_window(state_of(widget).im, nullptr);
    GTK_WIDGET_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(widget)))->unrealize(widget);
}

void on_style_updated(GtkWidget* widget) {
    GTK_WIDGET_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(widget)))->style_updated(widget);
    invalidate_layout(state_of(widget));
    gtk_widget_queue_resize(widget);
}

void on_finalize(GObject* object) {
    FieldState* state = reinterpret_cast<ParvixField*>(object)->state;
    if (state->blink_source != 0) g_source_remove(state->blink_source);
    if (state->drag_source != 0) g_source_remove(state->drag_source);
    if (state->layout != nullptr) g_object_unref(state->layout);
    if (state->preedit_attributes != nullptr) pango_attr_list_unref(state->preedit_attributes);
    if (state->im != nullptr) g_object_unref(state->im);
    delete state;
    G_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)))->finalize(object);
}

void field_class_init(gpointer klass, gpointer) {
    auto* object_class = G_OBJECT_CLASS(klass);
    object_class->finalize = on_finalize;
    auto* widget_class = GTK_WIDGET_CLASS(klass);
    widget_class->draw = on_draw;
    widget_class->get_preferred_width = on_preferred_width;
    widget_class->get_preferred_height = on_preferred_height;
    widget_class->size_allocate = on_size_allocate;
    widget_class->key_press_event = on_key_press;
    widget_class->key_release_event = on_key_release;
    widget_class->button_press_event = on_button_press;
    widget_class->button_release_event = on_button_release;
    widget_class->motion_notify_event = on_motion;
    widget_class->focus_in_event = on_focus_in;
    widget_class->focus_out_event = on_focus_out;
    widget_class->realize = on_realize;
    widget_class->unrealize = on_unrealize;
    widget_class->style_updated = on_style_updated;
    widget_class->popup_menu = on_popup_menu;
    gtk_widget_class_set_accessible_type(widget_class, accessible_type());
    gtk_widget_class_set_css_name(widget_class, "parvix-field");
}

void field_init(GTypeInstance* instance, gpointer) {
    auto* field = reinterpret_cast<ParvixField*>(instance);
    field->state = new FieldState;
    auto* widget = GTK_WIDGET(instance);
    gtk_widget_set_can_focus(widget, TRUE);
    gtk_widget_add_events(widget, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                      GDK_BUTTON_MOTION_MASK | GDK_KEY_PRESS_MASK |
                                      GDK_KEY_RELEASE_MASK | GDK_FOCUS_CHANGE_MASK);
    GtkIMContext* im = gtk_im_multicontext_new();
    field->state->im = im;
    g_signal_connect(im, "commit", G_CALLBACK(on_commit), widget);
    g_signal_connect(im, "preedit-changed", G_CALLBACK(on_preedit_changed), widget);
    g_signal_connect(im, "retrieve-surrounding", G_CALLBACK(on_retrieve_surrounding), widget);
    g_signal_connect(im, "delete-surrounding", G_CALLBACK(on_delete_surrounding), widget);
}

GType field_type() {
    static const GType type = g_type_register_static_simple(
        GTK_TYPE_DRAWING_AREA, "ParvixField", sizeof(ParvixFieldClass), field_class_init,
        sizeof(ParvixField), field_init, GTypeFlags{});
    return type;
}

// ---- The accessible object: AtkText and AtkEditableText ----------------------------------

GtkWidget* widget_of(gpointer accessible) {
    GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(accessible));
    return is_field(widget) ? widget : nullptr;
}

gchar* text_between(AtkText* text, gint start, gint end) {
    GtkWidget* widget = widget_of(text);
    if (widget == nullptr) return g_strdup("");
    const FieldState& state = state_of(widget);
    const std::size_t from = byte_offset(state, start);
    const std::size_t to = std::max(from, byte_offset(state, end));
    return g_strndup(state.model.text().data() + from, to - from);
}

gint character_count(AtkText* text) {
    GtkWidget* widget = widget_of(text);
    return widget == nullptr ? 0 : static_cast<gint>(state_of(widget).character_count);
}

gint caret_offset(AtkText* text) {
    GtkWidget* widget = widget_of(text);
    if (widget == nullptr) return 0;
    const Model& model = state_of(widget).model;
    return static_cast<gint>(character_offset(state_of(widget), model.caret()));
}

gboolean set_caret_offset(AtkText* text, gint offset) {
    GtkWidget* widget = widget_of(text);
    if (widget == nullptr) return FALSE;
    FieldState& state = state_of(widget);
    const std::size_t at = byte_offset(state, offset);
    changed(widget, state.model.select(at, at));
    return TRUE;
}

gunichar character_at_offset(AtkText* text, gint offset) {
    GtkWidget* widget = widget_of(text);
    if (widget == nullptr) return 0;
    const FieldState& state = state_of(widget);
    if (offset < 0 || static_cast<std::size_t>(offset) >= state.character_count) return 0;
    const std::size_t at = byte_offset(state, offset);
    return g_utf8_get_char(state.model.text().c_str() + at);
}

// The character, the word or the line (the whole text) at an offset.
gchar* string_at_offset(AtkText* text, gint offset, AtkTextGranularity granularity, gint* start,
                        gint* end) {
    *start = *end = 0;
    GtkWidget* widget = widget_of(text);
    if (widget == nullptr) return g_strdup("");
    const FieldState& state = state_of(widget);
    const Model& model = state.model;
    std::size_t from = 0;
    std::size_t to = model.size();
    if (granularity == ATK_TEXT_GRANULARITY_CHAR) {
        from = byte_offset(state, offset);
        to = model.next_character(from);
    } else if (granularity == ATK_TEXT_GRANULARITY_WORD) {
        std::tie(from, to) = model.word_around(byte_offset(state, offset));
    }
    *start = static_cast<gint>(character_offset(state_of(widget), from));
    *end = static_cast<gint>(character_offset(state_of(widget), to));
    return g_strndup(model.text().data() + from, to - from);
}

gchar* text_at_offset(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start,
                      gint* end) {
    AtkTextGranularity granularity = ATK_TEXT_GRANULARITY_LINE;
    if (boundary == ATK_TEXT_BOUNDARY_CHAR) granularity = ATK_TEXT_GRANULARITY_CHAR;
    if (boundary == ATK_TEXT_BOUNDARY_WORD_START || boundary == ATK_TEXT_BOUNDARY_WORD_END)
        granularity = ATK_TEXT_GRANULARITY_WORD;
    return string_at_offset(text, offset, granularity, start, end);
}

gint selection_count(AtkText* text) {
    GtkWidget* widget = widget_of(text);
    return widget != nullptr && state_of(widget).model.has_selection() ? 1 : 0;
}

gchar* selection_of(AtkText* text, gint number, gint* start, gint* end) {
    *start = *end = 0;
    GtkWidget* widget = widget_of(text);
    if (widget == nullptr || number != 0) return nullptr;
    const Model& model = state_of(widget).model;
    if (!model.has_selection()) return nullptr;
    *start = static_cast<gint>(character_offset(state_of(widget), model.selection_start()));
    *end = static_cast<gint>(character_offset(state_of(widget), model.selection_end()));
    return g_strndup(model.selected().data(), model.selected().size());
}

gboolean set_selection_of(AtkText* text, gint number, gint start, gint end) {
    GtkWidget* widget = widget_of(text);
    if (widget == nullptr || number != 0) return FALSE;
    FieldState& state = state_of(widget);
    changed(widget, state.model.select(byte_offset(state, start), byte_offset(state, end)));
    return TRUE;
}

gboolean add_selection(AtkText* text, gint start, gint end) {
    return selection_count(text) == 0 ? set_selection_of(text, 0, start, end) : FALSE;
}

gboolean remove_selection(AtkText* text, gint number) {
    GtkWidget* widget = widget_of(text);
    if (widget == nullptr || number != 0) return FALSE;
    Model& model = state_of(widget).model;
    changed(widget, model.select(model.caret(), model.caret()));
    return TRUE;
}

void character_extents(AtkText* text, gint offset, gint* x, gint* y, gint* width, gint* height,
                       AtkCoordType coordinates) {
    *x = *y = *width = *height = 0;
    GtkWidget* widget = widget_of(text);
    if (widget == nullptr) return;
    const FieldState& state = state_of(widget);
    const std::size_t at = byte_offset(state, offset);
    const int left = x_of(widget, at);
    const int right = x_of(widget, state.model.next_character(at));
    gint origin_x = 0;
    gint origin_y = 0;
    gint ignored = 0;
    atk_component_get_extents(ATK_COMPONENT(text), &origin_x, &origin_y, &ignored, &ignored,
                              coordinates);
    *x = origin_x + left;
    *y = origin_y + border_of(state);
    *width = right - left;
    *height = gtk_widget_get_allocated_height(widget) - 2 * border_of(state);
}

gint offset_at_point(AtkText* text, gint x, gint y, AtkCoordType coordinates) {
    GtkWidget* widget = widget_of(text);
    if (widget == nullptr) return -1;
    gint origin_x = 0;
    gint origin_y = 0;
    gint width = 0;
    gint height = 0;
    atk_component_get_extents(ATK_COMPONENT(text), &origin_x, &origin_y, &width, &height,
                              coordinates);
    if (x < origin_x || y < origin_y || x >= origin_x + width || y >= origin_y + height) return -1;
    return static_cast<gint>(character_offset(state_of(widget), index_at(widget, x - origin_x)));
}

void text_interface_init(gpointer iface, gpointer) {
    auto* text = static_cast<AtkTextIface*>(iface);
    text->get_text = text_between;
    text->get_character_count = character_count;
    text->get_caret_offset = caret_offset;
    text->set_caret_offset = set_caret_offset;
    text->get_character_at_offset = character_at_offset;
    text->get_string_at_offset = string_at_offset;
    text->get_text_at_offset = text_at_offset;
    text->get_n_selections = selection_count;
    text->get_selection = selection_of;
    text->set_selection = set_selection_of;
    text->add_selection = add_selection;
    text->remove_selection = remove_selection;
    text->get_character_extents = character_extents;
    text->get_offset_at_point = offset_at_point;
}

// Editing through a screen reader goes as typing does: undoable, one line, valid UTF-8.
void insert_text(AtkEditableText* text, const gchar* string, gint length, gint* position) {
    GtkWidget* widget = widget_of(text);
    if (widget == nullptr || string == nullptr || position == nullptr) return;
    FieldState& state = state_of(widget);
    const std::size_t at = byte_offset(state, *position);
    const std::size_t bytes = length < 0 ? std::strlen(string) : static_cast<std::size_t>(length);
    const std::string line = one_line(std::string_view(string, bytes));
    gtk_im_context_reset(state.im);
    state.model.select(at, at);
    changed(widget, state.model.replace_selection(line));
    *position += static_cast<gint>(Model::characters_in(line));
}

void delete_text(AtkEditableText* text, gint start, gint end) {
    GtkWidget* widget = widget_of(text);
    if (widget == nullptr) return;
    FieldState& state = state_of(widget);
    const std::size_t from = byte_offset(state, start);
    const std::size_t to = byte_offset(state, end);
    if (to <= from) return;
    gtk_im_context_reset(state.im);
    state.model.select(from, from);
    changed(widget, state.model.erase_to(to));
}

void set_text_contents(AtkEditableText* text, const gchar* string) {
    GtkWidget* widget = widget_of(text);
    if (widget == nullptr) return;
    gtk_im_context_reset(state_of(widget).im);
    Model& model = state_of(widget).model;
    model.select(0, model.size());
    changed(widget, model.replace_selection(one_line(string != nullptr ? string : "")));
}

void copy_text(AtkEditableText* text, gint start, gint end) {
    gchar* part = text_between(ATK_TEXT(text), start, end);
    GtkWidget* widget = widget_of(text);
    if (widget != nullptr) gtk_clipboard_set_text(clipboard_of(widget), part, -1);
    g_free(part);
}

void cut_text(AtkEditableText* text, gint start, gint end) {
    copy_text(text, start, end);
    delete_text(text, start, end);
}

void paste_text(AtkEditableText* text, gint position) {
    GtkWidget* widget = widget_of(text);
    if (widget == nullptr) return;
    FieldState& state = state_of(widget);
    const std::size_t at = byte_offset(state, position);
    state.model.select(at, at);
    paste(widget);
}

void editable_interface_init(gpointer iface, gpointer) {
    auto* editable = static_cast<AtkEditableTextIface*>(iface);
    editable->insert_text = insert_text;
    editable->delete_text = delete_text;
    editable->set_text_contents = set_text_contents;
    editable->copy_text = copy_text;
    editable->cut_text = cut_text;
    editable->paste_text = paste_text;
}

void accessible_initialize(AtkObject* accessible, gpointer data) {
    ATK_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(accessible)))
        ->initialize(accessible, data);
    accessible->role = ATK_ROLE_TEXT;
    auto* widget = static_cast<GtkWidget*>(data);
    if (is_field(widget)) {
        g_object_set_data(G_OBJECT(widget), "parvix-accessible", accessible);
        const FieldState& state = state_of(widget);
        if (state.label == nullptr && !state.args.caption.empty())
            atk_object_set_name(accessible, state.args.caption.c_str());
    }
}

AtkStateSet* accessible_states(AtkObject* accessible) {
    AtkStateSet* states = ATK_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(accessible)))
                              ->ref_state_set(accessible);
    if (widget_of(accessible) != nullptr) {
        atk_state_set_add_state(states, ATK_STATE_EDITABLE);
        atk_state_set_add_state(states, ATK_STATE_SINGLE_LINE);
    }
    return states;
}

void accessible_class_init(gpointer klass, gpointer) {
    auto* atk_class = ATK_OBJECT_CLASS(klass);
    atk_class->initialize = accessible_initialize;
    atk_class->ref_state_set = accessible_states;
}

GType accessible_type() {
    static const GType type = [] {
        const GType registered = g_type_register_static_simple(
            GTK_TYPE_WIDGET_ACCESSIBLE, "ParvixFieldAccessible", sizeof(ParvixFieldAccessibleClass),
            accessible_class_init, sizeof(ParvixFieldAccessible), nullptr, GTypeFlags{});
        const GInterfaceInfo text{text_interface_init, nullptr, nullptr};
        g_type_add_interface_static(registered, ATK_TYPE_TEXT, &text);
        const GInterfaceInfo editable{editable_interface_init, nullptr, nullptr};
        g_type_add_interface_static(registered, ATK_TYPE_EDITABLE_TEXT, &editable);
        return registered;
    }();
    return type;
}

// Screen readers hear of the whole text going and the new one coming with the texts
// themselves: the text that goes while it is still there. (Told by text-changed instead, the
// accessibility bridge would copy each text out of the field again, and the one that went
// would no longer be there to copy.) `put` puts the new text in the model and gives its count
// of characters.
template <class Put> void text_put(GtkWidget* field, Put&& put) {
    FieldState& state = state_of(field);
    AtkObject* accessible = created_accessible(field);
    if (accessible != nullptr && state.character_count > 0)
        tell_text(accessible, "text-remove", 0, state.character_count, state.model.text().c_str());
    state.character_count = put();
    state.first = 0;
    state.landmark = {};
    if (state.im != nullptr) gtk_im_context_reset(state.im);
    show_caret_position(field);
    gtk_widget_queue_draw(field);
    if (accessible != nullptr) {
        if (state.character_count > 0)
            tell_text(accessible, "text-insert", 0, state.character_count,
                      state.model.text().c_str());
        g_signal_emit_by_name(accessible, "text-caret-moved", 0);
    }
}

} // namespace

// ---- The interface -----------------------------------------------------------------------

GtkWidget* new_field(const FieldArgs& args) {
    GtkWidget* widget = GTK_WIDGET(g_object_new(field_type(), nullptr));
    state_of(widget).args = args;
    return widget;
}

void set_field_label(GtkWidget* field, GtkWidget* label) {
    FieldState& state = checked_state(field);
    state.label = label;
    AtkObject* accessible = gtk_widget_get_accessible(field);
    AtkObject* label_accessible = gtk_widget_get_accessible(label);
    atk_object_add_relationship(accessible, ATK_RELATION_LABELLED_BY, label_accessible);
    atk_object_add_relationship(label_accessible, ATK_RELATION_LABEL_FOR, accessible);
    if (GTK_IS_LABEL(label)) atk_object_set_name(accessible, gtk_label_get_text(GTK_LABEL(label)));
}

std::string field_text(GtkWidget* field) {
    return checked_state(field).model.text();
}

std::string_view field_text_in_place(GtkWidget* field) {
    return checked_state(field).model.text();
}

void put_field_text(GtkWidget* field, std::string_view text) {
    FieldState& state = checked_state(field);
    const bool ascii = plain_ascii(text);
    text_put(field, [&] {
        state.model.put(ascii ? with_headroom(text) : acceptable(text));
        return ascii ? state.model.size() : Model::characters_in(state.model.text());
    });
}

void lend_field_text(GtkWidget* field, std::shared_ptr<const std::string> text, bool known_ascii) {
    FieldState& state = checked_state(field);
    if (text == nullptr) return put_field_text(field, {});
    if (!known_ascii && !plain_ascii(*text)) return put_field_text(field, *text);
    text_put(field, [&] {
        state.model.lend(std::move(text));
        return state.model.size();
    });
}

void empty_field(GtkWidget* field) {
    put_field_text(field, "");
}

FieldSelection field_selection(GtkWidget* field) {
    const Model& model = checked_state(field).model;
    return {model.anchor(), model.caret()};
}

void select_in_field(GtkWidget* field, FieldSelection selection) {
    FieldState& state = checked_state(field);
    Model& model = state.model;
    gtk_im_context_reset(state.im);
    changed(field,
            model.select(model.boundary_at(selection.anchor), model.boundary_at(selection.caret)));
    gtk_widget_queue_draw(field);
}

void key_in_field(GtkWidget* field, std::string_view text) {
    checked_state(field);
    type_text(field, text);
}

int field_x_of(GtkWidget* field, std::size_t at) {
    checked_state(field);
    return x_of(field, at);
}

bool field_caret_shown(GtkWidget* field) {
    const FieldState& state = checked_state(field);
    return gtk_widget_has_focus(field) != FALSE && state.caret_on;
}

GtkWidget* open_field_menu() {
    return menu_up;
}

std::string field_shown_text(GtkWidget* field) {
    checked_state(field);
    return pango_layout_get_text(shown_layout(field));
}

int unknown_glyphs(GtkWidget* field) {
    checked_state(field);
    return pango_layout_get_unknown_glyphs_count(shown_layout(field));
}

} // namespace parvix::toolkit::gtk

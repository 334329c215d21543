// What tests read back from the GTK windows, and the clicks and keys they send through GTK's
// own event handling: GdkEvents made here as the display server's would arrive, handed to the
// same dispatch() as every real event, then to gtk_main_do_event().
#include "toolkit/inspect.hpp"

#include "toolkit/gtk/backend.hpp"
#include "toolkit/gtk/field.hpp"
#include "toolkit/report.hpp"

#include <algorithm>
#include <cstdio>
#include <gtk/gtk.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace parvix::toolkit::inspect {
namespace {

// The server's "now": a time from the program's own clock would lie ahead of the X server's,
// and the server refuses grabs and selections asked for at a time still to come.
guint32 event_time() {
    return GDK_CURRENT_TIME;
}

GdkSeat* seat() {
    return gdk_display_get_default_seat(gdk_display_get_default());
}

// While an event made here is being handled, as one user's action: a step that GTK's own
// waits inside the handling (the field asking the clipboard) would run meanwhile waits until
// the handling is over, as it would behind a real event. The program's own loops inside the
// handling (a notice that waits) run the steps, as the event loop does.
std::vector<int> handling; // the program's own loops running as each event began

void send(GdkEvent* event) {
    handling.push_back(gtk::own_loops);
    gtk::dispatch(event);
    handling.pop_back();
    gdk_event_free(event);
}

// The deepest visible window under (x, y) of `top`, the point made relative to it: a button's
// or an event box's input window, as the server would deliver a click to it.
GdkWindow* window_at(GdkWindow* top, int& x, int& y) {
    GdkWindow* found = top;
    bool deeper = true;
    while (deeper) {
        deeper = false;
        GList* children = gdk_window_get_children(found);
        for (GList* child = children; child != nullptr; child = child->next) {
            auto* window = static_cast<GdkWindow*>(child->data);
            if (!gdk_window_is_visible(window)) continue;
            int cx = 0;
            int cy = 0;
            int cw = 0;
            int ch = 0;
            gdk_window_get_geometry(window, &cx, &cy, &cw, &ch);
            if (x < cx || y < cy || x >= cx + cw || y >= cy + ch) continue;
            x -= cx;
            y -= cy;
            found = window;
            deeper = true;
            break;
        }
        g_list_free(children);
    }
    return found;
}

GtkWidget* top_of(GtkWidget* widget) {
    return gtk_widget_get_toplevel(widget);
}

// The point (x, y) of `widget`'s allocation in its top-level window.
void to_top(GtkWidget* widget, int& x, int& y) {
    int tx = 0;
    int ty = 0;
    gtk_widget_translate_coordinates(widget, top_of(widget), x, y, &tx, &ty);
    x = tx;
    y = ty;
}

// Where the pointer is for an event: a point of a widget, the window under it (a button's or an
// event box's input window, as the server would deliver a click to it), the point in that
// window, and where that window is on the screen.
struct Spot {
    GtkWidget* widget = nullptr;
    GdkWindow* window = nullptr;
    int x = 0;
    int y = 0;
    GdkPoint origin{};
};

// The spot at (x, y) of `widget`'s allocation. Its origin takes one question to the X server,
// asked only when `ask_origin`.
Spot spot_at(GtkWidget* widget, int x, int y, bool ask_origin = true) {
    Spot spot;
    spot.widget = widget;
    to_top(widget, x, y);
    spot.x = x;
    spot.y = y;
    spot.window = window_at(gtk_widget_get_window(top_of(widget)), spot.x, spot.y);
    if (ask_origin) gdk_window_get_origin(spot.window, &spot.origin.x, &spot.origin.y);
    return spot;
}

Spot middle_of(GtkWidget* widget, bool ask_origin = true) {
    GtkAllocation place{};
    gtk_widget_get_allocation(widget, &place);
    return spot_at(widget, place.width / 2, place.height / 2, ask_origin);
}

// The spot the pointer rests on since point_at(), until the next pointer event made here.
std::optional<Spot> resting;

// The pointer's entry into the spot's window, or a button event there.
void pointer_event(const Spot& spot, GdkEventType type, guint button = 0, guint state = 0) {
    resting.reset();
    GdkEvent* event = gdk_event_new(type);
    gdk_event_set_device(event, gdk_seat_get_pointer(seat()));
    if (type == GDK_ENTER_NOTIFY) {
        event->crossing.window = GDK_WINDOW(g_object_ref(spot.window));
        event->crossing.time = event_time();
        event->crossing.x = spot.x;
        event->crossing.y = spot.y;
        event->crossing.mode = GDK_CROSSING_NORMAL;
        event->crossing.detail = GDK_NOTIFY_NONLINEAR;
    } else {
        event->button.window = GDK_WINDOW(g_object_ref(spot.window));
        event->button.time = event_time();
        event->button.x = spot.x;
        event->button.y = spot.y;
        event->button.x_root = spot.origin.x + spot.x;
        event->button.y_root = spot.origin.y + spot.y;
        event->button.button = button;
        event->button.state = state;
    }
    send(event);
}

// The spot where the pointer already rests on `widget`, if it does and the window under it is
// the same: the server need not be asked again where that window is.
std::optional<Spot> rests_on(GtkWidget* widget) {
    if (!resting || resting->widget != widget) return std::nullopt;
    Spot spot = middle_of(widget, false);
    if (spot.window != resting->window || spot.x != resting->x || spot.y != resting->y)
        return std::nullopt;
    spot.origin = resting->origin;
    return spot;
}

// A press and release of mouse button 1 at the middle of `widget`, as a click there; the
// pointer enters it first unless it rests there already.
void click(GtkWidget* widget) {
    std::optional<Spot> spot = rests_on(widget);
    if (!spot) {
        spot = middle_of(widget);
        pointer_event(*spot, GDK_ENTER_NOTIFY);
    }
    pointer_event(*spot, GDK_BUTTON_PRESS, 1, 0);
    pointer_event(*spot, GDK_BUTTON_RELEASE, 1, GDK_BUTTON1_MASK);
}

void require_shown(const Window& window) {
    if (window.closed || !gtk_widget_get_realized(window.widget))
        throw std::logic_error("the window has not been shown");
}

gboolean run_step(gpointer data) {
    if (!handling.empty() && handling.back() == gtk::own_loops) {
        g_timeout_add(1, run_step, data);
        return G_SOURCE_REMOVE;
    }
    std::unique_ptr<std::function<void()>> step(static_cast<std::function<void()>*>(data));
    report::run_guarded("a test step", *step);
    return G_SOURCE_REMOVE;
}

GtkWidget* field_widget(const Control& field) {
    if (field.args.kind != Kind::field) throw std::invalid_argument("not an entry field");
    return field.widget;
}

guint keyval_of(Key key) {
    switch (key) {
    case Key::tab:
        return GDK_KEY_Tab;
    case Key::enter:
        return GDK_KEY_Return;
    case Key::escape:
        return GDK_KEY_Escape;
    case Key::left:
        return GDK_KEY_Left;
    case Key::right:
        return GDK_KEY_Right;
    case Key::home:
        return GDK_KEY_Home;
    case Key::end:
        return GDK_KEY_End;
    case Key::backspace:
        return GDK_KEY_BackSpace;
    case Key::delete_:
        return GDK_KEY_Delete;
    case Key::insert:
        return GDK_KEY_Insert;
    case Key::f10:
        return GDK_KEY_F10;
    case Key::menu:
        return GDK_KEY_Menu;
    case Key::a:
        return GDK_KEY_a;
    case Key::c:
        return GDK_KEY_c;
    case Key::v:
        return GDK_KEY_v;
    case Key::x:
        return GDK_KEY_x;
    case Key::z:
        return GDK_KEY_z;
    }
    throw std::invalid_argument("no such key");
}

guint state_of(unsigned modifiers) {
    guint state = 0;
    if ((modifiers & shift) != 0) state |= GDK_SHIFT_MASK;
    if ((modifiers & control) != 0) state |= GDK_CONTROL_MASK;
    if ((modifiers & alt) != 0) state |= GDK_MOD1_MASK;
    return state;
}

// A key pressed and released, as the server's events would arrive at the top-level window;
// GTK passes them on to the widget with the focus, or to the grabbing one (an open menu).
void send_key(GtkWidget* top, guint keyval, guint state) {
    // Shift+Tab arrives as ISO_Left_Tab, as X keyboard maps give it.
    if (keyval == GDK_KEY_Tab && (state & GDK_SHIFT_MASK) != 0) keyval = GDK_KEY_ISO_Left_Tab;
    guint16 keycode = 0;
    guint8 group = 0;
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()),
                                          keyval, &keys, &count) &&
        count > 0) {
        keycode = static_cast<guint16>(keys[0].keycode);
        group = static_cast<guint8>(keys[0].group);
    }
    g_free(keys);
    for (const GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        gdk_event_set_device(event, gdk_seat_get_keyboard(seat()));
        event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(top)));
        event->key.time = event_time();
        event->key.state = state;
        event->key.keyval = keyval;
        event->key.hardware_keycode = keycode;
        event->key.group = group;
        const gunichar character = gdk_keyval_to_unicode(keyval);
        gchar text[8] = {};
        if (character != 0 && (state & GDK_CONTROL_MASK) == 0) g_unichar_to_utf8(character, text);
        event->key.string = g_strdup(text);
        event->key.length = static_cast<gint>(std::char_traits<char>::length(text));
        send(event);
    }
}

// The window gets the keyboard, as when the pointer moves into it.
void focus_window(GtkWidget* top) {
    if (gtk_window_has_toplevel_focus(GTK_WINDOW(top))) return;
    for (Window* other : gtk::open_windows()) {
        if (other->widget == top || !gtk_window_has_toplevel_focus(GTK_WINDOW(other->widget)))
            continue;
        GdkEvent* out = gdk_event_new(GDK_FOCUS_CHANGE);
        out->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(other->widget)));
        out->focus_change.in = FALSE;
        gdk_event_set_device(out, gdk_seat_get_keyboard(seat()));
        send(out);
    }
    GdkEvent* in = gdk_event_new(GDK_FOCUS_CHANGE);
    in->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(top)));
    in->focus_change.in = TRUE;
    gdk_event_set_device(in, gdk_seat_get_keyboard(seat()));
    send(in);
}

// A user's click or key comes with the pointer and keyboard free: GDK still counts the grab of
// a menu closed from the keyboard as held, and would refuse the next menu its grab, until the
// seat is grabbed and let go again.
// A window that the server has not shown yet cannot be grabbed either: a user clicks a window
// on the screen, so this waits (a few seconds at most) until it is there.
void free_seat(GtkWidget* top) {
    const gint64 end = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    handling.push_back(gtk::own_loops); // the test's next steps wait meanwhile
    while (gdk_seat_grab(seat(), gtk_widget_get_window(top), GDK_SEAT_CAPABILITY_ALL, TRUE, nullptr,
                         nullptr, nullptr, nullptr) != GDK_GRAB_SUCCESS &&
           g_get_monotonic_time() < end) {
        if (g_main_context_pending(nullptr) == FALSE) g_usleep(10000);
        g_main_context_iteration(nullptr, FALSE);
    }
    handling.pop_back();
    gdk_seat_ungrab(seat());
}

std::string shown_label(const char* text) {
    std::string label;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '_' && c[1] != '\0') ++c;
        label += *c;
    }
    return label;
}

// The letter after '_', which picks the item from the keyboard.
char underlined(const char* text) {
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '_' && c[1] != '\0') return c[1];
    }
    return '\0';
}

GtkWidget* menu_up() {
    GtkWidget* menu = gtk::open_field_menu();
    if (menu == nullptr) throw std::logic_error("no context menu is up");
    return menu;
}

std::vector<GtkWidget*> menu_items(GtkWidget* menu) {
    std::vector<GtkWidget*> items;
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* child = children; child != nullptr; child = child->next) {
        auto* item = static_cast<GtkWidget*>(child->data);
        if (GTK_IS_SEPARATOR_MENU_ITEM(item) || !GTK_IS_MENU_ITEM(item)) continue;
        if (gtk_menu_item_get_label(GTK_MENU_ITEM(item)) == nullptr) continue;
        items.push_back(item);
    }
    g_list_free(children);
    return items;
}

void key_to_menu(guint keyval) {
    send_key(gtk_widget_get_toplevel(menu_up()), keyval, 0);
}

} // namespace

std::vector<Window*> windows() {
    return gtk::open_windows();
}

std::string title(const Window& window) {
    return window.args.title;
}

Geometry interior(const Window& window) {
    Geometry result{0, 0, 0, 0};
    gtk_widget_get_size_request(window.fixed, &result.width, &result.height);
    if (!window.closed && gtk_widget_get_realized(window.widget))
        gdk_window_get_origin(gtk_widget_get_window(window.widget), &result.x, &result.y);
    return result;
}

bool resizable(const Window& window) {
    require_shown(window);
    return gtk_window_get_resizable(GTK_WINDOW(window.widget)) != FALSE;
}

Colour background(const Window& window) {
    return window.args.background;
}

bool has_icon(const Window& window) {
    require_shown(window);
    GList* icons = gtk_window_get_icon_list(GTK_WINDOW(window.widget));
    const bool any = icons != nullptr;
    g_list_free(icons);
    return any;
}

bool accepts_input(const Window& window) {
    return window.notices_up == 0;
}

std::vector<Control*> controls(const Window& window) {
    std::vector<Control*> result;
    for (const auto& control : window.controls)
        result.push_back(control.get());
    return result;
}

ControlInfo info(const Control& control) {
    const ControlArgs& args = control.args;
    const double scale = control.window->scale;
    const auto at_scale = [scale](int pixels) { return static_cast<int>(pixels * scale + 0.5); };
    ControlInfo result;
    result.kind = args.kind;
    GtkAllocation place{};
    if (gtk_widget_get_realized(control.widget)) gtk_widget_get_allocation(control.widget, &place);
    if (place.width > 1) {
        result.geometry = {place.x, place.y, place.width, place.height};
    } else {
        // Not laid out yet: where it was placed, at its natural size.
        gtk::apply_styles();
        GtkRequisition natural{};
        gtk_widget_get_preferred_size(control.widget, nullptr, &natural);
        result.geometry = {at_scale(args.x), at_scale(args.y), natural.width, natural.height};
    }
    result.takes_focus = gtk_widget_get_can_focus(control.widget) != FALSE;
    switch (args.kind) {
    case Kind::label:
        result.text = gtk_label_get_text(GTK_LABEL(control.label));
        result.foreground = args.foreground;
        result.background = args.background;
        if (args.font) result.font = Font{args.font->family, at_scale(args.font->points)};
        break;
    case Kind::button:
        result.text = gtk_button_get_label(GTK_BUTTON(control.widget));
        result.background = args.background;
        break;
    case Kind::field:
        result.text = text_of(control);
        result.border = at_scale(args.border);
        result.caption = args.caption;
        if (control.label != nullptr) {
            AtkObject* accessible = gtk_widget_get_accessible(control.widget);
            const char* name = atk_object_get_name(accessible);
            if (name != nullptr) result.caption = name;
        }
        break;
    }
    return result;
}

void point_at(Control& control) {
    const Spot spot = middle_of(control.widget);
    pointer_event(spot, GDK_ENTER_NOTIFY);
    resting = spot;
}

void press(Control& control) {
    click(control.widget);
}

void type(Control& field, std::string_view text) {
    GtkWidget* widget = field_widget(field);
    const std::size_t end = gtk::field_text(widget).size();
    gtk::select_in_field(widget, {end, end});
    gtk::key_in_field(widget, text);
}

void close(Window& window) {
    if (window.closed) return;
    GdkEvent* event = gdk_event_new(GDK_DELETE);
    event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window.widget)));
    send(event);
}

void press_key(Window& window, Key key, unsigned modifiers) {
    GtkWidget* top = window.widget;
    const bool menu_before = gtk::open_field_menu() != nullptr;
    if (!menu_before) {
        focus_window(top);
        free_seat(top);
    }
    send_key(top, keyval_of(key), state_of(modifiers));
    // A key that opened the context menu returns once the menu has closed, as a menu's own
    // loop would.
    if (!menu_before) {
        while (gtk::open_field_menu() != nullptr)
            g_main_context_iteration(nullptr, TRUE);
    }
}

Control* focused(const Window& window) {
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window.widget));
    for (const auto& control : window.controls) {
        if (focus != nullptr &&
            (control->widget == focus || gtk_widget_is_ancestor(focus, control->widget)))
            return control.get();
    }
    return nullptr;
}

Selection selection(const Control& field) {
    const gtk::FieldSelection at = gtk::field_selection(field_widget(field));
    return {at.anchor, at.caret};
}

void select(Control& field, Selection selection) {
    GtkWidget* widget = field_widget(field);
    gtk_widget_grab_focus(widget);
    gtk::select_in_field(widget, {selection.anchor, selection.caret});
}

void key_in(Control& field, std::string_view text) {
    GtkWidget* widget = field_widget(field);
    if (!gtk_widget_is_focus(widget)) gtk_widget_grab_focus(widget);
    gtk::key_in_field(widget, text);
}

void double_click(Control& field, std::size_t at) {
    GtkWidget* widget = field_widget(field);
    GtkAllocation place{};
    gtk_widget_get_allocation(widget, &place);
    // A pixel inside the character.
    const Spot spot = spot_at(widget, gtk::field_x_of(widget, at) + 1, place.height / 2);
    pointer_event(spot, GDK_BUTTON_PRESS, 1, 0);
    pointer_event(spot, GDK_BUTTON_RELEASE, 1, GDK_BUTTON1_MASK);
    pointer_event(spot, GDK_BUTTON_PRESS, 1, 0);
    pointer_event(spot, GDK_2BUTTON_PRESS, 1, 0);
    pointer_event(spot, GDK_BUTTON_RELEASE, 1, GDK_BUTTON1_MASK);
}

void open_context_menu(Control& field, std::function<void()> while_open) {
    GtkWidget* widget = field_widget(field);
    free_seat(top_of(widget));
    const Spot spot = middle_of(widget);
    pointer_event(spot, GDK_BUTTON_PRESS, 3, 0);
    pointer_event(spot, GDK_BUTTON_RELEASE, 3, GDK_BUTTON3_MASK);
    // The menu is up once the click has been handled (the field may have waited on the
    // clipboard meanwhile, turning the loop): the step runs now, and the menu's own loop until
    // the step has closed it.
    report::run_guarded("a test step", while_open);
    while (gtk::open_field_menu() != nullptr)
        g_main_context_iteration(nullptr, TRUE);
}

bool context_menu_open() {
    return gtk::open_field_menu() != nullptr;
}

std::vector<MenuItem> context_menu() {
    std::vector<MenuItem> items;
    for (GtkWidget* item : menu_items(menu_up())) {
        items.push_back({shown_label(gtk_menu_item_get_label(GTK_MENU_ITEM(item))),
                         gtk_widget_is_sensitive(item) != FALSE});
    }
    return items;
}

void choose(std::string_view label) {
    for (GtkWidget* item : menu_items(menu_up())) {
        const char* text = gtk_menu_item_get_label(GTK_MENU_ITEM(item));
        if (shown_label(text) != label) continue;
        if (gtk_widget_is_sensitive(item) == FALSE) {
            dismiss_context_menu();
            throw std::logic_error("the menu item \"" + std::string(label) + "\" is disabled");
        }
        key_to_menu(gdk_unicode_to_keyval(static_cast<guint32>(g_unichar_tolower(
            static_cast<gunichar>(static_cast<unsigned char>(underlined(text)))))));
        return;
    }
    dismiss_context_menu();
    throw std::logic_error("the menu has no item \"" + std::string(label) + "\"");
}

void dismiss_context_menu() {
    if (gtk::open_field_menu() == nullptr) return;
    key_to_menu(GDK_KEY_Escape);
}

bool caret_shown(const Control& field) {
    GtkWidget* widget = field_widget(field);
    return gtk_widget_is_focus(widget) && gtk::field_caret_shown(widget);
}

std::optional<Hint> hint() {
    GtkWidget* tip = gtk::hint_window();
    if (tip == nullptr || !gtk_widget_get_visible(tip)) return std::nullopt;
    return Hint{gtk::hint_text(), gtk::hint_control()};
}

int warnings_sounded() {
    return gtk::warnings_sounded();
}

bool notice_open() {
    return gtk::current_notice() != nullptr && !gtk::current_notice()->dismissed;
}

std::string notice_title() {
    if (!notice_open()) throw std::logic_error("no notice is up");
    return gtk::current_notice()->title;
}

std::string notice_message() {
    if (!notice_open()) throw std::logic_error("no notice is up");
    return gtk::current_notice()->message;
}

void dismiss_notice() {
    if (!notice_open()) throw std::logic_error("no notice is up");
    click(gtk::current_notice()->dismiss_button);
}

void later(std::function<void()> step) {
    g_timeout_add(0, run_step, new std::function<void()>(std::move(step)));
}

void after(std::chrono::milliseconds delay, std::function<void()> step) {
    g_timeout_add(static_cast<guint>(delay.count()), run_step,
                  new std::function<void()>(std::move(step)));
}

void wait_for_events(std::chrono::milliseconds at_most) {
    bool waited = false;
    const guint wake = g_timeout_add(
        static_cast<guint>(at_most.count()),
        [](gpointer flag) {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &waited);
    g_main_context_iteration(nullptr, TRUE);
    if (!waited) g_source_remove(wake);
}

namespace {

struct Offer {
    std::string bytes;
};

void give_offer(GtkClipboard*, GtkSelectionData* data, guint, gpointer offer) {
    const std::string& bytes = static_cast<Offer*>(offer)->bytes;
    gtk_selection_data_set(data, gdk_atom_intern_static_string("UTF8_STRING"), 8,
                           reinterpret_cast<const guchar*>(bytes.data()),
                           static_cast<gint>(bytes.size()));
}

void drop_offer(GtkClipboard*, gpointer offer) {
    delete static_cast<Offer*>(offer);
}

} // namespace

void paste(Control& field, std::string_view bytes) {
    GtkWidget* widget = field_widget(field);
    static const GtkTargetEntry targets[] = {
        {const_cast<gchar*>("UTF8_STRING"), 0, 0},
        {const_cast<gchar*>("text/plain;charset=utf-8"), 0, 0},
    };
    gtk_clipboard_set_with_data(gtk_widget_get_clipboard(widget, GDK_SELECTION_CLIPBOARD), targets,
                                2, give_offer, drop_offer, new Offer{std::string(bytes)});
    gtk_widget_grab_focus(widget);
    GtkWidget* top = top_of(widget);
    focus_window(top);
    send_key(top, GDK_KEY_v, GDK_CONTROL_MASK);
    // The text arrives from the clipboard on a later turn of the loop.
    const gint64 end = g_get_monotonic_time() + 500 * 1000;
    while (g_get_monotonic_time() < end) {
        if (g_main_context_pending(nullptr) == FALSE) g_usleep(1000);
        g_main_context_iteration(nullptr, FALSE);
    }
}

int unknown_glyphs(const Control& field) {
    return gtk::unknown_glyphs(field_widget(field));
}

} // namespace parvix::toolkit::inspect

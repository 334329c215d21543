// The hint beside a control: a tooltip window that takes no focus and lets every click through
// to the window beneath, announced to screen readers; and the system's warning sound.
#include "toolkit/gtk/backend.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace parvix::toolkit {
namespace gtk {
namespace {

constexpr int widest_line = 320; // at 96 DPI; longer text wraps
constexpr int padding = 4;       // around the text, at 96 DPI
constexpr int font_size = 12;

GtkWidget* showing = nullptr;
const Control* showing_beside = nullptr;
std::string showing_text;
int warnings = 0;

// No input shape: a click where the hint lies reaches the window beneath (the field under
// "Convert", say), where it ends the hint as any click does. Set once the window is mapped,
// when GTK has made its last change to the window's shapes.
gboolean on_map(GtkWidget* hint, GdkEvent*, gpointer) {
    cairo_region_t* nothing = cairo_region_create();
    gdk_window_input_shape_combine_region(gtk_widget_get_window(hint), nothing, 0, 0);
    cairo_region_destroy(nothing);
    return FALSE;
}

// Screen readers say it as it shows: ATK's announcement where the ATK in use has it; the
// tool tip's "showing" state change otherwise, which Orca reads too.
void announce(GtkWidget* hint, const std::string& text) {
    AtkObject* accessible = gtk_widget_get_accessible(hint);
    if (g_signal_lookup("announcement", ATK_TYPE_OBJECT) != 0)
        g_signal_emit_by_name(accessible, "announcement", text.c_str());
    atk_object_notify_state_change(accessible, ATK_STATE_SHOWING, TRUE);
}

} // namespace

GtkWidget* hint_window() {
    return showing;
}

const std::string& hint_text() {
    return showing_text;
}

const Control* hint_control() {
    return showing_beside;
}

int warnings_sounded() {
    return warnings;
}

} // namespace gtk

void show_hint(const Control& beside, std::string_view text) {
    hide_hint();
    if (beside.window == nullptr || beside.window->closed ||
        !gtk_widget_get_realized(beside.window->widget))
        return;
    const double scale = beside.window->scale;
    const auto at_scale = [scale](int pixels) { return static_cast<int>(pixels * scale + 0.5); };

    GtkWidget* hint = gtk_window_new(GTK_WINDOW_POPUP);
    GtkWindow* top = GTK_WINDOW(hint);
    gtk_window_set_type_hint(top, GDK_WINDOW_TYPE_HINT_TOOLTIP);
    gtk_window_set_accept_focus(top, FALSE);
    gtk_window_set_focus_on_map(top, FALSE);
    gtk_window_set_transient_for(top, GTK_WINDOW(beside.window->widget));
    gtk_window_set_resizable(top, FALSE);
    gtk::add_style(hint, "window", "background-color: #FFFFE1; border: 1px solid #000000;");
    GtkWidget* label = gtk_label_new(nullptr);
    const std::string line(text);
    gtk_label_set_text(GTK_LABEL(label), line.c_str());
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
    gtk_label_set_max_width_chars(GTK_LABEL(label), 1); // wrap at the width asked below
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    gtk::add_style(label, "label",
                   "color: #000000; padding: " + std::to_string(at_scale(gtk::padding)) + "px; " +
                       gtk::css_font(Font{"Helvetica", gtk::font_size}, at_scale(gtk::font_size)));
    gtk::apply_styles();
    PangoLayout* probe = gtk_widget_create_pango_layout(label, line.c_str());
    int text_w = 0;
    pango_layout_get_pixel_size(probe, &text_w, nullptr);
    g_object_unref(probe);
    gtk_widget_set_size_request(
        label, std::min(text_w, at_scale(gtk::widest_line)) + 2 * at_scale(gtk::padding), -1);
    gtk_container_add(GTK_CONTAINER(hint), label);
    g_signal_connect(hint, "map-event", G_CALLBACK(gtk::on_map), nullptr);

    // Below the control, its left edge under the control's, kept on the screen.
    int origin_x = 0;
    int origin_y = 0;
    gdk_window_get_origin(gtk_widget_get_window(beside.window->widget), &origin_x, &origin_y);
    GtkAllocation place{};
    gtk_widget_get_allocation(beside.widget, &place);
    int x = origin_x + place.x;
    const int y = origin_y + place.y + place.height + 1;
    GdkDisplay* display = gtk_widget_get_display(beside.window->widget);
    if (GdkMonitor* monitor = gdk_display_get_monitor_at_window(
            display, gtk_widget_get_window(beside.window->widget));
        monitor != nullptr) {
        GdkRectangle screen{};
        gdk_monitor_get_workarea(monitor, &screen);
        GtkRequisition size{};
        gtk_widget_show(label);
        gtk_widget_get_preferred_size(hint, nullptr, &size);
        x = std::clamp(x, screen.x, std::max(screen.x, screen.x + screen.width - size.width));
    }
    gtk_window_move(top, x, y);

    AtkObject* accessible = gtk_widget_get_accessible(hint);
    atk_object_set_role(accessible, ATK_ROLE_TOOL_TIP);
    atk_object_set_name(accessible, line.c_str());
    gtk::showing = hint;
    gtk::showing_beside = &beside;
    gtk::showing_text = line;
    gtk_widget_show_all(hint);
    gtk::announce(hint, line);
}

void hide_hint() {
    if (gtk::showing == nullptr) return;
    gtk_widget_destroy(std::exchange(gtk::showing, nullptr));
    gtk::showing_beside = nullptr;
    gtk::showing_text.clear();
}

void sound_warning() {
    ++gtk::warnings;
    if (GdkDisplay* display = gdk_display_get_default(); display != nullptr)
        gdk_display_beep(display);
}

} // namespace parvix::toolkit

// The notice box: a dialog modal to its owner only. GTK's modal grab holds the window group
// of the dialog, and each program window has a group of its own, so the About window stays
// usable while the notice waits. Screen readers meet it as an alert.
#include "toolkit/gtk/backend.hpp"

#include <algorithm>
#include <utility>

namespace parvix::toolkit {
namespace gtk {
namespace {

// In pixels at 96 DPI; the notice scales with the screen as the windows do.
constexpr int margin_96 = 10;
constexpr int symbol_side_96 = 50;
constexpr int symbol_icon_96 = 48;
constexpr int message_width_96 = 400; // lines of the message wrap here
constexpr int button_height_96 = 25;
constexpr int button_min_width_96 = 80;
constexpr int font_size_96 = 12;

Notice* showing = nullptr;

void on_dismiss(GtkButton*, gpointer notice) {
    dismiss(*static_cast<Notice*>(notice));
}

// The close box dismisses it too; Escape does from any window (dispatch()).
gboolean on_notice_delete(GtkWidget*, GdkEvent*, gpointer notice) {
    dismiss(*static_cast<Notice*>(notice));
    return TRUE;
}

// The desktop's information symbol where its icon theme has one, else an "i" drawn as the
// message boxes of older toolkits drew it.
GtkWidget* information_symbol(int side) {
    GtkIconTheme* theme = gtk_icon_theme_get_default();
    if (theme != nullptr && gtk_icon_theme_has_icon(theme, "dialog-information")) {
        GtkWidget* image = gtk_image_new_from_icon_name("dialog-information", GTK_ICON_SIZE_DIALOG);
        gtk_image_set_pixel_size(GTK_IMAGE(image), scaled(symbol_icon_96));
        gtk_widget_set_size_request(image, side, side);
        return image;
    }
    GtkWidget* symbol = gtk_label_new("i");
    add_style(symbol, "label",
              "color: #0000FF; background-color: #FFFFFF; border: 1px solid #808080; " +
                  css_font(Font{"Times", 0}, scaled(34)) + " font-weight: bold;");
    gtk_widget_set_size_request(symbol, side, side);
    return symbol;
}

void build(Notice& notice) {
    Window& owner = *notice.owner;
    const int margin = scaled(margin_96);
    const int symbol_side = scaled(symbol_side_96);
    const int message_width = scaled(message_width_96);
    const int button_height = scaled(button_height_96);

    notice.widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* top = GTK_WINDOW(notice.widget);
    gtk_window_set_title(top, notice.title.c_str());
    gtk_window_set_type_hint(top, GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_transient_for(top, GTK_WINDOW(owner.widget));
    gtk_window_set_modal(top, TRUE);
    gtk_window_set_resizable(top, FALSE);
    gtk_window_set_skip_taskbar_hint(top, TRUE);
    gtk_window_set_position(top, GTK_WIN_POS_CENTER_ON_PARENT);
    gtk_window_group_add_window(owner.group, top);
    // The program's icon, as its owner has it; the owner has already said if it cannot.
    std::vector<GdkPixbuf*> icons = icon_pixbufs(owner.args.icon_file, false);
    GList* list = nullptr;
    for (GdkPixbuf* icon : icons)
        list = g_list_append(list, icon);
    gtk_window_set_icon_list(top, list);
    g_list_free(list);
    for (GdkPixbuf* icon : icons)
        g_object_unref(icon);

    // Boxes, not a GtkFixed: the message's height depends on the width it wraps at, which
    // only boxes ask their children for. The widths add up to the margins, the symbol and the
    // width at which the lines wrap.
    GtkWidget* outer = gtk_box_new(GTK_ORIENTATION_VERTICAL, margin);
    gtk_container_set_border_width(GTK_CONTAINER(outer), static_cast<guint>(margin));
    gtk_container_add(GTK_CONTAINER(top), outer);
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, margin);
    gtk_box_pack_start(GTK_BOX(outer), row, FALSE, FALSE, 0);
    GtkWidget* symbol = information_symbol(symbol_side);
    gtk_widget_set_valign(symbol, GTK_ALIGN_START);
    gtk_box_pack_start(GTK_BOX(row), symbol, FALSE, FALSE, 0);

    GtkWidget* body = gtk_label_new(nullptr);
    gtk_label_set_text(GTK_LABEL(body), notice.message.c_str());
    gtk_label_set_line_wrap(GTK_LABEL(body), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(body), PANGO_WRAP_WORD_CHAR);
    gtk_label_set_xalign(GTK_LABEL(body), 0.0f);
    gtk_label_set_yalign(GTK_LABEL(body), 0.0f);
    add_style(body, "label", css_font(Font{"Helvetica", font_size_96}, scaled(font_size_96)));
    // Exactly as wide as the width at which its lines wrap, however long its paragraphs.
    gtk_label_set_max_width_chars(GTK_LABEL(body), 1);
    gtk_widget_set_size_request(body, message_width, -1);
    gtk_widget_set_valign(body, GTK_ALIGN_START);
    gtk_box_pack_start(GTK_BOX(row), body, FALSE, FALSE, 0);

    GtkWidget* button = gtk_button_new_with_label("OK");
    add_style(button, "button",
              "min-height: 0; " + css_font(Font{"Helvetica", font_size_96}, scaled(font_size_96)));
    apply_styles();
    GtkRequisition natural{};
    gtk_widget_get_preferred_size(button, nullptr, &natural);
    const int button_w = std::max(scaled(button_min_width_96), natural.width + 2 * margin);
    gtk_widget_set_size_request(button, button_w, button_height);
    gtk_widget_set_halign(button, GTK_ALIGN_END);
    gtk_box_pack_start(GTK_BOX(outer), button, FALSE, FALSE, 0);
    gtk_widget_set_can_default(button, TRUE);
    gtk_window_set_default(top, button);
    notice.dismiss_button = button;

    g_signal_connect(button, "clicked", G_CALLBACK(on_dismiss), &notice);
    g_signal_connect(top, "delete-event", G_CALLBACK(on_notice_delete), &notice);
    AtkObject* accessible = gtk_widget_get_accessible(notice.widget);
    atk_object_set_role(accessible, ATK_ROLE_ALERT);
    atk_object_set_name(accessible, notice.title.c_str());
    atk_object_set_description(accessible, notice.message.c_str());
}

} // namespace

int own_loops = 0;

Notice* current_notice() {
    return showing;
}

void dismiss(Notice& notice) {
    notice.dismissed = true;
    if (notice.loop != nullptr) g_main_loop_quit(notice.loop);
}

} // namespace gtk

void show_notice(Window& owner, std::string_view title, std::string_view message) {
    if (owner.closed) throw std::logic_error("the window has been closed");
    gtk::Notice notice;
    notice.owner = &owner;
    notice.title = title;
    notice.message = message;
    const double scale_now = std::exchange(gtk::layout_scale, owner.scale);
    gtk::build(notice);
    gtk::layout_scale = scale_now;

    gtk::Notice* outer = std::exchange(gtk::showing, &notice);
    ++owner.notices_up;
    gtk_widget_show_all(notice.widget);
    // Keys typed anywhere go to the notice, not to a field of the owner that had them.
    gtk_widget_grab_focus(notice.dismiss_button);
    notice.loop = g_main_loop_new(nullptr, FALSE);
    if (!notice.dismissed) {
        ++gtk::own_loops;
        g_main_loop_run(notice.loop);
        --gtk::own_loops;
    }
    g_main_loop_unref(notice.loop);
    notice.loop = nullptr;
    gtk_widget_destroy(notice.widget);
    --owner.notices_up;
    gtk::showing = outer;
    // An end asked for while notices waited goes on through the ones beneath.
    if (gtk::quitting()) gtk::close_windows_left();
}

} // namespace parvix::toolkit

// The yardstick for Parvix's start-up on Linux: plain GTK 3 showing one window with the same
// twenty controls at the same places, in the same colours and sizes, and doing nothing else.
// One GtkLayout (a GtkFixed would widen the window to the fields, which reach past its right
// edge, as they do in the program), the colours through one CSS provider at application priority,
// and each caption named as its field's label, as any careful GTK program does for screen readers.
#include <gtk/gtk.h>

namespace {

struct Spot {
    const char* text;
    const char* colour; // CSS class: text colour for labels, face for buttons
    int x, y;
};

constexpr Spot labels[] = {
    {"Parvix v1.0", "cyan", 45, 446},
    {"By: Jorvane", "orange", 28, 466},
    {"Parvix.example", "green", 10, 486},
};

constexpr Spot buttons[] = {
    {"Convert", "aqua", 45, 5},           {"Clear", "white", 109, 5},
    {"Bits To Bytes", "yellow", 43, 305}, {"Bytes To KB", "red", 46, 334},
    {"Kb To MB", "leaf", 51, 363},        {"Mb To Gb", "purple", 50, 393},
    {"About", "white", 60, 422},
};

struct Field {
    const char* caption;
    int caption_y, y;
};

constexpr Field fields[] = {
    {"Bits", 10, 36}, {"Bytes", 70, 96}, {"KB's", 130, 156}, {"MB's", 190, 215}, {"GB's", 250, 270},
};

constexpr char css[] = R"(
window, layout, .caption { background-color: #000000; }
.caption { color: #40FF00; }
.cyan { color: #33FFE9; }
.orange { color: #FF8000; }
.green { color: #52FF33; }
button { background-image: none; padding: 2px 6px; min-height: 0; }
button.aqua { background-color: #00FFFF; }
button.white { background-color: #FFFFFF; }
button.yellow { background-color: #FFF633; }
button.red { background-color: #FF0000; }
button.leaf { background-color: #57D61C; }
button.purple { background-color: #9900CC; }
entry { border-width: 5px; }
)";

void add_class(GtkWidget* widget, const char* name) {
    gtk_style_context_add_class(gtk_widget_get_style_context(widget), name);
}

} // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css, -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(),
                                              GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window),
                         "File Size Measurement Converter [By Parvix.example] Jorvane");
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    GtkWidget* layout = gtk_layout_new(nullptr, nullptr);
    gtk_widget_set_size_request(layout, 162, 521);
    gtk_container_add(GTK_CONTAINER(window), layout);

    for (const Spot& spot : labels) {
        GtkWidget* label = gtk_label_new(spot.text);
        add_class(label, spot.colour);
        gtk_layout_put(GTK_LAYOUT(layout), label, spot.x, spot.y);
    }
    for (const Spot& spot : buttons) {
        GtkWidget* button = gtk_button_new_with_label(spot.text);
        add_class(button, spot.colour);
        gtk_layout_put(GTK_LAYOUT(layout), button, spot.x, spot.y);
    }
    for (const Field& field : fields) {
        GtkWidget* caption = gtk_label_new(field.caption);
        add_class(caption, "caption");
        gtk_layout_put(GTK_LAYOUT(layout), caption, 15, field.caption_y);
        GtkWidget* entry = gtk_entry_new();
        gtk_widget_set_size_request(entry, 190, 29);
        gtk_layout_put(GTK_LAYOUT(layout), entry, 15, field.y);
        gtk_label_set_mnemonic_widget(GTK_LABEL(caption), entry);
    }
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}

// The Linux backend of the toolkit layer: GTK 3, on X11 or natively on Wayland.
//
// What it implements:
//  [X] top-level windows of a fixed size, one GtkFixed each, with the controls at fixed places
//  [X] the look through one CSS provider at application priority, a class per colour and font,
//      so that the windows keep their colours under a dark theme (GTK_THEME=Adwaita:dark)
//  [X] scaling with the screen's DPI: Xft.dpi of the X resources on X11 (display.cpp)
//  [X] labels (a command on mouse button 1: the web link), push buttons, the project's own
//      entry field (field.hpp: any length, input methods, undo, word moves, context menu),
//      with reading-order Tab, Return and Escape as on Windows
//  [X] screen readers through ATK: labels, push buttons with their action, fields named by their
//      caption, the About window a frame, the notice an alert, the hint a tool tip that is
//      announced
//  [X] the notice: a dialog modal to its owner only (its own window group), information symbol
//  [X] the failure hint: a tooltip window that takes no focus and lets clicks through; the
//      system's warning sound (the display's bell)
//  [X] the icon from code.ico, read through toolkit/icon_file.hpp
//  [X] the window manager's ping (_NET_WM_PING, answered by GDK), the application id
//      example.parvix.Parvix (Wayland's app_id; X11's WM_CLASS "Parvix")
//  [X] the web browser and the terminal's colours (toolkit/desktop_linux.cpp)
//  [X] the caret's blinking as the desktop's settings (XSETTINGS on X11) say
//  [ ] per-monitor scale on X11 (one Xft.dpi for every screen)
//  [ ] a paste of bytes that are not UTF-8: GTK's clipboard refuses the whole text
//  [ ] a scale for the layout on Wayland other than the compositor's whole-number scale
#include "toolkit/gtk/backend.hpp"
#include "toolkit/gtk/display.hpp"
#include "toolkit/gtk/field.hpp"
#include "toolkit/icon_file.hpp"
#include "toolkit/report.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <glib-unix.h>
#include <map>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <utility>

namespace parvix::toolkit {
namespace gtk {
namespace {

// The text of controls, in pixels at 96 DPI: what desktops use for their controls and the
// Windows build's default GUI font is.
constexpr int control_font_size = 12;
// Around the text of a label, and inside the bevel of a button, in pixels at 96 DPI.
constexpr int label_padding_x = 2;
constexpr int label_padding_y = 2;
constexpr int button_padding_x = 6;
constexpr int button_padding_y = 3;
// What desktops tie the windows to: Wayland's app_id is the program's name, the desktop file's
// name without ".desktop"; X11's WM_CLASS ends in the class the desktop file names.
constexpr const char* application_id = "example.parvix.Parvix";
constexpr const char* window_class = "Parvix";

constexpr Colour black{0, 0, 0};
constexpr Colour white{255, 255, 255};

GtkCssProvider* provider = nullptr;
// The rules of every look asked for so far. The provider parses the whole sheet at each load
// and every widget's style is worked out again after it, so the rules of a window are loaded
// together, before it is measured or shown, not one by one as its controls are made.
bool sheet_pending = false;
std::string& style_sheet() {
    static std::string sheet;
    return sheet;
}
GMainLoop* event_loop = nullptr;
std::vector<Window*> closing; // closed, to be deleted on a later turn of the loop

std::string hex(Colour c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", c.red, c.green, c.blue);
    return text;
}

void on_gdk_event(GdkEvent* event, gpointer) {
    dispatch(event);
}

// Without an accessibility bus no screen reader runs, and there is nothing to tell the user:
// GTK's bridge to it would say so on standard error at every start.
void on_bridge_log(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
    if (message != nullptr && g_str_has_prefix(message, "Couldn't connect to accessibility bus"))
        return;
    g_log_default_handler(domain, level, message, nullptr);
}

// Once, before the first window: the display, the style sheet and the event filter. Before
// every window: the layout's scale.
void prepare_toolkit() {
    static bool prepared = false;
    if (!prepared) {
        g_log_set_handler("dbind", G_LOG_LEVEL_WARNING, on_bridge_log, nullptr);
        g_set_prgname(application_id);
        if (gtk_init_check(nullptr, nullptr) == FALSE)
            throw std::runtime_error("cannot open the display");
        gdk_set_program_class(window_class); // after GTK's start, which sets it from the name
        prepare_display();
        provider = gtk_css_provider_new();
        gtk_style_context_add_provider_for_screen(gdk_screen_get_default(),
                                                  GTK_STYLE_PROVIDER(provider),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        gdk_event_handler_set(on_gdk_event, nullptr, nullptr);
        prepared = true;
    }
    // What the display server has sent so far is handled before the window is made, so that
    // it starts with the desktop's settings as they are now (a new settings manager's, say).
    gdk_display_sync(gdk_display_get_default());
    while (GdkEvent* event = gdk_event_get()) {
        dispatch(event);
        gdk_event_free(event);
    }
    layout_scale = screen_scale();
}

void delete_closed() {
    for (Window* window : std::exchange(closing, {}))
        delete window;
}

gboolean delete_closed_later(gpointer) {
    delete_closed();
    return G_SOURCE_REMOVE;
}

void close_window(Window& window) {
    if (window.closed || window.notices_up > 0) return;
    window.closed = true;
    if (const Control* beside = hint_control(); beside != nullptr && beside->window == &window)
        hide_hint();
    auto& open = open_windows();
    open.erase(std::remove(open.begin(), open.end(), &window), open.end());
    gtk_widget_destroy(window.widget);
    window.widget = nullptr;
    closing.push_back(&window);
    g_timeout_add(0, delete_closed_later, nullptr);
    if (open.empty() && event_loop != nullptr) g_main_loop_quit(event_loop);
}

// The close box; the window manager's close; an owner waits for its notice.
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer window) {
    close_window(*static_cast<Window*>(window));
    return TRUE;
}

void on_button_clicked(GtkButton*, gpointer control) {
    run_command(*static_cast<const Control*>(control));
}

gboolean on_label_press(GtkWidget*, GdkEventButton* event, gpointer control) {
    if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY) return FALSE;
    run_command(*static_cast<const Control*>(control));
    return TRUE;
}

std::string padding(int y, int x) {
    return "padding: " + std::to_string(scaled(y)) + "px " + std::to_string(scaled(x)) + "px;";
}

GtkWidget* make_label(Control& control, Colour window_background) {
    const ControlArgs& args = control.args;
    GtkWidget* box = gtk_event_box_new();
    gtk_event_box_set_visible_window(GTK_EVENT_BOX(box), FALSE);
    GtkWidget* label = gtk_label_new(nullptr);
    gtk_label_set_text(GTK_LABEL(label), args.text.c_str()); // no markup, no mnemonic
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    gtk_label_set_yalign(GTK_LABEL(label), 0.0f);
    const Font font = args.font.value_or(Font{"Helvetica", control_font_size});
    std::string look = "color: " + hex(args.foreground.value_or(black)) + "; " +
                       css_font(font, scaled(font.points)) + " " +
                       padding(label_padding_y, label_padding_x);
    // A background of the window's own colour is left to the window, so that a label laid over
    // another (as in the About window) hides none of its text.
    if (args.background && *args.background != window_background)
        look += " background-color: " + hex(*args.background) + ";";
    add_style(label, "label", look);
    gtk_container_add(GTK_CONTAINER(box), label);
    control.label = label;
    if (args.command) {
        gtk_widget_add_events(box, GDK_BUTTON_PRESS_MASK);
        g_signal_connect(box, "button-press-event", G_CALLBACK(on_label_press), &control);
    }
    return box;
}

GtkWidget* make_button(Control& control) {
    const ControlArgs& args = control.args;
    GtkWidget* button = gtk_button_new_with_label(args.text.c_str());
    const Colour face = args.background.value_or(white);
    // The face and its text keep their colours in every theme, pressed a shade darker.
    add_style(button, "button",
              "color: #000000; background-color: " + hex(face) +
                  "; background-image: none; text-shadow: none; -gtk-icon-shadow: none; "
                  "min-height: 0; min-width: 0; border-radius: 0; " +
                  padding(button_padding_y, button_padding_x) + " " +
                  css_font(Font{"Helvetica", control_font_size}, scaled(control_font_size)));
    add_style(button, "button:active",
              "background-color: shade(" + hex(face) + ", 0.8); background-image: none;");
    if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(button)); child != nullptr)
        add_style(child, "label", "color: #000000;");
    g_signal_connect(button, "clicked", G_CALLBACK(on_button_clicked), &control);
    return button;
}

GtkWidget* make_field(Control& control) {
    const ControlArgs& args = control.args;
    FieldArgs field;
    field.width_in_characters = args.width_in_characters;
    field.border = args.border;
    field.font = Font{"Helvetica", control_font_size};
    field.scale = layout_scale;
    field.caption = args.caption;
    field.on_return = [&control] {
        if (control.args.read_by != nullptr) run_command(*control.args.read_by);
    };
    GtkWidget* widget = new_field(field);
    add_style(widget, "", "color: #000000; background-color: #FFFFFF;");
    return widget;
}

// The accessible relation between a field and the label that names it, whichever comes first.
void tie_captions(Window& window) {
    for (const auto& field : window.controls) {
        if (field->args.kind != Kind::field || field->args.caption.empty() || field->label)
            continue;
        for (const auto& label : window.controls) {
            if (label->args.kind != Kind::label || label->args.text != field->args.caption)
                continue;
            set_field_label(field->widget, label->label);
            field->label = label->label;
            break;
        }
    }
}

} // namespace

double layout_scale = 1.0;

int scaled(int pixels) {
    return static_cast<int>(std::lround(pixels * layout_scale));
}

std::vector<Window*>& open_windows() {
    static std::vector<Window*> windows;
    return windows;
}

std::string css_font(const Font& font, int pixels) {
    // The desktop's own sans, mono and serif faces, as the fixed layout was drawn with them.
    std::string family = "sans-serif";
    if (font.family == "Courier") family = "monospace";
    if (font.family == "Times") family = "serif";
    return "font-family: " + family + "; font-size: " + std::to_string(pixels) +
           "px; font-weight: normal; font-style: normal;";
}

std::string style_class(std::string_view node, const std::string& declarations) {
    static std::map<std::pair<std::string, std::string>, std::string> classes;
    std::string selector_node(node);
    std::string state;
    if (const auto colon = selector_node.find(':'); colon != std::string::npos) {
        state = selector_node.substr(colon);
        selector_node.resize(colon);
    }
    const auto key = std::pair(selector_node, declarations);
    auto found = classes.find(key);
    if (found == classes.end()) {
        const std::string name = "parvix-" + std::to_string(classes.size());
        found = classes.emplace(key, name).first;
    }
    const std::string rule =
        selector_node + "." + found->second + state + " { " + declarations + " }\n";
    if (style_sheet().find(rule) == std::string::npos) {
        style_sheet() += rule;
        sheet_pending = true;
    }
    return found->second;
}

void apply_styles() {
    if (!sheet_pending) return;
    sheet_pending = false;
    GError* error = nullptr;
    gtk_css_provider_load_from_data(provider, style_sheet().c_str(), -1, &error);
    if (error != nullptr) {
        report::line({"the style sheet was not taken: ", error->message});
        g_error_free(error);
    }
}

void add_style(GtkWidget* widget, std::string_view node, const std::string& declarations) {
    const std::string name = style_class(node, declarations);
    gtk_style_context_add_class(gtk_widget_get_style_context(widget), name.c_str());
}

std::vector<GdkPixbuf*> icon_pixbufs(const std::string& icon_file, bool say_why) {
    std::vector<GdkPixbuf*> pixbufs;
    try {
        for (const IconImage& image : read_icon_file(icon_file)) {
            GBytes* bytes = g_bytes_new(image.rgba.data(), image.rgba.size());
            pixbufs.push_back(gdk_pixbuf_new_from_bytes(
                bytes, GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height, image.width * 4));
            g_bytes_unref(bytes);
        }
    } catch (const std::exception& failure) {
        if (say_why) report::icon_not_read(icon_file, failure.what(), false);
    } catch (...) {
        if (say_why) report::icon_not_read(icon_file, "an error of unknown type", false);
    }
    return pixbufs;
}

// Runs a control's command; nothing it throws gets past here into GTK. A failure is also seen
// and heard: the warning sound, and its line beside the field that the command reads, or else
// beside the control that ran it.
void run_command(const Control& control) {
    hide_hint();
    const std::string failure = report::run_command(control.args.text, control.args.command);
    if (failure.empty()) return;
    sound_warning();
    const Control* beside = &control;
    if (control.window != nullptr) {
        for (const auto& other : control.window->controls) {
            if (other->args.read_by == &control) beside = other.get();
        }
    }
    report::run_guarded("showing the hint", [&] { show_hint(*beside, failure); });
}

// Every event of the program, before GTK handles it.
void dispatch(GdkEvent* event) {
    if (event->type == GDK_KEY_PRESS || event->type == GDK_BUTTON_PRESS) hide_hint();
    if (event->type == GDK_KEY_PRESS && event->key.keyval == GDK_KEY_Escape &&
        current_notice() != nullptr) {
        dismiss(*current_notice());
        return;
    }
    if (event->type == GDK_BUTTON_PRESS && current_notice() != nullptr &&
        event->any.window != nullptr) {
        GdkWindow* top = gdk_window_get_toplevel(event->any.window);
        for (Window* window : open_windows()) {
            if (window->notices_up > 0 && gtk_widget_get_window(window->widget) == top)
                gtk_window_present(GTK_WINDOW(current_notice()->widget)); // raise it
        }
    }
    gtk_main_do_event(event);
}

} // namespace gtk

Window::~Window() {
    for (GdkPixbuf* icon : icons)
        g_object_unref(icon);
    if (group != nullptr) g_object_unref(group);
}

Window& create_window(const WindowArgs& args) {
    gtk::prepare_toolkit();
    auto window = std::make_unique<Window>();
    window->args = args;
    window->scale = gtk::layout_scale;
    window->widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* top = GTK_WINDOW(window->widget);
    gtk_window_set_title(top, args.title.c_str());
    gtk_window_set_resizable(top, FALSE);
    gtk::add_style(window->widget, "window",
                   "background-color: " + gtk::hex(args.background) + ";");
    window->fixed = gtk_fixed_new();
    gtk_widget_set_size_request(window->fixed, gtk::scaled(args.width), gtk::scaled(args.height));
    gtk_container_add(GTK_CONTAINER(top), window->fixed);
    window->group = gtk_window_group_new();
    gtk_window_group_add_window(window->group, top);
    window->icons = gtk::icon_pixbufs(args.icon_file, true);
    GList* icons = nullptr;
    for (GdkPixbuf* icon : window->icons)
        icons = g_list_append(icons, icon);
    gtk_window_set_icon_list(top, icons);
    g_list_free(icons);
    g_signal_connect(top, "delete-event", G_CALLBACK(gtk::on_delete), window.get());
    gtk::open_windows().push_back(window.get());
    return *window.release(); // deleted on a later turn of the loop once it is closed
}

Control& add_control(Window& window, const ControlArgs& args) {
    if (window.closed) throw std::logic_error("the window has been closed");
    auto control = std::make_unique<Control>();
    control->args = args;
    control->window = &window;
    const double scale_now = std::exchange(gtk::layout_scale, window.scale);
    switch (args.kind) {
    case Kind::label:
        control->widget = gtk::make_label(*control, window.args.background);
        break;
    case Kind::button:
        control->widget = gtk::make_button(*control);
        break;
    case Kind::field:
        control->widget = gtk::make_field(*control);
        break;
    }
    // Later controls lie over earlier ones: GtkFixed draws its children in the order added.
    // Tab follows the places on the screen, top to bottom and then left to right.
    gtk_fixed_put(GTK_FIXED(window.fixed), control->widget, gtk::scaled(args.x),
                  gtk::scaled(args.y));
    gtk::layout_scale = scale_now;
    gtk_widget_show_all(control->widget);
    // A control added to a window on the screen shows its look at once.
    if (gtk_widget_get_visible(window.widget) != FALSE) gtk::apply_styles();
    window.controls.push_back(std::move(control));
    gtk::tie_captions(window);
    return *window.controls.back();
}

void show(Window& window) {
    gtk::apply_styles();
    gtk_widget_show_all(window.widget);
}

void give_focus(Control& control) {
    gtk_widget_grab_focus(control.widget);
}

namespace {

GtkWidget* field_of(const Control& field) {
    if (field.args.kind != Kind::field) throw std::logic_error("not an entry field");
    return field.widget;
}

} // namespace

std::string text_of(const Control& field) {
    return gtk::field_text(field_of(field));
}

void empty(Control& field) {
    gtk::empty_field(field_of(field));
}

void put_text(Control& field, std::string_view text) {
    gtk::put_field_text(field_of(field), text);
}

void read_text(const Control& field, const std::function<void(std::string_view)>& read) {
    read(gtk::field_text_in_place(field_of(field)));
}

void lend_text(Control& field, std::shared_ptr<const std::string> text, Characters characters) {
    gtk::lend_field_text(field_of(field), std::move(text), characters == Characters::ascii);
}

namespace gtk {
namespace {

// The end asked for from another thread or a signal handler: a flag, and a byte in a pipe that
// the loop watches, as write() is safe there and GTK's own calls are not. The pipe is made when
// the loop starts, after the standard streams have their descriptors.
volatile std::sig_atomic_t quit_asked = 0;
std::atomic<int> quit_pipe_in{-1};

// Every window closes, its notice dismissed first.
void close_all_windows() {
    if (Notice* notice = current_notice(); notice != nullptr) dismiss(*notice);
    for (Window* window : std::vector<Window*>(open_windows())) {
        if (window->notices_up == 0) close_window(*window);
    }
}

gboolean on_quit(gint descriptor, GIOCondition, gpointer) {
    char bytes[16];
    while (::read(descriptor, bytes, sizeof bytes) > 0) {
    }
    close_all_windows();
    return G_SOURCE_CONTINUE;
}

} // namespace

bool quitting() {
    return quit_asked != 0;
}

void close_windows_left() {
    close_all_windows();
}

} // namespace gtk

void quit_event_loop() noexcept {
    gtk::quit_asked = 1;
    const int in = gtk::quit_pipe_in.load();
    if (in < 0) return;
    const char byte = 'q';
    [[maybe_unused]] const ssize_t wrote = ::write(in, &byte, 1);
}

int run_event_loop() {
    static int ends[2] = {-1, -1};
    if (ends[0] < 0 && ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        g_unix_fd_add(ends[0], G_IO_IN, gtk::on_quit, nullptr);
        gtk::quit_pipe_in.store(ends[1]);
    }
    if (gtk::quit_asked != 0) gtk::close_all_windows();
    if (!gtk::open_windows().empty()) {
        GMainLoop* outer = std::exchange(gtk::event_loop, g_main_loop_new(nullptr, FALSE));
        g_main_loop_run(gtk::event_loop);
        g_main_loop_unref(gtk::event_loop);
        gtk::event_loop = outer;
    }
    gtk::delete_closed();
    return 0;
}

} // namespace parvix::toolkit

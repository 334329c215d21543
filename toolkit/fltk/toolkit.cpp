// Windows, controls and the event loop on FLTK 1.3.
#include "toolkit/fltk/backend.hpp"
#include "toolkit/icon_file.hpp"
#include "toolkit/report.hpp"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xresource.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>

namespace parvix::toolkit {
namespace fltk {
namespace {

// The size of the text of controls, in pixels at 96 DPI: what desktops use for their controls
// and the Windows build's default GUI font is, smaller than FLTK's usual 14.
constexpr int control_font_size = 12;
// Around the text of a label, and inside the bevel of a button, in pixels at 96 DPI.
constexpr int label_padding_x = 2;
constexpr int label_padding_y = 2;
constexpr int button_padding_x = 6;
constexpr int button_padding_y = 3;
// Between the border of an entry field and its line of text, above and below.
constexpr int field_padding_y = 1;
// Entry field borders are drawn by one box type per width, up to this width.
constexpr int widest_border = 15;

void draw_plain_label(const Fl_Label* label, int x, int y, int w, int h, Fl_Align align) {
    fl_font(label->font, label->size);
    fl_color(static_cast<Fl_Color>(label->color));
    fl_draw(label->value, x, y, w, h, align, nullptr, 0);
}

void measure_plain_label(const Fl_Label* label, int& w, int& h) {
    fl_font(label->font, label->size);
    w = 0;
    fl_measure(label->value, w, h, 0);
}

// A sunken frame `border` pixels wide around a face of colour `fill`.
void draw_sunken_frame(int border, int x, int y, int w, int h, Fl_Color fill) {
    const bool active = Fl::draw_box_active() != 0;
    for (int ring = 0; ring < border; ++ring) {
        const float inward =
            border > 1 ? static_cast<float>(ring) / static_cast<float>(border - 1) : 0.0f;
        Fl_Color shadow = fl_color_average(FL_DARK1, FL_DARK3, inward);
        Fl_Color light = fl_color_average(FL_LIGHT1, FL_LIGHT3, inward);
        fl_color(active ? shadow : fl_inactive(shadow));
        fl_xyline(x + ring, y + ring, x + w - 1 - ring);
        fl_yxline(x + ring, y + ring, y + h - 1 - ring);
        fl_color(active ? light : fl_inactive(light));
        fl_xyline(x + ring, y + h - 1 - ring, x + w - 1 - ring);
        fl_yxline(x + w - 1 - ring, y + ring, y + h - 1 - ring);
    }
    fl_color(active ? fill : fl_inactive(fill));
    fl_rectf(x + border, y + border, w - 2 * border, h - 2 * border);
}

template <int Border> void draw_field_box(int x, int y, int w, int h, Fl_Color fill) {
    draw_sunken_frame(Border, x, y, w, h, fill);
}

template <std::size_t... Border> constexpr auto field_box_drawers(std::index_sequence<Border...>) {
    return std::array<Fl_Box_Draw_F*, sizeof...(Border)>{
        &draw_field_box<static_cast<int>(Border)>...};
}

constexpr auto field_box_drawer = field_box_drawers(std::make_index_sequence<widest_border + 1>{});

Fl_Boxtype field_box(int border) {
    const int width = std::clamp(border, 0, widest_border);
    return static_cast<Fl_Boxtype>(FL_FREE_BOXTYPE + width);
}

// Every event passes here first: a key press or a click ends the hint, and Escape dismisses
// the notice that waits, whichever window has the keyboard (the About window that came with it,
// or the main window under the pointer).
int dispatch(int event, Fl_Window* window) {
    if (event == FL_KEYBOARD || event == FL_PUSH) hide_hint();
    if (event == FL_KEYBOARD && Fl::event_key() == FL_Escape && current_notice() != nullptr) {
        current_notice()->hide();
        return 1;
    }
    return Fl::handle_(event, window);
}

// The window manager's ping (_NET_WM_PING), which it sends to learn whether the program still
// answers: sent back to the root window, as the desktops' conventions ask.
int answer_ping(int event) {
    if (event != 0 || fl_xevent == nullptr || fl_xevent->type != ClientMessage) return 0;
    XClientMessageEvent message = fl_xevent->xclient;
    static const Atom protocols = XInternAtom(fl_display, "WM_PROTOCOLS", False);
    static const Atom ping = XInternAtom(fl_display, "_NET_WM_PING", False);
    if (message.message_type != protocols || static_cast<Atom>(message.data.l[0]) != ping) return 0;
    const ::Window root = RootWindow(fl_display, fl_screen);
    if (message.window == root) return 0; // our own answer, should it come back
    message.window = root;
    XSendEvent(fl_display, root, False, SubstructureNotifyMask | SubstructureRedirectMask,
               reinterpret_cast<XEvent*>(&message));
    XFlush(fl_display);
    return 1;
}

// The layout's scale for the screen: Xft.dpi of the X resources over 96, where that is above
// 96, as desktops set it for high-density screens; else 1. Read from the root window's
// RESOURCE_MANAGER property when each window is made, as xrdb leaves it.
double screen_scale() {
    Atom type = None;
    int format = 0;
    unsigned long length = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(fl_display, RootWindow(fl_display, fl_screen), XA_RESOURCE_MANAGER, 0,
                           1 << 20, False, XA_STRING, &type, &format, &length, &left,
                           &data) != Success ||
        data == nullptr) {
        return 1.0;
    }
    const std::string resources(reinterpret_cast<const char*>(data), length);
    XFree(data);
    XrmDatabase database = XrmGetStringDatabase(resources.c_str());
    char* value_type = nullptr;
    XrmValue value{};
    double dpi = 0.0;
    if (database != nullptr &&
        XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &value_type, &value) != 0 &&
        value.addr != nullptr) {
        dpi = std::strtod(value.addr, nullptr);
    }
    if (database != nullptr) XrmDestroyDatabase(database);
    return std::isfinite(dpi) && dpi > 96.0 ? std::min(dpi, 960.0) / 96.0 : 1.0;
}

// Once, before the first window: the display, the plain label type and the field boxes.
// Before every window: the layout's scale.
void prepare_toolkit() {
    static bool prepared = false;
    if (prepared) {
        layout_scale = screen_scale();
        FL_NORMAL_SIZE = scaled(control_font_size);
        return;
    }
    prepared = true;
    fl_open_display();
    XrmInitialize();
    layout_scale = screen_scale();
    FL_NORMAL_SIZE = scaled(control_font_size); // the notice boxes' text too
    Fl_Window::default_xclass("parvix");        // so desktops tie the windows to the menu entry
    Fl::event_dispatch(dispatch);
    Fl::add_handler(answer_ping);
    Fl::set_labeltype(plain_label, draw_plain_label, measure_plain_label);
    for (int border = 0; border <= widest_border; ++border) {
        const auto inset = static_cast<uchar>(border);
        Fl::set_boxtype(field_box(border), field_box_drawer[static_cast<std::size_t>(border)],
                        inset, inset, static_cast<uchar>(2 * border),
                        static_cast<uchar>(2 * border));
    }
}

Fl_Color fl_colour(Colour c) {
    return fl_rgb_color(c.red, c.green, c.blue);
}

} // namespace

// Runs a control's command; nothing it throws gets past here into FLTK. A failure is also
// seen and heard: the warning sound, and its line beside the field that the command reads, or
// else beside the control that ran it.
void run_command(const Control& control) {
    hide_hint();
    const std::string failure = report::run_command(control.args.text, control.args.command);
    if (failure.empty()) return;
    sound_warning();
    const Control* beside = &control;
    if (const auto* window = dynamic_cast<const Window*>(control.widget->window())) {
        for (const auto& other : window->controls) {
            if (other->args.read_by == &control) beside = other.get();
        }
    }
    report::run_guarded("showing the hint", [&] { show_hint(*beside, failure); });
}

namespace {

void on_button(Fl_Widget*, void* control) {
    run_command(*static_cast<const Control*>(control));
}

// A fixed text; with a command, a press of mouse button 1 on it runs the command.
class Label final : public Fl_Box {
public:
    Label(int x, int y, int w, int h, const Control& control)
        : Fl_Box(x, y, w, h), control_(control) {}

    int handle(int event) override {
        if (event == FL_PUSH && Fl::event_button() == FL_LEFT_MOUSE &&
            control_.args.command != nullptr) {
            run_command(control_);
            return 1;
        }
        return Fl_Box::handle(event);
    }

private:
    const Control& control_;
};

class PushButton final : public Fl_Button {
public:
    PushButton(int x, int y, int w, int h) : Fl_Button(x, y, w, h) {
        clear_flag(SHORTCUT_LABEL); // '&' in a text is shown, not taken as a shortcut
    }
};

Fl_Widget* make_label(Control& control, Colour window_background) {
    const ControlArgs& args = control.args;
    const Fl_Font font = args.font ? font_number(*args.font) : FL_HELVETICA;
    const Fl_Fontsize size = scaled(args.font ? args.font->points : control_font_size);
    fl_font(font, size);
    int w = 0;
    int h = 0;
    fl_measure(args.text.c_str(), w, h, 0);
    auto* label = new Label(scaled(args.x), scaled(args.y), w + 2 * scaled(label_padding_x),
                            h + 2 * scaled(label_padding_y), control);
    label->copy_label(args.text.c_str());
    label->labeltype(plain_label);
    label->labelfont(font);
    label->labelsize(size);
    label->labelcolor(args.foreground ? fl_colour(*args.foreground) : FL_FOREGROUND_COLOR);
    // A background of the window's own colour is left to the window, so that a label laid
    // over another (as in the About window) hides none of its text.
    if (args.background) {
        label->color(fl_colour(*args.background));
        if (*args.background != window_background) label->box(FL_FLAT_BOX);
    }
    label->clear_visible_focus();
    return label;
}

Fl_Widget* make_button(Control& control) {
    const ControlArgs& args = control.args;
    const Fl_Fontsize size = scaled(control_font_size);
    fl_font(FL_HELVETICA, size);
    int w = 0;
    int h = 0;
    fl_measure(args.text.c_str(), w, h, 0);
    w += Fl::box_dw(FL_UP_BOX) + 2 * scaled(button_padding_x);
    h += Fl::box_dh(FL_UP_BOX) + 2 * scaled(button_padding_y);
    auto* button = new PushButton(scaled(args.x), scaled(args.y), w, h);
    button->copy_label(args.text.c_str());
    button->labeltype(plain_label);
    button->labelsize(size);
    if (args.background) {
        button->color(fl_colour(*args.background));
        button->selection_color(fl_colour(*args.background));
    }
    button->callback(on_button, &control);
    return button;
}

Fl_Widget* make_field(Control& control) {
    const ControlArgs& args = control.args;
    const int border = std::clamp(scaled(args.border), 0, widest_border);
    const Fl_Fontsize size = scaled(control_font_size);
    fl_font(FL_HELVETICA, size);
    // In average characters, as Windows measures them: over the lower-case letters.
    constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz";
    const double average = fl_width(letters) / static_cast<double>(sizeof letters - 1);
    const int text_w = static_cast<int>(std::lround(average * args.width_in_characters));
    const int text_h = fl_height() + 2 * scaled(field_padding_y);
    auto* field =
        new Field(scaled(args.x), scaled(args.y), text_w + 2 * border, text_h + 2 * border);
    field->box(field_box(border));
    field->textfont(FL_HELVETICA);
    field->textsize(size);
    field->maximum_size(1 << 30); // very large sizes are written into the fields whole
    field->when(FL_WHEN_NEVER);   // Return runs nothing
    return field;
}

void on_close_box(Fl_Widget* widget, void*) {
    auto& window = static_cast<Window&>(*widget);
    // FLTK closes a window on Escape by default; only the close box closes ours. An owner
    // waits for its notice, as the notice's owner can on other desktops.
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
    if (window.notices_up > 0) return;
    auto& open = open_windows();
    open.erase(std::remove(open.begin(), open.end(), &window), open.end());
    window.hide();
    Fl::delete_widget(&window);
}

// Whatever goes wrong in reading or decoding, the window opens without an icon.
void set_icon(Window& window) {
    try {
        set_icons_from(window, window.args.icon_file);
    } catch (const std::exception& failure) {
        report::icon_not_read(window.args.icon_file, failure.what(), false);
    } catch (...) {
        report::icon_not_read(window.args.icon_file, "an error of unknown type", false);
    }
}

} // namespace

double layout_scale = 1.0;

void set_icons_from(Fl_Window& window, const std::string& icon_file) {
    const std::vector<IconImage> images = read_icon_file(icon_file);
    std::vector<std::unique_ptr<Fl_RGB_Image>> shown;
    std::vector<const Fl_RGB_Image*> views;
    for (const IconImage& image : images) {
        shown.push_back(
            std::make_unique<Fl_RGB_Image>(image.rgba.data(), image.width, image.height, 4));
        views.push_back(shown.back().get());
    }
    window.icons(views.data(), static_cast<int>(views.size())); // FLTK copies them
}

void answer_pings(Fl_Window& window) {
    if (!window.shown()) return;
    Atom protocols[] = {XInternAtom(fl_display, "WM_DELETE_WINDOW", False),
                        XInternAtom(fl_display, "_NET_WM_PING", False)};
    XSetWMProtocols(fl_display, fl_xid(&window), protocols, 2);
}

int scaled(int pixels) {
    return static_cast<int>(std::lround(pixels * layout_scale));
}

std::vector<Window*>& open_windows() {
    static std::vector<Window*> windows;
    return windows;
}

int font_number(const Font& font) {
    if (font.family == "Courier") return FL_COURIER;
    if (font.family == "Times") return FL_TIMES;
    return FL_HELVETICA;
}

std::string font_family(int number) {
    switch (number) {
    case FL_COURIER:
        return "Courier";
    case FL_TIMES:
        return "Times";
    default:
        return "Helvetica";
    }
}

Colour colour_of(unsigned fl_colour_value) {
    uchar red = 0;
    uchar green = 0;
    uchar blue = 0;
    Fl::get_color(fl_colour_value, red, green, blue);
    return Colour{red, green, blue};
}

} // namespace fltk

Window::Window(const WindowArgs& window_args)
    : Fl_Double_Window(fltk::scaled(window_args.width), fltk::scaled(window_args.height)),
      args(window_args) {
    end();
    copy_label(args.title.c_str());
    color(fltk::fl_colour(args.background));
    size_range(w(), h(), w(), h());
    callback(fltk::on_close_box);
    fltk::set_icon(*this);
    fltk::open_windows().push_back(this);
}

Window::~Window() {
    for (const auto& control : controls) {
        if (fltk::hint_control() == control.get()) hide_hint();
    }
    auto& open = fltk::open_windows();
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
}

// Return presses the focused button, as Space does, and in a field the button that reads it.
// It reaches the window when the focused control has not taken it.
bool Window::took_return() {
    if (Fl::event_key() != FL_Enter && Fl::event_key() != FL_KP_Enter) return false;
    if ((Fl::event_state() & (FL_CTRL | FL_ALT | FL_META)) != 0) return false;
    for (const auto& control : controls) {
        if (control->widget != Fl::focus()) continue;
        if (control->args.kind == Kind::button) fltk::run_command(*control);
        if (control->args.kind == Kind::field && control->args.read_by != nullptr)
            fltk::run_command(*control->args.read_by);
        return control->args.kind != Kind::label;
    }
    return false;
}

int Window::handle(int event) {
    if (event == FL_KEYBOARD && notices_up == 0 && took_return()) return 1;
    if (notices_up > 0) {
        switch (event) {
        case FL_PUSH:
            if (fltk::current_notice() != nullptr) fltk::current_notice()->show(); // raise it
            return 1;
        case FL_RELEASE:
        case FL_DRAG:
        case FL_MOUSEWHEEL:
        case FL_KEYBOARD:
        case FL_KEYUP:
        case FL_SHORTCUT:
            return 1;
        case FL_FOCUS:
        case FL_DND_ENTER:
        case FL_DND_DRAG:
        case FL_DND_RELEASE:
            return 0;
        default:
            break;
        }
    }
    return Fl_Double_Window::handle(event);
}

Window& create_window(const WindowArgs& args) {
    fltk::prepare_toolkit();
    return *new Window(args); // FLTK deletes it when it is closed
}

Control& add_control(Window& window, const ControlArgs& args) {
    auto control = std::make_unique<Control>();
    control->args = args;
    switch (args.kind) {
    case Kind::label:
        control->widget = fltk::make_label(*control, window.args.background);
        break;
    case Kind::button:
        control->widget = fltk::make_button(*control);
        break;
    case Kind::field:
        control->widget = fltk::make_field(*control);
        break;
    }
    // In reading order, which FLTK's keyboard navigation follows.
    const auto place = [](const Control& c) { return std::pair(c.args.y, c.args.x); };
    int at = window.children();
    for (const auto& other : window.controls) {
        if (place(*other) > place(*control)) at = std::min(at, window.find(other->widget));
    }
    window.insert(*control->widget, at);
    window.controls.push_back(std::move(control));
    return *window.controls.back();
}

void show(Window& window) {
    window.show();
    fltk::answer_pings(window);
}

void give_focus(Control& control) {
    control.widget->take_focus();
}

namespace {

fltk::Field& input_of(const Control& field) {
    if (field.args.kind != Kind::field) throw std::logic_error("not an entry field");
    return *static_cast<fltk::Field*>(field.widget);
}

} // namespace

std::string text_of(const Control& field) {
    const Fl_Input* input = &input_of(field);
    return std::string(input->value(), static_cast<std::size_t>(input->size()));
}

void empty(Control& field) {
    input_of(field).put("");
}

void put_text(Control& field, std::string_view text) {
    input_of(field).put(text);
}

namespace {

// The end asked for from another thread or a signal handler: a flag, and a byte in a pipe that
// the loop watches, as write() is safe there and FLTK's own calls are not. The pipe is made when
// the loop starts, after the standard streams have their descriptors.
volatile std::sig_atomic_t quit_asked = 0;
std::atomic<int> quit_pipe_in{-1};

void close_all_windows() {
    while (Fl_Window* const window = Fl::first_window())
        window->hide();
}

void on_quit(int descriptor, void*) {
    char bytes[16];
    while (::read(descriptor, bytes, sizeof bytes) > 0) {
    }
    close_all_windows();
}

} // namespace

void quit_event_loop() noexcept {
    quit_asked = 1;
    const int in = quit_pipe_in.load();
    if (in < 0) return;
    const char byte = 'q';
    [[maybe_unused]] const ssize_t wrote = ::write(in, &byte, 1);
}

int run_event_loop() {
    static int ends[2] = {-1, -1};
    if (ends[0] < 0 && ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        Fl::add_fd(ends[0], FL_READ, on_quit);
        quit_pipe_in.store(ends[1]);
    }
    if (quit_asked != 0) close_all_windows();
    Fl::run();
    Fl::do_widget_deletion();
    return 0;
}

} // namespace parvix::toolkit

// The notice box: modal to its owner only. fl_message() would block every window, and the
// About windows must stay usable while the notice waits.
#include "toolkit/fltk/backend.hpp"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Return_Button.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace parvix::toolkit {
namespace fltk {
namespace {

// In pixels at 96 DPI; the notice scales with the screen as the windows do.
constexpr int margin_96 = 10;
constexpr int symbol_side_96 = 50;
constexpr int symbol_size_96 = 34;
constexpr int message_width_96 = 400; // lines of the message wrap here
constexpr int button_height_96 = 25;
constexpr int button_min_width_96 = 80;

Notice* showing = nullptr;

void on_dismiss(Fl_Widget*, void* notice) {
    static_cast<Notice*>(notice)->hide();
}

// The close box, Escape and the button all dismiss it.
void on_notice_close(Fl_Widget* notice, void*) {
    notice->hide();
}

} // namespace

Notice::Notice(Window& owner_window, std::string_view title, std::string_view text)
    : Fl_Double_Window(1, 1), owner(owner_window), message(text) {
    copy_label(std::string(title).c_str());
    const int margin = scaled(margin_96);
    const int symbol_side = scaled(symbol_side_96);
    const int message_width = scaled(message_width_96);
    const int button_height = scaled(button_height_96);
    const int button_min_width = scaled(button_min_width_96);

    fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
    int text_w = message_width;
    int text_h = 0;
    fl_measure(message.c_str(), text_w, text_h, 0);
    const int body_h = std::max(symbol_side, text_h);

    // The program's icon, as its owner has it; the owner has already said if it cannot.
    try {
        set_icons_from(*this, owner.args.icon_file);
    } catch (...) {
        // Without an icon, as the owner.
    }

    // The information symbol, as FLTK's own message boxes draw it.
    auto* symbol = new Fl_Box(margin, margin, symbol_side, symbol_side, "i");
    symbol->box(FL_THIN_UP_BOX);
    symbol->labelfont(FL_TIMES_BOLD);
    symbol->labelsize(scaled(symbol_size_96));
    symbol->color(FL_WHITE);
    symbol->labelcolor(FL_BLUE);

    const int text_x = margin + symbol_side + margin;
    auto* body = new Fl_Box(text_x, margin, message_width, body_h);
    body->label(message.c_str());
    body->labeltype(plain_label);
    body->align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);

    const int width = text_x + message_width + margin;
    const int height = margin + body_h + margin + button_height + margin;
    int label_w = 0;
    int label_h = 0;
    fl_measure("OK", label_w, label_h, 0);
    const int button_w = std::max(button_min_width, label_w + 2 * margin);
    auto* button = new Fl_Return_Button(width - margin - button_w, height - margin - button_height,
                                        button_w, button_height, "OK");
    button->callback(on_dismiss, this);
    dismiss_button = button;

    end();
    resizable(nullptr);
    size(width, height);
    size_range(width, height, width, height);
    callback(on_notice_close);
    // Over the middle of its owner, kept on the screen.
    position(std::max(0, owner.x() + (owner.w() - width) / 2),
             std::max(0, owner.y() + (owner.h() - height) / 2));
}

Notice* current_notice() {
    return showing;
}

} // namespace fltk

void show_notice(Window& owner, std::string_view title, std::string_view message) {
    auto notice = std::make_unique<fltk::Notice>(owner, title, message);
    fltk::Notice* outer = std::exchange(fltk::showing, notice.get());
    ++owner.notices_up;

    // A dialog, modal to its owner, as the window manager is told before it maps the notice:
    // FLTK writes _NET_WM_STATE_MODAL for a modal window as it makes it. The notice is modal
    // to its owner alone, so FLTK's own modal state, which would hold every window, is undone.
    Fl_Window* const modal_before = Fl::modal_;
    notice->set_modal();
    notice->show();
    notice->clear_modal_states();
    Fl::modal_ = modal_before;
    const ::Window xid = fl_xid(notice.get());
    const Atom type = XInternAtom(fl_display, "_NET_WM_WINDOW_TYPE", False);
    const Atom dialog = XInternAtom(fl_display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    XChangeProperty(fl_display, xid, type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&dialog), 1);
    if (owner.shown()) XSetTransientForHint(fl_display, xid, fl_xid(&owner));
    fltk::answer_pings(*notice);
    // FLTK 1.3 maps the window inside show(): the window manager should read these as soon as
    // it can, not at the loop's next flush.
    XSync(fl_display, False);
    // Keys typed anywhere go to the notice, not to a field of the owner that had them.
    notice->dismiss_button->take_focus();
    while (notice->shown()) {
        Fl::wait();
    }

    --owner.notices_up;
    fltk::showing = outer;
}

} // namespace parvix::toolkit

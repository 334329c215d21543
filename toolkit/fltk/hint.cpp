// The hint beside a control: a tooltip, as FLTK draws its own, that takes no focus; and the
// system's warning sound, the X bell.
#include "toolkit/fltk/backend.hpp"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Menu_Window.H>
#include <FL/Fl_Tooltip.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/extensions/shape.h>
#include <algorithm>
#include <memory>
#include <string>

namespace parvix::toolkit {
namespace fltk {
namespace {

constexpr int widest_line = 320; // at 96 DPI; longer text wraps
constexpr int padding = 4;       // around the text, at 96 DPI

// An override-redirect window that the window manager treats as a tooltip: never focused.
class Hint final : public Fl_Menu_Window {
public:
    Hint(const Control& beside, std::string_view text)
        : Fl_Menu_Window(1, 1), beside_(beside), text_(text) {
        set_override();
        set_tooltip_window();
        clear_visible_focus();
        fl_font(Fl_Tooltip::font(), Fl_Tooltip::size());
        int w = scaled(widest_line);
        int h = 0;
        fl_measure(text_.c_str(), w, h, 0);
        const int pad = scaled(padding);
        auto* body = new Fl_Box(0, 0, w + 2 * pad, h + 2 * pad);
        body->box(FL_BORDER_BOX);
        body->color(Fl_Tooltip::color());
        body->labelcolor(Fl_Tooltip::textcolor());
        body->labelfont(Fl_Tooltip::font());
        body->labelsize(Fl_Tooltip::size());
        body->labeltype(plain_label);
        body->label(text_.c_str());
        body->align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
        end();
        // Below the control, its left edge under the control's, kept on the screen.
        const Fl_Widget& widget = *beside.widget;
        const Fl_Window* top = widget.window();
        int sx = 0;
        int sy = 0;
        int sw = 0;
        int sh = 0;
        Fl::screen_xywh(sx, sy, sw, sh, top->x_root() + widget.x(), top->y_root() + widget.y());
        const int x = std::clamp(top->x_root() + widget.x(), sx, std::max(sx, sx + sw - body->w()));
        const int y = top->y_root() + widget.y() + widget.h() + 1;
        resize(x, y, body->w(), body->h());
    }

    const Control& beside() const { return beside_; }

private:
    const Control& beside_;
    std::string text_;
};

std::unique_ptr<Hint> showing;
int warnings = 0;

} // namespace

Fl_Window* hint_window() {
    return showing.get();
}

const Control* hint_control() {
    return showing != nullptr ? &showing->beside() : nullptr;
}

int warnings_sounded() {
    return warnings;
}

} // namespace fltk

void show_hint(const Control& beside, std::string_view text) {
    hide_hint();
    if (beside.widget == nullptr || beside.widget->window() == nullptr ||
        !beside.widget->window()->shown())
        return;
    fltk::showing = std::make_unique<fltk::Hint>(beside, text);
    fltk::showing->show();
    // No input shape: a click where the hint lies reaches the window beneath (the field under
    // "Convert", say), where it ends the hint as any click does.
    XShapeCombineRectangles(fl_display, fl_xid(fltk::showing.get()), ShapeInput, 0, 0, nullptr, 0,
                            ShapeSet, Unsorted);
}

void hide_hint() {
    if (fltk::showing == nullptr) return;
    // Deleted on the next turn of the loop: this may run inside the hint's own handler.
    fltk::Hint* going = fltk::showing.release();
    going->hide();
    Fl::delete_widget(going);
}

void sound_warning() {
    ++fltk::warnings;
    fl_beep(FL_BEEP_ERROR);
}

} // namespace parvix::toolkit

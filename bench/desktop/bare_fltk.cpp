// The yardstick for Parvix's start-up on Linux: plain FLTK showing one window with the same
// twenty controls at the same places, in the same colours and sizes, and doing nothing else.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>

namespace {

struct Spot {
    const char* text;
    unsigned rgb; // text colour for labels, face for buttons
    int x, y, w, h;
};

constexpr Spot labels[] = {
    {"Parvix v1.0", 0x33FFE9, 45, 446, 81, 21},
    {"By: Jorvane", 0xFF8000, 28, 466, 85, 21},
    {"Parvix.example", 0x52FF33, 10, 486, 113, 21},
    {"Bits", 0x40FF00, 15, 10, 30, 21},
    {"Bytes", 0x40FF00, 15, 70, 43, 21},
    {"KB's", 0x40FF00, 15, 130, 34, 21},
    {"MB's", 0x40FF00, 15, 190, 37, 21},
    {"GB's", 0x40FF00, 15, 250, 36, 21},
};

constexpr Spot buttons[] = {
    {"Convert", 0x00FFFF, 45, 5, 72, 27},          {"Clear", 0xFFFFFF, 109, 5, 54, 27},
    {"Bits To Bytes", 0xFFF633, 43, 305, 107, 27}, {"Bytes To KB", 0xFF0000, 46, 334, 100, 27},
    {"Kb To MB", 0x57D61C, 51, 363, 82, 27},       {"Mb To Gb", 0x9900CC, 50, 393, 83, 27},
    {"About", 0xFFFFFF, 60, 422, 58, 27},
};

constexpr int field_y[] = {36, 96, 156, 215, 270};

Fl_Color rgb(unsigned value) {
    return fl_rgb_color(static_cast<uchar>(value >> 16), static_cast<uchar>(value >> 8),
                        static_cast<uchar>(value));
}

} // namespace

int main() {
    auto* window = new Fl_Double_Window(
        162, 521, "File Size Measurement Converter [By Parvix.example] Jorvane");
    window->color(FL_BLACK);
    for (const Spot& spot : labels) {
        auto* label = new Fl_Box(FL_FLAT_BOX, spot.x, spot.y, spot.w, spot.h, spot.text);
        label->color(FL_BLACK);
        label->labelcolor(rgb(spot.rgb));
    }
    for (const Spot& spot : buttons) {
        auto* button = new Fl_Button(spot.x, spot.y, spot.w, spot.h, spot.text);
        button->color(rgb(spot.rgb));
    }
    for (const int y : field_y)
        new Fl_Input(15, y, 190, 29);
    window->end();
    window->show();
    return Fl::run();
}

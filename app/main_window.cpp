#include "app/main_window.hpp"

#include "about/about.hpp"
#include "app/texts.hpp"
#include "convert/conversion_commands.hpp"
#include "convert/working_storage.hpp"
#include "testlog/test_log.hpp"
#include "toolkit/standard_output.hpp"

#include <array>
#include <cstdio>
#include <string>

namespace parvix {

toolkit::Window* root = nullptr;

toolkit::Control* connectlabel = nullptr;
toolkit::Control* _site_url = nullptr;
toolkit::Control* btn = nullptr;
toolkit::Control* clear_button = nullptr;
toolkit::Control* bitstobytes_button = nullptr;
toolkit::Control* bytestokb_button = nullptr;
toolkit::Control* kbtomb_button = nullptr;
toolkit::Control* mbtogb_button = nullptr;
toolkit::Control* about_button = nullptr;
toolkit::Control* BitsLabel = nullptr;
toolkit::Control* BitsTextbox = nullptr;
toolkit::Control* BytesLabel = nullptr;
toolkit::Control* BytesTextbox = nullptr;
toolkit::Control* KbsLabel = nullptr;
toolkit::Control* KbsTextbox = nullptr;
toolkit::Control* mbLabel = nullptr;
toolkit::Control* mbTextbox = nullptr;
toolkit::Control* gbLabel = nullptr;
toolkit::Control* gbTextbox = nullptr;

namespace {

using toolkit::colour;
using toolkit::Colour;
using toolkit::Command;
using toolkit::ControlArgs;
using toolkit::Kind;

constexpr Colour black = colour("#000000");

ControlArgs label(std::string_view text, Colour text_colour, int x, int y,
                  Command on_press = nullptr) {
    return {.kind = Kind::label,
            .text = std::string(text),
            .foreground = text_colour,
            .background = black,
            .x = x,
            .y = y,
            .command = on_press};
}

ControlArgs button(std::string_view text, Colour face, int x, int y, Command command) {
    return {.kind = Kind::button,
            .text = std::string(text),
            .background = face,
            .x = x,
            .y = y,
            .command = command};
}

// A field is named after the caption above it, for screen readers.
ControlArgs field(int x, int y, std::string_view caption) {
    return {.kind = Kind::field,
            .x = x,
            .y = y,
            .border = 5,
            .width_in_characters = 20,
            .caption = std::string(caption)};
}

struct Row {
    toolkit::Control** name;
    ControlArgs args;
    toolkit::Control** read_by = nullptr; // field: the button that converts from it
};

// The main window's controls in order of creation. Keyboard focus and stacking follow their
// places on the window instead, in reading order.
std::array<Row, 20> main_window_controls() {
    return {{
        {&connectlabel, label(_Software, colour("#33FFE9"), 45, 446)},
        {&connectlabel, label(_Author, colour("#FF8000"), 28, 466)},
        {&_site_url, label(site_host(), colour("#52FF33"), 10, 486, visit_site_host)},
        {&btn, button("Convert", colour("#00FFFF"), 45, 5, colourUpdate)},
        {&clear_button, button("Clear", colour("#ffffff"), 109, 5, _clear)},
        {&bitstobytes_button, button("Bits To Bytes", colour("#FFF633"), 43, 305, bit_to_byte)},
        {&bytestokb_button, button("Bytes To KB", colour("#ff0000"), 46, 334, bytes_to_kb)},
        {&kbtomb_button, button("Kb To MB", colour("#57d61c"), 51, 363, kb_to_mb)},
        {&mbtogb_button, button("Mb To Gb", colour("#9900cc"), 50, 393, mb_to_gb)},
        {&about_button, button("About", colour("#ffffff"), 60, 422, about_parvix)},
        {&BitsLabel, label("Bits", colour("#40FF00"), 15, 10)},
        {&BitsTextbox, field(15, 36, "Bits"), &bitstobytes_button},
        {&BytesLabel, label("Bytes", colour("#40FF00"), 15, 70)},
        {&BytesTextbox, field(15, 96, "Bytes"), &bytestokb_button},
        {&KbsLabel, label("KB's", colour("#40FF00"), 15, 130)},
        {&KbsTextbox, field(15, 156, "KB's"), &kbtomb_button},
        {&mbLabel, label("MB's", colour("#40FF00"), 15, 190)},
        {&mbTextbox, field(15, 215, "MB's"), &mbtogb_button},
        {&gbLabel, label("GB's", colour("#40FF00"), 15, 250)},
        {&gbTextbox, field(15, 270, "GB's")},
    }};
}

} // namespace

void build_main_window() {
    root = &toolkit::create_window({
        .width = 162,
        .height = 521,
        .title = "File Size Measurement Converter [By " + std::string(site_host()) + "] Jorvane",
        .background = black,
        .icon_file = "code.ico",
    });
    for (Row& row : main_window_controls()) {
        if (row.read_by != nullptr) row.args.read_by = *row.read_by;
        *row.name = &toolkit::add_control(*root, row.args);
    }
    toolkit::give_focus(*BitsTextbox); // typing goes into the Bits field from the start
    toolkit::show(*root);
}

int run_parvix() {
    keep_working_storage();
    toolkit::prepare_standard_streams();
    toolkit::connect_console();
    toolkit::run_console_command("cls && color 0a");
    toolkit::write_output("Last Mod: 7/16/19\n\n");
    toolkit::flush_output();
    build_main_window();
    return toolkit::run_event_loop();
}

} // namespace parvix

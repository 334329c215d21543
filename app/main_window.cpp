#include "app/main_window.hpp"

#include "about/about.hpp"
#include "app/conversion_commands.hpp"
#include "app/texts.hpp"
#include "streams/standard_output.hpp"
#include "testlog/test_log.hpp"
#include "toolkit/report.hpp"

#include <array>
#include <cstdio>
#include <string>
#include <utility>

namespace parvix {

namespace {

using toolkit::colour;
using toolkit::Colour;
using toolkit::Command;
using toolkit::ControlArgs;
using toolkit::Kind;

constexpr Colour black = colour("#000000");

ControlArgs label(std::string_view text, Colour text_colour, int x, int y, Command on_press = {}) {
    return {.kind = Kind::label,
            .text = std::string(text),
            .foreground = text_colour,
            .background = black,
            .x = x,
            .y = y,
            .command = std::move(on_press)};
}

ControlArgs button(std::string_view text, Colour face, int x, int y, Command command) {
    return {.kind = Kind::button,
            .text = std::string(text),
            .background = face,
            .x = x,
            .y = y,
            .command = std::move(command)};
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
    MainWindowControl name;
    ControlArgs args;
    MainWindowControl read_by = nullptr; // field: the button that converts from it
};

// The main window's controls in order of creation. Keyboard focus and stacking follow their
// places on the window instead, in reading order.
std::array<Row, 20> main_window_controls(MainWindow& window) {
    MainWindow* const w = &window;
    return {{
        {&MainWindow::connectlabel, label(_Software, colour("#33FFE9"), 45, 446)},
        {&MainWindow::connectlabel, label(_Author, colour("#FF8000"), 28, 466)},
        {&MainWindow::_site_url, label(site_host(), colour("#52FF33"), 10, 486, visit_site_host)},
        {&MainWindow::btn, button("Convert", colour("#00FFFF"), 45, 5,
                                  [w] { colourUpdate(toolkit::text_of(*w->BitsTextbox)); })},
        {&MainWindow::clear_button,
         button("Clear", colour("#ffffff"), 109, 5, [w] { _clear(*w); })},
        {&MainWindow::bitstobytes_button,
         button("Bits To Bytes", colour("#FFF633"), 43, 305, [w] { convert(*w, bit_to_byte); })},
        {&MainWindow::bytestokb_button,
         button("Bytes To KB", colour("#ff0000"), 46, 334, [w] { convert(*w, bytes_to_kb); })},
        {&MainWindow::kbtomb_button,
         button("Kb To MB", colour("#57d61c"), 51, 363, [w] { convert(*w, kb_to_mb); })},
        {&MainWindow::mbtogb_button,
         button("Mb To Gb", colour("#9900cc"), 50, 393, [w] { convert(*w, mb_to_gb); })},
        {&MainWindow::about_button,
         button("About", colour("#ffffff"), 60, 422, [w] { about_parvix(*w->root); })},
        {&MainWindow::BitsLabel, label("Bits", colour("#40FF00"), 15, 10)},
        {&MainWindow::BitsTextbox, field(15, 36, "Bits"), &MainWindow::bitstobytes_button},
        {&MainWindow::BytesLabel, label("Bytes", colour("#40FF00"), 15, 70)},
        {&MainWindow::BytesTextbox, field(15, 96, "Bytes"), &MainWindow::bytestokb_button},
        {&MainWindow::KbsLabel, label("KB's", colour("#40FF00"), 15, 130)},
        {&MainWindow::KbsTextbox, field(15, 156, "KB's"), &MainWindow::kbtomb_button},
        {&MainWindow::mbLabel, label("MB's", colour("#40FF00"), 15, 190)},
        {&MainWindow::mbTextbox, field(15, 215, "MB's"), &MainWindow::mbtogb_button},
        {&MainWindow::gbLabel, label("GB's", colour("#40FF00"), 15, 250)},
        {&MainWindow::gbTextbox, field(15, 270, "GB's")},
    }};
}

} // namespace

MainWindow::MainWindow() {
    root = &toolkit::create_window({
        .width = 162,
        .height = 521,
        .title = "File Size Measurement Converter [By " + std::string(site_host()) + "] Jorvane",
        .background = black,
        .icon_file = "code.ico",
    });
    for (Row& row : main_window_controls(*this)) {
        if (row.read_by != nullptr) row.args.read_by = this->*row.read_by;
        this->*row.name = &toolkit::add_control(*root, row.args);
    }
    toolkit::give_focus(*BitsTextbox); // typing goes into the Bits field from the start
    toolkit::show(*root);
}

void write_diagnostics_through_the_writer() noexcept {
    toolkit::report::write_lines_with(&streams::write_error);
}

int run_parvix(StartUp steps) {
    streams::prepare_standard_streams();
    toolkit::connect_console(); // before the writer looks at what the streams lead to
    write_diagnostics_through_the_writer();
    if (steps.console_command) toolkit::run_console_command("cls && color 0a");
    streams::write_output("Last Mod: 7/16/19\n\n"); // in order before any trace; no wait
    MainWindow window;                              // its commands act on it until the loop ends
    // A signal that asks the program to end ends the loop, as closing its windows does; the
    // writer then has its second to finish.
    streams::end_on_signals(&toolkit::quit_event_loop);
    return streams::end_if_signalled(toolkit::run_event_loop());
}

} // namespace parvix

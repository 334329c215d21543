#include "app/main_window.hpp"

#include "about/about.hpp"
#include "app/conversion_commands.hpp"
#include "streams/standard_output.hpp"
#include "testlog/test_log.hpp"
#include "texts/texts.hpp"
#include "toolkit/report.hpp"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace parvix {

namespace {

using parvix::toolkit::colour;
using parvix::toolkit::Colour;
using parvix::toolkit::Command;
using parvix::toolkit::ControlArgs;
using parvix::toolkit::Kind;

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

constexpr Colour caption_colour = colour("#40FF00");

// The main window's controls in order of creation: the labels of the program, its two
// buttons at the top, the conversion buttons and "About", then each size field under its
// caption. Keyboard focus and stacking follow their places on the window instead, in reading
// order.
std::vector<Row> main_window_controls(MainWindow& window) {
    MainWindow* const w = &window;
    std::vector<Row> rows = {
        {&MainWindow::connectlabel, label(software, colour("#33FFE9"), 45, 446)},
        {&MainWindow::connectlabel, label(author, colour("#FF8000"), 28, 466)},
        {&MainWindow::_site_url, label(site_host(), colour("#52FF33"), 10, 486, visit_site_host)},
        {&MainWindow::btn,
         button("Convert", colour("#00FFFF"), 45, 5,
                [w] { colourUpdate(parvix::toolkit::text_of(*w->BitsTextbox)); })},
        {&MainWindow::clear_button,
         button("Clear", colour("#ffffff"), 109, 5, [w] { _clear(*w); })},
    };
    for (const SizeField& size : size_fields()) {
        if (size.conversion == nullptr) continue;
        const ConversionButton& b = size.button;
        rows.push_back(
            {b.control, button(b.text, b.face, b.x, b.y, [w, &size] { convert(*w, size); })});
    }
    rows.push_back({&MainWindow::about_button,
                    button("About", colour("#ffffff"), 60, 422, [w] { about_parvix(*w->root); })});
    for (const SizeField& size : size_fields()) {
        rows.push_back({size.label, label(size.caption, caption_colour, 15, size.label_y)});
        rows.push_back({size.field, field(15, size.field_y, size.caption),
                        size.conversion == nullptr ? nullptr : size.button.control});
    }
    return rows;
}

} // namespace

MainWindow::MainWindow() {
    root = &parvix::toolkit::create_window({
        .width = 162,
        .height = 521,
        .title = "File Size Measurement Converter [By " + std::string(site_host()) + "] Jorvane",
        .background = black,
        .icon_file = "code.ico",
    });
    for (Row& row : main_window_controls(*this)) {
        if (row.read_by != nullptr) row.args.read_by = this->*row.read_by;
        this->*row.name = &parvix::toolkit::add_control(*root, row.args);
    }
    parvix::toolkit::give_focus(*BitsTextbox); // typing goes into the Bits field from the start
    parvix::toolkit::show(*root);
}

void write_diagnostics_through_the_writer() noexcept {
    parvix::toolkit::report::write_lines_with(&parvix::streams::write_error);
}

int run_parvix(StartUp steps) {
    parvix::streams::prepare_standard_streams();
    parvix::toolkit::connect_console(); // before the writer looks at what the streams lead to
    write_diagnostics_through_the_writer();
    if (steps.console_command) parvix::toolkit::run_console_command("cls && color 0a");
    parvix::streams::hold_output(); // the writer's thread starts once the window shows
    parvix::streams::write_output("Last Mod: 7/16/19\n\n"); // in order before any trace; no wait
    MainWindow window; // its commands act on it until the loop ends
    parvix::streams::release_output();
    // A signal that asks the program to end ends the loop, as closing its windows does; the
    // writer then has its second to finish.
    parvix::streams::end_on_signals(&parvix::toolkit::quit_event_loop);
    return parvix::streams::end_if_signalled(parvix::toolkit::run_event_loop());
}

} // namespace parvix

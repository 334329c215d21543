// The main window as the user first sees it: its settings, its twenty controls, the keyboard.
#include "tests/gui/icon_bytes.hpp"
#include "tests/gui/scenario.hpp"
#include "tests/support/test_support.hpp"
#include "texts/texts.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

using namespace scenario;
using parvix::toolkit::Colour;
using parvix::toolkit::colour;
using parvix::toolkit::Kind;
namespace inspect = parvix::toolkit::inspect;

std::string host() {
    return std::string(parvix::website.substr(std::string_view("https://").size()));
}

// What one control must report. An empty colour is a demand too: the test compares the optionals
// whole, so a control with a colour of its own fails a row that has std::nullopt.
struct Expected {
    parvix::MainWindowControl name; // nullptr: the program gives this one no name of its own
    Kind kind;
    std::string text;
    std::optional<Colour> foreground;
    std::optional<Colour> background;
    int x;
    int y;
};

// Rows are matched to inspect::controls() by index alone, so they stand in the order in which the
// toolkit lists the controls, not from top to bottom: the label at y 446 comes first. A control
// added to the window needs its row at the same place here.
std::vector<Expected> main_window_table() {
    constexpr Colour black = colour("#000000");
    constexpr Colour green = colour("#40FF00");
    return {
        {nullptr, Kind::label, "Parvix v1.0", colour("#33FFE9"), black, 45, 446},
        {&parvix::MainWindow::connectlabel, Kind::label, "By: Jorvane", colour("#FF8000"), black,
         28, 466},
        {&parvix::MainWindow::_site_url, Kind::label, host(), colour("#52FF33"), black, 10, 486},
        {&parvix::MainWindow::btn, Kind::button, "Convert", std::nullopt, colour("#00FFFF"), 45, 5},
        {&parvix::MainWindow::clear_button, Kind::button, "Clear", std::nullopt, colour("#ffffff"),
         109, 5},
        {&parvix::MainWindow::bitstobytes_button, Kind::button, "Bits To Bytes", std::nullopt,
         colour("#FFF633"), 43, 305},
        {&parvix::MainWindow::bytestokb_button, Kind::button, "Bytes To KB", std::nullopt,
         colour("#ff0000"), 46, 334},
        {&parvix::MainWindow::kbtomb_button, Kind::button, "Kb To MB", std::nullopt,
         colour("#57d61c"), 51, 363},
        {&parvix::MainWindow::mbtogb_button, Kind::button, "Mb To Gb", std::nullopt,
         colour("#9900cc"), 50, 393},
        {&parvix::MainWindow::about_button, Kind::button, "About", std::nullopt, colour("#ffffff"),
         60, 422},
        {&parvix::MainWindow::BitsLabel, Kind::label, "Bits", green, black, 15, 10},
        {&parvix::MainWindow::BitsTextbox, Kind::field, "", std::nullopt, std::nullopt, 15, 36},
        {&parvix::MainWindow::BytesLabel, Kind::label, "Bytes", green, black, 15, 70},
        {&parvix::MainWindow::BytesTextbox, Kind::field, "", std::nullopt, std::nullopt, 15, 96},
        {&parvix::MainWindow::KbsLabel, Kind::label, "KB's", green, black, 15, 130},
        {&parvix::MainWindow::KbsTextbox, Kind::field, "", std::nullopt, std::nullopt, 15, 156},
        {&parvix::MainWindow::mbLabel, Kind::label, "MB's", green, black, 15, 190},
        {&parvix::MainWindow::mbTextbox, Kind::field, "", std::nullopt, std::nullopt, 15, 215},
        {&parvix::MainWindow::gbLabel, Kind::label, "GB's", green, black, 15, 250},
        {&parvix::MainWindow::gbTextbox, Kind::field, "", std::nullopt, std::nullopt, 15, 270},
    };
}

TEST_F(Gui, MainWindowIsAFixedBlackWindowWithTitleAndIcon) {
    run_with_main_window([] {
        parvix::toolkit::Window& root = *main_window().root;
        EXPECT_EQ(inspect::windows(), std::vector<parvix::toolkit::Window*>{&root});
        EXPECT_EQ(inspect::title(root),
                  "File Size Measurement Converter [By " + host() + "] Jorvane");
        EXPECT_EQ(inspect::interior(root).width, 162);
        EXPECT_EQ(inspect::interior(root).height, 521);
        EXPECT_FALSE(inspect::resizable(root));
        EXPECT_EQ(inspect::background(root), colour("#000000"));
        EXPECT_TRUE(inspect::has_icon(root));
        // The loop ends only when the last window is closed; with the root left open,
        // run_with_main_window() would not return and its watchdog would end the whole test
        // program.
        close_all_windows();
    });
}

TEST_F(Gui, MainWindowHoldsTheTwentyControlsInTheirPlaces) {
    run_with_main_window([] {
        const std::vector<parvix::toolkit::Control*> controls =
            inspect::controls(*main_window().root);
        const std::vector<Expected> table = main_window_table();
        // The loop below uses one index for both lists, so equal lengths are a precondition;
        // ASSERT leaves the lambda at once instead of reading past the end.
        ASSERT_EQ(controls.size(), table.size());
        std::optional<inspect::Geometry> first_field;
        for (std::size_t i = 0; i < table.size(); ++i) {
            const Expected& row = table[i];
            SCOPED_TRACE("control " + std::to_string(i + 1) + " \"" + row.text + "\"");
            const inspect::ControlInfo info = inspect::info(*controls[i]);
            // Only the first row has no name. For the others the member pointer is applied to the
            // live window, which proves that the member points to this very control and not merely
            // to one that looks the same.
            if (row.name != nullptr) {
                EXPECT_EQ(main_window().*row.name, controls[i]) << "named control";
            }
            EXPECT_EQ(info.kind, row.kind);
            EXPECT_EQ(info.text, row.text);
            EXPECT_EQ(info.foreground, row.foreground);
            EXPECT_EQ(info.background, row.background);
            EXPECT_FALSE(info.font.has_value()) << "the default font";
            EXPECT_EQ(info.geometry.x, row.x);
            EXPECT_EQ(info.geometry.y, row.y);
            EXPECT_GT(info.geometry.width, 0);
            EXPECT_GT(info.geometry.height, 0);
            EXPECT_EQ(info.takes_focus, row.kind != Kind::label);
            if (row.kind == Kind::field) {
                EXPECT_EQ(info.border, 5);
                if (!first_field) first_field = info.geometry;
                EXPECT_EQ(info.geometry.width, first_field->width) << "fields are all one size";
                EXPECT_EQ(info.geometry.height, first_field->height);
            }
        }
        close_all_windows();
    });
}

// A screen reader names each field after the label that starts right above it on the screen,
// never after a neighbour that lies next to it in the stacking order.
TEST_F(Gui, EachFieldIsNamedAfterTheLabelAboveIt) {
    run_with_main_window([] {
        std::vector<inspect::ControlInfo> labels;
        std::vector<inspect::ControlInfo> fields;
        for (parvix::toolkit::Control* control : inspect::controls(*main_window().root)) {
            const inspect::ControlInfo info = inspect::info(*control);
            if (info.kind == Kind::label) labels.push_back(info);
            if (info.kind == Kind::field) fields.push_back(info);
        }
        std::vector<std::string> captions;
        std::vector<std::string> labels_above;
        for (const inspect::ControlInfo& field : fields) {
            captions.push_back(field.caption);
            const inspect::ControlInfo* above = nullptr;
            for (const inspect::ControlInfo& label : labels) {
                // Drops labels that start level with or below the field, then those that start at
                // or beyond its right edge, and keeps the lowest of the rest. For the field at y
                // 156 the labels at 10, 70 and 130 remain, and 130 wins: "KB's". On a tie the
                // label listed first stays.
                if (label.geometry.y >= field.geometry.y) continue;
                if (label.geometry.x >= field.geometry.x + field.geometry.width) continue;
                if (above == nullptr || label.geometry.y > above->geometry.y) above = &label;
            }
            labels_above.push_back(above != nullptr ? above->text : "");
        }
        EXPECT_EQ(captions, (std::vector<std::string>{"Bits", "Bytes", "KB's", "MB's", "GB's"}));
        EXPECT_EQ(captions, labels_above);
        close_all_windows();
    });
}

// Tab order and Return are in keyboard_test.cpp.
TEST_F(Gui, EscapeInAFieldRunsNothing) {
    run_with_main_window([] {
        parvix::toolkit::Window& root = *main_window().root;
        retype(main_window().BitsTextbox, "8");
        // The press gives the field the keyboard focus, without which the key would not be tried
        // in a field at all.
        inspect::press(*main_window().BitsTextbox);
        ASSERT_EQ(inspect::focused(root), main_window().BitsTextbox);

        testing::internal::CaptureStdout();
        inspect::press_key(root, inspect::Key::escape);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        // A conversion of 8 bits would have put "1" into Bytes and written its trace to standard
        // output; Clear would have emptied Bits.
        EXPECT_EQ(size_field_texts(), (std::vector<std::string>{"8", "", "", "", ""}));
        EXPECT_EQ(inspect::windows(), std::vector<parvix::toolkit::Window*>{&root})
            << "Escape closes nothing";
        close_all_windows();
    });
}

// Runs the test from a folder of its own, so that "code.ico" is what the test puts there.
class WorkingFolder {
public:
    // The old folder is remembered before the change, as the destructor needs it. The clock's tick
    // count in the name keeps the folders of successive cases apart.
    WorkingFolder() : previous_(std::filesystem::current_path()) {
        folder_ = std::filesystem::temp_directory_path() /
                  ("parvix-icon-" +
                   std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::create_directory(folder_);
        std::filesystem::current_path(folder_);
    }
    // The process has to leave the folder first, since Windows does not remove a folder that is
    // current. remove_all() deletes a symbolic link without touching its target, and its
    // error_code form reports a failed removal without throwing, which in a destructor would end
    // the program.
    ~WorkingFolder() {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::filesystem::path previous_;
    std::filesystem::path folder_;
};

// The name is relative, so a WorkingFolder must be alive. Binary mode keeps Windows from turning a
// newline byte into two bytes, and the temporary stream closes at the end of the statement, so the
// file is complete before a window is built.
void write_icon(const std::string& content) {
    std::ofstream("code.ico", std::ios::binary) << content;
}

// Whatever "code.ico" is, the window opens, with the icon or without it and one line on
// standard error, and works.
TEST_F(Gui, AWindowWhoseIconCannotBeReadOpensWithoutOneAndSaysWhy) {
    using namespace icon_bytes;
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        std::function<void()> make; // puts "code.ico" into the working folder
        bool icon;                  // the window has one; otherwise one line on standard error
    };
    // Each `make` runs later, once the case's own folder is current. The file cut short passes its
    // length, 8, because the literal contains NUL bytes at which a plain string would end. Opening
    // a FIFO for reading normally blocks until a writer comes, and /dev/zero has no end, so a
    // reader that simply opens the file and reads it all would hang on either.
    const std::vector<Case> cases = {
        // sound
        {"a bitmap", [] { write_icon(as_text(icon_file({plain_bitmap(16)}))); }, true},
        {"a PNG", [] { write_icon(as_text(icon_file({png_entry}))); }, true},
        // no icon
        {"missing", [] {}, false},
        {"not an icon", [] { write_icon("plain text, no icon"); }, false},
        {"cut short", [] { write_icon(std::string("\0\0\1\0\1\0\20\20", 8)); }, false},
        {"a broken PNG", [] { write_icon(as_text(icon_file({cut(png_entry, 40)}))); }, false},
        // hostile
        {"a folder", [] { fs::create_directory("code.ico"); }, false},
        {"a PNG that declares 32768 x 32768 pixels",
         [] { write_icon(as_text(icon_file({png_declaring(32768, 32768, 2)}))); }, false},
        {"65535 entries sharing one 256 x 256 bitmap",
         [] { write_icon(as_text(icon_file_sharing(plain_bitmap(256), 65535))); }, false},
        {"a bitmap whose rows run past its entry",
         [] { write_icon(as_text(icon_file({cut(plain_bitmap(256), 4096)}))); }, false},
        {"larger than 4 MiB",
         [] {
             // The sound icon of the first case, padded with zeros to 4194305 bytes, one more than
             // 4 MiB, so that its size is all that sets it apart.
             Bytes big = icon_file({plain_bitmap(16)});
             big.resize((4u << 20) + 1, 0);
             write_icon(as_text(big));
         },
         false},
#ifndef _WIN32
        {"a FIFO that no one writes to", [] { ASSERT_EQ(::mkfifo("code.ico", 0600), 0); }, false},
        {"a link to /dev/zero", [] { fs::create_symlink("/dev/zero", "code.ico"); }, false},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorkingFolder folder;
        c.make();

        // Capturing begins before the window is built and ends after the loop, so a message from
        // the construction is caught, and so is a second one at any later time.
        testing::internal::CaptureStderr();
        run_with_main_window([&] {
            EXPECT_EQ(inspect::has_icon(*main_window().root), c.icon);
            // The window works all the same.
            retype(main_window().BitsTextbox, "16");
            // The capture keeps the trace out of the test's own output, and its text is dropped.
            // What counts is the field: 16 bits at 8 to the byte give "2".
            testing::internal::CaptureStdout();
            inspect::press(*main_window().bitstobytes_button);
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(text(main_window().BytesTextbox), "2");
            close_all_windows();
        });
        const std::string errors = testing::internal::GetCapturedStderr();
        if (c.icon) {
            EXPECT_EQ(errors, "");
        } else {
            EXPECT_TRUE(test_support::one_diagnostic_line(errors, "code.ico"));
        }
    }
}

} // namespace

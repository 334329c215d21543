// The main window at the keyboard, and what a user sees and hears when a command fails: where
// the keyboard starts, the order Tab and Shift+Tab walk, what Return does on each control, and
// the hint beside the control concerned. Keys go through the toolkit's own handling of them.
#include "tests/gui/scenario.hpp"
#include "tests/support/test_support.hpp"

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace scenario;
namespace inspect = parvix::toolkit::inspect;
using inspect::Key;
using Texts = std::vector<std::string>;

// The controls that take the keyboard, in the window's reading order.
std::vector<parvix::toolkit::Control*> reading_order() {
    const parvix::MainWindow& w = main_window();
    return {w.btn,           w.clear_button,       w.BitsTextbox,
            w.BytesTextbox,  w.KbsTextbox,         w.mbTextbox,
            w.gbTextbox,     w.bitstobytes_button, w.bytestokb_button,
            w.kbtomb_button, w.mbtogb_button,      w.about_button};
}

std::string name_of(const parvix::toolkit::Control* control) {
    if (control == nullptr) return "nothing";
    const inspect::ControlInfo shown = inspect::info(*control);
    return shown.kind == parvix::toolkit::Kind::field ? shown.caption + " field" : shown.text;
}

TEST_F(Gui, TheKeyboardStartsInTheBitsFieldAndTypingGoesThere) {
    run_with_main_window([] {
        EXPECT_EQ(name_of(inspect::focused(*main_window().root)), "Bits field");
        inspect::key_in(*inspect::focused(*main_window().root), "123");
        EXPECT_EQ(size_field_texts(), (Texts{"123", "", "", "", ""}));
        close_all_windows();
    });
}

// Twelve presses of Tab from the Convert button visit every control once in reading order and
// come back; Shift+Tab walks the same ring the other way.
TEST_F(Gui, TabAndShiftTabWalkTheControlsInReadingOrder) {
    struct Walk {
        const char* what;
        unsigned modifiers;
        int step; // through the reading order
    };
    for (const Walk& walk :
         {Walk{"Tab", inspect::no_modifiers, 1}, Walk{"Shift+Tab", inspect::shift, -1}}) {
        SCOPED_TRACE(walk.what);
        run_with_main_window([&] {
            const std::vector<parvix::toolkit::Control*> order = reading_order();
            const int count = static_cast<int>(order.size());
            parvix::toolkit::give_focus(*main_window().btn);
            std::vector<std::string> visited;
            std::vector<std::string> expected;
            for (int press = 1; press <= count; ++press) {
                inspect::press_key(*main_window().root, Key::tab, walk.modifiers);
                visited.push_back(name_of(inspect::focused(*main_window().root)));
                expected.push_back(name_of(order[static_cast<std::size_t>(
                    ((press * walk.step) % count + count) % count)]));
            }
            EXPECT_EQ(visited, expected);
            close_all_windows();
        });
    }
}

// Return on a focused button presses it; in a size field it presses the button of the
// field's unit, with that button's fields and trace; in the GB field it does nothing.
TEST_F(Gui, ReturnPressesTheFocusedButtonOrTheButtonOfTheFieldsUnit) {
    struct Row {
        const char* what;
        parvix::MainWindowControl focus;
        Texts before; // Bits, Bytes, KB, MB, GB
        Texts after;
        parvix::MainWindowControl same_as; // the button whose press does the same, or none
    };
    using parvix::MainWindow;
    const std::vector<Row> rows = {
        {"Clear",
         &MainWindow::clear_button,
         {"1", "2", "3", "4", "5"},
         {"", "", "", "", ""},
         &MainWindow::clear_button},
        {"Bits To Bytes",
         &MainWindow::bitstobytes_button,
         {"8192", "", "", "", ""},
         {"8192", "1024", "1", "", ""},
         &MainWindow::bitstobytes_button},
        {"Mb To Gb",
         &MainWindow::mbtogb_button,
         {"", "", "", "2048", ""},
         {"17179869184", "2147483648", "2097152", "2048", "2"},
         &MainWindow::mbtogb_button},
        {"Bits field",
         &MainWindow::BitsTextbox,
         {"1,024", "", "", "", ""},
         {"1024", "128", "0", "", ""},
         &MainWindow::bitstobytes_button},
        {"Bytes field",
         &MainWindow::BytesTextbox,
         {"", "2048", "", "", ""},
         {"16384", "2048", "2", "0", "0"},
         &MainWindow::bytestokb_button},
        {"KB field",
         &MainWindow::KbsTextbox,
         {"", "", "0,001", "", ""},
         {"8192", "1024", "1", "0", "0"},
         &MainWindow::kbtomb_button},
        {"MB field",
         &MainWindow::mbTextbox,
         {"", "", "", "1", ""},
         {"8388608", "1048576", "1024", "1", "0"},
         &MainWindow::mbtogb_button},
        {"GB field",
         &MainWindow::gbTextbox,
         {"1", "2", "3", "4", "5"},
         {"1", "2", "3", "4", "5"},
         nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        run_with_main_window([&] {
            std::string pressed_trace;
            if (row.same_as != nullptr) {
                fill_size_fields(row.before);
                testing::internal::CaptureStdout();
                inspect::press(*(main_window().*row.same_as));
                pressed_trace = testing::internal::GetCapturedStdout();
            }
            fill_size_fields(row.before);
            parvix::toolkit::give_focus(*(main_window().*row.focus));
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            inspect::press_key(*main_window().root, Key::enter);
            EXPECT_EQ(testing::internal::GetCapturedStdout(), pressed_trace);
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
            EXPECT_EQ(size_field_texts(), row.after);
            EXPECT_EQ(name_of(inspect::focused(*main_window().root)),
                      name_of(main_window().*row.focus));
            close_all_windows();
        });
    }
}

// A failing command sounds the warning and shows its diagnostic line beside the control
// concerned, without taking the keyboard; the next key press, click or command ends it.
TEST_F(Gui, AFailedCommandShowsItsLineBesideTheControlConcernedUntilTheNextInput) {
    struct Failure {
        const char* what;
        parvix::MainWindowControl button;
        parvix::MainWindowControl beside;
        std::string bits; // in the Bits field, the others empty
    };
    using parvix::MainWindow;
    const std::vector<Failure> failures = {
        {"empty Bits field", &MainWindow::bitstobytes_button, &MainWindow::BitsTextbox, ""},
        {"no number in the Bytes field", &MainWindow::bytestokb_button, &MainWindow::BytesTextbox,
         "1"},
        {"empty KB field", &MainWindow::kbtomb_button, &MainWindow::KbsTextbox, "1"},
        {"empty MB field", &MainWindow::mbtogb_button, &MainWindow::mbTextbox, "1"},
        {"a log that cannot be written", &MainWindow::btn, &MainWindow::btn, "42"},
    };
    struct Next {
        const char* what;
        void (*act)();
    };
    const std::vector<Next> nexts = {
        {"a key press", [] { inspect::press_key(*main_window().root, Key::home); }},
        {"a click on a label", [] { inspect::press(*main_window().connectlabel); }},
        {"a command that works", [] { inspect::press(*main_window().clear_button); }},
    };
    for (const Failure& failure : failures) {
        for (const Next& next : nexts) {
            SCOPED_TRACE(std::string(failure.what) + ", then " + next.what);
            run_with_main_window([&] {
                harness::block_log_file();
                fill_size_fields({failure.bits, "12k", "", "", ""});
                parvix::toolkit::give_focus(*main_window().BitsTextbox);
                const int warnings = inspect::warnings_sounded();
                testing::internal::CaptureStderr();
                inspect::press(*(main_window().*failure.button));
                std::string line = testing::internal::GetCapturedStderr();
                ASSERT_TRUE(
                    test_support::one_diagnostic_line(line, name_of(main_window().*failure.button)))
                    << line;
                line.pop_back();
                const std::optional<inspect::Hint> shown = inspect::hint();
                ASSERT_TRUE(shown.has_value());
                EXPECT_EQ(shown->text, line);
                EXPECT_EQ(name_of(shown->beside), name_of(main_window().*failure.beside));
                EXPECT_EQ(inspect::warnings_sounded(), warnings + 1);
                EXPECT_NE(inspect::focused(*main_window().root),
                          nullptr); // the hint took no keyboard

                next.act();
                EXPECT_FALSE(inspect::hint().has_value());
                harness::unblock_log_file();
                close_all_windows();
            });
        }
    }
}

#ifndef _WIN32
// Linux: Escape dismisses the notice from any of the program's windows.
TEST_F(Gui, EscapeDismissesTheNoticeFromWhicheverWindowHasTheKeyboard) {
    for (const bool from_main_window : {true, false}) {
        SCOPED_TRACE(from_main_window ? "the main window" : "the About window");
        run_with_main_window([&] {
            press_about([&] {
                parvix::toolkit::Window& window =
                    from_main_window ? *main_window().root : *inspect::windows().back();
                inspect::press_key(window, inspect::Key::escape);
                EXPECT_FALSE(inspect::notice_open());
            });
            EXPECT_EQ(inspect::windows().size(), 2U) << "Escape closes no window";
            close_all_windows();
        });
    }
}
#endif

} // namespace

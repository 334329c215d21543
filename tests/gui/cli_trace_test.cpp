// parvix-cli --format trace against the window's own trace: the same text typed into a field
// and given to the console program must write the same bytes.
#include "tests/gui/scenario.hpp"

#include <cstdio>
#include <string>

namespace {

using namespace scenario;
namespace inspect = parvix::toolkit::inspect;

// What the real parvix-cli writes on standard output for these arguments.
std::string console_trace(const std::string& value, const std::string& unit) {
    std::string quoted = "'";
    for (const char c : value) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    quoted += "'";
    const std::string command =
        std::string(PARVIX_CLI) + " --format trace -- " + quoted + " " + unit + " 2>&1";
    std::string out;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char block[4096];
        std::size_t got;
        while ((got = std::fread(block, 1, sizeof block, pipe)) > 0)
            out.append(block, got);
        pclose(pipe);
    }
    return out;
}

TEST_F(Gui, TheConsoleTraceIsTheWindowsTrace) {
    struct Row {
        parvix::MainWindowControl button;
        std::size_t field; // Bits 0, Bytes 1, KB 2, MB 3
        std::string text;
        const char* unit;
    };
    const std::string many(100000, '7');
    const Row rows[] = {
        {&parvix::MainWindow::bitstobytes_button, 0, "1,000,000", "bits"},
        {&parvix::MainWindow::bitstobytes_button, 0, " +8,589,934,592 ", "bits"},
        {&parvix::MainWindow::bitstobytes_button, 0, "-1", "bits"},
        {&parvix::MainWindow::bitstobytes_button, 0, many, "bits"},
        {&parvix::MainWindow::bytestokb_button, 1, "5,000,000,000", "bytes"},
        {&parvix::MainWindow::bytestokb_button, 1, "-1023", "B"},
        {&parvix::MainWindow::kbtomb_button, 2, "-12345678901234567890", "KB"},
        {&parvix::MainWindow::mbtogb_button, 3, "1", "MB"},
        {&parvix::MainWindow::mbtogb_button, 3, "4096", "MB"},
        {&parvix::MainWindow::mbtogb_button, 3, many, "MB"},
    };
    run_with_main_window([&] {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.text.substr(0, 40) + " " + row.unit);
            retype(size_fields()[row.field], row.text);
            testing::internal::CaptureStdout();
            inspect::press(*(main_window().*row.button));
            const std::string window = testing::internal::GetCapturedStdout();
            const std::string console = console_trace(row.text, row.unit);
            EXPECT_FALSE(window.empty());
            EXPECT_TRUE(console == window)
                << "console, " << console.size() << " bytes:\n"
                << console.substr(0, 300) << "\nwindow, " << window.size() << " bytes:\n"
                << window.substr(0, 300);
        }
        close_all_windows();
    });
}

// The window reads these as its field grammar says; the console program, which may be reading
// a column of someone's data, refuses them as values it cannot be sure of.
TEST_F(Gui, TheConsoleRefusesWhatTheWindowReadsButCannotBeSureOf) {
    struct Row {
        std::string text;
        const char* unit;
    };
    const Row rows[] = {
        {"0,001", "KB"},                  // a decimal comma, read by the window as 1
        {" +0008,589,934,592 ", "bits"},  // a first group that begins with 0
        {"- 12345678901234567890", "KB"}, // a list bullet, read by the window as a sign
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(console_trace(row.text, row.unit).rfind("parvix-cli: not a number: \"", 0), 0u);
    }
}

} // namespace

// The toolkit layer's reporting, the same on both backends: a failed command is one line on
// standard error that names the command and says why, and nothing gets further.
#include "toolkit/report.hpp"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace {

void succeeds() {}
void throws_runtime_error() {
    // The inner quotes have to reach standard error as they are, without escapes.
    throw std::runtime_error("not a whole number: \"12k\"");
}
void throws_logic_error() {
    throw std::logic_error("no such field");
}
// An int has no what() to report, so this takes the path for exceptions of unknown type.
void throws_an_int() {
    throw 42;
}

TEST(Report, ACommandsFailureIsOneLineNamingItAndTheReason) {
    struct Row {
        const char* what;
        // May be null: the second row expects that to do nothing and to report nothing.
        parvix::toolkit::Command command;
        // All of standard error for the row, line break included; empty where no report is due.
        std::string errors;
    };
    const Row rows[] = {
        {"no failure", succeeds, ""},
        {"no command", nullptr, ""},
        {"a standard exception", throws_runtime_error,
         "parvix: \"Bits To Bytes\" failed: not a whole number: \"12k\"\n"},
        {"another standard exception", throws_logic_error,
         "parvix: \"Bits To Bytes\" failed: no such field\n"},
        {"anything else thrown", throws_an_int,
         "parvix: \"Bits To Bytes\" failed: an exception of unknown type\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Googletest allows one capture of standard error at a time, so each row ends its own
        // before the next begins.
        testing::internal::CaptureStderr();
        const std::string shown =
            parvix::toolkit::report::run_command("Bits To Bytes", row.command);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(errors, row.errors);
        // The window shows the same line, without its line break.
        EXPECT_EQ(shown + (shown.empty() ? "" : "\n"), errors);
    }
}

TEST(Report, GuardedWorkSaysWhetherItReturned) {
    int ran = 0;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(parvix::toolkit::report::run_guarded("a step", [&] { ++ran; }));
    EXPECT_FALSE(parvix::toolkit::report::run_guarded("a step", [&] {
        // Counted before the throw, so that a final count of 2 shows that the failing work was
        // entered too.
        ++ran;
        throw std::runtime_error("went wrong");
    }));
    // The step's name stands without quotes here, while run_command puts a command's caption in
    // quotes. The successful step adds nothing to the output.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "parvix: a step failed: went wrong\n");
    EXPECT_EQ(ran, 2);
}

// The last argument picks the ending: true for the built-in icon, false for no icon. Both calls
// share one capture, so their order is checked, and that they write nothing else.
TEST(Report, AnUnreadableIconSaysWhatTheWindowShowsInstead) {
    testing::internal::CaptureStderr();
    parvix::toolkit::report::icon_not_read("code.ico", "it is not an icon file", true);
    parvix::toolkit::report::icon_not_read("code.ico", "it is a folder", false);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "parvix: cannot read the icon file \"code.ico\": it is not an icon file; the window "
              "shows the built-in icon\n"
              "parvix: cannot read the icon file \"code.ico\": it is a folder; the window has no "
              "icon\n");
}

} // namespace

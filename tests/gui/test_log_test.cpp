// "Convert": a record with the Bits field's text appended to the test log.
#include "tests/gui/scenario.hpp"
#include "tests/support/test_support.hpp"

#include <filesystem>
#include <fstream>

namespace {

using namespace scenario;
namespace inspect = parvix::toolkit::inspect;
namespace fs = std::filesystem;
using Texts = std::vector<std::string>;
using test_support::read_file;

// Runs every case in one main window: each sets up the log and refills the five fields, then
// presses the button and compares the whole file, so a stray newline, trimmed blank or reformatted
// number fails the case.
TEST_F(Gui, ConvertAppendsTheBitsFieldAsItStands) {
    struct Case {
        const char* what;
        // Absent differs from an empty string, which would create an empty log before the press.
        std::optional<std::string> earlier; // the log before; absent: no log yet
        std::string bits;
        int presses;
        std::string log;
    };
    const std::vector<Case> cases = {
        {"an empty field", std::nullopt, "", 1, "It worked! HFS! "},
        {"two presses run together", std::nullopt, "5", 2, "It worked! HFS! 5It worked! HFS! 5"},
        {"commas kept", std::nullopt, "1,024", 1, "It worked! HFS! 1,024"},
        {"no number is logged too", std::nullopt, " 12k ", 1, "It worked! HFS!  12k "},
        {"text beyond ASCII as UTF-8", std::nullopt, "8 \xC2\xB5s \xE2\x9C\x93", 1,
         "It worked! HFS! 8 \xC2\xB5s \xE2\x9C\x93"},
        {"appended to what is there", "earlier\n", "7", 1, "earlier\nIt worked! HFS! 7"},
    };
    run_with_main_window([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // Removing a log that does not exist is no error, so the first case needs no check.
            fs::remove(harness::log_file());
            // The temporary stream closes at the end of this statement, so the text is on disk
            // before the press; binary mode keeps "\n" a single byte.
            if (c.earlier) std::ofstream(harness::log_file(), std::ios::binary) << *c.earlier;
            // The other four fields hold distinct digits, so text taken from the wrong field would
            // show in the log.
            const Texts fields = {c.bits, "2", "3", "4", "5"};
            fill_size_fields(fields);

            testing::internal::CaptureStdout();
            for (int i = 0; i < c.presses; ++i)
                inspect::press(*main_window().btn);
            EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
            EXPECT_EQ(read_file(harness::log_file()), c.log);
            EXPECT_EQ(size_field_texts(), fields);
        }
        close_all_windows();
    });
}

TEST_F(Gui, ALogThatCannotBeWrittenIsReportedAndTheNextPressWorks) {
    run_with_main_window([] {
        harness::block_log_file();
        retype(main_window().BitsTextbox, "42");
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        inspect::press(*main_window().btn);
        // Fetching the text also ends the capture, so the second press below runs uncaptured.
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_TRUE(test_support::one_diagnostic_line(errors, "Convert"));
        EXPECT_EQ(size_field_texts(), (Texts{"42", "", "", "", ""}));

        harness::unblock_log_file();
        inspect::press(*main_window().btn);
        // One record, not two: the failed press left nothing to be written later.
        EXPECT_EQ(read_file(harness::log_file()), "It worked! HFS! 42");
        close_all_windows();
    });
}

} // namespace

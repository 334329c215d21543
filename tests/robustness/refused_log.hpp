// "Convert" while the test log cannot be written: one line on standard error, nothing on
// standard output, no field and no byte of the log changed; and once the log can be written
// again, the next press appends to it as usual. (A folder in the log's place is the GUI
// scenarios' case.)
#pragma once

#include "tests/gui/scenario.hpp"
#include "tests/support/test_support.hpp"

#include <filesystem>
#include <functional>

namespace refused_log {

using Texts = std::vector<std::string>;

inline const Texts fields = {"1,024", "b", "k", "m", "g"};

// Presses "Convert" while the log cannot be written and checks that only the diagnostic
// came of it; then `repair` makes the log writable, and the next press appends.
inline void refused_then_appended(const std::string& log_before,
                                  const std::function<void()>& repair) {
    scenario::run_with_main_window([&] {
        scenario::fill_size_fields(fields);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        parvix::toolkit::inspect::press(*scenario::main_window().btn);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_TRUE(test_support::one_diagnostic_line(errors, "Convert"));
        EXPECT_EQ(scenario::size_field_texts(), fields);
        repair();
        EXPECT_EQ(test_support::read_file(harness::log_file()), log_before);

        testing::internal::CaptureStderr();
        parvix::toolkit::inspect::press(*scenario::main_window().btn);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(test_support::read_file(harness::log_file()),
                  log_before + "It worked! HFS! 1,024");
        scenario::close_all_windows();
    });
}

} // namespace refused_log

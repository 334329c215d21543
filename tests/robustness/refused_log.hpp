// "Convert" while the test log cannot be written: one line on standard error, nothing on
// standard output, no field and no byte of the log changed; and once the log can be written
// again, the next press appends to it as usual. (A folder in the log's place is the GUI
// scenarios' case.)
#pragma once

#include "tests/gui/scenario.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace refused_log {

using Texts = std::vector<std::string>;

inline const Texts fields = {"1,024", "b", "k", "m", "g"};

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Presses "Convert" while the log cannot be written and checks that only the diagnostic
// came of it; then `repair` makes the log writable, and the next press appends.
inline void refused_then_appended(const std::string& log_before, const std::function<void()>& repair) {
    scenario::run_with_main_window([&] {
        for (std::size_t i = 0; i < fields.size(); ++i) scenario::retype(scenario::size_fields()[i], fields[i]);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        toolkit::inspect::press(*parvix::btn);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_NE(errors.find("\"Convert\""), std::string::npos) << errors;
        EXPECT_EQ(scenario::size_field_texts(), fields);
        repair();
        EXPECT_EQ(read_file(harness::log_file()), log_before);

        testing::internal::CaptureStderr();
        toolkit::inspect::press(*parvix::btn);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(read_file(harness::log_file()), log_before + "It worked! HFS! 1,024");
        scenario::close_all_windows();
    });
}

} // namespace refused_log

// Helpers that every test may use: reading a file, long texts in failure messages, and the
// one line of diagnostic that a failed command writes.
#pragma once

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace test_support {

// The file's bytes as they are; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// A text short enough for a failure message: a long one keeps its beginning and its end.
std::string brief(std::string_view text);

// Where two long texts first differ, with a little of each around that place.
std::string where_they_differ(std::string_view got, std::string_view want);

// Passes when `errors` is exactly one line, ending in a line break, that names `subject` in
// double quotes (a command's caption, for instance); else says what it is instead.
testing::AssertionResult one_diagnostic_line(std::string_view errors, std::string_view subject);

} // namespace test_support

/*
 * Prepares what tests compare and what they print when a comparison fails: whole files, shortened
 * texts, the place of a first difference, and the verdict on a diagnostic. one_diagnostic_line
 * passes the text it got through brief, so that a long output stays readable. Nothing is kept
 * between calls.
 */
#include "tests/support/test_support.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace test_support {

namespace {

constexpr std::size_t kept_at_each_end = 60;
constexpr std::size_t context = 20; // characters shown before a difference, and after

} // namespace

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string brief(std::string_view text) {
    // Up to 120 characters stay whole; of 200, the first 60 and the last 60 remain around the
    // dots.
    if (text.size() <= 2 * kept_at_each_end) return std::string(text);
    return std::string(text.substr(0, kept_at_each_end)) + "..." +
           std::string(text.substr(text.size() - kept_at_each_end));
}

std::string where_they_differ(std::string_view got, std::string_view want) {
    // The search stops at the end of the shorter text, so "abc" against "abcd" gives 3, the length
    // of the first.
    const auto at = static_cast<std::size_t>(
        std::mismatch(got.begin(), got.end(), want.begin(), want.end()).first - got.begin());
    if (at == got.size() && at == want.size()) return "they are the same";
    // A difference at 50 shows characters 30 to 69 of each text; below 20 the unsigned subtraction
    // would wrap, so the excerpt starts at 0.
    const std::size_t from = at < context ? 0 : at - context;
    return "lengths " + std::to_string(got.size()) + " and " + std::to_string(want.size()) +
           ", first difference at " + std::to_string(at) + ": \"" +
           std::string(got.substr(std::min(from, got.size()), 2 * context)) + "\" against \"" +
           std::string(want.substr(std::min(from, want.size()), 2 * context)) + "\"";
}

testing::AssertionResult one_diagnostic_line(std::string_view errors, std::string_view subject) {
    const std::string quoted = "\"" + std::string(subject) + "\"";
    // The count comes first: once a line break is found the text is not empty, and back() is
    // valid.
    const bool one_line =
        std::count(errors.begin(), errors.end(), '\n') == 1 && errors.back() == '\n';
    if (one_line && errors.find(quoted) != std::string_view::npos) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "expected one line on standard error naming " << quoted
                                       << ", got \"" << brief(errors) << "\"";
}

} // namespace test_support

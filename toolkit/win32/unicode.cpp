/*
 * Converts text between UTF-8 and UTF-16, measuring the result with one system call and filling a
 * string of that size with a second.
 */
#include "toolkit/win32/unicode.hpp"

#include "toolkit/win32/win32.hpp"

#include <limits>
#include <stdexcept>

namespace toolkit::win32 {

namespace {

int length_of(std::size_t size) {
    // An unchecked cast could turn 2^32 - 1 into -1, which the conversion calls take as
    // "null-terminated".
    if (size > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        throw std::length_error("a text of more than 2^31 characters");
    }
    return static_cast<int>(size);
}

} // namespace

std::wstring widen(std::string_view text) {
    // The system call rejects a length of zero.
    if (text.empty()) return {};
    const int size = length_of(text.size());
    const int wide = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring result(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, result.data(), wide);
    return result;
}

std::string narrow(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = length_of(text.size());
    // Counts bytes, not characters: "€" is one UTF-16 unit but gives 3. CP_UTF8 requires the last
    // two arguments to be null.
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, result.data(), bytes, nullptr, nullptr);
    return result;
}

} // namespace toolkit::win32

// The character classes of every text the program reads: ASCII only, whatever the locale, so
// that a field or a command line means the same on every machine.
#pragma once

#include <string>
#include <string_view>

namespace parvix {

// White space is the space and the five controls from tab to carriage return: \t \n \v \f \r.
constexpr bool is_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
constexpr bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
constexpr char lower_case(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// ASCII letters in lower case; everything else as it is.
inline std::string lower_case(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        c = lower_case(c);
    return lower;
}

} // namespace parvix

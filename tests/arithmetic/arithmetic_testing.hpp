// Helpers the arithmetic's tests share: readable failures, numbers written as text, and
// random decimal texts from a seed that a failure can name.
#pragma once

#include "convert/whole_number.hpp"

#include <cstdint>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

namespace parvix {

// A failed comparison shows the number, not the bytes of the object.
inline void PrintTo(const WholeNumber& number, std::ostream* out) {
    *out << number.to_decimal();
}

namespace testing {

// The whole number written as decimal digits with an optional "-" in front.
inline WholeNumber whole(std::string_view decimal) {
    const bool negative = !decimal.empty() && decimal.front() == '-';
    if (negative) decimal.remove_prefix(1);
    const auto number = WholeNumber::from_decimal(decimal, negative);
    if (!number) throw std::invalid_argument("not decimal digits: " + std::string(decimal));
    return *number;
}

// The decimal text of a sign and digits, worked out on the characters: no leading zeros,
// and no sign on zero.
inline std::string canonical(bool negative, std::string_view digits) {
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string_view::npos) return "0";
    return (negative ? "-" : "") + std::string(digits.substr(first));
}

// A uniform draw from 0 .. bound - 1 that gives the same numbers on every platform, unlike
// the standard distributions.
inline std::uint64_t draw(std::mt19937_64& random, std::uint64_t bound) {
    return random() % bound;
}

// `count` decimal digits, in one of several shapes that stress different paths: any digits,
// runs of nines (carries), runs of zeros (empty limbs, leading zeros), and a 1 followed by
// zeros (powers of ten sitting on limb edges).
inline std::string random_digits(std::mt19937_64& random, std::size_t count) {
    std::string digits(count, '0');
    switch (draw(random, 4)) {
    case 0:
        for (char& d : digits)
            d = static_cast<char>('0' + draw(random, 10));
        break;
    case 1:
        for (char& d : digits)
            d = draw(random, 16) == 0 ? static_cast<char>('0' + draw(random, 10)) : '9';
        break;
    case 2:
        for (char& d : digits)
            d = draw(random, 16) == 0 ? static_cast<char>('0' + draw(random, 10)) : '0';
        break;
    default:
        digits.front() = '1';
        break;
    }
    return digits;
}

} // namespace testing
} // namespace parvix

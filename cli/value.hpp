// A size as parvix-cli reads it: the window's field grammar with commas that group thousands,
// a decimal fraction and a unit suffix. Its conversion is convert/unit_conversion.hpp's.
#pragma once

#include "convert/size_arithmetic.hpp"
#include "convert/unit_conversion.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace parvix::cli {

struct ReadValue {
    ScannedSize::Outcome outcome = ScannedSize::Outcome::not_a_number;
    Value value;
    std::string_view suffix; // the letters after the number, valid until the next read
};

// Reads values by the field grammar with commas that group thousands, a fraction, and a
// suffix where allowed; the full-width point too, where the full-width digits are read. A
// blank between the sign and the digits, and a first group of 0 or one that begins with 0
// before a comma ("0,500"), are refused: each is a value that cannot be read for sure. Keeps the
// scratch memory of one read for the next.
class ValueReader {
public:
    ReadValue read(std::string_view text, bool suffix_allowed);

private:
    std::string scratch_;
    std::string ascii_; // a text with full-width characters, as ASCII
};

// Whether an operand is a value rather than a unit or a file's name: it begins as a number
// does, with a digit, or a sign and a digit (full-width ones too), blanks before them allowed.
bool looks_like_value(std::string_view text);

} // namespace parvix::cli

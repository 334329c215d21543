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
// suffix where allowed. Keeps the scratch memory of one read for the next.
class ValueReader {
public:
    ReadValue read(std::string_view text, bool suffix_allowed);

private:
    std::string scratch_;
};

} // namespace parvix::cli

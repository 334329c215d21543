// A size as parvix-cli reads it: the window's field text with an optional decimal fraction,
// and its exact conversion from one unit to another, rounded as asked.
#pragma once

#include "cli/units.hpp"
#include "convert/whole_number.hpp"

#include <cstddef>
#include <optional>
#include <string_view>

namespace parvix::cli {

// The value scaled / 10^fraction_digits, exactly.
struct Value {
    WholeNumber scaled;
    std::size_t fraction_digits = 0;
};

// The field grammar of the window (commas anywhere, blanks around, a sign, digits), with an
// optional point and one or more ASCII digits after the last digit: "1.5", " -1,024.25 ".
std::optional<Value> parse_value(std::string_view text);

// Splits "1536KB" into the value "1536" and the unit name "KB": the unit is the run of
// letters at the end, after any blanks.
struct ValueAndUnit {
    std::string_view value, unit;
};
ValueAndUnit split_unit(std::string_view text);

enum class Rounding { floor, ceil, exact };

// The value in `from` expressed in `to`: the exact quotient rounded down or up, or for
// Rounding::exact no value when the quotient is not whole.
std::optional<WholeNumber> convert(const Value& value, Unit from, Unit to, Steps steps,
                                   Rounding rounding);

} // namespace parvix::cli

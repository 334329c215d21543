// An exact signed whole number of unbounded size, with just the operations the size
// conversions need. Each one takes time linear in the number of digits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace parvix {

class WholeNumber {
public:
    WholeNumber() = default; // zero

    // `digits` is one or more of '0'..'9' and nothing else; leading zeros are allowed.
    // Anything else gives no value.
    static std::optional<WholeNumber> from_decimal(std::string_view digits, bool negative);

    // Digits in base 10 without separators or leading zeros, "-" in front when negative;
    // zero is "0".
    std::string to_decimal() const;

    // The conversions use 8 and 1024; any 32-bit factor and any divisor but zero work.
    WholeNumber times(std::uint32_t factor) const;
    // Rounds toward negative infinity: -1 floor_div 8 is -1. Throws std::domain_error for 0.
    WholeNumber floor_div(std::uint32_t divisor) const;

    bool is_zero() const { return limbs_.empty(); }
    bool is_negative() const { return negative_; }

    friend bool operator==(const WholeNumber&, const WholeNumber&) = default;

private:
    // Magnitude in base 10^9, least significant limb first. Invariant: no zero limb at the
    // top, so zero is the empty vector, and zero is never negative.
    std::vector<std::uint32_t> limbs_;
    bool negative_ = false;
};

} // namespace parvix

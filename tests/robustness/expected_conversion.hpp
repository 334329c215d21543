// What a conversion command must do, worked out apart from the program: the values by
// schoolbook arithmetic on decimal digit strings (nothing shared with the program's base 10^8
// numbers), and from them the texts of the fields it writes and its trace.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace expected {

// A whole number as its decimal digits, most significant first, and a sign. Canonical: no
// leading zeros, zero is "0" and never negative.
struct Decimal {
    bool negative = false;
    std::string digits = "0";

    std::string text() const { return negative ? "-" + digits : digits; }
};

// `digits`: one or more of '0'..'9', leading zeros allowed.
Decimal decimal(bool negative, std::string_view digits);
Decimal times(const Decimal& value, std::uint32_t factor);
Decimal floor_div(const Decimal& value, std::uint32_t divisor); // rounds toward -infinity

// The four conversion buttons, by the field each reads.
enum class Source { bits, bytes, kb, mb };

// The decimal texts of the five values of one conversion, the source's canonical text among
// them, however they were computed.
struct Values {
    std::string bits, bytes, kb, mb, gb;
};

// The values by the digit-string arithmetic above.
Values values_from(Source source, const Decimal& value);

struct Outcome {
    std::array<std::optional<std::string>, 5> writes; // a field's new text; none: untouched
    std::string trace;                                // all that goes to standard output
};

Outcome outcome(Source source, const Values& values);

// The button's caption, as the diagnostic quotes it.
std::string_view caption(Source source);

} // namespace expected

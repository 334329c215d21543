// The text of a size field as a whole number. What a conversion derives from it is
// convert/conversion_trace.hpp's table, on the units of convert/units.hpp.
//
// The grammar of a size text, read by scan_size_text() for the window and parvix-cli alike.
// What an input method types in full-width mode is first read as the ASCII it stands for: the
// full-width digits, comma, plus and minus (U+FF10-U+FF19, U+FF0C, U+FF0B, U+FF0D), and the
// no-break and ideographic spaces (U+00A0, U+3000) as a space; any other byte outside ASCII
// makes the text no number.
//
//   size     = blanks [ sign blanks ] digits [ fraction ] [ blanks suffix ] blanks
//   sign     = "+" | "-"
//   digits   = digit { digit | "," }         commas: see below
//   fraction = "." digit { digit }           only where the reader allows fractions
//   suffix   = letter { letter } [ "/s" ]    only where the reader allows suffixes
//   blanks   = { " " | "\t" | "\n" | "\v" | "\f" | "\r" }
//
// Commas either count for nothing wherever they stand, blanks included (the window's fields),
// or group thousands: one to three digits, then groups of exactly three (parvix-cli, where
// "1,5" is a decimal comma that must not be read as 15).
#pragma once

#include "convert/whole_number.hpp"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace parvix {

// The text of a field that holds no whole number. what() is one line, fit for standard
// error, for instance: not a whole number: "12k".
class NotAWholeNumber : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SizeGrammar {
    enum class Commas { anywhere, thousands };
    Commas commas = Commas::anywhere;
    bool fraction = false;
    bool suffix = false;
};

struct ScannedSize {
    enum class Outcome {
        number,
        not_a_number,
        comma_not_grouping, // a comma stands where it cannot group thousands: "1,5"
    };
    Outcome outcome = Outcome::not_a_number;
    bool negative = false;
    // The digits of the whole part and then of the fraction, with no comma or point; they
    // point into the text or, where it had to be rewritten, into the caller's scratch string.
    std::string_view digits;
    std::size_t fraction_digits = 0;
    std::string_view suffix; // empty when there is none
};

// Reads `text` by the grammar above. `scratch` holds rewritten text while the result is used.
ScannedSize scan_size_text(std::string_view text, SizeGrammar grammar, std::string& scratch);

// The window's field: the grammar above with commas anywhere, no fraction and no suffix.
// Throws NotAWholeNumber for anything else.
WholeNumber parse_field_number(std::string_view text);

// The same reading of a field text, with no value instead of an exception.
std::optional<WholeNumber> try_parse_field_number(std::string_view text);

// A field as most hold it: digits between the blanks (and commas) and an optional sign, with
// only its first and last digit checked; what lies between is for the reader of the digits to
// check. No value for any other text, which the grammar may still read.
struct PlainField {
    std::string_view digits;
    bool negative = false;
};
std::optional<PlainField> plain_field(std::string_view text);

// A text as it goes into a one-line message: quoted, cut after its first 40 characters, and
// with every control character, quote, backslash and byte outside ASCII written as an
// escape, so that nothing in it can end the line.
std::string quoted_for_message(std::string_view text);

} // namespace parvix

// The text of a size field as a whole number, and the values each conversion derives from
// its source unit: 8 bits to the byte, 1024 for every further step, every division rounded
// down.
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

// Commas are dropped wherever they stand; then optional white space, an optional sign with
// optional white space after it, one or more ASCII digits and optional white space. Throws
// NotAWholeNumber for anything else.
WholeNumber parse_field_number(std::string_view text);

// The same reading of a field text, with no value instead of an exception.
std::optional<WholeNumber> try_parse_field_number(std::string_view text);

// A text as it goes into a one-line message: quoted, cut after its first 40 characters, and
// with every control character, quote, backslash and byte outside ASCII written as an
// escape, so that nothing in it can end the line.
std::string quoted_for_message(std::string_view text);

struct FromBits {
    WholeNumber bytes, kb, mb, gb;
};
struct FromBytes {
    WholeNumber bits, kb, mb, gb;
};
struct FromKb {
    WholeNumber bytes, bits, kb, mb, gb; // kb is recomputed from bytes and equals the source
};
struct FromMb {
    WholeNumber kb, bytes, gb, bits;
};

FromBits from_bits(const WholeNumber& bits);
FromBytes from_bytes(const WholeNumber& bytes);
FromKb from_kb(const WholeNumber& kb);
FromMb from_mb(const WholeNumber& mb);

} // namespace parvix

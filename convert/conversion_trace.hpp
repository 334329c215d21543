// The trace of a conversion from bits, bytes, KB or MB: the lines that the window's buttons
// write to standard output, and that parvix-cli writes with --format trace. Written once
// here, so that both give the same bytes.
#pragma once

#include "convert/whole_number.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace parvix {

// The decimal texts of one conversion's values, each made once: a value may have millions of
// digits. For a conversion from KB, kb is KB', recomputed from the bytes.
struct UnitTexts {
    std::string bits, bytes, kb, mb, gb;
};

// The values of the conversion rule for each source unit, as text.
UnitTexts texts_from_bits(const WholeNumber& bits);
UnitTexts texts_from_bytes(const WholeNumber& bytes);
UnitTexts texts_from_kb(const WholeNumber& kb);
UnitTexts texts_from_mb(const WholeNumber& mb);

// Where the trace goes: each call hands over the next piece of it, in order, a line's break
// as its last piece. Pieces, not whole lines: a value may have millions of digits.
using TraceSink = std::function<void(std::string_view line)>;

// Each trace line is its format, which begins with a line break, with the values put in,
// and one more line break.
void trace_from_bits(const TraceSink& out, const UnitTexts& texts);
void trace_from_bytes(const TraceSink& out, const UnitTexts& texts);
void trace_from_kb(const TraceSink& out, const UnitTexts& texts);
// The conversion from MB begins with the bits alone, before it writes the fields, and
// goes on with trace_from_mb once it has.
void trace_bits_of_mb(const TraceSink& out, const UnitTexts& texts);
void trace_from_mb(const TraceSink& out, const UnitTexts& texts);

} // namespace parvix

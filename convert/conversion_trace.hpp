// The trace of a conversion from bits, bytes, KB or MB: the lines that the window's buttons
// write to standard output, and that parvix-cli writes with --format trace. Written once
// here, so that both give the same bytes.
#pragma once

#include "convert/whole_number.hpp"

#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace parvix {

// The decimal texts of one conversion's values, each made once: a value may have millions of
// digits. For a conversion from KB, kb is KB', recomputed from the bytes.
struct UnitTexts {
    std::string bits, bytes, kb, mb, gb;
};

// The units a conversion starts from: the fields of the window with a button, and what
// parvix-cli's --format trace accepts.
enum class SourceUnit { bits, bytes, kb, mb };

// The values of the conversion rule for each source unit, as text.
UnitTexts texts_from_bits(const WholeNumber& bits);
UnitTexts texts_from_bytes(const WholeNumber& bytes);
UnitTexts texts_from_kb(const WholeNumber& kb);
UnitTexts texts_from_mb(const WholeNumber& mb);
UnitTexts texts_from(SourceUnit source, const WholeNumber& value);

// Where the trace goes: each call hands over the next piece of it, in order, a line's break
// as its last piece. Pieces, not whole lines: a value may have millions of digits.
using TraceSink = std::function<void(std::string_view line)>;

// The pieces written to the stream as they come.
TraceSink stream_sink(std::FILE* out);

// One line of a trace: the format, which begins with a line break, with each "%s" replaced in
// turn by the next of the values, then one more line break.
struct TraceLine {
    std::string_view format;
    std::string UnitTexts::*first;
    std::string UnitTexts::*second; // none where the format has one "%s"
};

// The trace of a conversion from the unit, every line in the order written.
std::span<const TraceLine> trace_lines(SourceUnit source);

// Writes the lines with the conversion's values put in.
void trace(const TraceSink& out, std::span<const TraceLine> lines, const UnitTexts& texts);

} // namespace parvix

// The desktop program's four conversions, as rows of one table: the unit each starts from,
// the lines of its trace, the fields it writes and the quirks it has always had. The window
// builds its fields and buttons from these rows, and parvix-cli's --format trace writes the
// same trace from them, so that both give the same bytes.
#pragma once

#include "convert/units.hpp"
#include "convert/whole_number.hpp"

#include <array>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace parvix {

// The decimal texts of one conversion's values, one for each field of the window, each made
// once: a value may have millions of digits.
struct UnitTexts {
    std::string bits, bytes, kb, mb, gb;
};

// A size field of the window: its unit, and the text of a conversion that it shows.
struct FieldUnit {
    Unit unit;
    std::string UnitTexts::*text;
};

// The window's size fields, top to bottom.
inline constexpr std::array<FieldUnit, 5> field_units = {{
    {bits_unit, &UnitTexts::bits},
    {bytes_unit, &UnitTexts::bytes},
    {kb_unit, &UnitTexts::kb},
    {mb_unit, &UnitTexts::mb},
    {gb_unit, &UnitTexts::gb},
}};

// The units a conversion starts from: the fields of the window with a button, and what
// parvix-cli's --format trace accepts.
enum class SourceUnit { bits, bytes, kb, mb };

// Where the trace goes: each call hands over the next piece of it, in order, a line's break
// as its last piece. Pieces, not whole lines: a value may have millions of digits.
using TraceSink = std::function<void(std::string_view line)>;

// One line of a trace: the format, which begins with a line break, with each "%s" replaced in
// turn by the next of the values, then one more line break.
struct TraceLine {
    std::string_view format;
    std::string UnitTexts::*first;
    std::string UnitTexts::*second; // none where the format has one "%s"
};

// One conversion button: every value is its source's floored to the field's unit, exactly.
struct ConversionRule {
    SourceUnit source;
    Unit unit; // the source's unit
    std::span<const TraceLine> trace;
    std::size_t trace_before; // how many of the trace's lines go out before the fields are
                              // written; the rest follow them
    std::array<std::string UnitTexts::*, 5> writes; // the fields written, in order; the rest
                                                    // are none
    // The source's own text is derived again from the bytes, as the conversion from KB has
    // always done; otherwise it is the value as read, as for MB. Either gives the same digits.
    bool source_derived_again = false;
};

// The four conversions, in the order of their buttons.
std::span<const ConversionRule> conversion_rules();
const ConversionRule& conversion_rule(SourceUnit source);

// The conversion from a unit of the same size at these steps (KiB is KB's); none when no
// button converts from it.
const ConversionRule* conversion_from(Unit unit, Steps steps = {});

// The values of a conversion, as text.
UnitTexts texts_from(const ConversionRule& rule, WholeNumber value);
UnitTexts texts_from(SourceUnit source, WholeNumber value);
// The same from the text of the source's field, read as parse_field_number() reads it (and
// throwing NotAWholeNumber as it does). A field of digits alone in the smallest unit is read
// in the walk that writes the texts, a block at a time, instead of whole beforehand.
UnitTexts field_texts(const ConversionRule& rule, std::string_view field);

// The trace of a conversion from the unit, every line in the order written.
std::span<const TraceLine> trace_lines(SourceUnit source);

// Writes the lines with the conversion's values put in.
void trace(const TraceSink& out, std::span<const TraceLine> lines, const UnitTexts& texts);

} // namespace parvix

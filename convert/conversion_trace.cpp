#include "convert/conversion_trace.hpp"

#include "convert/size_arithmetic.hpp"
#include "convert/unit_conversion.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace parvix {
namespace {

// Writes one trace line: the format with each "%s" replaced in turn by the next value, then
// a line break. The pieces go out one by one: a value may have millions of digits, and a line
// put together first would copy them all once more.
void trace_line(const TraceSink& out, const TraceLine& line, const UnitTexts& texts) {
    const std::string_view format = line.format;
    const std::array<const std::string*, 2> values = {
        &(texts.*line.first), line.second == nullptr ? nullptr : &(texts.*line.second)};
    auto value = values.begin();
    std::size_t from = 0; // the first character of the format not yet written
    for (std::size_t at = format.find("%s");
         at != std::string_view::npos && value != values.end() && *value != nullptr;
         at = format.find("%s", from)) {
        out(format.substr(from, at - from));
        out(**value++);
        from = at + 2;
    }
    out(format.substr(from));
    out("\n");
}

using T = UnitTexts;

constexpr TraceLine from_bits_trace[] = {
    {"\n%s Bits, = %s Bytes. ", &T::bits, &T::bytes},
    {"\n%s Bytes, = %s KB. ", &T::bytes, &T::kb},
    {"\n%s KB, = %s MB. ", &T::kb, &T::mb},
    {"\n%s MB, = %s GB. ", &T::mb, &T::gb},
};

constexpr TraceLine from_bytes_trace[] = {
    {"\n%s Bytes, = %s Bits. ", &T::bytes, &T::bits},
    {"\n%s Bytes, = %s Bytes. [Duh!] ", &T::bytes, &T::bytes},
    {"\n%s Bytes, = %s KB. ", &T::bytes, &T::kb},
    {"\n%s Bytes, = %s MB. ", &T::bytes, &T::mb},
    {"\n%s Bytes, = %s GB. ", &T::bytes, &T::gb},
};

constexpr TraceLine from_kb_trace[] = {
    {"\n%s KB, = %s Bits. ", &T::kb, &T::bits},   {"\n%s KB, = %s Bytes. ", &T::kb, &T::bytes},
    {"\n%s KB, = %s KB. [Duh!]", &T::kb, &T::kb}, {"\n%s KB, = %s MB. ", &T::kb, &T::mb},
    {"\n%s KB, = %s GB. ", &T::kb, &T::gb},
};

constexpr TraceLine from_mb_trace[] = {
    {"\nBits: %s\n", &T::bits, nullptr},          {"\n%s MB, = %s Bits. ", &T::mb, &T::bits},
    {"\n%s MB, = %s Bytes. ", &T::mb, &T::bytes}, {"\n%s MB, = %s KB. ", &T::mb, &T::kb},
    {"\n%s MB, = %s MB. [Duh!]", &T::mb, &T::mb}, {"\n%s MB, = %s GB. ", &T::mb, &T::gb},
};

using Field = std::string UnitTexts::*;
constexpr std::size_t every_line = 5;
constexpr Field none = nullptr;

// The program has always written these traces and fields in this order: the conversion from
// bits traces first, those from bytes and KB write first, and the one from MB traces its bits
// alone before the writes and the rest after them.
constexpr std::array<ConversionRule, 4> rules = {{
    {SourceUnit::bits, bits_unit, from_bits_trace, every_line, {&T::bytes, &T::kb, &T::bits}},
    {SourceUnit::bytes, bytes_unit, from_bytes_trace, 0, {&T::bits, &T::kb, &T::mb, &T::gb}},
    {SourceUnit::kb,
     kb_unit,
     from_kb_trace,
     0,
     {&T::bits, &T::bytes, &T::kb, &T::mb, &T::gb},
     /*source_derived_again=*/true},
    {SourceUnit::mb, mb_unit, from_mb_trace, 1, {&T::bits, &T::bytes, &T::kb, &T::gb, none}},
}};

std::string decimal(const Exact& number) {
    if (!number.small) return number.big.to_decimal(); // written once, where it stays
    std::string text;
    append_fixed(text, number, 0, false);
    return text;
}

Exact floored(const Value& value, Unit from, Unit to) {
    return *convert(value, from, to, {}, Rounding::floor);
}

} // namespace

std::span<const ConversionRule> conversion_rules() {
    return rules;
}

const ConversionRule& conversion_rule(SourceUnit source) {
    for (const ConversionRule& rule : rules) {
        if (rule.source == source) return rule;
    }
    throw std::invalid_argument("no such source unit");
}

const ConversionRule* conversion_from(Unit unit, Steps steps) {
    const UnitSize size = size_of(unit, steps);
    for (const ConversionRule& rule : rules) {
        const UnitSize rule_size = size_of(rule.unit);
        if (rule_size.twos == size.twos && rule_size.fives == size.fives &&
            rule_size.other == size.other) {
            return &rule;
        }
    }
    return nullptr;
}

namespace {

// Each field's unit is this many of the one above it: bytes are 8 bits, KB 1024 bytes ...
constexpr std::array<std::uint32_t, field_units.size() - 1> field_steps = {8, 1024, 1024, 1024};

// Where the unit stands among the window's fields, or none.
std::optional<std::size_t> field_index(Unit unit) {
    for (std::size_t i = 0; i < field_units.size(); ++i) {
        if (field_units[i].unit == unit) return i;
    }
    return std::nullopt;
}

// Every field's value the general way, one conversion from the source each.
UnitTexts texts_one_by_one(const ConversionRule& rule, WholeNumber value) {
    Value source; // the value is moved, not copied: it may have millions of digits
    source.scaled.small = false;
    source.scaled.big = std::move(value);
    UnitTexts texts;
    for (const FieldUnit& field : field_units) {
        if (field.unit != rule.unit) {
            texts.*field.text = decimal(floored(source, rule.unit, field.unit));
        } else if (!rule.source_derived_again) {
            texts.*field.text = source.scaled.big.to_decimal();
        } else {
            Value bytes;
            bytes.scaled = floored(source, rule.unit, bytes_unit);
            texts.*field.text = decimal(floored(bytes, bytes_unit, rule.unit));
        }
    }
    return texts;
}

} // namespace

UnitTexts texts_from(const ConversionRule& rule, WholeNumber value) {
    const std::optional<std::size_t> at = field_index(rule.unit);
    if (!at) return texts_one_by_one(rule, std::move(value));
    const std::size_t source = *at;
    UnitTexts texts;
    // The smaller units: whole multiples of the source, one multiplication each (8 × 1024 ×
    // 1024 bits to the MB fits 32 bits).
    for (std::size_t i = 0; i < source; ++i) {
        std::uint32_t factor = 1;
        for (std::size_t step = i; step < source; ++step)
            factor *= field_steps[step];
        texts.*field_units[i].text = value.times(factor).to_decimal();
    }
    // The source's own text and those of the larger units: a chain of floor divisions, each
    // the one before divided by the next step, all in one walk over the limbs that writes the
    // texts as it goes. A chain of floor divisions is the floor division by their product, the
    // value each conversion from the source gives. The source's own text, derived again from
    // the bytes, would be the same: the bytes are a whole multiple of it.
    const std::size_t larger = field_units.size() - 1 - source;
    std::array<std::string, field_units.size()> chain_texts;
    const std::span<std::string> written = std::span(chain_texts).subspan(source, larger + 1);
    if (larger == 0) {
        written[0] = value.to_decimal();
    } else {
        value.floor_div_chain_texts(std::span(field_steps).subspan(source, larger), written);
    }
    value = WholeNumber();
    for (std::size_t i = source; i < field_units.size(); ++i)
        texts.*field_units[i].text = std::move(chain_texts[i]);
    return texts;
}

UnitTexts field_texts(const ConversionRule& rule, std::string_view field) {
    const std::optional<PlainField> plain = plain_field(field);
    if (field_index(rule.unit) == 0 && plain && !plain->negative) {
        std::array<std::string, field_units.size()> chain_texts;
        if (WholeNumber::floor_div_chain_texts(plain->digits, field_steps, chain_texts)) {
            UnitTexts texts;
            for (std::size_t i = 0; i < field_units.size(); ++i)
                texts.*field_units[i].text = std::move(chain_texts[i]);
            return texts;
        }
    }
    return texts_from(rule, parse_field_number(field));
}

UnitTexts texts_from(SourceUnit source, WholeNumber value) {
    return texts_from(conversion_rule(source), std::move(value));
}

std::span<const TraceLine> trace_lines(SourceUnit source) {
    return conversion_rule(source).trace;
}

void trace(const TraceSink& out, std::span<const TraceLine> lines, const UnitTexts& texts) {
    for (const TraceLine& line : lines)
        trace_line(out, line, texts);
}

} // namespace parvix

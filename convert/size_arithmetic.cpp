#include "convert/size_arithmetic.hpp"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

namespace parvix {
namespace {

constexpr std::uint32_t bits_per_byte = 8;
constexpr std::uint32_t unit_step = 1024; // bytes to the KB, KB to the MB, MB to the GB

// ASCII only: no locale decides what a field may hold. White space is the space and the
// five controls from tab to carriage return: \t \n \v \f \r.
bool is_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

std::string quoted_for_message(std::string_view text) {
    constexpr std::size_t shown = 40;
    constexpr char hex[] = "0123456789ABCDEF";
    std::string quoted = "\"";
    for (const char c : text.substr(0, shown)) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            quoted += "\\\"";
            break;
        case '\\':
            quoted += "\\\\";
            break;
        case '\t':
            quoted += "\\t";
            break;
        case '\n':
            quoted += "\\n";
            break;
        case '\r':
            quoted += "\\r";
            break;
        default:
            if (byte < 0x20 || byte >= 0x7f) {
                quoted += "\\x";
                quoted += hex[byte >> 4];
                quoted += hex[byte & 0xf];
            } else {
                quoted += c;
            }
        }
    }
    if (text.size() > shown) quoted += "...";
    quoted += '"';
    return quoted;
}

std::optional<WholeNumber> try_parse_field_number(std::string_view text) {
    // Commas count for nothing wherever they stand, so every step below passes over them.
    std::size_t i = 0;
    const auto skip_space = [&] {
        while (i < text.size() && (text[i] == ',' || is_space(text[i])))
            ++i;
    };

    skip_space();
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
        skip_space();
    }

    const std::size_t digits_begin = i;
    std::size_t digits_end = i; // just past the last digit
    bool commas_between_digits = false;
    for (; i < text.size() && (is_digit(text[i]) || text[i] == ','); ++i) {
        if (text[i] == ',') continue;
        commas_between_digits = commas_between_digits || i != digits_end;
        digits_end = i + 1;
    }
    if (digits_end == digits_begin) return std::nullopt;

    skip_space();
    if (i != text.size()) return std::nullopt;

    const std::string_view digits = text.substr(digits_begin, digits_end - digits_begin);
    if (!commas_between_digits) return WholeNumber::from_decimal(digits, negative);

    std::string without_commas;
    without_commas.reserve(digits.size());
    std::copy_if(digits.begin(), digits.end(), std::back_inserter(without_commas), is_digit);
    return WholeNumber::from_decimal(without_commas, negative);
}

WholeNumber parse_field_number(std::string_view text) {
    std::optional<WholeNumber> number = try_parse_field_number(text);
    if (!number) throw NotAWholeNumber("not a whole number: " + quoted_for_message(text));
    return std::move(*number);
}

FromBits from_bits(const WholeNumber& bits) {
    FromBits derived;
    derived.bytes = bits.floor_div(bits_per_byte);
    derived.kb = derived.bytes.floor_div(unit_step);
    derived.mb = derived.kb.floor_div(unit_step);
    derived.gb = derived.mb.floor_div(unit_step);
    return derived;
}

FromBytes from_bytes(const WholeNumber& bytes) {
    FromBytes derived;
    derived.bits = bytes.times(bits_per_byte);
    derived.kb = bytes.floor_div(unit_step);
    derived.mb = derived.kb.floor_div(unit_step);
    derived.gb = derived.mb.floor_div(unit_step);
    return derived;
}

FromKb from_kb(const WholeNumber& kb) {
    FromKb derived;
    derived.bytes = kb.times(unit_step);
    derived.bits = derived.bytes.times(bits_per_byte);
    derived.kb = derived.bytes.floor_div(unit_step);
    derived.mb = derived.kb.floor_div(unit_step);
    derived.gb = derived.mb.floor_div(unit_step);
    return derived;
}

FromMb from_mb(const WholeNumber& mb) {
    FromMb derived;
    derived.kb = mb.times(unit_step);
    derived.bytes = derived.kb.times(unit_step);
    derived.gb = mb.floor_div(unit_step);
    derived.bits = derived.bytes.times(bits_per_byte);
    return derived;
}

} // namespace parvix

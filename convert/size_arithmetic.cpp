#include "convert/size_arithmetic.hpp"

#include "convert/characters.hpp"
#include "convert/decimal_digits.hpp"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

namespace parvix {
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

namespace {

// What an input method in full-width mode types, as the ASCII it stands for: the full-width
// digits, comma, plus and minus (U+FF10-U+FF19, U+FF0C, U+FF0B, U+FF0D), and the no-break
// and ideographic spaces (U+00A0, U+3000) as a space. Empty when the text holds any other
// byte outside ASCII, which no field may hold.
std::optional<std::string> as_ascii(std::string_view text) {
    std::string ascii;
    ascii.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            ascii += text[i++];
            continue;
        }
        const std::string_view rest = text.substr(i);
        if (rest.starts_with("\xC2\xA0")) { // U+00A0
            ascii += ' ';
            i += 2;
            continue;
        }
        if (rest.starts_with("\xE3\x80\x80")) { // U+3000
            ascii += ' ';
            i += 3;
            continue;
        }
        if (rest.size() < 3 || rest[0] != '\xEF') return std::nullopt;
        const auto second = static_cast<unsigned char>(rest[1]);
        const auto third = static_cast<unsigned char>(rest[2]);
        if (second == 0xBC && third >= 0x90 && third <= 0x99) { // U+FF10..U+FF19
            ascii += static_cast<char>('0' + (third - 0x90));
        } else if (second == 0xBC && third == 0x8C) { // U+FF0C
            ascii += ',';
        } else if (second == 0xBC && third == 0x8B) { // U+FF0B
            ascii += '+';
        } else if (second == 0xBC && third == 0x8D) { // U+FF0D
            ascii += '-';
        } else {
            return std::nullopt;
        }
        i += 3;
    }
    return ascii;
}

// The grammar in the header, on ASCII text. Digits without commas are a view of the text;
// otherwise they are gathered into `scratch`.
ScannedSize scan_ascii(std::string_view text, SizeGrammar grammar, std::string& scratch) {
    using Outcome = ScannedSize::Outcome;
    const bool commas_anywhere = grammar.commas == SizeGrammar::Commas::anywhere;
    ScannedSize scanned;
    std::size_t i = 0;
    const auto skip_blanks = [&] {
        while (i < text.size() && (is_space(text[i]) || (commas_anywhere && text[i] == ',')))
            ++i;
    };

    skip_blanks();
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        scanned.negative = text[i] == '-';
        ++i;
        skip_blanks();
    }

    const std::size_t digits_begin = i;
    std::size_t digits_end = i; // just past the last digit
    std::size_t commas = 0;
    bool grouped = true;   // every comma so far stands between groups of three
    std::size_t group = 0; // digits since the last comma, or since the first digit
    // Leading zeros count for nothing in the first group: "0008,589" is 8,589.
    std::size_t significant = 0;
    while (i < text.size() && (is_digit(text[i]) || text[i] == ',')) {
        if (text[i] == ',') {
            grouped = grouped && group != 0 && (commas == 0 ? significant <= 3 : group == 3);
            ++commas;
            group = 0;
            ++i;
            continue;
        }
        // A run of digits at once: a field may hold millions of them.
        const std::size_t run = decimal_digits::digit_run(text.data() + i, text.size() - i);
        group += run;
        if (significant != 0) {
            significant += run;
        } else {
            const std::size_t zeros = std::min(text.find_first_not_of('0', i) - i, run);
            significant = run - zeros;
        }
        i += run;
        digits_end = i;
    }
    if (digits_end == digits_begin) return scanned;
    if (!commas_anywhere && commas != 0 && (!grouped || group != 3 || text[i - 1] == ',')) {
        scanned.outcome = Outcome::comma_not_grouping;
        return scanned;
    }
    if (commas_anywhere) i = digits_end; // commas after the digits are blanks

    std::size_t fraction_begin = i, fraction_end = i;
    if (grammar.fraction && i < text.size() && text[i] == '.') {
        fraction_begin = ++i;
        while (i < text.size() && is_digit(text[i]))
            ++i;
        fraction_end = i;
        if (fraction_end == fraction_begin) return scanned;
        if (!commas_anywhere && i < text.size() && text[i] == ',') {
            scanned.outcome = Outcome::comma_not_grouping; // "1.000,5"
            return scanned;
        }
    }

    skip_blanks();
    if (grammar.suffix) {
        const std::size_t suffix_begin = i;
        while (i < text.size() && is_letter(text[i]))
            ++i;
        // A rate: "MB/s".
        if (i != suffix_begin && text.substr(i, 2) == "/s") i += 2;
        scanned.suffix = text.substr(suffix_begin, i - suffix_begin);
        skip_blanks();
    }
    if (i != text.size()) return scanned;

    scanned.fraction_digits = fraction_end - fraction_begin;
    if (commas == 0 && scanned.fraction_digits == 0) {
        scanned.digits = text.substr(digits_begin, digits_end - digits_begin);
    } else {
        scratch.clear();
        for (std::size_t j = digits_begin; j < digits_end; ++j) {
            if (text[j] != ',') scratch += text[j];
        }
        scratch.append(text.substr(fraction_begin, scanned.fraction_digits));
        scanned.digits = scratch;
    }
    scanned.outcome = Outcome::number;
    return scanned;
}

} // namespace

ScannedSize scan_size_text(std::string_view text, SizeGrammar grammar, std::string& scratch) {
    // A text that reads as a number is all ASCII (the grammar has no other character), so the
    // search for other bytes is left to texts that do not.
    const ScannedSize as_is = scan_ascii(text, grammar, scratch);
    const bool ascii_only = as_is.outcome == ScannedSize::Outcome::number ||
                            std::none_of(text.begin(), text.end(), [](char c) {
                                return static_cast<unsigned char>(c) >= 0x80;
                            });
    if (ascii_only) return as_is;
    std::optional<std::string> ascii = as_ascii(text);
    if (!ascii) return {};
    // The digits and the suffix are gathered into scratch as a copy of the ASCII text, so
    // that they stay valid once `ascii` is gone.
    std::string gathered;
    ScannedSize scanned = scan_ascii(*ascii, grammar, gathered);
    if (scanned.outcome != ScannedSize::Outcome::number) return {scanned.outcome};
    scratch.assign(scanned.digits);
    const std::size_t suffix_at = scratch.size();
    scratch.append(scanned.suffix);
    const std::string_view kept = scratch;
    scanned.digits = kept.substr(0, suffix_at);
    scanned.suffix = kept.substr(suffix_at);
    return scanned;
}

std::optional<PlainField> plain_field(std::string_view text) {
    const auto blank = [](char c) { return is_space(c) || c == ','; };
    std::size_t begin = 0, end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    const bool negative = begin < end && text[begin] == '-';
    if (begin < end && (text[begin] == '+' || text[begin] == '-')) {
        ++begin;
        while (begin < end && blank(text[begin]))
            ++begin;
    }
    while (end > begin && blank(text[end - 1]))
        --end;
    if (begin == end || !is_digit(text[begin]) || !is_digit(text[end - 1])) return std::nullopt;
    return PlainField{text.substr(begin, end - begin), negative};
}

std::optional<WholeNumber> try_parse_field_number(std::string_view text) {
    // Digits alone are read in one pass, the reading itself checking that every character is
    // a digit; a field of millions of digits is then not also scanned ahead of it. Anything
    // else goes through the grammar.
    if (const std::optional<PlainField> plain = plain_field(text)) {
        if (std::optional<WholeNumber> number =
                WholeNumber::from_decimal(plain->digits, plain->negative)) {
            return number;
        }
    }

    std::string scratch;
    const ScannedSize scanned = scan_size_text(text, {}, scratch);
    if (scanned.outcome != ScannedSize::Outcome::number) return std::nullopt;
    return WholeNumber::from_decimal(scanned.digits, scanned.negative);
}

WholeNumber parse_field_number(std::string_view text) {
    std::optional<WholeNumber> number = try_parse_field_number(text);
    if (!number) throw NotAWholeNumber("not a whole number: " + quoted_for_message(text));
    return std::move(*number);
}

} // namespace parvix

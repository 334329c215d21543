#include "cli/value.hpp"

#include "convert/size_arithmetic.hpp"

#include <array>
#include <cstdint>
#include <string>

namespace parvix::cli {
namespace {

bool is_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// 2^twos × 5^fives as factors that each fit in 32 bits, so that the whole-number type
// multiplies or divides by each in one pass. The largest, 2^83 × 5^24, takes five.
struct Factors {
    std::array<std::uint32_t, 8> factor{};
    std::size_t count = 0;

    Factors(int twos, int fives) {
        std::uint64_t product = 1;
        const auto take = [&](std::uint64_t prime) {
            if (product * prime > UINT32_MAX) {
                factor[count++] = static_cast<std::uint32_t>(product);
                product = 1;
            }
            product *= prime;
        };
        for (int i = 0; i < fives; ++i)
            take(5);
        for (int i = 0; i < twos; ++i)
            take(2);
        if (product != 1) factor[count++] = static_cast<std::uint32_t>(product);
    }
    const std::uint32_t* begin() const { return factor.data(); }
    const std::uint32_t* end() const { return factor.data() + count; }
};

} // namespace

std::optional<Value> parse_value(std::string_view text) {
    const std::size_t point = text.find('.');
    if (point == std::string_view::npos) {
        std::optional<WholeNumber> whole = try_parse_field_number(text);
        if (!whole) return std::nullopt;
        return Value{std::move(*whole), 0};
    }

    // Blanks go around the value, never between its whole part and the point.
    const std::string_view whole_text = text.substr(0, point);
    if (whole_text.empty() || is_space(whole_text.back())) return std::nullopt;
    std::string_view rest = text.substr(point + 1);
    std::size_t fraction_digits = 0;
    while (fraction_digits < rest.size() && is_digit(rest[fraction_digits]))
        ++fraction_digits;
    if (fraction_digits == 0) return std::nullopt;
    for (const char c : rest.substr(fraction_digits)) {
        if (!is_space(c)) return std::nullopt;
    }

    const std::optional<WholeNumber> whole = try_parse_field_number(whole_text);
    if (!whole) return std::nullopt;
    // The field grammar allows "-" only as the sign; -0.5 has a whole part of zero, which
    // carries no sign of its own.
    const bool negative = whole_text.find('-') != std::string_view::npos;
    std::string digits = whole->to_decimal();
    if (whole->is_negative()) digits.erase(0, 1);
    digits.append(rest.substr(0, fraction_digits));
    std::optional<WholeNumber> scaled = WholeNumber::from_decimal(digits, negative);
    return Value{std::move(*scaled), fraction_digits};
}

ValueAndUnit split_unit(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && is_space(text[end - 1]))
        --end;
    std::size_t begin = end;
    while (begin > 0 && is_letter(text[begin - 1]))
        --begin;
    return {text.substr(0, begin), text.substr(begin, end - begin)};
}

std::optional<WholeNumber> convert(const Value& value, Unit from, Unit to, Steps steps,
                                   Rounding rounding) {
    // value × size(from) / (10^fraction_digits × size(to)), with the common factors of the
    // two sizes cancelled. Multiply first, then divide: a chain of floor (or ceiling)
    // divisions equals one floor (or ceiling) division by their product, and the quotient
    // is whole exactly when each division in the chain leaves nothing over.
    const UnitSize a = size_of(from, steps);
    const UnitSize b = size_of(to, steps);
    const int twos = a.twos - b.twos;
    const int fives = a.fives - b.fives;

    // Each step reads the value before it; the source itself is never copied.
    const WholeNumber* current = &value.scaled;
    WholeNumber result;
    const auto step = [&](WholeNumber next) {
        result = std::move(next);
        current = &result;
    };
    for (const std::uint32_t factor : Factors(std::max(twos, 0), std::max(fives, 0))) {
        step(current->times(factor));
    }
    if (value.fraction_digits != 0) {
        if (rounding == Rounding::exact && !current->divisible_by_pow10(value.fraction_digits)) {
            return std::nullopt;
        }
        step(rounding == Rounding::ceil ? current->ceil_div_pow10(value.fraction_digits)
                                        : current->floor_div_pow10(value.fraction_digits));
    }
    for (const std::uint32_t divisor : Factors(std::max(-twos, 0), std::max(-fives, 0))) {
        if (rounding == Rounding::exact && current->floor_mod(divisor) != 0) return std::nullopt;
        step(rounding == Rounding::ceil ? current->ceil_div(divisor) : current->floor_div(divisor));
    }
    if (current == &value.scaled) return value.scaled;
    return result;
}

} // namespace parvix::cli

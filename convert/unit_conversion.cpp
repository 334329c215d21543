#include "convert/unit_conversion.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <numeric>
#include <string>

namespace parvix {
namespace {

using u128 = Magnitude;

// 2^twos × 5^fives as factors that each fit in 32 bits, so that the whole-number type
// multiplies or divides by each in one pass. The largest, 2^84 × 5^24, takes five.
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

// The digits of a magnitude, written backwards from `end`; returns where they begin.
char* write_digits(u128 magnitude, char* end) {
    char* at = end;
    if (magnitude >> 64 == 0) {
        // Two digits a division: half the divisions of one at a time.
        static constexpr char pairs[] = "00010203040506070809101112131415161718192021222324"
                                        "25262728293031323334353637383940414243444546474849"
                                        "50515253545556575859606162636465666768697071727374"
                                        "75767778798081828384858687888990919293949596979899";
        auto word = static_cast<std::uint64_t>(magnitude);
        while (word >= 100) {
            const std::size_t pair = 2 * (word % 100);
            word /= 100;
            *--at = pairs[pair + 1];
            *--at = pairs[pair];
        }
        if (word >= 10) {
            *--at = pairs[2 * word + 1];
            *--at = pairs[2 * word];
        } else {
            *--at = static_cast<char>('0' + word);
        }
        return at;
    }
    do {
        // Two steps at most: 2^128 has 39 digits, and the low 19 of them fit one word.
        constexpr std::uint64_t ten_to_19 = 10'000'000'000'000'000'000u;
        std::uint64_t low = static_cast<std::uint64_t>(magnitude % ten_to_19);
        magnitude /= ten_to_19;
        const char* const low_begin = at - 19;
        do {
            *--at = static_cast<char>('0' + low % 10);
            low /= 10;
        } while (low != 0);
        if (magnitude != 0) {
            while (at != low_begin)
                *--at = '0';
        }
    } while (magnitude != 0);
    return at;
}

// An upper bound of the bits of 5^count.
int bits_of_power_of_five(int count) {
    return (count * 2322 + 999) / 1000;
}

u128 times_powers(u128 value, int twos, int fives) {
    for (int i = 0; i < fives; ++i)
        value *= 5;
    return value << twos;
}

// The quotient by 128-bit words when the numerator and the denominator fit.
std::optional<std::optional<Exact>> convert_small(const Value& value, int twos, int fives,
                                                  std::uint32_t times, std::uint32_t per,
                                                  Rounding rounding) {
    const u128 magnitude = value.scaled.magnitude;
    const auto high = static_cast<std::uint64_t>(magnitude >> 64);
    const int value_bits =
        static_cast<int>(high != 0 ? 64 + std::bit_width(high)
                                   : std::bit_width(static_cast<std::uint64_t>(magnitude)));
    const int up_twos = std::max(twos, 0), up_fives = std::max(fives, 0);
    const int down_twos = std::max(-twos, 0), down_fives = std::max(-fives, 0);
    if (value_bits + up_twos + bits_of_power_of_five(up_fives) +
                static_cast<int>(std::bit_width(times)) >
            127 ||
        down_twos + bits_of_power_of_five(down_fives) + static_cast<int>(std::bit_width(per)) >
            127) {
        return std::nullopt;
    }
    const u128 numerator = times_powers(magnitude, up_twos, up_fives) * times;
    const u128 denominator = times_powers(1, down_twos, down_fives) * per;
    Exact result;
    result.negative = value.scaled.negative;
    u128 remainder;
    if (down_fives == 0 && per == 1) { // a power of two: a shift, the commonest case of all
        result.magnitude = numerator >> down_twos;
        remainder = numerator & (denominator - 1);
    } else if ((numerator | denominator) >> 64 == 0) { // one word divides faster than two
        const auto n = static_cast<std::uint64_t>(numerator);
        const auto d = static_cast<std::uint64_t>(denominator);
        result.magnitude = n / d;
        remainder = n % d;
    } else {
        result.magnitude = numerator / denominator;
        remainder = numerator % denominator;
    }
    bool up = false; // the magnitude goes one further from zero
    switch (rounding) {
    case Rounding::floor:
        up = result.negative && remainder != 0;
        break;
    case Rounding::ceil:
        up = !result.negative && remainder != 0;
        break;
    case Rounding::nearest:
        up = remainder >= denominator - remainder; // ties away from zero
        break;
    case Rounding::exact:
        if (remainder != 0) return std::optional<Exact>();
        break;
    case Rounding::toward_zero:
        break;
    case Rounding::from_zero:
        up = remainder != 0;
        break;
    }
    result.magnitude += up ? 1 : 0;
    result.negative = result.negative && result.magnitude != 0;
    return std::optional<Exact>(result);
}

// The same with whole numbers of any size: multiply first, then divide. A chain of floor (or
// ceiling) divisions equals one floor (or ceiling) division by their product, and the
// quotient is whole exactly when each division in the chain leaves nothing over. Nearest
// truncates twice the quotient, then halves it away from zero.
std::optional<Exact> convert_big(const Value& value, int twos, int fives, std::uint32_t times,
                                 std::uint32_t per, std::size_t decimals, Rounding rounding) {
    // Each step reads the number before it; a value of millions of digits is never copied.
    const WholeNumber widened = value.scaled.small ? as_whole(value.scaled) : WholeNumber();
    const WholeNumber* current = value.scaled.small ? &widened : &value.scaled.big;
    WholeNumber result;
    const auto step = [&](WholeNumber next) {
        result = std::move(next);
        current = &result;
    };
    const bool negative = current->is_negative();
    if (rounding == Rounding::nearest) ++twos;
    const bool down_is_floor =
        rounding == Rounding::floor || rounding == Rounding::exact ||
        (rounding == Rounding::from_zero ? negative : rounding != Rounding::ceil && !negative);

    for (const std::uint32_t factor : Factors(std::max(twos, 0), std::max(fives, 0)))
        step(current->times(factor));
    if (times != 1) step(current->times(times));
    if (decimals > value.fraction_digits) {
        step(current->times_pow10(decimals - value.fraction_digits));
    } else if (decimals < value.fraction_digits) {
        const std::size_t drop = value.fraction_digits - decimals;
        if (rounding == Rounding::exact && !current->divisible_by_pow10(drop)) return std::nullopt;
        step(down_is_floor ? current->floor_div_pow10(drop) : current->ceil_div_pow10(drop));
    }
    for (const std::uint32_t divisor : Factors(std::max(-twos, 0), std::max(-fives, 0))) {
        if (rounding == Rounding::exact && current->floor_mod(divisor) != 0) return std::nullopt;
        step(down_is_floor ? current->floor_div(divisor) : current->ceil_div(divisor));
    }
    if (per != 1) {
        if (rounding == Rounding::exact && current->floor_mod(per) != 0) return std::nullopt;
        step(down_is_floor ? current->floor_div(per) : current->ceil_div(per));
    }
    if (rounding == Rounding::nearest)
        step(negative ? current->floor_div(2) : current->ceil_div(2));
    Exact exact;
    exact.small = false;
    exact.big = current == &result ? std::move(result) : *current;
    return exact;
}

} // namespace

WholeNumber as_whole(const Exact& number) {
    if (!number.small) return number.big;
    char digits[40];
    char* const end = digits + sizeof digits;
    const char* const begin = write_digits(number.magnitude, end);
    return *WholeNumber::from_decimal(
        std::string_view(begin, static_cast<std::size_t>(end - begin)), number.negative);
}

std::optional<Exact> convert(const Value& value, Unit from, Unit to, Steps steps, Rounding rounding,
                             std::size_t decimals) {
    // value × size(from) × 10^decimals / (10^fraction_digits × size(to)), with the common
    // factors cancelled.
    const UnitSize a = size_of(from, steps);
    const UnitSize b = size_of(to, steps);
    const int twos = a.twos - b.twos;
    const int fives = a.fives - b.fives;
    const std::uint32_t common = std::gcd(a.other, b.other);
    const std::uint32_t times = a.other / common, per = b.other / common;
    constexpr std::size_t shift_limit = 64; // beyond it the small path cannot fit anyway
    if (value.scaled.small && decimals < shift_limit && value.fraction_digits < shift_limit) {
        const int shift = static_cast<int>(decimals) - static_cast<int>(value.fraction_digits);
        if (auto small = convert_small(value, twos + shift, fives + shift, times, per, rounding)) {
            return *small;
        }
    }
    return convert_big(value, twos, fives, times, per, decimals, rounding);
}

Unit readable_unit(const Value& value, Unit from, Steps steps, bool bits_as_bits) {
    Unit base = bytes_unit;
    if (bits_as_bits && counts_bits(from)) base = {Unit::Family::bit};
    if (bits_as_bits && from.family == Unit::Family::kibit) base = {Unit::Family::kibit, 0};
    const Exact whole = *convert(value, from, base, steps, Rounding::toward_zero);
    const std::uint32_t step = step_of(base, steps);
    int level = 0;
    if (whole.small && whole.magnitude >> 64 == 0) { // one word divides faster than two
        for (auto left = static_cast<std::uint64_t>(whole.magnitude); level < 8 && left >= step;
             left /= step)
            ++level;
    } else if (whole.small) {
        for (u128 left = whole.magnitude; level < 8 && left >= step; left /= step)
            ++level;
    } else {
        WholeNumber left = whole.big;
        const bool negative = left.is_negative();
        while (level < 8) {
            left = negative ? left.ceil_div(step) : left.floor_div(step);
            if (left.is_zero()) break;
            ++level;
        }
    }
    if (level == 0) return base.family == Unit::Family::kibit ? Unit{Unit::Family::bit} : base;
    Unit unit = next_unit(base.family == Unit::Family::kibit ? Unit{Unit::Family::bit} : base);
    if (base.family == Unit::Family::kibit) unit.family = Unit::Family::kibit;
    unit.level = level;
    return unit;
}

bool at_least(const Exact& rounded, std::size_t decimals, std::uint32_t units) {
    if (rounded.small && decimals <= 34) { // 2^32 × 10^34 fits 128 bits
        u128 threshold = units;
        for (std::size_t i = 0; i < decimals; ++i)
            threshold *= 10;
        return rounded.magnitude >= threshold;
    }
    const WholeNumber whole = as_whole(rounded);
    const bool negative = whole.is_negative();
    const WholeNumber whole_units =
        negative ? whole.ceil_div_pow10(decimals) : whole.floor_div_pow10(decimals);
    return !(negative ? whole_units.ceil_div(units) : whole_units.floor_div(units)).is_zero();
}

bool reaches_next_unit(const Exact& rounded, std::size_t decimals, Unit unit, Steps steps) {
    return at_least(rounded, decimals, step_of(unit, steps));
}

void append_fixed(std::string& out, const Exact& number, std::size_t decimals, bool grouping) {
    if (!number.small && !grouping) {
        // The digits of a long number go straight where they are wanted, never through a
        // second copy of their own: a value of 10^8 digits is written in 10^8 bytes more.
        if (decimals == 0) {
            number.big.append_decimal(out);
            return;
        }
        // Room for the point first, so that the string never grows twice the digits' size:
        // the whole part then moves one place down over it.
        const std::size_t start = out.size();
        out += '.';
        number.big.append_decimal(out);
        const std::size_t first = start + 1 + (number.big.is_negative() ? 1 : 0);
        const std::size_t digits = out.size() - first;
        if (digits <= decimals) out.insert(first, decimals - digits + 1, '0');
        const std::size_t point = out.size() - decimals - 1;
        std::copy(out.begin() + static_cast<std::ptrdiff_t>(start) + 1,
                  out.begin() + static_cast<std::ptrdiff_t>(point) + 1,
                  out.begin() + static_cast<std::ptrdiff_t>(start));
        out[point] = '.';
        return;
    }
    char small_digits[40];
    std::string big_digits;
    std::string_view digits;
    bool negative = number.negative;
    if (number.small) {
        char* const end = small_digits + sizeof small_digits;
        const char* const begin = write_digits(number.magnitude, end);
        digits = std::string_view(begin, static_cast<std::size_t>(end - begin));
    } else {
        number.big.append_decimal(big_digits);
        digits = big_digits;
        negative = number.big.is_negative();
        if (negative) digits.remove_prefix(1);
    }
    if (decimals == 0 && !grouping) {
        if (negative) out += '-';
        out.append(digits);
        return;
    }
    if (negative) out += '-';
    // The whole part, "0" when every digit is a decimal.
    const std::size_t whole_digits = digits.size() > decimals ? digits.size() - decimals : 0;
    if (whole_digits == 0) {
        out += '0';
    } else if (!grouping) {
        out.append(digits.substr(0, whole_digits));
    } else {
        for (std::size_t i = 0; i < whole_digits; ++i) {
            if (i != 0 && (whole_digits - i) % 3 == 0) out += ',';
            out += digits[i];
        }
    }
    if (decimals == 0) return;
    out += '.';
    if (digits.size() < decimals) out.append(decimals - digits.size(), '0');
    out.append(digits.substr(whole_digits));
}

} // namespace parvix

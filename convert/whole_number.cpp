#include "convert/whole_number.hpp"

#include "convert/characters.hpp"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace parvix {
namespace {

constexpr std::uint32_t limb_base = 1'000'000'000;
constexpr std::size_t limb_digits = 9;

// The value of at most nine decimal digits.
std::uint32_t read_limb(const char* first, const char* last) {
    std::uint32_t value = 0;
    for (; first != last; ++first) {
        value = value * 10 + static_cast<std::uint32_t>(*first - '0');
    }
    return value;
}

// Two decimal digits for each value below 100, so that printing divides half as often.
constexpr char digit_pairs[] = "00010203040506070809"
                               "10111213141516171819"
                               "20212223242526272829"
                               "30313233343536373839"
                               "40414243444546474849"
                               "50515253545556575859"
                               "60616263646566676869"
                               "70717273747576777879"
                               "80818283848586878889"
                               "90919293949596979899";

// Writes the nine digits of a lower limb, zero-padded, ending just before `end`.
void write_padded_limb(std::uint32_t limb, char* end) {
    for (int pair = 0; pair < 4; ++pair) {
        const std::uint32_t two = limb % 100;
        limb /= 100;
        *--end = digit_pairs[2 * two + 1];
        *--end = digit_pairs[2 * two];
    }
    *--end = static_cast<char>('0' + limb);
}

} // namespace

std::optional<WholeNumber> WholeNumber::from_decimal(std::string_view digits, bool negative) {
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), is_digit)) {
        return std::nullopt;
    }
    const std::size_t first_significant = digits.find_first_not_of('0');
    if (first_significant == std::string_view::npos) return WholeNumber{};
    digits.remove_prefix(first_significant);

    WholeNumber number;
    number.limbs_.reserve((digits.size() + limb_digits - 1) / limb_digits);
    const char* const first = digits.data();
    const char* last = first + digits.size();
    while (static_cast<std::size_t>(last - first) > limb_digits) {
        number.limbs_.push_back(read_limb(last - limb_digits, last));
        last -= limb_digits;
    }
    number.limbs_.push_back(read_limb(first, last)); // not zero: the first digit is not '0'
    number.negative_ = negative;
    return number;
}

std::string WholeNumber::to_decimal() const {
    if (limbs_.empty()) return "0";

    char top[limb_digits];
    char* const top_end = top + limb_digits;
    char* top_begin = top_end;
    for (std::uint32_t rest = limbs_.back(); rest != 0; rest /= 10) {
        *--top_begin = static_cast<char>('0' + rest % 10);
    }

    std::string text;
    text.reserve((negative_ ? 1 : 0) + static_cast<std::size_t>(top_end - top_begin) +
                 limb_digits * (limbs_.size() - 1));
    if (negative_) text += '-';
    text.append(top_begin, top_end);

    // The lower limbs, most significant first, through a small block that is appended when
    // full: the text is written once, never zero-filled first.
    constexpr std::size_t block_limbs = 64;
    char block[block_limbs * limb_digits];
    std::size_t filled = 0;
    for (std::size_t i = limbs_.size() - 1; i-- > 0;) {
        write_padded_limb(limbs_[i], block + filled + limb_digits);
        filled += limb_digits;
        if (filled == sizeof block) {
            text.append(block, filled);
            filled = 0;
        }
    }
    text.append(block, filled);
    return text;
}

WholeNumber WholeNumber::times(std::uint32_t factor) const {
    WholeNumber product;
    if (factor == 0 || limbs_.empty()) return product;

    product.limbs_.reserve(limbs_.size() + 2);
    std::uint64_t carry = 0; // below 2^32, so each step stays below 10^9 * 2^32 < 2^64
    for (const std::uint32_t limb : limbs_) {
        const std::uint64_t value = std::uint64_t{limb} * factor + carry;
        product.limbs_.push_back(static_cast<std::uint32_t>(value % limb_base));
        carry = value / limb_base;
    }
    for (; carry != 0; carry /= limb_base) {
        product.limbs_.push_back(static_cast<std::uint32_t>(carry % limb_base));
    }
    product.negative_ = negative_;
    return product;
}

WholeNumber WholeNumber::floor_div(std::uint32_t divisor) const {
    if (divisor == 0) throw std::domain_error("whole number divided by zero");

    // Divide the magnitude, rounding toward zero, from the most significant limb down.
    // The remainder stays below the divisor, so each step stays below 10^9 * 2^32 < 2^64.
    WholeNumber quotient;
    quotient.limbs_.resize(limbs_.size());
    std::uint64_t remainder = 0;
    if (std::has_single_bit(divisor)) {
        // Every conversion divides by 8 or 1024: a shift spares the slow hardware division.
        const int shift = std::countr_zero(divisor);
        const std::uint64_t mask = divisor - 1;
        for (std::size_t i = limbs_.size(); i-- > 0;) {
            const std::uint64_t value = remainder * limb_base + limbs_[i];
            quotient.limbs_[i] = static_cast<std::uint32_t>(value >> shift);
            remainder = value & mask;
        }
    } else {
        for (std::size_t i = limbs_.size(); i-- > 0;) {
            const std::uint64_t value = remainder * limb_base + limbs_[i];
            quotient.limbs_[i] = static_cast<std::uint32_t>(value / divisor);
            remainder = value % divisor;
        }
    }
    while (!quotient.limbs_.empty() && quotient.limbs_.back() == 0)
        quotient.limbs_.pop_back();

    // A negative number that does not divide exactly rounds one further down: -(|q| + 1).
    if (negative_ && remainder != 0) {
        std::size_t i = 0;
        for (; i < quotient.limbs_.size() && quotient.limbs_[i] == limb_base - 1; ++i) {
            quotient.limbs_[i] = 0;
        }
        if (i == quotient.limbs_.size()) {
            quotient.limbs_.push_back(1);
        } else {
            ++quotient.limbs_[i];
        }
    }
    quotient.negative_ = negative_ && !quotient.limbs_.empty();
    return quotient;
}

} // namespace parvix

namespace parvix {
namespace {

constexpr std::uint32_t powers_of_ten[limb_digits] = {
    1, 10, 100, 1'000, 10'000, 100'000, 1'000'000, 10'000'000, 100'000'000};

WholeNumber negated(WholeNumber number) {
    number.negate();
    return number;
}

} // namespace

void WholeNumber::append_decimal(std::string& out) const {
    if (limbs_.empty()) {
        out += '0';
        return;
    }
    if (negative_) out += '-';
    char top[limb_digits];
    char* top_begin = top + limb_digits;
    for (std::uint32_t rest = limbs_.back(); rest != 0; rest /= 10) {
        *--top_begin = static_cast<char>('0' + rest % 10);
    }
    out.append(top_begin, top + limb_digits);
    const std::size_t lower_begin = out.size();
    out.resize(lower_begin + limb_digits * (limbs_.size() - 1));
    char* end = out.data() + out.size();
    for (std::size_t i = 0; i + 1 < limbs_.size(); ++i) {
        write_padded_limb(limbs_[i], end);
        end -= limb_digits;
    }
}

// ceil(x / d) = -floor(-x / d), here and for powers of ten.
WholeNumber WholeNumber::ceil_div(std::uint32_t divisor) const {
    return negated(negated(*this).floor_div(divisor));
}

std::uint32_t WholeNumber::floor_mod(std::uint32_t divisor) const {
    if (divisor == 0) throw std::domain_error("whole number divided by zero");
    std::uint64_t remainder = 0;
    for (std::size_t i = limbs_.size(); i-- > 0;) {
        remainder = (remainder * limb_base + limbs_[i]) % divisor;
    }
    if (negative_ && remainder != 0) remainder = divisor - remainder;
    return static_cast<std::uint32_t>(remainder);
}

WholeNumber WholeNumber::times_pow10(std::size_t exponent) const {
    WholeNumber product = times(powers_of_ten[exponent % limb_digits]);
    if (product.limbs_.empty()) return product;
    product.limbs_.insert(product.limbs_.begin(), exponent / limb_digits, 0);
    return product;
}

WholeNumber WholeNumber::without_low_limbs(std::size_t count, bool& exact) const {
    WholeNumber truncated;
    count = std::min(count, limbs_.size());
    exact = std::all_of(limbs_.begin(), limbs_.begin() + static_cast<std::ptrdiff_t>(count),
                        [](std::uint32_t limb) { return limb == 0; });
    truncated.limbs_.assign(limbs_.begin() + static_cast<std::ptrdiff_t>(count), limbs_.end());
    truncated.negative_ = negative_ && !truncated.limbs_.empty();
    return truncated;
}

void WholeNumber::increment_magnitude() {
    std::size_t i = 0;
    for (; i < limbs_.size() && limbs_[i] == limb_base - 1; ++i) {
        limbs_[i] = 0;
    }
    if (i == limbs_.size()) {
        limbs_.push_back(1);
    } else {
        ++limbs_[i];
    }
}

WholeNumber WholeNumber::floor_div_pow10(std::size_t exponent) const {
    // floor(x / 10^(9j + r)) = floor(floor(x / 10^9j) / 10^r); dropping j limbs rounds the
    // magnitude toward zero, so a negative number that lost something goes one further down.
    bool exact = true;
    WholeNumber shifted = without_low_limbs(exponent / limb_digits, exact);
    if (negative_ && !exact) {
        shifted.increment_magnitude();
        shifted.negative_ = true;
    }
    return shifted.floor_div(powers_of_ten[exponent % limb_digits]);
}

WholeNumber WholeNumber::ceil_div_pow10(std::size_t exponent) const {
    return negated(negated(*this).floor_div_pow10(exponent));
}

bool WholeNumber::divisible_by_pow10(std::size_t exponent) const {
    const std::size_t whole_limbs = exponent / limb_digits;
    if (whole_limbs >= limbs_.size()) return limbs_.empty(); // below 10^exponent
    for (std::size_t i = 0; i < whole_limbs; ++i) {
        if (limbs_[i] != 0) return false;
    }
    return limbs_[whole_limbs] % powers_of_ten[exponent % limb_digits] == 0;
}

} // namespace parvix

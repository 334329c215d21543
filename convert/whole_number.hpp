// An exact signed whole number of unbounded size, with just the operations the size
// conversions need. Each one takes time linear in the number of digits.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace parvix {

class WholeNumber {
public:
    WholeNumber() = default; // zero
    WholeNumber(const WholeNumber& other);
    WholeNumber(WholeNumber&&) noexcept = default;
    WholeNumber& operator=(const WholeNumber& other);
    WholeNumber& operator=(WholeNumber&&) noexcept = default;
    ~WholeNumber() = default;

    // `digits` is one or more of '0'..'9' and nothing else; leading zeros are allowed.
    // Anything else gives no value.
    static std::optional<WholeNumber> from_decimal(std::string_view digits, bool negative);

    // Digits in base 10 without separators or leading zeros, "-" in front when negative;
    // zero is "0".
    std::string to_decimal() const;
    // The same text put at the end of `out`, for writers that gather many values in one
    // buffer.
    void append_decimal(std::string& out) const;
    // The same text a piece at a time, most significant first: after each piece of about
    // `piece_size` characters is appended to `out`, `written(out)` is called, and may send what
    // `out` holds on and take it out. A writer then never holds the whole text of a number of
    // millions of digits.
    void append_decimal_in_pieces(std::string& out, std::size_t piece_size,
                                  const std::function<void(std::string&)>& written) const;

    // The conversions use 8 and 1024; any 32-bit factor and any divisor but zero work.
    WholeNumber times(std::uint32_t factor) const;
    // Rounds toward negative infinity: -1 floor_div 8 is -1. Throws std::domain_error for 0.
    WholeNumber floor_div(std::uint32_t divisor) const;
    // Several floor divisions in a row, in one walk over the limbs: quotients[0] is this number
    // floor_div divisors[0], and each later quotient the one before floor_div its divisor (from
    // bits: 8, then 1024 three times). At most four divisors; the spans have the same length.
    void floor_div_chain(std::span<const std::uint32_t> divisors,
                         std::span<WholeNumber> quotients) const;
    // This number's decimal text in texts[0] and the text of each quotient of the same chain in
    // texts[1] on, in one walk over the limbs that writes every text a block at a time while
    // the block's quotients are still in the cache. One text more than divisors.
    void floor_div_chain_texts(std::span<const std::uint32_t> divisors,
                               std::span<std::string> texts) const;
    // The same texts for the non-negative number whose digits are `digits` (as from_decimal()
    // takes them), read in the same walk a block at a time, so that the number is never held
    // whole. False, and the texts in no particular state, when `digits` is empty or holds
    // anything but '0'..'9'.
    static bool floor_div_chain_texts(std::string_view digits,
                                      std::span<const std::uint32_t> divisors,
                                      std::span<std::string> texts);

    // The other roundings and the remainder, for conversions that are not between the
    // window's units. Rounds toward positive infinity: 1 ceil_div 8 is 1, -1 ceil_div 8 is 0.
    WholeNumber ceil_div(std::uint32_t divisor) const;
    // What floor_div leaves over: 0 .. divisor - 1, for negative numbers too.
    std::uint32_t floor_mod(std::uint32_t divisor) const;

    // Multiplication and division by 10^exponent move whole limbs and divide by at most
    // 10^7, so that they stay linear however large the exponent is.
    WholeNumber times_pow10(std::size_t exponent) const;
    WholeNumber floor_div_pow10(std::size_t exponent) const;
    WholeNumber ceil_div_pow10(std::size_t exponent) const;
    bool divisible_by_pow10(std::size_t exponent) const;

    // The same magnitude with the other sign; zero stays zero.
    void negate() { negative_ = !negative_ && !limbs_.empty(); }

    bool is_zero() const { return limbs_.empty(); }
    bool is_negative() const { return negative_; }

    friend bool operator==(const WholeNumber&, const WholeNumber&) = default;

private:
    // The magnitude rounded toward zero after dropping the `count` lowest limbs; `exact` tells
    // whether every dropped limb was zero.
    WholeNumber without_low_limbs(std::size_t count, bool& exact) const;
    // Adds one to the magnitude: the step from a truncated quotient to the rounded one.
    void increment_magnitude();

    // Limbs are written in full before they are read, so growing the vector leaves them
    // uninitialised instead of zeroing megabytes first.
    template <class T> struct UninitialisedAllocator : std::allocator<T> {
        template <class U> struct rebind { using other = UninitialisedAllocator<U>; };
        UninitialisedAllocator() = default;
        template <class U> UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
        template <class U> void construct(U* at) noexcept { ::new (static_cast<void*>(at)) U; }
        template <class U, class... Args> void construct(U* at, Args&&... args) {
            ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
        }
    };
    using Limbs = std::vector<std::uint32_t, UninitialisedAllocator<std::uint32_t>>;

    // Magnitude in base 10^8 (eight decimal digits, so that they are read and written eight or
    // more at a time), least significant limb first. Invariant: no zero limb at the top, so
    // zero is the empty vector, and zero is never negative.
    Limbs limbs_;
    bool negative_ = false;
};

} // namespace parvix

#include "convert/whole_number.hpp"

#include "convert/decimal_digits.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <stdexcept>
#include <utility>

namespace parvix {
namespace {

constexpr std::uint32_t limb_base = 100'000'000;
constexpr std::size_t limb_digits = 8;

// The value of at most eight decimal digits, all of them checked to be digits first.
std::uint32_t read_limb(const char* first, const char* last) {
    std::uint32_t value = 0;
    for (; first != last; ++first) {
        value = value * 10 + static_cast<std::uint32_t>(*first - '0');
    }
    return value;
}

// A divisor with what dividing by it quickly takes. Every step divides a value below
// divisor * 10^8 < 2^59: a power of two by a shift, any other divisor by a multiplication by
// its reciprocal, rounded up, and a shift, which is exact for values below 2^60 (where the
// compiler has no 128-bit product, by the hardware's division).
#ifdef __SIZEOF_INT128__
__extension__ typedef unsigned __int128 Wide; // the 128-bit product of two 64-bit words
#endif

class Divisor {
public:
    explicit Divisor(std::uint32_t divisor) : value_(divisor) {
        if (divisor == 0) throw std::domain_error("whole number divided by zero");
        if (std::has_single_bit(divisor)) {
            shift_ = std::countr_zero(divisor);
            return;
        }
#ifdef __SIZEOF_INT128__
        // m = ceil(2^(60 + l) / d) with 2^(l - 1) < d < 2^l: then floor(n / d) is
        // floor(n * m / 2^(60 + l)) for every n below 2^60, and m fits in 62 bits.
        reciprocal_shift_ = 60 + static_cast<int>(std::bit_width(divisor));
        reciprocal_ =
            static_cast<std::uint64_t>((static_cast<Wide>(1) << reciprocal_shift_) / divisor) + 1;
#endif
    }

    std::uint32_t value() const {
        return value_;
    }
    bool is_power_of_two() const {
        return shift_ >= 0;
    }
    int shift() const {
        return shift_;
    }

    std::uint64_t quotient(std::uint64_t dividend) const {
        if (shift_ >= 0) return dividend >> shift_;
#ifdef __SIZEOF_INT128__
        return static_cast<std::uint64_t>((static_cast<Wide>(dividend) * reciprocal_) >>
                                          reciprocal_shift_);
#else
        return dividend / value_;
#endif
    }

private:
    std::uint32_t value_;
    int shift_ = -1;
    std::uint64_t reciprocal_ = 0;
    int reciprocal_shift_ = 0;
};

// Divides the magnitude in `limbs` by each divisor in turn, rounding toward zero, from the top
// limb down: stage s divides what stage s - 1 just gave for the same limb, so that the stages
// share one walk and their remainder chains run side by side. `remainders` holds what each
// stage carries from the limbs above (zero for the top of a number) and gets what it carries
// to the limbs below, so that a number can be divided a block of limbs at a time.
template <std::size_t Stages, bool Shifts>
void divide_in_stages(const std::uint32_t* limbs, std::size_t size, const Divisor* divisors,
                      std::uint32_t* const* quotients, std::uint64_t* remainders) {
    std::uint64_t remainder[Stages];
    std::uint32_t* out[Stages];
    int shift[Stages];
    std::uint64_t mask[Stages];
    for (std::size_t s = 0; s < Stages; ++s) {
        remainder[s] = remainders[s];
        out[s] = quotients[s];
        shift[s] = divisors[s].shift();
        mask[s] = std::uint64_t{divisors[s].value()} - 1;
    }
    // The stages written out one after another (a fold over their indices), so that every
    // remainder stays in a register.
    const auto walk = [&]<std::size_t... S>(std::index_sequence<S...>) {
        for (std::size_t i = size; i-- > 0;) {
            std::uint64_t limb = limbs[i];
            const auto stage = [&](std::size_t s) {
                const std::uint64_t value = remainder[s] * limb_base + limb;
                std::uint64_t quotient;
                if constexpr (Shifts) {
                    quotient = value >> shift[s];
                    remainder[s] = value & mask[s];
                } else {
                    quotient = divisors[s].quotient(value);
                    remainder[s] = value - quotient * divisors[s].value();
                }
                out[s][i] = static_cast<std::uint32_t>(quotient);
                limb = quotient;
            };
            (stage(S), ...);
        }
    };
    walk(std::make_index_sequence<Stages>());
    std::copy(remainder, remainder + Stages, remainders);
}

// One to four divisors of a chain, and which way their stages share a walk.
struct DivisorChain {
    static constexpr std::size_t most_stages = 4;

    explicit DivisorChain(std::span<const std::uint32_t> divisors)
        : stages(divisors.size()), divisor{Divisor(divisors[0]),
                                           Divisor(stages > 1 ? divisors[1] : 1),
                                           Divisor(stages > 2 ? divisors[2] : 1),
                                           Divisor(stages > 3 ? divisors[3] : 1)},
          shifts(std::all_of(divisor, divisor + stages,
                             [](const Divisor& d) { return d.is_power_of_two(); })) {}

    // The `size` limbs at `limbs` through every stage into quotients[s], with remainders[s]
    // carried in and out as divide_in_stages() does.
    void divide(const std::uint32_t* limbs, std::size_t size, std::uint32_t* const* quotients,
                std::uint64_t* remainders) const {
        if (shifts) {
            switch (stages) {
            case 1:
                return divide_in_stages<1, true>(limbs, size, divisor, quotients, remainders);
            case 2:
                return divide_in_stages<2, true>(limbs, size, divisor, quotients, remainders);
            case 3:
                return divide_in_stages<3, true>(limbs, size, divisor, quotients, remainders);
            default:
                return divide_in_stages<4, true>(limbs, size, divisor, quotients, remainders);
            }
        }
        // Divisors other than powers of two come one at a time, each from the last quotient.
        for (std::size_t s = 0; s < stages; ++s) {
            divide_in_stages<1, false>(limbs, size, divisor + s, quotients + s, remainders + s);
            limbs = quotients[s];
        }
    }

    std::size_t stages;
    Divisor divisor[most_stages];
    bool shifts;
};

// Writes a magnitude as decimal text at the end of a string, given a block of limbs at a time
// from the top down: the first limb that is not zero without leading zeros, every limb after
// it in eight digits. The string's room is set once, when that first limb shows how long the
// text is. The text goes on at the string's end, so a writer may send what the string holds on
// and empty it between blocks.
//
// A text that the caches can hold has its room filled with zeros a stretch at a time ahead of
// its digits, which then overwrite them while they are still in the cache. Such room was often
// last read by another core (a text the standard output writer sent on, freed and taken
// again): digits stored straight into it waited on that core line by line, up to twice the
// time of a press through the window on an AMD EPYC, where the C library's fill of a stretch
// did not. A longer text is written straight into its room: a fill would bring every line in
// from memory and write it out twice.
class DecimalText {
public:
    DecimalText() = default;
    explicit DecimalText(std::string& out) : out_(&out) {}

    // limbs[count - 1] down to limbs[0], which stand above `below` lower limbs still to come
    // (what the string makes room for at the first limb: 0 when the text leaves a piece at a
    // time).
    void put(const std::uint32_t* limbs, std::size_t count, std::size_t below) {
        if (!started_) {
            while (count != 0 && limbs[count - 1] == 0)
                --count;
            if (count == 0) return;
            --count;
            start(limbs[count], count + below, below != 0);
        }
        const std::size_t size = limb_digits * count;
        if (claimed_ahead_) {
            if (out_->size() < written_ + size)
                out_->resize(std::min(end_, std::max(written_ + size, out_->size() + stretch)));
            decimal_digits::write_limbs(limbs, count, out_->data() + written_);
            written_ += size;
            return;
        }
        // The op is told nothing but where the room starts: where the string must grow, GCC 12
        // hands it the grown capacity instead of the size asked for.
        const std::size_t at = out_->size();
        out_->resize_and_overwrite(at + size, [&](char* text, std::size_t) {
            decimal_digits::write_limbs(limbs, count, text + at);
            return at + size;
        });
    }

    // After the last block: a magnitude of no limb but zeros is "0".
    void finish() {
        if (!started_) *out_ += '0';
    }

private:
    static constexpr std::size_t stretch = 64 * 1024;
    static constexpr std::size_t claimed_up_to = std::size_t{4} << 20;

    // The first limb, without leading zeros, above `lower` limbs of eight digits; `whole` when
    // they are all of the text, to come in this walk.
    void start(std::uint32_t top_limb, std::size_t lower, bool whole) {
        started_ = true;
        char top[limb_digits];
        char* top_begin = top + limb_digits;
        for (std::uint32_t rest = top_limb; rest != 0; rest /= 10)
            *--top_begin = static_cast<char>('0' + rest % 10);
        const auto top_size = static_cast<std::size_t>(top + limb_digits - top_begin);
        const std::size_t length = top_size + limb_digits * lower;
        end_ = out_->size() + length;
        out_->reserve(end_);
        out_->append(top_begin, top_size);
        written_ = out_->size();
        claimed_ahead_ = whole && length <= claimed_up_to;
    }

    std::string* out_ = nullptr;
    bool started_ = false;
    bool claimed_ahead_ = false;
    std::size_t written_ = 0; // the end of the digits written so far, when claimed ahead
    std::size_t end_ = 0;     // the end of the whole text
};

// The magnitude in `limbs` divided by 2^shift, rounded toward zero, with no chain from limb to
// limb, so that the processor overlaps the limbs' work: what the limbs above limb i leave over
// is their value modulo 2^shift, and since 10^(8k) is a multiple of 2^(8k), only the
// Terms = ceil(shift / 8) limbs just above i count toward it (the arithmetic wraps modulo 2^64,
// a multiple of 2^shift). `remainder` gets what the whole division leaves over.
template <int Terms>
void shift_limbs_right(const std::uint32_t* limbs, std::size_t size, int shift, std::uint32_t* out,
                       std::uint64_t& remainder) {
    constexpr std::uint64_t p1 = limb_base, p2 = p1 * p1, p3 = p2 * p1; // p3 wraps
    const std::uint64_t mask = (std::uint64_t{1} << shift) - 1;
    const auto limb_at = [&](std::size_t i) { return i < size ? std::uint64_t{limbs[i]} : 0; };
    const auto above = [&](std::size_t i) { // limbs i, i + 1, ... modulo 2^shift
        return (limb_at(i) + limb_at(i + 1) * p1 + limb_at(i + 2) * p2 + limb_at(i + 3) * p3) &
               mask;
    };
    std::size_t i = 0;
    for (; i + Terms < size; ++i) {
        std::uint64_t over = limbs[i + 1];
        if constexpr (Terms > 1) over += limbs[i + 2] * p1;
        if constexpr (Terms > 2) over += limbs[i + 3] * p2;
        if constexpr (Terms > 3) over += limbs[i + 4] * p3;
        out[i] = static_cast<std::uint32_t>(((over & mask) * p1 + limbs[i]) >> shift);
    }
    for (; i < size; ++i)
        out[i] = static_cast<std::uint32_t>((above(i + 1) * p1 + limbs[i]) >> shift);
    remainder = above(0);
}

void shift_limbs_right(const std::uint32_t* limbs, std::size_t size, int shift, std::uint32_t* out,
                       std::uint64_t& remainder) {
    switch ((shift + 7) / 8) {
    case 0:
    case 1:
        return shift_limbs_right<1>(limbs, size, shift, out, remainder);
    case 2:
        return shift_limbs_right<2>(limbs, size, shift, out, remainder);
    case 3:
        return shift_limbs_right<3>(limbs, size, shift, out, remainder);
    default:
        return shift_limbs_right<4>(limbs, size, shift, out, remainder);
    }
}

} // namespace

// A copy moves the limbs in one block; the allocator's own copy would take them one by one.
WholeNumber::WholeNumber(const WholeNumber& other) : negative_(other.negative_) {
    limbs_.resize(other.limbs_.size());
    std::copy(other.limbs_.begin(), other.limbs_.end(), limbs_.begin());
}

WholeNumber& WholeNumber::operator=(const WholeNumber& other) {
    if (this != &other) {
        limbs_.resize(other.limbs_.size());
        std::copy(other.limbs_.begin(), other.limbs_.end(), limbs_.begin());
        negative_ = other.negative_;
    }
    return *this;
}

std::optional<WholeNumber> WholeNumber::from_decimal(std::string_view digits, bool negative) {
    if (digits.empty()) return std::nullopt;
    const std::size_t first_significant = digits.find_first_not_of('0');
    if (first_significant == std::string_view::npos) return WholeNumber{};
    digits.remove_prefix(first_significant);

    // The top limb takes what is left over from groups of eight counted from the right.
    const std::size_t top_digits = (digits.size() - 1) % limb_digits + 1;
    const std::size_t lower_limbs = (digits.size() - top_digits) / limb_digits;
    if (decimal_digits::digit_run(digits.data(), top_digits) != top_digits) return std::nullopt;

    WholeNumber number;
    number.limbs_.resize(lower_limbs + 1);
    number.limbs_.back() = read_limb(digits.data(), digits.data() + top_digits);
    if (!decimal_digits::read_limbs(digits.data() + top_digits, lower_limbs,
                                    number.limbs_.data())) {
        return std::nullopt;
    }
    number.negative_ = negative; // not zero: the first digit is not '0'
    return number;
}

std::string WholeNumber::to_decimal() const {
    std::string text;
    append_decimal(text);
    return text;
}

void WholeNumber::append_decimal(std::string& out) const {
    if (negative_) out += '-';
    DecimalText text(out);
    text.put(limbs_.data(), limbs_.size(), 0);
    text.finish();
}

void WholeNumber::append_decimal_in_pieces(std::string& out, std::size_t piece_size,
                                           const std::function<void(std::string&)>& written) const {
    if (negative_) out += '-';
    DecimalText text(out);
    const std::size_t piece_limbs = std::max<std::size_t>(piece_size / limb_digits, 1);
    for (std::size_t end = limbs_.size(); end != 0;) {
        const std::size_t count = std::min(end, piece_limbs);
        end -= count;
        text.put(limbs_.data() + end, count, 0);
        written(out);
    }
    if (limbs_.empty()) {
        text.finish();
        written(out);
    }
}

WholeNumber WholeNumber::times(std::uint32_t factor) const {
    WholeNumber product;
    if (factor == 0 || limbs_.empty()) return product;

    product.limbs_.resize(limbs_.size() + 2);
    std::uint64_t carry = 0; // below 2^32, so each step stays below 10^8 * 2^32 < 2^64
    std::size_t i = 0;
    for (; i < limbs_.size(); ++i) {
        const std::uint64_t value = std::uint64_t{limbs_[i]} * factor + carry;
        product.limbs_[i] = static_cast<std::uint32_t>(value % limb_base);
        carry = value / limb_base;
    }
    for (; carry != 0; carry /= limb_base) {
        product.limbs_[i++] = static_cast<std::uint32_t>(carry % limb_base);
    }
    product.limbs_.resize(i);
    product.negative_ = negative_;
    return product;
}

WholeNumber WholeNumber::floor_div(std::uint32_t divisor) const {
    WholeNumber quotient;
    floor_div_chain(std::span(&divisor, 1), std::span(&quotient, 1));
    return quotient;
}

void WholeNumber::floor_div_chain(std::span<const std::uint32_t> divisors,
                                  std::span<WholeNumber> quotients) const {
    if (divisors.empty() || divisors.size() > DivisorChain::most_stages ||
        quotients.size() != divisors.size()) {
        throw std::invalid_argument("floor_div_chain takes one to four divisors and quotients");
    }
    const DivisorChain chain(divisors);

    // Each quotient's magnitude, rounded toward zero: the chain of truncated quotients is the
    // truncated quotient by the product of the divisors.
    std::uint32_t* out[DivisorChain::most_stages] = {};
    for (std::size_t s = 0; s < chain.stages; ++s) {
        quotients[s].limbs_.resize(limbs_.size());
        out[s] = quotients[s].limbs_.data();
    }
    std::uint64_t remainders[DivisorChain::most_stages] = {};
    if (chain.stages == 1 && chain.shifts) {
        shift_limbs_right(limbs_.data(), limbs_.size(), chain.divisor[0].shift(), out[0],
                          remainders[0]);
    } else {
        chain.divide(limbs_.data(), limbs_.size(), out, remainders);
    }

    // A negative number that any stage so far did not divide exactly rounds one further
    // down: -(|q| + 1).
    bool exact = true;
    for (std::size_t s = 0; s < chain.stages; ++s) {
        WholeNumber& quotient = quotients[s];
        while (!quotient.limbs_.empty() && quotient.limbs_.back() == 0)
            quotient.limbs_.pop_back();
        exact = exact && remainders[s] == 0;
        if (negative_ && !exact) quotient.increment_magnitude();
        quotient.negative_ = negative_ && !quotient.limbs_.empty();
    }
}

namespace {

void check_chain_texts(std::span<const std::uint32_t> divisors, std::span<std::string> texts) {
    if (divisors.empty() || divisors.size() > DivisorChain::most_stages ||
        texts.size() != divisors.size() + 1) {
        throw std::invalid_argument(
            "floor_div_chain_texts takes one to four divisors and one text more");
    }
}

// The walk of floor_div_chain_texts() over a magnitude of `size` limbs, a block at a time
// from the top: `limbs(end, count, buffer)` gives limbs end .. end + count - 1 (at most
// block_limbs of them), in `buffer` or elsewhere, or null when they cannot be had; each block
// is divided through every stage into quotient limbs that stay in the first-level cache, and
// all the texts are written from there. False when a block could not be had.
constexpr std::size_t block_limbs = 256;

template <class Limbs>
bool write_chain_texts(std::size_t size, Limbs limbs, std::span<const std::uint32_t> divisors,
                       std::span<std::string> texts) {
    const DivisorChain chain(divisors);
    std::uint32_t block_buffer[block_limbs];
    std::uint32_t quotient_blocks[DivisorChain::most_stages][block_limbs];
    std::uint32_t* out[DivisorChain::most_stages];
    for (std::size_t s = 0; s < DivisorChain::most_stages; ++s)
        out[s] = quotient_blocks[s];
    std::uint64_t remainders[DivisorChain::most_stages] = {};
    DecimalText writers[DivisorChain::most_stages + 1];
    for (std::size_t t = 0; t < texts.size(); ++t)
        writers[t] = DecimalText(texts[t]);
    for (std::size_t end = size; end != 0;) {
        const std::size_t count = std::min(end, block_limbs);
        end -= count;
        const std::uint32_t* const block = limbs(end, count, block_buffer);
        if (block == nullptr) return false;
        writers[0].put(block, count, end);
        chain.divide(block, count, out, remainders);
        for (std::size_t s = 0; s < chain.stages; ++s)
            writers[s + 1].put(out[s], count, end);
    }
    for (std::size_t t = 0; t < texts.size(); ++t)
        writers[t].finish();
    return true;
}

} // namespace

void WholeNumber::floor_div_chain_texts(std::span<const std::uint32_t> divisors,
                                        std::span<std::string> texts) const {
    check_chain_texts(divisors, texts);
    for (std::string& text : texts)
        text.clear();
    if (negative_) {
        // Rounding down a negative number may add one to the magnitude, which is known only
        // once the lowest limb has been divided: the quotients are made in full first.
        std::array<WholeNumber, DivisorChain::most_stages> quotients;
        floor_div_chain(divisors, std::span(quotients).first(divisors.size()));
        append_decimal(texts[0]);
        for (std::size_t s = 0; s < divisors.size(); ++s)
            quotients[s].append_decimal(texts[s + 1]);
        return;
    }
    write_chain_texts(
        limbs_.size(),
        [this](std::size_t end, std::size_t, std::uint32_t*) { return limbs_.data() + end; },
        divisors, texts);
}

bool WholeNumber::floor_div_chain_texts(std::string_view digits,
                                        std::span<const std::uint32_t> divisors,
                                        std::span<std::string> texts) {
    check_chain_texts(divisors, texts);
    for (std::string& text : texts)
        text.clear();
    if (digits.empty()) return false;
    const std::size_t first_significant = digits.find_first_not_of('0');
    if (first_significant == std::string_view::npos) {
        return write_chain_texts(
            0, [](std::size_t, std::size_t, std::uint32_t*) { return nullptr; }, divisors, texts);
    }
    digits.remove_prefix(first_significant);

    // As from_decimal() reads them: the top limb takes what is left over from groups of eight
    // counted from the right, and limb j below it the eight digits that start at
    // top_digits + 8 * (top - 1 - j).
    const std::size_t top_digits = (digits.size() - 1) % limb_digits + 1;
    const std::size_t top = (digits.size() - top_digits) / limb_digits;
    if (decimal_digits::digit_run(digits.data(), top_digits) != top_digits) return false;
    const std::uint32_t top_limb = read_limb(digits.data(), digits.data() + top_digits);
    const auto limbs = [&](std::size_t end, std::size_t count,
                           std::uint32_t* buffer) -> const std::uint32_t* {
        std::size_t below_top = count;
        if (end + count == top + 1) buffer[--below_top] = top_limb;
        const char* const text =
            digits.data() + top_digits + limb_digits * (top - (end + below_top));
        return decimal_digits::read_limbs(text, below_top, buffer) ? buffer : nullptr;
    };
    return write_chain_texts(top + 1, limbs, divisors, texts);
}

namespace {

constexpr std::uint32_t powers_of_ten[limb_digits] = {1,      10,      100,       1'000,
                                                      10'000, 100'000, 1'000'000, 10'000'000};

WholeNumber negated(WholeNumber number) {
    number.negate();
    return number;
}

} // namespace

// ceil(x / d) = -floor(-x / d), here and for powers of ten.
WholeNumber WholeNumber::ceil_div(std::uint32_t divisor) const {
    return negated(negated(*this).floor_div(divisor));
}

std::uint32_t WholeNumber::floor_mod(std::uint32_t divisor) const {
    const Divisor by(divisor);
    std::uint64_t remainder = 0;
    for (std::size_t i = limbs_.size(); i-- > 0;) {
        const std::uint64_t value = remainder * limb_base + limbs_[i];
        remainder = value - by.quotient(value) * divisor;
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

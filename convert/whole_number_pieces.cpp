// The decimal text of a whole number written a piece at a time.
#include "convert/decimal_digits.hpp"
#include "convert/whole_number.hpp"

#include <algorithm>

namespace parvix {

void WholeNumber::append_decimal_in_pieces(std::string& out, std::size_t piece_size,
                                           const std::function<void(std::string&)>& written) const {
    // The top limb, and its sign, without leading zeros, as append_decimal writes them.
    WholeNumber top;
    if (!limbs_.empty()) {
        top.limbs_.resize(1);
        top.limbs_[0] = limbs_.back();
        top.negative_ = negative_;
    }
    top.append_decimal(out);
    written(out);

    // Each limb below it is eight digits, zero-padded, as decimal_digits::write_limbs writes it.
    constexpr std::size_t digits_per_limb = 8;
    const std::size_t piece_limbs = std::max<std::size_t>(piece_size / digits_per_limb, 1);
    for (std::size_t end = limbs_.empty() ? 0 : limbs_.size() - 1; end != 0;) {
        const std::size_t count = std::min(end, piece_limbs);
        const std::size_t at = out.size();
        out.resize(at + count * digits_per_limb);
        decimal_digits::write_limbs(limbs_.data() + end - count, count, out.data() + at);
        end -= count;
        written(out);
    }
}

} // namespace parvix

/*
 * Shifts GMP integers by a power of two and renders them in decimal.
 */
#include "tests/support/gmp_reference.hpp"

namespace test_support {

std::string Mpz::text() const {
    // Room for a minus sign and the final zero; the estimate may be one digit too long, hence the
    // cut below.
    std::string decimal(mpz_sizeinbase(value_, 10) + 2, '\0');
    mpz_get_str(decimal.data(), 10, value_);
    decimal.resize(decimal.find('\0'));
    return decimal;
}

std::string scaled_text(const Mpz& x, int shift) {
    Mpz result;
    if (shift >= 0) {
        mpz_mul_2exp(result.get(), x.get(), static_cast<mp_bitcnt_t>(shift));
    } else {
        // Shifting -5 by -1 gives -3, where truncation would give -2.
        mpz_fdiv_q_2exp(result.get(), x.get(), static_cast<mp_bitcnt_t>(-shift));
    }
    return result.text();
}

} // namespace test_support

// GMP as the reference for the arithmetic: a whole number that frees itself, and the decimal
// text of x × 2^k and of x ÷ 2^k rounded down, which is every value a conversion derives.
#pragma once

#include <gmp.h>
#include <string>

namespace test_support {

class Mpz {
public:
    Mpz() { mpz_init(value_); }
    explicit Mpz(const std::string& decimal) { mpz_init_set_str(value_, decimal.c_str(), 10); }
    Mpz(Mpz&& other) noexcept : Mpz() { mpz_swap(value_, other.value_); }
    Mpz(const Mpz&) = delete;
    Mpz& operator=(const Mpz&) = delete;
    ~Mpz() { mpz_clear(value_); }

    mpz_ptr get() { return value_; }
    mpz_srcptr get() const { return value_; }

    std::string text() const;

private:
    mpz_t value_;
};

// x × 2^shift for shift >= 0, x ÷ 2^-shift rounded toward minus infinity for shift < 0.
std::string scaled_text(const Mpz& x, int shift);

} // namespace test_support

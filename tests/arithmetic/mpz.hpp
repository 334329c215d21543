// One GMP integer, freed on leaving scope, for the tests that compare with GMP.
#pragma once

#include <gmp.h>
#include <string>

namespace parvix::testing {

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

    std::string text() const {
        std::string decimal(mpz_sizeinbase(value_, 10) + 2, '\0');
        mpz_get_str(decimal.data(), 10, value_);
        decimal.resize(decimal.find('\0'));
        return decimal;
    }

private:
    mpz_t value_;
};

} // namespace parvix::testing

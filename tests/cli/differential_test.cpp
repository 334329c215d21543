// The real parvix-cli against references on random values: GMP at any size (up to 10^6
// digits, fractions included), and numfmt where numfmt is exact (products below 2^63). Every
// unit pair, both step sizes, every rounding, negative values included. The seed is fixed and
// printed with a failure.
#include "tests/arithmetic/arithmetic_testing.hpp"
#include "tests/support/gmp_reference.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gmp.h>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using parvix::testing::draw;

using test_support::Mpz;

// The units by name, with their size in bits written out independently of the program: the
// KB family steps by 1000 with --si, the KiB family always by 1024.
struct UnitRow {
    // The spelling handed to --from and --to.
    const char* name;
    // The power of 1000 or 1024 that makes the unit's size in bytes, so GB at level 3 is 1024^3
    // bytes, or 1000^3 with --si.
    int level; // -1 bits, 0 bytes, 1 KB ...
    // Set where --si must not change the size. For bytes the flag makes no difference, as any step
    // to the power 0 is 1.
    bool always_binary;
};
// The order matters: it is the order of the --to list, and so of the columns expected in an output
// line.
constexpr std::array<UnitRow, 18> units = {{
    {"bits", -1, true},
    {"bytes", 0, true},
    {"KB", 1, false},
    {"MB", 2, false},
    {"GB", 3, false},
    {"TB", 4, false},
    {"PB", 5, false},
    {"EB", 6, false},
    {"ZB", 7, false},
    {"YB", 8, false},
    {"KiB", 1, true},
    {"MiB", 2, true},
    {"GiB", 3, true},
    {"TiB", 4, true},
    {"PiB", 5, true},
    {"EiB", 6, true},
    {"ZiB", 7, true},
    {"YiB", 8, true},
}};

// Sets `size`, which the caller must have initialised, to the unit's size in whole bits. Bits as
// the common base keep the sizes integers, with no eighths of a byte.
void size_in_bits(mpz_t size, const UnitRow& unit, bool si) {
    // Bits are handled apart, because a level of -1 cast to unsigned long would become an enormous
    // exponent.
    if (unit.level < 0) {
        mpz_set_ui(size, 1);
        return;
    }
    // KB gives 1000 * 8 = 8000 bits with --si and 1024 * 8 = 8192 without it, while KiB gives 8192
    // either way.
    mpz_ui_pow_ui(size, si && !unit.always_binary ? 1000 : 1024,
                  static_cast<unsigned long>(unit.level));
    mpz_mul_ui(size, size, 8);
}

// What a command writes on standard output, and its exit status.
struct Ran {
    std::string out;
    // Stays -1 when the command could not be started, and is -1 too when it ended without a normal
    // exit, so neither can pass for a status of the program.
    int status = -1;
};
Ran run(const std::string& command) {
    Ran ran;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return ran;
    std::array<char, 1 << 16> block;
    std::size_t got;
    // The output is read to its end before pclose waits for the command. The count from fread is
    // passed on because the block has no terminating NUL.
    while ((got = std::fread(block.data(), 1, block.size(), pipe)) > 0)
        ran.out.append(block.data(), got);
    const int status = pclose(pipe);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ran;
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    // getline yields no extra part after a final separator but keeps empty parts before one:
    // "a\n\n" gives "a" and "". A refused line is empty, so even as the last line it still counts.
    while (std::getline(in, part, separator))
        parts.push_back(part);
    return parts;
}

// A random value as the program reads it, and the same value as sign × scaled / 10^digits.
struct Sample {
    // The text "-1.25" goes with scaled = -125 and fraction_digits = 2.
    std::string text;
    Mpz scaled;
    unsigned long fraction_digits = 0;
};

void random_sample(std::mt19937_64& random, std::size_t max_digits, Sample& sample) {
    const double top = std::log10(static_cast<double>(max_digits));
    // The length is spread evenly over its logarithm, so short values are as common as long ones:
    // with max_digits 10,000, a draw of 500 gives 10^(0.5 * 4) = 100 digits. A draw of 0 gives one
    // digit, so the whole part is not empty.
    const auto length = static_cast<std::size_t>(
        std::pow(10.0, static_cast<double>(draw(random, 1001)) / 1000.0 * top));
    const std::string whole = parvix::testing::random_digits(random, length);
    const bool negative = draw(random, 2) == 0;
    std::string fraction;
    // About one value in three gets a fraction, mostly of up to 12 digits and now and then of up
    // to 2000.
    if (draw(random, 3) == 0) {
        fraction = parvix::testing::random_digits(
            random, 1 + draw(random, draw(random, 10) == 0 ? 2000 : 12));
    }
    sample.text = (negative ? "-" : "") + whole + (fraction.empty() ? "" : "." + fraction);
    // Whole part and fraction are joined without the point, which is the value times
    // 10^fraction_digits. The sign is applied afterwards to the finished number.
    mpz_set_str(sample.scaled.get(), (whole + fraction).c_str(), 10);
    if (negative) mpz_neg(sample.scaled.get(), sample.scaled.get());
    sample.fraction_digits = fraction.size();
}

// The path comes from the build as a macro. It goes into shell commands unquoted, so it must not
// contain blanks.
const std::string program = PARVIX_CLI;

class Differential : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps test processes that run at the same time from
        // overwriting each other's input.
        folder_ =
            fs::temp_directory_path() / ("parvix-cli-differential-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string write_input(const std::vector<std::string>& lines) {
        // Each call replaces the same file, so a returned path stands for the latest lines only,
        // and a command must run before the next call. The stream is closed on return, so the
        // lines are written out by then.
        const fs::path path = folder_ / "input.txt";
        std::ofstream out(path, std::ios::binary);
        for (const std::string& line : lines)
            out << line << '\n';
        return path.string();
    }

    fs::path folder_;
};

TEST_F(Differential, EveryUnitPairAgainstGmp) {
    const std::uint64_t seed = 20'261'215;
    std::mt19937_64 random(seed);
    std::string all_units;
    for (const UnitRow& unit : units)
        all_units += std::string(all_units.empty() ? "" : ",") + unit.name;

    for (const bool si : {false, true}) {
        for (const UnitRow& from : units) {
            // Most values up to 10^4 digits; one run in six has one of 10^6.
            std::vector<Sample> samples(60);
            for (Sample& sample : samples)
                random_sample(random, 10'000, sample);
            if (draw(random, 6) == 0) random_sample(random, 1'000'000, samples.front());
            std::vector<std::string> lines;
            for (const Sample& sample : samples)
                lines.push_back(sample.text);
            const std::string input = write_input(lines);

            for (const char* rounding :
                 {"floor", "ceil", "nearest", "exact", "towards-zero", "from-zero"}) {
                // Under exact, one unit at a time: a line that one unit cannot take is refused
                // whole.
                const bool one_at_a_time = std::string(rounding) == "exact";
                // Under exact the loop runs once per target unit. Otherwise it runs once, with the
                // whole list in a single command, and `to` plays no part.
                for (std::size_t to = 0; to < (one_at_a_time ? units.size() : 1); ++to) {
                    const std::string to_list = one_at_a_time ? units[to].name : all_units;
                    const std::string command = program + " --from " + from.name + " --to " +
                                                to_list + " --round " + rounding +
                                                (si ? " --si " : " ") + input + " 2>/dev/null";
                    SCOPED_TRACE("seed " + std::to_string(seed) + ": " + command);
                    const Ran ran = run(command);
                    const std::vector<std::string> out = split(ran.out, '\n');
                    // The check must end the test on a mismatch, since out[i] is read below for
                    // each sample.
                    ASSERT_EQ(out.size(), samples.size());
                    bool any_refused = false;
                    for (std::size_t i = 0; i < samples.size(); ++i) {
                        SCOPED_TRACE("line " + std::to_string(i + 1) + ", " +
                                     std::to_string(samples[i].text.size()) +
                                     " characters: " + samples[i].text.substr(0, 40));
                        // The expected quotient is scaled * size(from) / (10^fraction_digits *
                        // size(to)), kept as one integer division so that it is rounded once. For
                        // 1.5 KB in bytes that is 15 * 8192 / (10 * 8) = 1536.
                        Mpz numerator, denominator, size, quotient;
                        size_in_bits(size.get(), from, si);
                        mpz_mul(numerator.get(), samples[i].scaled.get(), size.get());
                        mpz_ui_pow_ui(denominator.get(), 10, samples[i].fraction_digits);
                        std::vector<std::string> expected;
                        bool exact = true;
                        for (std::size_t t = 0; t < units.size(); ++t) {
                            if (one_at_a_time && t != to) continue;
                            Mpz divisor;
                            // `size` can be reused here, as the source unit's size has already
                            // gone into the numerator.
                            size_in_bits(size.get(), units[t], si);
                            mpz_mul(divisor.get(), denominator.get(), size.get());
                            if (std::string(rounding) == "ceil") {
                                mpz_cdiv_q(quotient.get(), numerator.get(), divisor.get());
                            } else if (std::string(rounding) == "nearest") {
                                // |n| / d + 1/2 rounded down, ties away from zero.
                                Mpz twice, twice_divisor;
                                // For -5 / 2 this works out (2 * 5 + 2) / (2 * 2) = 3 and puts the
                                // sign back for -3. Working on the magnitude is what sends ties
                                // away from zero on both sides.
                                mpz_abs(twice.get(), numerator.get());
                                mpz_mul_2exp(twice.get(), twice.get(), 1);
                                mpz_add(twice.get(), twice.get(), divisor.get());
                                mpz_mul_2exp(twice_divisor.get(), divisor.get(), 1);
                                mpz_fdiv_q(quotient.get(), twice.get(), twice_divisor.get());
                                if (mpz_sgn(numerator.get()) < 0) {
                                    mpz_neg(quotient.get(), quotient.get());
                                }
                            } else if (std::string(rounding) == "towards-zero") {
                                mpz_tdiv_q(quotient.get(), numerator.get(), divisor.get());
                            } else if (std::string(rounding) == "from-zero") {
                                // Away from zero means down for a negative value and up for a
                                // positive one, so the sign of the numerator picks the division.
                                if (mpz_sgn(numerator.get()) < 0) {
                                    mpz_fdiv_q(quotient.get(), numerator.get(), divisor.get());
                                } else {
                                    mpz_cdiv_q(quotient.get(), numerator.get(), divisor.get());
                                }
                            } else {
                                // This serves floor and exact alike. Under exact the quotient is
                                // used only if the division leaves no remainder, and then the
                                // rounding makes no difference.
                                mpz_fdiv_q(quotient.get(), numerator.get(), divisor.get());
                            }
                            exact = exact && mpz_divisible_p(numerator.get(), divisor.get());
                            expected.push_back(quotient.text());
                        }
                        std::string line;
                        if (exact || std::string(rounding) != "exact") {
                            for (const std::string& e : expected)
                                line += (line.empty() ? "" : "\t") + e;
                        } else {
                            any_refused = true; // a refused line is an empty one
                        }
                        // Comparing inside ASSERT_TRUE keeps the lines out of the failure message,
                        // where ASSERT_EQ would print them whole; with values of a million digits
                        // the first 80 characters have to do.
                        ASSERT_TRUE(out[i] == line)
                            << "got " << out[i].size() << " characters: " << out[i].substr(0, 80)
                            << "\nexpected " << line.size() << ": " << line.substr(0, 80);
                    }
                    // One refused line is enough for status 2, though the other lines are still
                    // converted and were compared above.
                    EXPECT_EQ(ran.status, any_refused ? 2 : 0);
                }
            }
        }
    }
}

TEST_F(Differential, WholeValuesAgainstNumfmt) {
    // numfmt reads unit sizes up to 2^64 and computes in long double: exact while the value
    // times its unit stays below 2^63. Units up to EB qualify.
    const std::uint64_t seed = 1'019;
    std::mt19937_64 random(seed);
    std::vector<UnitRow> small;
    for (const UnitRow& unit : units) {
        // Bits, at level -1, pass this test too, and so do the binary units up to EiB.
        if (unit.level <= 6) small.push_back(unit);
    }
    for (const bool si : {false, true}) {
        for (const UnitRow& from : small) {
            Mpz size;
            size_in_bits(size.get(), from, si);
            // For bits this is 63. For EiB, whose size is 8 * 1024^6 = 2^63 bits, it is 0, which
            // leaves zero as the sole magnitude.
            const double room = 63.0 - std::log2(mpz_get_d(size.get())); // bits left for the value
            std::vector<std::string> lines;
            for (int i = 0; i < 100; ++i) {
                const auto bits =
                    static_cast<int>(draw(random, static_cast<std::uint64_t>(room) + 1));
                // Keeping the top `bits` bits gives a magnitude below 2^bits, so its product with
                // the unit stays below 2^63. Zero bits is a case of its own because shifting a
                // 64-bit number by 64 is undefined.
                const std::uint64_t magnitude = bits == 0 ? 0 : random() >> (64 - bits);
                lines.push_back((draw(random, 2) == 0 ? "-" : "") + std::to_string(magnitude));
            }
            const std::string input = write_input(lines);
            for (const char* rounding : {"floor", "ceil"}) {
                // One run of the program yields a column per unit, whereas numfmt takes a single
                // target unit and is run again for each column. Column t belongs to small[t], as
                // the list is built in that order.
                const std::string ours =
                    run(program + " --from " + from.name + " --round " + rounding +
                        (si ? " --si" : "") + " --to " +
                        [&] {
                            std::string list;
                            for (const UnitRow& u : small)
                                list += (list.empty() ? "" : ",") + std::string(u.name);
                            return list;
                        }() +
                        " " + input)
                        .out;
                const std::vector<std::string> our_lines = split(ours, '\n');
                ASSERT_EQ(our_lines.size(), lines.size());
                for (std::size_t t = 0; t < small.size(); ++t) {
                    Mpz to_size;
                    size_in_bits(to_size.get(), small[t], si);
                    // Both sizes are in bits, so their ratio is the conversion. The roundings go
                    // by other names in numfmt: down is floor and up is ceil, for negative values
                    // as well.
                    const std::string command =
                        "numfmt --from-unit=" + size.text() + " --to-unit=" + to_size.text() +
                        " --round=" + (std::string(rounding) == "floor" ? "down" : "up") + " < " +
                        input;
                    SCOPED_TRACE("seed " + std::to_string(seed) + ": " + command);
                    const std::vector<std::string> theirs = split(run(command).out, '\n');
                    ASSERT_EQ(theirs.size(), lines.size());
                    for (std::size_t i = 0; i < lines.size(); ++i) {
                        const std::vector<std::string> columns = split(our_lines[i], '\t');
                        ASSERT_EQ(columns.size(), small.size());
                        EXPECT_EQ(columns[t], theirs[i])
                            << lines[i] << " " << from.name << " in " << small[t].name;
                    }
                    // Stops after the first target unit with a mismatch, before further commands
                    // are run.
                    if (HasFailure()) return;
                }
            }
        }
    }
}

// Blocks of any size and numfmt's rounding names, against numfmt itself on whole values that
// its long double holds exactly.
TEST_F(Differential, BlocksOfAnySizeAgainstNumfmt) {
    const std::uint64_t seed = 512;
    std::mt19937_64 random(seed);
    for (int run_number = 0; run_number < 12; ++run_number) {
        // Half of the blocks are small, 1 to 1024, and the rest go up to 1,000,000. The added 1
        // keeps a block of size 0 out.
        const std::uint64_t from_unit = 1 + draw(random, draw(random, 2) == 0 ? 1024 : 1'000'000);
        const std::uint64_t to_unit = 1 + draw(random, draw(random, 2) == 0 ? 1024 : 1'000'000);
        std::vector<std::string> lines;
        for (int i = 0; i < 200; ++i) {
            // Magnitudes stay below 10^9, so their product with a block of at most 10^6 is below
            // 10^15, far under 2^63.
            const std::uint64_t magnitude =
                draw(random, draw(random, 2) == 0 ? 10'000 : 1'000'000'000);
            lines.push_back((draw(random, 2) == 0 ? "-" : "") + std::to_string(magnitude));
        }
        const std::string input = write_input(lines);
        for (const char* rounding : {"up", "down", "from-zero", "towards-zero", "nearest"}) {
            // The same string goes to both programs, input redirection included, so they differ in
            // nothing but the name and the two units given to ours.
            const std::string options = " --from-unit=" + std::to_string(from_unit) +
                                        " --to-unit=" + std::to_string(to_unit) +
                                        " --round=" + rounding + " < " + input;
            const std::string ours = program + " --from B --to B" + options;
            const std::string theirs = "numfmt" + options;
            SCOPED_TRACE("seed " + std::to_string(seed) + ": " + ours);
            const std::vector<std::string> our_lines = split(run(ours).out, '\n');
            const std::vector<std::string> their_lines = split(run(theirs).out, '\n');
            // The count is checked against the input first, because two empty outputs would
            // otherwise agree with each other and pass.
            ASSERT_EQ(our_lines.size(), lines.size());
            ASSERT_EQ(their_lines, our_lines);
        }
    }
}

} // namespace

// The memory of a long conversion stays with the program for the next command instead of
// going back to the system, so that the next command does not fault in fresh pages.
#include "convert/conversion_trace.hpp"
#include "convert/size_arithmetic.hpp"
#include "platform/working_storage.hpp"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <string>
#include <utility>

#ifdef __linux__
#include <sys/resource.h>
#endif

namespace parvix {
namespace {

// What a conversion from bits of a 10^6-digit field allocates: its numbers and five texts.
std::array<std::string, 5> convert(const std::string& field) {
    UnitTexts texts = texts_from(SourceUnit::bits, parse_field_number(field));
    return {std::move(texts.bits), std::move(texts.bytes), std::move(texts.kb), std::move(texts.mb),
            std::move(texts.gb)};
}

#ifdef __linux__
long minor_page_faults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

TEST(WorkingStorage, ASecondLongConversionFaultsInNoFreshPages) {
    keep_working_storage();
    const std::string field(1'000'000, '7');
    const std::size_t first = convert(field)[1].size();
    const long before = minor_page_faults();
    const std::size_t second = convert(field)[1].size();
    const long faults = minor_page_faults() - before;
    EXPECT_EQ(first, second);
    // Fresh pages would be about 1,800: 7 MB of numbers and texts, 4 KiB a page.
    EXPECT_LT(faults, 50);
}
#endif

#ifdef _WIN32
// Windows reports no page faults under Wine; what shows is where the texts land.
TEST(WorkingStorage, ASecondLongConversionGetsTheBlocksOfTheFirst) {
    keep_working_storage();
    const std::string field(1'000'000, '7');
    std::array<const void*, 5> first{};
    {
        const std::array<std::string, 5> texts = convert(field);
        for (std::size_t i = 0; i < texts.size(); ++i)
            first[i] = texts[i].data();
    }
    const std::array<std::string, 5> texts = convert(field);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(std::find(first.begin(), first.end(), texts[i].data()), first.end());
    }
}
#endif

} // namespace
} // namespace parvix

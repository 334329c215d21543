// The conversions between UTF-8 and UTF-16 that every text crossing to the Windows API takes:
// long texts of ASCII, texts with other characters anywhere in them (in the first block the
// fast copy looks at, in a later one, in the last part), bytes and units that are not
// well-formed, and storage reused from a longer text.
#include "platform/windows/unicode.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

using parvix::windows::narrow;
using parvix::windows::widen;
using parvix::windows::widen_into;

// `length` digits, as the fields hold them.
std::string digits(std::size_t length) {
    std::string text(length, '0');
    for (std::size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>('0' + i % 10);
    return text;
}

std::wstring wide_digits(std::size_t length) {
    const std::string narrow_text = digits(length);
    return std::wstring(narrow_text.begin(), narrow_text.end());
}

struct Case {
    const char* what;
    std::string utf8;
    std::wstring utf16;
};

// Both ways, each text the other's conversion.
std::vector<Case> well_formed() {
    std::vector<Case> cases = {
        {"empty", "", L""},
        {"one block less one", digits(4095), wide_digits(4095)},
        {"one block", digits(4096), wide_digits(4096)},
        {"one block and one", digits(4097), wide_digits(4097)},
        {"many blocks and a part", digits(100'003), wide_digits(100'003)},
        {"beyond ASCII only", "\xC2\xB5\xE2\x9C\x93\xF0\x9F\x98\x80", L"\u00B5\u2713\U0001F600"},
    };
    // One character beyond ASCII at places of a long text: first, at the end of the first
    // block, at the start of the second, in the last part, last.
    for (const std::size_t at : {std::size_t{0}, std::size_t{4095}, std::size_t{4096},
                                 std::size_t{10'000}, std::size_t{10'001}}) {
        std::string utf8 = digits(10'001);
        std::wstring utf16 = wide_digits(10'001);
        utf8.insert(at, "\xEF\xBC\x91"); // the full-width digit one
        utf16.insert(at, 1, L'\uFF11');
        cases.push_back({"a full-width digit among ASCII", utf8, utf16});
    }
    return cases;
}

TEST(Unicode, WellFormedTextsConvertBothWays) {
    for (const Case& c : well_formed()) {
        SCOPED_TRACE(testing::Message() << c.what << ", " << c.utf8.size() << " bytes");
        EXPECT_EQ(widen(c.utf8), c.utf16);
        EXPECT_EQ(narrow(c.utf16), c.utf8);
        // Into storage that held a longer text, and a shorter one.
        std::wstring storage = wide_digits(200'000);
        widen_into(storage, c.utf8);
        EXPECT_EQ(storage, c.utf16);
        storage = L"x";
        widen_into(storage, c.utf8);
        EXPECT_EQ(storage, c.utf16);
    }
}

TEST(Unicode, WhatIsNotWellFormedBecomesTheReplacementCharacter) {
    const std::string long_ascii = digits(5000);
    std::wstring long_wide = wide_digits(5000);
    EXPECT_EQ(widen("1\xFF"
                    "2"),
              L"1\uFFFD2");
    EXPECT_EQ(widen(long_ascii + "\x80"), long_wide + L"\uFFFD");
    EXPECT_EQ(narrow(std::wstring(L"1") + wchar_t(0xD800) + L"2"), "1\xEF\xBF\xBD"
                                                                   "2");
    EXPECT_EQ(narrow(long_wide + wchar_t(0xDC00)), long_ascii + "\xEF\xBF\xBD");
}

} // namespace

// The FLTK backend's reader of Windows icon files, on icon files built byte by byte here.
#include "toolkit/fltk/icon_file.hpp"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using toolkit::fltk::IconFileError;
using toolkit::fltk::read_icon_file;
using Bytes = std::vector<unsigned char>;
using Rgba = std::vector<unsigned char>; // r, g, b, a per pixel, top row first

void put16(Bytes& out, unsigned value) {
    out.push_back(static_cast<unsigned char>(value & 0xff));
    out.push_back(static_cast<unsigned char>(value >> 8 & 0xff));
}

void put32(Bytes& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<unsigned char>(value >> shift & 0xff));
}

// An icon file of these entries, each given as its bytes and the size its directory claims.
Bytes icon_file(const std::vector<Bytes>& entries, std::uint16_t type = 1) {
    Bytes out;
    put16(out, 0);
    put16(out, type);
    put16(out, static_cast<unsigned>(entries.size()));
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * entries.size());
    for (const Bytes& entry : entries) {
        out.insert(out.end(),
                   {0, 0, 0, 0}); // width, height, colours, reserved: readers use the header
        put16(out, 1);
        put16(out, 32);
        put32(out, static_cast<std::uint32_t>(entry.size()));
        put32(out, offset);
        offset += static_cast<std::uint32_t>(entry.size());
    }
    for (const Bytes& entry : entries)
        out.insert(out.end(), entry.begin(), entry.end());
    return out;
}

// A bitmap entry: header, rows bottom-up padded to 4 bytes, then the AND mask (1: clear).
Bytes bitmap(int width, int height, int bits, const Rgba& pixels, const std::vector<bool>& clear) {
    Bytes out;
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(width));
    put32(out, static_cast<std::uint32_t>(2 * height));
    put16(out, 1);
    put16(out, static_cast<unsigned>(bits));
    for (int i = 0; i < 6; ++i)
        put32(out, 0);
    const auto w = static_cast<std::size_t>(width);
    const std::size_t stride = (w * static_cast<std::size_t>(bits) + 31) / 32 * 4;
    for (int row = height - 1; row >= 0; --row) {
        Bytes line;
        for (std::size_t col = 0; col < w; ++col) {
            const unsigned char* p = &pixels[(static_cast<std::size_t>(row) * w + col) * 4];
            line.insert(line.end(), {p[2], p[1], p[0]});
            if (bits == 32) line.push_back(p[3]);
        }
        line.resize(stride, 0);
        out.insert(out.end(), line.begin(), line.end());
    }
    const std::size_t mask_stride = (w + 31) / 32 * 4;
    for (int row = height - 1; row >= 0; --row) {
        Bytes line(mask_stride, 0);
        for (std::size_t col = 0; col < w; ++col) {
            if (clear[static_cast<std::size_t>(row) * w + col])
                line[col / 8] |= static_cast<unsigned char>(0x80 >> (col % 8));
        }
        out.insert(out.end(), line.begin(), line.end());
    }
    return out;
}

// 2 x 1 pixels, RGBA: opaque red, then half-transparent blue.
const Bytes png_entry = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d,
                         0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01,
                         0x08, 0x06, 0x00, 0x00, 0x00, 0xf4, 0x22, 0x7f, 0x8a, 0x00, 0x00, 0x00,
                         0x0e, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00,
                         0x42, 0x0d, 0x00, 0x0f, 0x7a, 0x03, 0x7e, 0x77, 0xe9, 0x7f, 0x97, 0x00,
                         0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

class IconFile : public testing::Test {
protected:
    void TearDown() override { std::filesystem::remove(path_); }

    std::string write(const Bytes& content) {
        std::ofstream(path_, std::ios::binary)
            .write(reinterpret_cast<const char*>(content.data()),
                   static_cast<std::streamsize>(content.size()));
        return path_.string();
    }

private:
    std::filesystem::path path_ = std::filesystem::temp_directory_path() /
                                  ("parvix-icon-test-" + std::to_string(::getpid()) + ".ico");
};

Rgba pixels_of(const Fl_RGB_Image& image) {
    EXPECT_EQ(image.d(), 4);
    const auto* data = reinterpret_cast<const unsigned char*>(image.data()[0]);
    return Rgba(data, data + image.w() * image.h() * 4);
}

TEST_F(IconFile, DecodesBitmapAndPngEntriesTopRowFirst) {
    const Rgba two_by_two = {10, 20, 30, 255, 40,  50,  60,  128, // top row
                             70, 80, 90, 0,   100, 110, 120, 64}; // bottom row
    const Rgba three_by_one = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0};
    struct Case {
        const char* what;
        Bytes entry;
        int width;
        int height;
        Rgba expected;
    };
    const std::vector<Case> cases = {
        {"32 bits with alpha: the mask is ignored",
         bitmap(2, 2, 32, two_by_two, {true, true, false, false}), 2, 2, two_by_two},
        {"32 bits without alpha: the mask decides",
         bitmap(3, 1, 32, three_by_one, {false, true, false}),
         3,
         1,
         {1, 2, 3, 255, 4, 5, 6, 0, 7, 8, 9, 255}},
        {"24 bits, rows padded to four bytes",
         bitmap(3, 1, 24, three_by_one, {true, false, false}),
         3,
         1,
         {1, 2, 3, 0, 4, 5, 6, 255, 7, 8, 9, 255}},
        {"PNG", png_entry, 2, 1, {255, 0, 0, 255, 0, 0, 255, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto images = read_icon_file(write(icon_file({c.entry})));
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0]->w(), c.width);
        EXPECT_EQ(images[0]->h(), c.height);
        EXPECT_EQ(pixels_of(*images[0]), c.expected);
    }
}

TEST_F(IconFile, KeepsEveryEntryItCanReadAndSkipsTheRest) {
    const Bytes palette_entry = [] {
        Bytes entry = bitmap(1, 1, 32, {0, 0, 0, 255}, {false});
        entry[14] = 8; // 8 bits per pixel with a palette: not read
        return entry;
    }();
    const auto images = read_icon_file(
        write(icon_file({png_entry, palette_entry, bitmap(1, 1, 32, {1, 2, 3, 4}, {false})})));
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0]->w(), 2);
    EXPECT_EQ(images[1]->w(), 1);
}

TEST_F(IconFile, TheProgramsIconHoldsFourSizes) {
    const auto images = read_icon_file(PARVIX_ICON_FILE);
    std::vector<int> sizes;
    for (const auto& image : images) {
        EXPECT_EQ(image->w(), image->h());
        sizes.push_back(image->w());
    }
    EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48}));
}

TEST_F(IconFile, SaysWhyAFileGivesNoImage) {
    const Bytes good = bitmap(1, 1, 32, {1, 2, 3, 4}, {false});
    Bytes beyond_the_end = icon_file({good});
    beyond_the_end.resize(beyond_the_end.size() - 1); // the entry runs past the end of the file
    Bytes too_wide = good;
    too_wide[5] = 0x10; // 4096 pixels wide
    struct Case {
        const char* what;
        Bytes content;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"empty", {}, "not an icon file"},
        {"a cursor file", icon_file({good}, 2), "not an icon file"},
        {"no entries", icon_file({}), "not an icon file"},
        {"an entry past the end", beyond_the_end, "no image in it can be read"},
        {"an entry too wide", icon_file({too_wide}), "no image in it can be read"},
        {"a broken PNG", icon_file({Bytes(png_entry.begin(), png_entry.begin() + 40)}),
         "no image in it can be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            read_icon_file(write(c.content));
            ADD_FAILURE() << "read an image";
        } catch (const IconFileError& failure) {
            EXPECT_EQ(std::string(failure.what()), c.reason);
        }
    }
    try {
        read_icon_file("/nonexistent/code.ico");
        ADD_FAILURE() << "read a missing file";
    } catch (const IconFileError& failure) {
        EXPECT_EQ(std::string(failure.what()), "no such file");
    }
}

} // namespace

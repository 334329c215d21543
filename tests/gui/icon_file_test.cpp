// The Linux backends' reader of Windows icon files, on icon files built byte by byte here.
#include "tests/gui/icon_bytes.hpp"
#include "toolkit/icon_file.hpp"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using parvix::toolkit::IconFileError;
using parvix::toolkit::read_icon_file;
using namespace icon_bytes;

// Gives each test one path in the temporary folder. Cases within a test reuse it: write truncates
// what the previous case left, and TearDown removes the last file.
class IconFile : public testing::Test {
protected:
    void TearDown() override { std::filesystem::remove(path_); }

    std::string write(const Bytes& content) {
        // The stream is a temporary, destroyed at the end of this statement, so the bytes are
        // flushed and the file closed before the caller gets the path.
        std::ofstream(path_, std::ios::binary)
            .write(reinterpret_cast<const char*>(content.data()),
                   static_cast<std::streamsize>(content.size()));
        return path_.string();
    }

    const std::filesystem::path& path() const { return path_; }

private:
    // The process id keeps test processes that run at the same time from overwriting each other's
    // file.
    std::filesystem::path path_ = std::filesystem::temp_directory_path() /
                                  ("parvix-icon-test-" + std::to_string(::getpid()) + ".ico");
};

// Also checks that the buffer holds four bytes per pixel, so a 3 x 1 image must have 12. A
// mismatch is recorded and the pixels are still returned for comparison.
Rgba pixels_of(const parvix::toolkit::IconImage& image) {
    EXPECT_EQ(image.rgba.size(), static_cast<std::size_t>(image.width * image.height * 4));
    return Rgba(image.rgba.begin(), image.rgba.end());
}

TEST_F(IconFile, DecodesBitmapAndPngEntriesTopRowFirst) {
    const Rgba two_by_two = {10, 20, 30, 255, 40,  50,  60,  128, // top row
                             70, 80, 90, 0,   100, 110, 120, 64}; // bottom row
    // Every alpha is 0, so at 32 bits the mask supplies it: {false, true, false} becomes 255, 0,
    // 255. At 24 bits the alpha is not stored at all, and a row's 9 colour bytes are padded to 12.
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
        EXPECT_EQ(images.size(), 1u);
        // Skips the indexing below when the count is wrong, yet lets the remaining cases run.
        if (images.size() != 1) continue;
        EXPECT_EQ(images[0].width, c.width);
        EXPECT_EQ(images[0].height, c.height);
        EXPECT_EQ(pixels_of(images[0]), c.expected);
    }
}

TEST_F(IconFile, KeepsEveryEntryItCanReadAndSkipsTheRest) {
    const Bytes palette_entry = [] {
        Bytes entry = bitmap(1, 1, 32, {0, 0, 0, 255}, {false});
        // Offset 14 follows the header size, width, height (4 bytes each) and planes (2), so this
        // is the low byte of the bit count, turning 32 into 8.
        entry[14] = 8; // 8 bits per pixel with a palette: not read
        return entry;
    }();
    const auto images = read_icon_file(
        write(icon_file({png_entry, palette_entry, bitmap(1, 1, 32, {1, 2, 3, 4}, {false})})));
    // Indexing needs both images. Their widths, 2 then 1, show that the unreadable middle entry
    // was dropped and the order of the others kept.
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].width, 2);
    EXPECT_EQ(images[1].width, 1);
}

// Up to 256 pixels, the largest Explorer and the taskbar take, stored as PNG.
TEST_F(IconFile, TheProgramsIconHoldsSixSizesUpTo256) {
    const auto images = read_icon_file(PARVIX_ICON_FILE);
    std::vector<int> sizes;
    for (const auto& image : images) {
        EXPECT_EQ(image.width, image.height);
        sizes.push_back(image.width);
    }
    // Comparing whole vectors fixes the order as well as the sizes, which is what makes back() the
    // 256-pixel image below.
    ASSERT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64, 256}));
    // The middle of the largest is the arrow's cyan, fully opaque.
    const parvix::toolkit::IconImage& largest = images.back();
    ASSERT_EQ(largest.rgba.size(), 256u * 256u * 4u);
    // Row 128, column 128: pixel 32896, so byte 131584 of 262144.
    const unsigned char* middle = largest.rgba.data() + (128 * 256 + 128) * 4;
    EXPECT_EQ(std::vector<int>(middle, middle + 4), (std::vector<int>{0x33, 0xFF, 0xE9, 0xFF}));
}

TEST_F(IconFile, SaysWhyAFileGivesNoImage) {
    const Bytes good = bitmap(1, 1, 32, {1, 2, 3, 4}, {false});
    Bytes beyond_the_end = icon_file({good});
    // The directory still claims all 48 bytes of the entry, but the file shrinks from 70 bytes to
    // 69.
    beyond_the_end.resize(beyond_the_end.size() - 1); // the entry runs past the end of the file
    Bytes too_wide = good;
    // Byte 5 is the second byte of the little-endian width, so this adds 4096 to the entry's one
    // pixel.
    too_wide[5] = 0x10; // 4096 pixels wide
    struct Case {
        const char* what;
        Bytes content;
        std::string reason;
    };
    // A bad file header or entry count gives "not an icon file"; a sound directory with no
    // readable entry gives "no image in it can be read". The file with 65535 entries takes about
    // 1.3 MB, under the size limit, so its entry count is what gets it refused.
    const std::vector<Case> cases = {
        {"empty", {}, "not an icon file"},
        {"a cursor file", icon_file({good}, 2), "not an icon file"},
        {"no entries", icon_file({}), "not an icon file"},
        {"an entry past the end", beyond_the_end, "no image in it can be read"},
        {"an entry too wide", icon_file({too_wide}), "no image in it can be read"},
        {"a broken PNG", icon_file({cut(png_entry, 40)}), "no image in it can be read"},
        // hostile: more than the checks let through
        {"a PNG that declares 32768 x 32768 pixels", icon_file({png_declaring(32768, 32768, 2)}),
         "no image in it can be read"},
        {"a PNG that declares 257 pixels a side", icon_file({png_declaring(257, 257, 1)}),
         "no image in it can be read"},
        {"65535 entries sharing one 256 x 256 bitmap", icon_file_sharing(plain_bitmap(256), 65535),
         "not an icon file"},
        {"a bitmap whose rows run past its entry", icon_file({cut(plain_bitmap(256), 4096)}),
         "no image in it can be read"},
        {"larger than 4 MiB",
         [] {
             Bytes big = icon_file({plain_bitmap(16)});
             // One byte over the limit, 4194305 in all. The icon at the front is complete, so the
             // size alone is the reason for refusal.
             big.resize((4u << 20) + 1, 0);
             return big;
         }(),
         "larger than 4 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            // The call has to throw; returning normally reaches the failure below. An exception of
            // another type is not caught here and fails the test.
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

TEST_F(IconFile, ReadsOnlyARegularFile) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        // Puts something other than a regular file at the given path, which must be free. The
        // lambdas capture nothing, so they convert to this plain function pointer.
        void (*make)(const fs::path&);
        std::string reason;
    };
    // Opening a FIFO for reading normally waits for a writer, and /dev/zero has no end, so reading
    // either like an ordinary file could hang the test. Links are judged by what they lead to,
    // which is why the dangling one counts as missing.
    const std::vector<Case> cases = {
        {"a folder", [](const fs::path& at) { fs::create_directory(at); }, "it is a folder"},
        {"a FIFO that no one writes to",
         [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); },
         "not a regular file"},
        {"a link to /dev/zero", [](const fs::path& at) { fs::create_symlink("/dev/zero", at); },
         "not a regular file"},
        {"a link to nowhere",
         [](const fs::path& at) { fs::create_symlink("/nonexistent/code.ico", at); },
         "no such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make(path());
        try {
            read_icon_file(path().string());
            ADD_FAILURE() << "read an image";
        } catch (const IconFileError& failure) {
            EXPECT_EQ(std::string(failure.what()), c.reason);
        }
        // Frees the path for the next case, since mkfifo and create_symlink fail if it exists. For
        // a link this removes the link, not its target.
        fs::remove(path());
    }
}

TEST_F(IconFile, KeepsEntriesOnlyUpToTheirPixelBudget) {
    struct Case {
        const char* what;
        Bytes file;
        // How many images must come back; 0 marks a file that is expected to be refused.
        std::size_t images;
    };
    // Each large bitmap costs 65536 pixels, and the division rounds down because a picture that
    // fits only in part is not kept. All 64 would need 4194304 pixels, whereas 64 small ones need
    // just 16384.
    const std::size_t fit = parvix::toolkit::icon_limits::most_pixels / (256 * 256);
    const std::vector<Case> cases = {
        {"64 bitmaps of 256 x 256: those that fit", icon_file_sharing(plain_bitmap(256), 64), fit},
        {"64 bitmaps of 16 x 16: all", icon_file_sharing(plain_bitmap(16), 64), 64},
        {"65 bitmaps of 16 x 16: too many entries", icon_file_sharing(plain_bitmap(16), 65), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            EXPECT_EQ(read_icon_file(write(c.file)).size(), c.images);
        } catch (const IconFileError& failure) {
            // A refusal is accepted where no images were expected; in the other cases its message
            // is printed with the failure.
            EXPECT_EQ(c.images, 0u) << failure.what();
        }
    }
}

} // namespace

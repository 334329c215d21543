/*
 * Turns the bytes of an icon file into RGBA images for FLTK, one for each directory entry that can
 * be decoded. read_icon_file() loads the whole file, checks the directory at its start, copies out
 * the bytes of each entry and passes them to the PNG or the bitmap decoder, as their first bytes
 * tell. A decoder answers nullopt for an entry it cannot use, and that entry is skipped; an
 * exception leaves only when the file as a whole gives nothing. The byte readers check no bounds,
 * so the size checks must come before the reads they cover.
 */
#include "toolkit/fltk/icon_file.hpp"

#include <FL/Fl_PNG_Image.H>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

namespace toolkit::fltk {
namespace {

using Bytes = std::vector<unsigned char>;

// Windows allows icons up to 256 pixels; anything larger is a damaged entry.
constexpr std::uint32_t largest_side = 256;

// Little-endian, whatever the machine's own order: bytes 0x28 0x01 give 0x0128. The caller has
// checked that at + 1 lies inside the data.
std::uint16_t u16(const Bytes& data, std::size_t at) {
    return static_cast<std::uint16_t>(data[at] | data[at + 1] << 8);
}

// Each byte is widened before its shift, so that a top byte of 0x80 or more is not shifted into
// the sign bit of an int.
std::uint32_t u32(const Bytes& data, std::size_t at) {
    return static_cast<std::uint32_t>(data[at]) | static_cast<std::uint32_t>(data[at + 1]) << 8 |
           static_cast<std::uint32_t>(data[at + 2]) << 16 |
           static_cast<std::uint32_t>(data[at + 3]) << 24;
}

Bytes read_whole_file(const std::string& path) {
    // Cleared so that a value left by an earlier call is not reported as the reason this file did
    // not open.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (errno == ENOENT) throw IconFileError("no such file");
        throw IconFileError(errno != 0 ? std::strerror(errno) : "cannot be opened");
    }
    Bytes data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        throw IconFileError("cannot be read");
    }
    return data;
}

std::unique_ptr<Fl_RGB_Image> rgba_image(Bytes pixels, int width, int height) {
    // Fl_RGB_Image keeps the pointer it is given and copies nothing, so the pixels move to an
    // array that outlives the vector. It must come from new[], as FLTK frees it with delete[].
    auto* bits = new unsigned char[pixels.size()];
    std::memcpy(bits, pixels.data(), pixels.size());
    auto image = std::make_unique<Fl_RGB_Image>(bits, width, height, 4);
    image->alloc_array = 1; // the image frees `bits`
    return image;
}

// A BITMAPINFOHEADER followed by the colour rows and the AND mask, both bottom-up; the header
// gives twice the icon's height, for the two.
std::optional<std::unique_ptr<Fl_RGB_Image>> decode_bitmap(const Bytes& entry) {
    // The fields read below all lie in the first 40 bytes, so this check must stay ahead of them.
    if (entry.size() < 40) return std::nullopt;
    const std::uint32_t header_size = u32(entry, 0);
    const auto width = static_cast<std::int32_t>(u32(entry, 4));
    const auto double_height = static_cast<std::int32_t>(u32(entry, 8));
    const std::uint16_t bit_count = u16(entry, 14);
    const std::uint32_t compression = u32(entry, 16);
    // A longer header is accepted, and the colour rows are then looked for after its full length.
    if (header_size < 40 || header_size > entry.size() || compression != 0) return std::nullopt;
    if (bit_count != 32 && bit_count != 24) return std::nullopt;
    if (width <= 0 || double_height <= 0 || double_height % 2 != 0) return std::nullopt;
    const auto w = static_cast<std::uint32_t>(width);
    // A header height of 64 means 32 rows of colour and 32 of mask.
    const auto h = static_cast<std::uint32_t>(double_height / 2);
    // With both sides at most 256, the size products below stay far from overflow.
    if (w > largest_side || h > largest_side) return std::nullopt;

    const std::size_t bytes_per_pixel = bit_count / 8u;
    // Rows are padded to a multiple of 4 bytes. At 24 bits, 17 pixels take 408 bits: (408 + 31) /
    // 32 is 13 words, or 52 bytes.
    const std::size_t colour_stride = (w * bit_count + 31) / 32 * 4;
    // One bit per pixel with the same padding: 17 pixels take 4 bytes, 33 take 8.
    const std::size_t mask_stride = (w + 31) / 32 * 4;
    const std::size_t colour_at = header_size;
    const std::size_t mask_at = colour_at + colour_stride * h;
    if (mask_at > entry.size()) return std::nullopt;
    // A missing or cut-off mask does not reject the image; its colours are still used.
    const bool has_mask = mask_at + mask_stride * h <= entry.size();

    // A 32-bit image whose alpha bytes are all 0 would be invisible if they were believed. One
    // byte that is not 0 is enough to take the alpha channel as real; otherwise the mask decides.
    bool any_alpha = false;
    if (bit_count == 32) {
        for (std::size_t row = 0; row < h && !any_alpha; ++row) {
            for (std::size_t col = 0; col < w; ++col) {
                if (entry[colour_at + row * colour_stride + col * 4 + 3] != 0) {
                    any_alpha = true;
                    break;
                }
            }
        }
    }

    Bytes pixels(std::size_t{w} * h * 4);
    for (std::size_t row = 0; row < h; ++row) {
        const std::size_t source_row = h - 1 - row; // rows are stored bottom-up
        for (std::size_t col = 0; col < w; ++col) {
            const std::size_t from = colour_at + source_row * colour_stride + col * bytes_per_pixel;
            unsigned char* to = &pixels[(row * w + col) * 4];
            // The file stores blue, green, red; FLTK wants red first.
            to[0] = entry[from + 2];
            to[1] = entry[from + 1];
            to[2] = entry[from];
            if (any_alpha) {
                to[3] = entry[from + 3];
            } else if (has_mask) {
                const unsigned char mask_byte = entry[mask_at + source_row * mask_stride + col / 8];
                // The leftmost pixel is the highest bit: column 10 is bit 0x20 of the row's second
                // byte. A set bit means transparent.
                to[3] = (mask_byte & (0x80u >> (col % 8))) != 0 ? 0 : 255;
            } else {
                to[3] = 255;
            }
        }
    }
    return rgba_image(std::move(pixels), static_cast<int>(w), static_cast<int>(h));
}

std::optional<std::unique_ptr<Fl_RGB_Image>> decode_png(const Bytes& entry) {
    // With a null name, FLTK does not add the image to its list of shared images, so the
    // unique_ptr is the only owner.
    auto image =
        std::make_unique<Fl_PNG_Image>(nullptr, entry.data(), static_cast<int>(entry.size()));
    if (image->fail() != 0 || image->w() <= 0 || image->h() <= 0) return std::nullopt;
    return image;
}

// The size is tested first, so an entry shorter than the signature is never compared beyond its
// end.
bool is_png(const Bytes& entry) {
    static constexpr unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return entry.size() >= sizeof signature &&
           std::memcmp(entry.data(), signature, sizeof signature) == 0;
}

} // namespace

std::vector<std::unique_ptr<Fl_RGB_Image>> read_icon_file(const std::string& path) {
    const Bytes data = read_whole_file(path);
    // ICONDIR: reserved 0, type 1 (icon), entry count; then 16 bytes per entry.
    if (data.size() < 6 || u16(data, 0) != 0 || u16(data, 2) != 1) {
        throw IconFileError("not an icon file");
    }
    const std::size_t count = u16(data, 4);
    // The whole directory must be present before the loop reads it: two entries need 6 + 32 = 38
    // bytes.
    if (count == 0 || data.size() < 6 + 16 * count) {
        throw IconFileError("not an icon file");
    }

    std::vector<std::unique_ptr<Fl_RGB_Image>> images;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 6 + 16 * i;
        const std::size_t size = u32(data, at + 8);
        const std::size_t offset = u32(data, at + 12);
        // Written as a subtraction, so that offset + size cannot wrap. In a file of 100 bytes, an
        // entry at 90 with size 20 is skipped, as 20 is more than the 10 left.
        if (offset > data.size() || size > data.size() - offset) continue;
        const Bytes entry(data.begin() + static_cast<std::ptrdiff_t>(offset),
                          data.begin() + static_cast<std::ptrdiff_t>(offset + size));
        auto image = is_png(entry) ? decode_png(entry) : decode_bitmap(entry);
        // The images keep the order of the directory.
        if (image) images.push_back(std::move(*image));
    }
    if (images.empty()) {
        throw IconFileError("no image in it can be read");
    }
    return images;
}

} // namespace toolkit::fltk

/*
 * Turns the bytes of an icon file into top-down RGBA images, one for each entry that decodes.
 * decode_icon_file() takes the entries that icon_entries() lets through, copies each into a buffer
 * of its own and hands it to decode_png() or decode_bitmap(). Both check the entry's header again
 * before they allocate pixels, and answer nullopt for what they cannot decode, so one bad entry
 * does not cost the others.
 */
#include "toolkit/icon_file.hpp"

#include <cstdint>
#include <optional>
#include <png.h>
#include <utility>

namespace parvix::toolkit {
namespace {

using Bytes = IconBytes;

constexpr std::uint32_t largest_side = icon_limits::largest_side;

IconImage rgba_image(Bytes pixels, int width, int height) {
    return IconImage{width, height, std::move(pixels)};
}

// A BITMAPINFOHEADER followed by the colour rows and the AND mask, both bottom-up; the header
// gives twice the icon's height, for the two.
std::optional<IconImage> decode_bitmap(const Bytes& entry) {
    // The fixed header fields read below end at byte 20, so this check keeps those reads inside
    // the entry.
    if (entry.size() < 40) return std::nullopt;
    const std::uint32_t header_size = icon_u32(entry, 0);
    const auto width = static_cast<std::int32_t>(icon_u32(entry, 4));
    const auto double_height = static_cast<std::int32_t>(icon_u32(entry, 8));
    const std::uint16_t bit_count = icon_u16(entry, 14);
    const std::uint32_t compression = icon_u32(entry, 16);
    if (header_size < 40 || header_size > entry.size() || compression != 0) return std::nullopt;
    if (bit_count != 32 && bit_count != 24) return std::nullopt;
    // Read as signed, so a negative height, which marks a top-down bitmap, is refused too.
    if (width <= 0 || double_height <= 0 || double_height % 2 != 0) return std::nullopt;
    const auto w = static_cast<std::uint32_t>(width);
    const auto h = static_cast<std::uint32_t>(double_height / 2);
    if (w > largest_side || h > largest_side) return std::nullopt;

    const std::size_t bytes_per_pixel = bit_count / 8u;
    // Rows are padded to whole 4-byte units: at 24 bits a width of 5 takes 120 bits, hence 16
    // bytes, and its one-bit mask row takes 4.
    const std::size_t colour_stride = (w * bit_count + 31) / 32 * 4;
    const std::size_t mask_stride = (w + 31) / 32 * 4;
    const std::size_t colour_at = header_size;
    const std::size_t mask_at = colour_at + colour_stride * h;
    // The colour rows must be complete; a mask that is cut short is ignored as a whole.
    if (mask_at > entry.size()) return std::nullopt;
    const bool has_mask = mask_at + mask_stride * h <= entry.size();

    // A 32-bit picture whose fourth bytes are all zero would come out invisible, so it is treated
    // as having no alpha and the mask decides. One nonzero byte is enough to use alpha throughout.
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
            // The file stores blue, green, red.
            to[0] = entry[from + 2];
            to[1] = entry[from + 1];
            to[2] = entry[from];
            if (any_alpha) {
                to[3] = entry[from + 3];
            } else if (has_mask) {
                const unsigned char mask_byte = entry[mask_at + source_row * mask_stride + col / 8];
                // The leftmost pixel is the highest bit, and a set bit means transparent: column
                // 10 is tested with 0x20 in the row's second byte.
                to[3] = (mask_byte & (0x80u >> (col % 8))) != 0 ? 0 : 255;
            } else {
                to[3] = 255;
            }
        }
    }
    return rgba_image(std::move(pixels), static_cast<int>(w), static_cast<int>(h));
}

// Through libpng's simplified interface, which reports a damaged picture in its result instead
// of on standard error, as libpng's default handlers do.
std::optional<IconImage> decode_png(const Bytes& entry) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&png, entry.data(), entry.size()) == 0)
        return std::nullopt;
    if (png.width < 1 || png.height < 1 || png.width > largest_side || png.height > largest_side) {
        // After a successful begin, leaving early must release libpng's state;
        // png_image_finish_read() does so itself, even when it fails.
        png_image_free(&png);
        return std::nullopt;
    }
    // Set before PNG_IMAGE_SIZE, which computes the buffer size from the format.
    png.format = PNG_FORMAT_RGBA;
    Bytes pixels(PNG_IMAGE_SIZE(png));
    if (png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr) == 0) return std::nullopt;
    return rgba_image(std::move(pixels), static_cast<int>(png.width), static_cast<int>(png.height));
}

} // namespace

std::vector<IconImage> read_icon_file(const std::string& path) {
    return decode_icon_file(read_icon_bytes(path));
}

std::vector<IconImage> decode_icon_file(const Bytes& data) {
    std::vector<IconImage> images;
    for (const IconEntry& found : icon_entries(data)) {
        const auto from = data.begin() + static_cast<std::ptrdiff_t>(found.offset);
        const Bytes entry(from, from + static_cast<std::ptrdiff_t>(found.size));
        auto image = found.png ? decode_png(entry) : decode_bitmap(entry);
        if (image) images.push_back(std::move(*image));
    }
    // Reached when entries passed the directory checks but none decoded.
    if (images.empty()) {
        throw IconFileError("no image in it can be read");
    }
    return images;
}

} // namespace parvix::toolkit

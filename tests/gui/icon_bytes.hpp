// Windows icon files built byte by byte, for the tests of reading them: the directory, bitmap
// entries and PNG entries, sound or hostile.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace icon_bytes {

using Bytes = std::vector<unsigned char>;
using Rgba = std::vector<unsigned char>; // r, g, b, a per pixel, top row first

inline void put16(Bytes& out, unsigned value) {
    out.push_back(static_cast<unsigned char>(value & 0xff));
    out.push_back(static_cast<unsigned char>(value >> 8 & 0xff));
}

inline void put32(Bytes& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<unsigned char>(value >> shift & 0xff));
}

inline void put32_big_endian(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift & 0xff));
}

// A directory of `count` entries that all point at one picture, which follows it.
inline Bytes icon_file_sharing(const Bytes& entry, std::size_t count) {
    Bytes out;
    put16(out, 0);
    put16(out, 1);
    put16(out, static_cast<unsigned>(count));
    const auto offset = static_cast<std::uint32_t>(6 + 16 * count);
    for (std::size_t i = 0; i < count; ++i) {
        out.insert(out.end(), {0, 0, 0, 0});
        put16(out, 1);
        put16(out, 32);
        put32(out, static_cast<std::uint32_t>(entry.size()));
        put32(out, offset);
    }
    out.insert(out.end(), entry.begin(), entry.end());
    return out;
}

// An icon file of these entries, each given as its bytes and the size its directory claims.
inline Bytes icon_file(const std::vector<Bytes>& entries, std::uint16_t type = 1) {
    Bytes out;
    put16(out, 0);
    put16(out, type);
    put16(out, static_cast<unsigned>(entries.size()));
    auto offset = static_cast<std::uint32_t>(6 + 16 * entries.size());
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
inline Bytes bitmap(int width, int height, int bits, const Rgba& pixels,
                    const std::vector<bool>& clear) {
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

// A square 32-bit bitmap of one opaque colour.
inline Bytes plain_bitmap(int side) {
    const auto pixels = static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
    Rgba rgba;
    for (std::size_t i = 0; i < pixels; ++i)
        rgba.insert(rgba.end(), {0x40, 0xff, 0x00, 0xff});
    return bitmap(side, side, 32, rgba, std::vector<bool>(pixels, false));
}

// 2 x 1 pixels, RGBA: opaque red, then half-transparent blue.
inline const Bytes png_entry = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xf4,
    0x22, 0x7f, 0x8a, 0x00, 0x00, 0x00, 0x0e, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
    0xcf, 0xc0, 0x00, 0x42, 0x0d, 0x00, 0x0f, 0x7a, 0x03, 0x7e, 0x77, 0xe9, 0x7f, 0x97, 0x00,
    0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

inline std::uint32_t crc32(const unsigned char* data, std::size_t size) {
    std::uint32_t crc = 0xffffffffu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void put_chunk(Bytes& out, const char* type, const Bytes& data) {
    put32_big_endian(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32_big_endian(out, crc32(out.data() + start, out.size() - start));
}

// A PNG whose header declares width x height RGBA pixels, with the pixel data of its first
// `rows` rows only, all zero, in stored (uncompressed) deflate blocks: small on disk however
// large the picture it claims.
inline Bytes png_declaring(std::uint32_t width, std::uint32_t height, std::uint32_t rows) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes header;
    put32_big_endian(header, width);
    put32_big_endian(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, filter 0, no interlace
    put_chunk(out, "IHDR", header);

    const std::size_t raw_size = (std::size_t{width} * 4 + 1) * rows; // a filter byte per row
    Bytes zlib = {0x78, 0x01};
    std::size_t left = raw_size;
    do {
        const std::size_t block = left < 65535 ? left : 65535;
        left -= block;
        zlib.push_back(left == 0 ? 1 : 0); // last block?
        put16(zlib, static_cast<unsigned>(block));
        put16(zlib, static_cast<unsigned>(~block & 0xffff));
        zlib.insert(zlib.end(), block, 0);
    } while (left > 0);
    // Adler-32 of raw_size zero bytes: a = 1, b = raw_size, both modulo 65521.
    put32_big_endian(zlib, static_cast<std::uint32_t>((raw_size % 65521) << 16 | 1));
    put_chunk(out, "IDAT", zlib);
    put_chunk(out, "IEND", {});
    return out;
}

// The first `size` bytes.
inline Bytes cut(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

inline std::string as_text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

} // namespace icon_bytes

/*
 * Splits text into UTF-8 steps and rewrites it either as a quoted message or as a JSON string.
 * Both writers look at the front of the remaining text, append its output form, then drop the
 * bytes consumed. They share one decoder, whose step is at least one byte long even for malformed
 * input, so their loops always advance.
 */
#include "cli/text.hpp"

namespace parvix::cli {
namespace {

constexpr char hex[] = "0123456789ABCDEF";

bool is_continuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xBF) {
    return byte >= low && byte <= high;
}

void append_hex_escape(std::string& out, unsigned char byte) {
    out += "\\x";
    out += hex[byte >> 4];
    out += hex[byte & 0xf];
}

} // namespace

// Reads the first byte unchecked, so the text must not be empty; both callers loop only while some
// is left.
Utf8Step next_utf8(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return {1, true};
    // The second byte's range depends on the lead: no overlong forms, no surrogates, nothing
    // beyond U+10FFFF.
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {1, false};
    }
    std::size_t i = 1;
    // If the second byte fails, the step is the lead alone: ED A0 80 gives three invalid steps of
    // one byte, while E2 82 followed by "A" gives one of two.
    if (i < text.size() && is_continuation(byte(i), low, high)) {
        for (++i; i < length && i < text.size() && is_continuation(byte(i)); ++i) {
        }
    }
    return {i, i == length};
}

std::string quoted_as_typed(std::string_view text) {
    constexpr std::size_t shown = 40;
    std::string out = "\"";
    std::size_t characters = 0;
    while (!text.empty() && characters < shown) {
        const Utf8Step step = next_utf8(text);
        const auto byte = static_cast<unsigned char>(text[0]);
        // This test must come first: past it, a lead of 0xC2 guarantees a second byte, which the
        // check for U+0080 to U+009F reads.
        if (!step.valid) {
            for (std::size_t i = 0; i < step.length; ++i)
                append_hex_escape(out, static_cast<unsigned char>(text[i]));
        } else if (text[0] == '"' || text[0] == '\\') {
            out += '\\';
            out += text[0];
        } else if (text[0] == '\t') {
            out += "\\t";
        } else if (text[0] == '\n') {
            out += "\\n";
        } else if (text[0] == '\r') {
            out += "\\r";
        } else if (byte < 0x20 || byte == 0x7f) {
            append_hex_escape(out, byte);
        } else if (byte == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0) {
            // U+0080 to U+009F, the second set of control characters.
            append_hex_escape(out, byte);
            append_hex_escape(out, static_cast<unsigned char>(text[1]));
        } else {
            out.append(text.substr(0, step.length));
        }
        text.remove_prefix(step.length);
        // An invalid step counts as one character, though it may print several escapes.
        ++characters;
    }
    // Text of exactly 40 characters is used up by the loop and gets no dots.
    if (!text.empty()) out += "...";
    out += '"';
    return out;
}

void append_json_string(std::string& out, std::string_view text) {
    constexpr char lower_hex[] = "0123456789abcdef";
    out += '"';
    while (!text.empty()) {
        const auto byte = static_cast<unsigned char>(text[0]);
        if (byte >= 0x80) {
            const Utf8Step step = next_utf8(text);
            if (step.valid) {
                out.append(text.substr(0, step.length));
            } else {
                // Written once per step, however many bytes the step drops.
                out += "\xEF\xBF\xBD"; // U+FFFD
            }
            text.remove_prefix(step.length);
            continue;
        }
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += text[0];
        } else if (byte < 0x20 || byte == 0x7f) {
            out += "\\u00";
            out += lower_hex[byte >> 4];
            out += lower_hex[byte & 0xf];
        } else {
            out += text[0];
        }
        text.remove_prefix(1);
    }
    out += '"';
}

} // namespace parvix::cli

// The desktop's own settings, as its settings manager publishes them to every program (the
// XSETTINGS convention): the owner of the selection _XSETTINGS_S<screen> keeps them in its
// property _XSETTINGS_SETTINGS.
#include "toolkit/fltk/backend.hpp"

#include <FL/x.H>
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace parvix::toolkit::fltk {

namespace {

constexpr int default_blink_cycle_ms = 1200; // what GTK and Qt use without a manager

// Reads the settings' integers one by one; stops at the first one that does not fit.
class SettingsReader {
public:
    explicit SettingsReader(std::string_view data) : data_(data) {}

    std::optional<int> integer(std::string_view wanted) {
        if (data_.size() < 12) return std::nullopt;
        big_endian_ = data_[0] != 0;
        std::size_t at = 8;
        const std::uint32_t count = card32(at);
        at += 4;
        for (std::uint32_t i = 0; i < count; ++i) {
            if (at + 4 > data_.size()) return std::nullopt;
            const auto type = static_cast<unsigned char>(data_[at]);
            const std::size_t name_length = card16(at + 2);
            at += 4;
            if (at + name_length > data_.size()) return std::nullopt;
            const std::string_view name = data_.substr(at, name_length);
            at += padded(name_length) + 4; // the name, then the serial of its last change
            if (type == 0) {               // an integer
                if (at + 4 > data_.size()) return std::nullopt;
                const auto value = static_cast<std::int32_t>(card32(at));
                at += 4;
                if (name == wanted) return value;
            } else if (type == 1) { // a string
                if (at + 4 > data_.size()) return std::nullopt;
                at += 4 + padded(card32(at));
            } else if (type == 2) { // a colour
                at += 8;
            } else {
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

private:
    static std::size_t padded(std::size_t length) { return (length + 3) / 4 * 4; }

    std::uint32_t byte(std::size_t at) const { return static_cast<unsigned char>(data_[at]); }

    std::uint32_t card16(std::size_t at) const {
        return big_endian_ ? byte(at) << 8 | byte(at + 1) : byte(at + 1) << 8 | byte(at);
    }

    std::uint32_t card32(std::size_t at) const {
        return big_endian_ ? card16(at) << 16 | card16(at + 2) : card16(at + 2) << 16 | card16(at);
    }

    std::string_view data_;
    bool big_endian_ = false;
};

std::string settings_property() {
    const std::string selection = "_XSETTINGS_S" + std::to_string(fl_screen);
    const ::Window owner =
        XGetSelectionOwner(fl_display, XInternAtom(fl_display, selection.c_str(), False));
    if (owner == None) return {};
    const Atom settings = XInternAtom(fl_display, "_XSETTINGS_SETTINGS", False);
    Atom type = None;
    int format = 0;
    unsigned long length = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    std::string bytes;
    if (XGetWindowProperty(fl_display, owner, settings, 0, 1 << 16, False, settings, &type, &format,
                           &length, &left, &data) == Success &&
        data != nullptr) {
        if (format == 8) bytes.assign(reinterpret_cast<const char*>(data), length);
        XFree(data);
    }
    return bytes;
}

} // namespace

std::optional<int> caret_blink_cycle_ms() {
    fl_open_display();
    const std::string bytes = settings_property();
    SettingsReader settings(bytes);
    if (settings.integer("Net/CursorBlink") == 0) return std::nullopt;
    const std::optional<int> cycle = settings.integer("Net/CursorBlinkTime");
    if (!cycle) return default_blink_cycle_ms;
    if (*cycle <= 0) return std::nullopt;
    return std::max(*cycle, 100); // no faster than ten times a second
}

} // namespace parvix::toolkit::fltk

// Linux tests: a connection of the test's own to the X server, to read the windows as the
// window manager and the desktop read them.
#pragma once

#include <FL/Fl.H>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace x_connection {

struct CloseDisplay {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

class XConnection {
public:
    XConnection() : display_(XOpenDisplay(nullptr)) {}
    Display* get() const { return display_.get(); }
    ::Window root() const { return DefaultRootWindow(display_.get()); }
    Atom atom(const char* name) const { return XInternAtom(display_.get(), name, False); }

    // A property of 32-bit items (atoms, windows, cardinals).
    std::vector<unsigned long> property(::Window window, const char* name, Atom type) const {
        Atom got_type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long left = 0;
        unsigned char* data = nullptr;
        std::vector<unsigned long> items;
        if (XGetWindowProperty(display_.get(), window, atom(name), 0, 1 << 20, False, type,
                               &got_type, &format, &count, &left, &data) == Success &&
            data != nullptr) {
            if (format == 32) {
                const auto* values = reinterpret_cast<const unsigned long*>(data);
                items.assign(values, values + count);
            }
            XFree(data);
        }
        return items;
    }

    // The interior's width and height.
    std::pair<int, int> size(::Window window) const {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display_.get(), window, &attributes);
        return {attributes.width, attributes.height};
    }

    std::string title(::Window window) const {
        char* name = nullptr;
        std::string text;
        if (XFetchName(display_.get(), window, &name) != 0 && name != nullptr) text = name;
        if (name != nullptr) XFree(name);
        return text;
    }

    // The top-level window with this title, once the window manager manages it; the program's
    // event loop runs meanwhile, as the manager and the program take turns.
    std::optional<::Window> window_titled(const std::string& wanted) const {
        for (int turn = 0; turn < 250; ++turn) {
            XSync(display_.get(), False);
            for (const unsigned long window : property(root(), "_NET_CLIENT_LIST", XA_WINDOW)) {
                if (title(window) == wanted) return window;
            }
            Fl::wait(0.02);
        }
        return std::nullopt;
    }

private:
    std::unique_ptr<Display, CloseDisplay> display_;
};

} // namespace x_connection

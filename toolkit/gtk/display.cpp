// What depends on the display server, in one place: X11 or Wayland. GDK picks the server
// (Wayland first where WAYLAND_DISPLAY is set); only this file asks which.
#include "toolkit/gtk/display.hpp"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <gdk/gdkx.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace parvix::toolkit::gtk {
namespace {

#ifdef GDK_WINDOWING_X11
// Xft.dpi of the X resources, as xrdb leaves them in the root window's RESOURCE_MANAGER
// property and desktops set it for high-density screens; read afresh for each window.
double x11_dpi(Display* display) {
    Atom type = None;
    int format = 0;
    unsigned long length = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, 0, 1 << 20,
                           False, XA_STRING, &type, &format, &length, &left, &data) != Success ||
        data == nullptr) {
        return 0.0;
    }
    const std::string resources(reinterpret_cast<const char*>(data), length);
    XFree(data);
    static const bool initialised = (XrmInitialize(), true);
    (void)initialised;
    XrmDatabase database = XrmGetStringDatabase(resources.c_str());
    char* value_type = nullptr;
    XrmValue value{};
    double dpi = 0.0;
    if (database != nullptr &&
        XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &value_type, &value) != 0 &&
        value.addr != nullptr) {
        dpi = std::strtod(value.addr, nullptr);
    }
    if (database != nullptr) XrmDestroyDatabase(database);
    return dpi;
}
#endif

} // namespace

void prepare_display() {
#ifdef GDK_WINDOWING_X11
    GdkDisplay* display = gdk_display_get_default();
    // The layout scales itself with Xft.dpi; GDK's own doubling on top of it would scale twice.
    if (display != nullptr && GDK_IS_X11_DISPLAY(display))
        gdk_x11_display_set_window_scale(display, 1);
#endif
}

double screen_scale() {
#ifdef GDK_WINDOWING_X11
    GdkDisplay* display = gdk_display_get_default();
    if (display != nullptr && GDK_IS_X11_DISPLAY(display)) {
        const double dpi = x11_dpi(GDK_DISPLAY_XDISPLAY(display));
        return std::isfinite(dpi) && dpi > 96.0 ? std::min(dpi, 960.0) / 96.0 : 1.0;
    }
#endif
    // Wayland: the compositor gives the surface its scale, and GDK draws at it.
    return 1.0;
}

} // namespace parvix::toolkit::gtk

// The one switch between X11 and Wayland (display.cpp).
#pragma once

namespace parvix::toolkit::gtk {

// Once, after GTK has opened the display.
void prepare_display();

// The layout's scale for the screen: on X11 Xft.dpi over 96 where that is above 96, else 1;
// on Wayland 1, since the compositor scales the surface and GDK draws at its scale.
double screen_scale();

} // namespace parvix::toolkit::gtk

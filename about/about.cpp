/*
 * Fills a new About window from a fixed table of labels, shows it, then puts up a notice and ends
 * by opening the web site. The window is built afresh on each call and no reference to it is kept
 * here. Both routes to the browser put their address in lower case first and meet in one function.
 */
#include "about/about.hpp"

#include "texts/texts.hpp"
#include "toolkit/toolkit.hpp"

#include <array>
#include <string>

namespace parvix {

namespace {

using parvix::toolkit::colour;
using parvix::toolkit::Colour;

// Shared by the window and its labels, so that no label stands out as a box.
constexpr Colour black = colour("#000000");

const std::string_view _cheat_sheet =
    "\n\t  8 Bits = 1 Byte\n\t  1024 Bytes = 1 KB\n\t  1024 KB = 1 "
    "MB\n\t  1024 MB = 1 GB\n\n\t  (#_#)\n\t";

struct AboutLabel {
    std::string text;
    Colour text_colour;
    int x;
    int y;
};

// The array's size is part of its type: a sixth label needs the 5 raised, and one label fewer
// would leave a blank entry. Positions are set by hand, so a longer text needs the y of those
// below it moved.
std::array<AboutLabel, 5> about_labels() {
    return {{
        {std::string(software), colour("#33FFE9"), 152, 7},
        {std::string(author), colour("#FF8000"), 130, 37},
        {std::string(site_host()), colour("#FFF633"), 97, 67},
        {"Parvix converts from bits, to bytes,\n to kb, to mb, to gb.\n\n Enjoy your nerd-ware! "
         "\n\n(#_#)",
         colour("#52FF33"), 12, 97},
        {std::string(_cheat_sheet), colour("#52FF33"), 17, 197},
    }};
}

std::string notice_message() {
    // The notice's figure follows from whole division: 8000000 bits / 8 = 1000000 bytes, and
    // 1000000 / 1024 = 976.56, cut to 976.
    return "Parvix V1.0 is a TEST version and there are bugs.\n Let me know about them via email "
           "@ " +
           std::string(contact) + " or visit: " + std::string(website) +
           " ! Thanks!\n\n Remember that these numbers are not precise to the decimal point. For "
           "example, there are roughly 8000000 bits in a single MB, yet the calculator will show "
           "976kb which is roughly equal to 1mb. It's based off 1024 vs 1000 measurement "
           "ideology. There will be improved versions down the road, including a terminal based "
           "system argument style application.\n\n I made this software because of how the "
           "command prompt in Windows really only displays bytes when you issue the DIR command. "
           "\n\n (#_#)\nSoftware release date: 7/17/19";
}

} // namespace

void _exec_KVO(std::string_view url) {
    parvix::toolkit::open_in_browser(url);
}

void visit_site_host() {
    _exec_KVO(lower_case(site_host()));
}

void about_parvix(parvix::toolkit::Window& owner) {
    parvix::toolkit::Window& about = parvix::toolkit::create_window({
        .width = 450,
        .height = 350,
        .title = std::string(software) + " By " + std::string(site_host()) + " [ Jorvane ]",
        .background = black,
        .icon_file = "code.ico",
    });
    // The loop keeps the returned array alive until its last pass, so the references into it stay
    // valid.
    for (const AboutLabel& label : about_labels()) {
        parvix::toolkit::add_control(about, {.kind = parvix::toolkit::Kind::label,
                                             .text = label.text,
                                             .foreground = label.text_colour,
                                             .background = black,
                                             .font = parvix::toolkit::Font{"Courier", 14},
                                             .x = label.x,
                                             .y = label.y});
    }
    parvix::toolkit::show(about);

    // The notice belongs to the caller's window, not to the new About window.
    parvix::toolkit::show_notice(owner, "Notice About: " + std::string(software), notice_message());
    _exec_KVO(lower_case(website));
}

} // namespace parvix

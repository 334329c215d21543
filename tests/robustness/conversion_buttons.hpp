// The main window's conversion button for each source field.
#pragma once

#include "app/main_window.hpp"
#include "tests/robustness/expected_conversion.hpp"

inline toolkit::Control* button_for(expected::Source source) {
    switch (source) {
    case expected::Source::bits:
        return parvix::bitstobytes_button;
    case expected::Source::bytes:
        return parvix::bytestokb_button;
    case expected::Source::kb:
        return parvix::kbtomb_button;
    case expected::Source::mb:
        return parvix::mbtogb_button;
    }
    return nullptr;
}

// lend_text() and read_text() for the backends whose fields copy every text they show in any
// case (Win32's field holds UTF-16): the text is put in as put_text() puts it, and read as
// text_of() reads it.
#include "toolkit/toolkit.hpp"

namespace parvix::toolkit {

void lend_text(Control& field, std::shared_ptr<const std::string> text, Characters) {
    put_text(field, text != nullptr ? std::string_view(*text) : std::string_view());
}

void read_text(const Control& field, const std::function<void(std::string_view)>& read) {
    read(text_of(field));
}

} // namespace parvix::toolkit

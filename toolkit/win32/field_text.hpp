// The text of a Win32 entry field, held in one of two ways. A text of nothing but ASCII (every
// number the program writes, every value a user types in digits) is kept as bytes: one byte is
// one UTF-16 unit and one character, so every position the edit messages speak of is the same,
// the program's UTF-8 texts go in and out without conversion, and a lent text is shown where it
// lies. Any other text is kept in UTF-16, as the Windows API speaks it; the first character
// beyond ASCII that an edit brings turns the bytes into UTF-16, with the selection and the undo
// record. Only the units asked for (those drawn, those a message reads) are widened.
//
// The operations are the text model's (text_model.hpp), in UTF-16 units whichever way the text
// is held.
#pragma once

#include "toolkit/text_model.hpp"
#include "toolkit/toolkit.hpp"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace parvix::toolkit::win32 {

class FieldText {
    // The model that holds the text, whichever it is, handed to `f`.
    template <class F> decltype(auto) visit(F&& f) const {
        return in_ascii_ ? f(ascii_) : f(wide_);
    }
    template <class F> decltype(auto) visit(F&& f) { return in_ascii_ ? f(ascii_) : f(wide_); }

public:
    explicit FieldText(Habits habits) : ascii_(habits), wide_(habits) {}

    // True while the text is kept as ASCII bytes.
    bool ascii() const { return in_ascii_; }

    std::size_t size() const { return in_ascii_ ? ascii_.size() : wide_.size(); }
    std::size_t caret() const {
        return visit([](const auto& m) { return m.caret(); });
    }
    std::size_t anchor() const {
        return visit([](const auto& m) { return m.anchor(); });
    }
    std::size_t selection_start() const {
        return visit([](const auto& m) { return m.selection_start(); });
    }
    std::size_t selection_end() const {
        return visit([](const auto& m) { return m.selection_end(); });
    }
    bool has_selection() const {
        return visit([](const auto& m) { return m.has_selection(); });
    }
    bool everything_selected() const {
        return visit([](const auto& m) { return m.everything_selected(); });
    }
    std::size_t limit() const {
        return visit([](const auto& m) { return m.limit(); });
    }
    void set_limit(std::size_t limit) {
        ascii_.set_limit(limit);
        wide_.set_limit(limit);
    }
    bool can_undo() const {
        return visit([](const auto& m) { return m.can_undo(); });
    }
    void forget_undo() {
        visit([](auto& m) { m.forget_undo(); });
    }

    // The UTF-16 unit at `at` (< size()), and the units of [from, to).
    wchar_t operator[](std::size_t at) const {
        return in_ascii_ ? static_cast<wchar_t>(ascii_.text()[at]) : wide_.text()[at];
    }
    std::wstring units(std::size_t from, std::size_t to) const;
    std::wstring selected() const { return units(selection_start(), selection_end()); }
    // Copies the first `count` units (at most size()) to `into`.
    void copy_units(std::size_t count, wchar_t* into) const;

    std::size_t next_character(std::size_t at) const {
        return visit([at](const auto& m) { return m.next_character(at); });
    }
    std::size_t previous_character(std::size_t at) const {
        return visit([at](const auto& m) { return m.previous_character(at); });
    }
    std::size_t next_word(std::size_t at) const {
        return visit([at](const auto& m) { return m.next_word(at); });
    }
    std::size_t previous_word(std::size_t at) const {
        return visit([at](const auto& m) { return m.previous_word(at); });
    }
    std::pair<std::size_t, std::size_t> word_around(std::size_t at) const {
        return visit([at](const auto& m) { return m.word_around(at); });
    }

    Changed select(std::size_t anchor, std::size_t caret) {
        return visit([=](auto& m) { return m.select(anchor, caret); });
    }
    Changed move_caret(std::size_t to, bool extend) {
        return visit([=](auto& m) { return m.move_caret(to, extend); });
    }
    Changed select_all() {
        return visit([](auto& m) { return m.select_all(); });
    }
    Changed erase_to(std::size_t to) {
        return visit([to](auto& m) { return m.erase_to(to); });
    }
    Changed undo() {
        return visit([](auto& m) { return m.undo(); });
    }
    // What the user types or pastes, in UTF-16.
    Changed replace_selection(std::wstring_view with, bool undoable = true);

    // A new text, as the program puts one (the caret at its start, nothing to undo), written
    // into the storage that held the text before.
    void put(std::string_view utf8);
    void put(std::wstring_view utf16);
    // The same for a text that stays as it is while it is shown: kept where it lies when it is
    // ASCII, as `characters` may vouch.
    void lend(std::shared_ptr<const std::string> utf8, Characters characters);

    // The text in UTF-8: where it lies when it is kept as ASCII, else converted.
    template <class Read> void read(Read&& read) const {
        if (in_ascii_) return read(std::string_view(ascii_.text()));
        read(std::string_view(utf8()));
    }
    std::string utf8() const;

private:
    // From now on in UTF-16; the ASCII storage is let go.
    void widen_all();
    // Let go of the storage that the other way of holding keeps.
    void keep_ascii();
    void keep_wide();

    TextModel<char> ascii_;
    TextModel<wchar_t> wide_;
    bool in_ascii_ = true;
};

} // namespace parvix::toolkit::win32

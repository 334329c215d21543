// What an entry field holds and how editing changes it, apart from any toolkit: the text, the
// caret and the selection, single-level undo, character boundaries and word moves. Both
// backends' fields keep one of these and add only drawing and events.
//
// The text is kept in the units its toolkit speaks: UTF-8 bytes on GTK (TextModel<char>),
// UTF-16 units on Windows (TextModel<wchar_t> there, TextModel<char16_t> anywhere). Every
// position is an offset in those units. A character is one code point: a UTF-8 sequence, or a
// surrogate pair in UTF-16; the model never splits one by its own moves.
//
// Words are separated by white space (space, tab and the ideographic space U+3000). The two
// desktops move by them differently, and `Habits` says which way:
// - Windows: a word runs to the start of the next one, so Ctrl+Right stops at word starts and
//   a double click takes the white space after the word;
// - Linux desktops: a word ends where its letters do, so Ctrl+Right stops at word ends.
// Ctrl+Left goes to the start of the word before on both.
#pragma once

#include <cstddef>
#include <cwchar>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace parvix::toolkit {

struct Habits {
    enum class Words { run_to_next_word, end_at_letters };
    Words words = Words::run_to_next_word;
    // After an undo, the text put back is selected (Windows), or the caret follows it.
    bool undo_selects = true;
};

constexpr Habits windows_habits{Habits::Words::run_to_next_word, true};
constexpr Habits linux_habits{Habits::Words::end_at_letters, false};

// What an operation changed, so that the field redraws and tells screen readers.
struct Changed {
    bool text = false;
    bool selection = false; // the caret or the anchor moved
    // Where the text changed: at `at`, `inserted` units took the place of `removed` ones, which
    // held `removed_characters` characters.
    std::size_t at = 0;
    std::size_t removed = 0;
    std::size_t inserted = 0;
    std::size_t removed_characters = 0;
};

template <class Unit> class TextModel {
public:
    using String = std::basic_string<Unit>;
    using View = std::basic_string_view<Unit>;
    static constexpr std::size_t no_limit = std::numeric_limits<std::size_t>::max();

    explicit TextModel(Habits habits = windows_habits) : habits_(habits) {}

    const String& text() const { return lent_ ? *lent_ : text_; }
    std::size_t size() const { return text().size(); }
    std::size_t caret() const { return caret_; }
    std::size_t anchor() const { return anchor_; }
    std::size_t selection_start() const { return caret_ < anchor_ ? caret_ : anchor_; }
    std::size_t selection_end() const { return caret_ < anchor_ ? anchor_ : caret_; }
    bool has_selection() const { return caret_ != anchor_; }
    bool everything_selected() const { return selection_start() == 0 && selection_end() == size(); }
    View selected() const {
        return View(text()).substr(selection_start(), selection_end() - selection_start());
    }
    const Habits& habits() const { return habits_; }

    // The most units that typing and pasting may leave in the text; the program's own texts
    // (put) are not held by it.
    std::size_t limit() const { return limit_; }

    // The units that the last change of the text removed, valid until the next change; lent
    // from where the model keeps them (mostly the undo record), not copied. The view ends where
    // the string holding it ends, so a zero follows it: data() may be read as a C string.
    View removed_text() const { return removed_; }
    void set_limit(std::size_t limit) { limit_ = limit; }

    // A new text, as the program puts one: the caret at its start, nothing to undo.
    void put(String text);
    // The same, written by `write(String&)` into the storage that held the text before, so
    // that a long text followed by another of its length needs no fresh memory.
    template <class Write> void put_written(Write&& write) {
        lent_.reset();
        write(text_);
        caret_ = anchor_ = 0;
        undo_ = {};
        removed_ = {};
    }
    // The same for a text that stays as it is while the model reads it where it lies, shared
    // rather than copied; the first edit makes the model's own copy of it.
    void lend(std::shared_ptr<const String> text);

    // The text, the selection, the limit and the undo record of a model in other units, whose
    // text and undo record hold nothing but ASCII: one unit is one character in either, so
    // every position stays where it was. What the last change removed is forgotten.
    template <class Other> void take_ascii(const TextModel<Other>& other) {
        const auto units = [](std::basic_string_view<Other> ascii) {
            String converted(ascii.size(), Unit());
            for (std::size_t i = 0; i < ascii.size(); ++i)
                converted[i] = static_cast<Unit>(ascii[i]);
            return converted;
        };
        put(units(other.text()));
        habits_ = other.habits_;
        caret_ = other.caret_;
        anchor_ = other.anchor_;
        limit_ = other.limit_;
        undo_ = {other.undo_.position, other.undo_.inserted, units(other.undo_.removed)};
    }

    // Sets the selection; positions past the end are taken as the end. Positions inside a
    // character are kept as given (a toolkit's messages may ask for them); boundary_at() finds
    // the character boundary at or before one.
    Changed select(std::size_t anchor, std::size_t caret);
    // The caret to `to`; with `extend` the anchor stays, else it follows.
    Changed move_caret(std::size_t to, bool extend) { return select(extend ? anchor_ : to, to); }
    Changed select_all() { return select(0, size()); }

    // What the user types or pastes in the place of the selection, cut short where the limit
    // would be passed, never inside a character. Not `undoable`: the undo record is emptied.
    Changed replace_selection(View with, bool undoable = true);
    // Backspace and Delete: the selection if there is one, else the text between the caret
    // and `to` (a character or a word away).
    Changed erase_to(std::size_t to);
    // Takes back the last change; a second undo puts it back.
    Changed undo();
    bool can_undo() const { return undo_.inserted != 0 || !undo_.removed.empty(); }
    void forget_undo() { undo_ = {}; }

    // Character boundaries and word moves from `at`.
    std::size_t next_character(std::size_t at) const;
    std::size_t previous_character(std::size_t at) const;
    std::size_t boundary_at(std::size_t at) const;   // at, or the boundary before it
    std::size_t next_word(std::size_t at) const;     // Ctrl+Right, Ctrl+Delete
    std::size_t previous_word(std::size_t at) const; // Ctrl+Left, Ctrl+Backspace
    // The word (or the run of white space) that a double click on the character at `at`
    // selects: [first, second).
    std::pair<std::size_t, std::size_t> word_around(std::size_t at) const;
    // How many characters the units hold.
    static std::size_t characters_in(View units);

private:
    template <class> friend class TextModel;

    // At `position`, `inserted` units stand in the place of `removed`.
    struct Undo {
        std::size_t position = 0;
        std::size_t inserted = 0;
        String removed;
    };

    // Returns a view of the removed units, where removed_text() can lend it.
    View remember(std::size_t start, std::size_t end, std::size_t inserted);
    Changed replace(std::size_t start, std::size_t end, View with, bool undoable);
    bool white_at(std::size_t at) const;
    bool word_starts_at(std::size_t at) const;

    void own_text();

    Habits habits_;
    String text_;                        // the text, unless one is lent
    std::shared_ptr<const String> lent_; // the text while it is lent
    std::size_t caret_ = 0;
    std::size_t anchor_ = 0;
    std::size_t limit_ = no_limit;
    Undo undo_;
    View removed_;  // what the last change removed
    String copied_; // a copy of it where the undo record cannot lend it
};

extern template class TextModel<char>;
extern template class TextModel<char16_t>;
#if WCHAR_MAX == 0xFFFF
extern template class TextModel<wchar_t>;
#endif

} // namespace parvix::toolkit

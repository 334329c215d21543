/*
 * Finds character and word positions in a text of UTF-8 or UTF-16 units, and edits that text with
 * one undo record. Moves only read, through text(), which picks the lent or the owned string, and
 * rest on boundary(). An edit from replace_selection() or erase_to() ends in replace(), which
 * records what goes while the old text still stands, then makes a lent text its own, changes it
 * and sets the caret. The view of the removed units points into the undo record or a side copy, so
 * whatever rewrites those must set the view anew.
 */
#include "toolkit/text_model.hpp"

#include <algorithm>
#include <cstdint>
#include <type_traits>

namespace parvix::toolkit {

namespace {

// ---- Encodings: UTF-8 for one-byte units, UTF-16 for two-byte ones -----------------------

template <class Unit> constexpr bool utf8 = sizeof(Unit) == 1;

// Bytes of the form 10xxxxxx continue a character: in E3 80 80 only E3 fails this test, so the
// sequence has one start.
bool continuation_byte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}
template <class Unit> bool high_surrogate(Unit c) {
    const auto u = static_cast<std::uint32_t>(c);
    return u >= 0xD800 && u <= 0xDBFF;
}
template <class Unit> bool low_surrogate(Unit c) {
    const auto u = static_cast<std::uint32_t>(c);
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Whether `at` lies between two characters of `text` (its two ends do).
template <class Unit> bool boundary(std::basic_string_view<Unit> text, std::size_t at) {
    if (at == 0 || at >= text.size()) return true;
    if constexpr (utf8<Unit>) {
        return !continuation_byte(text[at]);
    } else {
        // Only a complete pair is held together; a lone surrogate counts as a character of its
        // own.
        return !(high_surrogate(text[at - 1]) && low_surrogate(text[at]));
    }
}

// Space, tab and the ideographic space U+3000 (E3 80 80 in UTF-8).
template <class Unit> bool white_space_at(std::basic_string_view<Unit> text, std::size_t at) {
    // Made unsigned before widening: where char is signed, the byte E3 would otherwise become
    // FFFFFFE3 and never match.
    const auto c = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Unit>>(text[at]));
    if (c == ' ' || c == '\t') return true;
    if constexpr (utf8<Unit>) {
        // The size test keeps a sequence cut off at the text's end from being read past. The test
        // matches at the first byte only, so callers pass character starts.
        return c == 0xE3 && at + 2 < text.size() && text[at + 1] == '\x80' &&
               text[at + 2] == '\x80';
    } else {
        return c == 0x3000;
    }
}

} // namespace

// ---- Characters and words -------------------------------------------------------------------

template <class Unit> std::size_t TextModel<Unit>::next_character(std::size_t at) const {
    if (at >= size()) return size();
    const View units(text());
    // Steps off the current character first, as its own start is a boundary and would end the loop
    // at once.
    ++at;
    while (!boundary(units, at))
        ++at;
    return at;
}

template <class Unit> std::size_t TextModel<Unit>::previous_character(std::size_t at) const {
    if (at == 0) return 0;
    at = std::min(at, size()) - 1;
    while (!boundary(View(text()), at))
        --at;
    return at;
}

template <class Unit> std::size_t TextModel<Unit>::boundary_at(std::size_t at) const {
    at = std::min(at, size());
    while (!boundary(View(text()), at))
        --at;
    return at;
}

template <class Unit> bool TextModel<Unit>::white_at(std::size_t at) const {
    return at < size() && white_space_at(View(text()), at);
}

// A word starts at the text's start and where a character that is not white space follows
// one that is.
template <class Unit> bool TextModel<Unit>::word_starts_at(std::size_t at) const {
    // Position 0 counts even when white space stands there, which gives leftward moves a place to
    // stop.
    if (at == 0) return true;
    return at < size() && white_at(previous_character(at)) && !white_at(at);
}

template <class Unit> std::size_t TextModel<Unit>::next_word(std::size_t at) const {
    std::size_t to = boundary_at(at);
    // In "ab  cd" this way goes from 0 to 2 and then to 6; the other goes from 0 to 4 and then to
    // 6.
    if (habits_.words == Habits::Words::end_at_letters) {
        while (to < size() && white_at(to))
            to = next_character(to);
        while (to < size() && !white_at(to))
            to = next_character(to);
        return to;
    }
    to = next_character(to);
    while (to < size() && !word_starts_at(to))
        to = next_character(to);
    return to;
}

template <class Unit> std::size_t TextModel<Unit>::previous_word(std::size_t at) const {
    // Goes back one character before testing, so that a caret already at a word start reaches the
    // word before: in "ab  cd", 6 leads to 4, and 4 to 0.
    std::size_t to = previous_character(boundary_at(at));
    while (to > 0 && !word_starts_at(to))
        to = previous_character(to);
    return to;
}

template <class Unit>
std::pair<std::size_t, std::size_t> TextModel<Unit>::word_around(std::size_t at) const {
    at = boundary_at(at);
    if (at >= size()) return {size(), size()};
    const std::size_t start = word_starts_at(at) ? at : previous_word(at);
    // White space belongs to the word before it here: in "ab  cd" a position of 3 gives [0, 4).
    // The other habit gives [2, 4) there, and [0, 2) for a position of 1.
    if (habits_.words == Habits::Words::run_to_next_word) return {start, next_word(at)};
    if (!white_at(at)) {
        std::size_t end = at;
        while (end < size() && !white_at(end))
            end = next_character(end);
        return {start, end};
    }
    // On white space: the run of it.
    std::size_t first = at;
    while (first > 0 && white_at(previous_character(first)))
        first = previous_character(first);
    std::size_t end = at;
    while (end < size() && white_at(end))
        end = next_character(end);
    return {first, end};
}

// Counts the units at which a character starts, so the bytes 61 C3 A9 make two. The first unit
// always counts, even if it continues a character.
template <class Unit> std::size_t TextModel<Unit>::characters_in(View units) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < units.size(); ++at)
        if (boundary(units, at)) ++count;
    return count;
}

// ---- Changes ---------------------------------------------------------------------------------

template <class Unit> void TextModel<Unit>::put(String text) {
    text_ = std::move(text);
    lent_.reset();
    caret_ = anchor_ = 0;
    // The record's offsets belong to the old text, and removed_ may point into the record, so both
    // go together.
    undo_ = {};
    removed_ = {};
}

template <class Unit> void TextModel<Unit>::lend(std::shared_ptr<const String> text) {
    text_ = String();
    // A null pointer leaves an empty text, since text() then falls back on text_.
    lent_ = std::move(text);
    caret_ = anchor_ = 0;
    undo_ = {};
    removed_ = {};
}

// The lent text becomes the model's own, to be edited, with room for some typing.
template <class Unit> void TextModel<Unit>::own_text() {
    // replace() and undo() call this before they touch text_, which is empty as long as a text is
    // lent.
    if (!lent_) return;
    constexpr std::size_t room = 256;
    String own;
    own.reserve(lent_->size() + room);
    own.append(*lent_);
    text_ = std::move(own);
    lent_.reset();
}

template <class Unit> Changed TextModel<Unit>::select(std::size_t anchor, std::size_t caret) {
    anchor = std::min(anchor, size());
    caret = std::min(caret, size());
    // Compared before the assignments, after clamping. The undo record is left alone, so moving
    // the caret does not by itself end a run of typing.
    const Changed changed{false, anchor != anchor_ || caret != caret_};
    anchor_ = anchor;
    caret_ = caret;
    return changed;
}

// Records the replacement of [start, end) by `inserted` units. Deletions that follow one
// another at one place, and insertions that continue one another, are taken back as one.
template <class Unit>
typename TextModel<Unit>::View TextModel<Unit>::remember(std::size_t start, std::size_t end,
                                                         std::size_t inserted) {
    View removed;
    if (end > start) {
        // Reads the text as it was before the change, so this must run before text_ is altered.
        const View gone(text().data() + start, end - start);
        // True when the record holds a deletion and nothing typed since; only such a record can be
        // extended by another deletion. Backspacing twice from the end of "abcd" first records "d"
        // at 3, then "cd" at 2.
        const bool deleting = undo_.inserted == 0 && !undo_.removed.empty();
        if (deleting && start == undo_.position) {
            undo_.removed.append(gone); // Delete, again and again
            removed = View(undo_.removed).substr(undo_.removed.size() - gone.size());
        } else if (deleting && end == undo_.position) {
            // Backspace, again and again: what went is at the record's start, where no zero
            // follows it.
            copied_.assign(gone);
            removed = copied_;
            undo_.removed.insert(0, gone);
            undo_.position = start;
        } else {
            undo_.removed.assign(gone);
            undo_.position = start;
            removed = undo_.removed;
        }
        undo_.inserted = 0;
    }
    if (inserted > 0) {
        // After a removal above, position equals start, so a replacement takes this branch and
        // keeps the removed units that the returned view points to. Typing one unit at 4 and one
        // at 5 gives position 4 with 2 inserted, undone together.
        if (start == undo_.position ||
            (undo_.inserted > 0 && start == undo_.position + undo_.inserted)) {
            undo_.inserted += inserted;
        } else {
            undo_.position = start;
            undo_.inserted = inserted;
            undo_.removed.clear();
        }
    }
    return removed;
}

// Puts `with` in the place of [start, end) and the caret after it.
template <class Unit>
Changed TextModel<Unit>::replace(std::size_t start, std::size_t end, View with, bool undoable) {
    if (start == end && with.empty()) return select(start, start);
    if (undoable) {
        removed_ = remember(start, end, with.size());
    } else {
        undo_ = {};
        // With the undo record emptied, the removed units need another home, and they must be
        // copied before the text changes.
        copied_.assign(View(text()).substr(start, end - start));
        removed_ = copied_;
    }
    const std::size_t gone = characters_in(View(text()).substr(start, end - start));
    own_text();
    text_.replace(start, end - start, with);
    caret_ = anchor_ = start + with.size();
    // The selection is reported as changed even where the caret stays put, as after Delete.
    return {true, true, start, end - start, with.size(), gone};
}

template <class Unit> Changed TextModel<Unit>::replace_selection(View with, bool undoable) {
    const std::size_t start = selection_start();
    const std::size_t end = selection_end();
    const std::size_t kept = size() - (end - start);
    // A text set by the program may already exceed the limit; room is then 0 instead of wrapping
    // round. With a limit of 10, a full text and 3 units selected, room is 3.
    const std::size_t room = limit_ > kept ? limit_ - kept : 0;
    if (with.size() > room) {
        std::size_t cut = room;
        while (!boundary(with, cut))
            --cut;
        with = with.substr(0, cut);
        // Nothing fits and nothing is selected, so text, caret and undo record stay as they were.
        // With a selection, the selected text is still removed.
        if (with.empty() && start == end) return {};
    }
    return replace(start, end, with, undoable);
}

template <class Unit> Changed TextModel<Unit>::erase_to(std::size_t to) {
    if (has_selection()) return replace_selection(View());
    // A target before the caret erases backwards, one after it forwards. It is not clamped here,
    // so it must lie within the text, as the results of the character and word moves do.
    return replace(std::min(caret_, to), std::max(caret_, to), View(), true);
}

template <class Unit> Changed TextModel<Unit>::undo() {
    if (!can_undo()) return {};
    own_text();
    const Undo undo = std::move(undo_);
    const std::size_t start = std::min(undo.position, size());
    const std::size_t end = std::min(start + undo.inserted, size());
    // The reverse record is taken before the text changes. Undoing "abc" typed at 2 turns {2, 3,
    // ""} into {2, 0, "abc"}, from which the next undo restores the typing.
    undo_ = {start, undo.removed.size(), text_.substr(start, end - start)};
    removed_ = undo_.removed;
    const std::size_t gone = characters_in(View(undo_.removed));
    text_.replace(start, end - start, undo.removed);
    const std::size_t after = start + undo.removed.size();
    const std::size_t anchor = habits_.undo_selects ? start : after;
    const bool moved = anchor != anchor_ || after != caret_;
    anchor_ = anchor;
    caret_ = after;
    return {true, moved, start, end - start, undo.removed.size(), gone};
}

// The header declares these instantiations extern and the member definitions are only here, so a
// further unit type needs a line in both places.
template class TextModel<char>;
template class TextModel<char16_t>;
#if WCHAR_MAX == 0xFFFF
// Only where wchar_t has 16 bits, since units wider than a byte are read as UTF-16.
template class TextModel<wchar_t>;
#endif

} // namespace parvix::toolkit

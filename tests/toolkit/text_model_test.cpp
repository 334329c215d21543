// The entry fields' text model apart from any window: a table of edits with what they must
// leave, then random edits checked against a plain model over code points, in UTF-8 and in
// UTF-16 at once.
//
// A text with its selection is written with '|' at the caret and '^' at the anchor; without
// '^' nothing is selected.
#include "toolkit/text_model.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using parvix::toolkit::Habits;
using Utf8 = parvix::toolkit::TextModel<char>;

// Inverse of marked(). The marks are dropped, so each offset is the size of the text collected so
// far: "a^bc|d" gives "abcd" with the anchor at 1 and the caret at 3. Offsets count bytes, and
// scanning byte by byte is sound because '|' and '^' cannot occur inside a multi-byte UTF-8
// character. A text without '|' leaves the caret at 0.
Utf8 model_of(std::string_view marked, Habits habits) {
    std::string text;
    std::size_t caret = 0;
    std::optional<std::size_t> anchor;
    for (const char c : marked) {
        if (c == '|') {
            caret = text.size();
        } else if (c == '^') {
            anchor = text.size();
        } else {
            text += c;
        }
    }
    Utf8 model(habits);
    model.put(text);
    // The selection has to follow put(), which moves the caret to the start. Without '^' the
    // anchor takes the caret's offset, so nothing is selected.
    model.select(anchor.value_or(caret), caret);
    return model;
}

// Writes a model back in the notation of the table. Of the two marks, the one further right goes
// in first, because an insertion shifts all offsets behind it. With "abcd", anchor 1 and caret 3,
// the '|' gives "abc|d" and then the '^' gives "a^bc|d". Equal offsets get no '^'.
std::string marked(const Utf8& model) {
    std::string text = model.text();
    const std::size_t caret = model.caret();
    const std::size_t anchor = model.anchor();
    if (anchor > caret) text.insert(anchor, "^");
    text.insert(caret, "|");
    if (anchor < caret) text.insert(anchor, "^");
    return text;
}

using Edit = std::function<void(Utf8&)>;

// The text is captured by value, since the edit is stored in the static table and outlives the
// argument.
Edit typing(std::string text) {
    return [text](Utf8& m) { m.replace_selection(text); };
}
// The target is worked out from the caret, but erase_to() removes the selection instead when there
// is one. The same holds for the three edits below.
const Edit backspace = [](Utf8& m) { m.erase_to(m.previous_character(m.caret())); };
const Edit delete_key = [](Utf8& m) { m.erase_to(m.next_character(m.caret())); };
const Edit word_backspace = [](Utf8& m) { m.erase_to(m.previous_word(m.caret())); };
const Edit word_delete = [](Utf8& m) { m.erase_to(m.next_word(m.caret())); };
const Edit word_right = [](Utf8& m) { m.move_caret(m.next_word(m.caret()), false); };
const Edit word_left = [](Utf8& m) { m.move_caret(m.previous_word(m.caret()), false); };
const Edit left = [](Utf8& m) { m.move_caret(m.previous_character(m.caret()), false); };
// With true the anchor stays where it is and the selection grows. The moves above pass false,
// which brings the anchor along to the caret.
const Edit shift_right = [](Utf8& m) { m.move_caret(m.next_character(m.caret()), true); };
const Edit undo = [](Utf8& m) { m.undo(); };
// Selects from the start of the word to its end, so the caret ends up behind the word: on Linux a
// click at 5 in "one two" leaves "one ^two|".
Edit double_click(std::size_t at) {
    return [at](Utf8& m) {
        const auto [start, end] = m.word_around(at);
        m.select(start, end);
    };
}
// The limit counts units, here bytes, and not characters. With a limit of 5, "ab" takes the "c" of
// "c😀" but not the four-byte "😀", which would make 7.
Edit limit(std::size_t units) {
    return [units](Utf8& m) { m.set_limit(units); };
}

// One case: start and expected are in the marked notation, and the edits run in order on one
// model.
struct Row {
    Habits habits;
    std::string start;
    std::vector<Edit> edits;
    std::string expected;
};

// The two sets of habits part in two ways that the table shows. From "|one two" a word move stops
// at "one |two" on Windows and at "one| two" on Linux. Undoing two Backspaces on "abcd|" leaves
// the restored text selected on Windows ("ab^cd|") and unselected on Linux ("abcd|").
constexpr Habits on_windows = parvix::toolkit::windows_habits;
constexpr Habits on_linux = parvix::toolkit::linux_habits;

// U+3000, the ideographic space, is white space; "é" is two bytes, "€" three, "😀" four.
const std::vector<Row>& table() {
    // Built on the first call and shared by the two tests that walk the table, so a new row is
    // tried on a put text and on a lent one.
    static const std::vector<Row> rows = {
        // Words on Windows: a word runs to the start of the next one
        {on_windows, "|one two", {word_right}, "one |two"},
        {on_windows, "one |two", {word_right}, "one two|"},
        {on_windows, "|a\tb", {word_right}, "a\t|b"},
        {on_windows, "|一　二", {word_right}, "一　|二"},
        {on_windows, "|   ", {word_right}, "   |"},
        {on_windows, "|", {word_right, word_left}, "|"},
        {on_windows, "one two|", {word_left}, "one |two"},
        {on_windows, "one  |", {word_left}, "|one  "},
        {on_windows, "o|ne two", {word_delete}, "o|two"},
        {on_windows, "|one two", {double_click(1)}, "^one |two"},
        {on_windows, "one two|", {double_click(3)}, "^one |two"},
        // Words on Linux: a word ends where its letters do
        {on_linux, "|one two", {word_right}, "one| two"},
        {on_linux, "one| two", {word_right}, "one two|"},
        {on_linux, "|一　二", {word_right}, "一|　二"},
        {on_linux, "o|ne two", {word_delete}, "o| two"},
        {on_linux, "one tw|o", {word_backspace}, "one |o"},
        {on_linux, "|one two", {double_click(5)}, "one ^two|"},
        {on_linux, "|one   two", {double_click(4)}, "one^   |two"},
        {on_linux, "a😀b|", {double_click(1)}, "^a😀b|"},
        {on_linux, "ab|", {double_click(2)}, "ab|"},
        // Characters are never split
        {on_linux, "a😀|", {left}, "a|😀"},
        {on_linux, "a|😀", {shift_right}, "a^😀|"},
        {on_linux, "5€|", {backspace}, "5|"},
        {on_linux, "|é5", {delete_key}, "|5"},
        // The limit holds typing, cut before a character that would pass it
        {on_linux, "ab|", {limit(4), typing("cd")}, "abcd|"},
        {on_linux, "ab|", {limit(4), typing("cde")}, "abcd|"},
        {on_linux, "ab|", {limit(5), typing("c😀")}, "abc|"},
        {on_linux, "ab|", {limit(2), typing("c")}, "ab|"},
        {on_linux, "a^b|", {limit(2), typing("xyz")}, "ax|"},
        // Undo: runs of typing, of Backspace and of Delete are taken back as one
        {on_windows, "ab|", {typing("c"), typing("d"), undo}, "ab|"},
        {on_windows, "ab|", {typing("cd"), left, typing("x"), undo}, "abc|d"},
        {on_windows, "abcd|", {backspace, backspace, undo}, "ab^cd|"},
        {on_linux, "abcd|", {backspace, backspace, undo}, "abcd|"},
        {on_windows, "|abcd", {delete_key, delete_key, undo}, "^ab|cd"},
        {on_linux, "|abcd", {delete_key, delete_key, undo}, "ab|cd"},
        {on_linux, "a^bc|d", {typing("X"), undo, undo}, "aX|d"},
        {on_windows, "a^bc|d", {typing("X"), undo}, "a^bc|d"},
        {on_linux, "ab|", {undo}, "ab|"},
        {on_linux,
         "one two|",
         {word_backspace, typing("x"), undo},
         "one two|"}, // one change at one place
    };
    return rows;
}

TEST(TextModel, EditsLeaveTheTextAndSelectionTheTableSays) {
    for (const Row& row : table()) {
        SCOPED_TRACE(
            (row.habits.words == Habits::Words::end_at_letters ? "Linux: \"" : "Windows: \"") +
            row.start + "\" expecting \"" + row.expected + "\"");
        Utf8 model = model_of(row.start, row.habits);
        // Checks the notation itself before any edit: a start that does not survive the round trip
        // through model_of() and marked() would make the result below meaningless.
        ASSERT_EQ(marked(model), row.start);
        for (const Edit& edit : row.edits)
            edit(model);
        EXPECT_EQ(marked(model), row.expected);
    }
}

// A lent text reads as a put one and is never written: the first edit works on the model's own
// copy. Every row of the table ends as it does from a put text, and the lent text stays as it
// was; the model lets go of it when another text comes, and there is nothing to undo.
TEST(TextModel, ALentTextEditsAsAPutOneAndStaysAsItWas) {
    for (const Row& row : table()) {
        SCOPED_TRACE(row.start + " expecting " + row.expected);
        // This model is not edited. It strips the marks from the row and supplies the plain text
        // and the two offsets for the lent model.
        const Utf8 put = model_of(row.start, row.habits);
        const auto lent = std::make_shared<const std::string>(put.text());
        Utf8 model(row.habits);
        model.lend(lent);
        // Equal addresses, not just equal texts, show that lending made no copy. This has to be
        // looked at before the edits, which move the model to a copy of its own.
        EXPECT_EQ(model.text().data(), lent->data()) << "read where it lies";
        model.select(put.anchor(), put.caret());
        for (const Edit& edit : row.edits)
            edit(model);
        EXPECT_EQ(marked(model), row.expected);
        EXPECT_EQ(*lent, put.text());
    }
    // The second part looks at the change of texts: the typed text leaves something to undo, which
    // lend() must discard, just as put() does.
    Utf8 model(on_linux);
    model.replace_selection("typed");
    const auto lent = std::make_shared<const std::string>("1024");
    model.lend(lent);
    EXPECT_FALSE(model.can_undo());
    EXPECT_EQ(marked(model), "|1024");
    model.put("2048");
    // A count of one means that the local pointer is the last owner, so put() made the model give
    // up its share.
    EXPECT_EQ(lent.use_count(), 1);
    EXPECT_EQ(model.text(), "2048");
}

// An undo after put() finds nothing to take back; the program's own texts are no edits.
TEST(TextModel, PutTextStartsAtTheStartWithNothingToUndo) {
    Utf8 model(on_linux);
    model.replace_selection("typed");
    EXPECT_TRUE(model.can_undo());
    model.put("1024");
    EXPECT_FALSE(model.can_undo());
    EXPECT_EQ(marked(model), "|1024");
    // Calling undo() with nothing to take back is allowed. It reports that no text changed and
    // leaves the text alone.
    const parvix::toolkit::Changed changed = model.undo();
    EXPECT_FALSE(changed.text);
    EXPECT_EQ(model.text(), "1024");
}

// What a change reports: where the text changed, how many units went and came, how many
// characters went.
TEST(TextModel, ChangesSayWhereAndHowMuch) {
    // In bytes, "a" is at 0, "😀" runs from 1 to 5 and "é" from 5 to 7. The selection is therefore
    // 6 units long but holds 2 characters, which keeps the two counts below apart.
    Utf8 model = model_of("a^😀é|b", on_linux);
    const parvix::toolkit::Changed typed = model.replace_selection("xy");
    EXPECT_TRUE(typed.text);
    EXPECT_EQ(typed.at, 1u);
    EXPECT_EQ(typed.removed, 6u);
    EXPECT_EQ(typed.removed_characters, 2u);
    EXPECT_EQ(typed.inserted, 2u);
    EXPECT_EQ(model.removed_text(), "😀é");
    // Undo is reported as a change in its own right, with the roles swapped: the 2 units of "xy"
    // go and the 6 units come back at the same place.
    const parvix::toolkit::Changed undone = model.undo();
    EXPECT_EQ(undone.at, 1u);
    EXPECT_EQ(undone.removed, 2u);
    EXPECT_EQ(undone.removed_characters, 2u);
    EXPECT_EQ(undone.inserted, 6u);
    EXPECT_EQ(model.text(), "a😀éb");
    // After an undo, removed_text() gives what the undo took out, not what the edit before it did.
    EXPECT_EQ(model.removed_text(), "xy");
    model.select(0, 5); // "a😀"
    // With false as the second argument the replacement still fills removed_text(), but afterwards
    // there is nothing to undo.
    model.replace_selection("z", false);
    EXPECT_EQ(model.removed_text(), "a😀");
    EXPECT_FALSE(model.can_undo());
    // The caret stood behind "z", so this moves it and reports a changed selection. The same call
    // again moves nothing and must report none.
    const parvix::toolkit::Changed moved = model.select(0, 0);
    EXPECT_FALSE(moved.text);
    EXPECT_TRUE(moved.selection);
    EXPECT_FALSE(model.select(0, 0).selection);
}

// ---- Random edits against a plain model over code points ---------------------------------

std::string utf8_of(const std::u32string& text) {
    std::string out;
    for (const char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string utf16_of(const std::u32string& text) {
    std::u16string out;
    for (const char32_t c : text) {
        if (c < 0x10000) {
            out += static_cast<char16_t>(c);
        } else {
            // Above U+FFFF the offset from 0x10000 has 20 bits, ten for each half of the surrogate
            // pair. U+1F600 leaves 0xF600, whose upper bits 0x3D give D83D and whose lower bits
            // 0x200 give DE00.
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return out;
}

// Inverse of utf8_of(). It expects well-formed UTF-8, because it takes the length from the lead
// byte and does not check the bytes that follow.
std::u32string decoded(const std::string& text) {
    std::u32string out;
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The shift clears the length marker of the lead byte. For three bytes the mask is 0xFF >>
        // 4 = 0x0F, so E2 leaves 2, and 82 and AC then bring it to 0x20AC.
        char32_t c = length == 1 ? lead : lead & (0xFFu >> (length + 1));
        for (std::size_t i = 1; i < length; ++i)
            c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3Fu);
        out += c;
        at += length;
    }
    return out;
}

// The plain model: positions count code points, and each move is its definition.
struct Plain {
    // With one element per code point no position can fall inside a character, so the model needs
    // no boundary checks. Undo and the limit are not modelled.
    Habits habits;
    std::u32string text;
    std::size_t caret = 0;
    std::size_t anchor = 0;

    // These are the white characters of the random test's alphabet. A new one there has to be
    // added here too.
    static bool white(char32_t c) { return c == U' ' || c == U'\t' || c == U'\u3000'; }
    bool white_at(std::size_t at) const { return at < text.size() && white(text[at]); }
    // The start of the text counts even before white space, which gives previous_word() a place to
    // stop. The end of a non-empty text does not count.
    bool word_start(std::size_t at) const {
        return at == 0 || (at < text.size() && white(text[at - 1]) && !white(text[at]));
    }
    // Mirror of word_start(): here the end of the text counts, and position 0 of a non-empty text
    // does not.
    bool word_end(std::size_t at) const {
        return at == text.size() || (at > 0 && !white(text[at - 1]) && white(text[at]));
    }
    // Steps at least once before testing, so a caret already on a boundary goes on to the next. In
    // "one two" from 0, Windows stops at 4 and Linux at 3, and Linux goes from 3 to 7. On Windows
    // a text with no further word ends the loop through the size check.
    std::size_t next_word(std::size_t at) const {
        std::size_t to = at;
        do {
            if (to == text.size()) return to;
            ++to;
        } while (habits.words == Habits::Words::end_at_letters ? !word_end(to) : !word_start(to));
        return to;
    }
    // Both habits go back to the start of a word. From the end of "one  " that is 0, past the
    // spaces and the word together.
    std::size_t previous_word(std::size_t at) const {
        std::size_t to = at;
        do {
            if (to == 0) return 0;
            --to;
        } while (!word_start(to));
        return to;
    }
    void erase_to(std::size_t to) {
        std::size_t start = std::min(caret, anchor);
        std::size_t end = std::max(caret, anchor);
        // The target counts only when nothing is selected. It may lie on either side of the caret,
        // so one function serves Backspace and Delete.
        if (start == end) {
            start = std::min(caret, to);
            end = std::max(caret, to);
        }
        text.erase(start, end - start);
        caret = anchor = start;
    }
    void type(char32_t c) {
        const std::size_t start = std::min(caret, anchor);
        text.replace(start, std::max(caret, anchor) - start, 1, c);
        caret = anchor = start + 1;
    }
};

template <class Unit>
std::size_t units_before(const parvix::toolkit::TextModel<Unit>& model, std::size_t characters) {
    // Turns a count of characters into an offset in units by stepping through the model, since a
    // character may take several units. The count must not exceed the characters in the text.
    std::size_t at = 0;
    for (std::size_t i = 0; i < characters; ++i)
        at = model.next_character(at);
    return at;
}

// The way back from units to characters, which makes the offsets of the two encodings comparable
// with each other and with Plain.
template <class Unit>
std::size_t characters_before(const parvix::toolkit::TextModel<Unit>& model, std::size_t at) {
    return parvix::toolkit::TextModel<Unit>::characters_in(
        std::basic_string_view<Unit>(model.text()).substr(0, at));
}

// An edit of `model`; where it changes the text, the model lends the units it removed, and a
// zero follows them.
template <class Model, class Edit> void edit_checking_what_went(Model& model, Edit&& edit) {
    // Copied before the edit, because the check below needs the old text to cut the removed units
    // from.
    const typename Model::String before = model.text();
    const parvix::toolkit::Changed changed = edit(model);
    // When nothing was removed there is nothing to compare, so removed_text() is not looked at.
    if (!changed.text || changed.removed == 0) return;
    const typename Model::View removed = model.removed_text();
    // A failed ASSERT here leaves this helper but not the test that called it. The test goes on
    // and is still reported as failed.
    ASSERT_EQ(removed, typename Model::View(before).substr(changed.at, changed.removed));
    // Reads one unit past the view on purpose: the model promises a zero there, so the pointer can
    // serve as a C string.
    ASSERT_EQ(removed.data()[removed.size()], 0);
}

TEST(TextModel, RandomEditsAgreeWithAPlainModelInBothEncodings) {
    // Holds characters of one, two, three and four UTF-8 bytes, the last also a surrogate pair in
    // UTF-16, and three kinds of white space.
    const std::u32string alphabet = U"ab1 \t\u3000\u00e9\u20ac\U0001F600";
    for (const Habits habits : {on_windows, on_linux}) {
        // The seed is fixed, so a failing round and step come back on the next run.
        const unsigned seed = 20261216u + (habits.undo_selects ? 1u : 0u);
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        // Gives 0 to count - 1. The count must be at least 1, as 0 would wrap around.
        auto pick = [&](std::size_t count) {
            return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
        };
        for (int round = 0; round < 200; ++round) {
            Plain plain{habits, {}, 0, 0};
            for (std::size_t n = pick(12); n > 0; --n)
                plain.text += alphabet[pick(alphabet.size())];
            parvix::toolkit::TextModel<char> utf8(habits);
            parvix::toolkit::TextModel<char16_t> utf16(habits);
            utf8.put(utf8_of(plain.text));
            utf16.put(utf16_of(plain.text));
            for (int step = 0; step < 30; ++step) {
                const std::size_t what = pick(9);
                const bool extend = pick(2) == 1;
                auto both = [&](auto&& edit) {
                    edit_checking_what_went(utf8, edit);
                    edit_checking_what_went(utf16, edit);
                };
                // The target is in characters. Each model converts it to its own units, so the
                // same move may be byte 5 in one and unit 3 in the other, as behind "a😀".
                auto move = [&](std::size_t to_characters) {
                    plain.anchor = extend ? plain.anchor : to_characters;
                    plain.caret = to_characters;
                    both([&](auto& m) {
                        return m.move_caret(units_before(m, to_characters), extend);
                    });
                };
                switch (what) {
                case 0:
                    // The test for 0 keeps the unsigned position from wrapping at the start of the
                    // text.
                    move(plain.caret > 0 ? plain.caret - 1 : 0);
                    break;
                case 1:
                    move(std::min(plain.caret + 1, plain.text.size()));
                    break;
                case 2:
                    move(plain.next_word(plain.caret));
                    break;
                case 3:
                    move(plain.previous_word(plain.caret));
                    break;
                case 4: {
                    // Drawn once, outside the generic edit, so that both encodings and the plain
                    // model get the same character.
                    const char32_t c = alphabet[pick(alphabet.size())];
                    plain.type(c);
                    both([&](auto& m) {
                        using Unit = typename std::decay_t<decltype(m)>::String::value_type;
                        // The edit is instantiated for both models, and the size of the unit picks
                        // the matching encoding at compile time.
                        if constexpr (sizeof(Unit) == 1) {
                            return m.replace_selection(utf8_of(std::u32string(1, c)));
                        } else {
                            return m.replace_selection(utf16_of(std::u32string(1, c)));
                        }
                    });
                    break;
                }
                case 5:
                    plain.erase_to(plain.caret > 0 ? plain.caret - 1 : 0);
                    both([](auto& m) { return m.erase_to(m.previous_character(m.caret())); });
                    break;
                case 6:
                    plain.erase_to(plain.next_word(plain.caret));
                    both([](auto& m) { return m.erase_to(m.next_word(m.caret())); });
                    break;
                case 7:
                    plain.erase_to(plain.previous_word(plain.caret));
                    both([](auto& m) { return m.erase_to(m.previous_word(m.caret())); });
                    break;
                default: {
                    // One more than the size, so that the end of the text can be picked and an
                    // empty text still has one position.
                    const std::size_t at = pick(plain.text.size() + 1);
                    move(at);
                    break;
                }
                }
                // Compared after every step, so a failure points at the edit that caused it and
                // not at a later one.
                ASSERT_EQ(utf8.text(), utf8_of(plain.text))
                    << "round " << round << " step " << step;
                ASSERT_EQ(utf16.text(), utf16_of(plain.text));
                ASSERT_EQ(characters_before(utf8, utf8.caret()), plain.caret);
                ASSERT_EQ(characters_before(utf8, utf8.anchor()), plain.anchor);
                ASSERT_EQ(characters_before(utf16, utf16.caret()), plain.caret);
                ASSERT_EQ(characters_before(utf16, utf16.anchor()), plain.anchor);
            }
            // Undo in the two encodings takes back the same change.
            edit_checking_what_went(utf8, [](auto& m) { return m.undo(); });
            edit_checking_what_went(utf16, [](auto& m) { return m.undo(); });
            ASSERT_EQ(utf16.text(), utf16_of(decoded(utf8.text())));
            ASSERT_EQ(characters_before(utf8, utf8.caret()),
                      characters_before(utf16, utf16.caret()));
            ASSERT_EQ(parvix::toolkit::TextModel<char>::characters_in(utf8.text()),
                      parvix::toolkit::TextModel<char16_t>::characters_in(utf16.text()));
        }
    }
}

// A model of ASCII taken into UTF-16 units at any point of an edit goes on as the one it was
// taken from: the same text, selection, limit and undo record, unit for unit. Random ASCII
// edits run on both from then on, and each step must leave them alike; the text taken may be
// lent, and stays as it was.
TEST(TextModel, AnAsciiModelTakenIntoUtf16GoesOnAsItWas) {
    using Utf16 = parvix::toolkit::TextModel<char16_t>;
    // In ASCII a character is one unit in both encodings, which is why the offsets and the limit
    // can be compared further down without conversion.
    const std::string alphabet = "ab1 \t";
    const unsigned seed = 20270105u;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    auto pick = [&](std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
    };
    // Widens unit by unit, which is right for ASCII alone.
    const auto utf16 = [](const std::string& ascii) {
        return std::u16string(ascii.begin(), ascii.end());
    };
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const Habits habits = round % 2 == 0 ? on_windows : on_linux;
        Utf8 ascii(habits);
        std::string start;
        for (std::size_t n = pick(10); n > 0; --n)
            start += alphabet[pick(alphabet.size())];
        const auto lent = std::make_shared<const std::string>(start);
        if (pick(2) == 0) {
            ascii.lend(lent);
        } else {
            ascii.put(start);
        }
        // About a third of the rounds get a limit of 0 to 15. The start has up to 9 characters, so
        // the limit may be below what the text already holds.
        if (pick(3) == 0) ascii.set_limit(pick(16));
        Utf16 taken(habits);
        // From 0 to 19 of 30 steps, so the text may be taken before any edit, and at least 11
        // steps run on both models afterwards.
        const int taken_at = static_cast<int>(pick(20));
        for (int step = 0; step < 30; ++step) {
            // Taken before this step's edit, so that the very first edit already runs on both.
            if (step == taken_at) taken.take_ascii(ascii);
            const bool both = step >= taken_at;
            const bool extend = pick(2) == 1;
            const std::size_t what = pick(7);
            // Draws its random numbers while it runs, some of them bounded by the size of the
            // model. Replaying the generator therefore gives equal choices only as long as the two
            // models hold texts of equal size.
            const auto edit = [&](auto& m) {
                switch (what) {
                case 0:
                    return m.move_caret(m.previous_character(m.caret()), extend);
                case 1:
                    return m.move_caret(m.next_word(m.caret()), extend);
                case 2:
                    return m.select(pick(m.size() + 1), pick(m.size() + 1));
                case 3:
                    return m.erase_to(m.previous_character(m.caret()));
                case 4:
                    return m.erase_to(m.next_word(m.caret()));
                case 5:
                    return m.undo();
                default: {
                    using Unit = typename std::decay_t<decltype(m)>::String::value_type;
                    const auto c = static_cast<Unit>(alphabet[pick(alphabet.size())]);
                    // One or two copies of the character, so insertions of more than one unit are
                    // tried as well.
                    return m.replace_selection(std::basic_string<Unit>(1 + pick(2), c));
                }
                }
            };
            // The same random choices for both: the state of the generator is replayed.
            const std::mt19937 before = random;
            edit(ascii);
            if (!both) continue;
            // Puts the generator back to where it stood before the first run. The second run makes
            // the same draws and leaves it at the same place for the next step.
            random = before;
            edit(taken);
            ASSERT_EQ(taken.text(), utf16(ascii.text())) << "step " << step;
            ASSERT_EQ(taken.caret(), ascii.caret());
            ASSERT_EQ(taken.anchor(), ascii.anchor());
            ASSERT_EQ(taken.limit(), ascii.limit());
            // Equal answers here show that the undo record came over too; the undo steps then
            // compare what it restores.
            ASSERT_EQ(taken.can_undo(), ascii.can_undo());
        }
        // Checked after the edits of both models, so a write through either one into the lent text
        // would show.
        EXPECT_EQ(*lent, start);
    }
}

} // namespace

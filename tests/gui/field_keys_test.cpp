// What the keys, the mouse and the context menu do in an entry field: one table, run on the
// real Bits field of the main window. Each row puts a text in with a selection, acts as a user
// does, and reads back the text and the selection.
//
// A text with its selection is written with '|' at the caret and '^' at the anchor, the end
// that stays when Shift moves the caret; without '^' nothing is selected.
#include "tests/gui/scenario.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace scenario;
namespace inspect = parvix::toolkit::inspect;
using inspect::Key;

struct Marked {
    std::string text;
    inspect::Selection selection;
};

Marked unmarked(std::string_view marked) {
    Marked result;
    std::optional<std::size_t> anchor;
    for (const char c : marked) {
        if (c == '|') {
            result.selection.caret = result.text.size();
        } else if (c == '^') {
            anchor = result.text.size();
        } else {
            result.text += c;
        }
    }
    result.selection.anchor = anchor.value_or(result.selection.caret);
    return result;
}

std::string marked(std::string text, inspect::Selection selection) {
    const std::size_t caret = std::min(selection.caret, text.size());
    const std::size_t anchor = std::min(selection.anchor, text.size());
    if (anchor > caret) text.insert(anchor, "^");
    text.insert(caret, "|");
    if (anchor < caret) text.insert(anchor, "^");
    return text;
}

// One thing the user does.
struct Step {
    enum class What { key, typing, double_click, menu } what = What::key;
    Key key = Key::left;
    unsigned modifiers = inspect::no_modifiers;
    std::string text;   // typed, or the menu item chosen
    std::size_t at = 0; // double click: the byte where the character clicked starts
};

Step press(Key key, unsigned modifiers = inspect::no_modifiers) {
    return {Step::What::key, key, modifiers, {}, 0};
}
Step shift(Key key) {
    return press(key, inspect::shift);
}
Step ctrl(Key key) {
    return press(key, inspect::control);
}
Step typing(std::string text) {
    return {Step::What::typing, Key::left, 0, std::move(text), 0};
}
Step double_click(std::size_t at) {
    return {Step::What::double_click, Key::left, 0, {}, at};
}
Step menu(std::string item) {
    return {Step::What::menu, Key::left, 0, std::move(item), 0};
}

void perform(parvix::toolkit::Control& field, const Step& step) {
    switch (step.what) {
    case Step::What::key:
        return inspect::press_key(*main_window().root, step.key, step.modifiers);
    case Step::What::typing:
        return inspect::key_in(field, step.text);
    case Step::What::double_click:
        return inspect::double_click(field, step.at);
    case Step::What::menu:
        return inspect::open_context_menu(field, [item = step.text] { inspect::choose(item); });
    }
}

struct Row {
    std::string start;
    std::vector<Step> steps;
    std::string expected;
    // Where the two desktops' fields differ: on Linux words end where their letters do (on
    // Windows the white space after a word goes with it), and an undone change comes back
    // unselected.
    std::optional<std::string> expected_on_linux = std::nullopt;
};

#ifdef _WIN32
constexpr bool on_linux = false;
#else
constexpr bool on_linux = true;
#endif

const std::vector<Row>& key_table() {
    static const std::vector<Row> rows = {
        // The caret, one character at a time
        {"ab|c", {press(Key::left)}, "a|bc"},
        {"ab|c", {press(Key::right), press(Key::right)}, "abc|"},
        {"|abc", {press(Key::left)}, "|abc"},
        {"a|bc", {press(Key::home)}, "|abc"},
        {"a|bc", {press(Key::end)}, "abc|"},
        // Selecting with Shift, and what an unshifted key does to a selection
        {"a|bcd", {shift(Key::right), shift(Key::right)}, "a^bc|d"},
        {"abc|d", {shift(Key::left), shift(Key::left)}, "a|bc^d"},
        {"a^bc|d", {shift(Key::left), shift(Key::left), shift(Key::left)}, "|a^bcd"},
        {"ab|cd", {shift(Key::home)}, "|ab^cd"},
        {"ab|cd", {shift(Key::end)}, "ab^cd|"},
        {"a^bc|d", {press(Key::left)}, "ab|cd"},
        {"a^bc|d", {press(Key::right)}, "abcd|"},
        {"a|bc^d", {press(Key::right)}, "ab|cd"},
        {"ab|cd", {ctrl(Key::a)}, "^abcd|", "|abcd^"},
        // Deleting
        {"ab|c", {press(Key::backspace)}, "a|c"},
        {"ab|c", {press(Key::delete_)}, "ab|"},
        {"|abc", {press(Key::backspace)}, "|abc"},
        {"abc|", {press(Key::delete_)}, "abc|"},
        {"a^bc|d", {press(Key::backspace)}, "a|d"},
        {"a|bc^d", {press(Key::delete_)}, "a|d"},
        {"a^bc|d", {typing("xy")}, "axy|d"},
        // Words
        {"|one two  three", {ctrl(Key::right)}, "one |two  three", "one| two  three"},
        {"one |two  three", {ctrl(Key::right)}, "one two  |three", "one two|  three"},
        {"one two  thr|ee", {ctrl(Key::left)}, "one two  |three"},
        {"one two  |three", {ctrl(Key::left)}, "one |two  three"},
        {"|one two",
         {press(Key::right, inspect::shift | inspect::control)},
         "^one |two",
         "^one| two"},
        {"one tw|o", {ctrl(Key::backspace)}, "one |o"},
        {"one |two", {ctrl(Key::backspace)}, "|two"},
        {"o|ne two", {ctrl(Key::delete_)}, "o|two", "o| two"},
        // The clipboard's keys
        {"a^bc|d", {ctrl(Key::c), press(Key::end), ctrl(Key::v)}, "abcdbc|"},
        {"a^bc|d", {ctrl(Key::x)}, "a|d"},
        {"a^bc|d", {ctrl(Key::x), press(Key::end), ctrl(Key::v)}, "adbc|"},
        {"a^bc|d",
         {press(Key::insert, inspect::control), press(Key::home), shift(Key::insert)},
         "bc|abcd"},
        {"a^bc|d", {shift(Key::delete_), press(Key::end), shift(Key::insert)}, "adbc|"},
        // Text that is not ASCII: two bytes, three bytes, and four (two UTF-16 units)
        {"caf|é", {press(Key::right)}, "café|"},
        {"café|", {press(Key::left), press(Key::left)}, "ca|fé"},
        {"café|", {press(Key::backspace)}, "caf|"},
        {"5|€", {press(Key::delete_)}, "5|"},
        {"5€|", {shift(Key::left)}, "5|€^"},
        {"a😀|b", {press(Key::left)}, "a|😀b"},
        {"a|😀b", {press(Key::right)}, "a😀|b"},
        {"a😀|b", {press(Key::backspace)}, "a|b"},
        {"a|😀b", {press(Key::delete_)}, "a|b"},
        {"a😀|b", {shift(Key::left)}, "a|😀^b"},
        {"a|b", {typing("😀é")}, "a😀é|b"},
        {"^é😀|", {ctrl(Key::c), press(Key::end), ctrl(Key::v)}, "é😀é😀|"},
        // Undo takes back the last change, and a second undo puts it back
        {"xy|", {typing("abc"), ctrl(Key::z)}, "xy|"},
        {"xy|", {typing("abc"), ctrl(Key::z), ctrl(Key::z)}, "xy^abc|", "xyabc|"},
        {"hello|",
         {press(Key::backspace), press(Key::backspace), press(Key::backspace), ctrl(Key::z)},
         "he^llo|",
         "hello|"},
        {"h^ell|o", {typing("XY"), ctrl(Key::z)}, "h^ell|o", "hell|o"},
        {"a^bc|d", {ctrl(Key::x), ctrl(Key::z)}, "a^bc|d", "abc|d"},
        {"a😀|b", {press(Key::backspace), ctrl(Key::z)}, "a^😀|b", "a😀|b"},
        // The mouse: a double click selects a word
        {"|one two  three", {double_click(5)}, "one ^two  |three", "one ^two|  three"},
        {"|one two  three", {double_click(0)}, "^one |two  three", "^one| two  three"},
        // The context menu's commands
        {"a^bc|d", {menu("Cut")}, "a|d"},
        {"a^bc|d", {menu("Copy"), press(Key::end), menu("Paste")}, "abcdbc|"},
        {"a^bc|d", {menu("Cut"), press(Key::home), menu("Paste")}, "bc|ad"},
        {"a^bc|d", {menu("Delete")}, "a|d"},
        {"ab|cd", {menu("Select All")}, "^abcd|"},
        {"ab|", {typing("cd"), menu("Undo")}, "ab|"},
        {"a^😀|b", {menu("Cut"), press(Key::end), menu("Paste")}, "ab😀|"},
    };
    return rows;
}

TEST_F(Gui, FieldKeysMouseAndMenuEditAsTheDesktopsFieldsDo) {
    run_with_main_window([] {
        parvix::toolkit::Control& field = *main_window().BitsTextbox;
        for (const Row& row : key_table()) {
            const std::string& expected =
                on_linux && row.expected_on_linux ? *row.expected_on_linux : row.expected;
            SCOPED_TRACE("from \"" + row.start + "\", expecting \"" + expected + "\"");
            const Marked start = unmarked(row.start);
            parvix::toolkit::put_text(field, start.text);
            inspect::select(field, start.selection);
            const std::string before =
                marked(parvix::toolkit::text_of(field), inspect::selection(field));
            EXPECT_EQ(before, row.start);
            if (before != row.start) continue; // the row cannot start where it means to
            for (const Step& step : row.steps)
                perform(field, step);
            EXPECT_EQ(marked(parvix::toolkit::text_of(field), inspect::selection(field)), expected);
        }
        close_all_windows();
    });
}

// The context menu's items, each enabled only where it can act, as the system's own text
// fields enable them. Text is on the clipboard in every row.
TEST_F(Gui, FieldContextMenuEnablesWhatCanAct) {
    struct MenuRow {
        std::string start;
        std::vector<Step> before;
        std::vector<std::string> enabled;
    };
    const std::vector<MenuRow> rows = {
        {"ab|cd", {}, {"Paste", "Select All"}},
        {"a^bc|d", {}, {"Cut", "Copy", "Paste", "Delete", "Select All"}},
        {"^abcd|", {}, {"Cut", "Copy", "Paste", "Delete"}},
        {"|", {}, {"Paste"}},
        {"ab|", {typing("c")}, {"Undo", "Paste", "Select All"}},
    };
    const std::vector<std::string> items = {"Undo", "Cut", "Copy", "Paste", "Delete", "Select All"};
    run_with_main_window([&] {
        parvix::toolkit::Control& field = *main_window().BitsTextbox;
        parvix::toolkit::put_text(field, "on the clipboard");
        inspect::select(field, {0, 2});
        inspect::press_key(*main_window().root, Key::c, inspect::control);
        for (const MenuRow& row : rows) {
            SCOPED_TRACE("in \"" + row.start + "\"");
            const Marked start = unmarked(row.start);
            parvix::toolkit::put_text(field, start.text);
            inspect::select(field, start.selection);
            for (const Step& step : row.before)
                perform(field, step);
            std::vector<inspect::MenuItem> expected;
            for (const std::string& item : items) {
                const bool enabled =
                    std::find(row.enabled.begin(), row.enabled.end(), item) != row.enabled.end();
                expected.push_back({item, enabled});
            }
            const std::string before =
                marked(parvix::toolkit::text_of(field), inspect::selection(field));
            std::vector<inspect::MenuItem> shown;
            inspect::open_context_menu(field, [&] {
                shown = inspect::context_menu();
                inspect::dismiss_context_menu();
            });
            EXPECT_EQ(shown, expected);
            EXPECT_FALSE(inspect::context_menu_open());
            EXPECT_EQ(marked(parvix::toolkit::text_of(field), inspect::selection(field)),
                      before); // dismissed: nothing done
        }
        close_all_windows();
    });
}

// The keyboard opens the menu too: the Menu key, and Shift+F10.
TEST_F(Gui, FieldContextMenuOpensFromTheKeyboard) {
    run_with_main_window([] {
        parvix::toolkit::Control& field = *main_window().BitsTextbox;
        for (const unsigned modifiers :
             {unsigned{inspect::no_modifiers}, unsigned{inspect::shift}}) {
            const Key key = modifiers == inspect::shift ? Key::f10 : Key::menu;
            SCOPED_TRACE(key == Key::f10 ? "Shift+F10" : "Menu");
            parvix::toolkit::put_text(field, "12");
            inspect::select(field, {0, 2});
            bool seen = false;
            inspect::later([&] {
                seen = inspect::context_menu_open();
                inspect::dismiss_context_menu();
            });
            inspect::press_key(*main_window().root, key, modifiers);
            EXPECT_TRUE(seen);
            EXPECT_FALSE(inspect::context_menu_open());
            EXPECT_EQ(parvix::toolkit::text_of(field), "12");
        }
        close_all_windows();
    });
}

} // namespace

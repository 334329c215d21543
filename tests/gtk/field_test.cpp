// The GTK entry field on its own, in a real window on the X server of DISPLAY: what the tests of
// the whole program do not reach through the toolkit's interface. The input method's pre-edit
// text and commits, the accessible object that screen readers read and edit through, and a
// text of ten million digits.
#include "toolkit/gtk/field.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace gtk = parvix::toolkit::gtk;

void settle() {
    while (gtk_events_pending() != FALSE)
        gtk_main_iteration_do(FALSE);
}

class GtkField : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The input method that GTK itself has: Ctrl+Shift+U and a code point in hexadecimal.
        g_setenv("GTK_IM_MODULE", "gtk-im-context-simple", TRUE);
        ASSERT_NE(gtk_init_check(nullptr, nullptr), FALSE) << "no display in DISPLAY";
    }

    void SetUp() override {
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        label = gtk_label_new("Bits");
        field = gtk::new_field({.caption = "Bits"});
        gtk_container_add(GTK_CONTAINER(box), label);
        gtk_container_add(GTK_CONTAINER(box), field);
        gtk_container_add(GTK_CONTAINER(window), box);
        gtk_widget_show_all(window);
        gtk_widget_grab_focus(field);
        gtk_window_present(GTK_WINDOW(window));
        settle();
    }

    void TearDown() override {
        gtk_widget_destroy(window);
        settle();
    }

    // A key as the X server would deliver it to the field, pressed and released.
    void key(guint keyval, guint modifiers = 0) const {
        for (const GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
            GdkEvent* event = gdk_event_new(type);
            event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(field)));
            event->key.send_event = TRUE;
            event->key.time = GDK_CURRENT_TIME;
            event->key.keyval = keyval;
            event->key.state = modifiers;
            GdkKeymapKey* keys = nullptr;
            gint count = 0;
            GdkKeymap* keymap = gdk_keymap_get_for_display(gtk_widget_get_display(field));
            if (gdk_keymap_get_entries_for_keyval(keymap, keyval, &keys, &count) != FALSE &&
                count > 0) {
                event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
                event->key.group = static_cast<guint8>(keys[0].group);
            }
            g_free(keys);
            GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(field));
            gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
            gtk_widget_event(field, event);
            gdk_event_free(event);
        }
        settle();
    }

    AtkObject* accessible() const { return gtk_widget_get_accessible(field); }

    GtkWidget* window = nullptr;
    GtkWidget* label = nullptr;
    GtkWidget* field = nullptr;
};

// GTK's own input method: Ctrl+Shift+U starts a code point, whose hexadecimal digits show in
// the field as pre-edit text while the field's own text stays as it was; space puts in the
// character.
TEST_F(GtkField, InputMethodShowsPreEditTextInPlaceAndCommitsTheCharacter) {
    gtk::put_field_text(field, "12");
    gtk::select_in_field(field, {2, 2});
    const guint control = GDK_CONTROL_MASK;
    const guint shift = GDK_SHIFT_MASK;
    key(GDK_KEY_U, control | shift);
    key(GDK_KEY_Shift_L, control | shift); // the modifiers let go of, as a typist does
    key(GDK_KEY_Control_L, control);
    for (const guint digit :
         {guint{GDK_KEY_f}, guint{GDK_KEY_f}, guint{GDK_KEY_1}, guint{GDK_KEY_1}})
        key(digit);
    EXPECT_EQ(gtk::field_text(field), "12");
    const std::string shown = gtk::field_shown_text(field);
    EXPECT_NE(shown.find("ff11"), std::string::npos) << shown;
    EXPECT_EQ(shown.rfind("12", 0), 0u) << "the pre-edit text stands at the caret: " << shown;
    key(GDK_KEY_space);
    EXPECT_EQ(gtk::field_text(field), "12\xEF\xBC\x91"); // 12１
    EXPECT_EQ(gtk::field_shown_text(field), "12\xEF\xBC\x91");
    const gtk::FieldSelection after = gtk::field_selection(field);
    EXPECT_EQ(after.caret, 5u);
    EXPECT_EQ(after.anchor, 5u);
    key(GDK_KEY_z, GDK_CONTROL_MASK);
    EXPECT_EQ(gtk::field_text(field), "12") << "a commit is undone as typing is";
}

// What a screen reader sees: a text named after its label, whose text, caret and selection
// count characters, not bytes.
TEST_F(GtkField, ScreenReadersReadTheTextNamedAfterTheLabel) {
    gtk::set_field_label(field, label);
    AtkObject* object = accessible();
    EXPECT_EQ(atk_object_get_role(object), ATK_ROLE_TEXT);
    EXPECT_STREQ(atk_object_get_name(object), "Bits");
    AtkRelationSet* relations = atk_object_ref_relation_set(object);
    AtkRelation* labelled_by =
        atk_relation_set_get_relation_by_type(relations, ATK_RELATION_LABELLED_BY);
    ASSERT_NE(labelled_by, nullptr);
    GPtrArray* targets = atk_relation_get_target(labelled_by);
    ASSERT_EQ(targets->len, 1u);
    EXPECT_EQ(g_ptr_array_index(targets, 0), gtk_widget_get_accessible(label));
    g_object_unref(relations);
    AtkStateSet* states = atk_object_ref_state_set(object);
    EXPECT_NE(atk_state_set_contains_state(states, ATK_STATE_EDITABLE), FALSE);
    EXPECT_NE(atk_state_set_contains_state(states, ATK_STATE_SINGLE_LINE), FALSE);
    g_object_unref(states);

    ASSERT_TRUE(ATK_IS_TEXT(object));
    AtkText* text = ATK_TEXT(object);
    gtk::put_field_text(field, "\xEF\xBC\x91,024 bytes"); // １,024 bytes
    EXPECT_EQ(atk_text_get_character_count(text), 11);
    gchar* whole = atk_text_get_text(text, 0, -1);
    EXPECT_STREQ(whole, "\xEF\xBC\x91,024 bytes");
    g_free(whole);
    gchar* part = atk_text_get_text(text, 1, 5);
    EXPECT_STREQ(part, ",024");
    g_free(part);
    EXPECT_EQ(atk_text_get_character_at_offset(text, 0), gunichar{0xFF11});

    gtk::select_in_field(field, {3, 6}); // after "１", before "24"... in bytes: ",02"
    EXPECT_EQ(atk_text_get_caret_offset(text), 4);
    EXPECT_EQ(atk_text_get_n_selections(text), 1);
    gint start = 0;
    gint end = 0;
    gchar* selected = atk_text_get_selection(text, 0, &start, &end);
    EXPECT_STREQ(selected, ",02");
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 4);
    g_free(selected);
    gchar* word = atk_text_get_string_at_offset(text, 8, ATK_TEXT_GRANULARITY_WORD, &start, &end);
    EXPECT_STREQ(word, "bytes");
    EXPECT_EQ(start, 6);
    EXPECT_EQ(end, 11);
    g_free(word);

    EXPECT_NE(atk_text_set_caret_offset(text, 1), FALSE);
    EXPECT_EQ(gtk::field_selection(field).caret, 3u);
}

// A screen reader edits as typing would: one line of valid text goes in, and Ctrl+Z takes it
// back.
TEST_F(GtkField, ScreenReadersEditTheTextAsTypingWould) {
    AtkObject* object = accessible();
    ASSERT_TRUE(ATK_IS_EDITABLE_TEXT(object));
    AtkEditableText* editable = ATK_EDITABLE_TEXT(object);
    gtk::put_field_text(field, "1024");
    gint position = 1;
    atk_editable_text_insert_text(editable, ",", 1, &position);
    EXPECT_EQ(gtk::field_text(field), "1,024");
    EXPECT_EQ(position, 2);
    position = 0;
    atk_editable_text_insert_text(editable, "\xEF\xBC\x91\nignored", -1, &position);
    EXPECT_EQ(gtk::field_text(field), "\xEF\xBC\x91"
                                      "1,024")
        << "one line only";
    EXPECT_EQ(position, 1);
    key(GDK_KEY_z, GDK_CONTROL_MASK);
    EXPECT_EQ(gtk::field_text(field), "1,024");
    atk_editable_text_delete_text(editable, 1, 2);
    EXPECT_EQ(gtk::field_text(field), "1024");
    atk_editable_text_set_text_contents(editable, "8192");
    EXPECT_EQ(gtk::field_text(field), "8192");
    key(GDK_KEY_z, GDK_CONTROL_MASK);
    EXPECT_EQ(gtk::field_text(field), "1024");
}

// Ten million digits: put in, shown from the start, the caret taken to the end, where a key
// types; only what shows is ever laid out.
TEST_F(GtkField, TenMillionDigitsScrollAndEditAtTheirEnd) {
    std::string digits(10'000'000, '0');
    for (std::size_t i = 0; i < digits.size(); ++i)
        digits[i] = static_cast<char>('0' + (i * 7 + i / 13) % 10);
    gtk::put_field_text(field, digits);
    const int width = gtk_widget_get_allocated_width(field);
    std::string shown = gtk::field_shown_text(field);
    EXPECT_LT(shown.size(), 1000u);
    EXPECT_EQ(digits.rfind(shown, 0), 0u) << "the text is shown from its start";

    key(GDK_KEY_End);
    EXPECT_EQ(gtk::field_selection(field).caret, digits.size());
    shown = gtk::field_shown_text(field);
    EXPECT_LT(shown.size(), 1000u);
    EXPECT_EQ(digits.substr(digits.size() - shown.size()), shown) << "the end shows";
    const int caret_x = gtk::field_x_of(field, digits.size());
    EXPECT_GT(caret_x, width / 2);
    EXPECT_LT(caret_x, width);

    key(GDK_KEY_7);
    EXPECT_EQ(gtk::field_text(field).size(), digits.size() + 1);
    EXPECT_EQ(gtk::field_text(field).back(), '7');
    EXPECT_EQ(gtk::field_shown_text(field).back(), '7');
    EXPECT_LT(gtk::field_x_of(field, digits.size() + 1), width);

    key(GDK_KEY_Home, GDK_SHIFT_MASK);
    key(GDK_KEY_BackSpace);
    EXPECT_EQ(gtk::field_text(field), "");
    key(GDK_KEY_z, GDK_CONTROL_MASK);
    EXPECT_EQ(gtk::field_text(field), digits + "7");
}

// The context menu from the keyboard: the desktops' items, each enabled where it can act, and
// a chosen item acts on the field.
TEST_F(GtkField, ContextMenuOffersWhatCanActAndDoesIt) {
    gtk::put_field_text(field, "abcd");
    gtk::select_in_field(field, {1, 3});
    key(GDK_KEY_Menu);
    GtkWidget* menu = gtk::open_field_menu();
    ASSERT_NE(menu, nullptr);
    std::vector<std::pair<std::string, bool>> items;
    GtkWidget* select_all = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* child = children; child != nullptr; child = child->next) {
        auto* item = static_cast<GtkWidget*>(child->data);
        if (GTK_IS_SEPARATOR_MENU_ITEM(item)) continue;
        const std::string text = gtk_menu_item_get_label(GTK_MENU_ITEM(item));
        items.emplace_back(text, gtk_widget_get_sensitive(item) != FALSE);
        if (text == "Select _All") select_all = item;
    }
    g_list_free(children);
    const std::vector<std::pair<std::string, bool>> expected = {
        {"_Undo", false},  {"Cu_t", true},    {"_Copy", true},
        {"_Paste", false}, {"_Delete", true}, {"Select _All", true}};
    // Paste is enabled where the clipboard holds text; another test may have left some.
    ASSERT_EQ(items.size(), expected.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].first, expected[i].first);
        if (expected[i].first != "_Paste") {
            EXPECT_EQ(items[i].second, expected[i].second) << items[i].first;
        }
    }
    ASSERT_NE(select_all, nullptr);
    gtk_menu_shell_activate_item(GTK_MENU_SHELL(menu), select_all, TRUE);
    settle();
    EXPECT_EQ(gtk::open_field_menu(), nullptr);
    const gtk::FieldSelection selection = gtk::field_selection(field);
    EXPECT_EQ(std::min(selection.anchor, selection.caret), 0u);
    EXPECT_EQ(std::max(selection.anchor, selection.caret), 4u);
}

// What screen readers hear when the program puts a text in: the text that goes, while the field
// still holds it, then the one that comes, each with its count of characters.
struct Told {
    std::string signal;
    gint at = 0;
    gint count = 0;
    std::string text;
    std::string field_then; // what the field held when it was told
    bool operator==(const Told&) const = default;
};

struct Listener {
    GtkWidget* field = nullptr;
    std::vector<Told> told;
};

void on_told(const char* signal, gint at, gint count, const gchar* text, Listener& listener) {
    listener.told.push_back({signal, at, count, text, gtk::field_text(listener.field)});
}

// Texts the program puts in or lends, valid or not: a NUL or a byte past ASCII in the first eight
// bytes, in a later eight, and in the few after the last eight.
TEST_F(GtkField, PutTextsEnterValidAndScreenReadersHearWhatWentAndWhatCame) {
    struct Case {
        std::string put;
        std::string held;
        gint characters;
    };
    const Case cases[] = {
        {"7", "7", 1},
        {"1234567890123456789", "1234567890123456789", 19},
        {std::string("123\0"
                     "45678901",
                     12),
         "123", 3},
        {std::string("1234567890\0"
                     "12345",
                     16),
         "1234567890", 10},
        {std::string("12345678901234567\0", 18), "12345678901234567", 17},
        {"1234567890\xFF"
         "12345",
         "1234567890\xEF\xBF\xBD"
         "12345",
         16},
        {"12345678901234567\xEF\xBC\x91", "12345678901234567\xEF\xBC\x91", 18},
        {"\xEF\xBC\x91\xEF\xBC\x92", "\xEF\xBC\x91\xEF\xBC\x92", 2},
        {"", "", 0},
        {"8", "8", 1},
    };
    Listener listener{field, {}};
    AtkObject* object = accessible();
    g_signal_connect(object, "text-remove",
                     G_CALLBACK(+[](AtkText*, gint at, gint count, gchar* text, gpointer data) {
                         on_told("text-remove", at, count, text, *static_cast<Listener*>(data));
                     }),
                     &listener);
    g_signal_connect(object, "text-insert",
                     G_CALLBACK(+[](AtkText*, gint at, gint count, gchar* text, gpointer data) {
                         on_told("text-insert", at, count, text, *static_cast<Listener*>(data));
                     }),
                     &listener);
    std::string held;
    gint characters = 0;
    for (const bool lend : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE((lend ? "lent: " : "put: ") + c.held);
            listener.told.clear();
            if (lend) {
                gtk::lend_field_text(field, std::make_shared<const std::string>(c.put));
            } else {
                gtk::put_field_text(field, c.put);
            }
            EXPECT_EQ(gtk::field_text(field), c.held);
            EXPECT_EQ(atk_text_get_character_count(ATK_TEXT(object)), c.characters);
            std::vector<Told> expected;
            if (characters > 0) expected.push_back({"text-remove", 0, characters, held, held});
            if (c.characters > 0)
                expected.push_back({"text-insert", 0, c.characters, c.held, c.held});
            EXPECT_EQ(listener.told, expected);
            held = c.held;
            characters = c.characters;
        }
    }
    g_signal_handlers_disconnect_by_data(object, &listener);

    // The field reads a lent text where it lies, checked or vouched for as ASCII; typing into
    // it changes the field's text, not the one lent.
    for (const bool known_ascii : {false, true}) {
        SCOPED_TRACE(known_ascii ? "vouched for" : "checked");
        const auto lent = std::make_shared<const std::string>("1024");
        gtk::lend_field_text(field, lent, known_ascii);
        EXPECT_EQ(gtk::field_text_in_place(field).data(), lent->data());
        gtk::key_in_field(field, "5");
        EXPECT_EQ(gtk::field_text(field), "51024");
        EXPECT_EQ(gtk::field_text_in_place(field), "51024");
        EXPECT_EQ(*lent, "1024");
        key(GDK_KEY_z, GDK_CONTROL_MASK);
        EXPECT_EQ(gtk::field_text(field), "1024");
    }
}

// What screen readers hear when the user edits: the text that went, as it was, and the text
// that came, at their character offsets. A removal told by text-changed alone would leave the
// accessibility bridge to copy the removed text out of the field after it went; what is heard
// from it is taken here as the bridge takes it.
struct Heard {
    std::string what; // "removed" or "inserted"
    gint at = 0;
    std::string text;
    bool operator==(const Heard&) const = default;
};

void PrintTo(const Heard& heard, std::ostream* out) {
    *out << heard.what << " at " << heard.at << ": \"" << heard.text << '"';
}

void on_heard(AtkText* text, const char* what, gint at, gint count, const gchar* told,
              std::vector<Heard>& heard) {
    if (told != nullptr) {
        heard.push_back({what, at, told});
        return;
    }
    gchar* copied = atk_text_get_text(text, at, at + count);
    heard.push_back({what, at, copied});
    g_free(copied);
}

TEST_F(GtkField, EditsTellScreenReadersTheTextThatWentAndTheTextThatCame) {
    const std::string one = "\xEF\xBC\x91", two = "\xEF\xBC\x92", three = "\xEF\xBC\x93";
    struct Case {
        const char* edit;
        std::string put;
        gtk::FieldSelection selection;
        std::vector<std::pair<guint, guint>> before; // keys, unheard
        std::vector<std::pair<guint, guint>> keys;
        std::vector<Heard> heard;
    };
    const guint ctrl = GDK_CONTROL_MASK;
    const Case cases[] = {
        {"typing over a selection",
         "1024",
         {1, 3},
         {},
         {{GDK_KEY_9, 0}},
         {{"removed", 1, "02"}, {"inserted", 1, "9"}}},
        {"Backspace twice",
         "1024",
         {4, 4},
         {},
         {{GDK_KEY_BackSpace, 0}, {GDK_KEY_BackSpace, 0}},
         {{"removed", 3, "4"}, {"removed", 2, "2"}}},
        {"Delete twice",
         "1024",
         {0, 0},
         {},
         {{GDK_KEY_Delete, 0}, {GDK_KEY_Delete, 0}},
         {{"removed", 0, "1"}, {"removed", 0, "0"}}},
        {"Delete of a selection of full-width digits",
         one + two + three,
         {3, 6},
         {},
         {{GDK_KEY_Delete, 0}},
         {{"removed", 1, two}}},
        {"Backspace after full-width digits",
         one + two,
         {6, 6},
         {},
         {{GDK_KEY_BackSpace, 0}},
         {{"removed", 1, two}}},
        {"Ctrl+Backspace",
         "12 345",
         {6, 6},
         {},
         {{GDK_KEY_BackSpace, ctrl}},
         {{"removed", 3, "345"}}},
        {"Ctrl+Delete", "12 345", {0, 0}, {}, {{GDK_KEY_Delete, ctrl}}, {{"removed", 0, "12"}}},
        {"cut", "1024", {0, 2}, {}, {{GDK_KEY_x, ctrl}}, {{"removed", 0, "10"}}},
        {"paste over a selection",
         "8 KB",
         {0, 1},
         {{GDK_KEY_c, ctrl},
          {GDK_KEY_End, 0},
          {GDK_KEY_Left, GDK_SHIFT_MASK},
          {GDK_KEY_Left, GDK_SHIFT_MASK}},
         {{GDK_KEY_v, ctrl}},
         {{"removed", 2, "KB"}, {"inserted", 2, "8"}}},
        {"undo of typing over everything",
         "1024",
         {0, 4},
         {{GDK_KEY_7, 0}},
         {{GDK_KEY_z, ctrl}},
         {{"removed", 0, "7"}, {"inserted", 0, "1024"}}},
        {"undo of the undo",
         "1024",
         {0, 4},
         {{GDK_KEY_7, 0}, {GDK_KEY_z, ctrl}},
         {{GDK_KEY_z, ctrl}},
         {{"removed", 0, "1024"}, {"inserted", 0, "7"}}},
        {"undo of Backspaces",
         "1024",
         {4, 4},
         {{GDK_KEY_BackSpace, 0}, {GDK_KEY_BackSpace, 0}},
         {{GDK_KEY_z, ctrl}},
         {{"inserted", 2, "24"}}},
    };
    std::vector<Heard> heard;
    AtkObject* object = accessible();
    g_signal_connect(object, "text-remove",
                     G_CALLBACK(+[](AtkText* text, gint at, gint count, gchar* s, gpointer data) {
                         on_heard(text, "removed", at, count, s,
                                  *static_cast<std::vector<Heard>*>(data));
                     }),
                     &heard);
    g_signal_connect(object, "text-insert",
                     G_CALLBACK(+[](AtkText* text, gint at, gint count, gchar* s, gpointer data) {
                         on_heard(text, "inserted", at, count, s,
                                  *static_cast<std::vector<Heard>*>(data));
                     }),
                     &heard);
    g_signal_connect(object, "text-changed::delete",
                     G_CALLBACK(+[](AtkText* text, gint at, gint count, gpointer data) {
                         on_heard(text, "removed", at, count, nullptr,
                                  *static_cast<std::vector<Heard>*>(data));
                     }),
                     &heard);
    g_signal_connect(object, "text-changed::insert",
                     G_CALLBACK(+[](AtkText* text, gint at, gint count, gpointer data) {
                         on_heard(text, "inserted", at, count, nullptr,
                                  *static_cast<std::vector<Heard>*>(data));
                     }),
                     &heard);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        gtk::put_field_text(field, c.put);
        gtk::select_in_field(field, c.selection);
        for (const auto& [keyval, modifiers] : c.before)
            key(keyval, modifiers);
        heard.clear();
        for (const auto& [keyval, modifiers] : c.keys)
            key(keyval, modifiers);
        EXPECT_EQ(heard, c.heard);
    }
    g_signal_handlers_disconnect_by_data(object, &heard);
}

// What enters a field is valid UTF-8 of one line: bytes that begin no character become U+FFFD,
// a paste keeps its first line, and the text ends at a NUL.
TEST_F(GtkField, OnlyValidTextOfOneLineEnters) {
    gtk::put_field_text(field, "1\xFF"
                               "2\xE2\x82");
    EXPECT_EQ(gtk::field_text(field), "1\xEF\xBF\xBD"
                                      "2\xEF\xBF\xBD\xEF\xBF\xBD");
    GtkClipboard* clipboard = gtk_widget_get_clipboard(field, GDK_SELECTION_CLIPBOARD);
    gtk_clipboard_set_text(clipboard, "34\r\n56", -1);
    settle();
    gtk::put_field_text(field, "12");
    gtk::select_in_field(field, {2, 2});
    key(GDK_KEY_v, GDK_CONTROL_MASK);
    EXPECT_EQ(gtk::field_text(field), "1234");
    key(GDK_KEY_Insert, GDK_SHIFT_MASK);
    EXPECT_EQ(gtk::field_text(field), "123434");
    gtk::key_in_field(field, std::string("7\0"
                                         "8",
                                         3));
    EXPECT_EQ(gtk::field_text(field), "1234347");

    // Bytes that another program offers as UTF-8 but are not: each stray one becomes U+FFFD.
    static const std::string offered = "9\xFF"
                                       "0";
    const GtkTargetEntry utf8{const_cast<gchar*>("UTF8_STRING"), 0, 0};
    gtk_clipboard_set_with_data(
        clipboard, &utf8, 1,
        [](GtkClipboard*, GtkSelectionData* data, guint, gpointer) {
            gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8,
                                   reinterpret_cast<const guchar*>(offered.data()),
                                   static_cast<gint>(offered.size()));
        },
        nullptr, nullptr);
    gtk::empty_field(field);
    key(GDK_KEY_v, GDK_CONTROL_MASK);
    EXPECT_EQ(gtk::field_text(field), "9\xEF\xBF\xBD"
                                      "0");
}

// A click of mouse button 3 opens the menu, which stays up when the button is let go of, and
// cancelling it, as Escape does, closes it with nothing done; again and again.
TEST_F(GtkField, MouseButtonThreeOpensTheMenuUntilCancelled) {
    for (int cycle = 0; cycle < 3; ++cycle) {
        gtk::put_field_text(field, "abcd");
        gtk_widget_grab_focus(field);
        for (const GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
            GdkEvent* event = gdk_event_new(type);
            event->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(field)));
            event->button.time = GDK_CURRENT_TIME;
            event->button.x = 10;
            event->button.y = 5;
            event->button.button = 3;
            event->button.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON3_MASK : 0;
            GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(field));
            gdk_event_set_device(event, gdk_seat_get_pointer(seat));
            gtk_main_do_event(event);
            gdk_event_free(event);
        }
        GtkWidget* menu = gtk::open_field_menu();
        ASSERT_NE(menu, nullptr) << cycle;
        EXPECT_NE(gtk_widget_get_mapped(menu), FALSE);
        gtk_menu_shell_cancel(GTK_MENU_SHELL(menu));
        EXPECT_EQ(gtk::open_field_menu(), nullptr);
        EXPECT_EQ(gtk::field_text(field), "abcd");
    }
}

// What is selected is X's PRIMARY selection, read from the field when asked for, and a click of
// the middle button pastes it where it is clicked; a selection that ends gives it up.
TEST_F(GtkField, TheSelectionIsOfferedAndTheMiddleButtonPastesIt) {
    GtkClipboard* primary = gtk_widget_get_clipboard(field, GDK_SELECTION_PRIMARY);
    gtk::put_field_text(field, "abcd");
    gtk::select_in_field(field, {1, 3});
    gchar* offered = gtk_clipboard_wait_for_text(primary);
    EXPECT_STREQ(offered, "bc");
    g_free(offered);
    for (const GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        event->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(field)));
        event->button.time = GDK_CURRENT_TIME;
        event->button.x = gtk::field_x_of(field, 4) + 2; // past the end
        event->button.y = 5;
        event->button.button = 2;
        GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(field));
        gdk_event_set_device(event, gdk_seat_get_pointer(seat));
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
    settle();
    EXPECT_EQ(gtk::field_text(field), "abcdbc");
    EXPECT_EQ(gtk::field_selection(field).caret, 6u);
    gchar* after = gtk_clipboard_wait_for_text(primary);
    EXPECT_EQ(after, nullptr) << "no selection is left to offer";
    g_free(after);
}

} // namespace

// The MS-Windows layer's built-in key tables and its key translation decisions: which key
// presses reach the input queue as virtual-key sequences, and which Alt keys as ALT letters.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "mswin/core/input/wc_keys.h"
#include "vnt/sm_keys.h"

namespace {

// Returns the first row whose whole six-byte key_text equals the given bytes, or null when none
// does. The argument is taken by value so it can be padded with zeros to six bytes first: "\x1b"
// becomes 1b 00 00 00 00 00. Without the padding, memcmp would read past the end of a short
// sequence.
const PiKeyRow* find_row(const PiKeyRow* rows, int count, std::string bytes)
{
    bytes.resize(6, '\0');
    for (int i = 0; i < count; ++i)
        if (std::memcmp(rows[i].key_text, bytes.data(), 6) == 0)
            return &rows[i];
    return nullptr;
}

// Builds the three-byte form of a virtual key: a zero, the key code, then the modifier byte, so
// vk(0x70, 0x01) is 00 70 01. The initializer list keeps the leading zero, where a string built
// from a plain C literal would end at it.
std::string vk(int key, int mods)
{
    return std::string{'\0', static_cast<char>(key), static_cast<char>(mods)};
}

TEST(KeyTables, MainTableRows)
{
    const PiKeyRow* rows = nullptr;
    // The count must be an ASSERT, because the loops below index 77 rows and would run off a
    // shorter table.
    ASSERT_EQ(wc_key_name_table(&rows), 77);
    ASSERT_NE(rows, nullptr);
    struct Case {
        std::string bytes;
        int key;
        const char* label;
    } cases[] = {
        {vk(0x05, 0x05), CLAPP, "Alt F4"},
        {"\x1b", EXIT, "Esc"},
        {"\x05", EXIT, "Ctrl E"},
        {vk(0x70, 0x01), HELP, "F1"},
        {vk(0x21, 0x01), SPGD, "PgUp"},
        {vk(0x22, 0x01), SPGU, "PgDn"},
        {vk(0x28, 0x01), DARR, "DnArrow"},
        {vk(0x27, 0x0d), LSHF, "ShAlt RtArrow"},
        // Cards switch by Ctrl+Tab here; Ctrl+PgDn and Ctrl+PgUp keep their field meanings.
        {vk(0x09, 0x05), NCARD, "Ctrl Tab"},
        {vk(0x09, 0x07), PCARD, "ShCtrl Tab"},
        {vk(0x22, 0x05), CLR, "Ctrl PgDn"},
        {vk(0x21, 0x05), REFR, "Ctrl PgUP"},
        {vk(0x77, 0x03), ADDM, "ShF8"},
        {"\x01", SLALL, "Ctrl A"},
        {vk(0x71, 0x01), 0x6201, "F2"},
        {vk(0x7b, 0x01), 0x6c01, "F12"},
        {vk(0x70, 0x03), 0x4101, "ShF1"},
        {vk(0x76, 0x03), 0x4701, "ShF7"},
        {vk(0x78, 0x03), 0x4901, "ShF9"},
        {vk(0x7b, 0x03), 0x4c01, "ShF12"},
    };
    for (const auto& c : cases) {
        const PiKeyRow* row = find_row(rows, 77, c.bytes);
        // Stops the test on a missing row, since the next two checks dereference it.
        ASSERT_NE(row, nullptr) << c.label;
        EXPECT_EQ(row->logical_key, c.key) << c.label;
        EXPECT_STREQ(row->label, c.label);
    }
    // Every key sequence once, every row labelled, the sequence zero-filled.
    std::set<std::string> seen;
    for (int i = 0; i < 77; ++i) {
        // The explicit length of 6 keeps embedded zeros. Without it every virtual-key row would
        // turn into an empty string and count as a duplicate.
        std::string bytes(rows[i].key_text, 6);
        EXPECT_TRUE(seen.insert(bytes).second) << rows[i].label;
        ASSERT_NE(rows[i].label, nullptr);
        EXPECT_EQ(rows[i].key_text[3], '\0');
        EXPECT_EQ(rows[i].key_text[5], '\0');
    }
    EXPECT_EQ(find_row(rows, 77, vk(0x70, 0x01) /* F1 */)->logical_key, HELP);
    EXPECT_EQ(find_row(rows, 77, vk(0x77, 0x01)) != nullptr, true); // F8
}

// In this table the plain Tab and Enter characters give the word-wrap keys WTAB and WNL, and
// Shift+Tab gives TAB. The row count also comes back when the caller passes null instead of a
// place for the rows.
TEST(KeyTables, WordWrapTable)
{
    const PiKeyRow* rows = nullptr;
    ASSERT_EQ(wc_key_name_table_extra(&rows), 4);
    EXPECT_EQ(find_row(rows, 4, "\x09")->logical_key, WTAB);
    EXPECT_EQ(find_row(rows, 4, "\x0d")->logical_key, WNL);
    EXPECT_EQ(find_row(rows, 4, vk(0x09, 0x03))->logical_key, TAB);
    EXPECT_STREQ(find_row(rows, 4, "\x0a")->label, "Ctrl Enter");
    EXPECT_EQ(wc_key_name_table_extra(nullptr), 4);
}

// Test-side flags for Shift, Ctrl and Alt, not the queued modifier word. That word is 1 plus 2 for
// Shift, 4 for Ctrl and 8 for Alt, so S | C, which is 3 here, is queued as 0x7, and A as 0x9.
enum { S = 1, C = 2, A = 4 };

TEST(KeyDecision, VirtualKeyTable)
{
    struct Case {
        unsigned key;
        int mods;
        // Set when Delete has a selection to act on. It matters for the bare key, while with
        // Ctrl+Shift held Delete is queued even though this is 1.
        int deletable;
        int action;
        int bits; // modifier word when queued
    } cases[] = {
        {0x41, S, 0, WC_KEY_PASS, 0},            // Shift+A: the character comes
        {0x41, S | C, 0, WC_KEY_QUEUE, 0x7},     // Ctrl+Shift+A
        {0x41, C | A, 0, WC_KEY_PASS, 0},        // Ctrl+Alt+A (AltGr)
        {0x41, A, 0, WC_KEY_QUEUE, 0x9},         // Alt+A
        {0x41, C, 0, WC_KEY_PASS, 0},            // Ctrl+A: character 0x01
        {0x41, 0, 0, WC_KEY_PASS, 0},
        {0x20, S, 0, WC_KEY_PASS, 0},            // Shift+Space
        {0x20, C, 0, WC_KEY_QUEUE, 0x5},         // Ctrl+Space
        {0x20, 0, 0, WC_KEY_PASS, 0},
        {0x70, 0, 0, WC_KEY_QUEUE, 0x1},         // F1
        {0x7f, S, 0, WC_KEY_QUEUE, 0x3},         // F16
        {0x80, 0, 0, WC_KEY_PASS, 0},            // F17
        {0x09, 0, 0, WC_KEY_PASS, 0},            // Tab: character
        {0x09, S, 0, WC_KEY_QUEUE, 0x3},
        {0x1b, C, 0, WC_KEY_QUEUE, 0x5},
        {0x1b, 0, 0, WC_KEY_PASS, 0},
        {0x0d, 0, 0, WC_KEY_PASS, 0},
        {0x0d, A, 0, WC_KEY_QUEUE, 0x9},
        {0x08, S | C, 0, WC_KEY_QUEUE, 0x7},
        {0x08, C, 0, WC_KEY_PASS, 0},
        {0x10, S, 0, WC_KEY_PASS, 0},
        {0x12, A, 0, WC_KEY_PASS, 0},
        {0x14, 0, 0, WC_KEY_LOCK_UPDATE, 0},     // Caps Lock
        {0x90, 0, 0, WC_KEY_LOCK_UPDATE, 0},
        {0x91, 0, 0, WC_KEY_LOCK_UPDATE, 0},
        {0x2e, 0, 1, WC_KEY_EDIT_DELETE, 0},     // Delete on a selection
        {0x2e, 0, 0, WC_KEY_QUEUE, 0x1},
        {0x2e, S | C, 1, WC_KEY_QUEUE, 0x7},
        {0x21, 0, 0, WC_KEY_QUEUE, 0x1},         // PgUp
        {0x2d, S | C, 0, WC_KEY_QUEUE, 0x7},
        {0x6a, A, 0, WC_KEY_QUEUE, 0x9},         // keypad *
        {0xba, A, 0, WC_KEY_PASS, 0},
    };
    for (const auto& c : cases) {
        // Alt travels inside the key data, whereas Shift and Ctrl are passed as separate
        // arguments.
        uint32_t data = (c.mods & A) ? WC_KEYDATA_ALT | 0x1 : 0x1;
        WcKeyDecision d = wc_key_virtual_decision(data, c.key, (c.mods & S) != 0, (c.mods & C) != 0,
                                                  c.deletable);
        EXPECT_EQ(d.action, c.action) << std::hex << c.key << " mods " << c.mods;
        // The words are compared for queued keys alone; for the other actions the 0 in the bits
        // column is just a filler.
        if (c.action == WC_KEY_QUEUE) {
            // The three words follow the same layout as vk(): zero, key code, modifiers. That is
            // how a queued key can match a row of the key tables.
            EXPECT_EQ(d.words[0], 0);
            EXPECT_EQ(d.words[1], c.key);
            EXPECT_EQ(d.words[2], c.bits) << std::hex << c.key << " mods " << c.mods;
        }
    }
}

// Mnemonic lookup handed to wc_alt_mnemonic_word: 0 for no mnemonic, 1 for the menu bar, 2 for
// some other item. It knows lower-case letters only, so the expected 0 for 'F' below holds only if
// the function lowers the letter before asking.
int kind_for_test(int c)
{
    switch (c) {
    case 'f':
        return 1; // the File menu on the bar
    case 'x':
        return 2;
    default:
        return 0;
    }
}

TEST(KeyDecision, AltMnemonic)
{
    // The character sits in the high byte and 3 in the low byte, so 'A' (0x41) gives 0x4103.
    EXPECT_EQ(wc_alt_mnemonic_word('A', kind_for_test), 0x4103); // ALTA
    EXPECT_EQ(wc_alt_mnemonic_word('Z', kind_for_test), 0x5a03);
    EXPECT_EQ(wc_alt_mnemonic_word('F', kind_for_test), 0);       // the menu bar takes it
    EXPECT_EQ(wc_alt_mnemonic_word('X', kind_for_test), 0x5803);  // another item's mnemonic
    // A digit lands 0x20 lower than its character code: '5' is 0x35, and the high byte is 0x15.
    EXPECT_EQ(wc_alt_mnemonic_word('5', kind_for_test), 0x1503);
    // Codes outside the printable single-byte range, one just below space and one above 0xff, give
    // no word.
    EXPECT_EQ(wc_alt_mnemonic_word(0x1f, kind_for_test), 0);
    EXPECT_EQ(wc_alt_mnemonic_word(0x101, kind_for_test), 0);
    // Without a lookup no letter counts as a menu mnemonic, so the word is still produced.
    EXPECT_EQ(wc_alt_mnemonic_word('A', nullptr), 0x4103);
}

// Plays a key remapping that claims PCARD and no other key; the context pointer is not needed.
int32_t claims_pcard(void*, int32_t key)
{
    return key == PCARD;
}

TEST(KeyDecision, CtrlTab)
{
    // The braces zero every field, so each scenario below copies this base and sets only what it
    // is about.
    WcCtrlTabInputs base{};
    base.ctrl_tab_keydown = 1;
    EXPECT_EQ(wc_ctrl_tab_allowed(&base), 1); // no window stack: the screen manager
    EXPECT_EQ(wc_ctrl_tab_allowed(nullptr), 0);

    WcCtrlTabInputs other = base;
    other.ctrl_tab_keydown = 0;
    EXPECT_EQ(wc_ctrl_tab_allowed(&other), 0);

    WcCtrlTabInputs xform = base;
    xform.in_xform = 1;
    EXPECT_EQ(wc_ctrl_tab_allowed(&xform), 0);

    // A top window whose back link leads to a sibling screen loses Ctrl+Tab.
    // WC_SCREEN_KEEPS_CTRL_TAB on the top screen overrides that, and a back screen with a
    // different flag does not trigger it.
    WcCtrlTabInputs sibling = base;
    sibling.has_top_window = 1;
    sibling.has_back_link = 1;
    sibling.back_screen_flags = WC_SCREEN_SIBLING;
    EXPECT_EQ(wc_ctrl_tab_allowed(&sibling), 0); // MDI switching
    sibling.top_screen_flags = WC_SCREEN_KEEPS_CTRL_TAB;
    EXPECT_EQ(wc_ctrl_tab_allowed(&sibling), 1);
    // Cleared again so that the last result depends on the back screen's flags alone.
    sibling.top_screen_flags = 0;
    sibling.back_screen_flags = 0x8;
    EXPECT_EQ(wc_ctrl_tab_allowed(&sibling), 1);

    // A remapped PCARD keeps Ctrl+Shift+Tab with the screen manager even in a sibling stack.
    WcCtrlTabInputs claimed = base;
    claimed.has_top_window = 1;
    claimed.has_back_link = 1;
    claimed.back_screen_flags = WC_SCREEN_SIBLING;
    claimed.key_claimed = claims_pcard;
    EXPECT_EQ(wc_ctrl_tab_allowed(&claimed), 0); // Ctrl+Tab is NCARD: not claimed
    // Shift decides which key the claim callback is asked about: NCARD without it, PCARD with it.
    claimed.shift_down = 1;
    EXPECT_EQ(wc_ctrl_tab_allowed(&claimed), 1);
}

} // namespace

// The high byte counts up from 0x61, or from 0x41 with Shift, by the distance from 0x70; the low
// byte stays 1. For 0x73 the distance is 3, giving 0x6401 or 0x4401. F1 is PF1 here, although the
// main key table maps it to HELP.
TEST(KeyTables, FunctionKeysOfTheActiveXFilterAreThePfAndSpfKeys)
{
    EXPECT_EQ(wc_function_key_logical(0x70, 0), 0x6101);     // F1: PF1
    EXPECT_EQ(wc_function_key_logical(0x73, 0), 0x6401);     // F4: PF4
    EXPECT_EQ(wc_function_key_logical(0x73, 1), 0x4401);     // Shift+F4: SPF4
    EXPECT_EQ(wc_function_key_logical(0x87, 0), 0x6101 + 23 * 256); // F24
}

// Key names to logical keys, and key-top labels.
#include <gtest/gtest.h>

#include <string>

#include "manager/term/keysets.h"
#include "vnt/sm_keys.h"

namespace {

// Each text goes through a cursor that the parser moves past what it consumed. "EXIT now" leaves "
// now", while a failed parse returns -1 and leaves the cursor where it was. Names match without
// regard to case, and a name must end where its letters end, so "XMITS" fails rather than giving
// XMIT with "S" left over.
TEST(KeyNames, ParseTable)
{
    struct Case {
        const char *text;
        LogicalKey key;
        const char *rest; // what the cursor points at afterwards (unchanged on failure)
    };
    // The numbered families are bounded: PF0 and PF32 fail, while APP runs from 0 to 63. A
    // modifier needs a key after it, so "CTRL-" alone fails.
    const Case cases[] = {
        {"XMIT", XMIT, ""},
        {"xmit", XMIT, ""},
        {"CLWIN", CLWIN, ""},
        {"EOLN", EOLN, ""},
        {"MDBL", MDBL, ""},
        {"SLALL", SLALL, ""},
        {"ABORT", ABORT, ""},
        {"AUTO", AUTO_KEY, ""},
        {"ALTQ", SM_ALT_LETTER('Q'), ""},
        {"XMIT;rest", XMIT, ";rest"},
        {"EXIT now", EXIT, " now"},
        {"a", 'a', ""},
        {"a;", 'a', ";"},
        {"PF1", SM_PF(1), ""},
        {"PF 3", SM_PF(3), ""},
        {"SFT31", SM_SFT(31), ""},
        {"APP63", SM_APP(63), ""},
        {"APP0", 0x6002, ""},
        {"SHIFT-PF3", 0x4301, ""},           // Shift on PF n is SPF n
        {"Shift+SPF3", 0x4301, ""},          // and is dropped from SPF n
        {"CTRL&PF2", SM_PF(2) | QK_CTRL_2, ""},
        {"Ctrl-a", 1, ""},                   // a control character
        {"ALT-x", 22531, ""},                // the ALT-letter code of X
        {"SHIFT-a", 'A', ""},
        {"Ctrl-XMIT", XMIT | QK_CTRL_1, ""},
        {"PF32", -1, "PF32"},
        {"PF0", -1, "PF0"},
        {"PF", -1, "PF"},
        {"XYZ", -1, "XYZ"},
        {"XMITS", -1, "XMITS"},              // longer than any name
        {"CTRL-", -1, "CTRL-"},
        {"", -1, ""},
        {"12", -1, "12"},
    };
    // The parser gets a copy of the pointer, so c.text still holds the whole text for the failure
    // message.
    for (const Case &c : cases) {
        const char *cursor = c.text;
        EXPECT_EQ(sm_keyname_parse(&cursor), c.key) << c.text;
        EXPECT_STREQ(cursor, c.rest) << c.text;
    }
    EXPECT_EQ(sm_keyname_parse(nullptr), -1);
}

// A modifier is folded in when a code for the combination exists, and otherwise stays as a bit:
// Ctrl on 'c' gives 3, but Alt on '1' keeps QK_ALT_1. Folding twice does no harm, as 'B' with
// Shift stays 'B'. When Ctrl meets an ALT-letter, Ctrl takes the letter (A becomes 1) and Alt is
// left as the bit.
TEST(KeyNames, ComposeFoldsModifiersIntoCodes)
{
    struct Case {
        LogicalKey in;
        LogicalKey out;
    };
    const Case cases[] = {
        {'a' | QK_ALT_1, SM_ALT_LETTER('A')},
        {'b' | QK_SHFT_1, 'B'},
        {'B' | QK_SHFT_1, 'B'},
        {'c' | QK_CTRL_1, 3},
        {3 | QK_CTRL_1, 3},
        {SM_PF(5) | QK_SHFT_2, SM_SPF(5)},
        {SM_ALT_LETTER('A') | QK_CTRL_2, 1 | QK_ALT_1},
        {'1' | QK_ALT_1, '1' | QK_ALT_1},
        {AUTO_KEY, AUTO_KEY},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sm_key_compose(c.in), c.out) << c.in;
}

// Key sets are state shared by the whole process, searched from the last one pushed. An entry with
// a null label counts as having none.
TEST(KeyTopLabels, FirstActiveSetWithALabelWins)
{
    EXPECT_EQ(sm_keytop_label(XMIT), nullptr); // no key sets read
    KeySet *older = sm_keyset_push(nullptr);
    sm_keyset_add(older, "\x1bOP", SM_PF(1), "F1");
    sm_keyset_add(older, "\x1b[2~", XMIT, "Enter");
    KeySet *newer = sm_keyset_push("vt");
    sm_keyset_add(newer, "\x1b[2~", XMIT, "Send");
    sm_keyset_add(newer, "\x1bOQ", SM_PF(2), nullptr);

    EXPECT_STREQ(sm_keytop_label(XMIT), "Send");
    EXPECT_STREQ(sm_keytop_label(SM_PF(1)), "F1");
    EXPECT_EQ(sm_keytop_label(SM_PF(2)), nullptr);
    // Clearing the flag hides the set without freeing it, so the search falls through to the older
    // set's "Enter".
    newer->flags &= ~KEYSET_ACTIVE;
    EXPECT_STREQ(sm_keytop_label(XMIT), "Enter");
    sm_keyset_free_all();
    EXPECT_EQ(sm_keytop_label(XMIT), nullptr);
}

} // namespace

namespace {

// There is no cursor here, only the code or -1. An ALT-letter code is the capital letter times 256
// plus 3: Z is 90, giving 23043, and X is 88, giving 22531.
TEST(KeyNames, WholeTextsGiveTheirCodes)
{
    struct Case {
        const char *text;
        LogicalKey key;
    };
    const Case cases[] = {
        {"SHIFT-PF3", 0x4301}, {"Ctrl-a", 1},          {"ALT-x", 22531}, {"PF32", -1},
        {"APP63", SM_APP(63)}, {"APP64", -1},          {"SPF31", SM_SPF(31)}, {"SFT32", -1},
        {"ALTZ", 23043},       {"ALSYS", ALSYS},       {"SFTP", SFTP},   {"Alt-", -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sm_key_integer(c.text), c.key) << c.text;
}

TEST(KeyNames, CodesGiveNamesThatReadBack)
{
    struct Case {
        LogicalKey key;
        const char *name;
    };
    const Case cases[] = {
        {1, "Ctrl-A"},
        {SM_PF(1), "PF1"},
        {SM_SPF(3), "SPF3"},
        {SM_SFT(7), "SFT7"},
        {SM_APP(0), "APP0"},
        {SM_APP(63), "APP63"},
        {SM_ALT_LETTER('X'), "ALTx"},
        {'1' | QK_ALT_1, "Alt-1"},
        {XMIT, "XMIT"},
        {XMIT | QK_CTRL_1, "Ctrl-XMIT"},
        {SM_PF(2) | QK_CTRL_2, "Ctrl-PF2"},
        {AUTO_KEY, "AUTO"},
        {ABORT, "ABORT"},
        {'q', "q"},
        {304, ""}, // the code without a name
    };
    for (const Case &c : cases) {
        EXPECT_STREQ(sm_key_name(c.key), c.name) << c.key;
        // Codes without a name give an empty string, which cannot be read back; code 1 is checked
        // for its name only.
        if (c.name[0] && c.key != 1) {
            EXPECT_EQ(sm_key_integer(c.name), c.key) << c.name;
        }
    }
}

// Decomposing picks the modifier bit by kind of key: the _1 bits for characters, the _2 bits for
// PF keys. Composing must accept both to get back to the starting code.
TEST(KeyNames, DecomposeUndoesCompose)
{
    const LogicalKey keys[] = {1, 'A', SM_SPF(3), SM_ALT_LETTER('K'), XMIT, 'z', SM_PF(4)};
    for (LogicalKey key : keys)
        EXPECT_EQ(sm_key_compose(sm_key_decompose(key)), key) << key;
    EXPECT_EQ(sm_key_decompose(1), 'a' | QK_CTRL_1);
    EXPECT_EQ(sm_key_decompose(SM_SPF(3)), SM_PF(3) | QK_SHFT_2);
    EXPECT_EQ(sm_key_decompose('B'), 'b' | QK_SHFT_1);
    LogicalKey base = 0;
    int modifiers = 0;
    sm_key_split(SM_PF(2) | QK_CTRL_2, &base, &modifiers);
    EXPECT_EQ(base, SM_PF(2));
    EXPECT_EQ(modifiers, QK_CTRL_2);
}

// Unlike sm_keytop_label, which returns null when no label is found, this lookup falls back to the
// key's name.
TEST(KeyTopLabels, LabelElseTheKeysName)
{
    KeySet *set = sm_keyset_push(nullptr);
    sm_keyset_add(set, "\x1bOP", SM_PF(1), "F1");
    sm_keyset_add(set, "\x18", XMIT, nullptr);
    EXPECT_STREQ(sm_keylabel(SM_PF(1)), "F1");
    EXPECT_STREQ(sm_keylabel(XMIT), "XMIT");   // an entry without a label
    EXPECT_STREQ(sm_keylabel(1), "Ctrl-A");    // no entry
    EXPECT_STREQ(sm_keylabel(SM_PF(2)), "PF2");
    // A set left behind would go on answering label lookups in later tests.
    sm_keyset_free_all();
}

} // namespace

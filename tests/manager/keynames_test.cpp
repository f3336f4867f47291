// Key names to logical keys, and key-top labels.
#include <gtest/gtest.h>

#include <string>

#include "manager/keysets.h"
#include "vnt/sm_keys.h"

namespace {

TEST(KeyNames, ParseTable)
{
    struct Case {
        const char *text;
        LogicalKey key;
        const char *rest; // what the cursor points at afterwards (unchanged on failure)
    };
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
    for (const Case &c : cases) {
        const char *cursor = c.text;
        EXPECT_EQ(sm_keyname_parse(&cursor), c.key) << c.text;
        EXPECT_STREQ(cursor, c.rest) << c.text;
    }
    EXPECT_EQ(sm_keyname_parse(nullptr), -1);
}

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
    newer->flags &= ~KEYSET_ACTIVE;
    EXPECT_STREQ(sm_keytop_label(XMIT), "Enter");
    sm_keyset_free_all();
    EXPECT_EQ(sm_keytop_label(XMIT), nullptr);
}

} // namespace

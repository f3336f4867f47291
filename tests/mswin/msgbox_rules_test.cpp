// The message boxes' rules: the standard style of each kind, the answer keys, the in-memory
// dialog template's bytes, the layout of a box with its own buttons, and the limits that cut
// what does not fit.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "mswin/core/frame/wc_msgbox_rules.h"

namespace {

TEST(MessageBoxStyle, ByKind)
{
    EXPECT_EQ(wc_msgbox_style_of_kind(2), 0x10u);
    EXPECT_EQ(wc_msgbox_style_of_kind(3), 0x40u);
    EXPECT_EQ(wc_msgbox_style_of_kind(4), 0x30u);
    EXPECT_EQ(wc_msgbox_style_of_kind(5), 0x24u);
    EXPECT_EQ(wc_msgbox_style_of_kind(1), 0u);
    EXPECT_EQ(wc_msgbox_style_of_kind(9), 0u);
}

TEST(MessageBoxAnswer, KeysOfEachAnswer)
{
    struct Case {
        const char *name;
        bool own;
        int answer;
        int key;
    } const cases[] = {
        {"Yes", false, WC_IDYES, 'y'},
        {"No", false, WC_IDNO, 'n'},
        {"OK on an error", false, WC_IDOK, 0x10d},
        {"own button 3", true, 3, '3'},
        {"Escape in an own-button box", true, WC_IDCANCEL, '2'},
        {"no template", true, 0, '0'},
    };
    for (const Case &c : cases)
        EXPECT_EQ(wc_msgbox_answer_key(c.own, c.answer, "yes", "no", 0x10d), c.key) << c.name;
    // Empty yes and no texts: the acknowledgement key.
    EXPECT_EQ(wc_msgbox_answer_key(false, WC_IDYES, "", nullptr, 13), 13);
}

TEST(DialogTemplate, GoldenBytes)
{
    WcDlgTemplate t;
    t.style = WC_WS_POPUP | WC_WS_SYSMENU | WC_DS_MODALFRAME | WC_DS_SYSMODAL | WC_WS_CAPTION;
    t.cx = 0x30;
    t.cy = 0x20;
    t.caption = "Hi!";
    t.items.push_back(WcDlgItem{WC_SS_LEFT, 1, 2, 3, 4, WC_MSGDLG_TEXT_ID, WC_ATOM_STATIC, "A"});
    t.items.push_back(WcDlgItem{WC_BS_DEFPUSHBUTTON | WC_WS_TABSTOP, 5, 6, 7, 8, 3, WC_ATOM_BUTTON, "OK"});
    const std::vector<std::uint8_t> expected{
        0x82, 0x00, 0xc8, 0x80, 0, 0, 0, 0, // style, no extended style
        0x02, 0x00, 0, 0, 0, 0, 0x30, 0x00, 0x20, 0x00, // 2 items, at 0,0, size
        0, 0, 0, 0,                         // no menu, default class
        'H', 0, 'i', 0, '!', 0, 0, 0,       // caption, wide
        0, 0,                               // to a DWORD boundary
        0x00, 0x00, 0x00, 0x50, 0, 0, 0, 0, // static: SS_LEFT | WS_CHILD | WS_VISIBLE
        1, 0, 2, 0, 3, 0, 4, 0, 0xff, 0xff, // x y cx cy, identifier -1
        0xff, 0xff, 0x82, 0x00,             // class by atom: static
        'A', 0, 0, 0, 0, 0,                 // title, no creation data (ends on a boundary)
        0x01, 0x00, 0x01, 0x50, 0, 0, 0, 0, // button: default, tab stop, child, visible
        5, 0, 6, 0, 7, 0, 8, 0, 3, 0,
        0xff, 0xff, 0x80, 0x00,             // class by atom: button
        'O', 0, 'K', 0, 0, 0, 0, 0,
        0, 0,                               // the template ends on a boundary
    };
    const std::vector<std::uint8_t> bytes = wc_dlg_template_bytes(t);
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(bytes.size() % 4, 0u);
}

TEST(DialogLayout, IconTextAndThreeButtonsInDialogUnits)
{
    WcMsgDlgInput in{};
    in.text_width = 200;
    in.text_height = 30;
    in.widest_label = 50; // narrower than the least button width
    in.button_count = 3;
    in.default_button = 1;
    in.icon = true;
    in.icon_width = in.icon_height = 32;
    in.base_x = 8;
    in.base_y = 16;
    in.caption = true;
    const WcDlgTemplate t = wc_msgdlg_layout(in);
    EXPECT_EQ(t.style, WC_WS_POPUP | WC_WS_SYSMENU | WC_DS_MODALFRAME | WC_WS_CAPTION);
    ASSERT_EQ(t.items.size(), 5u);
    const WcDlgItem &icon = t.items[0];
    EXPECT_EQ(icon.id, WC_MSGDLG_ICON_ID);
    EXPECT_EQ(icon.atom, WC_ATOM_STATIC);
    EXPECT_EQ(icon.style, WC_SS_ICON);
    EXPECT_EQ((std::vector<int>{icon.x, icon.y, icon.cx, icon.cy}), (std::vector<int>{9, 9, 16, 16}));
    const WcDlgItem &text = t.items[1];
    EXPECT_EQ((std::vector<int>{text.x, text.y, text.cx, text.cy}), (std::vector<int>{34, 10, 100, 15}));
    // Buttons 70 pixels wide, 16 apart, the row centred on the dialog's 328 pixels.
    const int xs[] = {21, 64, 107};
    for (int i = 0; i < 3; i++) {
        const WcDlgItem &b = t.items[2 + i];
        EXPECT_EQ(b.atom, WC_ATOM_BUTTON);
        EXPECT_EQ(b.x, xs[i]);
        EXPECT_EQ(b.y, 35);
        EXPECT_EQ(b.cx, 35);
        EXPECT_EQ(b.cy, 14);
        EXPECT_EQ(b.style, (i == 1 ? WC_BS_DEFPUSHBUTTON : 0u) | WC_WS_TABSTOP);
    }
    EXPECT_EQ(t.cx, 164);
    EXPECT_EQ(t.cy, 54);
}

TEST(DialogLayout, BadInputIsCutByRule)
{
    WcMsgDlgInput in{};
    in.text_width = 10;
    in.text_height = 10;
    in.button_count = 7; // at most five
    in.base_x = 8;
    in.base_y = 16;
    in.system_modal = true;
    const WcDlgTemplate t = wc_msgdlg_layout(in);
    EXPECT_EQ(t.items.size(), 1u + 5u);
    EXPECT_TRUE(t.style & WC_DS_SYSMODAL);
    EXPECT_FALSE(t.style & WC_WS_CAPTION);
    EXPECT_GE(t.cy, 70 * 8 / 16); // at least 70 pixels high
    const std::string huge(20000, 'x');
    EXPECT_EQ(wc_msgdlg_cut(huge.c_str(), WC_MSGDLG_MAX_TEXT).size(), WC_MSGDLG_MAX_TEXT);
    EXPECT_EQ(wc_msgdlg_cut(nullptr, 5), "");
    EXPECT_EQ(wc_msgdlg_cut("short", WC_MSGDLG_MAX_LABEL), "short");
}

} // namespace

// The shortcut text of menu entries on Windows menus: a menu script loaded by the menu manager
// and installed on the bar, passed through the presentation layer to the window layer, whose
// entries are read back from the frame's menus. An entry shows the label of its item's key from
// the window system's key table (its name where the table has no label), nothing when no key is
// bound or the item hides it, and follows a key changed while the bar is up. Start-up runs hidden.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "manager/menu/menu_records.h"
#include "manager/term/keysets.h"
#include "mswin/core/driver/wc_driver.h"
#include "mswin/core/driver/wc_setup.h"
#include "mswin/win32/wc_dialogs_win32.h"
#include "mswin/win32/wc_win32.h"
#include "present/core/pi_control.h"
#include "present/core/pi_globals.h"
#include "present/core/pi_setup.h"
#include "present/input/pi_inq.h"
#include "present/input/pi_keys.h"
#include "present/sync/pi_sync.h"
#include "tests/foundation/test_support.h"
#include "tests/manager/menu_support.h"
#include "vnt/pi_hooks.h"
#include "vnt/sm_errout.h"
#include "vnt/sm_formlist.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_menu.h"
#include "vnt/sm_mswin.h"
#include "vnt/sm_startup.h"

namespace {

// Keys: 25089 PF2 (F2 in the table), 17153 SPF3 (ShF3), 1 Ctrl-A (no row of its own: its name).
const char kMenus[] = R"(
menu bar title="Main"
  item submenu name=file label="File" mnemonic=0 submenu=file_menu
  item action name=top_go label="Go" accel=25089
menu file_menu title="File"
  item action name=open label="Open" mnemonic=0 accel=25089
  item action name=plain label="Plain"
  item action name=quiet label="Quiet" accel=25089 show_accel=0
  item action name=all label="All" accel=1
  item separator
  item action name=quit label="Exit" mnemonic=1 accel=17153
)";

std::string text_by_info(HMENU menu, int index)
{
    char text[256] = "";
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING;
    info.dwTypeData = text;
    info.cch = sizeof text;
    return GetMenuItemInfoA(menu, static_cast<UINT>(index), TRUE, &info) ? std::string(text) : "(none)";
}

// Each entry's text, read both ways: they must agree.
std::vector<std::string> texts(HMENU menu)
{
    std::vector<std::string> out;
    for (int i = 0; i < GetMenuItemCount(menu); i++) {
        char text[256] = "";
        GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        EXPECT_EQ(text_by_info(menu, i), text) << "entry " << i;
        out.push_back(text);
    }
    return out;
}

class MenuShortcuts : public ::testing::Test {
protected:
    void SetUp() override
    {
        wc_globals_reset();
        pi_inq_reset();
        const std::string ini = dir.file("shortcuts.ini");
        // An options section without settings is reported as an unreadable file.
        test_support::write_file(ini, "[Vantorell Options]\r\nHideHiddenWindows=Yes\r\n");
        sm_pi_mw_setup(ini.c_str());
        wc_driver_fill_win32(wc_driver_routines());
        wc_menu_set_callbacks(nullptr); // the presentation layer's items
        wc_globals()->show_command = 0;
        int argc = 1;
        char program[] = "vntrun32";
        char *vector[] = {program, nullptr};
        char **argv = vector;
        ASSERT_EQ(sm_pi_setup(&argc, &argv), 0);
        keys_before = sm_keyset_first();
        pi_load_key_tables(); // the window system's key table, as start-up loads it
        mn_manager_reset();
        sm_mncrinit6();
        image = std::make_unique<std::string>(menu_test::menu_file_bytes(kMenus));
        ASSERT_EQ(sm_formlist_add("keysm", image->data(), static_cast<long>(image->size())), 0);
        ASSERT_EQ(sm_mnscript_load(MNL_APPLIC, "keysm"), MNERR_OK);
        ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "keysm", "bar"), MNERR_OK);
        pi_sync();
        bar = GetMenu(wc_frame_hwnd());
        ASSERT_TRUE(IsMenu(bar));
        ASSERT_EQ(bar, wc_menu_bar());
    }
    void TearDown() override
    {
        mn_manager_reset();
        sm_menu_hook_set(nullptr);
        sm_menu_driver_set(nullptr);
        sm_rmformlist();
        // The key sets of the table lie in the driver's rows.
        while (sm_keyset_first() && sm_keyset_first() != keys_before) {
            KeySet *set = sm_keyset_first();
            if (!sm_keyset_unlink(set))
                break;
            sm_ffree(set);
        }
        mw_shutdown();
        pi_setup_reset();
        pi_set_control_hook(nullptr);
        pi_set_io_hook(nullptr);
        pi_mark_keys_set_up(0);
        pi_set_driver_state(nullptr);
        sm_err_print_hook(nullptr);
        sm_set_ini_file_name(nullptr);
        wc_menu_set_callbacks(nullptr);
        pi_inq_reset();
        wc_globals_reset();
    }

    test_support::TempDir dir;
    std::unique_ptr<std::string> image;
    KeySet *keys_before = nullptr;
    HMENU bar = nullptr;
};

TEST_F(MenuShortcuts, EntriesShowTheirKeysLabelAndNothingWithoutAKey)
{
    // The bar itself shows no shortcuts.
    EXPECT_EQ(texts(bar), (std::vector<std::string>{"&File", "Go"}));
    HMENU file = GetSubMenu(bar, 0);
    ASSERT_TRUE(IsMenu(file));
    EXPECT_EQ(texts(file), (std::vector<std::string>{"&Open\tF2", "Plain", "Quiet", "All\tCtrl-A", "",
                                                     "E&xit\tShF3"}));
}

TEST_F(MenuShortcuts, AKeyChangedOnTheBarIsShownAndAKeyTakenAwayLeavesNoShortcut)
{
    HMENU file = GetSubMenu(bar, 0);
    ASSERT_TRUE(IsMenu(file));
    struct Case {
        const char *item;
        int property;
        int value;
        int index;
        const char *text;
    } cases[] = {
        {"plain", MNI_ACCEL, SM_PF(5), 1, "Plain\tF5"},
        {"open", MNI_ACCEL, 0, 0, "&Open"},
        {"quiet", MNI_SHOW_ACCEL, 1, 2, "Quiet\tF2"},
        {"quit", MNI_SHOW_ACCEL, 0, 5, "E&xit"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "keysm", "file_menu", c.item, c.property, c.value, nullptr),
                  MNERR_OK);
        pi_sync();
        EXPECT_EQ(texts(file)[c.index], c.text);
    }
}

} // namespace

// The character-mode menu driver played with keys: the bar over the sample application's form,
// its pull-downs opened and walked with the arrows, items chosen, the More item of a bar too
// wide for the display, and the control loop's MNBR and SYSMN keys. The display is dumped at
// every key the driver reads and compared with golden images.
#include "tests/manager/display_support.h"
#include "tests/manager/qel_support.h"

#include "manager/menu/charmenu.h"
#include "manager/menu/menu_file.h"
#include "manager/menu/menu_records.h"
#include "vnt/sm_menu.h"
#include "vnt/sm_qel.h"

using qel_test::QelFixture;
using Names = std::vector<std::string>;

namespace {

const char kMenuKeys[] = R"(
EXIT    \e
XMIT    ^X
NL      ^M
MNBR    ^B
SYSMN   ^Y
LARR    \e[D
RARR    \e[C
UARR    \e[A
DARR    \e[B
PF5     \e[15~
)";
const char kMenuBar[] = "\x02";
const char kSystemMenu[] = "\x19";
const char kLeft[] = "\x1b[D";
const char kRight[] = "\x1b[C";
const char kDown[] = "\x1b[B";
const char kUp[] = "\x1b[A";

std::vector<std::string> shots;

// The key-change function: the display as it stands when each key arrives.
int snapshot(int key)
{
    shots.push_back(display_test::dump_display());
    return key;
}

int probe_runs = 0;
int probe(const char *)
{
    probe_runs++;
    return 0;
}

const char kAppMenus[] = R"(
menu bar title="Main"
  item submenu name=file label="File" mnemonic=0 submenu=file_menu status="Files"
  item submenu name=edit label="Edit" mnemonic=0 submenu=edit_menu
  item action name=help label="Help" mnemonic=0 control="^probe" is_help=1
menu file_menu title="File"
  item action name=open label="Open" mnemonic=0 control="^probe" accel=25857 show_accel=1
  item separator
  item separator
  item toggle name=wrap label="Wrap" indicator=1
  item action name=off label="Off" active=0
  item separator
menu edit_menu title="Edit"
  item action name=copy label="Copy" mnemonic=0 control="^probe"
  item submenu name=more label="More" submenu=deep_menu
menu deep_menu
  item action name=deep label="Deep" control="^probe"
menu empty_menu
menu lines_menu
  item separator
)";

struct MenuDriver : QelFixture {
    test_support::TempDir dir;
    std::vector<std::unique_ptr<std::string>> menu_images;

    void SetUp() override
    {
        QelFixture::SetUp();
        std::string keys = qel_test::compiled(true, kMenuKeys);
        ASSERT_EQ(sm_keyinit(keys.data(), static_cast<long>(keys.size())), 0);
        shots.clear();
        probe_runs = 0;
        FuncEntry entries[] = {{"probe", SM_FUNC(probe), SM_LANG_C, 0, 0, 0}};
        int count = 1;
        sm_install(SM_LIST_PROTO, entries, &count);
        FuncEntry change{"snapshot", SM_FUNC(snapshot), SM_LANG_C, 0, 0, 0};
        count = 1;
        sm_install(SM_HOOK_KEY_CHANGE, &change, &count);
        mn_manager_reset();
        sm_charmenu_reset();
        sm_mncrinit6();
        sm_option(MB_HBUTDIST, 2);
        sm_option(MB_SYSTEM, 1);
        sm_option(MB_BORDSTYLE, 0);
    }
    void TearDown() override
    {
        while (sm_top_window)
            sm_close_screen();
        mn_manager_reset();
        sm_charmenu_reset();
        sm_menu_state_set(-1);
        sm_menu_driver_set(nullptr);
        sm_menu_hook_set(nullptr);
        sm_menu_form_hook(nullptr);
        QelFixture::TearDown();
    }

    // A menu source compiled by the menu writer and registered as a memory-resident file.
    void register_menus(const std::string &name, const std::string &source)
    {
        SmMenuScript script{};
        std::string error;
        ASSERT_EQ(mn_source_build(source, &script, &error), 0) << error;
        menu_images.push_back(std::make_unique<std::string>(
            test_support::written_bytes([&](KFILE *out) { return mn_file_write(out, &script); })));
        while (SmMenu *menu = script.menus) {
            script.menus = menu->next;
            mn_menu_free_plain(menu);
        }
        names.push_back(std::make_unique<std::string>(name));
        ASSERT_EQ(sm_formlist_add(names.back()->c_str(), menu_images.back()->data(),
                                  static_cast<long>(menu_images.back()->size())),
                  0);
    }

    void install_app_bar()
    {
        register_menus("appmenus", kAppMenus);
        ASSERT_EQ(sm_mnscript_load(MNL_APPLIC, "appmenus"), MNERR_OK);
        ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "appmenus", "bar"), MNERR_OK);
        ASSERT_TRUE(sm_charmenu_has_bar());
    }

    static int run_bar()
    {
        int *key = sm_charmenu_driver(1, 0, nullptr);
        return key ? *key : -1;
    }

    static Names names_of(const std::vector<SmMenuItem *> &items)
    {
        Names out;
        for (SmMenuItem *item : items)
            out.push_back(item->name ? item->name : "?");
        return out;
    }
};

void expect_golden_text(const std::string &name, const std::string &actual)
{
    const std::string path = std::string(VNT_SOURCE_DIR) + "/tests/manager/golden/" + name + ".txt";
    if (const char *update = std::getenv("VNT_UPDATE_GOLDEN"); update && *update == '1') {
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good()) << "missing golden file " << path;
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(actual, expected.str()) << "display differs from " << path;
}

} // namespace

TEST_F(MenuDriver, ItemSelectionThinsSeparatorsAndDropsSubmenusThatLeadNowhere)
{
    install_app_bar();
    int error = 0;
    SmMenu *file = mn_find_menu(MNL_APPLIC, "appmenus", "file_menu", &error);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(names_of(sm_charmenu_select(file, nullptr)), (Names{"open", "?", "wrap", "off"}));
    ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "appmenus", "edit_menu", -1, MI_SUBMENU, "to_lines"), MNERR_OK);
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "appmenus", "edit_menu", "to_lines", MNI_SUBMENU, 0, "lines_menu"), MNERR_OK);
    ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "appmenus", "edit_menu", -1, MI_SUBMENU, "to_empty"), MNERR_OK);
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "appmenus", "edit_menu", "to_empty", MNI_SUBMENU, 0, "empty_menu"), MNERR_OK);
    SmMenu *edit = mn_find_menu(MNL_APPLIC, "appmenus", "edit_menu", &error);
    // Only separators behind it: dropped; no items at all: kept.
    EXPECT_EQ(names_of(sm_charmenu_select(edit, nullptr)), (Names{"copy", "more", "to_empty"}));
}

TEST_F(MenuDriver, TheBarOpensOverTheFormWithTheFirstPullDownAndEscLeavesIt)
{
    install_app_bar();
    ASSERT_EQ(sm_r_form("vnmain"), 0);
    sm_flush();
    const std::string before = display_test::dump_display();
    press({kDown, kRight, kRight, kLeft, qel_test::kEsc});
    EXPECT_EQ(run_bar(), 0);
    ASSERT_EQ(shots.size(), 5u);
    expect_golden_text("menu_bar_file", shots[0]);
    expect_golden_text("menu_bar_edit", shots[2]);
    EXPECT_EQ(sm_menu_state(), -1);
    EXPECT_EQ(stack_names(), (Names{"vnmain"}));
    sm_flush();
    EXPECT_EQ(display_test::dump_display(), before);
}

TEST_F(MenuDriver, ChoosingAnItemHandsItsControlStringToTheLoop)
{
    install_app_bar();
    ASSERT_EQ(sm_r_form("vnmain"), 0);
    press({qel_test::kXmit});
    EXPECT_EQ(run_bar(), QCTL);
    EXPECT_EQ(stack_names(), (Names{"vnmain"}));
    EXPECT_STREQ(sm_input_qctl_text(), "^probe");
}

TEST_F(MenuDriver, AnInactiveItemRunsNothing)
{
    install_app_bar();
    ASSERT_EQ(sm_r_form("vnmain"), 0);
    press({kUp, qel_test::kXmit, qel_test::kEsc});
    int key = run_bar();
    EXPECT_NE(key, QCTL);
    EXPECT_EQ(stack_names(), (Names{"vnmain"}));
}

TEST_F(MenuDriver, ABarTooWideForTheDisplayMovesTheRestIntoMore)
{
    std::string source = "menu wide\n";
    for (int i = 0; i < 12; i++)
        source += "  item action name=item" + std::to_string(i) + " label=\"Item number " + std::to_string(i) +
                  "\" control=\"^probe\"\n";
    source += "  item action name=help label=\"Help\" is_help=1\n";
    register_menus("widemenus", source);
    ASSERT_EQ(sm_mnscript_load(MNL_APPLIC, "widemenus"), MNERR_OK);
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "widemenus", "wide"), MNERR_OK);
    ASSERT_EQ(sm_r_form("vnmain"), 0);
    press({qel_test::kEsc});
    EXPECT_EQ(run_bar(), 0);
    ASSERT_EQ(shots.size(), 1u);
    expect_golden_text("menu_bar_more", shots[0]);
}

TEST_F(MenuDriver, AltAndAMnemonicOpensTheBarAtThatItem)
{
    install_app_bar();
    ASSERT_EQ(sm_r_form("vnmain"), 0);
    int *answer = sm_charmenu_driver(5, SM_ALT_LETTER('e'), nullptr);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(*answer, MNBR);
    answer = sm_charmenu_driver(5, SM_ALT_LETTER('z'), nullptr);
    EXPECT_EQ(*answer, SM_ALT_LETTER('z')); // no mnemonic of the bar: unchanged
    EXPECT_EQ(sm_getkey(), 'e');
}

TEST_F(MenuDriver, TheControlLoopOpensTheBarOnMnbrAndRunsTheChosenItem)
{
    install_app_bar();
    press({kMenuBar, kRight, kRight, qel_test::kXmit, qel_test::kEsc});
    EXPECT_EQ(sm_qtop("vnmain"), 0);
    EXPECT_EQ(probe_runs, 1);
}

TEST_F(MenuDriver, TheLoopTakesTheChosenItemsControlStringOnce)
{
    // Left behind, the string would replace the next control string handed over with QCTL.
    install_app_bar();
    press({kMenuBar, kRight, kRight, qel_test::kXmit, qel_test::kEsc});
    EXPECT_EQ(sm_qtop("vnmain"), 0);
    EXPECT_EQ(probe_runs, 1);
    EXPECT_STREQ(sm_input_qctl_text(), "");
}

TEST_F(MenuDriver, SysmnOpensTheSystemMenuBelowTheWindow)
{
    press({kSystemMenu, qel_test::kEsc, qel_test::kEsc});
    EXPECT_EQ(sm_qtop("vnmain"), 0);
    ASSERT_GE(shots.size(), 2u);
    expect_golden_text("menu_sysmenu", shots[1]);
}

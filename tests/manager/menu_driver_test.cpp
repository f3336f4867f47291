// The character-mode menu driver played with keys: the bar over the sample application's form,
// its pull-downs opened and walked with the arrows, items chosen, the More item of a bar too
// wide for the display, and the control loop's MNBR and SYSMN keys. The display is dumped at
// every key the driver reads and compared with golden images.
#include "tests/manager/display_support.h"
#include "tests/manager/menu_support.h"
#include "tests/manager/qel_support.h"

#include "foundation/hooks/find_function.h"
#include "ksl/calls/ksl_invoke.h"
#include "manager/input/input_loop.h"
#include "manager/menu/charmenu.h"
#include "manager/menu/menu_file.h"
#include "manager/menu/menu_records.h"
#include "manager/mouse/mouse_state.h"
#include "manager/mouse/mouse_support.h"
#include "manager/term/sm_keys.h"
#include "manager/term/video_strings.h"
#include "manager/windows/window_viewport.h"
#include "platform/term/mouse_record.h"
#include "runtime/startup/startup_internal.h"
#include "vnt/sm_startup.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_fset.h"
#include "vnt/sm_input.h"
#include "vnt/sm_motion.h"
#include "vnt/sm_menu.h"
#include "vnt/sm_qel.h"

using qel_test::QelFixture;
using Names = std::vector<std::string>;

namespace {

// Labelled as key files label them: the sample's key hints are made of the labels.
const char kMenuKeys[] = R"(
EXIT    \e          Esc
XMIT    ^X          Ctrl-X
HELP    ^G          Ctrl-G
NL      ^M
MNBR    ^B          Ctrl-B
SYSMN   ^Y
LARR    \e[D
RARR    \e[C
UARR    \e[A
DARR    \e[B
PF5     \e[15~
ALTE    \ee
ALTF    \ef
)";
const char kMenuBar[] = "\x02";
const char kEnter[] = "\r";
const char kAltE[] = "\x1b" "e";
const char kSystemMenu[] = "\x19";
const char kLeft[] = "\x1b[D";
const char kRight[] = "\x1b[C";
const char kDown[] = "\x1b[B";
const char kUp[] = "\x1b[A";

std::vector<std::string> shots;
// What each key found: the key, the menu level, the current window and field.
struct Seen {
    int key, level;
    std::string window;
    int field;
};
std::vector<Seen> seen;

// The key-change function: the display as it stands when each key arrives.
int snapshot(int key)
{
    shots.push_back(display_test::dump_display());
    SmScreen *current = sm_cur_screen;
    seen.push_back({key, sm_menu_state(), current && current->name ? current->name : "",
                    current ? current->current_field : 0});
    return key;
}

// A key-change function that, while the menu runs, changes the input settings a control string
// or a menu screen's function might change, and notes the preview mode word the menu set.
int preview_seen = -1;
int meddle(int key)
{
    preview_seen = rw_preview_mode;
    sm_keyoption(XMIT, KEY_ROUTING, 0);
    sm_keyoption(TAB, KEY_GROUP, 0);
    sm_keyfilter(0);
    sm_option(IN_VARROW, 1);
    sm_option(IN_SUBMENU, 0);
    return snapshot(key);
}

// Where each menu window starts on the display, and where the item of the window beneath it
// that opened it ends.
struct Placement {
    std::string window;
    int left, item_end;
};
std::vector<Placement> placements;
int note_placement(int key)
{
    SmScreen *window = sm_cur_screen;
    SmScreen *parent = window ? window->below : nullptr;
    if (window && parent && parent->current_element) {
        const SmElement *item = parent->current_element;
        placements.push_back({window->name ? window->name : "", window->display_col_offset + window->view_first_col,
                              parent->display_col_offset + item->col + item->widget->length});
    }
    return key;
}

std::vector<std::string> message_lines;
int note_message_line(int key)
{
    message_lines.push_back(sm_msgline_shown_text());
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
        seen.clear();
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
        sm_input_qctl_clear(); // a chosen item's string the test read but no loop bound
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
        menu_images.push_back(std::make_unique<std::string>(menu_test::menu_file_bytes(source)));
        names.push_back(std::make_unique<std::string>(name));
        ASSERT_EQ(sm_formlist_add(names.back()->c_str(), menu_images.back()->data(),
                                  static_cast<long>(menu_images.back()->size())),
                  0);
    }

    // Loads a script whose menu "bar" becomes the application's bar.
    void install_bar(const char *script, const std::string &source)
    {
        register_menus(script, source);
        ASSERT_EQ(sm_mnscript_load(MNL_APPLIC, script), MNERR_OK);
        ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, script, "bar"), MNERR_OK);
    }

    // Makes the function the key-change function: it sees every key the menus read.
    static void watch_keys(const char *name, int (*function)(int))
    {
        FuncEntry change{name, SM_FUNC(function), SM_LANG_C, 0, 0, 0};
        int count = 1;
        sm_install(SM_HOOK_KEY_CHANGE, &change, &count);
    }

    // The system menu script of the runtime, as the application's start-up loads it.
    void register_system_menus()
    {
        std::ifstream in(std::string(VNT_SOURCE_DIR) + "/data/menus/smsysmen.txt", std::ios::binary);
        std::stringstream source;
        source << in.rdbuf();
        register_menus("smsysmen", source.str());
        ASSERT_EQ(sm_mnscript_load(MNL_APPLIC, "smsysmen"), MNERR_OK);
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

using display_test::expect_golden_text;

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

TEST_F(MenuDriver, TheTerminalsMarksShowSubmenusAndTicks)
{
    install_app_bar();
    int error = 0;
    SmMenu *file = mn_find_menu(MNL_APPLIC, "appmenus", "file_menu", &error);
    SmMenu *edit = mn_find_menu(MNL_APPLIC, "appmenus", "edit_menu", &error);
    ASSERT_TRUE(file && edit);
    struct Case {
        const char *submenu_mark, *toggle_mark;
        const char *more_item, *wrap_item;
    } cases[] = {
        {nullptr, nullptr, "-->\"", "\"X Wrap"}, // the defaults
        {"=>", "*", " =>\"", "\"* Wrap"},
    };
    for (const Case &c : cases) {
        sm_video_string_set(76, c.submenu_mark, 1);
        sm_video_string_set(77, c.toggle_mark, 1);
        EXPECT_NE(sm_charmenu_source(edit, nullptr, false, 80, nullptr).find(c.more_item), std::string::npos)
            << c.more_item;
        EXPECT_NE(sm_charmenu_source(file, nullptr, false, 80, nullptr).find(c.wrap_item), std::string::npos)
            << c.wrap_item;
    }
    sm_video_string_set(76, nullptr, 0);
    sm_video_string_set(77, nullptr, 0);
}

TEST_F(MenuDriver, TheBarOpensOverTheFormWithTheFirstPullDownAndEscLeavesIt)
{
    install_app_bar();
    ASSERT_EQ(sm_r_form("vnmain"), 0);
    // The form as it was, again: its fields' selection on entry aside (the field entered again
    // when the bar is left shows selected, which the form opened here had not shown yet).
    for (int i = 0; i < sm_cur_screen->element_count; i++)
        sm_cur_screen->elements[i]->bits[0] &= static_cast<unsigned char>(~IN_B0_SELECT_ON_ENTRY);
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

TEST_F(MenuDriver, AQctlNoItemHandedOverCarriesNoControlString)
{
    install_app_bar();
    ASSERT_EQ(sm_r_form("vnmain"), 0);
    press({qel_test::kXmit});
    ASSERT_EQ(run_bar(), QCTL);
    ASSERT_STREQ(sm_input_qctl_text(), "^probe");
    sm_ungetkey(QCTL);
    EXPECT_EQ(sm_input(0), QCTL);
    EXPECT_STREQ(sm_input_qctl_text(), "");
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

// Typing on a bar whose items do not all fit: a letter that none of the items on the bar takes
// but an item behind More does is not lost: More opens and the letter chooses that item there.
TEST_F(MenuDriver, ALetterForAnItemBehindMoreChoosesItThere)
{
    std::string source = "menu wide\n";
    for (const char *name : {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot", "Golf", "Hotel", "Kilo"})
        source += std::string("  item action name=") + name + " label=\"" + name + " things\" control=\"^probe " +
                  name + "\"\n";
    register_menus("widemenus", source);
    ASSERT_EQ(sm_mnscript_load(MNL_APPLIC, "widemenus"), MNERR_OK);
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "widemenus", "wide"), MNERR_OK);
    ASSERT_EQ(sm_r_form("vnmain"), 0);
    sm_flush();
    ASSERT_EQ(sm_display_shown_text(0).find("Kilo"), std::string::npos) << "Kilo is behind More";
    press({"k", qel_test::kEsc, qel_test::kEsc});
    EXPECT_EQ(run_bar(), QCTL);
    EXPECT_STREQ(sm_input_qctl_text(), "^probe Kilo");
}

TEST_F(MenuDriver, ARunningMenuGivesBackTheInputSettingsItFound)
{
    install_app_bar();
    ASSERT_EQ(sm_r_form("vnmain"), 0);
    rw_preview_mode = 0xC;
    const int filter = sm_keyfilter(-1);
    const int options[] = {sm_key_option_byte(XMIT), sm_key_option_byte(TAB), sm_option(IN_VARROW, SM_OPTION_QUERY),
                           sm_option(IN_SUBMENU, SM_OPTION_QUERY)};
    watch_keys("meddle", meddle);
    press({qel_test::kEsc});
    EXPECT_EQ(run_bar(), 0);
    EXPECT_EQ(preview_seen, 0) << "a menu runs with the preview mode word 0";
    EXPECT_EQ(rw_preview_mode, 0xC);
    rw_preview_mode = 0;
    EXPECT_EQ(sm_keyfilter(-1), filter);
    const int after[] = {sm_key_option_byte(XMIT), sm_key_option_byte(TAB), sm_option(IN_VARROW, SM_OPTION_QUERY),
                         sm_option(IN_SUBMENU, SM_OPTION_QUERY)};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(after[i], options[i]) << "setting " << i;
}

TEST_F(MenuDriver, ANestedSubmenuStartsRightOfItsItemEvenAtTheDisplayEdge)
{
    // Tools sits at column 38; its pull-down fits, but the nested menu is too wide to open right
    // of its item without running past the display's right edge.
    install_bar("edgemenus", "menu bar\n"
                             "  item action name=left label=\"" + std::string(36, 'L') + "\" control=\"^probe\"\n"
                             "  item submenu name=tools label=\"Tools\" submenu=tools_menu\n"
                             "menu tools_menu\n"
                             "  item submenu name=nested label=\"Nested\" submenu=wide_menu\n"
                             "menu wide_menu\n"
                             "  item action name=wide label=\"" + std::string(34, 'W') + "\" control=\"^probe\"\n");
    ASSERT_EQ(sm_r_form("vnmain"), 0);
    placements.clear();
    watch_keys("note_placement", note_placement);
    press({kRight, kDown, kRight, qel_test::kEsc});
    run_bar();
    ASSERT_FALSE(placements.empty());
    const Placement &nested = placements.back();
    EXPECT_EQ(nested.window, "wide_menu");
    EXPECT_GE(nested.left, nested.item_end) << "the nested menu covers the item that opened it";
    EXPECT_LT(nested.left, sm_display_cols());
}

TEST_F(MenuDriver, TheMessageLineShowsTheStatusTextOfTheItemUnderTheCursor)
{
    install_bar("statusmenus", "menu bar\n"
                               "  item action name=go label=\"Go\" control=\"^probe\" status=\"Runs it\"\n"
                               "  item submenu name=file label=\"File\" submenu=file_menu status=\"Files\"\n"
                               "menu file_menu\n"
                               "  item action name=open label=\"Open\" control=\"^probe\" status=\"Opens a file\"\n"
                               "  item action name=close label=\"Close\" control=\"^probe\"\n");
    ASSERT_EQ(sm_r_form("vnmain"), 0);
    message_lines.clear();
    watch_keys("note_message_line", note_message_line);
    // Go, then File, whose pull-down opens on Open, then Close, which has none.
    press({kRight, kDown, qel_test::kEsc});
    run_bar();
    EXPECT_EQ(message_lines, (Names{"Runs it", "Opens a file", ""}));
    // The bar took its status texts with it: the form's field shows its own again.
    EXPECT_EQ(sm_msgline_shown_text(), "The patient's family name");
}

TEST_F(MenuDriver, APopupShowsItsItemsStatusTextsOnlyWhileItRuns)
{
    install_bar("popmenus", "menu bar\n"
                            "  item action name=go label=\"Go\" control=\"^probe\" status=\"Runs it\"\n"
                            "  item action name=stop label=\"Stop\" control=\"^probe\"\n");
    ASSERT_EQ(sm_r_form("vnmain"), 0);
    sm_mouse.line = sm_mouse.col = 3;
    message_lines.clear();
    watch_keys("note_message_line", note_message_line);
    press({qel_test::kEsc});
    int *key = sm_charmenu_driver(8, 0, nullptr);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(*key, 0);
    EXPECT_EQ(message_lines, (Names{"Runs it"}));
    EXPECT_EQ(stack_names(), (Names{"vnmain"}));
    // The popup took its status text with it: the form's field shows its own again.
    EXPECT_EQ(sm_msgline_shown_text(), "The patient's family name");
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

TEST_F(MenuDriver, AControlStringHandedOverLaterIsNotTheChosenItemAgain)
{
    install_app_bar();
    press({kMenuBar, kRight, kRight, qel_test::kXmit, qel_test::kEsc});
    EXPECT_EQ(sm_qtop("vnmain"), 0);
    ASSERT_EQ(probe_runs, 1);
    EXPECT_STREQ(sm_input_qctl_text(), "") << "the loop takes the chosen item's string once";
    ASSERT_EQ(sm_ctrl_hook_qctl("&vnfind"), 0);
    press({qel_test::kEsc, qel_test::kEsc});
    sm_ungetkey(QCTL);
    EXPECT_EQ(sm_qtop("vnmain"), 0);
    EXPECT_EQ(probe_runs, 1) << "the key runs the string handed over, not the item chosen before";
}

TEST_F(MenuDriver, SysmnOpensTheSystemMenuBelowTheWindow)
{
    press({kSystemMenu, qel_test::kEsc, qel_test::kEsc});
    EXPECT_EQ(sm_qtop("vnmain"), 0);
    ASSERT_GE(shots.size(), 2u);
    expect_golden_text("menu_sysmenu", shots[1]);
}

// Enter and the mnemonic open an item's submenu as the Right arrow does: on a pull-down item, and
// on a bar item whose pull-down was closed with Left.
TEST_F(MenuDriver, EnterAndTheMnemonicOpenAnItemsSubmenu)
{
    install_app_bar();
    struct Case {
        const char *what;
        std::vector<std::string> keys;
        const char *opened;
    } cases[] = {
        {"Enter on a pull-down item", {kRight, kDown, kEnter}, "deep_menu"},
        {"Enter on a bar item", {kRight, kLeft, kEnter}, "edit_menu"},
        {"the letter of a bar item", {kRight, kLeft, "f"}, "file_menu"},
        {"the letter of the bar item already current", {kRight, kLeft, "e"}, "edit_menu"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_r_form("vnmain"), 0);
        seen.clear();
        press(c.keys);
        press({qel_test::kEsc});
        EXPECT_EQ(run_bar(), 0);
        ASSERT_EQ(seen.size(), c.keys.size() + 1);
        EXPECT_EQ(seen.back().window, c.opened);
        EXPECT_EQ(seen.back().level, 0);
        EXPECT_EQ(probe_runs, 0);
        EXPECT_EQ(stack_names(), (Names{"vnmain"}));
    }
}

// Alt and a bar item's letter open the bar at that item and its pull-down, also with the system
// item "==" in front of the bar.
TEST_F(MenuDriver, AltAndAMnemonicOpenTheBarAtThatItemsPullDown)
{
    register_system_menus();
    for (int system_item : {1, 0}) {
        SCOPED_TRACE(system_item ? "no system item" : "system item");
        sm_option(MB_SYSTEM, system_item);
        mn_manager_reset();
        sm_charmenu_reset();
        sm_mncrinit6();
        ASSERT_EQ(sm_mnscript_load(MNL_APPLIC, "smsysmen"), MNERR_OK);
        install_app_bar();
        seen.clear();
        press({kAltE, qel_test::kEsc, qel_test::kEsc});
        EXPECT_EQ(sm_qtop("vnmain"), 0);
        ASSERT_GE(seen.size(), 2u);
        EXPECT_EQ(seen[0].window, "edit_menu");
        EXPECT_EQ(seen[0].level, 0);
        EXPECT_EQ(seen[0].key, EXIT);
    }
}

// An inactive item is never chosen: it has no usable mnemonic, and its letter or Enter on it
// rings the bell while the menu stays open.
TEST_F(MenuDriver, AnInactiveItemRingsTheBellAndTheMenuStaysOpen)
{
    install_bar("inactive", "menu bar\n"
                            "  item submenu name=file label=\"File\" mnemonic=0 submenu=file_menu\n"
                            "  item submenu name=view label=\"View\" mnemonic=0 submenu=view_menu active=0\n"
                            "menu file_menu\n"
                            "  item action name=new label=\"New\" mnemonic=0 control=\"^probe\"\n"
                            "  item action name=open label=\"Open\" mnemonic=0 control=\"^probe\" active=0\n"
                            "menu view_menu\n"
                            "  item action name=zoom label=\"Zoom\" control=\"^probe\"\n");
    struct Case {
        const char *what;
        std::vector<std::string> keys;
        const char *window;
    } cases[] = {
        {"the letter of an inactive pull-down item", {"o"}, "file_menu"},
        {"the letter of an inactive bar item", {kLeft, "v"}, "__menu_bar__"},
        {"Enter on an inactive pull-down item", {kDown, kEnter}, "file_menu"},
        {"Enter on an inactive bar item", {kLeft, kRight, kEnter}, "__menu_bar__"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_r_form("vnmain"), 0);
        seen.clear();
        const long bells = sm_bell_count();
        press(c.keys);
        press({qel_test::kEsc});
        EXPECT_EQ(run_bar(), 0);
        EXPECT_EQ(sm_bell_count(), bells + 1);
        ASSERT_EQ(seen.size(), c.keys.size() + 1);
        EXPECT_EQ(seen.back().key, EXIT);
        EXPECT_EQ(seen.back().level, 0) << "the menu is still open";
        EXPECT_EQ(seen.back().window, c.window);
        EXPECT_EQ(probe_runs, 0);
    }
}

// The bar kept in view between runs: the display is up, the lines kept for the bar apply, and
// the recording mouse driver delivers clicks (all of them before any key).
struct HeldMenuBar : MenuDriver {
    int was_active = 0;

    void SetUp() override
    {
        MenuDriver::SetUp();
        was_active = sm_display_set_active(1);
        sm_menu_lines_init();
        sm_option(CLICK_TIME, 300);
        mouse_record_install();
        ASSERT_TRUE(sm_mouse_view().running);
    }
    void TearDown() override
    {
        sm_mouse_forget();
        mouse_record_uninstall();
        MenuDriver::TearDown();
        sm_reserved_top_lines_set(0);
        sm_display_set_active(was_active);
    }

    // A press and a release of button 1 on a display cell.
    static void click(int row, int column, unsigned time)
    {
        mouse_record_event(row, column, MOUSE_BUTTON_1, time);
        mouse_record_event(row, column, 0, time + 20);
    }

    static std::vector<int> keys_seen()
    {
        std::vector<int> keys;
        for (const Seen &s : seen)
            keys.push_back(s.key);
        return keys;
    }
};

TEST_F(HeldMenuBar, TheBarStaysInViewOnItsLineAndFollowsChanges)
{
    install_app_bar();
    ASSERT_EQ(sm_r_form("vnmain"), 0);
    sm_flush();
    expect_golden_text("menu_bar_held", display_test::dump_display());
    EXPECT_EQ(stack_names(), (Names{"vnmain"}));
    ASSERT_NE(sm_charmenu_bar_window(), nullptr);
    EXPECT_EQ(sm_window_at(0, 0), sm_charmenu_bar_window());
    EXPECT_EQ(sm_cur_screen->view_first_row + sm_cur_screen->display_row_offset, 1); // below the bar

    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "appmenus", "bar", "edit", MNI_LABEL, 0, "Tools"), MNERR_OK);
    sm_flush();
    EXPECT_EQ(sm_display_shown_text(0).substr(0, 11), "File  Tools");
    EXPECT_EQ(stack_names(), (Names{"vnmain"}));
}

TEST_F(HeldMenuBar, AClickOnABarItemOpensTheBarAtItsPullDown)
{
    install_app_bar();
    click(0, 7, 1000); // "Edit"
    press({qel_test::kEsc, qel_test::kEsc});
    EXPECT_EQ(sm_qtop("vnmain"), 0);
    ASSERT_GE(seen.size(), 2u);
    // The press opened the bar (MNBR pushed the click behind it); the release is read in the
    // Edit pull-down.
    EXPECT_EQ(keys_seen(), (std::vector<int>{MOUS, EXIT, EXIT}));
    EXPECT_EQ(seen[0].level, 0);
    EXPECT_EQ(seen[0].window, "edit_menu");
    EXPECT_EQ(seen[2].level, -1);
    expect_golden_text("menu_bar_click_edit", shots[1]);
}

TEST_F(HeldMenuBar, AClickBesideTheRunningMenuEndsItAndLandsOnTheForm)
{
    install_app_bar();
    click(0, 1, 1000);    // "File": the bar opens
    click(6, 20, 2000);   // the address on the form below (the cursor starts on the name)
    press({qel_test::kEsc});
    EXPECT_EQ(sm_qtop("vnmain"), 0);
    // The press ends the bar (MNBR, read while the File pull-down runs) and then lands on the
    // form; its release follows there.
    EXPECT_EQ(keys_seen(), (std::vector<int>{MOUS, MNBR, MOUS, EXIT}));
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[1].window, "file_menu");
    const Seen &last = seen.back();
    EXPECT_EQ(last.level, -1);
    EXPECT_EQ(last.window, "vnmain");
    EXPECT_EQ(last.field, 3);
}

TEST_F(HeldMenuBar, EachRunStartsOnTheFirstItemAndLeavesTheBarInView)
{
    install_app_bar();
    ASSERT_EQ(sm_r_form("vnmain"), 0);
    sm_flush();
    // The bar's line, characters and attributes (the rest shows the mouse pointer after a run).
    auto bar_line = [] {
        std::string cells;
        for (int c = 0; c < sm_display_columns(); c++)
            cells += std::to_string(sm_display_shown_cell(0, c).attr) + sm_display_shown_text(0).substr(c, 1);
        return cells;
    };
    const std::string before = bar_line();
    SmScreen *bar = sm_charmenu_bar_window();
    ASSERT_NE(bar, nullptr);
    for (int run = 0; run < 2; run++) {
        SCOPED_TRACE(run);
        seen.clear();
        press({kRight, qel_test::kEsc});
        EXPECT_EQ(run_bar(), 0);
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].window, "file_menu");
        EXPECT_EQ(seen[1].window, "edit_menu");
        EXPECT_EQ(stack_names(), (Names{"vnmain"}));
        EXPECT_EQ(sm_held_menu_screen(), bar);
        sm_flush();
        EXPECT_EQ(bar_line(), before);
    }
}

TEST_F(HeldMenuBar, ADoubleClickOnTheSystemItemClosesTheApplication)
{
    sm_option(MB_SYSTEM, 0);
    // The system item opens the viewport menu of the system menu script.
    register_system_menus();
    install_app_bar();
    ASSERT_EQ(sm_r_form("vnmain"), 0);
    sm_flush();
    ASSERT_EQ(sm_display_shown_text(0).substr(0, 2), "==");
    click(0, 0, 1000);
    click(0, 0, 1100);
    EXPECT_EQ(sm_getkey(), CLAPP);
    EXPECT_EQ(sm_menu_state(), -1);
    EXPECT_EQ(stack_names(), (Names{"vnmain"}));
}

TEST_F(HeldMenuBar, ANewDisplayWidthMakesTheBarAgain)
{
    install_app_bar();
    ASSERT_EQ(sm_r_form("vnmain"), 0);
    sm_flush();
    ASSERT_EQ(sm_display_shown_text(0).substr(76, 4), "Help");
    ASSERT_EQ(sm_resize(24, 60), 0);
    sm_flush();
    EXPECT_EQ(sm_display_shown_text(0).substr(56, 4), "Help"); // the help item at the right edge
    EXPECT_EQ(sm_charmenu_bar_window()->cols, 60);
    sm_resize(24, 80);
}

// The refresh key (which the terminal device also sends after a resize or a stop) takes the
// terminal's size: the bar is made again, a form cut off by a smaller display shows whole again
// when the display grows back, and the message line is always the last row there is.
TEST_F(HeldMenuBar, TheRefreshKeyTakesTheTerminalsSizeAndRedrawsEverything)
{
    install_app_bar();
    ASSERT_EQ(sm_r_form("vnmain"), 0);
    sm_flush();
    struct Step {
        int rows, columns;     // the terminal's
        int help_column;       // where the bar's "Help" item is then
        int form_last_column;  // the last column of the form the display shows
    } steps[] = {{30, 100, 96, 79}, {20, 60, 56, 59}, {30, 100, 96, 79}, {30, 100, 96, 79}};
    for (const Step &step : steps) {
        SCOPED_TRACE(step.rows);
        term_record_window_size(step.rows, step.columns);
        term_record_output();
        sm_ungetkey(REFR);
        EXPECT_EQ(sm_getkey(), ABORT); // REFR is acted on, not returned; then the input ends
        EXPECT_EQ(sm_display_rows(), step.rows - 1);
        EXPECT_EQ(sm_display_cols(), step.columns);
        EXPECT_EQ(sm_display_shown_text(0).substr(static_cast<size_t>(step.help_column), 4), "Help");
        EXPECT_EQ(sm_top_window->view_last_col, step.form_last_column);
        // Everything was sent again, the bar included.
        EXPECT_NE(term_record_output().find("Help"), std::string::npos);
    }
    term_record_window_size(0, 0);
    sm_resize(25, 80);
}

TEST_F(HeldMenuBar, ResettingTheWindowStackFreesTheHeldBarAndTheNextFlushShowsItAgain)
{
    install_app_bar();
    ASSERT_EQ(sm_r_form("vnmain"), 0);
    sm_flush();
    ASSERT_NE(sm_held_menu_screen(), nullptr);
    SmScreen *form = sm_top_window;
    window_stack_reset();
    EXPECT_EQ(sm_held_menu_screen(), nullptr);
    EXPECT_EQ(sm_charmenu_bar_window(), nullptr); // freed with the stack, not kept aside
    window_push(form);
    sm_flush();
    ASSERT_NE(sm_held_menu_screen(), nullptr);
    EXPECT_EQ(sm_charmenu_bar_window(), sm_held_menu_screen());
    EXPECT_EQ(sm_display_shown_text(0).substr(0, 10), "File  Edit");
}

// Each click's window and item as the next mouse key finds them: a clicked item opens its own
// submenu, and a click on the menu beneath closes it again and chooses the clicked item.
TEST_F(HeldMenuBar, AClickedItemOpensItsSubmenuAndAClickBeneathClosesIt)
{
    install_app_bar();
    click(0, 7, 1000); // "Edit": the bar opens at the Edit pull-down
    click(3, 8, 2000); // "More" in the pull-down: its submenu opens
    click(2, 8, 3000); // "Copy": the submenu closes, Copy runs its control string
    click(0, 1, 4000); // "File": the bar opens again
    press({qel_test::kEsc, qel_test::kEsc});
    EXPECT_EQ(sm_qtop("vnmain"), 0);
    const std::vector<std::pair<std::string, int>> expected = {
        {"edit_menu", 1}, {"edit_menu", 1}, {"deep_menu", 1}, {"deep_menu", 1},
        {"edit_menu", 1}, {"vnmain", 2},    {"file_menu", 1}, {"file_menu", 1},
    };
    ASSERT_GE(seen.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].window, expected[i].first);
        EXPECT_EQ(seen[i].field, expected[i].second);
    }
    EXPECT_EQ(seen[5].key, QCTL);
    EXPECT_EQ(probe_runs, 1);
}

// A bar too wide for the display keeps every item whose title still fits before the More item
// and the help item at the right edge.
TEST_F(HeldMenuBar, AnItemThatStillFitsStaysOnTheBar)
{
    // Five items of 12 columns, the More item and the help item with a gap of 2 between each
    // two fill the 80 columns exactly; the sixth item goes into More.
    std::string source = "menu bar\n";
    for (int i = 1; i <= 6; i++)
        source += "  item action name=item" + std::to_string(i) + " label=\"Twelve col " + std::to_string(i) +
                  "\" control=\"^probe\"\n";
    source += "  item action name=help label=\"Help\" is_help=1\n";
    install_bar("fitmenus", source);
    ASSERT_EQ(sm_r_form("vnmain"), 0);
    sm_flush();
    const std::string bar = sm_display_shown_text(0);
    EXPECT_EQ(bar.substr(56, 12), "Twelve col 5") << bar;
    EXPECT_EQ(bar.substr(70, 4), "More") << bar;
    EXPECT_EQ(bar.substr(76, 4), "Help") << bar;
    EXPECT_EQ(bar.find("Twelve col 6"), std::string::npos) << bar;
}

// A popup opened while the bar is held aside leaves the bar's line as it was.
TEST_F(HeldMenuBar, ThePopupLeavesTheHeldBarInView)
{
    install_bar("popmenus", "menu bar\n"
                            "  item action name=go label=\"Go\" control=\"^probe\"\n"
                            "  item action name=stop label=\"Stop\" control=\"^probe\"\n");
    ASSERT_EQ(sm_r_form("vnmain"), 0);
    sm_flush();
    const std::string before = sm_display_shown_text(0);
    ASSERT_EQ(before.substr(0, 8), "Go  Stop");
    static std::vector<std::string> bar_lines;
    bar_lines.clear();
    watch_keys("bar_line", [](int key) {
        bar_lines.push_back(sm_display_shown_text(0));
        return key;
    });
    sm_mouse.line = 3;
    sm_mouse.col = 20;
    press({qel_test::kEsc});
    int *key = sm_charmenu_driver(8, 0, nullptr);
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(bar_lines.size(), 1u);
    EXPECT_EQ(bar_lines[0].substr(0, 20), before.substr(0, 20)) << "the bar's line beside the popup";
    sm_flush();
    EXPECT_EQ(sm_display_shown_text(0), before);
}

// The same through the control loop: a key asks for the popup at the cursor (as a script's
// sm_popup_at_cur does), and the bar's line is read while the popup runs.
TEST_F(HeldMenuBar, ThePopupAtTheCursorLeavesTheHeldBarInView)
{
    sm_option(MB_SYSTEM, 0);
    register_system_menus();
    static std::vector<std::string> bar_lines;
    static bool asked;
    bar_lines.clear();
    asked = false;
    watch_keys("popup_at_cursor", [](int key) {
        if (!asked) {
            asked = true;
            sm_popup_at_cur();
            return 0;
        }
        sm_flush();
        bar_lines.push_back(sm_display_shown_text(0));
        return key;
    });
    press({"z", qel_test::kEsc, qel_test::kEsc});
    EXPECT_EQ(sm_qtop("vnmain"), 0);
    ASSERT_GE(bar_lines.size(), 2u);
    EXPECT_EQ(bar_lines[0].substr(0, 11), "==  Options") << "while the popup runs";
    EXPECT_EQ(bar_lines[1].substr(0, 11), "==  Options") << "after it";
}

// A field's own popup menu: installing it for the popup leaves the held bar as it is.
TEST_F(HeldMenuBar, AFieldsOwnPopupLeavesTheHeldBarInView)
{
    install_bar("popmenus", "menu bar\n"
                            "  item action name=go label=\"Go\" control=\"^probe\"\n"
                            "  item action name=stop label=\"Stop\" control=\"^probe\"\n"
                            "menu field_menu\n"
                            "  item action name=cut label=\"Cut\" control=\"^probe\"\n"
                            "  item action name=paste label=\"Paste\" control=\"^probe\"\n");
    ASSERT_EQ(sm_r_form("vnmain"), 0);
    ASSERT_EQ(sm_n_edit_set("patient_name", 768 + 25, "field_menu"), 0);
    ASSERT_EQ(sm_gofield(2), 0);
    sm_flush();
    const std::string before = sm_display_shown_text(0);
    ASSERT_EQ(before.substr(0, 8), "Go  Stop");
    static std::vector<std::string> seen_lines;
    static std::vector<std::string> popup_names;
    seen_lines.clear();
    popup_names.clear();
    watch_keys("bar_and_popup", [](int key) {
        seen_lines.push_back(sm_display_shown_text(0));
        popup_names.push_back(sm_cur_screen && sm_cur_screen->name ? sm_cur_screen->name : "");
        return key;
    });
    ASSERT_EQ(sm_popup_at_cur(), 0);
    press({qel_test::kEsc});
    sm_getkey(); // the popup runs on POPUP_MENU and reads the Esc
    ASSERT_FALSE(seen_lines.empty());
    EXPECT_EQ(popup_names[0], "field_menu");
    EXPECT_EQ(seen_lines[0].substr(0, 8), "Go  Stop") << "while the popup runs";
    sm_flush();
    EXPECT_EQ(sm_display_shown_text(0).substr(0, 8), "Go  Stop") << "after it";
}

// A click of the right button on a field opens the field's popup menu once the click is read:
// the cursor moves to the field with the press, and the popup runs after the release. Button 1
// opens nothing.
TEST_F(HeldMenuBar, ARightClickOpensTheClickedFieldsPopup)
{
    install_bar("popmenus", "menu bar\n"
                            "  item action name=go label=\"Go\" control=\"^probe\"\n"
                            "menu field_menu\n"
                            "  item action name=cut label=\"Cut\" control=\"^probe\"\n");
    ASSERT_EQ(sm_r_form("vnmain"), 0);
    ASSERT_EQ(sm_n_edit_set("address", 768 + 25, "field_menu"), 0);
    struct Case {
        const char *what;
        int buttons;
        std::vector<std::string> windows; // the window each key found
    } cases[] = {
        {"right button", MOUSE_BUTTON_3, {"vnmain", "vnmain", "field_menu", "vnmain"}},
        {"left button", MOUSE_BUTTON_1, {"vnmain", "vnmain", "vnmain"}},
    };
    unsigned time = 1000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_gofield(2), 0);
        seen.clear();
        mouse_record_event(6, 20, c.buttons, time);
        mouse_record_event(6, 20, 0, time + 20);
        time += 1000;
        // One Esc for each window that runs: the popup's, then the form's.
        press(std::vector<std::string>(c.windows.size() - 2, qel_test::kEsc));
        EXPECT_EQ(sm_input(0), EXIT);
        Names windows;
        for (const Seen &s : seen)
            windows.push_back(s.window);
        EXPECT_EQ(windows, c.windows);
        EXPECT_EQ(sm_cur_screen->current_field, 3);
        EXPECT_EQ(sm_menu_state(), -1);
    }
}

// A bar that changes while a popup runs is shown changed once the popup has ended.
TEST_F(HeldMenuBar, ABarChangedWhileThePopupRunsIsMadeAgainAfterIt)
{
    install_bar("popmenus", "menu bar\n"
                            "  item action name=go label=\"Go\" control=\"^probe\"\n"
                            "  item action name=stop label=\"Stop\" control=\"^probe\"\n");
    ASSERT_EQ(sm_r_form("vnmain"), 0);
    sm_flush();
    ASSERT_EQ(sm_display_shown_text(0).substr(0, 8), "Go  Stop");
    static int changes;
    changes = 0;
    watch_keys("change_bar", [](int key) {
        if (changes++ == 0)
            sm_n_mnitem_change(MNL_APPLIC, "popmenus", "bar", "go", MNI_LABEL, 0, "Run");
        return key;
    });
    sm_mouse.line = 3;
    sm_mouse.col = 20;
    press({qel_test::kEsc});
    ASSERT_NE(sm_charmenu_driver(8, 0, nullptr), nullptr);
    EXPECT_EQ(changes, 1) << "the popup read the Esc";
    sm_flush();
    EXPECT_EQ(sm_display_shown_text(0).substr(0, 9), "Run  Stop");
}

// A stacked dialog takes no keys of the application's menu bar; a dialog with a menu bar of its
// own takes its bar's accelerators.
TEST_F(MenuDriver, ADialogTakesTheAcceleratorsOfItsOwnBarOnly)
{
    const int was = sm_component_flag_set(SM_COMPONENT_QEL);
    install_app_bar();
    ASSERT_EQ(sm_r_form("vnmain"), 0);
    ASSERT_EQ(sm_r_window("vnfind", 3, 3), 0);
    sm_cur_screen->flags |= SCR_DIALOG;
    struct Case {
        const char *what;
        bool own_bar;
        int key;
    } cases[] = {{"the application's bar", false, SM_PF(5)}, {"the dialog's own bar", true, QCTL}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.own_bar) {
            ASSERT_EQ(sm_menu_install(MNS_SCREEN, MNL_ANY, "appmenus", "bar"), MNERR_OK);
        }
        sm_input_qctl_clear();
        sm_ungetkey(SM_PF(5));
        EXPECT_EQ(sm_getkey(), c.key);
    }
    startup_state().component_flags = was;
}

// The separator line of a style: vertical on the bar, horizontal in a pull-down, blank for the
// style without a line.
TEST_F(MenuDriver, ASeparatorsCharacterFollowsTheLevelKindAndStyle)
{
    struct Case {
        int kind, style;
        char expected;
    } cases[] = {{1, 0, '-'}, {1, 1, '='}, {1, 4, '='}, {1, 3, '-'}, {1, 2, ' '}, {0, 0, '|'}, {0, 1, '|'}, {0, 2, ' '}};
    for (const Case &c : cases) {
        int style = c.style;
        int *answer = sm_charmenu_driver(7, c.kind, &style);
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(*answer, c.expected) << "kind " << c.kind << " style " << c.style;
    }
}

// The bar's fit counts the indicator column of each toggle: two toggles push a bar that fits
// without them past the display's 80 columns.
TEST_F(HeldMenuBar, TogglesCountTheirIndicatorInTheBarsFit)
{
    for (int toggles : {0, 2}) {
        SCOPED_TRACE(toggles);
        std::string source = "menu bar\n";
        for (int i = 1; i <= 5; i++)
            source += std::string("  item ") + (i <= toggles ? "toggle" : "action") + " name=item" + std::to_string(i) +
                      " label=\"Fourteen col " + std::to_string(i) + "\" control=\"^probe\"\n";
        mn_manager_reset();
        sm_charmenu_reset();
        install_bar(toggles ? "togglemenus" : "plainmenus", source);
        ASSERT_EQ(sm_r_form("vnmain"), 0);
        sm_flush();
        const std::string bar = sm_display_shown_text(0);
        EXPECT_EQ(bar.find("More") != std::string::npos, toggles != 0) << bar;
        while (sm_top_window)
            sm_close_screen();
    }
}

// An installed function run while the bar runs finds no menu running; the bar is back after it.
TEST_F(MenuDriver, AFunctionRunFromARunningBarRunsWithTheBarAside)
{
    install_app_bar();
    ASSERT_EQ(sm_r_form("vnmain"), 0);
    static int level_seen;
    static std::string current_seen;
    level_seen = 99;
    FuncEntry entries[] = {{"look", SM_FUNC(+[](const char *) {
                                level_seen = sm_menu_state();
                                current_seen = sm_cur_screen && sm_cur_screen->name ? sm_cur_screen->name : "";
                                return 0;
                            }),
                            SM_LANG_C, 0, 0, 0}};
    int count = 1;
    sm_install(SM_LIST_CONTROL, entries, &count);
    watch_keys("run_look", [](int key) {
        if (key == EXIT) {
            invoke_installed_fn(SM_LIST_CONTROL, sm_find_function(SM_LIST_CONTROL, "look"), 0, "look");
            seen.push_back({key, sm_menu_state(), sm_cur_screen && sm_cur_screen->name ? sm_cur_screen->name : "", 0});
        }
        return key;
    });
    press({qel_test::kEsc});
    EXPECT_EQ(run_bar(), 0);
    EXPECT_EQ(level_seen, -1);
    EXPECT_EQ(current_seen, "vnmain");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].level, 0) << "the bar runs again after the function";
    EXPECT_EQ(sm_menu_state(), -1);
}

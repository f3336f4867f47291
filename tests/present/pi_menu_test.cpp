// Menus and toolbars against the recording driver, which fills new menus and toolbars through
// the layer's callbacks as a window system does. Menu scripts are compiled by the menu writer
// and loaded by the real menu manager, which tells the layer of every change.
#include "tests/manager/menu_support.h"
#include "tests/present/present_support.h"

#include "manager/menu/menu_records.h"
#include "manager/messages/sm_msgline.h"
#include "present/core/pi_control.h"
#include "present/core/pi_ext.h"
#include "present/objects/pi_form.h"
#include "present/core/pi_globals.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "present/input/pi_inq.h"
#include "present/input/pi_keyfilter.h"
#include "present/menus/pi_menu.h"
#include "present/sync/pi_sync.h"
#include "vnt/sm_formlist.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_menu.h"

#include <memory>

namespace {

// The hidden items cover every placement. A hidden item without toolbar=1 (ghost) appears nowhere,
// one with it (tool) appears only as a button, and the two window kinds stay in the menu although
// hidden. The tools menu puts two separators side by side so that runs of them can be counted.
const char kMenus[] = R"(
menu bar title="Main"
  item submenu name=file label="File" submenu=file_menu status="Files"
  item action name=go label="Go" control="&vnfind" toolbar=1
  item action name=ghost label="Ghost" hidden=1
  item action name=tool label="Tool" hidden=1 toolbar=1
  item windows_list name=wins label="Windows" hidden=1
  item windows_opt name=arrange label="Arrange" hidden=1
menu file_menu title="File"
  item action name=open label="Open" control="&vnfind"
menu tools
  item action name=b1 label="B1" toolbar=1
  item separator toolbar=1
  item separator toolbar=1
  item action name=b2 label="B2" toolbar=1
)";

// Each test starts with kMenus loaded under the name "appm" but with nothing installed; a test
// picks its own tree through install() and decides when the sync runs.
class PiMenus : public PresentTest {
protected:
    void SetUp() override
    {
        PresentTest::SetUp();
        start_recording();
        mn_manager_reset();
        sm_mncrinit6();
        // The form list is handed a raw pointer into this string, so the bytes live in a member,
        // which is destroyed only after TearDown has emptied the list.
        image = std::make_unique<std::string>(menu_test::menu_file_bytes(kMenus));
        ASSERT_EQ(sm_formlist_add("appm", image->data(), static_cast<long>(image->size())), 0);
        ASSERT_EQ(sm_mnscript_load(MNL_APPLIC, "appm"), MNERR_OK);
    }
    void TearDown() override
    {
        // The manager is reset while the layer's hook and the driver are still set; only then are
        // both cleared and the form list emptied.
        mn_manager_reset();
        sm_menu_hook_set(nullptr);
        sm_menu_driver_set(nullptr);
        sm_rmformlist();
        PresentTest::TearDown();
    }

    // A failed assertion here leaves only this helper: the failure is recorded, but the calling
    // test carries on.
    void install(const char *menu)
    {
        ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "appm", menu), MNERR_OK);
    }

    // The log lines of an operation with the words after its name, without the argument.
    static std::vector<std::string> ops(const std::string &name)
    {
        // The search starts just past the blank after the name, so the first blank found is the
        // one behind the argument. From "PI_OP_MENU_DELETE_ITEM 0 item="File" pos=0 target=1" this
        // keeps the part from item= on; a line that ends with its argument gives an empty string,
        // so the line still counts.
        std::vector<std::string> found;
        for (const std::string &line : lines_of(name)) {
            const size_t space = line.find(' ', name.size() + 1);
            found.push_back(space == std::string::npos ? "" : line.substr(space + 1));
        }
        return found;
    }

    // Finds the manager's own item, not the layer's record of it, and returns null when either the
    // menu or the item is missing. Items without a name, such as the separators, are passed over,
    // because a std::string must not be built from a null pointer.
    static SmMenuItem *item(const char *menu, const char *name)
    {
        SmMenu *found = mn_find_menu(MNL_APPLIC, "appm", menu, nullptr);
        for (SmMenuItem *at = found ? found->items : nullptr; at; at = at->next)
            if (at->name && std::string(at->name) == name)
                return at;
        return nullptr;
    }

    std::unique_ptr<std::string> image;
};

TEST_F(PiMenus, ItemsGoToMenusAndToolbarsAsTheirDisplaySettingSays)
{
    install("bar");
    EXPECT_TRUE(lines_of("PI_OP_MENU_INSERT").empty()) << "installations wait for the sync";
    pi_sync();
    // Targets are numbered as they are made: 1 is the bar, 2 the File menu and 3 the toolbar. Open
    // comes before Go because File's submenu is filled while File is being inserted. Ghost and
    // Tool take no menu position, so Windows follows Go directly at 2.
    const std::vector<std::string> menus = {
        "item=\"\" pos=0 target=0",       // the top menu, made by the driver
        "item=\"File\" pos=0 target=1",   // the submenu item, whose menu is built at once
        "item=\"Open\" pos=0 target=2",
        "item=\"Go\" pos=1 target=1",
        "item=\"Windows\" pos=2 target=1", // window lists are always in menus
        "item=\"Arrange\" pos=3 target=1",
    };
    EXPECT_EQ(ops("PI_OP_MENU_INSERT"), menus);
    // Positions on the toolbar are counted apart from those in the menu: Go is entry 0 here and
    // item 1 in the bar.
    const std::vector<std::string> buttons = {
        "item=\"Go\" pos=0 count=0 sep=-2 run=0 target=3",
        "item=\"Tool\" pos=1 count=1 sep=-2 run=0 target=3",
    };
    EXPECT_EQ(ops("PI_OP_TOOLBAR_ADD"), buttons);
    EXPECT_EQ(ops("PI_OP_MENUBAR_SET"), std::vector<std::string>{"target=1"});
    // The driver's identifiers map back to the items.
    PiMenuItem *go = pi_menu_item_of(item("bar", "go"));
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(pi_menu_rec_by_index(go->index), go);
    intptr_t value = 0;
    // Code -11 asks for the record's own index, the number that pi_menu_rec_by_index turns back
    // into the record. An unknown code such as 999 is refused with -2.
    EXPECT_EQ(pi_menu_prop(go, -11, &value), 0);
    EXPECT_EQ(value, go->index);
    EXPECT_EQ(pi_menu_prop(go, 999, &value), -2);
}

TEST_F(PiMenus, PresentationRecordsHangInTheChainsOfWhatTheyShow)
{
    install("bar");
    pi_sync();
    SmMenuItem *go = item("bar", "go");
    ASSERT_NE(go, nullptr);
    PiMenuItem *record = pi_menu_item_of(go);
    ASSERT_NE(record, nullptr);
    // The chain holds the address of the ext member inside the layer's record, and the lookup by
    // EXT_PRESENTATION has to lead to that same record. The same holds below for a menu instance
    // and for the link that owns it.
    EXPECT_EQ(qi_item_ext_record(go, EXT_PRESENTATION), &record->ext);
    SmMenu *bar = mn_find_menu(MNL_APPLIC, "appm", "bar", nullptr);
    ASSERT_NE(bar, nullptr);
    MenuInstance *instance = bar->instances;
    ASSERT_NE(instance, nullptr);
    PiMenu *menu = pi_menu_of(instance);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(qi_menu_ext_record(instance, EXT_PRESENTATION), &menu->ext);
    PiMenuLink *link = pi_menu_link_of(instance->owner);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(qi_link_ext_record(instance->owner, EXT_PRESENTATION), &link->ext);

    // The layer started again drops its tables: a chain word left from them is forgotten, never
    // read through.
    pi_setup_reset();
    start_recording();
    // The manager's item and instance outlive the layer's tables, so the lookup must answer null
    // and the head of the chain must be empty as well, or later lookups would follow a pointer
    // into the dropped tables.
    EXPECT_EQ(pi_menu_item_of(go), nullptr);
    EXPECT_EQ(go->ext, nullptr);
    EXPECT_EQ(pi_menu_of(instance), nullptr);
    EXPECT_EQ(instance->ext, nullptr);
}

TEST_F(PiMenus, ToolbarEntriesCountButtonsAndSeparatorsBeforeEachEntry)
{
    install("tools");
    pi_sync();
    // Here count is the number of buttons before the entry, sep the position of the nearest
    // separator before it (-2 when there is none) and run the number of separators directly in
    // front. For B2 at position 3 that is one button, the separator at 2 and a run of two. The
    // toolbar is target 2 because this tree has no submenu.
    const std::vector<std::string> buttons = {
        "item=\"B1\" pos=0 count=0 sep=-2 run=0 target=2",
        "item=\"\" pos=1 count=1 sep=-2 run=0 target=2",
        "item=\"\" pos=2 count=1 sep=1 run=1 target=2",
        "item=\"B2\" pos=3 count=1 sep=2 run=2 target=2",
    };
    EXPECT_EQ(ops("PI_OP_TOOLBAR_ADD"), buttons);
}

TEST_F(PiMenus, PropertyChangesWaitForTheSyncAndReachTheDriverOncePerCode)
{
    install("bar");
    pi_sync();
    pi_record_clear_log();
    // Both label changes fall under one code, as do both changes of the active state, so two codes
    // remain for the sync. The driver reads the item as it is by then, which is why "Run" never
    // appears.
    ASSERT_EQ(sm_n_mnitem_change_s_app("appm", "bar", "go", MNI_LABEL, "Run"), MNERR_OK);
    ASSERT_EQ(sm_n_mnitem_change_s_app("appm", "bar", "go", MNI_LABEL, "Start"), MNERR_OK);
    ASSERT_EQ(sm_n_mnitem_change_i_app("appm", "bar", "go", MNI_ACTIVE, 0), MNERR_OK);
    ASSERT_EQ(sm_n_mnitem_change_i_app("appm", "bar", "go", MNI_ACTIVE, 1), MNERR_OK);
    // A tooltip shows only on a button: an item only in menus has none.
    ASSERT_EQ(sm_n_mnitem_change_s_app("appm", "file_menu", "open", MNI_TOOL_TIP, "Opens"), MNERR_OK);
    EXPECT_TRUE(lines_of("PI_OP_MENU_CHANGE").empty());
    pi_sync();
    const std::vector<std::string> changes = {"item=\"Start\" pos=1 prop=202 target=1",
                                              "item=\"Start\" pos=1 prop=209 target=1"};
    // Code 202 is the label and 209 the active state. The active state went to 0 and then to 1,
    // yet it is still sent once: changes are merged by code, not dropped by comparing values.
    EXPECT_EQ(ops("PI_OP_MENU_CHANGE"), changes);
    // The button is told of the active state only; a new label causes no toolbar update.
    EXPECT_EQ(ops("PI_OP_TOOLBAR_UPDATE"),
              std::vector<std::string>{"item=\"Start\" pos=0 count=0 sep=-2 run=0 prop=209 target=3"});
}

TEST_F(PiMenus, AnItemsKeyIsNamedForTheDriverAndNoKeyIsNoName)
{
    install("bar");
    pi_sync();
    PiMenuItem *open = pi_menu_item_of(item("file_menu", "open"));
    ASSERT_NE(open, nullptr);
    // Key 0 is tried again after the named keys so that a name left over from the key before would
    // show. Even without a key the property is a pointer to an empty string, not null. Control
    // characters are named by letter, so 1 becomes Ctrl-A.
    struct Case {
        int key;
        const char *name;
    } cases[] = {{0, ""}, {SM_PF(2), "PF2"}, {SM_SPF(3), "SPF3"}, {1, "Ctrl-A"}, {0, ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_EQ(sm_n_mnitem_change_i_app("appm", "file_menu", "open", MNI_ACCEL, c.key), MNERR_OK);
        intptr_t value = 0;
        ASSERT_EQ(pi_menu_prop(open, MNI_ACCEL, &value), 0);
        ASSERT_NE(value, 0);
        EXPECT_STREQ(reinterpret_cast<const char *>(value), c.name);
    }
}

TEST_F(PiMenus, TheSamePopupTreeIsBuiltOnlyTheFirstTime)
{
    install("bar");
    pi_sync();
    pi_record_clear_log();
    // The logged argument tells the calls apart: 1 when the popup's menus were built for this
    // call, 0 when those built earlier serve again.
    EXPECT_EQ(pi_control_hook(PI_CTL_POPUP_MENU, 0, nullptr), 0);
    EXPECT_EQ(pi_control_hook(PI_CTL_POPUP_MENU, 0, nullptr), 0);
    const std::vector<std::string> popups = {"PI_OP_POPUP_MENU 1", "PI_OP_POPUP_MENU 0"};
    EXPECT_EQ(lines_of("PI_OP_POPUP_MENU"), popups);
    // The popup copy is built once, in menus of its own.
    const std::vector<std::string> copy = lines_of("PI_OP_MENU_INSERT");
    ASSERT_FALSE(copy.empty());
    EXPECT_NE(copy.front().find("target=4"), std::string::npos) << copy.front();
    // Targets 1 to 3 belong to the installed bar, so the copy begins at 4. Its five lines match
    // the five items that go into menus: File, Open, Go, Windows and Arrange.
    EXPECT_EQ(copy.size(), 5u);
}

TEST_F(PiMenus, TurningTheToolbarOffAndOnBetweenTwoSyncsChangesNothing)
{
    install("bar");
    // The display is asked for before the toolbar exists; the sync first builds it as target 3 and
    // then makes it the current one.
    pi_control_hook(PI_CTL_TOOLBAR_DISPLAY, 1, nullptr);
    pi_sync();
    EXPECT_EQ(ops("PI_OP_TOOLBAR_SET_CURRENT"), std::vector<std::string>{"target=3"});
    pi_record_clear_log();
    // The sync compares the wanted state with the one the driver has, so a change that is undone
    // before the sync produces no call. Left off, the toolbar is replaced by target 0, which means
    // none.
    pi_control_hook(PI_CTL_TOOLBAR_DISPLAY, 0, nullptr);
    pi_control_hook(PI_CTL_TOOLBAR_DISPLAY, 1, nullptr);
    pi_sync();
    EXPECT_TRUE(lines_of("PI_OP_TOOLBAR_SET_CURRENT").empty());
    pi_control_hook(PI_CTL_TOOLBAR_DISPLAY, 0, nullptr);
    pi_sync();
    EXPECT_EQ(ops("PI_OP_TOOLBAR_SET_CURRENT"), std::vector<std::string>{"target=0"});
}

TEST_F(PiMenus, FreeingATreeWhoseInstallationWaitsCancelsItWithoutAnOperation)
{
    install("bar");
    ASSERT_EQ(sm_mnscript_unload(MNL_APPLIC, "appm"), MNERR_OK);
    pi_sync();
    EXPECT_TRUE(lines_of("PI_OP_MENU_INSERT").empty());
    EXPECT_TRUE(lines_of("PI_OP_MENU_DESTROY").empty());
    // The waiting installation must leave the frame's list when its tree is freed, or the sync
    // would go on to build from a tree that no longer exists.
    EXPECT_EQ(pi_frame_menu_holder()->installs, nullptr);
}

TEST_F(PiMenus, ChoosingAnItemQueuesItsControlString)
{
    install("bar");
    pi_sync();
    PiMenuItem *go = pi_menu_item_of(item("bar", "go"));
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(pi_menu_item_chosen(go), 0);
    EXPECT_EQ(pi_io_hook(PI_IO_READ, -1, nullptr), PI_PKT_CONTROL_STRING);
    // The packet code is no key for the screen manager. The key filter takes it and gives QCTL in
    // its place, the key that runs a queued control string.
    EXPECT_EQ(pi_control_hook(PI_CTL_KEY_FILTER, PI_PKT_CONTROL_STRING, nullptr), QCTL);
    EXPECT_EQ(pi_menu_item_chosen(pi_menu_item_of(item("bar", "file"))), -2); // no control string
    EXPECT_EQ(pi_menu_item_chosen(nullptr), -2);
}

TEST_F(PiMenus, AHelpRequestMakesTheItemHelpsCurrentItemForTheHelpKey)
{
    install("bar");
    pi_sync();
    PiMenuItem *go = pi_menu_item_of(item("bar", "go"));
    ASSERT_EQ(pi_menu_help_request(2, go), 0);
    // Of the three entries the reader gets only HELP as a key. The help item stays current after
    // that and is cleared once the last entry, the end packet, has been taken by the next wait.
    EXPECT_EQ(pi_inq_count(), 3);
    EXPECT_EQ(pi_io_hook(PI_IO_READ, -1, nullptr), HELP);
    const SmHelpMenuItem *seen = sm_help_menu_item();
    ASSERT_NE(seen, nullptr);
    EXPECT_STREQ(seen->menu, "bar");
    // The help module finds the item by what it was told.
    const char *script = seen->script && *seen->script ? seen->script : nullptr;
    // The item is found again by its position in the menu, not by name, so a wrong position in the
    // help record would bring up another item's label.
    const char *label = sm_mnitem_get_str(seen->location, script, seen->menu, seen->position, MNI_LABEL);
    EXPECT_STREQ(label ? label : "", "Go");
    EXPECT_EQ(pi_io_hook(PI_IO_WAIT, 0, nullptr), 0); // the end packet is taken
    EXPECT_EQ(sm_help_menu_item(), nullptr);
}

TEST_F(PiMenus, HighlightingShowsStatusTextsAndEntryFunctionsAreQueued)
{
    install("bar");
    pi_sync();
    PiMenuItem *file = pi_menu_item_of(item("bar", "file"));
    // The first argument says what the second one is: 2 for a presentation record, 1 for the
    // driver's menu identifier carried in a pointer. An identifier that belongs to no menu gives
    // -2.
    EXPECT_EQ(pi_menu_status_text(2, file), 0);
    EXPECT_EQ(pi_menu_status_text(1, reinterpret_cast<void *>(intptr_t{2})), 0); // File's submenu
    EXPECT_EQ(pi_menu_entry_fn(1, reinterpret_cast<void *>(intptr_t{99})), -2);  // no such menu
    EXPECT_EQ(pi_inq_count(), 0);
}

TEST_F(PiMenus, AHighlightedItemsStatusTextReachesTheDriverWithoutWaitingForASync)
{
    install("bar");
    pi_sync();
    pi_record_clear_log();
    // The driver asks from inside its menu loop: no synchronisation pass follows.
    ASSERT_EQ(pi_menu_status_text(2, pi_menu_item_of(item("bar", "file"))), 0);
    // The expected text comes from status="Files" in the script, not from the label "File". Only
    // the start is compared, because the message line may hold more than the text.
    EXPECT_EQ(sm_msgline_shown_text().rfind("Files", 0), 0u) << sm_msgline_shown_text();
    EXPECT_EQ(lines_of("PI_OP_STATUS_TEXT").size(), 1u);
    EXPECT_FALSE(lines_of("PI_OP_STATUS_PAINT").empty());
}

TEST_F(PiMenus, AShownMenusOwnPropertiesAreReadForTheDriver)
{
    install("bar");
    pi_sync();
    void *file_menu = reinterpret_cast<void *>(intptr_t{2}); // File's submenu
    intptr_t value = -1;
    ASSERT_EQ(qi_menu_prop(1, file_menu, MN_TITLE, &value), 0);
    EXPECT_STREQ(reinterpret_cast<const char *>(value), "File");
    SmMenu *menu = mn_find_menu(MNL_APPLIC, "appm", "file_menu", nullptr);
    ASSERT_NE(menu, nullptr);
    // The flags are set directly on the manager's menu, with no change reported and no sync, so
    // the values must be read from the menu at the moment of the call. They come back as the
    // flag's bit, 0x80 or 0x2000, not as 1.
    menu->flags |= MNF_TEAR | MNF_RIGHT_2_LEFT;
    ASSERT_EQ(qi_menu_prop(1, file_menu, MN_TEAR, &value), 0);
    EXPECT_EQ(value, 0x80);
    ASSERT_EQ(qi_menu_prop(1, file_menu, MNI_RIGHT_2_LEFT, &value), 0);
    EXPECT_EQ(value, 0x2000);
    // A menu without an exit function still answers 0 with value 0; only a property that is not
    // offered, or an unknown menu, gives -2.
    ASSERT_EQ(qi_menu_prop(1, file_menu, MN_EXIT_FNC, &value), 0);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(qi_menu_prop(1, file_menu, MN_NAME, &value), -2);
    EXPECT_EQ(qi_menu_prop(1, reinterpret_cast<void *>(intptr_t{99}), MN_TITLE, &value), -2);
}

TEST_F(PiMenus, ItemsInsertedRemovedAndRetitledReachTheShownMenus)
{
    install("bar");
    pi_sync();
    pi_record_clear_log();
    ASSERT_EQ(sm_n_mnitem_create(MNL_APPLIC, "appm", "bar", "go", MI_ACTION_BTTN, "stop"), MNERR_OK);
    ASSERT_EQ(sm_n_mnitem_change_s_app("appm", "bar", "stop", MNI_LABEL, "Stop"), MNERR_OK);
    pi_sync();
    // Inserted before "Go", at Go's old place, without a label yet; the label follows at the
    // end of the pass.
    EXPECT_EQ(ops("PI_OP_MENU_INSERT"), std::vector<std::string>{"item=\"\" pos=1 target=1"});
    EXPECT_EQ(ops("PI_OP_MENU_CHANGE"), std::vector<std::string>{"item=\"Stop\" pos=1 prop=202 target=1"});
    pi_record_clear_log();
    // Deletions and titles do not wait for the sync: the driver hears of both inside the manager's
    // call. A title line names no item, so its text is empty and its position 0.
    ASSERT_EQ(sm_n_mnitem_delete(MNL_APPLIC, "appm", "bar", "stop"), MNERR_OK);
    EXPECT_EQ(ops("PI_OP_MENU_DELETE_ITEM"), std::vector<std::string>{"item=\"Stop\" pos=1 target=1"});
    ASSERT_EQ(sm_menu_change(MNL_APPLIC, "appm", "file_menu", MN_TITLE, 0, "Files"), MNERR_OK);
    EXPECT_EQ(ops("PI_OP_MENU_TITLE"), std::vector<std::string>{"item=\"\" pos=0 prop=102 target=2"});
}

TEST_F(PiMenus, UnloadingAShownTreeDestroysItsMenusAndTheBar)
{
    install("bar");
    pi_sync();
    pi_record_clear_log();
    ASSERT_EQ(sm_mnscript_unload(MNL_APPLIC, "appm"), MNERR_OK);
    pi_sync();
    // The items go one by one, each from the front; the bar's own menu goes with flag 1, which
    // takes it off the frame.
    const std::vector<std::string> expected = {
        "PI_OP_MENU_DESTROY 1 target=2",
        "PI_OP_MENU_DELETE_ITEM 0 item=\"File\" pos=0 target=1",
        "PI_OP_MENU_DELETE_ITEM 0 item=\"Go\" pos=0 target=1",
        "PI_OP_TOOLBAR_REMOVE 0 item=\"Go\" pos=0 count=0 sep=-2 run=0 target=3",
        "PI_OP_TOOLBAR_REMOVE 0 item=\"Tool\" pos=0 count=0 sep=-2 run=0 target=3",
        "PI_OP_MENU_DELETE_ITEM 0 item=\"Windows\" pos=0 target=1",
        "PI_OP_MENU_DELETE_ITEM 0 item=\"Arrange\" pos=0 target=1",
        "PI_OP_TOOLBAR_DESTROY 0 target=3",
        "PI_OP_MENU_DESTROY 1 target=1",
        "PI_OP_TOOLBAR_IDLE 0",
    };
    EXPECT_EQ(pi_record_log(), expected);
    EXPECT_EQ(pi_frame_menu_holder()->shown, nullptr);
}

// A form as the form module will keep one: its presentation record on the screen, its state
// and its menus.
struct MenuForm {
    // The record has to come first: the pointer from pi_ext_new is used as the whole form, while
    // the screen's chain gets the address of this member.
    ExtRecord ext;
    void *driver_object;
    SmScreen *screen;
    std::uint32_t state;
    PiFormMenus menus;
};

TEST_F(PiMenus, WithMenuBarsPerFormAScreenTreeIsTheFormsBar)
{
    SmScreen *screen = screen_new("orders", 10, 40);
    auto *form = reinterpret_cast<MenuForm *>(pi_ext_new(PI_REC_FORM, sizeof(MenuForm)));
    form->screen = screen;
    form->state = PI_FORM_CREATED;
    qi_screen_ext_add(screen, &form->ext);
    // These steps and hooks are shared by the whole layer, so they are saved or cleared again at
    // the end of the test. They stand in for the form module by finding the state, the screen and
    // the menus of a MenuForm.
    const PiSyncSteps saved_steps = pi_sync_steps();
    pi_sync_steps().form_state = [](void *f) { return &static_cast<MenuForm *>(f)->state; };
    pi_globals()->form_screen = [](void *f) { return static_cast<MenuForm *>(f)->screen; };
    pi_form_menus_slot = [](void *f) { return &static_cast<MenuForm *>(f)->menus; };
    pi_globals()->options->flags |= PI_OPT_FORM_MENU_BAR;
    // An installation for MNS_SCREEN goes to the current screen, so the form's screen has to be
    // made current first.
    SmScreen *previous = screen_set_current(screen);

    ASSERT_EQ(sm_menu_install(MNS_SCREEN, MNL_APPLIC, "appm", "tools"), MNERR_OK);
    // With bars per form the waiting installation is registered on the form and the frame's holder
    // stays empty; the sync then shows the tree through the form's own holder.
    EXPECT_NE(pi_reg_find(form, PI_REG_MENUS), nullptr);
    EXPECT_EQ(pi_frame_menu_holder()->installs, nullptr);
    pi_sync();
    EXPECT_NE(form->menus.screen_menu, nullptr);
    EXPECT_EQ(form->menus.holder.shown, form->menus.screen_menu);
    EXPECT_EQ(ops("PI_OP_MENUBAR_SET"), std::vector<std::string>{"target=1"});

    screen_set_current(previous);
    // The manager is reset while the form hooks still answer, so that what it tells the layer
    // about the dropped tree can still reach the form's menus.
    mn_manager_reset();
    pi_form_menus_slot = nullptr;
    pi_globals()->form_screen = nullptr;
    pi_sync_steps() = saved_steps;
    // The stand-in is no PiForm: it leaves the chain before the screen frees its records.
    sm_ffree(pi_form_unhook(screen));
    screen_free(screen);
}

} // namespace

// The menu manager behind the menu interface: scripts, menus and items built and queried through
// the sm_menu_ functions, installations in the six slots with their trees and toolbars, and the
// keyboard's questions (accelerators, mnemonics).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "manager/menu/menu_records.h"
#include "manager/display/sm_display.h"
#include "manager/windows/window_stack.h"
#include "vnt/sm_formlist.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_menu.h"

namespace {

// The tests build their menus through calls and need no files, so the fixture holds no data of its
// own. The state that matters is global: the window stack, the manager's scripts and slots, the
// hook and the driver.
struct MenuManager : ::testing::Test {
    // Beyond resetting the manager, this clears the menu driver, so the tests run on the manager's
    // own records without a display behind them.
    void SetUp() override
    {
        window_stack_reset();
        mn_manager_reset();
        sm_menu_hook_set(sm_menu_manager);
        sm_menu_driver_set(nullptr);
    }
    void TearDown() override
    {
        mn_manager_reset();
        sm_menu_hook_set(nullptr);
    }

    // A script "app" with a bar "bar" holding File (submenu "file") and Help, and "file"
    // holding Open, a separator and Quit.
    static void build_bar()
    {
        // The ASSERT macros return from the function they are in, so this helper must return void.
        // A failure ends build_bar but not the calling test, which then goes on with a partly
        // built script.
        ASSERT_EQ(sm_menu_create(MNL_APPLIC, "app", "bar"), MNERR_OK);
        ASSERT_EQ(sm_menu_create(MNL_APPLIC, "app", "file"), MNERR_OK);
        ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "app", "bar", -1, MI_SUBMENU, "file_item"), MNERR_OK);
        // The link is stored as the menu's name and is looked up in the scripts, so the property
        // is a string and the integer argument is 0.
        ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "app", "bar", "file_item", MNI_SUBMENU, 0, "file"), MNERR_OK);
        ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "app", "bar", "file_item", MNI_LABEL, 0, "File"), MNERR_OK);
        // A mnemonic is a position in the label, so 0 picks the F of File, and below the H of
        // Help. The label is set first so that the position has a character to refer to.
        ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "app", "bar", "file_item", MNI_MNEMONIC, 0, nullptr), MNERR_OK);
        ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "app", "bar", -1, MI_ACTION_BTTN, "help"), MNERR_OK);
        ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "app", "bar", "help", MNI_LABEL, 0, "Help"), MNERR_OK);
        ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "app", "bar", "help", MNI_MNEMONIC, 0, nullptr), MNERR_OK);
        ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "app", "file", -1, MI_ACTION_BTTN, "open"), MNERR_OK);
        ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "app", "file", -1, MI_SEPARATOR, "sep"), MNERR_OK);
        ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "app", "file", -1, MI_ACTION_BTTN, "quit"), MNERR_OK);
    }

    static std::vector<std::string> item_names(const char *script, const char *menu)
    {
        std::vector<std::string> names;
        // A menu that can't be found gives -1, so the loop doesn't run and the result is an empty
        // list.
        int count = sm_menu_get_int(MNL_APPLIC, script, menu, MN_NUM_ITEMS);
        for (int i = 0; i < count; i++) {
            // The name is copied into a string at once, before the next query. An unnamed item
            // reads as an empty string, so "<null>" in a result means that the query itself
            // failed.
            const char *name = sm_mnitem_get_str(MNL_APPLIC, script, menu, i, MNI_NAME);
            names.push_back(name ? name : "<null>");
        }
        return names;
    }
};

using Names = std::vector<std::string>;

} // namespace

TEST(MenuInterface, WithoutAManagerFunctionsAnswerNotSupportedAndKeepTheLastResult)
{
    sm_menu_hook_set(nullptr);
    // A recognisable old result is planted first. It is still there at the end, which shows that
    // calls without a manager return MNERR_NOT_SUPPORTED or -1 or null but don't record a result.
    sm_menu_last_result_set(MNERR_ITEM);
    EXPECT_EQ(sm_menu_create(MNL_APPLIC, "s", "m"), MNERR_NOT_SUPPORTED);
    EXPECT_EQ(sm_mnscript_load(MNL_APPLIC, "s"), MNERR_NOT_SUPPORTED);
    EXPECT_EQ(sm_menu_install(0, MNL_APPLIC, "s", "m"), MNERR_NOT_SUPPORTED);
    EXPECT_EQ(sm_menu_get_int(MNL_APPLIC, "s", "m", MN_NUM_ITEMS), -1);
    EXPECT_EQ(sm_menu_get_str(MNL_APPLIC, "s", "m", MN_TITLE), nullptr);
    EXPECT_EQ(sm_popup_at_cur(), MNERR_NOT_SUPPORTED);
    EXPECT_EQ(sm_menu_bar_error(), MNERR_ITEM);
}

// The hook is a plain function pointer and can't carry data of its own, so it records into this
// global. Tests must clear it before use.
std::vector<int> hook_requests;
// Request 16 is the one a flush sends. It gets an answer other than MNERR_OK so the test can tell
// the hook's answer from a default.
int recording_hook(int request, int, void *)
{
    hook_requests.push_back(request);
    return request == 16 ? MNERR_EMPTY_SCOPE : MNERR_OK;
}

TEST(MenuInterface, AFlushAsksTheManagerAndKeepsItsAnswer)
{
    hook_requests.clear();
    // This test has no fixture to restore the hook, so the previous one is kept and put back
    // before the checks, which then can't leave the recording hook installed.
    SmMenuHook previous = sm_menu_hook_set(recording_hook);
    // Starting from MNERR_OK means the MNERR_EMPTY_SCOPE seen afterwards was stored by the flush.
    sm_menu_last_result_set(MNERR_OK);
    sm_flush();
    sm_menu_hook_set(previous);
    EXPECT_EQ(hook_requests, (std::vector<int>{16}));
    EXPECT_EQ(sm_menu_bar_error(), MNERR_EMPTY_SCOPE);
    // The last result is global, so it is set back to MNERR_OK for whatever runs next.
    sm_menu_last_result_set(MNERR_OK);
}

TEST_F(MenuManager, ReadersRefuseAPropertyOfTheOtherKindWithoutAskingTheManager)
{
    build_bar();
    // The flag picks the reader: the integer reader is given a string property, the string reader
    // an integer one, and 999 belongs to neither.
    struct Case {
        bool integer;
        int property;
    } cases[] = {{true, MN_TITLE}, {true, 999}, {false, MN_NUM_ITEMS}, {false, 999}};
    for (const Case &c : cases) {
        // Cleared for each case, otherwise the MNERR_DATA left by the previous case would satisfy
        // the check.
        sm_menu_last_result_set(MNERR_OK);
        if (c.integer)
            EXPECT_EQ(sm_menu_get_int(MNL_APPLIC, "app", "bar", c.property), -1) << c.property;
        else
            EXPECT_EQ(sm_menu_get_str(MNL_APPLIC, "app", "bar", c.property), nullptr) << c.property;
        EXPECT_EQ(sm_menu_bar_error(), MNERR_DATA) << c.property;
    }
}

TEST_F(MenuManager, MenuPropertiesFollowTheirRules)
{
    build_bar();
    EXPECT_STREQ(sm_menu_get_str(MNL_APPLIC, "app", "bar", MN_NAME), "bar");
    EXPECT_EQ(sm_menu_change(MNL_APPLIC, "app", "bar", MN_NAME, 0, "other"), MNERR_READ_ONLY);
    EXPECT_EQ(sm_menu_get_int(MNL_APPLIC, "app", "bar", MN_NUM_ITEMS), 2);
    EXPECT_EQ(sm_menu_change(MNL_APPLIC, "app", "bar", MN_NUM_ITEMS, 5, nullptr), MNERR_READ_ONLY);
    // A title that was never set reads as null, the same answer as a failed call. The last result
    // tells them apart: MNERR_NULL means the menu was found but the property is empty.
    EXPECT_EQ(sm_menu_get_str(MNL_APPLIC, "app", "bar", MN_TITLE), nullptr);
    EXPECT_EQ(sm_menu_bar_error(), MNERR_NULL);
    EXPECT_EQ(sm_menu_change(MNL_APPLIC, "app", "bar", MN_TITLE, 0, "Main"), MNERR_OK);
    EXPECT_STREQ(sm_menu_get_str(MNL_APPLIC, "app", "bar", MN_TITLE), "Main");
    // An on/off property takes 0 or 1. The refused 2 isn't treated as true, and the old value 0
    // stays.
    EXPECT_EQ(sm_menu_change(MNL_APPLIC, "app", "bar", MN_TEAR, 2, nullptr), MNERR_DATA);
    EXPECT_EQ(sm_menu_get_int(MNL_APPLIC, "app", "bar", MN_TEAR), 0);
    EXPECT_EQ(sm_menu_change(MNL_APPLIC, "app", "bar", MN_TEAR, 1, nullptr), MNERR_OK);
    EXPECT_EQ(sm_menu_get_int(MNL_APPLIC, "app", "bar", MN_TEAR), 1);
    // A separator style outside its field is refused and leaves the menu's other flags alone.
    ASSERT_EQ(sm_menu_change(MNL_APPLIC, "app", "bar", MNI_ACTIVE, 0, nullptr), MNERR_OK);
    for (int style : {0x100, 9, 32, -1})
        EXPECT_EQ(sm_menu_change(MNL_APPLIC, "app", "bar", MNI_SEP_STYLE, style, nullptr), MNERR_DATA) << style;
    EXPECT_EQ(sm_menu_get_int(MNL_APPLIC, "app", "bar", MNI_ACTIVE), 0);
    // 24 fits the style's field, so it is stored, and reading active afterwards shows that an
    // accepted style leaves the other flags alone too.
    EXPECT_EQ(sm_menu_change(MNL_APPLIC, "app", "bar", MNI_SEP_STYLE, 24, nullptr), MNERR_OK);
    EXPECT_EQ(sm_menu_get_int(MNL_APPLIC, "app", "bar", MNI_SEP_STYLE), 24);
    EXPECT_EQ(sm_menu_get_int(MNL_APPLIC, "app", "bar", MNI_ACTIVE), 0);
    // A new menu's defaults: active, accelerator shown and active.
    EXPECT_EQ(sm_menu_get_int(MNL_APPLIC, "app", "file", MNI_ACTIVE), 1);
    EXPECT_EQ(sm_menu_get_int(MNL_APPLIC, "app", "file", MNI_SHOW_ACCEL), 1);
    EXPECT_EQ(sm_menu_get_int(MNL_APPLIC, "app", "file", MNI_ACCEL_ACTIVE), 1);
    EXPECT_EQ(sm_menu_get_int(MNL_APPLIC, "app", "file", MNI_INDICATOR), 0);
    // A second menu of the same name in a script is refused, and so is a menu without a name,
    // unlike items, which may be unnamed.
    EXPECT_EQ(sm_menu_create(MNL_APPLIC, "app", "bar"), MNERR_DATA);
    EXPECT_EQ(sm_menu_create(MNL_APPLIC, "app", nullptr), MNERR_DATA);
    // Both failed lookups answer -1, so the last result is needed to see whether the menu or the
    // script was missing.
    EXPECT_EQ(sm_menu_get_int(MNL_APPLIC, "app", "none", MN_NUM_ITEMS), -1);
    EXPECT_EQ(sm_menu_bar_error(), MNERR_MENU);
    EXPECT_EQ(sm_menu_get_int(MNL_APPLIC, "nothing", "bar", MN_NUM_ITEMS), -1);
    EXPECT_EQ(sm_menu_bar_error(), MNERR_SCRIPT);
}

TEST_F(MenuManager, ItemsGoWhereTheirPositionSays)
{
    ASSERT_EQ(sm_menu_create(MNL_APPLIC, "s", "m"), MNERR_OK);
    // Position -1 appends and one past the end does too. Step by step the menu reads a, then b a,
    // then b a c, then b d a c, because an item goes in front of the one that holds its position.
    struct Case {
        int position;
        const char *name;
    } cases[] = {{-1, "a"}, {0, "b"}, {9, "c"}, {1, "d"}};
    for (const Case &c : cases)
        ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "s", "m", c.position, MI_ACTION_BTTN, c.name), MNERR_OK) << c.name;
    // The form that takes a name inserts in front of the named item, so e lands before c.
    ASSERT_EQ(sm_n_mnitem_create(MNL_APPLIC, "s", "m", "c", MI_SEPARATOR, "e"), MNERR_OK);
    EXPECT_EQ(item_names("s", "m"), (Names{"b", "d", "a", "e", "c"}));
    // Position 1 is d, counted from 0. With e gone as well, three items remain at 0 to 2, so
    // deleting position 3 further down fails with MNERR_ITEM.
    EXPECT_EQ(sm_mnitem_delete(MNL_APPLIC, "s", "m", 1), MNERR_OK);
    EXPECT_EQ(sm_n_mnitem_delete(MNL_APPLIC, "s", "m", "e"), MNERR_OK);
    EXPECT_EQ(sm_n_mnitem_delete(MNL_APPLIC, "s", "m", "e"), MNERR_ITEM);
    EXPECT_EQ(sm_mnitem_delete(MNL_APPLIC, "s", "m", 3), MNERR_ITEM);
    EXPECT_EQ(item_names("s", "m"), (Names{"b", "a", "c"}));
}

TEST_F(MenuManager, ItemNamesAreUniqueButUnnamedItemsAreAccepted)
{
    ASSERT_EQ(sm_menu_create(MNL_APPLIC, "s", "m"), MNERR_OK);
    EXPECT_EQ(sm_mnitem_create(MNL_APPLIC, "s", "m", -1, MI_ACTION_BTTN, "x"), MNERR_OK);
    EXPECT_EQ(sm_mnitem_create(MNL_APPLIC, "s", "m", -1, MI_ACTION_BTTN, "x"), MNERR_DATA);
    // Null means no name and is exempt from the uniqueness rule, so two such items can stand side
    // by side. An empty string is not the same thing and is refused.
    EXPECT_EQ(sm_mnitem_create(MNL_APPLIC, "s", "m", -1, MI_ACTION_BTTN, nullptr), MNERR_OK);
    EXPECT_EQ(sm_mnitem_create(MNL_APPLIC, "s", "m", -1, MI_ACTION_BTTN, nullptr), MNERR_OK);
    EXPECT_EQ(sm_mnitem_create(MNL_APPLIC, "s", "m", -1, MI_ACTION_BTTN, ""), MNERR_DATA);
    for (int type : {0, 5, 13, 20, 28})
        EXPECT_EQ(sm_mnitem_create(MNL_APPLIC, "s", "m", -1, type, "t"), MNERR_DATA) << type;
    // Three items were accepted, and the refused calls left nothing behind. Unnamed items read
    // back as empty strings here.
    EXPECT_EQ(item_names("s", "m"), (Names{"x", "", ""}));
}

TEST_F(MenuManager, ItemPropertiesApplyByTypeAndKeepTheirRanges)
{
    ASSERT_EQ(sm_menu_create(MNL_APPLIC, "s", "m"), MNERR_OK);
    ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "s", "m", -1, MI_SEPARATOR, "sep"), MNERR_OK);
    ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "s", "m", -1, MI_TOGGLE_BTTN, "tog"), MNERR_OK);
    ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "s", "m", -1, MT_EDIT_SPECIAL, "special"), MNERR_OK);
    // The cases run in order on the same three items, so the values read afterwards are those of
    // the last accepted change. Separators have no label and toggles have no separator style, so
    // the type is checked as well as the range. The type itself is read-only.
    struct Case {
        const char *item;
        int property, value;
        int result;
    } cases[] = {
        {"sep", MNI_SEP_STYLE, 16, MNERR_OK},     {"sep", MNI_SEP_STYLE, 24, MNERR_OK},
        {"sep", MNI_SEP_STYLE, 9, MNERR_DATA},    {"sep", MNI_SEP_STYLE, 32, MNERR_DATA},
        {"sep", MNI_LABEL, 0, MNERR_DATA},        {"tog", MNI_SEP_STYLE, 1, MNERR_DATA},
        {"tog", MNI_ACTIVE, 2, MNERR_DATA},       {"tog", MNI_TYPE, 3, MNERR_READ_ONLY},
        {"tog", MNI_DISPLAY_ON, 1, MNERR_DATA},   {"tog", MNI_DISPLAY_ON, 65536, MNERR_DATA},
        {"tog", MNI_DISPLAY_ON, DISPLAY_TOOL, MNERR_OK}, {"special", MNI_NAME, 0, MNERR_DATA},
        {"tog", 300, 0, MNERR_DATA},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "m", c.item, c.property, c.value, nullptr), c.result)
            << c.item << " " << c.property << " " << c.value;
    // 24 was the last accepted style; the refused 9 and 32 that followed didn't replace it.
    EXPECT_EQ(sm_n_mnitem_get_int(MNL_APPLIC, "s", "m", "sep", MNI_SEP_STYLE), 24);
    EXPECT_EQ(sm_n_mnitem_get_int(MNL_APPLIC, "s", "m", "tog", MNI_ACTIVE), 1);
    EXPECT_EQ(sm_n_mnitem_get_int(MNL_APPLIC, "s", "m", "tog", MNI_DISPLAY_ON), DISPLAY_TOOL);
    // Defaults of a new item: the menu's flags, no mnemonic, order 100.
    EXPECT_EQ(sm_n_mnitem_get_int(MNL_APPLIC, "s", "m", "tog", MNI_MNEMONIC), -1);
    EXPECT_EQ(sm_menu_bar_error(), MNERR_OK);
    EXPECT_EQ(sm_n_mnitem_get_int(MNL_APPLIC, "s", "m", "tog", MNI_ORDER), 100);
    EXPECT_EQ(sm_n_mnitem_get_int(MNL_APPLIC, "s", "m", "tog", MNI_ACCEL_ACTIVE), 1);
    EXPECT_EQ(sm_n_mnitem_get_str(MNL_APPLIC, "s", "m", "tog", MNI_LABEL), nullptr);
    EXPECT_EQ(sm_menu_bar_error(), MNERR_NULL);
}

TEST_F(MenuManager, AStringLongerThanTheResultBufferIsCut)
{
    ASSERT_EQ(sm_menu_create(MNL_APPLIC, "s", "m"), MNERR_OK);
    // 400 characters have to exceed what the result buffer holds. The expected length is one less
    // than SM_MENU_STRING_MAX because the closing zero takes a place, so the title would need to
    // grow if that limit rose above 401.
    std::string title(400, 't');
    ASSERT_EQ(sm_menu_change(MNL_APPLIC, "s", "m", MN_TITLE, 0, title.c_str()), MNERR_OK);
    const char *read = sm_menu_get_str(MNL_APPLIC, "s", "m", MN_TITLE);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(std::strlen(read), static_cast<std::size_t>(SM_MENU_STRING_MAX - 1));
}

TEST_F(MenuManager, LocationsOtherThanOneAreRefusedOrNeedAScreen)
{
    // Creating needs one definite location, and MNL_ANY doesn't name one.
    EXPECT_EQ(sm_menu_create(MNL_ANY, "s", "m"), MNERR_LOCATION);
    EXPECT_EQ(sm_menu_create(MNL_SCREEN, "s", "m"), MNERR_LOCATION); // no current screen
    // With no current screen, a query reports MNERR_DATA where creating reports MNERR_LOCATION, so
    // callers can't test for a single code.
    EXPECT_EQ(sm_menu_get_int(MNL_SCREEN, "s", "m", MN_NUM_ITEMS), -1);
    EXPECT_EQ(sm_menu_bar_error(), MNERR_DATA);
    ASSERT_EQ(sm_menu_create(MNL_APPLIC, "s", "m"), MNERR_OK);
    ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "s", "m", -1, MI_ACTION_BTTN, "i"), MNERR_OK);
    // The suffixes fix the location and the kind of value: _any is refused for changes as MNL_ANY
    // is, while _app reaches the item just created.
    EXPECT_EQ(sm_n_mnitem_change_i_any("s", "m", "i", MNI_ACTIVE, 0), MNERR_LOCATION);
    EXPECT_EQ(sm_n_mnitem_change_i_app("s", "m", "i", MNI_ACTIVE, 0), MNERR_OK);
    // Without the n in its prefix the function takes a position, so 0 is the same item that was
    // changed by name above.
    EXPECT_EQ(sm_mnitem_change_s_app("s", "m", 0, MNI_LABEL, "Item"), MNERR_OK);
    EXPECT_STREQ(sm_mnitem_get_str(MNL_APPLIC, "s", "m", 0, MNI_LABEL), "Item");
    EXPECT_EQ(sm_mnitem_get_int(MNL_APPLIC, "s", "m", 0, MNI_ACTIVE), 0);
}

TEST_F(MenuManager, MenusAreSearchedAcrossScriptsNewestFirstAndExternalOnesOnlyByScript)
{
    ASSERT_EQ(sm_menu_create(MNL_APPLIC, "old", "m"), MNERR_OK);
    ASSERT_EQ(sm_menu_change(MNL_APPLIC, "old", "m", MN_TITLE, 0, "old"), MNERR_OK);
    ASSERT_EQ(sm_menu_create(MNL_APPLIC, "new", "m"), MNERR_OK);
    ASSERT_EQ(sm_menu_change(MNL_APPLIC, "new", "m", MN_TITLE, 0, "new"), MNERR_OK);
    EXPECT_STREQ(sm_menu_get_str(MNL_APPLIC, nullptr, "m", MN_TITLE), "new");
    // Making the newer menu external takes it out of the search without a script name, so the
    // older menu of the same name shows through. Naming the script still finds it.
    ASSERT_EQ(sm_menu_change(MNL_APPLIC, "new", "m", MN_EXTERNAL, 1, nullptr), MNERR_OK);
    EXPECT_STREQ(sm_menu_get_str(MNL_APPLIC, nullptr, "m", MN_TITLE), "old");
    EXPECT_STREQ(sm_menu_get_str(MNL_APPLIC, "new", "m", MN_TITLE), "new");
}

TEST_F(MenuManager, UnloadingWithoutANameEmptiesTheLocation)
{
    build_bar();
    // An unknown name is an error and unloads nothing, as the count of 2 confirms.
    EXPECT_EQ(sm_mnscript_unload(MNL_APPLIC, "missing"), MNERR_SCRIPT);
    EXPECT_EQ(sm_menu_get_int(MNL_APPLIC, "app", "bar", MN_NUM_ITEMS), 2);
    // The return value is MNERR_SCRIPT although the call did its work, so success has to be judged
    // from the location being empty afterwards.
    EXPECT_EQ(sm_mnscript_unload(MNL_APPLIC, nullptr), MNERR_SCRIPT);
    EXPECT_EQ(sm_menu_get_int(MNL_APPLIC, "app", "bar", MN_NUM_ITEMS), -1);
    EXPECT_EQ(sm_menu_bar_error(), MNERR_SCRIPT);
}

TEST_F(MenuManager, DeletingAMenuClearsItsSubmenuAndRemovesItsInstallation)
{
    build_bar();
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "app", "bar"), MNERR_OK);
    ASSERT_NE(sm_menu_slot_top(MNS_APPLIC), nullptr);
    // The deleted menu is part of the installed tree, but it isn't the installed menu itself, so
    // the installation survives. Deleting bar, its root, takes the installation out of the slot.
    EXPECT_EQ(sm_menu_delete(MNL_APPLIC, "app", "file"), MNERR_OK);
    EXPECT_NE(sm_menu_slot_top(MNS_APPLIC), nullptr); // the bar stays, its submenu is gone
    EXPECT_EQ(sm_menu_delete(MNL_APPLIC, "app", "bar"), MNERR_OK);
    EXPECT_EQ(sm_menu_slot_top(MNS_APPLIC), nullptr);
    EXPECT_EQ(sm_menu_bar_error(), MNERR_EMPTY_SCOPE);
}

TEST_F(MenuManager, InstallKeepsOnlyTheLocationsTheSlotAllows)
{
    build_bar();
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "app", "bar"), MNERR_OK);
    // The slot is emptied before the new location is judged, so a refused install still costs the
    // bar that was there. Callers can't count on the old menu remaining after an error.
    EXPECT_EQ(sm_menu_install(MNS_APPLIC, MNL_SCREEN, "app", "bar"), MNERR_LOCATION);
    EXPECT_EQ(sm_menu_slot_top(MNS_APPLIC), nullptr); // the earlier bar went first
    // The six slots are numbered 0 to 5, so 6 is the first number outside the range, and -1 below
    // is refused in the same way.
    EXPECT_EQ(sm_menu_install(6, MNL_APPLIC, "app", "bar"), MNERR_NOT_SUPPORTED);
    EXPECT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, nullptr, nullptr), MNERR_SCRIPT);
    EXPECT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "app", "none"), MNERR_MENU);
    // The failed installs above left the slot empty, so there is nothing to remove.
    EXPECT_EQ(sm_menu_remove(MNS_APPLIC), MNERR_EMPTY_SCOPE);
    EXPECT_EQ(sm_menu_remove(-1), MNERR_NOT_SUPPORTED);
}

TEST_F(MenuManager, TheBarIsTheOverrideThenTheSoftKeyBarThenTheScreenThenTheApplication)
{
    build_bar();
    ASSERT_EQ(sm_menu_create(MNL_APPLIC, "app", "sys"), MNERR_OK);
    EXPECT_EQ(mn_current_bar_slot(), 2); // every slot empty: the empty system slot
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "app", "bar"), MNERR_OK);
    EXPECT_EQ(mn_current_bar_slot(), MNS_APPLIC);
    // A system bar alone doesn't displace the application's bar; it waits until the soft key bar
    // is switched on.
    ASSERT_EQ(sm_menu_install(MNS_SYSTEM, MNL_APPLIC, "app", "sys"), MNERR_OK);
    EXPECT_EQ(mn_current_bar_slot(), MNS_APPLIC);
    EXPECT_EQ(sm_menu_softkey_key(SFTS), SFTS); // the key comes back
    EXPECT_EQ(mn_current_bar_slot(), MNS_SYSTEM);
    // The override slot keeps a stack: installing bar covers file instead of replacing it, so one
    // removal brings file back and a second empties the slot.
    ASSERT_EQ(sm_menu_install(MNS_OVERRIDE, MNL_APPLIC, "app", "file"), MNERR_OK);
    ASSERT_EQ(sm_menu_install(MNS_OVERRIDE, MNL_APPLIC, "app", "bar"), MNERR_OK);
    EXPECT_EQ(mn_current_bar_slot(), MNS_OVERRIDE);
    // Comparing with a std::string compares the characters; two plain pointers would compare
    // addresses.
    EXPECT_EQ(mn_slot_top(MNS_OVERRIDE)->menu_name, std::string("bar"));
    ASSERT_EQ(sm_menu_remove(MNS_OVERRIDE), MNERR_OK);
    ASSERT_NE(mn_slot_top(MNS_OVERRIDE), nullptr);
    EXPECT_EQ(mn_slot_top(MNS_OVERRIDE)->menu_name, std::string("file"));
    ASSERT_EQ(sm_menu_remove(MNS_OVERRIDE), MNERR_OK);
    // The soft key switch was left on while the override was in front, so the system bar returns
    // and not the application's. The next SFTS turns it off again.
    EXPECT_EQ(mn_current_bar_slot(), MNS_SYSTEM);
    sm_menu_softkey_key(SFTS);
    EXPECT_EQ(mn_current_bar_slot(), MNS_APPLIC);
}

TEST_F(MenuManager, TheScriptNameOfAnInstallationIsKeptWithTheSlot)
{
    build_bar();
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "app", "bar"), MNERR_OK);
    // Installed without a script name, so the menu is found by searching the location, and the
    // slot remembers that no script was given.
    ASSERT_EQ(sm_menu_install(MNS_SYSTEM, MNL_APPLIC, nullptr, "file"), MNERR_OK);
    struct Case {
        int slot;
        const char *script;
        int result;
    } cases[] = {{MNS_APPLIC, "app", MNERR_OK}, {MNS_SYSTEM, nullptr, MNERR_OK},
                 {MNS_OVERRIDE, nullptr, MNERR_DATA}, {6, nullptr, MNERR_DATA}, {-1, nullptr, MNERR_DATA}};
    // Null has two meanings here: an installation made without a script name, with MNERR_OK, or a
    // slot that is empty or out of range, with MNERR_DATA. The last result has to be checked along
    // with the pointer.
    for (const Case &c : cases) {
        const char *script = sm_inst_script(c.slot);
        if (c.script)
            EXPECT_STREQ(script, c.script) << c.slot;
        else
            EXPECT_EQ(script, nullptr) << c.slot;
        EXPECT_EQ(sm_menu_bar_error(), c.result) << c.slot;
    }
}

TEST_F(MenuManager, AMenuHoldingItselfEndsItsTreeAtTheSecondLevel)
{
    ASSERT_EQ(sm_menu_create(MNL_APPLIC, "s", "loop"), MNERR_OK);
    ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "s", "loop", -1, MI_SUBMENU, "again"), MNERR_OK);
    // The submenu refers to its own menu by name. Installing follows such names to build the tree,
    // so without a stop at a menu already being built it would go on for ever.
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "loop", "again", MNI_SUBMENU, 0, "loop"), MNERR_OK);
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "loop"), MNERR_OK);
    MenuInstall *install = mn_slot_top(MNS_APPLIC);
    ASSERT_NE(install, nullptr);
    // The instances hang on the script's own menu and item, so the tree can be checked from the
    // records without walking it from the root.
    SmMenuItem *item = install->menu->items;
    ASSERT_NE(item->instances, nullptr);
    EXPECT_EQ(item->instances->next, nullptr);             // one node: the item under the root
    EXPECT_EQ(item->instances->menu_instance, nullptr);    // the busy menu counts as missing
    EXPECT_EQ(install->menu->instances->next, nullptr);    // one instance of the menu
}

TEST_F(MenuManager, ToolbarEntriesKeepTheirOrderThenTheTreeOrder)
{
    build_bar();
    // These items are put on the toolbar while they stay in the menu. The separator isn't changed
    // and doesn't show up in the toolbar lists below.
    for (const char *item : {"open", "quit"})
        ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "app", "file", item, MNI_DISPLAY_ON, DISPLAY_BOTH, nullptr), MNERR_OK);
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "app", "bar", "help", MNI_DISPLAY_ON, DISPLAY_BOTH, nullptr), MNERR_OK);
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "app", "bar"), MNERR_OK);
    // The list is fetched from the slot on each call, so the later checks see what changes made to
    // an already installed menu did to its toolbar.
    auto toolbar = [] {
        Names names;
        for (ToolbarEntry *entry = mn_slot_top(MNS_APPLIC)->root->toolbar; entry; entry = entry->next)
            names.push_back(entry->item->name);
        return names;
    };
    // All three have the default order 100, so the tree decides: File comes first on the bar and
    // brings open and quit from its submenu, then help follows.
    EXPECT_EQ(toolbar(), (Names{"open", "quit", "help"}));
    // 50 is below the default 100, so help moves to the front. The other two keep their tree order
    // between them.
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "app", "bar", "help", MNI_ORDER, 50, nullptr), MNERR_OK);
    EXPECT_EQ(toolbar(), (Names{"help", "open", "quit"}));
    // DISPLAY_MENU takes the item off the toolbar but leaves it in the menu, while the deletion
    // that follows removes quit from both.
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "app", "file", "open", MNI_DISPLAY_ON, DISPLAY_MENU, nullptr), MNERR_OK);
    EXPECT_EQ(toolbar(), (Names{"help", "quit"}));
    ASSERT_EQ(sm_n_mnitem_delete(MNL_APPLIC, "app", "file", "quit"), MNERR_OK);
    EXPECT_EQ(toolbar(), (Names{"help"}));
}

TEST_F(MenuManager, AcceleratorsAreFoundInActiveItemsAndActiveSubmenusOnly)
{
    build_bar();
    // The keys pair up with the items by index: PF2 for open, PF3 for quit, PF4 for help. The
    // first two items are in file and the third is on the bar, so the search has to go down into
    // submenus.
    const int keys[] = {SM_PF(2), SM_PF(3), SM_PF(4)};
    const char *items[] = {"open", "quit", "help"};
    for (int i = 0; i < 3; i++)
        ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "app", i < 2 ? "file" : "bar", items[i], MNI_ACCEL, keys[i], nullptr),
                  MNERR_OK);
    // Two different switches are tested: quit is inactive as a whole, while help stays active and
    // loses only its accelerator.
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "app", "file", "quit", MNI_ACTIVE, 0, nullptr), MNERR_OK);
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "app", "bar", "help", MNI_ACCEL_ACTIVE, 0, nullptr), MNERR_OK);
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "app", "bar"), MNERR_OK);
    SmMenuItem *found = mn_find_accelerator(SM_PF(2));
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->name, "open");
    EXPECT_EQ(mn_find_accelerator(SM_PF(3)), nullptr); // inactive item
    EXPECT_EQ(mn_find_accelerator(SM_PF(4)), nullptr); // accelerator switched off
    // Nothing about open itself changes here. Its key stops working because the item leading to
    // its menu is now inactive, and this takes effect without installing the bar again.
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "app", "bar", "file_item", MNI_ACTIVE, 0, nullptr), MNERR_OK);
    EXPECT_EQ(mn_find_accelerator(SM_PF(2)), nullptr); // inside an inactive submenu
}

TEST_F(MenuManager, TheMnemonicTableFoldsCaseAndKnowsInactiveItems)
{
    build_bar();
    // An inactive item keeps its place in the table, so H must still answer 2.
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "app", "bar", "help", MNI_ACTIVE, 0, nullptr), MNERR_OK);
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "app", "bar"), MNERR_OK);
    // The answer is the item's place on the bar counted from 1, File being 1 and Help 2, because 0
    // is needed for a character that is no mnemonic.
    struct Case {
        int character, entry;
    } cases[] = {{'f', 1}, {'F', 1}, {'h', 2}, {'H', 2}, {'x', 0}};
    for (const Case &c : cases)
        EXPECT_EQ(mn_is_mnemonic(c.character), c.entry) << static_cast<char>(c.character);
}

TEST_F(MenuManager, APopupNeedsABar)
{
    // A made-up non-null value that is not dereferenced. Finding null after the failed call proves
    // that the function wrote to it.
    MenuInstall *install = reinterpret_cast<MenuInstall *>(1);
    EXPECT_EQ(sm_menu_popup_install(&install), MNERR_DATA); // current bar slot -1
    EXPECT_EQ(install, nullptr);
    build_bar();
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "app", "bar"), MNERR_OK);
    EXPECT_EQ(sm_menu_popup_install(&install), MNERR_OK);
    EXPECT_EQ(install, mn_slot_top(MNS_APPLIC)); // no screen: the bar's installation
}

TEST_F(MenuManager, SlotsCanBePoppedPushedAndFreed)
{
    build_bar();
    ASSERT_EQ(sm_menu_install(MNS_SYSTEM, MNL_APPLIC, "app", "bar"), MNERR_OK);
    void *install = sm_menu_slot_top(MNS_SYSTEM);
    ASSERT_NE(install, nullptr);
    // The screen slot gives null with MNERR_NOT_SUPPORTED, not the MNERR_EMPTY_SCOPE that a
    // deleted menu's application slot gave, so the two kinds of null can be told apart.
    EXPECT_EQ(sm_menu_slot_top(MNS_SCREEN), nullptr);
    EXPECT_EQ(sm_menu_bar_error(), MNERR_NOT_SUPPORTED);
    // Popping detaches the installation without freeing it. The pointer stays valid and the caller
    // has to push it somewhere or free it.
    EXPECT_EQ(sm_menu_slot_pop(MNS_SYSTEM), MNERR_OK);
    EXPECT_EQ(sm_menu_slot_pop(MNS_SYSTEM), MNERR_EMPTY_SCOPE);
    EXPECT_EQ(sm_menu_slot_push(MNS_APPLIC, nullptr), MNERR_NULL);
    // The installation came from the system slot, yet it can be pushed onto another, where it
    // becomes the current bar.
    EXPECT_EQ(sm_menu_slot_push(MNS_APPLIC, install), MNERR_OK);
    EXPECT_EQ(mn_current_bar_slot(), MNS_APPLIC);
    // It is taken off the slot before it is freed, so that the slot isn't left pointing at freed
    // memory.
    EXPECT_EQ(sm_menu_slot_pop(MNS_APPLIC), MNERR_OK);
    EXPECT_EQ(sm_menu_install_free(install), MNERR_OK);
    EXPECT_EQ(sm_menu_install_free(nullptr), MNERR_EMPTY_SCOPE);
}

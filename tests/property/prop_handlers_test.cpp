// The property sets of the application, screens, colours and attributes, display texts,
// groups, synchronised groups, option menus and C types, on screens built with the object
// model's own builders, read and written through the exported property functions.
#include <gtest/gtest.h>

#include "manager/display/sm_display_colours.h"
#include "bridge/objects/obj_systems.h"
#include "ksl/calls/ksl_engine.h"
#include "foundation/options/manager_flags.h"
#include "tests/support/portable.h"
#include "manager/display/sm_display_colours.h"
#include "manager/display/sm_display_fonts.h"
#include "manager/windows/window_stack.h"
#include "manager/menu/menu_file.h"
#include "manager/menu/menu_records.h"
#include "manager/mouse/mouse_state.h"
#include "tests/foundation/test_support.h"
#include "screen/objects/obj_ids.h"
#include "property/core/manager_slots.h"
#include "property/core/pr_request.h"
#include "property/core/pr_shared.h"
#include "property/handlers/pr_handlers.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/manager_slots.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "vnt/pr_compat.h"
#include "vnt/sm_menu.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_prop.h"
#include "vnt/sm_rules.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// "orders": 10 rows, 40 columns; fields 1-3 a three-element text "amount", 4 a push button
// "ok", 5 an option menu "size", 6-7 two radio buttons in the group "pay"; a display text and a
// box.
struct PropertyHandlers : ::testing::Test {
    // Most expected numbers in this file come from the layout built in SetUp: field numbers,
    // 0-based rows and columns, and lengths. Changing a widget's place or size there changes the
    // range limits checked further down.
    SmScreen *screen = nullptr;
    SmWidget *amount = nullptr, *ok = nullptr, *size = nullptr, *radio1 = nullptr, *radio2 = nullptr;
    SmGroup *pay = nullptr;
    SmLabel *label = nullptr;
    SmArea *box = nullptr;
    // Taken once in SetUp and used as the address of the screen in the property calls. A test that
    // replaces the screen object must not go on using it.
    int screen_id = 0;
    const int app = PR_APPLICATION;

    // Places a widget at column 0 of the given row. Fields are numbered by element, so a widget
    // with a count of 3 at field 1 takes up fields 1 to 3 and the next one starts at 4.
    SmWidget *widget(int field, int count, int row, int length, int type, const char *name)
    {
        SmWidget *made = widget_new(screen, field, count, row, 0, 1, 0, length, type);
        if (made && name)
            edit_set_str(made, 1, name);
        return made;
    }
    // Hands out a space 0 id on the first call for an object and the same id afterwards, so it can
    // be used inside an expectation as well as for addressing.
    int id_of(void *object) { return pr_obj_id(0, object); }

    // The property tables are emptied before the three installers fill them, so each test starts
    // from the same set. The screen is built afterwards and becomes the only window: bottom, top
    // and current at once.
    void SetUp() override
    {
        calc_init();
        pr_props_reset();
        ASSERT_EQ(web_prop_install(), 0);
        ASSERT_EQ(web_prop_hook_install(), 0);
        ASSERT_EQ(pr_builtin_install(), 0);
        screen = screen_new("orders", 10, 40);
        // Seven elements: three for amount and one each for ok, size and the two radio buttons.
        ASSERT_EQ(screen_elements_reserve(screen, 7), 0);
        amount = widget(1, 3, 1, 6, WT_SINGLE_LINE_TEXT, "amount");
        ok = widget(4, 1, 5, 4, WT_PUSH_BUTTON, "ok");
        size = widget(5, 1, 6, 8, WT_OPTION_MENU, "size");
        radio1 = widget(6, 1, 7, 3, WT_RADIO_BUTTON, nullptr);
        radio2 = widget(7, 1, 8, 3, WT_RADIO_BUTTON, nullptr);
        ASSERT_TRUE(amount && ok && size && radio1 && radio2);
        pay = group_new(screen, GP_SINGLE_BIT);
        edit_set_str(pay, 1, "pay");
        group_add_member(pay, radio1);
        group_add_member(pay, radio2);
        // The text starts at row 0, column 10, and is 6 characters long. The column limit in
        // DisplayTexts is worked out from this length.
        label = label_insert(screen, 0, 10, "Orders", 0);
        // The box ends in column 30 counted from 0, so the screen cannot be made narrower than 31
        // columns.
        box = area_insert(screen, 2, 20, 6, 30, 0);
        sm_cur_screen = sm_top_window = sm_base_form = screen;
        screen_id = sm_prop_id_screen("orders", 0);
        ASSERT_GT(screen_id, 0);
    }
    // Properties and ids are cleared while the screen still exists, then the window pointers are
    // emptied so that none is left pointing at the freed screen.
    void TearDown() override
    {
        pr_props_reset();
        pr_id_reset();
        screen_free(screen);
        sm_cur_screen = sm_top_window = sm_base_form = nullptr;
        // The switch words are process-wide. A mask of all ones with the value 0 clears every bit,
        // so a switch set in one test does not show in the next.
        pr_qel5_set(~0u, 0);
        pr_qel7_set(~0u, 0);
    }
};

TEST_F(PropertyHandlers, ApplicationStateAndSwitches)
{
    EXPECT_EQ(sm_prop_get_int(app, PR_IN_SERVER), 0);
    EXPECT_EQ(sm_prop_get_int(app, PR_AGENT_TYPE), 3);
    EXPECT_EQ(sm_prop_get_int(app, PR_IN_WEB), 0);
    EXPECT_EQ(sm_prop_get_int(app, PR_WIDGET_TYPE), PV_APPLICATION);
    EXPECT_EQ(sm_prop_get_int(app, PR_ID), PR_APPLICATION);
    // Properties that describe the running program can be read but not written, and the attempt
    // gets its own error code.
    EXPECT_EQ(sm_prop_set_int(app, PR_IN_GUI, 1), PR_E_NO_SET);

    // A switch takes any non-zero number as on. The 5 is not kept: it sets one bit, 0x8, and reads
    // back as 1.
    EXPECT_EQ(sm_prop_set_int(app, PR_QEL70_PAD_TO_CTYPE, 5), 0);
    EXPECT_EQ(pr_qel7_word(), 0x8u);
    EXPECT_EQ(sm_prop_get_int(app, PR_QEL70_PAD_TO_CTYPE), 1);
    EXPECT_EQ(sm_prop_set_int(app, PR_NO_TIME_00_00_00, 1), 0);
    EXPECT_EQ(sm_prop_set_int(app, PR_QEL70_PAD_TO_CTYPE, 0), 0);
    EXPECT_EQ(pr_qel7_word(), PR_QEL7_NO_TIME_00_00_00) << "only that bit is cleared";
    // Shows two things at once: property names are found whatever their letter case, and a switch
    // can be set with the text "yes".
    EXPECT_EQ(sm_prop_set_str(app, sm_prop_name_to_id("qel70_disable_new_menu_Style"), "yes"), 0);
    EXPECT_EQ(pr_qel7_word() & 0x4000u, 0x4000u);
    EXPECT_EQ(sm_prop_set_int(app, PR_MENU_CLOSE_ON_SELECT, 1), 0);
    // The bit value equals the one checked just above, but this switch lives in the other word, so
    // the two do not collide.
    EXPECT_EQ(pr_qel5_word(), 0x4000u);

    EXPECT_EQ(sm_prop_get_int(app, PR_MENU_IDLE_TIMEOUT), -1);
    EXPECT_EQ(sm_prop_set_int(app, PR_MENU_IDLE_TIMEOUT, 30), 0);
    EXPECT_EQ(sm_prop_get_int(app, PR_MENU_IDLE_TIMEOUT), 30);
}

TEST_F(PropertyHandlers, TheApplicationsFontIsTheDefaultFont)
{
    // The rows run in order and build on one another, because a refused value must leave the
    // earlier one in place. Sizes are kept to one decimal: "12.25" reads back as "12.3", while
    // "0.04" would round to 0 and is refused, so "12.3" stays. Moving a row changes what the later
    // ones read.
    const struct {
        int prop;
        const char *text; // null: an int value
        // Used only when the text is null, which also selects the int setter in the loop.
        int value;
        int answer;
        const char *reads; // null: reads back as the int
        int read_value;
    } cases[] = {
        {PR_FONT_NAME, "Helvetica", 0, 0, "Helvetica", 0},
        {PR_POINT_SIZE, "12.5", 0, 0, "12.5", 0},
        {PR_POINT_SIZE, "0", 0, PR_E_PROP_VAL, "12.5", 0},
        {PR_BOLD, nullptr, 1, 0, nullptr, 1},
        {PR_BOLD, nullptr, 9999, 0, nullptr, 9999},
        {PR_ITALIC, nullptr, 3, PR_E_PROP_VAL, nullptr, 9999},
        {PR_FONT_NAME, "9999", 0, 0, "9999", 0},
        {PR_POINT_SIZE, "9999", 0, 0, "9999", 0},
        {PR_POINT_SIZE, "12.25", 0, 0, "12.3", 0},
        {PR_POINT_SIZE, "0.04", 0, PR_E_PROP_VAL, "12.3", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text ? c.text : std::to_string(c.value));
        // A null text picks the int setter. The trace above names the row by its text or, failing
        // that, by its number.
        EXPECT_EQ(c.text ? sm_prop_set_str(app, c.prop, c.text) : sm_prop_set_int(app, c.prop, c.value), c.answer);
        if (c.reads)
            EXPECT_STREQ(sm_prop_get_str(app, c.prop), c.reads);
        else
            EXPECT_EQ(sm_prop_get_int(app, c.prop), c.read_value);
    }
    // The last name stored was "9999". A plain read gives that text back, and only the interactive
    // request turns it into the word.
    EXPECT_STREQ(pr_get_str(PR_REQ_INTERACTIVE, app, 0, PR_FONT_NAME, 0), "Default") << "as a person reads it";
    sm_font_free_all(); // the next user makes the default font afresh
}

TEST_F(PropertyHandlers, ApplicationTextsAndMessages)
{
    EXPECT_STREQ(sm_prop_get_str(app, PR_QUERYENDSESSION), "");
    EXPECT_EQ(app_query_end_session(1, 0), 1) << "no text: the session may end";
    EXPECT_EQ(sm_prop_set_str(app, PR_QUERYENDSESSION, "PV_QUERYENDSESSION_YES"), 0);
    // A text that is set decides the answer. Setting it to an empty string takes it away again, so
    // reading gives "" as at the start.
    EXPECT_EQ(app_query_end_session(1, 0), 1);
    EXPECT_STREQ(sm_prop_get_str(app, PR_QUERYENDSESSION), "PV_QUERYENDSESSION_YES");
    EXPECT_EQ(sm_prop_set_str(app, PR_QUERYENDSESSION, ""), 0);
    EXPECT_STREQ(sm_prop_get_str(app, PR_QUERYENDSESSION), "");

    // The variable is changed between two reads to show that only the first read looks at the
    // environment. A value set through the property replaces the kept one.
    setenv("SMPROVIDERURL", "http://first", 1);
    EXPECT_STREQ(sm_prop_get_str(app, PR_PROVIDER_URL), "http://first");
    setenv("SMPROVIDERURL", "http://second", 1);
    EXPECT_STREQ(sm_prop_get_str(app, PR_PROVIDER_URL), "http://first") << "kept from first use";
    unsetenv("SMPROVIDERURL");
    EXPECT_EQ(sm_prop_set_str(app, PR_PROVIDER_URL, "http://set"), 0);
    EXPECT_STREQ(sm_prop_get_str(app, PR_PROVIDER_URL), "http://set");

    EXPECT_EQ(sm_prop_set_m_str(app, PR_MESSAGE, 33082, "Changed text"), 0);
    // The property changes the message table itself, so the ordinary message lookup gives the new
    // text too.
    EXPECT_STREQ(sm_msg_get(33082), "Changed text");
    EXPECT_STREQ(sm_prop_get_m_str(app, PR_MESSAGE, 33082), "Changed text");
    // Message 0 is no valid item, and the error comes back as the number of the call.
    EXPECT_EQ(sm_prop_get_m_int(app, PR_MESSAGE, 0), PR_E_PROP_ITEM);
    // Takes the changed text out again, since the message table is shared with the other tests.
    sm_msg_override_clear();

    // Layers the runtime does not have yet answer the property error, never a made-up value.
    int bundles = sm_prop_get_int(app, PR_MAX_BUNDLES);
    // The starting limit is read, not written into the test, so the checks hold whatever it is. It
    // is put back below because it is global.
    EXPECT_GT(bundles, 0);
    EXPECT_EQ(sm_prop_set_int(app, PR_MAX_BUNDLES, 0), PR_E_RANGE);
    EXPECT_EQ(sm_prop_get_int(app, PR_MAX_BUNDLES), bundles) << "kept";
    EXPECT_EQ(sm_prop_set_int(app, PR_MAX_BUNDLES, bundles + 5), 0);
    EXPECT_EQ(sm_prop_get_int(app, PR_MAX_BUNDLES), bundles + 5);
    sm_prop_set_int(app, PR_MAX_BUNDLES, bundles);
    EXPECT_EQ(sm_prop_set_m_str(app, PR_CONTROL_STRING, 0x6101, "&helpwin"), 0);
    EXPECT_STREQ(sm_prop_get_m_str(app, PR_CONTROL_STRING, 0x6101), "&helpwin");
    // Setting an empty text clears the key, which then reads as "". Key 0 is different: it is no
    // key at all and reads as null.
    EXPECT_EQ(sm_prop_set_m_str(app, PR_CONTROL_STRING, 0x6101, ""), 0);
    EXPECT_STREQ(sm_prop_get_m_str(app, PR_CONTROL_STRING, 0x6101), "");
    EXPECT_EQ(sm_prop_get_m_str(app, PR_CONTROL_STRING, 0), nullptr);
    // A property that nothing handles answers with the general property error.
    EXPECT_EQ(sm_prop_get_int(app, PR_TOOLTIP_STYLE), PR_E_PROP);
}

// Setting a status text clears the screen manager's pending message state (which redraws the
// status line), on a screen, a widget and a grid alike.
int msgline_clears = 0;
TEST_F(PropertyHandlers, StatusTextsClearThePendingMessageState)
{
    // Installing slots returns the set that was there before. Putting in an empty set is thus the
    // way to read the current one, and the copy installed next differs from it in a single
    // function.
    ScreenManagerSlots slots = screen_manager_slots_install(ScreenManagerSlots{});
    ScreenManagerSlots recording = slots;
    // The callback captures nothing, so the count has to live in a variable outside the test.
    recording.msgline_clear = [] { msgline_clears++; };
    screen_manager_slots_install(recording);
    msgline_clears = 0;
    EXPECT_EQ(sm_prop_set_str(screen_id, PR_STATUS_LINE_TEXT, "Enter the order"), 0);
    EXPECT_EQ(msgline_clears, 1);
    EXPECT_EQ(sm_prop_set_str(id_of(amount), PR_STATUS_LINE_TEXT, "The amount"), 0);
    EXPECT_EQ(msgline_clears, 2);
    EXPECT_EQ(sm_prop_set_str(screen_id, PR_STATUS_LINE_TEXT, "Enter the order"), 0);
    EXPECT_EQ(msgline_clears, 2) << "the same text: nothing to store";
    // The slots are shared by the whole process and must be put back. The checks above are EXPECT,
    // not ASSERT, so a failure does not skip this line.
    screen_manager_slots_install(slots);
}

// A colour type set to 0 drops the colour edit: the object's font is computed again (it may
// inherit another one now); other values keep it.
std::vector<void *> fonts_refreshed;
TEST_F(PropertyHandlers, AColourTypeOfZeroRecomputesTheObjectsFont)
{
    // Reads the present slots by swapping in an empty set, then installs a copy in which only the
    // font refresh is replaced.
    PropertyManagerSlots slots = property_manager_slots_install(PropertyManagerSlots{});
    PropertyManagerSlots recording = slots;
    recording.obj_font_refresh = [](void *object) {
        fonts_refreshed.push_back(object);
        return 0;
    };
    property_manager_slots_install(recording);
    fonts_refreshed.clear();
    EXPECT_EQ(sm_prop_set_int(id_of(amount), PR_FG_COLOR_TYPE, 1), 0);
    EXPECT_EQ(sm_prop_set_int(id_of(label), PR_BG_COLOR_TYPE, 2), 0);
    // Types 1 and 2 each leave a colour edit on the object, so neither may ask for a new font.
    EXPECT_TRUE(fonts_refreshed.empty());
    EXPECT_EQ(sm_prop_set_int(id_of(amount), PR_FG_COLOR_TYPE, 0), 0);
    EXPECT_EQ(sm_prop_set_int(id_of(label), PR_BG_COLOR_TYPE, 0), 0);
    // One entry for each object set to 0, in the order of the calls, shows that a widget and a
    // display text behave alike.
    EXPECT_EQ(fonts_refreshed, (std::vector<void *>{amount, label}));
    property_manager_slots_install(slots);
}

// While the screen manager's suppress flag is set a popup script is only named.
std::vector<std::string> scripts_loaded;
TEST_F(PropertyHandlers, APopupScriptIsOnlyNamedWhileSuppressed)
{
    PropertyManagerSlots slots = property_manager_slots_install(PropertyManagerSlots{});
    PropertyManagerSlots recording = slots;
    // Only records the file name and reports success, so the test needs no script file on disk.
    recording.mnscript_load = [](int, const char *file) {
        scripts_loaded.emplace_back(file);
        return 0;
    };
    // The second name replaces the first, which may call for an unload. The stub answers success
    // so that nothing outside the test is touched.
    recording.mnscript_unload = [](int, const char *) { return 0; };
    property_manager_slots_install(recording);
    scripts_loaded.clear();
    sm_suppress_flag = 1;
    EXPECT_EQ(sm_prop_set_str(id_of(amount), PR_POPUP_SCRIPT_FILE, "first.mnu"), 0);
    // The name is stored even though nothing was loaded.
    EXPECT_STREQ(sm_prop_get_str(id_of(amount), PR_POPUP_SCRIPT_FILE), "first.mnu");
    EXPECT_TRUE(scripts_loaded.empty());
    sm_suppress_flag = 0;
    EXPECT_EQ(sm_prop_set_str(id_of(amount), PR_POPUP_SCRIPT_FILE, "second.mnu"), 0);
    // Exactly one load: clearing the flag does not load the first script later on.
    EXPECT_EQ(scripts_loaded, std::vector<std::string>{"second.mnu"});
    property_manager_slots_install(slots);
}

TEST_F(PropertyHandlers, ScreenTextsAndStyle)
{
    EXPECT_EQ(sm_prop_set_str(screen_id, PR_TITLE, "Orders entry"), 0);
    EXPECT_STREQ(sm_prop_get_str(screen_id, PR_TITLE), "Orders entry");
    // Reads the edit chain directly to show that the title is kept as edit 36, not in a field of
    // its own.
    EXPECT_STREQ(edit_text_raw(screen->head.ext, 36), "Orders entry");

    EXPECT_EQ(sm_prop_get_int(screen_id, PR_BORDER_STYLE), 0);
    // A style needs a border to belong to, so it is refused until PR_BORDER has been set.
    EXPECT_EQ(sm_prop_set_int(screen_id, PR_BORDER_STYLE, 3), PR_E_PROP) << "no border";
    EXPECT_EQ(sm_prop_set_int(screen_id, PR_BORDER, 1), 0);
    EXPECT_EQ(sm_prop_set_int(screen_id, PR_BORDER_STYLE, 3), 0);
    EXPECT_EQ(sm_prop_get_int(screen_id, PR_BORDER_STYLE), 3);
    EXPECT_EQ(sm_prop_set_int(screen_id, PR_BORDER_STYLE, 16), PR_E_RANGE);
    // The style byte holds both parts: 0x80 for the border and 3 in the low bits. The refused 16
    // would have run into the next bit up.
    EXPECT_EQ(screen->style, 0x83);

    screen->flags |= SCR_NO_TITLE_BAR;
    EXPECT_EQ(sm_prop_get_int(screen_id, PR_TITLE_BAR), 0);
    EXPECT_EQ(sm_prop_set_int(screen_id, PR_TITLE_BAR, 1), 0);
    // The stored flag means "no title bar", so turning the property on clears it.
    EXPECT_EQ(screen->flags & SCR_NO_TITLE_BAR, 0u);

    edit_set_str(screen, 8, "on_resize");
    // A screen that cannot be resized has no use for a resize function, so setting 0 removes edit
    // 8 as well.
    EXPECT_EQ(sm_prop_set_int(screen_id, PR_RESIZEABLE, 0), 0);
    EXPECT_EQ(edit_text_raw(screen->head.ext, 8), nullptr) << "the resize function goes";
    EXPECT_EQ(sm_prop_get_int(screen_id, PR_RESIZEABLE), 0);

    // With no edit of its own the screen says that the application decides. A set 0 is kept as a
    // value of its own and reads back as 0, so it is not the same as unset.
    EXPECT_EQ(sm_prop_get_int(screen_id, PR_CHART_3D), PV_APPLICATION);
    EXPECT_EQ(sm_prop_set_int(screen_id, PR_CHART_3D, 1), 0);
    EXPECT_EQ(sm_prop_get_int(screen_id, PR_CHART_3D), 1);
    EXPECT_EQ(sm_prop_set_int(screen_id, PR_CHART_3D, 0), 0);
    EXPECT_EQ(sm_prop_get_int(screen_id, sm_prop_name_to_id("three_d")), 0);
    EXPECT_EQ(sm_prop_set_int(screen_id, PR_CHART_3D, 106), 0);
    // The value 106 takes the edit away instead of storing it, which is the way back to the unset
    // state.
    EXPECT_EQ(edit_find_raw(screen->head.ext, 91), nullptr);
    EXPECT_EQ(sm_prop_set_int(screen_id, PR_CHART_3D, 5), PR_E_PROP_VAL);

    // A screen must keep a name, so an empty text is refused here, whereas for a title or memo it
    // would mean delete.
    EXPECT_EQ(sm_prop_set_str(screen_id, PR_NAME, ""), PR_E_PROP_VAL);
    EXPECT_EQ(sm_prop_set_str(screen_id, PR_NAME, "orders2"), 0);
    EXPECT_STREQ(screen->name, "orders2");
}

TEST_F(PropertyHandlers, ScreenCountsSizeAndMembers)
{
    EXPECT_EQ(sm_prop_get_int(screen_id, PR_NUMFLDS), 7);
    group_new(screen, 0);
    group_new(screen, 0);
    // The answer is one more than the number of groups: pay and the two new ones make three, so 4.
    EXPECT_EQ(sm_prop_get_int(screen_id, PR_NUMGRPS), 4) << "three groups";
    EXPECT_EQ(sm_prop_get_int(screen_id, PR_FLDNUM), PR_E_PROP) << "no cursor";
    EXPECT_EQ(sm_prop_get_int(screen_id, PR_HEIGHT), 10);
    EXPECT_EQ(sm_prop_get_int(screen_id, PR_WIDTH), 40);
    EXPECT_EQ(sm_prop_set_int(screen_id, PR_HEIGHT, 255), PR_E_RANGE);
    // The lowest widget, radio2, is in row 8 counted from 0 and so needs 9 rows. Five would cut it
    // off.
    EXPECT_EQ(sm_prop_set_int(screen_id, PR_HEIGHT, 5), PR_E_RANGE) << "the radio buttons need 9";
    EXPECT_EQ(sm_prop_set_int(screen_id, PR_HEIGHT, 12), 0);
    EXPECT_EQ(screen->rows, 12);
    EXPECT_EQ(sm_prop_set_int(screen_id, PR_WIDTH, 30), PR_E_RANGE) << "the box reaches column 31";
    // Column 30 counted from 0 is the box's last, so 31 columns are just enough and 30 were one
    // too few.
    EXPECT_EQ(sm_prop_set_int(screen_id, PR_WIDTH, 31), 0);
    EXPECT_EQ(screen->cols, 31);
    EXPECT_EQ(sm_prop_get_int(screen_id, PR_WIDGET_TYPE), PV_SCREEN);
    EXPECT_EQ(sm_prop_get_int(screen_id, PR_ID), screen_id);
    // The reserved id is turned into the screen's ordinary one, so a script gets the same number
    // whichever way it addresses the screen.
    EXPECT_EQ(sm_prop_get_int(PR_CURSCREEN, PR_ID), screen_id);

    // Members are counted from 1. Only the kind of answer is checked, not which object comes
    // first.
    int first = sm_prop_get_m_int(screen_id, PR_MEMBER, 1);
    EXPECT_GT(first, 0);
    EXPECT_NE(pr_id_to_obj(0, first), nullptr);
    EXPECT_EQ(sm_prop_get_m_int(screen_id, PR_MEMBER, 0), PR_E_PROP_ITEM);
    // Past the last member a space 0 caller gets an error, whereas the same call in space 1 below
    // gets 0, which a loop there can use as its end mark.
    EXPECT_EQ(sm_prop_get_m_int(screen_id, PR_MEMBER, 500), PR_E_PROP_ITEM);
    EXPECT_EQ(pr_get_int(1, pr_obj_id(1, screen), 0, PR_MEMBER, 500), 0)
        << "a space-1 walk ends with the id 0";
    EXPECT_EQ(sm_prop_set_m_int(screen_id, PR_MEMBER, 1, 3), PR_E_NO_SET);
}

TEST_F(PropertyHandlers, DefaultAndCancelButtons)
{
    int ok_id = id_of(ok);
    EXPECT_EQ(sm_prop_get_int(screen_id, PR_DEFAULT_BUTTON), 0);
    EXPECT_EQ(sm_prop_set_int(screen_id, PR_DEFAULT_BUTTON, ok_id), 0);
    // The caller passes an object id, but the screen stores the field number, 4. Reading turns it
    // back into the id or, as a string, into the button's name.
    EXPECT_EQ(screen->default_button_field, 4);
    EXPECT_EQ(sm_prop_get_int(screen_id, PR_DEFAULT_BUTTON), ok_id);
    EXPECT_STREQ(sm_prop_get_str(screen_id, PR_DEFAULT_BUTTON), "ok");
    // The name is found, but amount is a text widget. The object's type is checked after the
    // lookup, so the error differs from that of an unknown name.
    EXPECT_EQ(sm_prop_set_str(screen_id, PR_CANCEL_BUTTON, "amount"), PR_E_OBJ_TYPE);
    EXPECT_EQ(sm_prop_set_str(screen_id, PR_CANCEL_BUTTON, "ok"), 0);
    EXPECT_EQ(screen->cancel_button_field, 4);
    // Zero means no button, the same value an unset property reads as.
    EXPECT_EQ(sm_prop_set_int(screen_id, PR_CANCEL_BUTTON, 0), 0);
    EXPECT_EQ(screen->cancel_button_field, 0);
}

TEST_F(PropertyHandlers, EditTextsOfEveryKind)
{
    // A screen, a group and a display text keep their edits on different objects but share the
    // same handler rules, so one loop covers them.
    int ids[] = {screen_id, id_of(pay), id_of(label)};
    for (int id : ids) {
        EXPECT_STREQ(sm_prop_get_str(id, PR_MEMO3), "") << id;
        // 252 characters is the longest text accepted. One more is refused as a whole rather than
        // cut, and the earlier text stays.
        EXPECT_EQ(sm_prop_set_str(id, PR_MEMO3, std::string(252, 'm').c_str()), 0) << id;
        EXPECT_EQ(std::strlen(sm_prop_get_str(id, PR_MEMO3)), 252u);
        EXPECT_EQ(sm_prop_set_str(id, PR_MEMO3, std::string(253, 'm').c_str()), PR_E_RANGE);
        EXPECT_EQ(std::strlen(sm_prop_get_str(id, PR_MEMO3)), 252u) << "kept";
        EXPECT_EQ(sm_prop_set_str(id, PR_MEMO3, ""), 0);
        void *object = pr_id_to_obj(0, id);
        EXPECT_EQ(edit_find_raw(obj_chain(object), 29), nullptr) << "an empty text deletes";
    }
    EXPECT_EQ(sm_prop_set_str(screen_id, PR_HELP_SCREEN, "helpme"), 0);
    // The second name leads to the same property, so a text set through the constant can be read
    // through it.
    EXPECT_STREQ(sm_prop_get_str(screen_id, sm_prop_name_to_id("qel_help_screen")), "helpme");
}

TEST_F(PropertyHandlers, ColoursOfDisplayTextsBoxesAndWidgets)
{
    int label_id = id_of(label), box_id = id_of(box), amount_id = id_of(amount);
    // Sets all three elements alike, so that the widget has one colour to report and the later
    // check on the last element shows whether a change reached it.
    for (SmElement *e = amount->first; e < amount->first + 3; e++)
        e->attr = e->base_attr = 0x84;
    EXPECT_STREQ(sm_prop_get_str(amount_id, PR_FG_COLOR_NAME), "Brightred");
    // Colour names must match in letter case as well, unlike property names.
    EXPECT_EQ(sm_prop_set_str(amount_id, PR_FG_COLOR_NAME, "brightred"), PR_E_PROP_VAL);
    EXPECT_EQ(sm_prop_set_str(amount_id, PR_FG_COLOR_NAME, "Blue"), 0);
    // The mask keeps only the foreground bits. Checking the third element shows that the setter
    // goes through the whole widget, not just the first occurrence.
    EXPECT_EQ(amount->first[2].attr & 0x87u, 1u);
    EXPECT_EQ(sm_prop_get_x_int(amount_id, 1, PR_FG_COLOR_NAME), PR_E_ITEM);

    label->attr = 0x4000 | 0x100;
    // The container bit outranks the ordinary background bits: 0x100 is set too, but the answer is
    // 0x4000 alone.
    EXPECT_EQ(sm_prop_get_int(label_id, PR_BG_COLOR_NUM), 0x4000);
    EXPECT_STREQ(sm_prop_get_str(label_id, PR_BG_COLOR_NAME), "Container");

    const unsigned char named[] = {6, 83, 1, 'R', 'e', 0, 0};
    // The edit is put into the chain directly, so the readers are tested without relying on a
    // setter.
    edit_set_paired(box, 83, named);
    EXPECT_EQ(sm_prop_get_int(box_id, PR_FG_COLOR_NUM), PR_E_PROP) << "given by name";
    EXPECT_STREQ(sm_prop_get_str(box_id, PR_FG_COLOR_NAME), "Re");
    EXPECT_EQ(sm_prop_get_int(box_id, PR_FG_COLOR_TYPE), 1);
    // While the box's colour is held as a name, a new name is stored without being looked up. The
    // widget above had no such edit, and there an unknown name was refused.
    EXPECT_EQ(sm_prop_set_str(box_id, PR_FG_COLOR_NAME, "anything at all"), 0);
    EXPECT_STREQ(sm_prop_get_str(box_id, PR_FG_COLOR_NAME), "anything at all");
    // Type 0 removes the colour edit altogether, and with it the stored name.
    EXPECT_EQ(sm_prop_set_int(box_id, PR_FG_COLOR_TYPE, 0), 0);
    EXPECT_EQ(edit_find_raw(box->head.ext, 83), nullptr);
    EXPECT_EQ(sm_prop_set_int(box_id, PR_BG_COLOR_TYPE, 3), PR_E_PROP_VAL);
    // A scheme colour is held as a kind, not a name, so the type can be set but the name reads as
    // null.
    EXPECT_EQ(sm_prop_set_int(box_id, PR_BG_COLOR_TYPE, 2), 0);
    EXPECT_EQ(sm_prop_get_str(box_id, PR_BG_COLOR_NAME), nullptr) << "a scheme colour has no name";

    box->attr = 0;
    // Any non-zero value turns the attribute on: 5 sets the one bit 0x20 and reads back as 1. The
    // mask in the next check leaves out the bits that the colour recomputation may change.
    EXPECT_EQ(sm_prop_set_int(box_id, PR_UNDERLINE, 5), 0);
    EXPECT_EQ(box->attr & ~0xC700u, 0x20u);
    // The screen's colours are recomputed: the scheme background (no colour map: unresolved).
    EXPECT_EQ(box->attr & 0xC700u, SM_COLOUR_UNRESOLVED & 0xC700u);
    EXPECT_EQ(sm_prop_get_int(box_id, PR_UNDERLINE), 1);
    label->attr = 0x7;
    // The attribute word is replaced, not merged: the earlier 0x7 is gone.
    EXPECT_EQ(sm_prop_set_int(label_id, PR_ATTRIB, 0x4000), 0);
    EXPECT_EQ(label->attr, 0x4000u) << "only the container bit";

    EXPECT_EQ(sm_prop_set_int(screen_id, PR_BG_COLOR_NUM, 0x300), 0);
    // The mask 0x8700 picks the background part, so the foreground in the same word plays no role.
    EXPECT_EQ(screen->default_attr & 0x8700u, 0x300u);
    EXPECT_EQ(sm_prop_set_int(screen_id, PR_BORDER_FG_COLOR_NUM, 0x82), 0);
    EXPECT_EQ(screen->border_attr & 0x87u, 0x82u);
    // The number 0x82 is the bright bit 0x80 with colour 2, and the border's name is made from it
    // just as for a widget.
    EXPECT_STREQ(sm_prop_get_str(screen_id, PR_BORDER_FG_COLOR_NAME), "Brightgreen");
}

// A colour edit given to a display text or box shows at once: the screen's colours are
// recomputed (a scheme colour without a colour map is the unresolved one).
TEST_F(PropertyHandlers, AColourTypeChangeRecoloursTheScreen)
{
    struct Case {
        const char *what;
        int id;
        // Points straight at the object's attribute, because a display text and a box are
        // different types and the loop needs one way to reach both.
        unsigned *attr;
    };
    const Case cases[] = {
        {"a display text", id_of(label), &label->attr},
        {"a box", id_of(box), &box->attr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        *c.attr = 0x0007;
        EXPECT_EQ(sm_prop_set_int(c.id, PR_FG_COLOR_TYPE, 2), 0);
        // Only the low byte is compared, as the foreground type was set. The loop starts from 7,
        // so an attribute that was not recomputed would show.
        EXPECT_EQ(*c.attr & 0xffu, SM_COLOUR_UNRESOLVED & 0xffu);
        // Removes the colour edit again, so the first object does not influence the recolouring
        // done for the second.
        EXPECT_EQ(sm_prop_set_int(c.id, PR_FG_COLOR_TYPE, 0), 0);
    }
}

TEST_F(PropertyHandlers, DisplayTexts)
{
    int id = id_of(label);
    // Properties count rows and columns from 1, the object from 0, so row 0 and column 10 read as
    // 1 and 11.
    EXPECT_EQ(sm_prop_get_int(id, PR_START_ROW), 1);
    EXPECT_EQ(sm_prop_get_int(id, PR_START_COLUMN), 11);
    EXPECT_EQ(sm_prop_get_int(id, PR_LENGTH), 6);
    EXPECT_EQ(sm_prop_get_int(id, PR_WIDGET_TYPE), PV_STATIC_LABEL);
    // Column 36 is 35 counted from 0, and 35 + 6 characters gives 41, one more than the screen's
    // 40 columns. Column 0 fails differently, as it is below the first one.
    EXPECT_EQ(sm_prop_set_int(id, PR_START_COLUMN, 36), PR_E_BEYOND_SCREEN);
    EXPECT_EQ(label->col, 10) << "left in place";
    EXPECT_EQ(sm_prop_set_int(id, PR_START_COLUMN, 0), PR_E_RANGE);
    EXPECT_EQ(sm_prop_set_int(id, PR_START_ROW, 4), 0);
    EXPECT_EQ(label->row, 3);
    // A move and a length go through the screen manager's own display-text operations.
    {
        // Static, so that the two callbacks can reach it without capturing anything. It is cleared
        // first because a static keeps its content if the test runs again.
        static std::vector<std::string> calls;
        calls.clear();
        PropertyManagerSlots slots = property_manager_slots_install(PropertyManagerSlots{});
        PropertyManagerSlots recording = slots;
        // Stands in for the real move and writes the position itself, since the handler leaves
        // that to the slot.
        recording.label_move = [](SmLabel *l, int row, int column) {
            calls.push_back("move " + std::to_string(row) + "," + std::to_string(column));
            l->row = static_cast<unsigned char>(row);
            l->col = static_cast<unsigned char>(column);
        };
        // Notes the call but leaves the length alone. The handler compares the length afterwards
        // and reports the missing change as a memory failure.
        recording.label_set_length = [](SmLabel *, int length) { calls.push_back("length " + std::to_string(length)); };
        property_manager_slots_install(recording);
        EXPECT_EQ(sm_prop_set_int(id, PR_START_COLUMN, 5), 0);
        EXPECT_EQ(sm_prop_set_int(id, PR_LENGTH, 9), PR_E_MALLOC) << "the recording kept the length";
        property_manager_slots_install(slots);
        // Setting the column passes on the current row as well: row 3 is left from the step above,
        // and column 5 becomes 4.
        EXPECT_EQ(calls, (std::vector<std::string>{"move 3,4", "length 9"}));
    }

    // With size-to-contents off the field stays 6 wide: a longer text is cut to "A much" and "Abc"
    // is filled up with three blanks.
    EXPECT_EQ(sm_prop_set_str(id, PR_LABEL, "A much longer text"), 0);
    EXPECT_STREQ(sm_prop_get_str(id, PR_LABEL), "A much") << "keeps its length";
    EXPECT_EQ(sm_prop_set_str(id, PR_LABEL, "Abc"), 0);
    EXPECT_STREQ(sm_prop_get_str(id, PR_LABEL), "Abc   ");

    // Turning this on shrinks the text at once, from "Abc" and three blanks to 3. From then on the
    // length follows each new text, so "Grown text" makes it 10.
    EXPECT_EQ(sm_prop_set_int(id, PR_SIZE_TO_CONTENTS, 1), 0);
    EXPECT_EQ(sm_prop_get_int(id, PR_LENGTH), 3) << "trailing blanks trimmed";
    EXPECT_EQ(sm_prop_set_str(id, PR_LABEL, "Grown text"), 0);
    EXPECT_EQ(sm_prop_get_int(id, PR_LENGTH), 10);
    // An explicit length wins over the automatic one: it switches that off and cuts the text to
    // four characters.
    EXPECT_EQ(sm_prop_set_int(id, PR_LENGTH, 4), 0);
    EXPECT_EQ(sm_prop_get_int(id, PR_SIZE_TO_CONTENTS), 0) << "a set length ends size-to-contents";
    EXPECT_STREQ(sm_prop_get_str(id, PR_LABEL), "Grow");

    EXPECT_EQ(sm_prop_set_str(id, PR_NAME, "heading"), 0);
    EXPECT_STREQ(sm_prop_get_str(id, PR_NAME), "heading");
    // Names are shared between display texts and widgets of a screen, so one already in use is
    // refused. The last check shows that neither refusal touched the old name.
    EXPECT_EQ(sm_prop_set_str(id, PR_NAME, "amount"), PR_E_PROP_VAL) << "a widget has the name";
    EXPECT_EQ(sm_prop_set_str(id, PR_NAME, "two words"), PR_E_PROP_VAL);
    EXPECT_STREQ(sm_prop_get_str(id, PR_NAME), "heading");
}

TEST_F(PropertyHandlers, GroupsTabStopsAndSelections)
{
    int id = id_of(pay);
    EXPECT_EQ(sm_prop_get_int(id, PR_WIDGET_TYPE), PV_GROUP);
    // A group with exactly one selection always counts 1, whether or not a button has been
    // selected yet.
    EXPECT_EQ(sm_prop_get_int(id, PR_NUM_OCCURRENCES), 1);
    EXPECT_EQ(sm_prop_set_str(id, PR_NAME, "ok"), PR_E_PROP_VAL);
    EXPECT_STREQ(sm_prop_get_str(id, PR_NAME), "pay");

    EXPECT_EQ(sm_prop_set_str(id, PR_NEXT_TAB_STOP, "amount"), 0);
    EXPECT_EQ(sm_prop_set_str(id, PR_ALT_NEXT_TAB_STOP, "ok"), 0);
    // Both targets share edit 4, with the primary first and a bar between them. Clearing the
    // primary therefore moves "ok" to the front and leaves the alternate empty.
    EXPECT_STREQ(edit_text_raw(pay->head.ext, 4), "amount|ok");
    EXPECT_STREQ(sm_prop_get_str(id, PR_ALT_NEXT_TAB_STOP), "ok");
    EXPECT_EQ(sm_prop_set_str(id, PR_NEXT_TAB_STOP, ""), 0);
    EXPECT_STREQ(edit_text_raw(pay->head.ext, 4), "ok") << "the alternate becomes the primary";
    EXPECT_STREQ(sm_prop_get_str(id, PR_ALT_NEXT_TAB_STOP), "");

    EXPECT_EQ(sm_prop_get_int(id, PR_NUM_OF_SELECTIONS), PV_1);
    EXPECT_EQ(sm_prop_set_int(id, PR_NUM_OF_SELECTIONS, PV_ANY), PR_E_PROP_VAL) << "radio buttons";
    // Cleared first, so that finding the flag set below can only come from the property call.
    screen->flags &= ~static_cast<std::uint32_t>(SCR_REDRAW_ALL);
    // Zero or one is still possible for radio buttons, whereas any number was refused just above.
    EXPECT_EQ(sm_prop_set_int(id, PR_NUM_OF_SELECTIONS, PV_0_OR_1), 0);
    EXPECT_EQ(pay->flags & 0x11, 0x11);
    EXPECT_TRUE(screen->flags & SCR_REDRAW_ALL) << "the screen's tables were computed again";
    // A group that may hold other than one selection counts what is selected.
    EXPECT_EQ(sm_prop_get_int(id, PR_NUM_OCCURRENCES), 0);
    // Selects the second member, radio2, so the count goes from 0 to 1.
    ASSERT_EQ(sm_select("pay", 2), 0);
    EXPECT_EQ(sm_prop_get_int(id, PR_NUM_OCCURRENCES), 1);
    EXPECT_EQ(sm_prop_set_int(id, PR_NUM_OF_SELECTIONS, 7), PR_E_PROP_VAL);

    EXPECT_EQ(sm_prop_set_int(id, PR_AUTOTAB, 1), 0);
    EXPECT_EQ(pay->flags & GP_AUTOTAB_BIT, GP_AUTOTAB_BIT);
    // Members are counted from 1 in the order they were added in SetUp. With two members, item 3
    // is an error and pr_num_items gives 2.
    EXPECT_EQ(sm_prop_get_m_int(id, PR_MEMBER, 2), id_of(radio2));
    EXPECT_EQ(sm_prop_get_m_int(id, PR_MEMBER, 3), PR_E_PROP_ITEM);
    EXPECT_EQ(pr_num_items(0, id, 0, PR_MEMBER), 2);
}

TEST_F(PropertyHandlers, CTypes)
{
    int group_id = id_of(pay), amount_id = id_of(amount);
    // With no C type edit the widget reports the default, and setting the default again below
    // removes edit 16 instead of storing it.
    EXPECT_EQ(sm_prop_get_int(amount_id, PR_C_TYPE), PV_DEFAULT);
    EXPECT_EQ(sm_prop_set_int(amount_id, PR_C_TYPE, 3), 0);
    // This type has neither precision nor sign, so both answer the property error rather than 0.
    EXPECT_EQ(sm_prop_get_int(amount_id, PR_PRECISION), PR_E_PROP);
    EXPECT_EQ(sm_prop_get_int(amount_id, PR_SIGN), PR_E_PROP);
    EXPECT_EQ(sm_prop_set_int(group_id, PR_C_TYPE, 7), 0);
    // 16 is refused and 4 is taken. Setting the precision must leave the type as it was, which the
    // read of 7 checks.
    EXPECT_EQ(sm_prop_set_int(group_id, PR_PRECISION, 16), PR_E_RANGE);
    EXPECT_EQ(sm_prop_set_int(group_id, PR_PRECISION, 4), 0);
    EXPECT_EQ(sm_prop_get_int(group_id, PR_PRECISION), 4);
    EXPECT_EQ(sm_prop_get_int(group_id, PR_C_TYPE), 7);
    EXPECT_EQ(sm_prop_set_int(amount_id, PR_C_TYPE, 10), 0);
    // Precision is also limited by the widget: amount is 6 long, so 5 is the most. The group has
    // no length of its own to limit it.
    EXPECT_EQ(sm_prop_set_int(amount_id, PR_PRECISION, 6), PR_E_RANGE) << "data length 6 - 1";
    EXPECT_EQ(sm_prop_set_int(amount_id, PR_C_TYPE, PV_DEFAULT), 0);
    EXPECT_EQ(edit_find_raw(amount->head.ext, 16), nullptr);
    // Codes the type's four bits cannot hold are refused, not stored as another type.
    for (int code : {0, -3, 14, 19, 99}) {
        // Cut to four bits, 19 and 99 would both become 3 and -3 would become 13, which are other
        // valid types. The read after each refusal shows that 7 was not overwritten.
        EXPECT_EQ(sm_prop_set_int(group_id, PR_C_TYPE, code), PR_E_RANGE) << code;
        EXPECT_EQ(sm_prop_get_int(group_id, PR_C_TYPE), 7) << code;
    }
    // 13 is the highest type accepted, the direct neighbour of the refused 14.
    EXPECT_EQ(sm_prop_set_int(group_id, PR_C_TYPE, 13), 0);
    EXPECT_EQ(sm_prop_get_int(group_id, PR_C_TYPE), 13);
}

TEST_F(PropertyHandlers, OptionMenuItems)
{
    int id = id_of(size);
    // The widget is an option menu but has no source edit yet. That is a different error from the
    // one at the end, where the widget is not a menu at all.
    EXPECT_EQ(sm_prop_get_int(id, PR_DROP_DOWN_SIZE), PR_E_ERROR) << "no list source";
    const unsigned char source[] = {2, 5, 0};
    // The source edit and the items are written directly into the chain, so the readers can be
    // checked before any setter is used.
    edit_put(size, 87, -1, 0, source, 3);
    for (const char *item : {"small", "medium", "large"})
        edit_put(size, 26, -1, 99, item, 0);
    // Items count from 1 in the order they were added, so 3 is the last, and both 0 and 4 are
    // outside.
    EXPECT_STREQ(sm_prop_get_m_str(id, PR_DROP_DOWN_DATA, 3), "large");
    EXPECT_EQ(sm_prop_get_m_int(id, PR_DROP_DOWN_DATA, 4), PR_E_PROP_ITEM);
    EXPECT_EQ(sm_prop_get_m_int(id, PR_DROP_DOWN_DATA, 0), PR_E_PROP_ITEM);
    // A blank text empties the item but keeps its place, so "large" is still number 3 and does not
    // move up.
    EXPECT_EQ(sm_prop_set_m_str(id, PR_DROP_DOWN_DATA, 2, "    "), 0);
    EXPECT_STREQ(sm_prop_get_m_str(id, PR_DROP_DOWN_DATA, 2), "") << "an empty item";
    EXPECT_STREQ(sm_prop_get_m_str(id, PR_DROP_DOWN_DATA, 3), "large");
    EXPECT_EQ(sm_prop_get_int(id, PR_DROP_DOWN_SOURCE), PV_CONSTANT_DATA);
    // With constant data there is nothing to fill and no screen to fill it from, so these two
    // properties do not apply.
    EXPECT_EQ(sm_prop_get_int(id, PR_DROP_DOWN_INIT), PR_E_PROP);
    EXPECT_EQ(sm_prop_get_str(id, PR_DROP_DOWN_SCREEN), nullptr);
    EXPECT_EQ(sm_prop_get_int(id, PR_DROP_DOWN_SIZE), 5);
    EXPECT_EQ(sm_prop_set_int(id, PR_DROP_DOWN_SIZE, 256), PR_E_RANGE);

    // Changing the source throws away what belonged to the old one and starts the new one with
    // filling at popup. The size belongs to the menu itself and survives, as checked below.
    EXPECT_EQ(sm_prop_set_int(id, PR_DROP_DOWN_SOURCE, PV_EXTERNAL_SCREEN), 0);
    EXPECT_EQ(edit_count(size->head.ext, 26, -1), 0) << "the constant items go";
    EXPECT_EQ(sm_prop_get_int(id, PR_DROP_DOWN_INIT), PV_FILL_AT_POPUP);
    EXPECT_EQ(sm_prop_set_str(id, PR_DROP_DOWN_SCREEN, "sizes"), 0);
    EXPECT_STREQ(sm_prop_get_str(id, PR_DROP_DOWN_SCREEN), "sizes");
    EXPECT_EQ(sm_prop_set_int(id, PR_DROP_DOWN_INIT, PV_FILL_AT_INIT), 0);
    EXPECT_EQ(sm_prop_get_int(id, PR_DROP_DOWN_SIZE), 5) << "size kept";
    EXPECT_EQ(sm_prop_set_int(id, PR_DROP_DOWN_INIT, 4), PR_E_PROP_VAL);
    // Amount is a text widget, so the property does not exist for it.
    EXPECT_EQ(sm_prop_get_int(id_of(amount), PR_DROP_DOWN_SIZE), PR_E_PROP) << "not a menu";
}

TEST_F(PropertyHandlers, WidgetTypesIdsAndCards)
{
    EXPECT_EQ(sm_prop_get_int(id_of(ok), PR_WIDGET_TYPE), WT_PUSH_BUTTON);
    // The flags alone decide what an area is: the same object reads as a grid frame or as a box.
    // SetUp builds a new box for each test, so nothing has to be put back.
    box->flags = AREA_GRID;
    EXPECT_EQ(sm_prop_get_int(id_of(box), PR_WIDGET_TYPE), PV_GRID_FRAME);
    box->flags = AREA_BOX;
    EXPECT_EQ(sm_prop_get_int(id_of(box), PR_WIDGET_TYPE), PV_BOX);
    int element = sm_prop_id_element(screen_id, "amount");
    // PR_ID must give back the id the caller used. Answering with the widget's plain id would
    // silently drop the element flavour.
    EXPECT_EQ(sm_prop_get_int(element, PR_ID), element) << "the element id stays one";
    EXPECT_EQ(sm_prop_get_int(id_of(amount), PR_CARD), 0);
    // An id that resolves is not enough: the object must be a card, and a push button is not one.
    EXPECT_EQ(sm_prop_set_int(id_of(amount), PR_CARD, id_of(ok)), PR_E_OBJ_TYPE);
}

} // namespace

// Follows one menu bar through being installed, refused, installed again and removed. It uses the
// real menu manager, so the hook has to be set before the bar is created and is taken away last.
TEST_F(PropertyHandlers, AScreensMenuNameInstallsItsBarAndItsScriptMustLoad)
{
    // Without a menu manager neither can be done and the old script name stays.
    EXPECT_EQ(sm_prop_set_str(screen_id, PR_MENU_NAME, "orders_bar"), PR_E_PROP_VAL);
    EXPECT_EQ(sm_prop_set_str(screen_id, PR_MENU_SCRIPT_FILE, "nowhere"), PR_E_PROP_VAL);
    EXPECT_STREQ(sm_prop_get_str(screen_id, PR_MENU_SCRIPT_FILE), "");
    sm_menu_hook_set(sm_menu_manager);
    ASSERT_EQ(sm_menu_create(MNL_APPLIC, "menus", "orders_bar"), MNERR_OK);
    EXPECT_EQ(sm_prop_set_str(screen_id, PR_MENU_NAME, "orders_bar"), 0);
    // The bar was found in an application menu although the screen has no script of its own, so
    // there is no script name to give. Null can also mean failure, which is why the error is
    // checked next.
    EXPECT_EQ(sm_inst_script(MNS_SCREEN), nullptr); // installed without a script name
    EXPECT_EQ(sm_menu_bar_error(), MNERR_OK);
    EXPECT_EQ(sm_prop_set_str(screen_id, PR_MENU_NAME, "missing_bar"), PR_E_PROP_VAL);
    // Puts the bar up again, so that the following call with an empty name has something to
    // remove.
    EXPECT_EQ(sm_prop_set_str(screen_id, PR_MENU_NAME, "orders_bar"), 0);
    EXPECT_EQ(sm_prop_set_str(screen_id, PR_MENU_NAME, ""), 0);
    // Called only for the error it leaves behind, so its result is not used.
    sm_inst_script(MNS_SCREEN);
    EXPECT_EQ(sm_menu_bar_error(), MNERR_DATA); // the bar is gone
    EXPECT_EQ(sm_prop_set_str(screen_id, PR_MENU_SCRIPT_FILE, "nowhere"), PR_E_PROP_VAL);
    EXPECT_STREQ(sm_prop_get_str(screen_id, PR_MENU_SCRIPT_FILE), "");
    // The application's menus are let go while the manager is still hooked up.
    sm_mnscript_unload(MNL_APPLIC, nullptr);
    sm_menu_hook_set(nullptr);
}

TEST_F(PropertyHandlers, AScreensMenuScriptIsLoadedForItAndLetGoWhenCleared)
{
    // Holds the script file on disk and must live until the last load in this test.
    test_support::TempDir dir;
    SmMenuScript script{};
    std::string error;
    // Builds a script with one bar and one item in memory. The item count of 1 is what later tells
    // a loaded script from a missing one, which gives -1.
    ASSERT_EQ(mn_source_build("menu bar title=\"Orders\"\n  item action name=go label=\"Go\"\n", &script, &error), 0)
        << error;
    std::string path = dir.file("orders.mnu");
    test_support::write_file(path, test_support::written_bytes([&](KFILE *out) { return mn_file_write(out, &script); }));
    // The list is moved on before the menu is freed, because the link to the next one is inside
    // it.
    while (SmMenu *menu = script.menus) {
        script.menus = menu->next;
        mn_menu_free_plain(menu);
    }
    // Starts from an empty manager, so that only the scripts loaded below can answer.
    mn_manager_reset();
    sm_menu_hook_set(sm_menu_manager);

    ASSERT_EQ(sm_prop_set_str(screen_id, PR_MENU_SCRIPT_FILE, path.c_str()), 0);
    EXPECT_STREQ(sm_prop_get_str(screen_id, PR_MENU_SCRIPT_FILE), path.c_str());
    EXPECT_EQ(sm_menu_get_int(MNL_SCREEN, path.c_str(), "bar", MN_NUM_ITEMS), 1);
    EXPECT_EQ(sm_prop_set_str(screen_id, PR_MENU_NAME, "bar"), 0);
    // The bar is looked up by name alone and found in the script the screen has just loaded, so
    // this time there is a script name to report.
    EXPECT_STREQ(sm_inst_script(MNS_SCREEN), path.c_str()) << "the bar comes from the screen's script";

    // Cleared while another screen, with the same script of its own, is current: only the
    // addressed screen lets its script go.
    SmScreen *other = screen_new("other", 5, 20);
    // Screen scripts belong to whichever screen is current. With other as the current one, the
    // load below gives it a copy of its own under the same path.
    sm_cur_screen = other;
    ASSERT_EQ(sm_mnscript_load(MNL_SCREEN, path.c_str()), MNERR_OK);
    EXPECT_EQ(sm_prop_set_str(screen_id, PR_MENU_SCRIPT_FILE, ""), 0);
    // To unload for the addressed screen the handler may have to make it current for a moment, and
    // it must undo that.
    EXPECT_EQ(sm_cur_screen, other) << "the current screen comes back";
    EXPECT_EQ(sm_menu_get_int(MNL_SCREEN, path.c_str(), "bar", MN_NUM_ITEMS), 1) << "the other keeps its own";
    EXPECT_EQ(sm_mnscript_unload(MNL_SCREEN, path.c_str()), MNERR_OK);
    // Back to the first screen, since the last query asks about the current screen's scripts.
    sm_cur_screen = screen;
    EXPECT_STREQ(sm_prop_get_str(screen_id, PR_MENU_SCRIPT_FILE), "");
    EXPECT_EQ(sm_menu_get_int(MNL_SCREEN, path.c_str(), "bar", MN_NUM_ITEMS), -1) << "the old script is unloaded";

    sm_menu_remove(MNS_SCREEN);
    // Both screens go while the menu manager still hears of it, so it frees what they hold.
    screen_free(other);
    screen_free(screen);
    // The fixture needs a live screen, as TearDown frees whatever the member points at. The old
    // screen_id no longer belongs to it and is not used again.
    screen = sm_cur_screen = sm_top_window = sm_base_form = screen_new("orders", 10, 40);
    mn_manager_reset();
    sm_menu_hook_set(nullptr);
}

// Sets the recorded mouse event directly and reads the four properties that describe it. Field 2
// is the second element of amount, which covers fields 1 to 3, so the name is "amount" and the
// occurrence 2. The screen has seven elements, so field 8 still names the form but no field.
TEST_F(PropertyHandlers, MousePropertiesDescribeTheLastMouseEvent)
{
    struct Case {
        SmScreen *screen;
        int field;
        const char *form, *name;
        int answered_field, occurrence;
    } cases[] = {
        {nullptr, -1, "", "", 0, 0},
        {screen, 2, "orders", "amount", 2, 2},
        {screen, 4, "orders", "ok", 4, 1},
        {screen, 8, "orders", "", 0, 0}, // beyond the last element
        {screen, -1, "orders", "", 0, 0},
    };
    for (const Case &c : cases) {
        // Each row starts from a clean state, so nothing is left over from the row before.
        sm_mouse_state_reset();
        sm_mouse.screen = c.screen;
        sm_mouse.field = c.field;
        EXPECT_STREQ(sm_prop_get_str(app, PR_MOUSE_FORM_NAME), c.form) << c.field;
        EXPECT_STREQ(sm_prop_get_str(app, PR_MOUSE_FIELD_NAME), c.name) << c.field;
        EXPECT_EQ(sm_prop_get_int(app, PR_MOUSE_FIELD), c.answered_field) << c.field;
        EXPECT_EQ(sm_prop_get_int(app, PR_MOUSE_FIELD_OCC), c.occurrence) << c.field;
    }
    // The event can only be read through the property. The test itself has to write to sm_mouse.
    EXPECT_EQ(sm_prop_set_int(app, PR_MOUSE_FIELD, 3), PR_E_NO_SET);
    sm_mouse_state_reset();
}

TEST_F(PropertyHandlers, ScreenWindowFlagsReadBackAsSet)
{
    struct Case {
        int prop;
        std::uint32_t flag;   // in the screen's flags
        unsigned char style;  // or in its style byte
        // True where the flag says the opposite of the property, such as "no title bar". Turning
        // that property on must clear the flag.
        bool inverted;
    } cases[] = {
        {PR_DIALOG, SCR_DIALOG, 0, false},      {PR_SIBLING, SCR_SIBLING, 0, false},
        {PR_HIDDEN, SCR_HIDDEN, 0, false},      {PR_TITLE_BAR, SCR_NO_TITLE_BAR, 0, true},
        {PR_RESIZEABLE, SCR_NOT_RESIZEABLE, 0, true}, {PR_SYSTEM_MENU, 0, 0x10, false},
        {PR_BORDER, 0, 0x80, false},
    };
    for (const Case &c : cases) {
        // The order matters: 1 sets, 0 clears again, and 7 shows that other values count as on and
        // read back as 1. Each property is therefore left switched on.
        for (int value : {1, 0, 7}) {
            ASSERT_EQ(sm_prop_set_int(screen_id, c.prop, value), 0) << c.prop;
            bool on = value != 0;
            EXPECT_EQ(sm_prop_get_int(screen_id, c.prop), on ? 1 : 0) << c.prop;
            // A row has either a flag or a style bit. A zero flag sends the check to the style
            // byte, where no bit is inverted.
            if (c.flag)
                EXPECT_EQ((screen->flags & c.flag) != 0, on != c.inverted) << c.prop;
            else
                EXPECT_EQ((screen->style & c.style) != 0, on) << c.prop;
        }
    }
    // Still set because the loop ended with hidden switched on.
    EXPECT_EQ(screen->default_attr & 0x8u, 0x8u) << "hidden is the default attribute's bit";
}

TEST_F(PropertyHandlers, TheCurrentComponentSystemIsARegisteredOne)
{
    // An empty table is enough, as only the registration is tested. Static keeps its address valid
    // after it has been registered.
    static const ObjectServiceOps com_ops{};
    sm_obj_systems_reset();
    EXPECT_EQ(sm_prop_get_int(app, PR_CURRENT_COMPONENT_SYSTEM), 0) << "none at start";
    // Number 0 stands for no system, so it cannot be registered. A successful call returns the
    // number itself.
    EXPECT_EQ(sm_obj_register_service(0, &com_ops), -1);
    EXPECT_EQ(sm_obj_register_service(2, &com_ops), 2);
    // The rows run in order: the first makes 2 current, and the refused values after it must leave
    // it so. Number 1 lies below the highest registered one but is still refused, so being in
    // range is not enough.
    struct Case {
        int value, answer, current;
    } cases[] = {
        {2, 0, 2}, {0, PR_E_RANGE, 2}, {1, PR_E_RANGE, 2} /* never registered */,
        {3, PR_E_RANGE, 2} /* above the count */, {-1, PR_E_RANGE, 2},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(sm_prop_set_int(app, PR_CURRENT_COMPONENT_SYSTEM, c.value), c.answer) << c.value;
        EXPECT_EQ(sm_prop_get_int(app, PR_CURRENT_COMPONENT_SYSTEM), c.current) << c.value;
    }
    // The property and the component layer share one value, so what was set through the property
    // is seen here as well.
    EXPECT_EQ(sm_obj_current_system(), 2);
    // The registry is process-wide, so the entry made here is removed for the tests that follow.
    sm_obj_systems_reset();
}

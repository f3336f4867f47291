// Option menus end to end: screens written from sources and opened by name, keys played through
// the key device, then the field values, the item lists, the drop-down window on the display
// and the option-menu properties.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "display_support.h"
#include "manager/input/input_loop.h"
#include "manager/widgets/option_menu.h"
#include "manager/term/sm_keys.h"
#include "property/core/pr_shared.h"
#include "screen/objects/ext_chain.h"
#include "screen/screenfile/screen_source.h"
#include "screen/objects/edit_list.h"
#include "manager/display/sm_display.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_fset.h"
#include "vnt/sm_menu.h"
#include "vnt/pi_hooks.h"
#include "vnt/sm_field.h"
#include "vnt/sm_input.h"
#include "vnt/sm_install.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_motion.h"
#include "vnt/sm_options.h"
#include "vnt/sm_rules.h"
#include "vnt/sm_prop.h"
#include "vnt/sm_prop_id.h"

namespace {

using display_test::DisplayFixture;

std::deque<int> &queued_keys()
{
    static std::deque<int> keys;
    return keys;
}

// Called with each key before it is handed out (the display is up to date then).
std::function<void(int)> &on_key()
{
    static std::function<void(int)> action;
    return action;
}

int play_keys(int)
{
    if (queued_keys().empty())
        return 0;
    int key = queued_keys().front();
    queued_keys().pop_front();
    if (on_key())
        on_key()(key);
    return key;
}

void queue(std::initializer_list<int> keys)
{
    for (int key : keys)
        queued_keys().push_back(key);
}

// Field 1: fixed items; 2: plain; 3: items from the screen "colours" when first needed;
// 4: a combo box with fixed items; 5: twelve fixed items showing 8 lines; 6: no autotab.
const char kForm[] = R"(
screen height=10 width=40 numflds=6 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=1 start_column=10 length=6 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=8 hidden=0
  edit name "shade"
  edit edit26 "Red"
  edit edit26 "Green"
  edit edit26 "Blue"
  edit edit87 raw "\x02\x00"
field 2 start_row=2 start_column=10 length=6 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "note"
field 3 start_row=3 start_column=10 length=8 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=8 hidden=0
  edit name "paint"
  edit edit87 raw "\x01\x00colours"
field 4 start_row=4 start_column=10 length=6 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=12 hidden=0
  edit name "combo"
  edit edit26 "One"
  edit edit26 "Two"
  edit edit87 raw "\x02\x00"
field 5 start_row=5 start_column=10 length=4 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=8 hidden=0
  edit name "number"
  edit edit26 "n01"
  edit edit26 "n02"
  edit edit26 "n03"
  edit edit26 "n04"
  edit edit26 "n05"
  edit edit26 "n06"
  edit edit26 "n07"
  edit edit26 "n08"
  edit edit26 "n09"
  edit edit26 "n10"
  edit edit26 "n11"
  edit edit26 "n12"
  edit edit87 raw "\x02\x08"
field 6 start_row=6 start_column=10 length=6 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00200000 widget_type=8 hidden=0
  edit name "sticky"
  edit edit26 "Yes"
  edit edit26 "No"
  edit edit87 raw "\x02\x00"
)";

// The source screen of field 3: its three fields in cursor order are the items.
const char kColours[] = R"(
screen height=4 width=20 numflds=3 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
  edit entry_function "note_fill"
field 1 start_row=0 start_column=0 length=8 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "c1"
field 2 start_row=1 start_column=0 length=8 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "c2"
field 3 start_row=2 start_column=0 length=8 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "c3"
)";

const char kEmpty[] = R"(
screen height=4 width=20 numflds=0 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
)";

std::vector<int> &ids_seen()
{
    static std::vector<int> ids;
    return ids;
}

int &suppressed_seen()
{
    static int seen = -1;
    return seen;
}

// The source screen's entry function fills its fields and notes which list it fills.
int note_fill(const char *, int flags)
{
    if (flags & K_ENTRY) {
        ids_seen().push_back(sm_optmnu_id());
        suppressed_seen() = sm_display_suppressed();
        sm_putfield(1, "Ochre");
        sm_putfield(2, "Umber");
        sm_putfield(3, "Teal");
    }
    return 0;
}

class OptionMenus : public DisplayFixture {
protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        sm_keys_forget();
        sm_input_state_reset();
        queued_keys().clear();
        ids_seen().clear();
        sm_key_device(play_keys);
        pr_props_reset();
        ASSERT_EQ(pr_builtin_install(), 0);
        FuncEntry entries[] = {{"note_fill", SM_FUNC(note_fill), SM_LANG_C, 0, 0, 0}};
        int count = 1;
        sm_install(SM_LIST_SCREEN, entries, &count);
        add("colours", kColours);
        add("nothing", kEmpty);
    }
    void TearDown() override
    {
        sm_key_device(nullptr);
        queued_keys().clear();
        on_key() = nullptr;
        sm_input_state_reset();
        sm_keys_forget();
        DisplayFixture::TearDown();
    }

    void add(const char *name, const char *source)
    {
        SmScreen *screen = nullptr;
        std::string error;
        ASSERT_EQ(screen_source_build(source, &screen, &error), 0) << error;
        register_screen(name, screen);
    }
    void open_form()
    {
        add("form", kForm);
        ASSERT_EQ(sm_r_form("form"), 0);
        ASSERT_NE(sm_cur_screen, nullptr);
    }
    static std::string field(int field_no)
    {
        char buffer[300];
        sm_getfield(buffer, field_no);
        return buffer;
    }
    static int widget_id(int field_no) { return sm_prop_id_widget_num(PR_CURSCREEN, field_no); }
    static SmWidget *widget(int field_no) { return sm_cur_screen->elements[field_no - 1]->widget; }
    static std::vector<std::string> items(int field_no)
    {
        std::vector<std::string> out;
        if (OptionList *list = sm_optmnu_build_list(widget(field_no), 0))
            for (int i = 0; i < list->count; i++)
                out.emplace_back(list->items[i]);
        return out;
    }
    // Plays the keys on a field and answers the key sm_input hands back.
    static int play(int field_no, std::initializer_list<int> keys)
    {
        EXPECT_EQ(sm_gofield(field_no), 0);
        queue(keys);
        return sm_input(0);
    }
};

using Names = std::vector<std::string>;

TEST_F(OptionMenus, ListsComeFromFixedItemsAnotherScreenOrTheFieldsOwnOccurrences)
{
    open_form();
    EXPECT_EQ(items(1), (Names{"Red", "Green", "Blue"}));
    EXPECT_EQ(items(3), (Names{"Ochre", "Umber", "Teal"}));
    EXPECT_EQ(items(4), (Names{"One", "Two"}));
    // The source screen was opened for the fill and closed again.
    EXPECT_EQ(stack_names(), (Names{"form"}));
    EXPECT_EQ(items(2), Names{}); // a plain field has no list
    EXPECT_TRUE(sm_optmnu_has_no_source(widget(1)) == false);
}

TEST_F(OptionMenus, DuringAFillTheSourceScreenSeesTheOptionMenusId)
{
    open_form();
    items(3);
    ASSERT_EQ(ids_seen().size(), 1u);
    EXPECT_GT(ids_seen()[0], 0);
    EXPECT_EQ(ids_seen()[0], widget_id(3));
    EXPECT_EQ(sm_optmnu_id(), 0); // outside a fill
}

TEST_F(OptionMenus, AnEmptySourceScreenGivesOneEmptyItemAndAMissingOneNoList)
{
    open_form();
    ASSERT_EQ(sm_prop_set_str(widget_id(3), PR_DROP_DOWN_SCREEN, "nothing"), 0);
    EXPECT_EQ(items(3), Names{""});
    ASSERT_EQ(sm_prop_set_str(widget_id(3), PR_DROP_DOWN_SCREEN, "no_such_screen"), 0);
    EXPECT_EQ(sm_optmnu_build_list(widget(3), 0), nullptr);
    EXPECT_EQ(stack_names(), (Names{"form"}));
}

int list_driver(int request, long argument, void *);

// The source screen is opened without display under a window system or a preview; only a
// window system's user outside a preview hears that it is missing.
TEST_F(OptionMenus, TheSourceScreenIsShownAndItsFailureToldByTheRules)
{
    open_form();
    static std::vector<std::string> told;
    auto before = sm_set_msg_hook(+[](const char *text, int number) {
        told.push_back(text ? text : sm_msg_get(number));
        return 1;
    });
    const struct Case {
        bool window_system;
        int preview;
        int suppressed;
        bool told;
    } cases[] = {{false, 0, 0, false}, {true, 0, 1, true}, {false, 0x4, 1, false}, {true, 0x8, 1, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.window_system) + "/" + std::to_string(c.preview));
        if (c.window_system)
            pi_set_control_hook(list_driver);
        rw_preview_mode = c.preview;
        suppressed_seen() = -1;
        told.clear();
        ASSERT_EQ(sm_prop_set_str(widget_id(3), PR_DROP_DOWN_SCREEN, "colours"), 0);
        EXPECT_EQ(items(3), (Names{"Ochre", "Umber", "Teal"}));
        EXPECT_EQ(suppressed_seen(), c.suppressed);
        EXPECT_EQ(sm_display_suppressed(), 0);
        ASSERT_EQ(sm_prop_set_str(widget_id(3), PR_DROP_DOWN_SCREEN, "no_such_screen"), 0);
        EXPECT_EQ(sm_optmnu_build_list(widget(3), 0), nullptr);
        EXPECT_EQ(!told.empty(), c.told);
        rw_preview_mode = 0;
        pi_set_control_hook(nullptr);
    }
    sm_set_msg_hook(before);
}

TEST_F(OptionMenus, ArrowsStepThroughTheItemsAndWrapAtBothEnds)
{
    open_form();
    struct Case {
        const char *start;
        std::initializer_list<int> keys;
        const char *end;
    } cases[] = {
        {"Green", {DARR}, "Blue"},
        {"Blue", {DARR}, "Red"},    // from the last item to the first
        {"Red", {UARR}, "Blue"},    // from the first to the last
        {"Mauve", {DARR}, "Red"},   // no match: DARR from nothing lands on item 1
        {"Mauve", {UARR}, "Blue"},  // no match: item 1 is taken, UARR wraps
        {"Red", {'b'}, "Blue"},     // type-ahead
        {"Red", {'g', 'r'}, "Red"}, // "r" after Green finds Red again
    };
    for (const Case &c : cases) {
        sm_putfield(1, c.start);
        std::vector<int> keys(c.keys);
        keys.push_back(EXIT);
        EXPECT_EQ(sm_gofield(1), 0);
        for (int key : keys)
            queue({key});
        EXPECT_EQ(sm_input(0), EXIT);
        EXPECT_EQ(field(1), c.end) << c.start;
    }
}

TEST_F(OptionMenus, PageKeysMoveByTheShownLinesLessOne)
{
    open_form();
    SmElement *element = sm_cur_screen->elements[4];
    OptionList *list = sm_optmnu_build_list(widget(5), 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(sm_optmnu_select(element, list, SPGU, 2), 1);
    EXPECT_EQ(field(5), "n09"); // 7 towards the end
    EXPECT_EQ(sm_optmnu_select(element, list, SPGD, 9), 1);
    EXPECT_EQ(field(5), "n02");
    EXPECT_EQ(sm_optmnu_select(element, list, SPGD, 1), 1);
    EXPECT_EQ(field(5), "n12"); // stepping down from the first wraps
    // With no lines setting the step is 10.
    list->lines = 0;
    EXPECT_EQ(sm_optmnu_select(element, list, SPGU, 1), 1);
    EXPECT_EQ(field(5), "n11");
    EXPECT_EQ(sm_optmnu_select(element, list, 'q', 1), -1); // no item starts with q
}

TEST_F(OptionMenus, DeleteBeepsOnAnOptionMenuAndEditsACombo)
{
    open_form();
    sm_putfield(1, "Red");
    long bells = sm_bell_count();
    EXPECT_EQ(play(1, {DELE, EXIT}), EXIT);
    EXPECT_EQ(field(1), "Red");
    EXPECT_EQ(sm_bell_count(), bells + 1);
    sm_putfield(4, "Two");
    EXPECT_EQ(play(4, {DELE, EXIT}), EXIT);
    EXPECT_EQ(field(4), "wo");
    // Typing in a combo box edits its text instead of choosing.
    EXPECT_EQ(play(4, {'O', EXIT}), EXIT);
    EXPECT_EQ(field(4), "Oo");
}

TEST_F(OptionMenus, TheDropDownListShowsUnderTheFieldAndXmitChoosesAndMovesOn)
{
    open_form();
    sm_putfield(1, "Green");
    ASSERT_EQ(sm_gofield(1), 0);
    std::string shown;
    on_key() = [&](int key) {
        if (key == XMIT) {
            sm_flush();
            shown = display_test::dump_display();
        }
    };
    queue({OPTDN, DARR, XMIT, EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_EQ(field(1), "Blue");
    EXPECT_EQ(sm_getcurno(), 2); // autotab after the choice
    EXPECT_EQ(stack_names(), (Names{"form"}));
    // The list window as it stood when XMIT came: under the field, Blue current.
    display_test::expect_golden_text("optmnu_list", shown);
}

TEST_F(OptionMenus, TheFieldFollowsTheListsCursorButNotOnTheFirstEntry)
{
    open_form();
    // Opening puts the cursor on the first item without taking it.
    sm_putfield(1, "Teal");
    EXPECT_EQ(play(1, {OPTDN, EXIT, EXIT}), EXIT);
    EXPECT_EQ(field(1), "Teal");
    // Each move takes the item entered; leaving with EXIT keeps it.
    sm_putfield(1, "Red");
    EXPECT_EQ(play(1, {OPTDN, DARR, DARR, UARR, EXIT, EXIT}), EXIT);
    EXPECT_EQ(field(1), "Green");
}

TEST_F(OptionMenus, LeavingTheListWithExitKeepsTheItemEnteredAndNoAutotabStays)
{
    open_form();
    sm_putfield(1, "Green");
    EXPECT_EQ(play(1, {OPTDN, DARR, EXIT, EXIT}), EXIT);
    EXPECT_EQ(field(1), "Blue");
    EXPECT_EQ(sm_getcurno(), 1);
    sm_putfield(6, "Yes");
    EXPECT_EQ(play(6, {OPTDN, DARR, NL, EXIT}), EXIT);
    EXPECT_EQ(field(6), "No");
    EXPECT_EQ(sm_getcurno(), 6); // the no-autotab attribute keeps the cursor
}

TEST_F(OptionMenus, TheLeaveCodeWhileTheListRunsIsPushedBack)
{
    open_form();
    sm_putfield(1, "Red");
    EXPECT_EQ(play(1, {OPTDN, 32766}), 32766);
    EXPECT_EQ(stack_names(), (Names{"form"}));
    EXPECT_EQ(field(1), "Red");
}

TEST_F(OptionMenus, PropertiesReadTheListAndChooseByNumber)
{
    open_form();
    const int shade = widget_id(1);
    const int paint = widget_id(3);
    EXPECT_STREQ(sm_prop_get_m_str(paint, PR_DROP_DOWN_DATA, 2), "Umber");
    EXPECT_EQ(sm_prop_get_m_str(paint, PR_DROP_DOWN_DATA, 4), nullptr);
    EXPECT_EQ(sm_prop_error(), PR_E_PROP_ITEM);
    sm_putfield(3, "Teal");
    EXPECT_EQ(sm_prop_get_int(paint, PR_DROP_DOWN_DATA_INDEX), 3);
    EXPECT_EQ(sm_prop_set_int(paint, PR_DROP_DOWN_DATA_INDEX, 1), 0);
    EXPECT_EQ(field(3), "Ochre");
    EXPECT_EQ(sm_prop_set_int(paint, PR_DROP_DOWN_DATA_INDEX, 4), PR_E_RANGE);
    // A list never built cannot be chosen from.
    sm_optmnu_list_invalidate(widget(1), 1);
    EXPECT_EQ(sm_prop_set_int(shade, PR_DROP_DOWN_DATA_INDEX, 2), PR_E_NO_SET);
    // Changing a fixed item marks the list stale; it is read afresh.
    ASSERT_EQ(sm_prop_set_m_str(shade, PR_DROP_DOWN_DATA, 2, "Lime"), 0);
    EXPECT_EQ(items(1), (Names{"Red", "Lime", "Blue"}));
}

TEST_F(OptionMenus, LeavingTheFieldMarksItsListStale)
{
    open_form();
    OptionList *list = sm_optmnu_build_list(widget(3), 0);
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->stale);
    ASSERT_EQ(sm_gofield(3), 0);
    queue({TAB, EXIT});
    EXPECT_EQ(sm_input(0), EXIT);
    EXPECT_EQ(sm_getcurno(), 4);
    list = reinterpret_cast<OptionList *>(ext_find(widget(3)->head.ext, EXT_ITEM_LIST));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->stale);
}

std::vector<std::string> &requests()
{
    static std::vector<std::string> list;
    return list;
}

// A window system's drop-down list: opening shows it, keys pass through unchanged.
int list_driver(int request, long argument, void *)
{
    if (request == 256)
        return static_cast<int>(argument);
    if (request == 1802 || request == 1803 || request == 1808)
        requests().push_back(std::to_string(request) + ":" + std::to_string(argument));
    return request == 1802 ? 1 : 0;
}

TEST_F(OptionMenus, WithAPresentationDriverTheWindowSystemsListIsDriven)
{
    open_form();
    sm_putfield(1, "Green");
    pi_set_control_hook(list_driver);
    requests().clear();
    EXPECT_EQ(play(1, {OPTDN, DARR, ' ', XMIT, EXIT}), EXIT);
    pi_set_control_hook(nullptr);
    // Opened on Green, moved to Blue, then space (as DARR) wrapped to Red; XMIT left the list.
    EXPECT_EQ(requests(), (Names{"1802:1", "1803:2", "1803:3", "1803:1", "1808:0", "1802:0"}));
    EXPECT_EQ(field(1), "Red");
    EXPECT_EQ(sm_getcurno(), 2);
}

// A screen whose option menu fills from the screen itself when it opens.
const char kSelfish[] = R"(
screen height=4 width=20 numflds=1 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=1 start_column=1 length=8 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=8 hidden=0
  edit name "me"
  edit edit87 raw "\x00\x00selfish"
)";

TEST_F(OptionMenus, ListsFilledAtOpeningAreReadWhenTheScreenOpens)
{
    // Field 3 fills at opening instead of at first use.
    SmScreen *screen = nullptr;
    std::string error;
    std::string source(kForm);
    const std::string popup = "\\x01\\x00colours";
    source.replace(source.find(popup), popup.size(), "\\x00\\x00colours");
    ASSERT_EQ(screen_source_build(source, &screen, &error), 0) << error;
    register_screen("form_at_open", screen);
    ASSERT_EQ(sm_r_form("form_at_open"), 0);
    auto *list = reinterpret_cast<OptionList *>(ext_find(widget(3)->head.ext, EXT_ITEM_LIST));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count, 3);
    EXPECT_EQ(ext_find(widget(1)->head.ext, EXT_ITEM_LIST), nullptr); // fixed items wait for use
    EXPECT_EQ(ids_seen().size(), 1u);
}

TEST_F(OptionMenus, AScreenFillingItsOwnListOpensOnce)
{
    add("selfish", kSelfish);
    ASSERT_EQ(sm_r_form("selfish"), 0);
    EXPECT_EQ(stack_names(), (Names{"selfish"}));
    // The inner opening found the screen already being filled and gave up; the outer fill
    // walked the inner copy's field.
    OptionList *list = sm_optmnu_build_list(widget(1), 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count, 1);
}

} // namespace

TEST_F(OptionMenus, ThePlainTestAndTheMenuNamesOtherSubsystemsUse)
{
    open_form();
    SmScreen *screen = sm_cur_screen;
    auto widget = [&](int field_no) { return static_cast<const void *>(screen->elements[field_no - 1]->widget); };
    EXPECT_EQ(sm_optmnu_is_plain(widget(1)), 0) << "an option menu with its list source";
    EXPECT_EQ(sm_optmnu_is_plain(widget(2)), 0) << "a plain field is no option menu";
    EXPECT_EQ(sm_optmnu_is_plain(nullptr), 0);
    ASSERT_EQ(edit_set_paired(screen->elements[3]->widget, 87, nullptr), 0); // drop its list source
    EXPECT_EQ(sm_optmnu_is_plain(widget(4)), 1) << "a combo box without a list source";

    // Without a menu manager the popup requests answer -3 and the slots are empty.
    SmMenuHook manager = sm_menu_hook_set(nullptr);
    EXPECT_EQ(sm_menu_popup_changed(screen), MNERR_NOT_SUPPORTED);
    void *install = nullptr;
    EXPECT_EQ(sm_menu_popup_query(&install), MNERR_NOT_SUPPORTED);
    SmMenuBarSlots slots;
    ASSERT_EQ(sm_menu_bar_slots(&slots), 0);
    EXPECT_EQ(slots.manager_installed, 0);
    for (const SmMenuBarSlot &slot : slots.slot)
        EXPECT_EQ(slot.menu, nullptr);
    EXPECT_EQ(sm_menu_bar_slots(nullptr), -1);
    sm_menu_hook_set(manager);
}

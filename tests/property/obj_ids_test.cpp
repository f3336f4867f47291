// Object ids: the registry's numbering per space, lookups by name and position, conversions,
// printable names and release when objects are freed.
#include <gtest/gtest.h>

#include "ksl/calls/ksl_engine.h"
#include "manager/windows/window_stack.h"
#include "screen/objects/obj_ids.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_prop_id.h"

#include <string>
#include <vector>

namespace {

// Two windows: the base form "cust.frm" and "orders" on top of it (the current screen).
struct ObjectIds : ::testing::Test {
    SmScreen *base = nullptr;
    SmScreen *top = nullptr;
    SmWidget *base_amount = nullptr;
    SmWidget *amount = nullptr;
    SmWidget *unnamed = nullptr;
    SmGroup *group = nullptr;

    // Builds a one-element text widget of length 6 in column 0 and names it only when a name is
    // given. A null name leaves the widget without a name edit, which the "#12" and printable-name
    // tests depend on.
    static SmWidget *make_widget(SmScreen *screen, int field, int row, const char *name)
    {
        SmWidget *widget = widget_new(screen, field, 1, row, 0, 1, 0, 6, 0);
        if (widget && name)
            edit_set_str(widget, 1, name);
        return widget;
    }

    // Links the two windows by hand, since screen_new only makes them: base->above and top->below
    // point at each other, and the three globals mark the bottom, the top and the current window.
    // Screen lookups by position or name walk these links.
    void SetUp() override
    {
        calc_init();
        base = screen_new("cust.frm", 24, 80);
        top = screen_new("orders", 10, 40);
        ASSERT_EQ(screen_elements_reserve(base, 2), 0);
        // Twelve slots because the unnamed widget sits at field 12. Only fields 1 and 12 are
        // filled, so field 2 stays an empty slot for WidgetsByNumber.
        ASSERT_EQ(screen_elements_reserve(top, 12), 0);
        base_amount = make_widget(base, 1, 1, "amount");
        amount = make_widget(top, 1, 1, "amount");
        unnamed = make_widget(top, 12, 5, nullptr);
        group = group_new(top, 0);
        edit_set_str(group, 1, "choices");
        // The member is "amount", yet the group has its own name "choices", so a name lookup can
        // reach a group as well as a widget.
        group_add_member(group, amount);
        base->above = top;
        top->below = base;
        sm_base_form = base;
        sm_top_window = top;
        sm_cur_screen = top;
    }
    // The registry and the two LDB hooks outlive a test, so they are put back here. After the
    // reset the next test counts from 1 again, which the exact numbers in these tests rely on.
    void TearDown() override
    {
        pr_id_reset();
        pr_set_ldb_screens(nullptr);
        pr_set_ldb_active(nullptr);
        screen_free(top);
        screen_free(base);
        sm_base_form = sm_top_window = sm_cur_screen = nullptr;
    }
};

TEST_F(ObjectIds, ApplicationAndCurrentScreen)
{
    EXPECT_EQ(sm_prop_id_app(), PR_APPLICATION);
    int current = sm_prop_id_screen_num(PR_CURSCREEN);
    EXPECT_EQ(current, 1); // the first id ever handed out in space 0
    EXPECT_EQ(sm_prop_id_screen_num(PR_CURSCREEN_OR_LDB), current);
    EXPECT_EQ(sm_prop_id_screen("@current", 0), current);
    EXPECT_EQ(pr_id_to_obj(0, current), top);
    // The reserved ids are accepted directly by pr_id_to_obj, so a caller need not turn
    // PR_CURSCREEN into an ordinary id first.
    EXPECT_EQ(pr_id_to_obj(0, PR_CURSCREEN), top);
    EXPECT_EQ(pr_id_to_obj(0, PR_APPLICATION), pr_app_object());
}

TEST_F(ObjectIds, SpacesAndFlavoursAreNumberedApart)
{
    // The same widget gets two ids in one space, one as a whole and one as an element. They differ
    // although both lead to the same object.
    int plain = sm_prop_id_widget(PR_CURSCREEN, "amount");
    int element = sm_prop_id_element(PR_CURSCREEN, "amount");
    EXPECT_GT(plain, 0);
    EXPECT_GT(element, 0);
    EXPECT_NE(plain, element);
    EXPECT_EQ(sm_prop_id_widget(PR_CURSCREEN, "amount"), plain); // asked again: same id
    // A group has no element flavour, so its name is refused here while the plain lookup on the
    // next line finds it.
    EXPECT_EQ(sm_prop_id_element(PR_CURSCREEN, "choices"), PR_E_OBJECT);
    EXPECT_GT(sm_prop_id_widget(PR_CURSCREEN, "choices"), 0);
    // Space 1 starts its own count at 1.
    EXPECT_EQ(pr_obj_id(1, base), 1);
    // The widget already has ids in space 0, but that does not affect this count: base took 1, so
    // amount gets 2.
    EXPECT_EQ(pr_obj_id(1, amount), 2);
    EXPECT_EQ(pr_id_to_obj(1, 2), amount);
    // The arguments are target space, source space, id. Id 2 of space 1 is amount, and its plain
    // id in space 0 is the one handed out at the start.
    EXPECT_EQ(pr_id_convert(0, 1, 2), plain);
    // An element id converted to another space keeps its flavour.
    int element_in_1 = pr_id_convert(1, 0, element);
    EXPECT_EQ(pr_id_lookup(1, element_in_1)->flags & PR_ID_ELEMENT, PR_ID_ELEMENT);
    EXPECT_EQ(pr_id_convert(0, 1, element_in_1), element);
    // 99 was never handed out in space 1, so there is nothing to convert and no new id is made.
    EXPECT_EQ(pr_id_convert(0, 1, 99), PR_E_OBJECT);
}

TEST_F(ObjectIds, FreedObjectsLoseTheirIdsAndTheNumbersAreNotReusedAtOnce)
{
    SmScreen *other = screen_new("other", 5, 5);
    ASSERT_EQ(screen_elements_reserve(other, 1), 0);
    SmWidget *gone = make_widget(other, 1, 0, "gone");
    int first = pr_obj_id(0, base);
    // With base at 1, the widget gets 2 and its screen 3. Freeing the screen must drop both, the
    // widget's id included, though only the screen is passed to screen_free.
    int gone_id = pr_obj_id(0, gone);
    int other_id = pr_obj_id(0, other);
    screen_free(other);
    EXPECT_EQ(pr_id_to_obj(0, gone_id), nullptr);
    EXPECT_EQ(pr_id_to_obj(0, other_id), nullptr);
    EXPECT_EQ(pr_id_to_obj(0, first), base);
    // The count goes on from 3 to 4 even though 2 and 3 are free again.
    EXPECT_EQ(pr_obj_id(0, top), other_id + 1);
}

TEST_F(ObjectIds, IdsWrapAfterTheLargestAndSkipIdsInUse)
{
    int first = pr_obj_id(0, base); // 1
    int second = pr_obj_id(0, top); // 2
    // Moves the counter close to its end instead of handing out every id on the way there.
    pr_id_set_last(0, PR_MAX_OBJID - 1);
    EXPECT_EQ(pr_obj_id(0, amount), PR_MAX_OBJID);
    // Past the largest ordinary id the count starts again at 1, skipping 1 and 2.
    EXPECT_EQ(pr_obj_id(0, base_amount), 3);
    EXPECT_EQ(pr_id_to_obj(0, first), base);
    EXPECT_EQ(pr_id_to_obj(0, second), top);
    // The counter remembers the id really given, 3, not the 1 and 2 it stepped over.
    EXPECT_EQ(pr_id_last(0), 3);
    // A freed id comes back only when the count reaches it again.
    pr_id_release(0, first);
    // Id 1 is free now, but the counter stands at 3, so the next id is 4. Only after the counter
    // is set to its maximum below does the search begin at 1 and find it.
    EXPECT_EQ(pr_obj_id(0, unnamed), 4);
    pr_id_set_last(0, PR_MAX_OBJID);
    EXPECT_EQ(pr_obj_id(0, group), first);
}

TEST_F(ObjectIds, ReleasedIdsLeaveTheObjectAlone)
{
    int id = pr_obj_id(0, amount);
    pr_id_release(0, id);
    EXPECT_EQ(pr_id_to_obj(0, id), nullptr);
    pr_id_release(0, PR_CURSCREEN); // reserved ids are never released
    // Releasing only cuts the link between number and object. The widget still exists, so asking
    // again numbers it afresh, 2 after 1.
    int again = pr_obj_id(0, amount);
    EXPECT_NE(again, id);
    EXPECT_EQ(pr_id_to_obj(0, again), amount);
}

TEST_F(ObjectIds, ScreensByPosition)
{
    int base_id = pr_obj_id(0, base);
    int top_id = pr_obj_id(0, top);
    // Positive positions count from the bottom of the stack starting at 1. Zero is the top window
    // and negative numbers go down from it, so with two windows -1 is base and -2 falls off the
    // end.
    EXPECT_EQ(sm_prop_id_screen_num(1), base_id);
    EXPECT_EQ(sm_prop_id_screen_num(2), top_id);
    EXPECT_EQ(sm_prop_id_screen_num(3), PR_E_OBJECT);
    EXPECT_EQ(sm_prop_id_screen_num(0), top_id);
    EXPECT_EQ(sm_prop_id_screen_num(-1), base_id);
    EXPECT_EQ(sm_prop_id_screen_num(-2), PR_E_OBJECT);
    EXPECT_EQ(pr_screen_of_id(0, -1), base);
    EXPECT_EQ(pr_screen_of_id(0, 0), top);
    EXPECT_EQ(pr_screen_of_id(0, pr_obj_id(0, amount)), nullptr); // not a screen
    // A single window: nothing below it.
    top->below = nullptr;
    // Base becomes the only window. The fixture's own pointers still hold both screens, so
    // TearDown frees top as usual.
    sm_top_window = sm_base_form = sm_cur_screen = base;
    base->above = nullptr;
    EXPECT_EQ(sm_prop_id_screen_num(-1), PR_E_OBJECT);
    EXPECT_EQ(sm_prop_id_screen_num(0), base_id);
}

TEST_F(ObjectIds, ScreensByNameMatchWithoutTheirExtension)
{
    int base_id = pr_obj_id(0, base);
    // The screen is called "cust.frm", and both "cust" and the full name match it. A match number
    // of 0 or 1 means the first match.
    EXPECT_EQ(sm_prop_id_screen("cust", 0), base_id);
    EXPECT_EQ(sm_prop_id_screen("cust.frm", 1), base_id);
    EXPECT_EQ(sm_prop_id_screen("cust", 2), PR_E_OBJECT);
    EXPECT_EQ(sm_prop_id_screen("nothing", 0), PR_E_OBJECT);
    // The n-th match counts from the top of the stack.
    SmScreen *again = screen_new("cust.frm", 5, 5);
    again->below = top;
    top->above = again;
    sm_top_window = again;
    EXPECT_EQ(sm_prop_id_screen("cust", 1), pr_obj_id(0, again));
    EXPECT_EQ(sm_prop_id_screen("cust", 2), base_id);
    // The extra window is taken out of the stack before it is freed, because TearDown knows only
    // top and base.
    sm_top_window = top;
    top->above = nullptr;
    screen_free(again);
}

TEST_F(ObjectIds, WidgetsByNumber)
{
    int plain = sm_prop_id_widget_num(PR_CURSCREEN, 1);
    EXPECT_EQ(pr_id_to_obj(0, plain), amount);
    // Field numbers run from 1 to the twelve reserved slots, so 13 and 0 are both outside.
    EXPECT_EQ(sm_prop_id_widget_num(PR_CURSCREEN, 13), PR_E_OBJECT);
    EXPECT_EQ(sm_prop_id_widget_num(PR_CURSCREEN, 0), PR_E_OBJECT);
    EXPECT_EQ(sm_prop_id_widget_num(PR_CURSCREEN, 2), PR_E_OBJECT); // an empty slot
    int base_screen = pr_obj_id(0, base);
    EXPECT_EQ(pr_id_to_obj(0, sm_prop_id_widget_num(base_screen, 1)), base_amount);
    int element = sm_prop_id_element_num(PR_CURSCREEN, 1);
    EXPECT_NE(element, plain);
    EXPECT_EQ(pr_id_to_obj(0, element), amount);
}

// One reference text and what it must resolve to. The object is given by name because the
// fixture's pointers exist only while a test runs.
struct RefCase {
    const char *text;
    const char *expect; // "amount", "base_amount", "unnamed", "group", "app", "base", or null for -4
    bool element;
};

TEST_F(ObjectIds, ReferenceTexts)
{
    // After "@#" the screen number counts from 0 at the bottom: #0 is base and #1 is top, unlike
    // sm_prop_id_screen_num, where 1 is the bottom. A text without a screen part is looked for on
    // the current screen first, so "amount" is top's widget, while "cust", which no widget there
    // bears, finds the screen.
    const RefCase cases[] = {
        {"amount", "amount", false},
        {"amount@cust", "base_amount", false},
        {"cust!amount", "base_amount", false},
        {"amount@#0", "base_amount", false},
        {"amount@#1", "amount", false},
        {"amount@#-1", "base_amount", false},
        {"#12", "unnamed", false},
        {"#1@cust", "base_amount", false},
        {"amount[[]]", "amount", true},
        {"choices", "group", false},
        {"cust", "base", false},
        {"@qel", "app", false},
        {"amount[2]", nullptr, false},
        {"amount.x", nullptr, false},
        {"nothing", nullptr, false},
        {"amount@nowhere", nullptr, false},
        {"", nullptr, false},
        {"#0", nullptr, false},
    };
    for (const RefCase &c : cases) {
        SCOPED_TRACE(c.text);
        int id = sm_prop_id(c.text);
        if (!c.expect) {
            EXPECT_EQ(id, PR_E_OBJECT);
            continue;
        }
        ASSERT_GT(id, 0);
        std::string expect = c.expect;
        // A new name in the table needs its own arm here, since a name that matches none falls
        // through to the application object.
        void *wanted = expect == "amount"        ? static_cast<void *>(amount)
                       : expect == "base_amount" ? static_cast<void *>(base_amount)
                       : expect == "unnamed"     ? static_cast<void *>(unnamed)
                       : expect == "group"       ? static_cast<void *>(group)
                       : expect == "base"        ? static_cast<void *>(base)
                                                 : pr_app_object();
        EXPECT_EQ(pr_id_to_obj(0, id), wanted);
        if (id != PR_APPLICATION) {
            EXPECT_EQ((pr_id_lookup(0, id)->flags & PR_ID_ELEMENT) != 0, c.element);
        }
    }
}

TEST_F(ObjectIds, TheIdFormNamesASpaceOneId)
{
    // The six objects take ids 1 to 6 in this order. The repeated base must not use up a number,
    // so the view made next gets 7.
    std::vector<void *> objects = {base, top, amount, base_amount, unnamed, group, base};
    int last = 0;
    for (void *object : objects)
        last = pr_obj_id(1, object);
    EXPECT_EQ(last, 1); // base again: its id
    SmTableView *view = table_view_new(top);
    EXPECT_EQ(pr_obj_id(1, view), 7);
    // The number in brackets is a space 1 id, while the answer is an id of space 0 for the same
    // object.
    int id = sm_prop_id("@id(7)");
    EXPECT_EQ(pr_id_to_obj(0, id), view);
    EXPECT_EQ(sm_prop_id("@id( 7 )"), id);
    EXPECT_EQ(sm_prop_id("@id(8)"), PR_E_OBJECT);
}

SmScreen *ldb_screens[2];
// Answers null from index 2 on, so a caller counting upwards comes to an end.
SmScreen *list_ldb(int index) { return index < 2 ? ldb_screens[index] : nullptr; }
int ldb_on() { return 1; }

TEST_F(ObjectIds, WidgetNamesFallBackToActiveLocalDataBlockScreens)
{
    SmScreen *inactive = screen_new("ldb1", 5, 5);
    SmScreen *active = screen_new("ldb2", 5, 5);
    screen_elements_reserve(inactive, 1);
    screen_elements_reserve(active, 1);
    SmWidget *inactive_clerk = make_widget(inactive, 1, 0, "clerk");
    SmWidget *clerk = make_widget(active, 1, 0, "clerk");
    // Both screens have a "clerk" and the inactive one is listed first, so finding the second one
    // proves that the active flag is checked, not just the order.
    inactive->flags |= SCR_LDB;
    active->flags |= SCR_LDB | SCR_LDB_ACTIVE;
    ldb_screens[0] = inactive;
    ldb_screens[1] = active;
    pr_set_ldb_screens(list_ldb);
    EXPECT_EQ(sm_prop_id_widget(PR_CURSCREEN_OR_LDB, "clerk"), PR_E_OBJECT); // LDB not active
    pr_set_ldb_active(ldb_on);
    int id = sm_prop_id_widget(PR_CURSCREEN_OR_LDB, "clerk");
    EXPECT_EQ(pr_id_to_obj(0, id), clerk);
    EXPECT_EQ(sm_prop_id_widget(PR_CURSCREEN, "clerk"), PR_E_OBJECT);
    // The "@@" form names the LDB screen itself and reaches it even though it is not active.
    EXPECT_EQ(pr_id_to_obj(0, sm_prop_id("clerk@@ldb1")), inactive_clerk);
    EXPECT_EQ(pr_ldb_screen_id_by_name(0, "ldb1"), pr_obj_id(0, inactive));
    // Names with a screen part are read as whole references.
    EXPECT_EQ(pr_id_to_obj(0, sm_prop_id_widget(PR_CURSCREEN_OR_LDB, "cust!amount")), base_amount);
    // With plain PR_CURSCREEN the text is taken as a bare widget name, so the screen part is not
    // split off.
    EXPECT_EQ(sm_prop_id_widget(PR_CURSCREEN, "cust!amount"), PR_E_OBJECT);
    screen_free(inactive);
    screen_free(active);
}

TEST_F(ObjectIds, PrintableNames)
{
    EXPECT_STREQ(pr_obj_name(0, PR_APPLICATION), "*");
    // Without a name the field number stands in, here 12.
    EXPECT_STREQ(pr_obj_name(0, pr_obj_id(0, unnamed)), "#12");
    EXPECT_STREQ(pr_obj_name(0, pr_obj_id(0, amount)), "amount");
    // A widget outside the current screen gets its screen's full name in front, extension
    // included.
    EXPECT_STREQ(pr_obj_name(0, pr_obj_id(0, base_amount)), "cust.frm!amount");
    EXPECT_EQ(pr_obj_name(0, pr_obj_id(0, top)), nullptr); // a screen without edit name
    SmGroup *unnamed_group = group_new(top, 0);
    EXPECT_EQ(pr_obj_name(0, pr_obj_id(0, unnamed_group)), nullptr);
    EXPECT_EQ(pr_obj_name(0, 12345), nullptr);
}

TEST_F(ObjectIds, OwnerScreensOfIds)
{
    int id = pr_obj_id(0, base_amount);
    EXPECT_EQ(pr_obj_screen(0, id), base);
    // The owner screen gets an id in the same space if it has none yet, so this can be compared
    // with pr_obj_id.
    EXPECT_EQ(pr_obj_screen_id(0, id), pr_obj_id(0, base));
    EXPECT_EQ(pr_obj_screen(0, -3), top);
    EXPECT_EQ(pr_obj_screen(0, 999), nullptr);
    EXPECT_EQ(pr_obj_screen_id(0, 999), PR_E_OBJECT);
}

TEST_F(ObjectIds, LookupsMoveTheirNodeToTheFront)
{
    int a = pr_obj_id(2, base);
    int b = pr_obj_id(2, top);
    int c = pr_obj_id(2, amount);
    // Collects the ids in list order. The vector travels through the walk's data pointer, as the
    // inner callback captures nothing. The walk itself leaves the order alone.
    auto order = [] {
        std::vector<int> ids;
        pr_registry_walk(
            2,
            [](int, ObjIdNode *node, void *data) {
                static_cast<std::vector<int> *>(data)->push_back(node->id);
                return 0;
            },
            &ids);
        return ids;
    };
    // New nodes go to the front: ids 1, 2, 3 are listed as 3, 2, 1. Looking up 1 then moves it
    // ahead, giving 1, 3, 2.
    EXPECT_EQ(order(), (std::vector<int>{c, b, a}));
    pr_id_lookup(2, a);
    EXPECT_EQ(order(), (std::vector<int>{a, c, b}));
    // A non-zero answer from the callback ends the walk and becomes its result. Id 2 is last in
    // the list, so the zeros before it must not stop the walk.
    EXPECT_EQ(pr_registry_walk(2, [](int, ObjIdNode *node, void *) { return node->id == 2 ? 5 : 0; }, nullptr), 5);
}

} // namespace

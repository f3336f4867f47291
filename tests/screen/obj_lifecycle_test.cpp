// Creating, copying and deleting objects through sm_obj_copy_id / sm_obj_delete_id: which
// containers accept which objects, placement inside the container, names and groups of copies,
// and the screen's tables (field numbers, buttons, groups) after a deletion.
#include "screen_test_support.h"

#include "manager/grid/grid.h"
#include "screen/objects/obj_ids.h"
#include "screen/ldb/ldb.h"
#include "vnt/sm_fset.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_lifecycle.h"
#include "screen/rules/rules.h"
#include "vnt/sm_field.h"
#include "vnt/pi_hooks.h"
#include "vnt/sm_objects.h"

#include <string>

namespace {

// Tests here build objects on one screen, copy or delete them through handles, and read the
// resulting structures back directly. add() gives a widget the next free field number, id() turns
// an object pointer into the handle the calls take, and pr_id_to_obj turns a returned handle back
// into the copy. SetUp makes the first screen current because name-based calls such as
// sm_obj_delete take no screen argument; the second screen is mostly the copy target. A positive
// result of sm_obj_copy_id is the handle of the new object, while negative results are refusals.
struct Lifecycle : ::testing::Test {
    SmScreen *screen = nullptr;
    SmScreen *other = nullptr;
    void SetUp() override
    {
        screen = screen_new("main", 24, 80);
        other = screen_new("second", 24, 80);
        ASSERT_TRUE(screen && other);
        screen_set_current(screen);
    }
    void TearDown() override
    {
        screen_free(screen);
        screen_free(other);
        // These two globals outlive the fixture: the current-screen pointer would still refer to a
        // freed screen, and old handles could carry over into the next test.
        sm_cur_screen = nullptr;
        pr_id_reset();
    }
    static SmWidget *add(SmScreen *s, const char *name, int row, int col, int type = WT_FIELD, int count = 1)
    {
        // element_count counts occurrences, not widgets, so a widget of three occurrences takes
        // three field numbers. After "one" (1) and a three-occurrence "list" (2 to 4), the next
        // widget becomes field 5. Room for all the occurrences is reserved before the widget is
        // made.
        int field = s->element_count + 1;
        EXPECT_EQ(screen_elements_reserve(s, s->element_count + count), 0);
        SmWidget *made = widget_new(s, field, count, row, col, 1, 0, 6, type);
        EXPECT_NE(made, nullptr);
        if (made && name) {
            // EXPECT is used throughout this helper because gtest's ASSERT macros return without a
            // value and do not compile in a function that returns a pointer.
            EXPECT_EQ(edit_set_str(made, 1, name), 0);
        }
        return made;
    }
    static int id(void *object) { return pr_obj_id(0, object); }
};

// Runs a table of object and container pairs. In these cases -10 means that the kind of object is
// not accepted by that kind of container, and -3 that an id or a needed record is not found.
TEST_F(Lifecycle, TheCopyMatrix)
{
    SmWidget *field = add(screen, "field", 1, 1);
    SmWidget *text = add(screen, "text", 2, 1, WT_SINGLE_LINE_TEXT);
    SmWidget *card = add(screen, "card", 3, 1, WT_TAB_CARD);
    SmWidget *bare_card = add(screen, "bare", 4, 1, WT_TAB_CARD);
    // Only this card gets a TabCard record, linked back to its widget. "bare" has the same widget
    // type but no record, which is what separates the accepted copy onto a card from the -3 case.
    auto *card_record = reinterpret_cast<TabCard *>(ext_get_or_add(card, EXT_TAB_CARD, sizeof(TabCard)));
    card_record->widget = card;
    SmGroup *group = group_new(screen, 0);
    SmLabel *label = label_insert(screen, 5, 1, "label", 7);
    SmArea *plain_box = area_insert(other, 2, 2, 20, 60, 7);
    SmArea *grid = area_insert(other, 2, 62, 20, 78, 7);
    // The flag alone makes this area count as a grid for the matrix; no column data is set up,
    // unlike in the tests that call sm_grid_new.
    grid->flags |= AREA_GRID;
    SmArea *deck = area_insert(other, 21, 2, 23, 40, 7);
    // AREA_BOX is cleared as the deck flag is set, so the area is no longer a plain box. That is
    // why it refuses the same field that a screen accepts.
    deck->flags = (deck->flags & ~AREA_BOX) | AREA_TAB_DECK;
    SmArea *line = area_insert(other, 22, 50, 22, 70, 7);
    struct Case {
        const char *what;
        void *object;
        void *container;
        int expected; // 1: a copy is made
    };
    const Case cases[] = {
        {"widget into a screen", field, other, 1},
        {"display text into a screen", label, other, 1},
        {"group into a screen", group, other, -10},
        {"screen into a screen", screen, other, -10},
        {"screen into a box", screen, plain_box, -10},
        {"tab card into a screen", card, other, -10},
        {"widget into a plain widget", field, text, -10},
        {"widget onto a card", text, card, 1},
        {"tab card onto a card", bare_card, card, -10},
        {"widget onto a card without its record", field, bare_card, -3},
        {"text widget into a grid", text, grid, 1},
        {"plain field into a grid", field, grid, -10},
        {"field into a tab deck", field, deck, -10},
        {"display text into a plain box", label, plain_box, 1},
        {"widget into a line", field, line, -10},
    };
    // The cases share their screens, so copies made by earlier rows are still there when later
    // rows run. Keep that in mind when adding a row that depends on names, positions or free
    // space.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int result = sm_obj_copy_id(id(c.object), id(c.container));
        // The 1 in the table only stands for success. The real result is the handle of the copy,
        // whose value is not fixed, so it is tested for being positive.
        if (c.expected == 1)
            EXPECT_GT(result, 0);
        else
            EXPECT_EQ(result, c.expected);
    }
    EXPECT_EQ(sm_obj_copy_id(987654, id(other)), -3);
}

TEST_F(Lifecycle, CopiesArePlacedInsideTheirContainer)
{
    SmArea *tall = area_insert(screen, 0, 0, 9, 10, 7);
    SmArea *small = area_insert(other, 3, 3, 7, 30, 7);
    // The source covers rows 0 to 9, ten rows, and the container rows 3 to 7, only five. Its
    // eleven columns would fit in the container's 28, so the height alone causes -103.
    EXPECT_EQ(sm_obj_copy_id(id(tall), id(small)), -103);
    SmArea *flat = area_insert(screen, 0, 5, 1, 9, 7);
    int copy = sm_obj_copy_id(id(flat), id(small));
    ASSERT_GT(copy, 0);
    auto *made = static_cast<SmArea *>(pr_id_to_obj(0, copy));
    ASSERT_NE(made, nullptr);
    // The two-row box moves from rows 0-1 to rows 3-4, down to the container's first row with its
    // height kept. Column 5 already lies within 3 to 30 and stays unchanged.
    EXPECT_EQ(made->first_row, 3);
    EXPECT_EQ(made->last_row, 4);
    EXPECT_EQ(made->first_col, 5);
    // A field below the container's end moves up to end one row before it.
    SmWidget *low = add(screen, "low", 20, 10);
    copy = sm_obj_copy_id(id(low), id(small));
    ASSERT_GT(copy, 0);
    auto *moved = static_cast<SmWidget *>(pr_id_to_obj(0, copy));
    // The container ends at row 7, so the one-row field from row 20 lands on 7 - 1 = 6. A box, by
    // contrast, may start on the container's very first row, as checked above.
    EXPECT_EQ(moved->first->row, 6);
}

// A copy takes the splitter's placement of the object with it, whatever its kind.
TEST_F(Lifecycle, CopiesKeepTheirSplitterPlacement)
{
    SmWidget *field = add(screen, "placed", 2, 2);
    SmLabel *label = label_insert(screen, 4, 2, "text", 7);
    SmArea *box = area_insert(screen, 6, 2, 8, 20, 7);
    // The element type is spelled out because the three pointers have different types, from which
    // no common list type could be deduced.
    for (void *object : std::initializer_list<void *>{field, label, box}) {
        auto *place = reinterpret_cast<SplitPlacement *>(
            ext_get_or_add(object, EXT_SPLIT_PLACE, sizeof(SplitPlacement)));
        ASSERT_NE(place, nullptr);
        place->words[0] = 1;
        place->words[3] = 42;
        int copy = sm_obj_copy_id(id(object), id(other));
        ASSERT_GT(copy, 0);
        // obj_head reaches the extension chain of a widget, a label or an area alike, so one
        // lookup serves all three kinds. Finding the record on the copy shows that it was carried
        // over, as nothing here adds it to the target.
        auto *made = reinterpret_cast<SplitPlacement *>(
            ext_find(obj_head(pr_id_to_obj(0, copy))->ext, EXT_SPLIT_PLACE));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->words[0], 1);
        EXPECT_EQ(made->words[3], 42);
    }
}

// The first copy brings its group "options" along, and the second copy joins that same group by
// name instead of creating another. Field names are treated differently: a name already used on
// the target screen is dropped and the copy stays unnamed.
TEST_F(Lifecycle, CopiesKeepNamesOnlyWhenFreeAndGroupsByName)
{
    SmWidget *first = add(screen, "first", 1, 1, WT_CHECK_BOX);
    SmWidget *second = add(screen, "second_box", 2, 1, WT_CHECK_BOX);
    SmGroup *group = group_new(screen, 0);
    ASSERT_EQ(edit_set_str(group, 1, "options"), 0);
    ASSERT_EQ(group_add_member(group, first), 0);
    ASSERT_EQ(group_add_member(group, second), 0);
    add(other, "first", 10, 1); // the name is taken in the target
    int a = sm_obj_copy_id(id(first), id(other));
    int b = sm_obj_copy_id(id(second), id(other));
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    auto *copy_a = static_cast<SmWidget *>(pr_id_to_obj(0, a));
    auto *copy_b = static_cast<SmWidget *>(pr_id_to_obj(0, b));
    EXPECT_EQ(obj_name(copy_a), nullptr);
    EXPECT_STREQ(obj_name(copy_b), "second_box");
    ASSERT_NE(widget_group_member(copy_a), nullptr);
    ASSERT_NE(widget_group_member(copy_b), nullptr);
    EXPECT_EQ(widget_group_member(copy_a)->group, widget_group_member(copy_b)->group);
    // group_count includes slot 0, which holds no group made here. The value 2 therefore means
    // slot 0 plus the single "options" group, not two copied groups.
    EXPECT_EQ(other->group_count, 2);
    EXPECT_EQ(widget_group_member(copy_a)->group->member_count, 2);
    EXPECT_EQ(screen_field_by_name("second_box", other), copy_b->first->field_no);
    // Field numbers of the target follow position.
    for (int i = 0; i < other->element_count; i++)
        EXPECT_EQ(other->elements[i]->field_no, i + 1);
}

TEST_F(Lifecycle, DeletingAWidgetRenumbersAndButtonsFollowTheirElements)
{
    add(screen, "one", 1, 1);
    add(screen, "list", 2, 1, WT_FIELD, 3);
    SmWidget *button = add(screen, "ok", 10, 1, WT_PUSH_BUTTON);
    screen->default_button_field = button->first->field_no;
    screen->default_button_occ = 1;
    // "one" is field 1, the three occurrences of "list" are fields 2 to 4, and "ok" is field 5.
    // Deleting "list" removes three elements at once, so "ok" drops to 2 and the stored default
    // button number has to drop with it.
    EXPECT_EQ(screen->default_button_field, 5);
    EXPECT_EQ(sm_obj_delete("list"), 0);
    EXPECT_EQ(screen->element_count, 2);
    EXPECT_EQ(screen_field_by_name("ok", screen), 2);
    EXPECT_EQ(screen->default_button_field, 2);
    const unsigned char *edit = edit_find_raw(screen->head.ext, 13);
    ASSERT_NE(edit, nullptr);
    // The screen's extension chain holds the button's field number a second time, high byte first:
    // 0 << 8 | 2 gives 2. Both places must agree after renumbering.
    EXPECT_EQ(edit[2] << 8 | edit[3], 2);
    // A screen's id is valid, yet deletion through this call is refused with the same -3 as for an
    // unknown id.
    EXPECT_EQ(sm_obj_delete_id(id(screen)), -3);
    EXPECT_EQ(sm_obj_delete_id(123456), -3);
    EXPECT_EQ(sm_obj_delete_id(id(button)), 0);
    // With the default button itself gone, the number becomes 0, which is no field, since
    // numbering starts at 1. Otherwise it would name whichever element later took that number.
    EXPECT_EQ(screen->default_button_field, 0);
}

TEST_F(Lifecycle, DeletingAGroupLeavesItsMembersAndRenumbersTheOthers)
{
    SmWidget *a = add(screen, "a", 1, 1, WT_CHECK_BOX);
    SmWidget *b = add(screen, "b", 2, 1, WT_CHECK_BOX);
    SmGroup *first = group_new(screen, 0);
    SmGroup *second = group_new(screen, 0);
    group_add_member(first, a);
    group_add_member(second, b);
    EXPECT_EQ(sm_obj_delete_id(id(first)), 0);
    // Slot 0 is counted again, so 2 means one group left. The second group moves from slot 2 to
    // slot 1, and its own number must follow, because groups[n] is expected to hold group n.
    EXPECT_EQ(screen->group_count, 2);
    EXPECT_EQ(screen->groups[1], second);
    EXPECT_EQ(second->number, 1);
    EXPECT_EQ(widget_group_member(a), nullptr);
    EXPECT_EQ(screen->element_count, 2);
}

TEST_F(Lifecycle, OneSelectionGroupsKeepTheirFirstSelection)
{
    SmWidget *a = add(screen, "a", 1, 1, WT_RADIO_BUTTON, 2);
    SmWidget *b = add(screen, "b", 5, 1, WT_RADIO_BUTTON, 2);
    SmWidget *c = add(screen, "c", 10, 1, WT_RADIO_BUTTON, 2);
    SmGroup *chosen = group_new(screen, GP_SINGLE_BIT);
    SmGroup *empty = group_new(screen, GP_SINGLE_BIT);
    group_add_member(chosen, a);
    group_add_member(chosen, b);
    group_add_member(empty, c);
    // The selection bits are written directly to create states that a one-selection group must not
    // keep: two selections in "chosen" and none in "empty". screen_refresh_tables then has to
    // settle both.
    a->first[1].bits[2] |= B2_SELECTED;
    b->first[0].bits[2] |= B2_SELECTED;
    screen_refresh_tables(screen);
    EXPECT_TRUE(a->first[1].bits[2] & B2_SELECTED);
    // Member order decides before occurrence order: the second occurrence of a wins over the first
    // occurrence of b, because a joined the group first.
    EXPECT_FALSE(b->first[0].bits[2] & B2_SELECTED);
    EXPECT_TRUE(c->first[0].bits[2] & B2_SELECTED); // a group never left empty
    EXPECT_FALSE(chosen->flags & GP_MARK_BIT);
    EXPECT_EQ(chosen->member_count, 2);
    // member_count counts widgets, whereas total_occurrences adds up their elements: 2 + 2 = 4.
    EXPECT_EQ(chosen->total_occurrences, 4);
}

TEST_F(Lifecycle, DeletingATabCardDeletesWhatLiesOnIt)
{
    SmWidget *card = add(screen, "card", 1, 1, WT_TAB_CARD);
    auto *record = reinterpret_cast<TabCard *>(ext_get_or_add(card, EXT_TAB_CARD, sizeof(TabCard)));
    record->widget = card;
    SmWidget *on = add(screen, "on", 2, 1);
    SmLabel *label = label_insert(screen, 3, 1, "x", 7);
    add(screen, "off", 12, 1);
    // What lies on a card is decided by this record, not by screen position. It points to the
    // card's TabCard record rather than to the widget, and "off" has none, so it survives the
    // deletion.
    reinterpret_cast<CardMember *>(ext_get_or_add(on, EXT_CARD_MEMBER, sizeof(CardMember)))->card = record;
    reinterpret_cast<CardMember *>(ext_get_or_add(label, EXT_CARD_MEMBER, sizeof(CardMember)))->card = record;
    EXPECT_EQ(sm_obj_delete("card"), 0);
    EXPECT_EQ(screen->element_count, 1);
    EXPECT_EQ(screen_field_by_name("off", screen), 1);
    EXPECT_EQ(screen->labels, nullptr);
}

TEST_F(Lifecycle, AWidgetCopiedIntoAGridBecomesItsLastColumn)
{
    SmArea *grid = area_insert(other, 2, 10, 12, 60, 7);
    grid->flags |= AREA_GRID;
    ASSERT_EQ(sm_grid_new(grid), 0);
    SmWidget *first = add(screen, "first", 20, 1, WT_SINGLE_LINE_TEXT);
    SmWidget *second = add(screen, "second", 21, 5, WT_LIST_BOX);
    int a = sm_obj_copy_id(id(first), id(grid));
    int b = sm_obj_copy_id(id(second), id(grid));
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    auto *copy_a = static_cast<SmWidget *>(pr_id_to_obj(0, a));
    auto *copy_b = static_cast<SmWidget *>(pr_id_to_obj(0, b));
    ASSERT_EQ(sm_grid_column_count(grid), 2);
    // Grid columns are numbered from 1, and each copy is appended after the existing ones. The
    // source positions on rows 20 and 21 lie outside the grid's rows 2 to 12 and play no part in
    // this order.
    EXPECT_EQ(sm_grid_column(grid, 1), copy_a);
    EXPECT_EQ(sm_grid_column(grid, 2), copy_b);
    EXPECT_EQ(sm_widget_grid(copy_b), grid);
    // Laid out side by side inside the grid, scrolling together.
    EXPECT_LT(sm_grid_cell_column(copy_a->first, 0), sm_grid_cell_column(copy_b->first, 0));
    ASSERT_TRUE(copy_a->scroll && copy_b->scroll);
    // Checked before the comparison, since two null sync pointers would also be equal and hide
    // columns that do not scroll together.
    EXPECT_NE(copy_a->scroll->sync, nullptr);
    EXPECT_EQ(copy_a->scroll->sync, copy_b->scroll->sync);
}

TEST_F(Lifecycle, DeletingAGridPutsItsColumnsBackIntoTheLayout)
{
    SmArea *grid = area_insert(screen, 1, 1, 10, 40, 7);
    grid->flags |= AREA_GRID;
    SmWidget *column = add(screen, "col", 2, 2, WT_SINGLE_LINE_TEXT);
    reinterpret_cast<GridColumnMember *>(ext_get_or_add(column, EXT_GRID_COLUMN, sizeof(GridColumnMember)))->grid = grid;
    EXPECT_EQ(sm_obj_delete_id(id(grid)), 0);
    EXPECT_EQ(screen->areas, nullptr);
    // The column widget outlives its grid, so its member record must go; that record holds a
    // pointer to the freed area.
    EXPECT_EQ(ext_find(column->head.ext, EXT_GRID_COLUMN), nullptr);
    EXPECT_EQ(screen_field_by_name("col", screen), 1);
}

} // namespace

namespace {

TEST_F(Lifecycle, WidgetsFreedOrRenamedOnABlockScreenDropTheBindings)
{
    screen->flags |= SCR_LDB;
    SmWidget *a = add(screen, "a", 1, 1);
    add(screen, "b", 2, 1);
    a->ldb_binding[0] = 7;
    // A binding is planted by hand and stamped with the present change count. Renaming the widget
    // must clear the binding and also raise the count.
    a->ldb_binding[1] = ldb_change_count;
    int before = ldb_change_count;
    EXPECT_EQ(sm_n_edit_set("a", 769, "renamed"), 0);
    EXPECT_GT(ldb_change_count, before);
    EXPECT_EQ(a->ldb_binding[0], 0);
    // Read again because the rename already raised the count; with the old value the check after
    // the deletion would pass even if deleting changed nothing.
    before = ldb_change_count;
    EXPECT_EQ(sm_obj_delete("b"), 0);
    EXPECT_GT(ldb_change_count, before);
}

} // namespace

namespace {

// The hook has no parameter for a test's own data, so the rectangle it receives comes back through
// a global.
ObjRect moved_in_units;
int unit_scale = 10;
int units_hook(int request, long, void *data)
{
    auto *rect = static_cast<ObjRect *>(data);
    if (request == 5121) {
        rect->pu_first_row = rect->first_row * unit_scale;
        // The last unit is inclusive. With a scale of 10, row 4 ends at (4 + 1) * 10 - 1 = 49,
        // just before row 5 starts at 50.
        rect->pu_last_row = (rect->last_row + 1) * unit_scale - 1;
        rect->pu_first_col = rect->first_col * unit_scale;
        rect->pu_last_col = (rect->last_col + 1) * unit_scale - 1;
        // A display text is wider in the presentation than in cells.
        if (rect->kind == SM_OBJ_LABEL)
            rect->pu_last_col += 1000;
        return 0;
    }
    if (request == 5122)
        moved_in_units = *rect;
    return 0;
}

// A copy must fit in presentation units as well as in cells. The box moves to rows 3-4, reported
// as units 30 to 49. The label would fit in cells, but the extra 1000 units make it wider than the
// container, hence -103.
TEST_F(Lifecycle, ThePresentationsUnitsDecideTooWhenItKnowsThem)
{
    SmArea *container = area_insert(other, 3, 3, 7, 30, 7);
    SmArea *flat = area_insert(screen, 0, 5, 1, 9, 7);
    SmLabel *wide = label_insert(screen, 4, 5, "wide", 7);
    pi_set_control_hook(units_hook);
    moved_in_units = ObjRect{};
    EXPECT_GT(sm_obj_copy_id(id(flat), id(container)), 0);
    EXPECT_EQ(moved_in_units.pu_first_row, 30);
    EXPECT_EQ(moved_in_units.pu_last_row, 49);
    EXPECT_EQ(sm_obj_copy_id(id(wide), id(container)), -103);
    // The hook is global and must not stay installed for later tests. All checks above are
    // EXPECTs, so this line is reached even when one fails.
    pi_set_control_hook(nullptr);
}

} // namespace

namespace {

TEST_F(Lifecycle, ACardCopiedIntoADeckBecomesItsLastCard)
{
    SmArea *deck_box = area_insert(other, 1, 1, 10, 40, 7);
    deck_box->flags = (deck_box->flags & ~AREA_BOX) | AREA_TAB_DECK;
    SmWidget *first = add(other, "first", 1, 2, WT_TAB_CARD);
    ASSERT_EQ(sm_obj_copy_id(id(add(screen, "one", 1, 2, WT_TAB_CARD)), id(deck_box)) > 0, true);
    auto *deck = reinterpret_cast<TabDeck *>(ext_find(deck_box->head.ext, EXT_TAB_DECK));
    ASSERT_NE(deck, nullptr);
    // The deck record was created by the copy, as the area had only its flag before. The card
    // "first" is on the same screen but is not counted: sharing the screen does not make a card
    // part of the deck.
    EXPECT_EQ(deck->card_count, 1);
    int copy = sm_obj_copy_id(id(first), id(deck_box));
    ASSERT_GT(copy, 0);
    // The record is looked up again after the second copy, so the test does not rely on it staying
    // at the same address.
    deck = reinterpret_cast<TabDeck *>(ext_find(deck_box->head.ext, EXT_TAB_DECK));
    ASSERT_EQ(deck->card_count, 2);
    auto *made = static_cast<SmWidget *>(pr_id_to_obj(0, copy));
    EXPECT_EQ(deck->cards[1], made);
    for (int c = 0; c < deck->card_count; c++)
        EXPECT_EQ(reinterpret_cast<TabCard *>(ext_find(deck->cards[c]->head.ext, EXT_TAB_CARD))->deck, deck);
    // Deleting the first card keeps the list dense.
    EXPECT_EQ(sm_obj_delete_id(id(deck->cards[0])), 0);
    EXPECT_EQ(deck->card_count, 1);
    EXPECT_EQ(deck->cards[0], made);
}

TEST_F(Lifecycle, CopiedBoxesStayGridsDecksAndCharts)
{
    SmArea *grid_box = area_insert(screen, 2, 2, 7, 30, 7);
    ASSERT_EQ(sm_grid_new(grid_box), 0);
    SmGrid *grid = sm_grid_of(grid_box);
    grid->frozen_columns = 2;
    grid->stripe_current_row = 1;
    grid->column_titles = 2;
    grid->max_occurrences = 50;
    SmArea *deck_box = area_insert(screen, 9, 2, 14, 40, 7);
    deck_box->flags = (deck_box->flags & ~AREA_BOX) | AREA_TAB_DECK;
    ASSERT_GT(sm_obj_copy_id(id(add(screen, "card", 9, 3, WT_TAB_CARD)), id(deck_box)), 0);
    auto *deck = reinterpret_cast<TabDeck *>(ext_find(deck_box->head.ext, EXT_TAB_DECK));
    ASSERT_NE(deck, nullptr);
    deck->flags = 0x1; // tabs concealed
    SmArea *chart_box = area_insert(screen, 16, 2, 20, 30, 7);
    chart_box->flags = (chart_box->flags & ~AREA_BOX) | AREA_CHART;
    // Returns null when the copy fails, and each caller asserts on that before using the result.
    // The lambda returns a value, so it cannot use ASSERT itself.
    auto copy_of = [&](SmArea *box) {
        int copy = sm_obj_copy_id(id(box), id(other));
        EXPECT_GT(copy, 0);
        return copy > 0 ? static_cast<SmArea *>(pr_id_to_obj(0, copy)) : nullptr;
    };
    SmArea *grid_copy = copy_of(grid_box);
    ASSERT_NE(grid_copy, nullptr);
    EXPECT_TRUE(grid_copy->flags & AREA_GRID);
    SmGrid *copied = sm_grid_of(grid_copy);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->frozen_columns, 2);
    EXPECT_EQ(copied->stripe_current_row, 1);
    EXPECT_EQ(copied->column_titles, 2);
    EXPECT_EQ(copied->max_occurrences, 50);
    EXPECT_EQ(copied->width, grid->width);
    EXPECT_EQ(sm_grid_column_count(grid_copy), 0) << "the columns are not copied with the box";
    SmArea *deck_copy = copy_of(deck_box);
    ASSERT_NE(deck_copy, nullptr);
    EXPECT_TRUE(deck_copy->flags & AREA_TAB_DECK);
    auto *copied_deck = reinterpret_cast<TabDeck *>(ext_find(deck_copy->head.ext, EXT_TAB_DECK));
    ASSERT_NE(copied_deck, nullptr);
    EXPECT_EQ(copied_deck->flags, 0x1u);
    EXPECT_EQ(copied_deck->card_count, 0) << "nor are the cards";
    // The record's back pointer must name the new area. Copying the record unchanged would leave
    // it pointing to the source deck on the other screen.
    EXPECT_EQ(copied_deck->area, deck_copy);
    SmArea *chart_copy = copy_of(chart_box);
    ASSERT_NE(chart_copy, nullptr);
    EXPECT_TRUE(chart_copy->flags & AREA_CHART);
}

} // namespace

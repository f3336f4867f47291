// The screen object model: walk order, geometry, containment, names and free-callbacks.
#include "screen_test_support.h"

#include "screen/objects/ext_chain.h"
#include "vnt/pi_hooks.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_memory.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Builds objects on a screen and checks how they are visited, measured, searched by position or
// name, and freed. Most tests use the fixture's screen and its helpers for widgets, labels and
// boxes; the ObjectLife tests make and free a screen of their own, so that they can see what
// screen_free does. The function here turns a traversal into a list of labels, which lets a whole
// visiting order be compared as one vector. Hooks for the report writer and the presentation
// interface are not tied to a screen, so a test that installs one takes it out again after the
// calls it needs.
std::vector<std::string> walk(SmScreen *screen)
{
    std::vector<std::string> seen;
    screen_walk_objects(
        screen,
        [](int kind, void *object, void *data) {
            static_cast<std::vector<std::string> *>(data)->push_back(object_label(kind, object));
            // Zero lets the walk go on; a non-zero answer would end it and leave the list short.
            return 0;
        },
        &seen);
    return seen;
}

using ObjectModel = ScreenFixture;

TEST_F(ObjectModel, EmptyScreenWalksAsItselfThenItsTableViews)
{
    SmTableView *view = table_view_new(screen);
    // Edit item 1 holds the object's name: the text stored here is the label the walk reports, and
    // the name searches further down look for the same item.
    edit_set_str(view, 1, "tview1");
    EXPECT_EQ(walk(screen), (std::vector<std::string>{"screen", "tview1"}));
}

// The objects are not created in the expected order, so the result shows that position decides:
// box_at_1_0 is made before label_at_1_0 but is visited after it.
TEST_F(ObjectModel, WalkMergesWidgetsLabelsAndBoxesByPosition)
{
    // Unsaved display texts and boxes are never visited.
    label(0, 0, "hidden")->flags = 1;
    box(0, 1, 3, 9)->flags |= AREA_UNSAVED;
    // A display text before a box at one position; a widget before a display text.
    box(1, 0, 3, 20, "box_at_1_0");
    label(1, 0, "Name", "label_at_1_0");
    widget(1, 2, 10, "w1");
    label(2, 10, "x", "label_at_2_10");
    // A group just before its first member, not before the widget preceding it.
    widget(2, 4, 0, "w2");
    widget(3, 5, 0, "w3");
    widget(4, 6, 0, "w4");
    SmGroup *group = group_new(screen, 0);
    edit_set_str(group, 1, "grp");
    // Field 4 is added before field 3, yet the walk puts grp ahead of w3. The first member is the
    // one that comes first on the screen, not the one added first.
    group_add_member(group, screen_widget_of_field(screen, 4));
    group_add_member(group, screen_widget_of_field(screen, 3));
    // Without a member to stand before, a group is visited right after the screen, ahead of the
    // labels, boxes and widgets.
    SmGroup *empty_group = group_new(screen, 0);
    edit_set_str(empty_group, 1, "grp_empty");
    // A synchronised group just before its first array; an empty one after the empty groups.
    SmWidget *a = widget(5, 8, 0, "arr_a", 3);
    // arr_a has three elements and takes fields 5, 6 and 7, so the next free number is 8.
    SmWidget *b = widget(8, 8, 20, "arr_b", 3);
    SyncGroup *sync = sync_group_new(screen);
    edit_set_str(sync, 1, "sync1");
    SyncGroup *empty_sync = sync_group_new(screen);
    edit_set_str(empty_sync, 1, "sync_empty");
    ASSERT_NE(widget_scroll_record(b, 10), nullptr);
    ASSERT_NE(widget_scroll_record(a, 10), nullptr);
    // arr_b is linked before arr_a, and the expected list has sync1 directly before arr_b. The
    // first array of a synchronised group is thus the first one linked, unlike the group above,
    // where screen order counts.
    ASSERT_EQ(sync_group_link(sync, b), 0);
    ASSERT_EQ(sync_group_link(sync, a), 0);
    // After the last widget the display texts and boxes still merge, then table views.
    box(20, 0, 21, 10, "box_end");
    label(20, 0, "end", "label_end");
    SmTableView *view = table_view_new(screen);
    edit_set_str(view, 1, "tview");

    EXPECT_EQ(walk(screen),
              (std::vector<std::string>{"screen", "grp_empty", "sync_empty", "label_at_1_0",
                                        "box_at_1_0", "w1", "label_at_2_10", "w2", "grp", "w3",
                                        "w4", "arr_a", "sync1", "arr_b", "label_end", "box_end",
                                        "tview"}));
}

TEST_F(ObjectModel, WalkStopsAtTheFirstNonZeroAnswer)
{
    widget(1, 1, 1, "w1");
    widget(2, 2, 1, "w2");
    int calls = 0;
    int answer = screen_walk_objects(
        screen,
        [](int kind, void *, void *data) {
            ++*static_cast<int *>(data);
            return kind == SM_OBJ_WIDGET ? 7 : 0;
        },
        &calls);
    // The screen answers 0 and w1 answers 7, which ends the walk after two calls. w2 is not
    // reached, and the 7 comes back unchanged as the walk's own result.
    EXPECT_EQ(answer, 7);
    EXPECT_EQ(calls, 2);
}

// Plays the report writer. For request 10 it calls the walk's callback once, with kind 9 and the
// screen as the object, and stores the answer through result, where the walk can pick it up. The
// request is checked first because data is read as an ObjWalkRequest for that request only.
int rw_walk_hook(int request, long, void *data)
{
    if (request != 10)
        return 0;
    auto *walk_request = static_cast<ObjWalkRequest *>(data);
    *walk_request->result = walk_request->callback(9, walk_request->screen, walk_request->data);
    return 0;
}

TEST_F(ObjectModel, ReportWriterWalksItsOwnObjectsLast)
{
    widget(1, 1, 1, "w1");
    sm_rw_set_ctrl_hook(rw_walk_hook);
    std::vector<int> kinds;
    screen_walk_objects(
        screen,
        [](int kind, void *, void *data) {
            static_cast<std::vector<int> *>(data)->push_back(kind);
            return 0;
        },
        &kinds);
    // Taken out as soon as the walk is over, since the hook would otherwise go on answering for
    // screens of later tests.
    sm_rw_set_ctrl_hook(nullptr);
    EXPECT_EQ(kinds, (std::vector<int>{SM_OBJ_SCREEN, SM_OBJ_WIDGET, 9}));
}

// Expected cell geometry of one object. First and last values are both part of the object, and -1
// stands for a measure that it does not have.
struct GeometryCase {
    const char *what;
    int first_row, last_row, first_col, last_col, width, height;
};

TEST_F(ObjectModel, GeometryByKind)
{
    // Three elements of width 6 from row 3, column 4 cover rows 3 to 5 and columns 4 to 9. The
    // expected height is still 1, that of one element and not of the whole array.
    SmWidget *array = widget(1, 3, 4, "arr", 3, 6);
    SmLabel *text = label(10, 2, "Hello");
    SmArea *area = box(12, 1, 15, 30);
    // Row and column 0 are passed in, but the type flag outweighs them: the answers are -1, so the
    // widget is not mistaken for one in the top left corner.
    SmWidget *floating = widget(4, 0, 0, "nowhere", 1, 5, WT_NO_POSITION);
    SmWidget *scale = widget(5, 2, 40, "scale", 1, 3, WT_VERTICAL_SCALE);
    // The record's last byte, 4, comes back as the scale's height, which puts the last row at 2 +
    // 4 - 1 = 5. Width 3 from column 40 ends at column 42.
    unsigned char scale_record[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 4};
    ASSERT_EQ(edit_set(scale, 14, scale_record, sizeof scale_record), 0);

    // The pointer carries no type, so the kind beside it decides how the object is measured. The
    // last row passes the screen under the group kind and gets -1 throughout.
    struct Row {
        int kind;
        void *object;
        GeometryCase expected;
    } rows[] = {
        {SM_OBJ_SCREEN, screen, {"screen", 0, 24, 0, 80, -1, -1}},
        {SM_OBJ_WIDGET, array, {"array", 3, 5, 4, 9, 6, 1}},
        {SM_OBJ_LABEL, text, {"label", 10, 10, 2, 6, 5, 1}},
        {SM_OBJ_AREA, area, {"box", 12, 15, 1, 30, 30, 4}},
        {SM_OBJ_WIDGET, floating, {"no position", -1, -1, -1, -1, -1, -1}},
        {SM_OBJ_WIDGET, scale, {"vertical scale", 2, 5, 40, 42, 3, 4}},
        {SM_OBJ_GROUP, screen, {"other kinds", -1, -1, -1, -1, -1, -1}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.expected.what);
        EXPECT_EQ(obj_first_row(row.kind, row.object), row.expected.first_row);
        EXPECT_EQ(obj_last_row(row.kind, row.object), row.expected.last_row);
        EXPECT_EQ(obj_first_col(row.kind, row.object), row.expected.first_col);
        EXPECT_EQ(obj_last_col(row.kind, row.object), row.expected.last_col);
        EXPECT_EQ(obj_width(row.kind, row.object), row.expected.width);
        EXPECT_EQ(obj_height(row.kind, row.object), row.expected.height);
    }
}

TEST_F(ObjectModel, NewAreasTakeTheirShapeFromTheirCorners)
{
    // Corners that differ in both row and column give a box, and a shared column gives a vertical
    // line. A shared row sets no shape flag at all, so flags of 0 is a valid state for an area.
    EXPECT_EQ(box(1, 1, 5, 10)->flags, AREA_BOX);
    EXPECT_EQ(box(1, 1, 5, 1)->flags, AREA_VLINE);
    EXPECT_EQ(box(1, 1, 1, 10)->flags, 0u);
}

TEST_F(ObjectModel, ContainerIsTheLastEnclosingBoxBeforeTheObject)
{
    SmArea *outer = box(1, 1, 20, 70, "outer");
    SmArea *inner = box(2, 2, 10, 40, "inner");
    box(2, 50, 10, 60, "beside");
    SmWidget *in_inner = widget(1, 3, 5, "in_inner");
    SmWidget *in_outer = widget(2, 15, 5, "in_outer");
    SmWidget *outside = widget(3, 22, 5, "outside");
    // Ten columns from 38 reach column 47, past inner's edge at 40 but within outer's at 70.
    // Partial overlap does not count as containment, so outer is expected.
    SmWidget *straddling = widget(4, 5, 38, "straddling", 1, 10);
    // Row 3, column 5 lies in both outer and inner; the later of the enclosing boxes is the
    // answer.
    EXPECT_EQ(obj_find_container(in_inner, AREA_BOX), inner);
    EXPECT_EQ(obj_find_container(in_outer, AREA_BOX), outer);
    EXPECT_EQ(obj_find_container(outside, AREA_BOX), nullptr);
    EXPECT_EQ(obj_find_container(straddling, AREA_BOX), outer);
    // A box can be asked about as well, and it is not taken for its own container: inner gives
    // outer, and outer gives null.
    EXPECT_EQ(obj_find_container(inner, AREA_BOX), outer);
    EXPECT_EQ(obj_find_container(outer, AREA_BOX), nullptr);
    // Only boxes with one of the flags asked for count.
    EXPECT_EQ(obj_find_container(in_inner, AREA_GRID), nullptr);
    EXPECT_TRUE(obj_encloses(outer, inner));
    EXPECT_FALSE(obj_encloses(inner, outer));
}

// A tab deck with two cards on a box; the deck's records are normally made by the tab-deck
// code from the screen file.
struct Deck {
    TabDeck *deck;
    TabCard *cards[2];
    SmWidget *card_widgets[2];
};

// Ties a box or widget to a tab card through a record on its extension chain. The casts between
// ExtRecord and CardMember rely on ext being the first member. After ext_attach the record belongs
// to the object and is released with it, so callers keep no pointer.
void put_on_card(void *object, TabCard *card)
{
    auto *member = reinterpret_cast<CardMember *>(ext_new(EXT_CARD_MEMBER, sizeof(CardMember)));
    member->card = card;
    ext_attach(object, &member->ext);
}

TEST_F(ObjectModel, ContainersOnTabCards)
{
    SmArea *deck_area = box(2, 2, 20, 60, "deck");
    deck_area->flags |= AREA_TAB_DECK;
    auto *deck = reinterpret_cast<TabDeck *>(ext_get_or_add(deck_area, EXT_TAB_DECK, sizeof(TabDeck)));
    // The deck record stores a pointer to this list. Being static, the list still exists when the
    // fixture frees the screen after the test body has returned.
    static SmWidget *card_list[2];
    deck->cards = card_list;
    deck->card_count = 2;
    deck->current = 0;
    deck->area = deck_area;
    TabCard *cards[2];
    for (int i = 0; i < 2; i++) {
        card_list[i] = widget(10 + i, 1, 3 + 10 * i, nullptr, 1, 8, WT_TAB_CARD);
        cards[i] = reinterpret_cast<TabCard *>(
            ext_get_or_add(card_list[i], EXT_TAB_CARD, sizeof(TabCard)));
        cards[i]->deck = deck;
        cards[i]->widget = card_list[i];
    }
    // A tab card's geometry is its deck's inside.
    EXPECT_EQ(obj_first_row(SM_OBJ_WIDGET, card_list[0]), 3);
    // The deck spans rows 2 to 20 and columns 2 to 60, so its inside starts at row 3 and ends at
    // column 59. The row 1 and column 13 given to the second card widget play no part.
    EXPECT_EQ(obj_last_col(SM_OBJ_WIDGET, card_list[1]), 59);

    SmArea *frame_on_first = box(4, 4, 12, 30, "frame_on_first");
    put_on_card(frame_on_first, cards[0]);
    // Both frames have the same corners, so position cannot tell them apart; the card each one is
    // on must decide.
    SmArea *frame_on_second = box(4, 4, 12, 30, "frame_on_second");
    put_on_card(frame_on_second, cards[1]);
    SmWidget *first_member = widget(1, 6, 6, "first_member");
    put_on_card(first_member, cards[0]);
    SmWidget *second_member = widget(2, 6, 8, "second_member");
    put_on_card(second_member, cards[1]);

    // Listing containment (0x150): only boxes on the object's own card, or its deck.
    EXPECT_EQ(obj_find_container(first_member, 0x150), frame_on_first);
    EXPECT_EQ(obj_find_container(second_member, 0x150), frame_on_second);
    // Other flags: boxes on hidden cards are skipped.
    EXPECT_TRUE(obj_on_hidden_card(frame_on_second));
    EXPECT_FALSE(obj_on_hidden_card(frame_on_first));
    // Card 0 is current, which hides frame_on_second. The search then settles on frame_on_first,
    // although second_member is on the other card.
    EXPECT_EQ(obj_find_container(second_member, AREA_BOX), frame_on_first);
    // Changing current is enough to turn the answers round, because visibility is worked out from
    // the deck on each call and not stored with the frames.
    deck->current = 1;
    EXPECT_EQ(obj_find_container(second_member, AREA_BOX), frame_on_second);
    EXPECT_EQ(screen_area_at(screen, AREA_BOX, 5, 5, 5, 5), frame_on_second);
    deck->current = 0;
    EXPECT_EQ(screen_area_at(screen, AREA_BOX, 5, 5, 5, 5), frame_on_first);
    EXPECT_EQ(screen_area_at(screen, AREA_BOX, 22, 0, 23, 1), nullptr);
}

TEST_F(ObjectModel, GridColumnsAreContainedByTheirGrid)
{
    SmArea *grid = box(2, 2, 12, 60, "grid");
    grid->flags |= AREA_GRID;
    SmWidget *column = widget(1, 4, 3, "col", 5, 8);
    // The cell columns in this record take the place of the widget's own position: its first
    // column is reported as 10, not as the 3 it was created with.
    auto *member = reinterpret_cast<GridColumnMember *>(
        ext_get_or_add(column, EXT_GRID_COLUMN, sizeof(GridColumnMember)));
    member->grid = grid;
    member->first_cell_col = 10;
    member->last_cell_col = 18;
    EXPECT_EQ(obj_find_container(column, AREA_GRID), grid);
    EXPECT_EQ(obj_first_col(SM_OBJ_WIDGET, column), 10);
    EXPECT_EQ(obj_width(SM_OBJ_WIDGET, column), 8);
    EXPECT_EQ(column->ext_mask & 0x80, 0x80);
}

// Requests seen by the presentation hooks below. The hooks are plain functions without captures,
// so the list sits at namespace scope, and each test that uses it clears it before installing its
// hook.
std::vector<int> presentation_requests;
// Plays a presentation whose cells are 8 units wide and 16 high. The last units are inclusive, so
// column 4 ends at 4 * 8 + 7 = 39. The hook does not touch pu_valid; obj_rect sets that once the
// hook has answered 0.
int presentation_units(int request, long, void *data)
{
    presentation_requests.push_back(request);
    auto *rect = static_cast<ObjRect *>(data);
    rect->pu_first_col = rect->first_col * 8;
    rect->pu_first_row = rect->first_row * 16;
    rect->pu_last_col = rect->last_col * 8 + 7;
    rect->pu_last_row = rect->last_row * 16 + 15;
    return 0;
}

TEST_F(ObjectModel, RectanglesAskThePresentationForUnits)
{
    SmArea *area = box(1, 2, 3, 4);
    ObjRect rect;
    ASSERT_EQ(obj_rect(area, &rect), 1);
    // The cell rectangle is delivered without the hook too; pu_valid 0 tells the caller not to use
    // the unit fields.
    EXPECT_EQ(rect.pu_valid, 0);
    presentation_requests.clear();
    PiControlHook previous = pi_set_control_hook(presentation_units);
    int answer = obj_rect(area, &rect);
    // Restored before the answer is asserted, because a failing ASSERT_EQ leaves the test at once
    // and the hook would stay in place for the tests that follow.
    pi_set_control_hook(previous);
    ASSERT_EQ(answer, 1);
    EXPECT_EQ(presentation_requests, std::vector<int>{5121});
    EXPECT_EQ(rect.pu_valid, 1);
    EXPECT_EQ(rect.pu_last_col, 39);
    SmGroup *group = group_new(screen, 0);
    EXPECT_EQ(obj_rect(group, &rect), 0);
}

// Boxes overlapping a rectangle are compared in presentation units when the presentation
// interface knows them: a box drawn smaller than its cells does not reach a rectangle its cells
// touch.
TEST_F(ObjectModel, AreaAtComparesInPresentationUnits)
{
    SmArea *area = box(2, 2, 6, 20, "frame");
    // Compared in cells, the box includes its own corner at row 6, column 20, so the rectangle
    // there touches it.
    EXPECT_EQ(screen_area_at(screen, AREA_BOX, 6, 20, 6, 20), area);
    presentation_requests.clear();
    PiControlHook previous = pi_set_control_hook([](int request, long, void *data) {
        presentation_requests.push_back(request);
        auto *rect = static_cast<ObjRect *>(data);
        rect->pu_first_col = rect->first_col * 8;
        rect->pu_first_row = rect->first_row * 16;
        // The box ends a cell short of its last row and column on the display.
        const int short_by = rect->object ? 1 : 0;
        // The box now ends at unit column (20 - 1) * 8 + 7 = 159 and unit row (6 - 1) * 16 + 15 =
        // 95. Cell 6, 20 starts at 160 and 96, one unit beyond, and misses it; cell 5, 19 starts
        // at 152 and 80 and hits it.
        rect->pu_last_col = (rect->last_col - short_by) * 8 + 7;
        rect->pu_last_row = (rect->last_row - short_by) * 16 + 15;
        return 0;
    });
    SmArea *found = screen_area_at(screen, AREA_BOX, 6, 20, 6, 20);
    SmArea *inside = screen_area_at(screen, AREA_BOX, 5, 19, 5, 19);
    pi_set_control_hook(previous);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(inside, area);
    EXPECT_EQ(presentation_requests.front(), 5121);
}

TEST_F(ObjectModel, FindObjectSearchesKindsInOrder)
{
    // One name on a display text, a box and a widget: the widget wins, then the box.
    label(1, 1, "t", "same");
    SmArea *area = box(3, 3, 6, 6, "same");
    EXPECT_EQ(screen_find_object("same", screen), area);
    SmWidget *field = widget(1, 10, 10, "same");
    EXPECT_EQ(screen_find_object("same", screen), field);
    // Names are compared with regard to case, and an empty or null name finds nothing.
    EXPECT_EQ(screen_find_object("Same", screen), nullptr);
    EXPECT_EQ(screen_find_object("", screen), nullptr);
    EXPECT_EQ(screen_find_object(nullptr, screen), nullptr);
    SmTableView *view = table_view_new(screen);
    edit_set_str(view, 1, "orders");
    EXPECT_EQ(screen_find_table_view("orders", screen), view);
    EXPECT_TRUE(screen_has_object("orders", screen));
}

TEST_F(ObjectModel, UniqueNamesSkipNamesInUse)
{
    SmTableView *view = table_view_new(screen);
    edit_set_str(view, 1, "tview1");
    // tview1 is taken, so the number moves on to 2; nothing is called sync1, so that prefix gets
    // 1.
    EXPECT_STREQ(screen_unique_name(screen, "tview"), "tview2");
    EXPECT_STREQ(screen_unique_name(screen, "sync"), "sync1");
}

TEST(ObjectNames, SplitNamePrefix)
{
    const char *rest = nullptr;
    // The prefix runs through letters, underscore and dot and stops at the blank. The answer is 1
    // when text is left over and 0 when the name reaches the end of the text.
    EXPECT_EQ(split_name_prefix("cust_name.x rest", &rest), 1);
    EXPECT_STREQ(rest, " rest");
    EXPECT_EQ(split_name_prefix("amount", &rest), 0);
    EXPECT_STREQ(rest, "");
    std::string long_name(32, 'a');
    // Cleared so that the pointer left by the call before cannot pass for an answer. A prefix of
    // 32 characters is too long: the result is 1, as for leftover text, but rest is null.
    rest = nullptr;
    EXPECT_EQ(split_name_prefix(long_name.c_str(), &rest), 1);
    EXPECT_EQ(rest, nullptr);
}

// The offset is the index of the closing character itself, while find_closing returns the address
// just after it, hence the + 1 in the comparison.
struct ClosingCase {
    const char *text;
    int expected_offset; // -1: null
};

TEST(ObjectNames, FindClosingBalancesAndSkipsQuotes)
{
    // Each text starts inside an already open parenthesis. In the second one, the closings at 3
    // and 8 end inner pairs and the one at 9 ends the outer. Closings within any of the three
    // quote styles are passed over, and a backslash keeps a quote from ending the string.
    const ClosingCase cases[] = {
        {"a, b) tail", 4},
        {"f(x), (y)) tail", 9},
        {"\")\" ) tail", 4},
        {"'a\\')' ) x", 7},
        {"`)` ) x", 4},
        {"no close", -1},
        {"\"open quote )", -1},
    };
    for (const ClosingCase &c : cases) {
        SCOPED_TRACE(c.text);
        const char *end = find_closing(c.text, '(', ')');
        if (c.expected_offset < 0)
            EXPECT_EQ(end, nullptr);
        else
            EXPECT_EQ(end, c.text + c.expected_offset + 1);
    }
}

TEST(ObjectLife, FreeCallbacksRunOnceWhenTheScreenGoes)
{
    SmScreen *screen = screen_new("s", 10, 10);
    // Room for the fields comes first, since widget_new refuses numbers past the table. The widget
    // takes fields 1 and 2 of these 3.
    ASSERT_EQ(screen_elements_reserve(screen, 3), 0);
    SmWidget *widget = widget_new(screen, 1, 2, 1, 1, 1, 0, 4, 0);
    SmLabel *text = label_insert(screen, 5, 5, "abc", 0);
    std::vector<void *> freed;
    auto note = [](int code, void *object, void *data) {
        EXPECT_EQ(code, 2);
        static_cast<std::vector<void *> *>(data)->push_back(object);
        return 0;
    };
    ASSERT_NE(obj_add_callback(widget, note, &freed), nullptr);
    ASSERT_NE(obj_add_callback(text, note, &freed), nullptr);
    // A second callback on the label is withdrawn again; if it were still registered, the label
    // would appear twice in the list.
    ObjCallback *removed = obj_add_callback(text, note, &freed);
    obj_remove_callback(removed);
    ASSERT_NE(obj_add_callback(screen, note, &freed), nullptr);
    screen_free(screen);
    // The screen's own callback runs last, after those of the objects on it. The pointers are
    // compared as addresses only, as the objects are gone by now.
    EXPECT_EQ(freed, (std::vector<void *>{widget, text, screen}));
}

// Records of a type whose maker registered a free function go through it, wherever their
// object is freed; forgetting the function frees such records alone again.
TEST(ObjectLife, RecordsOfARegisteredTypeAreFreedByTheirMakersFunction)
{
    constexpr int kType = 300; // no record of the runtime's own
    static std::vector<ExtRecord *> freed;
    freed.clear();
    // The registered function takes over the whole release, so it must give the memory back itself
    // after noting the record.
    ext_free_register(kType, [](ExtRecord *record) {
        freed.push_back(record);
        sm_ffree(record);
    });
    SmScreen *screen = screen_new(nullptr, 10, 10);
    ASSERT_EQ(screen_elements_reserve(screen, 1), 0);
    SmWidget *widget = widget_new(screen, 1, 1, 1, 1, 1, 0, 4, 0);
    SmArea *area = area_insert(screen, 2, 2, 5, 9, 0);
    ASSERT_NE(widget, nullptr);
    ASSERT_NE(area, nullptr);
    ExtRecord *on_widget = ext_new(kType, sizeof(ExtRecord) + 8);
    ExtRecord *on_area = ext_new(kType, sizeof(ExtRecord));
    ExtRecord *detached = ext_new(kType, sizeof(ExtRecord));
    ext_attach(widget, on_widget);
    ext_attach(area, on_area);
    ext_attach(screen, detached);
    // With true, ext_detach frees the record instead of handing it over, so the answer is null and
    // the record has gone through the registered function.
    EXPECT_EQ(ext_detach(screen, kType, true), nullptr);
    EXPECT_EQ(freed, (std::vector<ExtRecord *>{detached}));
    screen_free(screen);
    EXPECT_EQ(freed.size(), 3u);
    // The order in which the widget's and the area's records are freed is left open, so each is
    // searched for.
    EXPECT_NE(std::find(freed.begin(), freed.end(), on_widget), freed.end());
    EXPECT_NE(std::find(freed.begin(), freed.end(), on_area), freed.end());

    ext_free_register(kType, nullptr);
    freed.clear();
    ext_free(ext_new(kType, sizeof(ExtRecord)));
    EXPECT_TRUE(freed.empty()) << "forgotten: freed alone";
}

TEST(ObjectLife, WidgetFieldNumbersMustBeFreeAndInsideTheTable)
{
    SmScreen *screen = screen_new(nullptr, 10, 10);
    ASSERT_EQ(screen_elements_reserve(screen, 4), 0);
    EXPECT_NE(widget_new(screen, 1, 2, 0, 0, 1, 0, 3, 0), nullptr);
    EXPECT_EQ(widget_new(screen, 2, 1, 0, 0, 1, 0, 3, 0), nullptr); // taken
    EXPECT_EQ(widget_new(screen, 4, 2, 0, 0, 1, 0, 3, 0), nullptr); // past the table
    EXPECT_EQ(widget_new(screen, 0, 1, 0, 0, 1, 0, 3, 0), nullptr);
    // Fields 3 and 4 fill the table exactly to its end. The second element lies one row below the
    // first, at 4 + 1 = 5, and starts out as three blanks.
    SmWidget *last = widget_new(screen, 3, 2, 4, 7, 1, 0, 3, 0);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(screen_widget_of_field(screen, 4), last);
    EXPECT_EQ(std::memcmp(last->first[1].data, "   ", 3), 0);
    EXPECT_EQ(last->first[1].row, 5);
    screen_free(screen);
}

TEST(ObjectLife, CurrentScreenIsSwappedAndAFreedScreenLeavesTheStack)
{
    SmScreen *screen = screen_new("s", 10, 10);
    // The answer is the screen that was current before the call: none the first time, the screen
    // itself the second.
    EXPECT_EQ(screen_set_current(screen), nullptr);
    EXPECT_EQ(screen_set_current(screen), screen);
    EXPECT_EQ(obj_screen_chain(screen), &screen->head.ext);
    // Freeing must also remove the screen as the current one, or sm_cur_screen would point at
    // released memory.
    screen_free(screen);
    EXPECT_EQ(sm_cur_screen, nullptr);
}

} // namespace

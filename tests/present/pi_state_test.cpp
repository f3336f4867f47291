// Shared state of the presentation layer: the update registry, the pseudo-selection stack, the
// window-stack accessors, index tables and extension chains.
#include "tests/present/present_support.h"

#include "manager/menu/menu_records.h"

#include "manager/windows/window_stack.h"
#include "present/core/pi_ext.h"
#include "present/core/pi_globals.h"
#include "present/core/pi_indtbl.h"
#include "present/core/pi_screens.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "vnt/sm_errout.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_options.h"

namespace {

using PiRegistry = PresentTest;

// Walks the main list from its head, so the result shows registration order. Entries waiting on
// the deferred chain do not appear until they are merged.
std::vector<void *> objects_of(int category)
{
    std::vector<void *> objects;
    for (PiRegEntry *entry = pi_reg_first(category); entry; entry = entry->next)
        objects.push_back(entry->object);
    return objects;
}

TEST_F(PiRegistry, AnObjectHasOneEntryPerCategory)
{
    // The registry is keyed by address, so plain ints serve as forms here and their values are
    // never read.
    int form_a, form_b;
    EXPECT_EQ(pi_reg_add(&form_a, PI_REG_UPDATE), 0);
    // Registering the same object again answers 0 like the first time but adds no second entry, as
    // the list comparison below shows.
    EXPECT_EQ(pi_reg_add(&form_a, PI_REG_UPDATE), 0);
    EXPECT_EQ(pi_reg_add(&form_a, PI_REG_SHOW), 0);
    EXPECT_EQ(pi_reg_add(&form_b, PI_REG_UPDATE), 0);
    EXPECT_EQ(objects_of(PI_REG_UPDATE), (std::vector<void *>{&form_a, &form_b}));
    EXPECT_EQ(objects_of(PI_REG_SHOW), std::vector<void *>{&form_a});
    EXPECT_EQ(pi_reg_find(&form_b, PI_REG_SHOW), nullptr);
    // PI_REG_CATEGORIES is not itself a category, so it is refused with -1.
    EXPECT_EQ(pi_reg_add(&form_a, PI_REG_CATEGORIES), -1);

    // One call takes the object out of both lists it was in, while the other form keeps its entry.
    pi_reg_drop_all(&form_a);
    EXPECT_EQ(objects_of(PI_REG_UPDATE), std::vector<void *>{&form_b});
    EXPECT_TRUE(objects_of(PI_REG_SHOW).empty());
}

TEST_F(PiRegistry, DeferredEntriesComeBeforeThoseRegisteredMeanwhile)
{
    int first, second, later;
    pi_reg_add(&first, PI_REG_UPDATE);
    pi_reg_add(&second, PI_REG_UPDATE);
    // The synchronisation defers both, then a change registers another form.
    for (void *object : {static_cast<void *>(&first), static_cast<void *>(&second)}) {
        PiRegEntry *entry = pi_reg_find(object, PI_REG_UPDATE);
        // The entry itself moves, not a copy, and it has one pair of links. It must leave the main
        // list before it is put on the deferred chain.
        pi_reg_remove(entry, PI_REG_UPDATE);
        pi_reg_add_deferred(entry, PI_REG_UPDATE);
    }
    EXPECT_TRUE(objects_of(PI_REG_UPDATE).empty());
    pi_reg_add(&later, PI_REG_UPDATE);
    // The merge puts the deferred chain in front, so first and second come before later, although
    // later was the only entry in the main list at that moment.
    pi_reg_merge_deferred();
    EXPECT_EQ(objects_of(PI_REG_UPDATE), (std::vector<void *>{&first, &second, &later}));
    PiRegEntry *tail = pi_reg_find(&later, PI_REG_UPDATE);
    EXPECT_EQ(tail->next, nullptr);
    // The backward link across the join is checked too, since removing an entry later depends on
    // both directions being right.
    EXPECT_EQ(tail->previous, pi_reg_find(&second, PI_REG_UPDATE));

    // With an empty main list the deferred chain becomes the list.
    PiRegEntry *entry = pi_reg_find(&first, PI_REG_OPEN);
    // The object is still registered for updates, but categories are independent, so it has no
    // entry here.
    EXPECT_EQ(entry, nullptr);
    pi_reg_add(&first, PI_REG_OPEN);
    entry = pi_reg_find(&first, PI_REG_OPEN);
    pi_reg_remove(entry, PI_REG_OPEN);
    pi_reg_add_deferred(entry, PI_REG_OPEN);
    pi_reg_merge_deferred();
    EXPECT_EQ(objects_of(PI_REG_OPEN), std::vector<void *>{&first});
    // Adding after the merge shows that the end of the list was brought up to date: the new entry
    // must land behind the merged one.
    pi_reg_add(&later, PI_REG_OPEN);
    EXPECT_EQ(objects_of(PI_REG_OPEN), (std::vector<void *>{&first, &later}));
}

TEST_F(PiRegistry, APlacementEntryOwnsItsRecord)
{
    int form;
    pi_reg_add(&form, PI_REG_PLACE);
    // The entry takes ownership, so its data has to be a block from the runtime's allocator and
    // must not be freed again by whoever set it.
    pi_reg_find(&form, PI_REG_PLACE)->data = sm_fmalloc(32); // freed with the entry
    pi_reg_drop_all(&form);
    EXPECT_EQ(pi_reg_first(PI_REG_PLACE), nullptr);
}

// The print hook is a plain function without a context argument, so the text it receives is
// collected in a variable at namespace level.
std::vector<std::string> printed;
void capture_print(const char *text, int) { printed.emplace_back(text); }

TEST_F(PiRegistry, FakeSelectionPushesAndPopsTheCurrentScreen)
{
    SmScreen current{}, other{}, third{};
    SmScreen *saved = sm_cur_screen;
    sm_cur_screen = &current;
    // A screen argument saves the current screen and selects the new one; a null argument goes
    // back to the one saved last. Two pushes therefore need two null calls to return to the start.
    sm_fake_wselect(&other);
    sm_fake_wselect(&third);
    EXPECT_EQ(sm_cur_screen, &third);
    EXPECT_EQ(pi_fake_wselect_depth(), 2);
    sm_fake_wselect(nullptr);
    EXPECT_EQ(sm_cur_screen, &other);
    sm_fake_wselect(nullptr);
    EXPECT_EQ(sm_cur_screen, &current);

    // The stack is empty now, so the next null call is one too many. The hook catches the message
    // it causes.
    SmErrPrintHook previous = sm_err_print_hook(capture_print);
    printed.clear();
    sm_fake_wselect(nullptr);
    // The earlier hook returns before the checks, so output from later code is not swallowed by
    // the capture.
    sm_err_print_hook(previous);
    // The surplus call leaves the current screen alone and reports exactly once.
    EXPECT_EQ(sm_cur_screen, &current);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_NE(printed[0].find("Internal error on sm_fake_wselect!!!"), std::string::npos);
    // The screens above are locals, so the global must stop pointing at them before the test
    // returns.
    sm_cur_screen = saved;
}

// Three windows: base, a stacked pair above it.
struct Stack {
    // The constructor saves the window system's three global pointers, links the screens in both
    // directions and makes them the live stack. Everything is local to the object, so a test only
    // has to declare one.
    SmScreen base{}, middle{}, top{};
    SmScreen *saved_top, *saved_base, *saved_current;
    Stack()
    {
        saved_top = sm_top_window;
        saved_base = sm_base_form;
        saved_current = sm_cur_screen;
        base.above = &middle;
        middle.below = &base;
        middle.above = &top;
        top.below = &middle;
        base.window_id = 1;
        // This id does not fit in 16 bits: cut down it would be 70000 - 65536 = 4464, and the
        // search by window id would miss the window.
        middle.window_id = 70000;
        top.window_id = 3;
        base.flags = SCR_BASE_FORM;
        sm_base_form = &base;
        sm_top_window = sm_cur_screen = &top;
    }
    // Runs on every way out of a test, including a failed ASSERT, so the globals never keep the
    // address of a destroyed screen.
    ~Stack()
    {
        sm_top_window = saved_top;
        sm_base_form = saved_base;
        sm_cur_screen = saved_current;
    }
};

TEST_F(PiRegistry, ScreensAreFoundByFormListPositionAndWindowId)
{
    Stack s;
    // Positions count upwards from the base form: 0 is the base, 1 the middle window and 2 the
    // top.
    EXPECT_EQ(pi_find_screen(PI_FIND_NTH_FORM, 0), &s.base);
    EXPECT_EQ(pi_find_screen(PI_FIND_NTH_FORM, 2), &s.top);
    // A position beyond the stack falls back to the current screen, whereas an unknown window id
    // or an unknown kind of search gives null.
    EXPECT_EQ(pi_find_screen(PI_FIND_NTH_FORM, 9), sm_cur_screen);
    EXPECT_EQ(pi_find_screen(PI_FIND_BY_WINDOW_ID, 70000), &s.middle);
    EXPECT_EQ(pi_find_screen(PI_FIND_BY_WINDOW_ID, 4), nullptr);
    EXPECT_EQ(pi_find_screen(99, 0), nullptr);
    EXPECT_EQ(pi_screen_on_stack(&s.middle), 1);
    SmScreen loose{};
    EXPECT_EQ(pi_screen_on_stack(&loose), 0);
}

TEST_F(PiRegistry, AScreenIsFoundByItsNameWithOrWithoutTheScreenFileExtension)
{
    Stack s;
    char opened[] = "orders", with_extension[] = "orders.scr", other[] = "clients";
    s.middle.name = opened;
    s.top.name = other;
    // The search argument is an integer, so the name travels as a pointer cast to intptr_t.
    EXPECT_EQ(pi_find_screen(PI_FIND_BY_NAME, reinterpret_cast<intptr_t>("orders")), &s.middle);
    EXPECT_EQ(pi_find_screen(PI_FIND_BY_NAME, reinterpret_cast<intptr_t>("orders.scr")), &s.middle);
    // Now the stored name has the extension and the wanted one does not; either side may carry it.
    s.middle.name = with_extension;
    EXPECT_EQ(pi_find_screen(PI_FIND_BY_NAME, reinterpret_cast<intptr_t>("orders")), &s.middle);
    EXPECT_EQ(pi_find_screen(PI_FIND_BY_NAME, reinterpret_cast<intptr_t>("invoices")), nullptr);
    // A name that does not expand finds nothing.
    EXPECT_EQ(pi_find_screen(PI_FIND_BY_NAME, reinterpret_cast<intptr_t>("")), nullptr);
    EXPECT_EQ(pi_find_screen(PI_FIND_BY_NAME, 0), nullptr);
    s.middle.name = s.top.name = nullptr;
}

TEST_F(PiRegistry, DisplayBitsAndViewportOffsetsOfAScreen)
{
    SmScreen screen{};
    // These functions answer 1 when the bit is clear, so a zeroed screen gives 1 for both.
    EXPECT_EQ(pi_screen_display_bit7_clear(&screen), 1);
    EXPECT_EQ(pi_screen_display_bit4_clear(&screen), 1);
    // The value is 0x83: bit 7 is set, while the border style 3 uses only the two lowest bits and
    // leaves bit 4 clear.
    screen.style = 0x80 | 0x03; // bordered, border style 3
    EXPECT_EQ(pi_screen_display_bit7_clear(&screen), 0);
    EXPECT_EQ(pi_screen_display_bit4_clear(&screen), 1);
    screen.style = 0x10;
    EXPECT_EQ(pi_screen_display_bit4_clear(&screen), 0);
    pi_screen_set_line_offsets(&screen, 2, 9);
    pi_screen_set_column_offsets(&screen, 4, 30);
    EXPECT_EQ(screen.view_first_row, 2);
    EXPECT_EQ(screen.view_last_row, 9);
    EXPECT_EQ(screen.view_first_col, 4);
    EXPECT_EQ(screen.view_last_col, 30);
    EXPECT_EQ(pi_screen_cur_occurrence(&screen), 0); // no current element
    EXPECT_EQ(pi_screen_call_current(nullptr, 5, 5), -1);
}

TEST_F(PiRegistry, StackedTogetherIsSymmetricAndTheBaseFormIsNeverStacked)
{
    Stack s;
    pi_screen_set_stacked(&s.base, 0);
    // The base form has no window below it to be stacked onto, so the call must leave its flags
    // exactly as they were.
    EXPECT_EQ(s.base.flags, SCR_BASE_FORM);
    // A window stacked onto the one below it runs together with it.
    pi_screen_set_stacked(&s.top, 0);
    EXPECT_EQ(pi_screens_stacked_together(&s.top, &s.middle), 1);
    EXPECT_EQ(pi_screens_stacked_together(&s.middle, &s.top), 1);
    // Two windows count as together only if every window between them is joined. The middle one is
    // not joined to the base yet, so top and base are apart.
    EXPECT_EQ(pi_screens_stacked_together(&s.top, &s.base), 0);
    EXPECT_EQ(pi_screens_stacked_together(&s.base, &s.top), 0);
    pi_screen_set_stacked(&s.middle, 0);
    // With the middle window joined as well, the run from top to base is unbroken, and the answer
    // is the same in either order.
    EXPECT_EQ(pi_screens_stacked_together(&s.top, &s.base), 1);
    EXPECT_EQ(pi_screens_stacked_together(&s.base, &s.top), 1);
    EXPECT_EQ(pi_screens_stacked_together(nullptr, &s.top), 0);
    // This cuts only the join between top and middle; middle and base stay together.
    pi_screen_set_stacked(&s.top, 1);
    EXPECT_EQ(pi_screens_stacked_together(&s.middle, &s.top), 0);
    EXPECT_EQ(pi_screens_stacked_together(&s.middle, &s.base), 1);
}

using PiIndexTables = PresentTest;

TEST_F(PiIndexTables, IndexesStayStableAndReleasedOnesComeBackFirst)
{
    // Blocks hold 25 records of 16 bytes each. The loop takes 26, so indexes 0 to 24 fill the
    // first block and index 25 forces a second.
    PiIndexTable *table = pi_indtbl_new(25, 16);
    ASSERT_NE(table, nullptr);
    std::vector<void *> data;
    for (int i = 0; i < 26; i++) {
        int index = -1;
        data.push_back(pi_indtbl_alloc(table, nullptr, &index));
        ASSERT_NE(data.back(), nullptr);
        EXPECT_EQ(index, i);
    }
    EXPECT_EQ(table->block_count, 2);
    // Growing adds a block without moving the old ones, so record pointers handed out earlier stay
    // valid.
    EXPECT_EQ(pi_indtbl_get(table, 0), data[0]); // the first block did not move

    pi_indtbl_release(table, 3);
    EXPECT_EQ(pi_indtbl_get(table, 3), nullptr);
    EXPECT_EQ(pi_indtbl_get(table, -1), nullptr);
    // Two blocks of 25 give indexes 0 to 49, so 50 is the first one out of range.
    EXPECT_EQ(pi_indtbl_get(table, 50), nullptr);
    int index = -1;
    // The released index is handed out again, with the same memory, before the unused ones from 26
    // on.
    EXPECT_EQ(pi_indtbl_alloc(table, nullptr, &index), data[3]);
    EXPECT_EQ(index, 3);
    // Without somewhere to store the index the allocation is refused.
    EXPECT_EQ(pi_indtbl_alloc(table, nullptr, nullptr), nullptr);
    pi_indtbl_free(table);
}

TEST_F(PiIndexTables, IterationVisitsTheRecordsInUse)
{
    PiIndexTable *table = pi_indtbl_new(25, 8);
    int index;
    // The 31 records fill the first block and six places of the second, so the walk below has to
    // cross from one block to the next, and the table holds 50 places in all.
    for (int i = 0; i < 31; i++)
        pi_indtbl_alloc(table, nullptr, &index);
    for (int i = 0; i < 31; i++)
        if (i != 0 && i != 7 && i != 30)
            pi_indtbl_release(table, i);
    std::vector<int> seen;
    // The index is both input and output: the search starts after it and leaves it at the record
    // found, so -1 begins with record 0.
    index = -1;
    while (pi_indtbl_next(table, &index))
        seen.push_back(index);
    EXPECT_EQ(seen, (std::vector<int>{0, 7, 30}));
    EXPECT_EQ(index, 50); // the end: the number of records
    index = 49;
    EXPECT_EQ(pi_indtbl_next(table, &index), nullptr);
    EXPECT_EQ(index, 49); // already at the last record: left alone
    // Only 0 and 7 are in use once 30 is released, so a search from 8 runs through both blocks and
    // stops at 50.
    index = 8;
    pi_indtbl_release(table, 30);
    EXPECT_EQ(pi_indtbl_next(table, &index), nullptr);
    EXPECT_EQ(index, 50);
    pi_indtbl_free(table);
    pi_indtbl_free(nullptr);
}

using PiExtChains = PresentTest;

TEST_F(PiExtChains, MenuRecordsKeepTheirOwnChains)
{
    MenuInstance instance{};
    SmMenuItem item{};
    MenuInstanceNode node{};
    // The records live on the stack, so this test only links and unlinks them and never frees a
    // chain.
    ExtRecord older{EXT_PRESENTATION, PI_REC_MENU, nullptr};
    ExtRecord newer{EXT_PRESENTATION, PI_REC_MENU, nullptr};
    ExtRecord stranger{EXT_PRESENTATION, PI_REC_MENU, nullptr};
    // New records go in at the head, so the second one added is found first although both have the
    // same type.
    qi_menu_ext_add(&instance, &older);
    qi_menu_ext_add(&instance, &newer);
    EXPECT_EQ(qi_menu_ext_record(&instance, EXT_PRESENTATION), &newer) << "the one nearer the head";
    qi_menu_ext_remove(&instance, &stranger);
    EXPECT_EQ(instance.ext, &newer);
    EXPECT_EQ(newer.next, &older) << "a record not in the chain changes nothing";
    qi_menu_ext_remove(&instance, &newer);
    EXPECT_EQ(qi_menu_ext_record(&instance, EXT_PRESENTATION), &older);
    EXPECT_EQ(qi_menu_ext_record(&instance, EXT_EDITS), nullptr);
    // The find functions return the address of a link, not a record. A type that is missing yields
    // the address of the closing null, which can be read; only a null owner yields a null address,
    // as the last line checks.
    EXPECT_EQ(*qi_menu_ext_find(&instance, EXT_EDITS), nullptr) << "the location of the final null";

    ExtRecord item_record{EXT_PRESENTATION, PI_REC_MENU_ITEM, nullptr};
    qi_item_ext_add(&item, &item_record);
    EXPECT_EQ(qi_item_ext_record(&item, EXT_PRESENTATION), &item_record);
    ExtRecord link_record{EXT_PRESENTATION, PI_REC_MENU_LINK, nullptr};
    qi_link_ext_add(&node, &link_record);
    EXPECT_EQ(qi_link_ext_record(&node, EXT_PRESENTATION), &link_record);
    qi_link_ext_remove(&node, &link_record);
    EXPECT_EQ(node.ext, nullptr);
    EXPECT_EQ(qi_menu_ext_find(nullptr, EXT_PRESENTATION), nullptr);
}

TEST_F(PiExtChains, FindingAndUnlinkingByLocation)
{
    SmWidget widget{};
    ExtRecord first{EXT_PRESENTATION, PI_REC_ARRAY, nullptr};
    ExtRecord second{EXT_EDITS, 0, nullptr};
    ExtRecord newest{EXT_PRESENTATION, PI_REC_OBJECT, nullptr};
    // After the three additions the chain runs newest, second, first.
    qi_widget_ext_add(&widget, &first);
    qi_widget_ext_add(&widget, &second);
    qi_widget_ext_add(&widget, &newest);
    EXPECT_EQ(qi_widget_ext_record(&widget, EXT_PRESENTATION), &newest); // nearer the head
    EXPECT_EQ(qi_widget_ext_record(&widget, EXT_EDITS), &second);
    EXPECT_EQ(qi_widget_ext_record(&widget, EXT_GRID), nullptr);
    EXPECT_EQ(*qi_widget_ext_find(&widget, EXT_GRID), nullptr);
    // The search by class passes over the newest record, which has the same type but another
    // class, and reaches the one at the end.
    EXPECT_EQ(pi_ext_find_class(widget.head.ext, PI_REC_ARRAY), &first);

    ExtRecord stranger{EXT_PRESENTATION, 0, nullptr};
    qi_widget_ext_remove(&widget, &stranger);
    EXPECT_EQ(widget.head.ext, &newest);
    // This record is in the middle of the chain, so its predecessor has to be joined to its
    // successor.
    qi_widget_ext_remove(&widget, &second);
    EXPECT_EQ(newest.next, &first);
    qi_widget_ext_remove(&widget, &newest);
    EXPECT_EQ(widget.head.ext, &first);
    EXPECT_EQ(qi_ext_find(nullptr, EXT_PRESENTATION), nullptr);
    // A null location is accepted by both the search and the push, and the push then has nowhere
    // to link the record.
    qi_ext_push(nullptr, &stranger);
    qi_widget_ext_remove(&widget, &first);
    EXPECT_EQ(widget.head.ext, nullptr);
}

int classes_freed;
// A function registered for a class takes over the freeing of its records, so it has to release
// the memory as well as count.
void count_free(ExtRecord *record)
{
    classes_freed++;
    sm_ffree(record);
}

TEST_F(PiExtChains, APresentationRecordIsFreedThroughThisLayer)
{
    SmLabel label{};
    ExtRecord *record = pi_ext_new(PI_REC_LABEL, 40);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->type, EXT_PRESENTATION);
    // The class is kept in the spare field of the common record, beside the type that marks it as
    // belonging to this layer.
    EXPECT_EQ(record->spare, PI_REC_LABEL);
    pi_ext_set_drvobj(record, &label);
    EXPECT_EQ(pi_ext_drvobj(record), &label);
    EXPECT_EQ(pi_ext_drvobj(nullptr), nullptr);
    // The record itself is the registered object here. Freeing it must also drop this entry, or
    // the registry would keep a dangling pointer.
    pi_reg_add(record, PI_REG_UPDATE);
    qi_label_ext_add(&label, record);

    classes_freed = 0;
    // The function must be registered before the chain is freed, since that is when it is called.
    pi_ext_class_free_register(PI_REC_LABEL, count_free);
    ext_free_chain(&label.head.ext);
    EXPECT_EQ(classes_freed, 1);
    EXPECT_EQ(pi_reg_first(PI_REG_UPDATE), nullptr); // nothing waits for a freed record
    // Registration is global, so it is undone here; otherwise label records freed by later tests
    // would still go through the counter.
    pi_ext_class_free_register(PI_REC_LABEL, nullptr);
}

} // namespace

namespace {

TEST_F(PiRegistry, TheThreeDLookFollowsTheScreensEdit)
{
    // No edit and a value of 0 both mean the default, 1 turns the look on, and 2 is neither
    // default nor on.
    struct Case {
        int value; // -1: no edit
        int is_default, is_on;
    } cases[] = {{-1, 1, 0}, {0, 1, 0}, {1, 0, 1}, {2, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        SmScreen screen{};
        screen.head.owner = &screen;
        if (c.value >= 0) {
            const unsigned char value = static_cast<unsigned char>(c.value);
            ASSERT_EQ(edit_set(&screen, 91, &value, 1), 0);
        }
        EXPECT_EQ(pi_screen_3d_default(&screen), c.is_default);
        EXPECT_EQ(pi_screen_3d_on(&screen), c.is_on);
        // The screen is a local, but the edit added to it is not, so its chain is released in each
        // round.
        ext_free_chain(&screen.head.ext);
    }
    EXPECT_EQ(pi_screen_3d_on(nullptr), 0);
    EXPECT_EQ(pi_screen_help_edit(nullptr), nullptr);
}

} // namespace

namespace {

TEST_F(PiRegistry, WindowInquiriesCountOffsetsFromZero)
{
    SmScreen screen{};
    screen.rows = 20;
    screen.cols = 60;
    screen.view_last_row = 12;
    screen.view_last_col = 40;
    struct Case {
        // First row and column are stored from 1, with 0 for none. A first row of 3 gives offset 2
        // and a last row of 12 gives 11, but with a first row of 0 the 12 is returned unchanged.
        // The visible height is 12 - 3 + 1 = 10, and a code that is no window inquiry gives -1.
        int first_row, first_col, code, expect;
    } cases[] = {
        {3, 0, SC_VOLINE, 2},  {0, 0, SC_VOLINE, 0},  {0, 5, SC_VOCOLM, 4},
        {3, 0, SC_ELINE, 11},  {0, 0, SC_ELINE, 12},  {0, 5, SC_ECOLM, 39},
        {0, 0, SC_ECOLM, 40},  {3, 5, SC_NLINE, 20},  {3, 5, SC_NCOLM, 60},
        {3, 5, SC_VNLINE, 10}, {3, 5, I_NLINES, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        screen.view_first_row = static_cast<unsigned char>(c.first_row);
        screen.view_first_col = static_cast<unsigned char>(c.first_col);
        EXPECT_EQ(pi_win_inquire(&screen, c.code), c.expect);
    }
    screen.view_first_row = 1;
    // Counting from zero turns a first row of 1 into 0, the same answer as for no offset. This
    // variant keeps the two apart, with 1 for the former and 0 for the latter.
    EXPECT_EQ(pi_win_inquire_positive(&screen, SC_VOLINE), 1);
    screen.view_first_row = 0;
    EXPECT_EQ(pi_win_inquire_positive(&screen, SC_VOLINE), 0);
    EXPECT_EQ(pi_win_inquire(nullptr, SC_NLINE), -1);
}

} // namespace

// Object property lists: per-occurrence values of a widget's property in a scrolling store.
#include "screen_test_support.h"

#include "screen/objects/ext_chain.h"
#include "screen/objects/oprop.h"
#include "vnt/sm_field.h"

#include <string>
#include <vector>

namespace {

// Checks the property lists of a widget, each of which belongs to one property key and holds a
// text per occurrence, counted from 1. The fixture adds a push button array of 10 elements, and
// its helpers fill a list and read it back as a vector, so that a shifted list can be compared
// whole. The tests move from single lists, through inserting and deleting occurrences, to arrays
// whose lists live in their scrolling store. Lists belong to their widget: tests drop them by
// widget or by screen, not one by one.
struct PropertyLists : ScreenFixture {
    SmWidget *buttons = nullptr;
    void SetUp() override
    {
        ScreenFixture::SetUp();
        buttons = widget(1, 2, 2, "buttons", 10, 8, WT_PUSH_BUTTON);
    }

    std::string item(OpropList *list, int n)
    {
        char buffer[OPROP_ITEM_WIDTH + 1];
        if (oprop_get_text(list, n, buffer) != 0)
            return "<none>";
        return buffer;
    }
    // The items 1 to the count.
    std::vector<std::string> items(OpropList *list)
    {
        std::vector<std::string> all;
        for (int n = 1; n <= list->count; n++)
            all.push_back(item(list, n));
        return all;
    }
    // Writes the texts as items 1 to n under key 52. Since a new list replaces the widget's
    // earlier one of that key, a pointer from a previous call must no longer be used.
    OpropList *filled(std::vector<std::string> texts)
    {
        OpropList *list = oprop_new(buttons, 52);
        for (std::size_t i = 0; i < texts.size(); i++)
            EXPECT_EQ(oprop_set_text(list, static_cast<int>(i + 1), texts[i].c_str()), 0);
        return list;
    }
};

TEST_F(PropertyLists, NewListsHoldOneItemAndGrowWhenWritten)
{
    OpropList *list = oprop_new(buttons, 52);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count, 1);
    // The limit comes from the array's 10 elements.
    EXPECT_EQ(list->maximum, 10);
    EXPECT_EQ(item(list, 1), "");
    EXPECT_EQ(item(list, 2), "<none>");
    // Writing item 3 raises the count from 1 to 3, bringing item 2 into being on the way.
    EXPECT_EQ(oprop_set_text(list, 3, "^save"), 0);
    EXPECT_EQ(list->count, 3);
    EXPECT_EQ(item(list, 3), "^save");
    // Item 11 is past the maximum, 0 is before the first item, and a null text is refused too.
    EXPECT_EQ(oprop_set_text(list, 11, "too far"), -1);
    EXPECT_EQ(oprop_set_text(list, 0, "x"), -1);
    EXPECT_EQ(oprop_set_text(list, 1, nullptr), -1);
    EXPECT_EQ(oprop_find(buttons, 52), list);
    EXPECT_EQ(oprop_find(buttons, 53), nullptr);
    // A second list of the same key replaces the first.
    OpropList *again = oprop_new(buttons, 52);
    OpropList *other = oprop_new(buttons, 60);
    EXPECT_EQ(oprop_find(buttons, 52), again);
    EXPECT_EQ(oprop_find(buttons, 60), other);
    EXPECT_EQ(oprop_count(buttons), 2);
    EXPECT_EQ(item(again, 3), "<none>");
}

TEST_F(PropertyLists, ItemsAreCutTo250CharactersAndTrimmed)
{
    OpropList *list = oprop_new(buttons, 52);
    // Text that is too long is cut without an error: of 300 characters, 250 are kept.
    std::string long_text(300, 'k');
    ASSERT_EQ(oprop_set_text(list, 1, long_text.c_str()), 0);
    EXPECT_EQ(item(list, 1), std::string(250, 'k'));
    ASSERT_EQ(oprop_set_text(list, 2, "abc   "), 0);
    EXPECT_EQ(item(list, 2), "abc");
    EXPECT_EQ(oprop_last_nonblank(list), 2);
    // An empty text at item 4 is accepted, but the last non-blank item remains 2.
    ASSERT_EQ(oprop_set_text(list, 4, ""), 0);
    EXPECT_EQ(oprop_last_nonblank(list), 2);
}

struct ShiftCase {
    const char *what;
    bool insert;
    int position;
    int n;
    std::vector<std::string> before;
    std::vector<std::string> after;
};

TEST_F(PropertyLists, ListsFollowInsertedAndDeletedOccurrences)
{
    const std::vector<std::string> eight = {"a", "b", "c", "d", "e", "f", "g", "h"};
    // The limit of 10 shapes the third case: inserting 5 before eight items leaves room for a
    // shift of only 2, so none is pushed out. Deleting 5 from position 3 of four stops at the end
    // and leaves a and b.
    const ShiftCase cases[] = {
        {"insert past the last item moves nothing", true, 5, 2, {"a", "b", "c"}, {"a", "b", "c"}},
        {"insert in the middle", true, 2, 2, {"a", "b", "c"}, {"a", "", "", "b", "c"}},
        {"a full list inserts only what fits", true, 1, 5, eight,
         {"", "", "a", "b", "c", "d", "e", "f", "g", "h"}},
        {"delete in the middle", false, 2, 2, {"a", "b", "c", "d"}, {"a", "d"}},
        {"delete reaching past the last", false, 3, 5, {"a", "b", "c", "d"}, {"a", "b"}},
        {"delete after the last", false, 6, 2, {"a", "b", "c"}, {"a", "b", "c"}},
    };
    for (const ShiftCase &c : cases) {
        SCOPED_TRACE(c.what);
        OpropList *list = filled(c.before);
        OpropList *second = oprop_new(buttons, 99); // an empty list follows too
        int result = c.insert ? oprop_insert_all(buttons, c.position, c.n)
                              : oprop_delete_all(buttons, c.position, c.n);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(items(list), c.after);
        // A new list counts one blank item; after the call the count is 0, even in the cases where
        // the filled list does not move.
        EXPECT_EQ(second->count, 0);
        // Removes both lists, so the next case starts with a bare widget.
        widget_free_oprops(buttons);
        EXPECT_EQ(oprop_count(buttons), 0);
    }
}

TEST_F(PropertyLists, OccurrencesInsertedAndDeletedTakeTheirValuesAlong)
{
    // The sm_o_ functions take a field number and no screen, so they need the current one set.
    sm_cur_screen = screen;
    OpropList *list = filled({"^one", "^two", "^three"});
    for (int k = 1; k <= 3; k++)
        ASSERT_EQ(sm_o_putfield(1, k, ("b" + std::to_string(k)).c_str()), 0);
    ASSERT_GE(sm_o_ioccur(1, 2, 1), 0);
    EXPECT_EQ(items(list), (std::vector<std::string>{"^one", "", "^two", "^three"}));
    EXPECT_STREQ(sm_o_fptr(1, 3), "b2");
    // Deletes two occurrences from the first on, "^one" and the blank one just inserted; b2 moves
    // from 3 to 1 together with "^two".
    ASSERT_GE(sm_o_doccur(1, 1, 2), 0);
    EXPECT_EQ(items(list), (std::vector<std::string>{"^two", "^three"}));
    EXPECT_STREQ(sm_o_fptr(1, 1), "b2");

    // A scrolling array keeps its list in step with its store.
    SmWidget *array = widget(20, 10, 2, "rows", 3, 8, WT_PUSH_BUTTON);
    ScrollRecord *scroll = widget_scroll_record(array, 50);
    // The store must be ready before oprop_new, which makes the list use the array's store.
    ASSERT_EQ(sm_scroll_store_init(&scroll->store), 0);
    OpropList *rows = oprop_new(array, 52);
    // Five occurrences on three elements: the last two exist only in the store, and their property
    // values must shift as well.
    for (int k = 1; k <= 5; k++) {
        ASSERT_EQ(sm_o_putfield(20, k, ("r" + std::to_string(k)).c_str()), 0);
        ASSERT_EQ(oprop_set_text(rows, k, ("^r" + std::to_string(k)).c_str()), 0);
    }
    ASSERT_GE(sm_o_doccur(20, 2, 1), 0);
    EXPECT_EQ(items(rows), (std::vector<std::string>{"^r1", "^r3", "^r4", "^r5"}));
    EXPECT_STREQ(sm_o_fptr(20, 2), "r3");
    ASSERT_GE(sm_o_ioccur(20, 1, 1), 0);
    EXPECT_EQ(items(rows), (std::vector<std::string>{"", "^r1", "^r3", "^r4", "^r5"}));
    EXPECT_STREQ(sm_o_fptr(20, 2), "r1");
}

TEST_F(PropertyLists, MaximumFollowsTheArray)
{
    OpropList *list = filled({"a", "b", "c", "d"});
    // Lowering the maximum to 2 cuts off the items beyond it, c and d.
    oprop_set_max_all(buttons, 2);
    EXPECT_EQ(list->maximum, 2);
    EXPECT_EQ(items(list), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(oprop_set_count(list, 5), 0); // held at the maximum
    EXPECT_EQ(list->count, 2);
}

TEST_F(PropertyLists, ScrollingArraysKeepTheirItemsInTheArraysStore)
{
    SmWidget *array = widget(20, 10, 2, "rows", 3, 8);
    ScrollRecord *scroll = widget_scroll_record(array, 50);
    ASSERT_NE(scroll, nullptr);
    ASSERT_EQ(sm_scroll_store_init(&scroll->store), 0);
    OpropList *list = oprop_new(array, 52);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->store, scroll->store.store);
    // The limit is the 50 of the scroll record, not the 3 elements on the screen.
    EXPECT_EQ(list->maximum, 50);
    EXPECT_EQ(oprop_set_text(list, 40, "^deep"), 0);
    EXPECT_EQ(item(list, 40), "^deep");
    screen_free_oprops(screen);
    EXPECT_EQ(oprop_find(array, 52), nullptr);
}

TEST_F(PropertyLists, ListsGoWithTheirScreen)
{
    filled({"a", "b"});
    SmWidget *array = widget(20, 10, 2, "rows", 3, 8);
    ScrollRecord *scroll = widget_scroll_record(array, 50);
    ASSERT_EQ(sm_scroll_store_init(&scroll->store), 0);
    oprop_new(array, 52);
    // The fixture frees the screen; the sanitizer build checks that nothing is left.
}

} // namespace

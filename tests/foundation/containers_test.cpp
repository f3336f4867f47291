// Vectors, pointer lists and index tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "vnt/sm_containers.h"

namespace {

// Lets a unique_ptr own a vector, so it is freed even when a failing ASSERT leaves the test early.
struct VecDeleter {
    void operator()(SmVector *v) const { sm_vec_free(v); }
};
using VecPtr = std::unique_ptr<SmVector, VecDeleter>;

// Does for index tables what VecDeleter does for vectors; both make the early return of an ASSERT
// harmless to the memory.
struct TableDeleter {
    void operator()(IndexTable *t) const { sm_itbl_free(t); }
};
using TablePtr = std::unique_ptr<IndexTable, TableDeleter>;

// Reads without comparing i to the size. The tests use this to look at elements just past the size
// that are still inside the capacity.
int int_at(const SmVector *v, unsigned int i)
{
    return static_cast<const int *>(v->data)[i];
}

TEST(Vector, GrowthMultipliesByThreeHalvesAtLeastOnce)
{
    struct Step {
        unsigned int resize_to;
        unsigned int capacity;
    };
    // The steps share one vector, so their order matters. The first element brings room for 24,
    // which lasts until 25 are wanted and then becomes 54. Going down to 10 keeps the 54, and 200
    // gives 300.
    const Step steps[] = {{0, 0}, {1, 24}, {24, 24}, {25, 54}, {10, 54}, {200, 300}};
    VecPtr v(sm_vec_new(sizeof(int)));
    ASSERT_TRUE(v);
    for (const Step &step : steps) {
        ASSERT_EQ(sm_vec_resize(v.get(), step.resize_to), 0);
        EXPECT_EQ(v->size, step.resize_to);
        EXPECT_EQ(v->capacity, step.capacity) << "after resize to " << step.resize_to;
    }
}

TEST(Vector, NewMemoryAndVacatedElementsAreZero)
{
    VecPtr v(sm_vec_new(sizeof(int)));
    ASSERT_EQ(sm_vec_resize(v.get(), 5), 0);
    for (unsigned int i = 0; i < 5; i++)
        static_cast<int *>(v->data)[i] = 9;
    ASSERT_EQ(sm_vec_resize(v.get(), 2), 0);
    ASSERT_EQ(sm_vec_resize(v.get(), 5), 0);
    EXPECT_EQ(int_at(v.get(), 1), 9);
    // Elements 2 to 4 held 9 before the vector shrank to 2. They read as zero when it grows back,
    // while element 1, which was never given up, keeps its 9.
    EXPECT_EQ(int_at(v.get(), 2), 0);

    ASSERT_EQ(sm_vec_set_capacity(v.get(), 3), 0); // cuts the size
    EXPECT_EQ(v->size, 3u);
    // A capacity of 0 releases the memory itself, and data becomes null.
    ASSERT_EQ(sm_vec_set_capacity(v.get(), 0), 0);
    EXPECT_EQ(v->data, nullptr);
    EXPECT_EQ(v->size, 0u);
}

TEST(Vector, InsertAndDeleteShiftElements)
{
    VecPtr v(sm_vec_new(sizeof(int)));
    int values[] = {10, 20, 30};
    ASSERT_EQ(sm_vec_insert(v.get(), &values[0], 0), 0);
    ASSERT_EQ(sm_vec_insert(v.get(), &values[2], 1), 0); // index == size appends
    // The vector holds 10, 30 at this point; inserting at 1 moves 30 up to make room for 20.
    ASSERT_EQ(sm_vec_insert(v.get(), &values[1], 1), 0);
    EXPECT_EQ(sm_vec_insert(v.get(), &values[0], 4), -1); // size + 1
    ASSERT_EQ(v->size, 3u);
    EXPECT_EQ(int_at(v.get(), 0), 10);
    EXPECT_EQ(int_at(v.get(), 1), 20);
    EXPECT_EQ(int_at(v.get(), 2), 30);

    EXPECT_EQ(sm_vec_delete(v.get(), 3), -1);
    ASSERT_EQ(sm_vec_delete(v.get(), 0), 0);
    EXPECT_EQ(v->size, 2u);
    EXPECT_EQ(int_at(v.get(), 0), 20);
    // Index 2 now lies past the size of 2 but still within the capacity, so the read is valid.
    EXPECT_EQ(int_at(v.get(), 2), 0); // the freed last element is cleared
}

TEST(Vector, InsertingItsOwnElementSurvivesGrowth)
{
    VecPtr v(sm_vec_new(sizeof(int)));
    ASSERT_EQ(sm_vec_resize(v.get(), 24), 0); // full: the next insert moves the data
    static_cast<int *>(v->data)[5] = 77;
    // The source lies in the vector's own memory, which the insert moves to a larger block and
    // shifts by one. The value has to be saved or found again on the way. The original 77 then
    // stands at index 6 and its copy at 0.
    ASSERT_EQ(sm_vec_insert(v.get(), static_cast<int *>(v->data) + 5, 0), 0);
    EXPECT_EQ(int_at(v.get(), 0), 77);
    EXPECT_EQ(int_at(v.get(), 6), 77);
}

TEST(Vector, PointerOperations)
{
    VecPtr v(sm_vec_new(sizeof(void *)));
    int a = 1, b = 2, c = 3;
    ASSERT_EQ(sm_vec_insert_ptr(v.get(), &a, 0), 0);
    // A null is a valid element: it takes a place and counts in the size.
    ASSERT_EQ(sm_vec_insert_ptr(v.get(), nullptr, 1), 0);
    ASSERT_EQ(sm_vec_insert_ptr(v.get(), &b, 2), 0);
    EXPECT_EQ(sm_vec_find_ptr(v.get(), &b), 2);
    EXPECT_EQ(sm_vec_find_ptr(v.get(), &c), -1);

    std::vector<int> seen;
    // The callback reads through p without a check and relies on nulls being skipped. It captures
    // nothing, so that it converts to a plain function pointer; the result vector travels in user.
    sm_vec_each_ptr(v.get(), [](void *p, void *user) {
        static_cast<std::vector<int> *>(user)->push_back(*static_cast<int *>(p));
    }, &seen);
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));

    // Returns the pointer it took out, or null when the pointer is not there. The second call
    // finds nothing and leaves the size at 2: the null and b.
    EXPECT_EQ(sm_vec_remove_ptr(v.get(), &a), &a);
    EXPECT_EQ(sm_vec_remove_ptr(v.get(), &a), nullptr);
    EXPECT_EQ(v->size, 2u);

    // The elements are one byte wide, too small for a pointer, so the pointer calls must refuse
    // instead of writing past an element.
    VecPtr ints(sm_vec_new(sizeof(char)));
    EXPECT_EQ(sm_vec_insert_ptr(ints.get(), &a, 0), -1); // not a pointer vector
    EXPECT_EQ(sm_vec_find_ptr(ints.get(), &a), -1);
}

TEST(Vector, CompactSqueezesOutNullsAndShrinks)
{
    struct Case {
        unsigned int capacity;
        int non_null;
        unsigned int size;
        unsigned int new_capacity;
    };
    // A thinly filled vector falls to two thirds of its capacity: 100 to 66 and 30 to 20. 16 is
    // the floor, so 20 gives 16 and not 13. With 60 of 100 places in use the capacity stays, and
    // with none in use it drops straight to 16.
    const Case cases[] = {{100, 10, 10, 66}, {100, 0, 0, 16}, {100, 60, 60, 100}, {30, 5, 5, 20}, {20, 3, 3, 16}};
    int record = 0;
    for (const Case &c : cases) {
        VecPtr v(sm_vec_new(sizeof(void *)));
        ASSERT_EQ(sm_vec_set_capacity(v.get(), c.capacity), 0);
        ASSERT_EQ(sm_vec_resize(v.get(), c.capacity), 0);
        auto **items = static_cast<void **>(v->data);
        for (int i = 0; i < c.non_null; i++) // spread over the vector, nulls between
            items[static_cast<unsigned int>(i) * c.capacity / c.non_null] = &record;
        ASSERT_EQ(sm_vec_compact(v.get()), 0);
        EXPECT_EQ(v->size, c.size);
        EXPECT_EQ(v->capacity, c.new_capacity);
        for (unsigned int i = 0; i < v->size; i++)
            EXPECT_EQ(static_cast<void **>(v->data)[i], &record);
    }
}

struct Rec {
    int key;
    const char *name;
};

// Gets the records themselves, not the addresses of the vector's slots. Comparing instead of
// subtracting keeps the result right for keys far apart, where a difference could overflow.
int compare_recs(const void *a, const void *b)
{
    int x = static_cast<const Rec *>(a)->key, y = static_cast<const Rec *>(b)->key;
    return x < y ? -1 : x > y;
}

TEST(Vector, SortAndBinarySearch)
{
    Rec recs[] = {{40, "d"}, {10, "a"}, {30, "c"}, {20, "b"}, {50, "e"}};
    VecPtr v(sm_vec_new(sizeof(void *)));
    for (Rec &r : recs)
        ASSERT_EQ(sm_vec_insert_ptr(v.get(), &r, v->size), 0);
    sm_vec_sort(v.get(), compare_recs);
    std::string order;
    for (unsigned int i = 0; i < v->size; i++)
        order += static_cast<Rec *>(static_cast<void **>(v->data)[i])->name;
    EXPECT_EQ(order, "abcde");

    struct Probe {
        int key;
        const char *found;
    };
    // The misses lie below the first key, between two keys and above the last, the places where a
    // binary search can run off its range. The search relies on the vector being sorted with the
    // same comparison.
    const Probe probes[] = {{10, "a"}, {30, "c"}, {50, "e"}, {5, nullptr}, {35, nullptr}, {60, nullptr}};
    for (const Probe &p : probes) {
        Rec key{p.key, nullptr};
        auto *hit = static_cast<Rec *>(sm_vec_search(v.get(), compare_recs, &key));
        if (p.found) {
            ASSERT_NE(hit, nullptr) << p.key;
            EXPECT_STREQ(hit->name, p.found);
        } else {
            EXPECT_EQ(hit, nullptr) << p.key;
        }
    }
    VecPtr empty(sm_vec_new(sizeof(void *)));
    Rec key{10, nullptr};
    EXPECT_EQ(sm_vec_search(empty.get(), compare_recs, &key), nullptr);
}

TEST(PtrList, InsertGrowsFiveAtATimeAndClampsIndexes)
{
    PtrList list{};
    int items[7];
    EXPECT_EQ(sm_list_append(&list, &items[0]), 0);
    // Each insertion returns the index it really used. The list goes from 0 to 1, 0 and then to 1,
    // 2, 0; -1 and 99 both mean the end, which is 3 and then 4.
    EXPECT_EQ(sm_list_insert(&list, &items[1], 0), 0);
    EXPECT_EQ(sm_list_insert(&list, &items[2], 1), 1);
    EXPECT_EQ(sm_list_insert(&list, &items[3], -1), 3); // length 3: the end
    EXPECT_EQ(sm_list_insert(&list, &items[4], 99), 4);
    // Five entries fill the first allocation exactly; the sixth adds room for five more.
    EXPECT_EQ(list.capacity, 5);
    EXPECT_EQ(sm_list_append(&list, &items[5]), 5); // sixth insertion
    EXPECT_EQ(list.capacity, 10);

    const int expected[] = {1, 2, 0, 3, 4, 5};
    ASSERT_EQ(sm_list_length(&list), 6);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(sm_list_get(&list, i), &items[expected[i]]) << i;
    EXPECT_EQ(sm_list_get(&list, 6), nullptr);
    EXPECT_EQ(sm_list_get(&list, -1), nullptr);
    sm_list_free(&list);
    EXPECT_EQ(list.items, nullptr);
    sm_list_free(nullptr);
}

TEST(PtrList, DeleteRemoveAndFind)
{
    PtrList list{};
    int a, b, c, absent;
    sm_list_append(&list, &a);
    sm_list_append(&list, &b);
    sm_list_append(&list, &c);
    EXPECT_EQ(sm_list_find(&list, &c), 2);
    EXPECT_EQ(sm_list_find(&list, &absent), -1);
    EXPECT_EQ(sm_list_delete(&list, 3), -1);
    EXPECT_EQ(sm_list_delete(&list, -1), -1);
    EXPECT_EQ(sm_list_delete(&list, 0), 0);
    EXPECT_EQ(sm_list_remove(&list, &absent), -1);
    // After the first entry was deleted, c moved from index 2 to 1, and remove returns the index
    // where it found it.
    EXPECT_EQ(sm_list_remove(&list, &c), 1);
    EXPECT_EQ(sm_list_length(&list), 1);
    EXPECT_EQ(sm_list_get(&list, 0), &b);
    sm_list_init(&list);
    EXPECT_EQ(sm_list_length(&list), 0);
    sm_list_free(&list);
}

TEST(IndexTable, GivesBackEmptyBlocksAtTheChosenDensity)
{
    // Blocks of five records with a fraction of 0.2. On a release that empties a block, the
    // records in use are divided by the places that would remain without it; the block goes once
    // the result is down to the fraction.
    TablePtr t(sm_itbl_new(5, sizeof(int), 0.2));
    ASSERT_TRUE(t);
    int ids[6];
    for (int i = 0; i < 6; i++) {
        auto *rec = static_cast<int *>(sm_itbl_alloc(t.get(), nullptr, &ids[i]));
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(*rec, 0);
        *rec = 100 + i;
    }
    EXPECT_EQ(t->block_count, 2);
    EXPECT_EQ(t->total, 10);

    ASSERT_EQ(sm_itbl_release(t.get(), ids[5]), 0); // 5 / (10 - 5) = 1: kept
    EXPECT_EQ(t->total, 10);
    for (int i = 1; i <= 3; i++)
        ASSERT_EQ(sm_itbl_release(t.get(), ids[i]), 0);
    EXPECT_EQ(t->total, 10); // 2 / 5 = 0.4
    ASSERT_EQ(sm_itbl_release(t.get(), ids[4]), 0); // 1 / 5 = 0.2: the empty block goes
    EXPECT_EQ(t->total, 5);
    // The slot of the dropped block stays as a null entry, so the other blocks keep their numbers
    // and the indexes already handed out stay valid.
    EXPECT_EQ(t->blocks[1], nullptr);
    EXPECT_EQ(*static_cast<int *>(sm_itbl_get(t.get(), ids[0])), 100);

    EXPECT_EQ(sm_itbl_release(t.get(), ids[0]), 0); // the last block stays
    EXPECT_EQ(t->total, 5);
    // Releasing an index twice is refused, so a record cannot be counted as free twice.
    EXPECT_EQ(sm_itbl_release(t.get(), ids[0]), -1);
}

TEST(IndexTable, ReleasedIndexesAreNullAndHandedOutAgain)
{
    TablePtr t(sm_itbl_new(4, 8, -1));
    int a, b, c;
    sm_itbl_alloc(t.get(), nullptr, &a);
    auto *rec = static_cast<char *>(sm_itbl_alloc(t.get(), nullptr, &b));
    std::strcpy(rec, "stale");
    sm_itbl_alloc(t.get(), nullptr, &c);
    ASSERT_EQ(sm_itbl_release(t.get(), b), 0);
    EXPECT_EQ(sm_itbl_get(t.get(), b), nullptr);
    int again = -1;
    rec = static_cast<char *>(sm_itbl_alloc(t.get(), nullptr, &again));
    // The fourth place of the block was never used, but the released index is handed out first.
    EXPECT_EQ(again, b);
    EXPECT_EQ(rec[0], 0); // a reused record comes back zeroed

    const int outside[] = {-1, 4, 1000};
    for (int index : outside)
        EXPECT_EQ(sm_itbl_get(t.get(), index), nullptr) << index;
}

TEST(IndexTable, FractionOutsideZeroToOneNeverShrinks)
{
    // A NaN compares false with everything, so a test for "below 0 or above 1" alone would let it
    // through. All three are stored as -1.0.
    const double fractions[] = {-0.5, 1.5, std::nan("")};
    for (double f : fractions) {
        TablePtr t(sm_itbl_new(2, 4, f));
        EXPECT_EQ(t->fraction, -1.0);
        int ids[4];
        for (int &id : ids)
            sm_itbl_alloc(t.get(), nullptr, &id);
        for (int id : ids)
            sm_itbl_release(t.get(), id);
        // Four records made two blocks of two. All are free now, yet both blocks remain.
        EXPECT_EQ(t->total, 4);
    }
    EXPECT_EQ(sm_itbl_new(0, 4, 0.5), nullptr);
    EXPECT_EQ(sm_itbl_new(4, 0, 0.5), nullptr);
}

TEST(IndexTable, NextWalksInUseRecordsAcrossDroppedBlocks)
{
    TablePtr t(sm_itbl_new(2, 4, -1));
    int ids[6];
    for (int &id : ids)
        sm_itbl_alloc(t.get(), nullptr, &id);
    sm_itbl_release(t.get(), ids[2]);
    sm_itbl_release(t.get(), ids[3]);
    // A block can be dropped only when all its records are free; indexes 2 and 3, which make up
    // block 1, were released just before.
    ASSERT_EQ(sm_itbl_drop_block(t.get(), 1), 0);
    sm_itbl_release(t.get(), ids[4]);
    EXPECT_EQ(sm_itbl_drop_block(t.get(), 0), -1); // records still in use

    std::vector<int> walked;
    int index = -1;
    while (sm_itbl_next(t.get(), &index))
        walked.push_back(index);
    EXPECT_EQ(walked, (std::vector<int>{ids[0], ids[1], ids[5]}));
    // The walk starts after -1, passes over free records and the missing block, and ends with the
    // index at the total of 6, one past the last record.
    EXPECT_EQ(index, 6);

    index = 2; // inside the dropped block
    EXPECT_EQ(sm_itbl_get(t.get(), index), nullptr);
    int reused;
    sm_itbl_alloc(t.get(), nullptr, &reused);
    // Allocation first uses the free record at index 4. The next one finds every block full and
    // makes a new block in the empty slot 1, so the last two calls give indexes 2 and 3, and both
    // divide to 1.
    EXPECT_EQ(reused, ids[4]); // the free record of block 2 before a new block
    sm_itbl_alloc(t.get(), nullptr, &reused);
    sm_itbl_alloc(t.get(), nullptr, &reused);
    EXPECT_EQ(reused / 2, 1); // the dropped slot is reused
}

TEST(IndexTable, CursorChainsRecordsInCallerOrder)
{
    TablePtr t(sm_itbl_new(3, sizeof(int), -1));
    ItblNode *cursor = sm_itbl_new_node();
    // Each allocation links its record directly behind the cursor, in front of the earlier ones.
    // Allocating third, second, first therefore gives a chain that reads 1, 2, 3.
    int first, second, third;
    *static_cast<int *>(sm_itbl_alloc(t.get(), cursor, &third)) = 3;
    *static_cast<int *>(sm_itbl_alloc(t.get(), cursor, &second)) = 2;
    *static_cast<int *>(sm_itbl_alloc(t.get(), cursor, &first)) = 1;

    std::vector<int> values;
    // An index of -1 asks for the record right behind the cursor; otherwise the seek goes on from
    // the record the index names. At the end it returns null and leaves the index on the last
    // record.
    int index = -1;
    for (void *rec = sm_itbl_seek(t.get(), cursor, &index); rec; rec = sm_itbl_seek(t.get(), cursor, &index))
        values.push_back(*static_cast<int *>(rec));
    EXPECT_EQ(values, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(index, third);

    EXPECT_NE(sm_itbl_release_at(t.get(), cursor), nullptr); // releases "1"
    EXPECT_EQ(sm_itbl_get(t.get(), first), nullptr);
    index = -1;
    EXPECT_EQ(*static_cast<int *>(sm_itbl_seek(t.get(), cursor, &index)), 2);
    // This release goes by index and does not mention the cursor, yet the cursor pointed at this
    // very record. Without the repair it would lead to a free one.
    sm_itbl_release(t.get(), second); // unchaining mends the cursor's link
    index = -1;
    EXPECT_EQ(*static_cast<int *>(sm_itbl_seek(t.get(), cursor, &index)), 3);
    sm_itbl_release(t.get(), third);
    // The chain is empty now, so there is nothing behind the cursor to release and the answer is
    // null.
    EXPECT_EQ(sm_itbl_release_at(t.get(), cursor), nullptr);
    index = first; // a free record's node leads nowhere
    EXPECT_EQ(sm_itbl_seek(t.get(), cursor, &index), nullptr);
    // The node was made apart from the table and is freed by hand; the table itself goes when t
    // leaves the scope.
    sm_itbl_free_node(cursor);
}

} // namespace

// Client operations of the scrolling stores: choosing and attaching the store, moving
// occurrences with their flags, setting the count, and inserting and deleting over a
// synchronised ring with the presentation announcements and screen events they make.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "screen/stores/scroll_store.h"
#include "vnt/pi_driver.h"
#include "vnt/pi_hooks.h"
#include "vnt/sm_install.h"
#include "vnt/sm_options.h"
#include "vnt/sm_screen_event.h"

namespace {

// Screen events as (operation, a, b, c), in the order they were raised. The tests clear the list
// after their preparation, so that positions such as front and back refer to the operation under
// test.
std::vector<std::tuple<int, int, int, int>> events;
int event_answer = 0;
std::vector<std::pair<int, long>> requests;
int recorded_operations = 0;

int record_event(int operation, int a, int b, int c, void *)
{
    events.emplace_back(operation, a, b, c);
    // Only the question gets the answer a test has chosen; other events are answered 0.
    return operation == SM_EVENT_ASK ? event_answer : 0;
}

int record_request(int request, long argument, void *)
{
    requests.emplace_back(request, argument);
    return 0;
}

// An application store that counts its calls and keeps occurrences in the memory store.
int counting_store(ScrollRequest *request, int operation)
{
    recorded_operations++;
    return sm_mbscroll(request, operation);
}

// Gives the tests scrolling arrays without a screen. Records made by array() are owned by
// records_, and those with a store are also listed in attached_, so that TearDown can release the
// stores while the records still exist.
class ScrollClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        events.clear();
        requests.clear();
        event_answer = 0;
        recorded_operations = 0;
        sm_screen_event_hook = record_event;
        // The previous control hook is kept and put back by TearDown, whereas the event hook is
        // simply cleared there.
        previous_control_ = pi_set_control_hook(record_request);
    }
    void TearDown() override
    {
        // A test may have released a record already, as the last one does with b, so a second
        // release of the same record has to be harmless.
        for (ScrollStoreRecord *record : attached_)
            sm_scroll_store_release(record);
        sm_screen_event_hook = nullptr;
        pi_set_control_hook(previous_control_);
        // The default store and the editor option are global. Resetting them here keeps a test
        // that stops early from changing the stores of the next one.
        sm_install_one(SM_HOOK_SCROLL_DEFAULT, nullptr);
        sm_iset(I_INXFORM, 0);
    }

    ScrollStoreRecord *array(int elements, int length, int maximum, int field_number = 1)
    {
        // Each record is allocated on its own, so its address holds when records_ grows; ring
        // links and attached_ keep plain pointers to it.
        records_.push_back(std::make_unique<ScrollStoreRecord>());
        ScrollStoreRecord *record = records_.back().get();
        sm_scroll_record_init(record, elements, length, maximum);
        record->field_number = field_number;
        return record;
    }

    ScrollStoreRecord *attached(int elements, int length, int maximum, int field_number = 1)
    {
        ScrollStoreRecord *record = array(elements, length, maximum, field_number);
        // This is an EXPECT because the ASSERT macros return without a value and cannot be used in
        // a function that returns one.
        EXPECT_EQ(sm_scroll_store_init(record), 0);
        attached_.push_back(record);
        return record;
    }

    // Joins the arrays into a circle: {a, b, c} becomes a to b, b to c and c back to a. A single
    // array would point to itself.
    static void link(std::vector<ScrollStoreRecord *> ring)
    {
        for (size_t i = 0; i < ring.size(); i++)
            ring[i]->ring = ring[(i + 1) % ring.size()];
    }

    static int put(ScrollStoreRecord *record, int k, const std::string &text, unsigned char a0 = 0)
    {
        std::string data = text;
        // The occurrence is brought to exactly the record's length, with blanks added or the
        // excess cut off.
        data.resize(static_cast<size_t>(record->length), ' ');
        ScrollOccurrence occurrence{};
        occurrence.occurrence = k;
        occurrence.data = data.data();
        occurrence.attributes[0] = a0;
        int result = sm_scroll_put_occ(record, &occurrence);
        // The helper keeps last_used as a client would: a successful put past it raises it, and a
        // failed put leaves it alone.
        if (result == 0 && k > record->last_used)
            record->last_used = k;
        return result;
    }

    static std::string get(ScrollStoreRecord *record, int k)
    {
        ScrollOccurrence occurrence{};
        occurrence.occurrence = k;
        if (sm_scroll_get_occ(record, &occurrence) < 0)
            return "<fail>";
        // The text is copied with an explicit length, before the occurrence is freed. Trailing
        // blanks are then cut, so a blank occurrence reads as "" and differs from "<fail>".
        std::string text(occurrence.data, static_cast<size_t>(record->length));
        sm_scroll_occ_free(&occurrence);
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        return text;
    }

    static std::vector<std::string> all(ScrollStoreRecord *record)
    {
        std::vector<std::string> texts;
        for (int k = 1; k <= record->count; k++)
            texts.push_back(get(record, k));
        return texts;
    }

    std::vector<std::unique_ptr<ScrollStoreRecord>> records_;
    std::vector<ScrollStoreRecord *> attached_;
    PiControlHook previous_control_ = nullptr;
};

TEST_F(ScrollClient, AttachingChoosesTheNamedTheDefaultOrTheMemoryStore)
{
    ScrollStoreRecord *plain = attached(4, 8, 100);
    EXPECT_EQ(plain->store, sm_mbscroll);
    EXPECT_EQ(plain->count, 4);
    EXPECT_TRUE(requests.empty()) << "attaching announces no change of count";

    sm_install_one(SM_HOOK_SCROLL_DEFAULT, SM_FUNC(counting_store));
    ScrollStoreRecord *by_default = attached(2, 8, 100);
    EXPECT_EQ(by_default->store, counting_store);
    // Shows that attaching itself called the default store, not merely that its pointer was
    // recorded.
    EXPECT_GT(recorded_operations, 0);

    FuncEntry entry{"vecstore", SM_FUNC(sm_vecscroll), SM_LANG_C, 0, 0, 0};
    int count = 1;
    ASSERT_NE(sm_install(SM_LIST_SCROLL, &entry, &count), nullptr);
    ScrollStoreRecord *named = array(2, 8, 100);
    // The counting default is still installed at this point, so the check below shows that a store
    // named by the record comes before the default.
    named->store_name = "vecstore";
    ASSERT_EQ(sm_scroll_store_init(named), 0);
    attached_.push_back(named);
    EXPECT_EQ(named->store, sm_vecscroll);

    // In the screen editor the named store is passed over.
    sm_iset(I_INXFORM, 1);
    ScrollStoreRecord *designing = array(2, 8, 100);
    designing->store_name = "vecstore";
    ASSERT_EQ(sm_scroll_store_init(designing), 0);
    attached_.push_back(designing);
    // With the name ignored the choice falls to the installed default, not straight to the memory
    // store.
    EXPECT_EQ(designing->store, counting_store);

    // A length of 300 is refused by the store and attaching passes the failure on. The record is
    // not added to attached_, having no store to release.
    ScrollStoreRecord *too_long = array(2, 300, 100);
    EXPECT_EQ(sm_scroll_store_init(too_long), -1);
}

TEST_F(ScrollClient, OccurrencesKeepTheirFlagsInTheAttributeBytes)
{
    ScrollStoreRecord *record = attached(3, 6, 50);
    record->attributes[2] = 0x40; // right-justified: not an occurrence flag, kept from the record
    std::string data = "value ";
    ScrollOccurrence out{};
    out.occurrence = 2;
    out.data = data.data();
    // The extra bits 0x05 here and 0x10 in byte 3 are not occurrence flags. They must be missing
    // when the occurrence is read back, while 0x40 in byte 2 comes from the record.
    out.attributes[0] = ATTR0_MDT | 0x05;
    out.attributes[2] = ATTR2_SELECTED;
    out.attributes[3] = N_CPROTECT | 0x10;
    out.attribute = 0x1234;
    ASSERT_EQ(sm_scroll_put_occ(record, &out), 0);
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().first, PI_CTL_FIELD_CHANGED);

    ScrollOccurrence in{};
    // Only the number is set: the data pointer starts null and is supplied by the get, which is
    // why it must be freed afterwards.
    in.occurrence = 2;
    ASSERT_EQ(sm_scroll_get_occ(record, &in), 0);
    EXPECT_EQ(std::string(in.data, 6), "value ");
    EXPECT_EQ(in.attribute, 0x1234);
    EXPECT_EQ(in.attributes[0], ATTR0_MDT);
    EXPECT_EQ(in.attributes[2], 0x40 | ATTR2_SELECTED);
    EXPECT_EQ(in.attributes[3], N_CPROTECT);
    sm_scroll_occ_free(&in);
    EXPECT_EQ(in.data, nullptr);

    // Beyond the count nothing is read; beyond the maximum nothing is written.
    in.occurrence = 4;
    EXPECT_EQ(sm_scroll_get_occ(record, &in), -1);
    EXPECT_EQ(put(record, 51, "x"), -1);
    // A put beyond the count raises it.
    EXPECT_EQ(put(record, 20, "far"), 0);
    // The count was 3, the number of elements. Writing occurrence 20 is within the maximum of 50,
    // so the array grows to it.
    EXPECT_EQ(record->count, 20);
    EXPECT_EQ(get(record, 20), "far");
}

TEST_F(ScrollClient, TheCountStaysBetweenTheElementCountAndTheMaximum)
{
    ScrollStoreRecord *record = attached(5, 10, 150, 7);
    struct Case {
        // With 5 elements and a maximum of 150, 200 is cut to 150, while 3 and -2 are raised to 5.
        // Being adjusted is not a failure, so the result stays 0.
        int asked, count, result;
    } cases[] = {{200, 150, 0}, {3, 5, 0}, {40, 40, 0}, {-2, 5, 0}};
    for (const Case &c : cases) {
        EXPECT_EQ(sm_scroll_set_count(record, c.asked), c.result) << c.asked;
        EXPECT_EQ(record->count, c.count) << c.asked;
    }
    EXPECT_EQ(get(record, 5), "");
    // The last case left the count at 5, so occurrence 5 is readable and blank and 6 no longer
    // exists.
    EXPECT_EQ(get(record, 6), "<fail>");
}

TEST_F(ScrollClient, ReducingTheCountBelowTheLastUsedIsReportedAndScrollsBack)
{
    ScrollStoreRecord *record = attached(3, 4, 100, 9);
    for (int k = 1; k <= 12; k++)
        ASSERT_EQ(put(record, k, "o" + std::to_string(k)), 0);
    // Set by hand so that the test can see the reduction clear it.
    record->flags |= SCROLL_LAST_USED_VALID;
    record->first_displayed = 9;
    events.clear();
    EXPECT_EQ(sm_scroll_set_count(record, 6), 0);
    ASSERT_EQ(events.size(), 1u);
    // The values are the number of occurrences dropped (12 - 6 = 6), the field number 9 and the
    // new count 6.
    EXPECT_EQ(events[0], std::make_tuple(SM_EVENT_COUNT_REDUCED, 6, 9, 6));
    // Three elements over six occurrences can start at 6 - 3 + 1 = 4 at the latest, so the display
    // moves back from 9.
    EXPECT_EQ(record->first_displayed, 4);
    EXPECT_LE(record->last_used, 6);
    EXPECT_FALSE(record->flags & SCROLL_LAST_USED_VALID);
}

TEST_F(ScrollClient, InsertingMakesRoomAndMovesTheRingTogether)
{
    ScrollStoreRecord *names = attached(3, 6, 10, 1);
    ScrollStoreRecord *ages = attached(3, 3, 10, 2);
    // Both arrays are linked before they are filled. The insertion is then asked of names only,
    // and ages has to follow through the ring.
    link({names, ages});
    for (int k = 1; k <= 4; k++) {
        put(names, k, "n" + std::to_string(k));
        put(ages, k, std::to_string(20 + k));
    }
    events.clear();
    requests.clear();
    EXPECT_EQ(sm_scroll_insert(names, 2, 2), 2);
    EXPECT_EQ(all(names), (std::vector<std::string>{"n1", "", "", "n2", "n3", "n4"}));
    EXPECT_EQ(all(ages), (std::vector<std::string>{"21", "", "", "22", "23", "24"}));
    EXPECT_EQ(names->last_used, 6);
    // Asked whether the whole ring takes part, then told of the insertion.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(std::get<0>(events[0]), SM_EVENT_ASK);
    // The event carries the number inserted, the field number and the occurrence inserted at. An
    // event of zeros comes after it as the last one.
    EXPECT_EQ(events[events.size() - 2], std::make_tuple(SM_EVENT_OCCURRENCES, 2, 1, 2));
    EXPECT_EQ(events.back(), std::make_tuple(SM_EVENT_OCCURRENCES, 0, 0, 0));
    // The maximum of 10 leaves room for 4 more only.
    EXPECT_EQ(sm_scroll_insert(names, 1, 9), 4);
    EXPECT_EQ(names->count, 10);
    // Six occurrences were in use, so 10 - 6 = 4 of the 9 asked for fit. n1 moves from 1 to 5 and
    // n4 from 6 to 10, and the array is then full.
    EXPECT_EQ(get(names, 5), "n1");
    EXPECT_EQ(get(names, 10), "n4");
    EXPECT_EQ(sm_scroll_insert(names, 1, 1), 0);
}

TEST_F(ScrollClient, AMemberProtectedFromClearingKeepsItsOccurrencesUnlessTheHookSaysAll)
{
    for (int answer : {0, 1}) {
        ScrollStoreRecord *keys = attached(2, 4, 20, 1);
        ScrollStoreRecord *fixed = attached(2, 4, 20, 2);
        // Marks the second member as protected from clearing, which leaves it out of the ring's
        // moves unless the question is answered with 1.
        fixed->attributes[3] = N_CPROTECT;
        link({keys, fixed});
        for (int k = 1; k <= 3; k++) {
            put(keys, k, "k" + std::to_string(k));
            put(fixed, k, "f" + std::to_string(k));
        }
        event_answer = answer;
        EXPECT_EQ(sm_scroll_insert(keys, 1, 1), 1);
        EXPECT_EQ(get(keys, 1), "");
        EXPECT_EQ(get(fixed, 1), answer ? "" : "f1") << answer;
        EXPECT_EQ(sm_scroll_delete(keys, 1, 1), 1);
        EXPECT_EQ(get(keys, 1), "k1");
        // The text is f1 for both answers but for different reasons: with 0 the member never
        // moved, with 1 it was pushed down by the insertion and pulled back by the deletion.
        EXPECT_EQ(get(fixed, 1), "f1") << answer;
    }
}

TEST_F(ScrollClient, DeletingPullsTheRingBackAndShrinksTheCountToTheData)
{
    ScrollStoreRecord *a = attached(3, 4, 50, 1);
    ScrollStoreRecord *b = attached(3, 4, 50, 2);
    link({a, b});
    for (int k = 1; k <= 8; k++) {
        put(a, k, "a" + std::to_string(k));
        put(b, k, "b" + std::to_string(k));
    }
    ASSERT_EQ(a->count, 8);
    a->first_displayed = b->first_displayed = 6;
    events.clear();
    requests.clear();
    EXPECT_EQ(sm_scroll_delete(a, 2, 3), 3);
    EXPECT_EQ(all(a), (std::vector<std::string>{"a1", "a5", "a6", "a7", "a8"}));
    EXPECT_EQ(all(b), (std::vector<std::string>{"b1", "b5", "b6", "b7", "b8"}));
    EXPECT_EQ(a->last_used, 5);
    // Deleting 3 of 8 leaves 5, so three elements can start at 5 - 3 + 1 = 3 at the latest. The
    // other member of the ring scrolls back with it.
    EXPECT_EQ(a->first_displayed, 3);
    EXPECT_EQ(b->first_displayed, 3);
    EXPECT_EQ(events.front(), std::make_tuple(SM_EVENT_ASK, 288, 1, 0));
    // Searched for rather than indexed, as its exact position among the events is not fixed. The
    // count is negative for a deletion: 3 removed from field 1 at occurrence 2.
    EXPECT_NE(std::find(events.begin(), events.end(), std::make_tuple(SM_EVENT_OCCURRENCES, -3, 1, 2)), events.end());
    EXPECT_EQ(events.back(), std::make_tuple(SM_EVENT_COUNT_REDUCED, 3, 1, 5));
    // Far past the data nothing is lost.
    EXPECT_EQ(sm_scroll_delete(a, 40, 2), 2);
    EXPECT_EQ(all(a), (std::vector<std::string>{"a1", "a5", "a6", "a7", "a8"}));
}

TEST_F(ScrollClient, ReleasingTakesTheArrayOutOfItsRing)
{
    ScrollStoreRecord *a = attached(2, 4, 10, 1);
    ScrollStoreRecord *b = attached(2, 4, 10, 2);
    ScrollStoreRecord *c = attached(2, 4, 10, 3);
    link({a, b, c});
    sm_scroll_store_release(b);
    EXPECT_EQ(b->store, nullptr);
    // A released array is left as a ring of its own, and its neighbours are joined past it.
    EXPECT_EQ(b->ring, b);
    EXPECT_EQ(a->ring, c);
    EXPECT_EQ(c->ring, a);
}

} // namespace

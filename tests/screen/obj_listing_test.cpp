// Object listings: the ids of the objects inside a container, handed out one by one.
#include "screen_test_support.h"

#include "screen/objects/obj_ids.h"
#include "screen/objects/ext_chain.h"
#include "vnt/sm_objects.h"

#include <vector>

namespace {

// These tests open listings on different containers and check which objects come out, in which
// order, and when a listing stops being valid. listed() runs one listing from start to finish and
// turns the ids into pointers, so expected contents can be written as plain vectors. The remaining
// tests call the listing functions directly to check remaining counts, early ending and the
// freeing of a listed screen.
struct Listings : ScreenFixture {
    void TearDown() override
    {
        pr_id_reset();
        // gtest calls only the override, so the base cleanup has to be invoked here.
        ScreenFixture::TearDown();
    }

    // The objects a listing hands out, in order, ended by its -1.
    std::vector<void *> listed(void *container)
    {
        int listing = sm_list_objects_start(pr_obj_id(0, container));
        EXPECT_GT(listing, 0);
        std::vector<void *> objects;
        for (int id; (id = sm_list_objects_next(listing)) > 0;)
            objects.push_back(pr_id_to_obj(0, id));
        // The call that ended the loop also closed the listing, so its id is now unknown.
        EXPECT_EQ(sm_list_objects_next(listing), -3);
        return objects;
    }
};

TEST_F(Listings, ContainersListWhatTheyHold)
{
    SmArea *frame = box(1, 1, 10, 40, "frame");
    SmWidget *inside = widget(1, 2, 2, "inside");
    SmLabel *caption = label(3, 2, "Caption");
    SmWidget *outside = widget(2, 12, 2, "outside");
    // This widget has three occurrences but appears once in each listing that holds it.
    SmWidget *third = widget(3, 13, 2, "third", 3);
    SmGroup *group = group_new(screen, 0);
    // Members are added in the opposite order to the expected result, here and for the table view,
    // which shows that listings do not follow the order of joining.
    group_add_member(group, outside);
    group_add_member(group, inside);
    SmTableView *view = table_view_new(screen);
    table_view_add_member(view, third);
    table_view_add_member(view, inside);
    SyncGroup *sync = sync_group_new(screen);
    // The link to a sync group is kept in the scroll record, so the record is made before
    // sync_group_link.
    widget_scroll_record(third, 10);
    sync_group_link(sync, third);

    EXPECT_EQ(listed(screen),
              (std::vector<void *>{frame, group, inside, caption, outside, sync, third, view}));
    EXPECT_EQ(listed(frame), (std::vector<void *>{inside, caption}));
    EXPECT_EQ(listed(group), (std::vector<void *>{inside, outside}));
    EXPECT_EQ(listed(view), (std::vector<void *>{inside, third}));
    EXPECT_EQ(listed(sync), (std::vector<void *>{third}));
    // A plain widget still yields a valid listing, just an empty one, rather than an error.
    EXPECT_EQ(listed(inside), std::vector<void *>{}); // not a container
}

TEST_F(Listings, NestedTabCardsBelongToTheirDeck)
{
    SmArea *deck_area = box(2, 2, 20, 60, "deck");
    deck_area->flags |= AREA_TAB_DECK;
    auto *deck = reinterpret_cast<TabDeck *>(ext_get_or_add(deck_area, EXT_TAB_DECK, sizeof(TabDeck)));
    SmWidget *card_widget = widget(1, 1, 3, "card", 1, 8, WT_TAB_CARD);
    // The deck keeps this pointer until TearDown, after the test body's locals are gone, hence
    // static. The element is assigned separately because a static initializer would run only once
    // and keep an old widget if the test were repeated.
    static SmWidget *cards[1];
    cards[0] = card_widget;
    deck->cards = cards;
    deck->card_count = 1;
    deck->area = deck_area;
    auto *card = reinterpret_cast<TabCard *>(ext_get_or_add(card_widget, EXT_TAB_CARD, sizeof(TabCard)));
    card->deck = deck;
    card->widget = card_widget;
    SmWidget *inner_card = widget(2, 4, 4, "inner_card", 1, 8, WT_TAB_CARD);
    auto *inner = reinterpret_cast<TabCard *>(ext_get_or_add(inner_card, EXT_TAB_CARD, sizeof(TabCard)));
    inner->widget = inner_card;
    SmWidget *on_inner = widget(3, 6, 6, "on_inner");
    // This builds a chain: on_inner lies on inner_card, which lies on the deck's only card.
    // inner_card is not entered in deck->cards, so the deck reaches it through its member record.
    for (auto [object, on] : {std::pair<void *, TabCard *>{inner_card, card}, {on_inner, inner}}) {
        auto *member = reinterpret_cast<CardMember *>(ext_new(EXT_CARD_MEMBER, sizeof(CardMember)));
        member->card = on;
        ext_attach(object, &member->ext);
    }
    EXPECT_EQ(listed(card_widget), (std::vector<void *>{inner_card, on_inner}));
    EXPECT_EQ(listed(inner_card), (std::vector<void *>{on_inner}));
    // Listing the deck gives what lies on its cards at any depth, but not the deck's own card.
    EXPECT_EQ(listed(deck_area), (std::vector<void *>{inner_card, on_inner}));
}

TEST_F(Listings, CountsEndsAndUnknownIds)
{
    widget(1, 1, 1, "a");
    widget(2, 2, 1, "b");
    int listing = sm_list_objects_start(pr_obj_id(0, screen));
    ASSERT_GT(listing, 0);
    EXPECT_EQ(sm_list_objects_count(listing), 2);
    EXPECT_GT(sm_list_objects_next(listing), 0);
    EXPECT_EQ(sm_list_objects_count(listing), 1);
    EXPECT_GT(sm_list_objects_next(listing), 0);
    // The count is what remains, going 2, 1, 0. A listing with nothing left still exists; the
    // following call returns -1 and closes it, and after that every call gives -3.
    EXPECT_EQ(sm_list_objects_count(listing), 0);
    EXPECT_EQ(sm_list_objects_next(listing), -1);
    EXPECT_EQ(sm_list_objects_next(listing), -3);
    EXPECT_EQ(sm_list_objects_count(listing), -3);
    EXPECT_EQ(sm_list_objects_end(listing), -3);

    int ended = sm_list_objects_start(pr_obj_id(0, screen));
    // A listing can be ended early, with both objects still unread.
    EXPECT_EQ(sm_list_objects_end(ended), 0);
    EXPECT_EQ(sm_list_objects_next(ended), -3);

    EXPECT_EQ(sm_list_objects_start(4242), -3);
    EXPECT_EQ(sm_list_objects_start(PR_APPLICATION), -3);
    EXPECT_EQ(sm_list_objects_next(pr_obj_id(0, screen)), -3); // a screen is no listing
}

TEST_F(Listings, AListingOutlivesNothingWhenItsScreenGoes)
{
    SmScreen *other = screen_new("other", 5, 5);
    screen_elements_reserve(other, 1);
    widget_new(other, 1, 1, 0, 0, 1, 0, 3, 0);
    int listing = sm_list_objects_start(pr_obj_id(0, other));
    ASSERT_GT(listing, 0);
    int first = sm_list_objects_next(listing);
    screen_free(other);
    EXPECT_EQ(pr_id_to_obj(0, first), nullptr); // the ids it handed out are gone
    // Freeing the screen does not close the listing, so the caller still has to end it.
    EXPECT_EQ(sm_list_objects_end(listing), 0);
}

} // namespace

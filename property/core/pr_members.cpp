// Members of container objects (see pr_members.h). Every walk is bounded, so a damaged ring or
// chain never loops.
#include "property/core/pr_members.h"

#include "property/handlers/pr_splitter.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"

#include <cstddef>

namespace {

// Counts the members of a container or picks the n-th one, with the same routines serving both
// through a wanted number, where 0 means count. Members of screens, groups, tab cards and grids
// are found by walking the owning screen and testing each object. Synchronised groups and table
// views follow their own links, and decks and splitter frames index an array.
constexpr int kChainLimit = 100000;

// The state of one screen walk, handed to pick_step through its untyped data pointer.
struct Pick {
    int wanted;        // the n-th match, 0 to count them all
    int seen;
    void *container;
    bool (*match)(void *container, int kind, void *object);
    void *found;
    int found_kind;
};

int pick_step(int kind, void *object, void *data)
{
    auto *pick = static_cast<Pick *>(data);
    if (!pick->match(pick->container, kind, object))
        return 0;
    // The count is raised before the comparison, so it starts at 1 and a wanted number of 0 never
    // matches: the walk then counts everything.
    if (++pick->seen == pick->wanted) {
        pick->found = object;
        pick->found_kind = kind;
        return 1;
    }
    return 0;
}

// The walk can meet the screen itself, which is not its own member.
bool screen_member(void *container, int, void *object) { return object != container; }

// A widget belongs to a group through an extension record on its own chain; one without that
// record is in no group.
bool group_member(void *container, int kind, void *object)
{
    if (kind != SM_OBJ_WIDGET)
        return false;
    auto *member = reinterpret_cast<GroupMember *>(ext_find(obj_chain(object), EXT_GROUP_MEMBER));
    return member && member->group == container;
}

bool card_member(void *container, int, void *object)
{
    // The container is ruled out before any card is looked up, so a card widget never counts as
    // its own member.
    if (object == container)
        return false;
    TabCard *card = obj_card(object);
    return card && card->widget == container;
}

bool grid_member(void *container, int kind, void *object)
{
    if (kind != SM_OBJ_WIDGET)
        return false;
    auto *column =
        reinterpret_cast<GridColumnMember *>(ext_find(obj_chain(object), EXT_GRID_COLUMN));
    return column && column->grid == container;
}

// Walks the screen of the container; answers the count (wanted 0) or fills the n-th.
int walk(void *container, int wanted, bool (*match)(void *, int, void *), void **found,
         int *found_kind)
{
    // An object without an owning screen cannot be walked and answers -1, which differs from 0 for
    // a container with no members.
    SmScreen *screen = obj_head(container)->owner;
    if (!screen)
        return -1;
    Pick pick{wanted, 0, container, match, nullptr, -1};
    screen_walk_objects(screen, pick_step, &pick);
    if (found) {
        *found = pick.found;
        *found_kind = pick.found_kind;
    }
    return pick.seen;
}

// Ring links point at the store embedded in a scroll record, not at the record's start. Stepping
// back by the offset of that field recovers the record: were the offset 16, a store at 1016 would
// belong to the record at 1000.
ScrollRecord *scroll_of_store(ScrollStoreRecord *store)
{
    return reinterpret_cast<ScrollRecord *>(reinterpret_cast<char *>(store) -
                                            offsetof(ScrollRecord, store));
}

// The arrays of a synchronised group's ring, from its first member.
int ring_member(SyncGroup *group, int wanted, SmWidget **found)
{
    ScrollRecord *first = group->first_member;
    if (!first)
        return 0;
    ScrollRecord *scroll = first;
    int count = 0;
    for (int guard = 0; scroll && guard < kChainLimit; guard++) {
        if (++count == wanted) {
            *found = scroll->widget;
            return count;
        }
        ScrollStoreRecord *next = scroll->store.ring;
        // The ring closes on the first record's store; a null link ends it as well.
        if (!next || next == &first->store)
            break;
        scroll = scroll_of_store(next);
    }
    return count;
}

// The link to the next widget sits in the current widget's table view extension, so a widget
// without one ends the chain but is still counted.
int table_view_member(SmTableView *view, int wanted, SmWidget **found)
{
    int count = 0;
    SmWidget *widget = view->first_member;
    for (int guard = 0; widget && guard < kChainLimit; guard++) {
        if (++count == wanted) {
            *found = widget;
            return count;
        }
        auto *member =
            reinterpret_cast<TableViewMember *>(ext_find(widget->head.ext, EXT_TABLE_VIEW));
        widget = member ? member->next_member : nullptr;
    }
    return count;
}

// Sets found and found_kind on every path. With a wanted number the answer may be the position
// reached or the full count, depending on the container, so a caller looking for a member must
// test found. -1 means the object is not a container.
int members(int kind, void *object, int wanted, void **found, int *found_kind)
{
    *found = nullptr;
    *found_kind = -1;
    switch (kind) {
    case SM_OBJ_SCREEN: return walk(object, wanted, screen_member, found, found_kind);
    case SM_OBJ_GROUP: return walk(object, wanted, group_member, found, found_kind);
    case SM_OBJ_WIDGET:
        if (static_cast<SmWidget *>(object)->type != WT_TAB_CARD)
            return -1;
        return walk(object, wanted, card_member, found, found_kind);
    case SM_OBJ_AREA: {
        auto *area = static_cast<SmArea *>(object);
        if (area->flags & AREA_GRID)
            return walk(object, wanted, grid_member, found, found_kind);
        if (area->flags & AREA_TAB_DECK) {
            auto *deck = reinterpret_cast<TabDeck *>(ext_find(area->head.ext, EXT_TAB_DECK));
            // A deck without a card array counts as empty whatever its card_count says.
            int count = deck && deck->cards ? deck->card_count : 0;
            if (wanted >= 1 && wanted <= count) {
                *found = deck->cards[wanted - 1];
                *found_kind = SM_OBJ_WIDGET;
            }
            return count;
        }
        return -1;
    }
    case SM_OBJ_TABLE_VIEW: {
        SmWidget *widget = nullptr;
        int count = table_view_member(static_cast<SmTableView *>(object), wanted, &widget);
        *found = widget;
        *found_kind = widget ? SM_OBJ_WIDGET : -1;
        return count;
    }
    case SM_OBJ_SYNC_GROUP: {
        SmWidget *widget = nullptr;
        int count = ring_member(static_cast<SyncGroup *>(object), wanted, &widget);
        *found = widget;
        *found_kind = widget ? SM_OBJ_WIDGET : -1;
        return count;
    }
    case SM_OBJ_SPLIT_FRAME: {
        auto *frame = static_cast<SplitFrame *>(object);
        if (frame->rows <= 0 || frame->cols <= 0)
            return -1;
        int count = frame->rows * frame->cols;
        // Members count from 1 and the array from 0: in a frame of 2 by 3, member 6 is panes[5].
        // The count needs only the dimensions, but a pane needs the array too.
        if (wanted >= 1 && wanted <= count && frame->panes) {
            *found = &frame->panes[wanted - 1];
            *found_kind = SM_OBJ_SPLIT_PANE;
        }
        return count;
    }
    default: return -1;
    }
}

} // namespace

int pr_member_count(int kind, void *object)
{
    void *found;
    int found_kind;
    return object ? members(kind, object, 0, &found, &found_kind) : -1;
}

void *pr_member_nth(int kind, void *object, int n, int *member_kind)
{
    void *found = nullptr;
    int found_kind = -1;
    // Numbers below 1 must not reach members, where 0 would ask for a count.
    if (object && n >= 1)
        members(kind, object, n, &found, &found_kind);
    if (member_kind)
        *member_kind = found_kind;
    return found;
}

// Object listings: the ids of the objects inside a container (a screen, group, tab card or
// deck, grid, box, table view or synchronised group), collected in walk order when the listing
// starts and handed out one by one. A listing is itself an object (kind 12) with an id, freed
// when it ends or when its last id has been handed out and asked for again.
#include "screen/objects/obj_ids.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_objects.h"

namespace {

// Takes a snapshot of a container's members as object ids. Starting a listing walks the
// container's screen with the same callback twice, first to count the members and then to store
// their ids in an array of that size; membership is decided for each object from extension
// records, card nesting or geometry. The later calls find the listing by its own id and only read
// its index, move it or free the record, without walking the screen again.
constexpr int kUnknown = -3;
constexpr int kNoMemory = -2;

// Whether the card an object lies on is `card_widget`, or lies (nested) on it.
bool on_card_of(void *object, bool (*match)(TabCard *, void *), void *data)
{
    // The climb starts at the object's own card and goes on to the card that card's widget lies
    // on. The limit of 64 steps ends it even if memberships form a cycle.
    TabCard *card = obj_card(object);
    for (int depth = 0; card && depth < 64; depth++) {
        if (match(card, data))
            return true;
        card = card->widget ? obj_card(card->widget) : nullptr;
    }
    return false;
}

bool contains(void *container, int kind, void *object)
{
    int container_kind = obj_kind(container);
    switch (container_kind) {
    case SM_OBJ_SCREEN: return object != container;
    case SM_OBJ_GROUP: {
        if (kind != SM_OBJ_WIDGET)
            return false;
        auto *member = reinterpret_cast<GroupMember *>(ext_find(obj_chain(object), EXT_GROUP_MEMBER));
        return member && member->group == container;
    }
    case SM_OBJ_WIDGET: {
        auto *widget = static_cast<SmWidget *>(container);
        if (widget->type != WT_TAB_CARD || object == container)
            return false;
        return on_card_of(
            object, [](TabCard *card, void *data) { return card->widget == data; }, widget);
    }
    case SM_OBJ_AREA: {
        auto *area = static_cast<SmArea *>(container);
        if (object == container)
            return false;
        // The flags are tested in the order grid, deck, box, and the first one set decides: an
        // area with both the grid and the box flag lists its columns only.
        if (area->flags & AREA_GRID) {
            if (kind != SM_OBJ_WIDGET)
                return false;
            auto *column = reinterpret_cast<GridColumnMember *>(
                ext_find(obj_chain(object), EXT_GRID_COLUMN));
            return column && column->grid == area;
        }
        if (area->flags & AREA_TAB_DECK) {
            auto *deck = ext_find(area->head.ext, EXT_TAB_DECK);
            return deck && on_card_of(
                               object,
                               [](TabCard *card, void *data) {
                                   return static_cast<void *>(card->deck) == data;
                               },
                               deck);
        }
        // obj_find_container answers a single box, so an object inside nested boxes is listed
        // under that one and not under the outer ones.
        if (area->flags & AREA_BOX)
            return obj_find_container(object, 0x150) == area;
        return false;
    }
    case SM_OBJ_TABLE_VIEW: {
        if (kind != SM_OBJ_WIDGET)
            return false;
        auto *member = reinterpret_cast<TableViewMember *>(ext_find(obj_chain(object), EXT_TABLE_VIEW));
        return member && member->view == container;
    }
    case SM_OBJ_SYNC_GROUP: {
        if (kind != SM_OBJ_WIDGET)
            return false;
        ScrollRecord *scroll = static_cast<SmWidget *>(object)->scroll;
        return scroll && scroll->sync == container;
    }
    default: return false;
    }
}

// ids is null in the counting pass and an array in the storing pass; count doubles as the next
// free index.
struct Collect {
    void *container;
    int count;
    int *ids;
    int error;
};

int collect(int kind, void *object, void *data)
{
    auto *state = static_cast<Collect *>(data);
    if (!contains(state->container, kind, object))
        return 0;
    // Ids are asked for only in the storing pass, so counting creates none. A failing id stops the
    // walk and leaves its code in error.
    if (state->ids) {
        int id = pr_obj_id(0, object);
        if (id < 0) {
            state->error = id;
            return 1;
        }
        state->ids[state->count] = id;
    }
    state->count++;
    return 0;
}

void listing_free(ObjListing *listing)
{
    // This comes first because it runs the free-callbacks while the record is still whole; it also
    // drops the listing's own id.
    obj_release_attachments(listing);
    ext_free_chain(&listing->head.ext);
    sm_ffree(listing->ids);
    sm_ffree(listing);
}

ObjListing *listing_of(int id)
{
    ObjIdNode *node = pr_id_lookup(0, id);
    return node && node->kind == SM_OBJ_LISTING ? static_cast<ObjListing *>(node->object) : nullptr;
}

} // namespace

extern "C" {

int sm_list_objects_start(int id)
{
    void *container = pr_id_to_obj(0, id);
    SmScreen *screen = container ? obj_head(container)->owner : nullptr;
    if (!container || !screen || obj_kind(container) == SM_OBJ_APPLICATION)
        return kUnknown;
    auto *listing = static_cast<ObjListing *>(obj_new(SM_OBJ_LISTING, screen));
    if (!listing)
        return kNoMemory;
    listing->screen = screen;
    listing->container = container;
    Collect counting{container, 0, nullptr, 0};
    screen_walk_objects(screen, collect, &counting);
    // An empty container leaves ids null and count 0 from the zeroed record. The listing still
    // gets an id, and the first request for a member ends it.
    if (counting.count) {
        listing->ids = static_cast<int *>(sm_fmalloc(sizeof(int) * static_cast<std::size_t>(counting.count)));
        if (!listing->ids) {
            listing_free(listing);
            return kNoMemory;
        }
        Collect collecting{container, 0, listing->ids, 0};
        screen_walk_objects(screen, collect, &collecting);
        if (collecting.error) {
            listing_free(listing);
            return collecting.error;
        }
        // Walk callbacks of other modules may have answered fewer objects the second time.
        listing->count = collecting.count < counting.count ? collecting.count : counting.count;
    }
    // The id is made last, so a listing that failed halfway is never reachable through one.
    int listing_id = pr_make_id(0, SM_OBJ_LISTING, listing);
    if (listing_id < 0)
        listing_free(listing);
    return listing_id;
}

int sm_list_objects_next(int id)
{
    ObjListing *listing = listing_of(id);
    if (!listing)
        return kUnknown;
    // With two ids stored, two calls return them, the third frees the listing and returns -1, and
    // a fourth gets -3 because the listing's id is gone.
    if (listing->next_index >= listing->count) {
        listing_free(listing);
        return -1;
    }
    return listing->ids[listing->next_index++];
}

int sm_list_objects_count(int id)
{
    ObjListing *listing = listing_of(id);
    // Counts what is still to come: of five ids with two handed out it answers 3.
    return listing ? listing->count - listing->next_index : kUnknown;
}

int sm_list_objects_end(int id)
{
    // Needed only when the caller stops early; after a -1 the listing is already gone and this
    // answers -3.
    ObjListing *listing = listing_of(id);
    if (!listing)
        return kUnknown;
    listing_free(listing);
    return 0;
}

} // extern "C"

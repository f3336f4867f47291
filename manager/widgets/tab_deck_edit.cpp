// Changing tab decks at run time (see tab_deck_edit.h).
#include "manager/widgets/tab_deck_edit.h"

#include <new>
#include <vector>

#include "foundation/hooks/pi_hooks.h"
#include "manager/display/sm_display_texts.h"
#include "manager/widgets/tab_cards.h"
#include "screen/objects/tab_deck_layout.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_lifecycle.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_rules.h"

namespace {

// Keeps a deck's card list, its kept indices and the pointers from card to deck in step while
// cards come, go or move. An object is tied to its card by a membership record on the object, so a
// card's members are found by walking the screen's objects and copying the matches. Nesting works
// the same way: an inner deck's box and card widgets are members of the outer card, and the
// queries climb from an object to its card, then to that card's widget and its card. Insertion
// replaces the deck record, so a TabDeck pointer held across sm_tabdeck_add_card goes stale.
constexpr int kRequestDeck = 5376;
constexpr int kTabDeleted = 1;
// A screen flag: while it is set, sm_tabdeck_add_card changes the list but does not lay the deck
// out.
constexpr unsigned kDeferredClear = 0x400;
// Bounds the outward walks, so that memberships forming a loop end the walk instead of hanging it.
constexpr int kMaxDepth = 64;

// The cast holds because the extension header lies at the start of the deck record; null for no
// area or an area without a deck record.
TabDeck *deck_of(SmArea *area)
{
    return area ? reinterpret_cast<TabDeck *>(ext_find(area->head.ext, EXT_TAB_DECK)) : nullptr;
}

TabCard *card_of(SmWidget *widget)
{
    return widget ? reinterpret_cast<TabCard *>(ext_find(widget->head.ext, EXT_TAB_CARD)) : nullptr;
}

// Compares by pointer and answers -1 for a null deck too, which sm_tabcard_remove relies on when
// an exit or hide function has taken the card out meanwhile.
int index_in(const TabDeck *deck, const SmWidget *widget)
{
    for (int i = 0; deck && deck->cards && i < deck->card_count; i++)
        if (deck->cards[i] == widget)
            return i;
    return -1;
}

// Indices kept as index + 1 (0 none) follow a card inserted at, or removed from, index.
void shift_kept(int *kept, int index, int step)
{
    // Inserting at index 2 turns a kept 3 (card index 2) into 4 and leaves a kept 2 (card index 1)
    // alone. A kept 0 stays 0, so "none" is not turned into a card.
    if (*kept > 0 && *kept - 1 >= index)
        *kept += step;
}

// The card list lives inside the deck's record: a larger record replaces it, and every card
// is pointed at the new one. Null when memory runs out (the old record stays).
TabDeck *grow_deck(SmArea *area, TabDeck *old)
{
    const int count = old ? old->card_count : 0;
    // Two slots beyond the present count: 3 cards get room for 5, one of them for the card
    // sm_tabdeck_add_card is about to insert.
    std::size_t size = sizeof(TabDeck) + sizeof(SmWidget *) * static_cast<std::size_t>(count + 2);
    auto *deck = reinterpret_cast<TabDeck *>(ext_new(EXT_TAB_DECK, size));
    if (!deck)
        return nullptr;
    // The list starts directly behind the record in the same block, so it has no allocation of its
    // own and cannot outlive the record.
    deck->cards = reinterpret_cast<SmWidget **>(reinterpret_cast<char *>(deck) + sizeof(TabDeck));
    deck->area = area;
    deck->current = -1;
    if (old) {
        deck->flags = old->flags;
        deck->current = old->current;
        deck->previous_card = old->previous_card;
        deck->exposed_card = old->exposed_card;
        deck->entered_card = old->entered_card;
        // The count rises with the copy, which relies on ext_new handing out a record whose count
        // is zero.
        for (int c = 0; c < count; c++)
            deck->cards[deck->card_count++] = old->cards[c];
        // The old record goes only once its flags, indices and list are copied. The cards still
        // point at it until the loop below redirects them, so nothing may follow card->deck in
        // between.
        ext_detach(area, EXT_TAB_DECK, true);
    }
    for (int c = 0; c < deck->card_count; c++)
        if (TabCard *card = card_of(deck->cards[c]))
            card->deck = deck;
    ext_attach(area, &deck->ext);
    return deck;
}

struct ObjectsOnCard {
    TabCard *card;
    std::vector<std::pair<int, void *>> found;
};

// Matches only objects lying directly on the card. What lies on the card of a nested deck names
// that inner card and is not collected, while the inner box and its card widgets are.
int collect_on_card(int kind, void *object, void *data)
{
    auto *objects = static_cast<ObjectsOnCard *>(data);
    if (kind != SM_OBJ_SCREEN && obj_card(object) == objects->card)
        objects->found.emplace_back(kind, object);
    return 0;
}

// Returns a copy, so callers may detach memberships while going through it. Empty for a null card
// or one without a widget.
std::vector<std::pair<int, void *>> objects_on(TabCard *card)
{
    ObjectsOnCard objects{card, {}};
    if (card && card->widget)
        screen_walk_objects(card->widget->head.owner, collect_on_card, &objects);
    return objects.found;
}

// Sets an object's membership without the deck rule (the caller handles nested decks).
int set_membership(void *object, TabCard *card)
{
    if (!card) {
        ext_detach(object, EXT_CARD_MEMBER, true);
        return 0;
    }
    // An object already on another card keeps its record and only the pointer in it changes, so an
    // object lies directly on one card at most.
    auto *member = reinterpret_cast<CardMember *>(ext_get_or_add(object, EXT_CARD_MEMBER, sizeof(CardMember)));
    if (!member)
        return -2;
    member->card = card;
    return 0;
}

} // namespace

int sm_tabdeck_add_card(SmArea *area, SmWidget *widget, int position)
{
    if (!widget || widget->type != WT_TAB_CARD)
        return -2;
    if (!area || !(area->flags & AREA_TAB_DECK))
        return -1;
    TabCard *card = card_of(widget);
    if (!card) {
        card = reinterpret_cast<TabCard *>(ext_get_or_add(widget, EXT_TAB_CARD, sizeof(TabCard)));
        if (!card)
            return -2;
        card->widget = widget;
    }
    // Leaving the former deck comes before grow_deck, as the exit and hide functions may run and
    // that deck's list closes up. When the card moves within one deck, position therefore counts
    // in the list without it. A -2 from grow_deck leaves the card in no deck.
    if (card->deck)
        sm_tabcard_remove(widget);
    TabDeck *deck = grow_deck(area, deck_of(area));
    if (!deck)
        return -2;
    const int count = deck->card_count;
    const int index = position < 0 || position > count ? count : position;
    // Shifts from the end downwards so that no entry is overwritten before it is copied: inserting
    // at 1 among 3 cards moves 2 to 3, then 1 to 2.
    for (int c = count; c > index; c--)
        deck->cards[c] = deck->cards[c - 1];
    deck->cards[index] = widget;
    deck->card_count = count + 1;
    card->deck = deck;
    card->widget = widget;
    card->tab_position = 0;
    // Keeps the same card current: with current 2, an insertion at 1 makes it 3. An empty deck's
    // -1 stays, so its first card does not become current here.
    if (deck->current >= index)
        deck->current++;
    shift_kept(&deck->previous_card, index, 1);
    shift_kept(&deck->exposed_card, index, 1);
    shift_kept(&deck->entered_card, index, 1);
    SmScreen *screen = area->head.owner;
    if (screen)
        screen->flags |= SCR_HAS_TAB_DECKS;
    // The new card must share its box's outer card, since the queries climb through the card
    // widget and sm_tabcard_path_current climbs through the box.
    if (TabCard *outer = obj_card(area))
        set_membership(widget, outer);
    if (screen && !(screen->flags & kDeferredClear))
        sm_tabdeck_layout(area);
    return index;
}

int sm_tabcard_remove(SmWidget *card_widget)
{
    TabCard *card = card_of(card_widget);
    TabDeck *deck = card ? card->deck : nullptr;
    if (!deck)
        return -1;
    int index = index_in(deck, card_widget);
    // entered_card is index + 1, so the exit function runs only when this very card was entered.
    // It must run while the card is still in the list, for the function works through the deck's
    // indices.
    if (index >= 0 && deck->entered_card - 1 == index)
        sm_tabcard_leave(deck, K_OTHER);
    // The exit function may have changed the deck: look again.
    deck = card->deck;
    index = index_in(deck, card_widget);
    if (index >= 0 && deck->exposed_card - 1 == index)
        sm_tabcard_hide(deck, K_OTHER);
    // The hide function may have changed the deck as well, so the deck and index are read a third
    // time before the list is touched.
    deck = card->deck;
    index = index_in(deck, card_widget);
    if (!deck)
        return -1;
    if (index >= 0) {
        // Told before the list closes up and before tab_position is cleared, because the record is
        // built from tab_position; a position of 3 is reported as tab index 2.
        if (pi_control_installed()) {
            struct {
                int tab_index;
                void *card;
            } record{card->tab_position - 1, card_widget};
            pi_control(kRequestDeck, kTabDeleted, &record);
        }
        for (int c = index; c + 1 < deck->card_count; c++)
            deck->cards[c] = deck->cards[c + 1];
        deck->cards[--deck->card_count] = nullptr;
        // With current 2, removing index 1 makes it 1. When the current card itself goes, the
        // number stays and names the card that closed up into its slot, if there is one.
        if (deck->current > index)
            deck->current--;
        // A kept entry naming the removed card becomes 0, so its exit or hide function is not run
        // for a neighbour. Later ones drop by one: removing index 1 turns a kept 3 into 2.
        for (int *kept : {&deck->previous_card, &deck->exposed_card, &deck->entered_card}) {
            if (*kept - 1 == index)
                *kept = 0;
            else
                shift_kept(kept, index, -1);
        }
    }
    // Cleared even when the card was not found in the list, so that it can be added to a deck
    // again.
    card->deck = nullptr;
    card->tab_position = 0;
    if (index >= 0 && deck->area)
        sm_tabdeck_layout(deck->area);
    return 0;
}

// Objects already on an inner deck's cards are left alone: they keep naming the inner card, whose
// widget now names the outer one. On -2 part of the inner cards may already have been assigned.
int sm_tabcard_assign(SmArea *deck_area, SmWidget *card_widget, TabCard *card, void *object)
{
    if (!object)
        return 0;
    if (!card)
        card = card_of(card_widget);
    if (!card) {
        TabDeck *deck = deck_of(deck_area);
        if (deck && deck->current >= 0 && deck->current < deck->card_count)
            card = card_of(deck->cards[deck->current]);
    }
    if (!card) {
        sm_tabcard_unassign(object);
        return 0;
    }
    if (set_membership(object, card) != 0)
        return -2;
    // A deck goes onto the card with all its cards.
    if (obj_head(object)->kind == SM_OBJ_AREA)
        if (TabDeck *inner = deck_of(static_cast<SmArea *>(object)))
            for (int c = 0; c < inner->card_count; c++)
                if (inner->cards[c] && set_membership(inner->cards[c], card) != 0)
                    return -2;
    return 0;
}

// Takes an inner deck's card widgets off together with their box, so that climbing by either way
// still ends at the same card.
void sm_tabcard_unassign(void *object)
{
    if (!object)
        return;
    ext_detach(object, EXT_CARD_MEMBER, true);
    if (obj_head(object)->kind == SM_OBJ_AREA)
        if (TabDeck *inner = deck_of(static_cast<SmArea *>(object)))
            for (int c = 0; c < inner->card_count; c++)
                if (inner->cards[c])
                    ext_detach(inner->cards[c], EXT_CARD_MEMBER, true);
}

void sm_tabcard_reassign(void *object, int flags)
{
    if (!object)
        return;
    TabCard *present = obj_card(object);
    SmArea *containing = obj_find_container(object, AREA_TAB_DECK);
    TabDeck *deck = deck_of(containing);
    // Still inside its own deck, the object keeps its card, even when another card of that deck is
    // the current one.
    if (present && deck && present->deck == deck)
        return;
    if (!present && !(flags & 1))
        return;
    if (!(flags & 1) || !deck) {
        sm_tabcard_unassign(object);
        return;
    }
    // A card dragged within a nested deck keeps its place: its deck lies inside this one,
    // whose current card the drag may just have changed.
    int index = deck->current;
    // previous_card is index + 1, so a value of 2 picks index 1. With no previous card noted, the
    // current one is taken.
    if (present && present->deck && present->deck->area && obj_encloses(containing, present->deck->area) &&
        deck->previous_card > 0)
        index = deck->previous_card - 1;
    TabCard *card = index >= 0 && index < deck->card_count ? card_of(deck->cards[index]) : nullptr;
    sm_tabcard_assign(containing, nullptr, card, object);
}

void sm_tabdeck_reassign_members(SmArea *area)
{
    TabDeck *deck = deck_of(area);
    if (!deck)
        return;
    // Collected first: reassigning changes the cards' member lists.
    std::vector<std::pair<int, void *>> members;
    for (int c = 0; c < deck->card_count; c++)
        for (auto &member : objects_on(card_of(deck->cards[c])))
            members.push_back(member);
    // Flags 0 can only take members off their cards; none is put on another card here.
    for (auto &member : members)
        sm_tabcard_reassign(member.second, 0);
}

int sm_tabdeck_move(SmArea *area, int rows, int columns)
{
    TabDeck *deck = deck_of(area);
    if (!deck)
        return -1;
    // Collected before anything moves: the box's move must not change what lies on its cards.
    std::vector<std::pair<int, void *>> riders;
    for (int c = 0; c < deck->card_count; c++) {
        TabCard *card = card_of(deck->cards[c]);
        if (!card)
            continue;
        for (auto &rider : objects_on(card))
            riders.push_back(rider);
    }
    // sm_area_move takes a position, not a distance: a box at row 5 moved by 2 goes to row 7.
    sm_area_move(area, area->first_row + rows, area->first_col + columns);
    for (auto &[kind, object] : riders) {
        if (kind == SM_OBJ_AREA && deck_of(static_cast<SmArea *>(object)))
            continue; // a nested deck moves with its own cards below
        obj_move_by(object, rows, columns);
    }
    // Nested decks move by recursion, each with its own riders. Moving the inner box in the loop
    // above as well would shift it twice. The inner layout at the end of the recursion places the
    // inner tabs again.
    for (auto &[kind, object] : riders)
        if (kind == SM_OBJ_AREA && deck_of(static_cast<SmArea *>(object)))
            sm_tabdeck_move(static_cast<SmArea *>(object), rows, columns);
    // The layout comes last, when the box has its new position.
    return sm_tabdeck_layout(area);
}

// Changes indices only: nothing is laid out and no card function runs. With current 0, setting
// card 2 gives current 2 and previous 1; a call without set then gives current 0 and previous 3.
// The current card is restored that way, but the previous one from before the pair is not.
void sm_tabcard_path_current(TabCard *card, int set)
{
    for (int depth = 0; card && card->deck && depth < kMaxDepth; depth++) {
        TabDeck *deck = card->deck;
        const int index = index_in(deck, card->widget);
        if (set) {
            deck->previous_card = deck->current + 1;
            deck->current = index;
        } else {
            const int previous = deck->previous_card - 1;
            deck->previous_card = deck->current + 1;
            deck->current = previous;
        }
        card = deck->area ? obj_card(deck->area) : nullptr;
    }
}

void sm_tabdeck_free(SmArea *area)
{
    TabDeck *deck = deck_of(area);
    if (!deck)
        return;
    // Each removal closes up the list; the widgets go once they are out of it.
    std::vector<SmWidget *> widgets(deck->cards, deck->cards + deck->card_count);
    for (SmWidget *widget : widgets)
        if (TabCard *card = card_of(widget))
            card->deck = nullptr;
    deck->card_count = 0;
    deck->current = -1;
    deck->previous_card = deck->exposed_card = deck->entered_card = 0;
    for (SmWidget *widget : widgets)
        if (widget)
            obj_delete_by_kind(SM_OBJ_WIDGET, widget);
    // Done once after all the deletions, not for each widget.
    if (area->head.owner)
        screen_refresh_tables(area->head.owner);
}

// The members stay on the screen. They are found by comparing their card pointer with this record,
// so this has to run while the record still exists.
void sm_tabcard_free(SmWidget *card_widget)
{
    TabCard *card = card_of(card_widget);
    if (!card)
        return;
    for (auto &[kind, object] : objects_on(card))
        if (object != card_widget)
            ext_detach(object, EXT_CARD_MEMBER, true);
}

void sm_tabcard_destroy(SmWidget *card_widget)
{
    TabCard *card = card_of(card_widget);
    if (!card)
        return;
    // Out of the deck first: its exit and hide functions still find the card's objects.
    sm_tabcard_remove(card_widget);
    for (auto &[kind, object] : objects_on(card))
        if (object != card_widget)
            obj_delete_by_kind(kind, object);
}

TabDeck *sm_tabdeck_ext(SmArea *area) { return deck_of(area); }

CardMember *sm_tabcard_membership(void *object)
{
    SmScreen *screen = object ? obj_head(object)->owner : nullptr;
    if (!screen || !(screen->flags & SCR_HAS_TAB_DECKS))
        return nullptr;
    return reinterpret_cast<CardMember *>(ext_find(obj_head(object)->ext, EXT_CARD_MEMBER));
}

TabCard *sm_obj_tabcard(void *object) { return obj_card(object); }

// A card that is not current blocks in the editor too; the hidden tests do not apply there. An
// object on the current card of an inner deck is still blocked at the second step when that deck
// lies on card 0 and the outer deck's current card is 2.
int sm_obj_card_blocked(void *object, int flag)
{
    SmScreen *screen = object ? obj_head(object)->owner : nullptr;
    if (!screen || !(screen->flags & SCR_HAS_TAB_DECKS))
        return 0;
    const bool design = sm_screen_in_design(screen);
    TabCard *card = obj_card(object);
    for (int depth = 0; card && depth < kMaxDepth; depth++) {
        TabDeck *deck = card->deck;
        if (flag == 0 && deck && deck->current != index_in(deck, card->widget))
            return 1;
        if (!design && ((deck && deck->area && (deck->area->flags & AREA_HIDDEN)) ||
                        (card->widget && (card->widget->ext_mask & WIDGET_HIDDEN_MASK))))
            return 1;
        // Climbs through the card widget's membership, which sm_tabcard_assign and
        // sm_tabdeck_add_card keep equal to that of the deck's box.
        card = card->widget ? obj_card(card->widget) : nullptr;
    }
    return 0;
}

int sm_obj_on_hidden_card(void *object) { return sm_obj_card_blocked(object, 0); }

int sm_obj_card_hidden(void *object)
{
    SmScreen *screen = object ? obj_head(object)->owner : nullptr;
    if (!screen || !(screen->flags & SCR_HAS_TAB_DECKS) || sm_screen_in_design(screen))
        return 0;
    // A card widget starts with its own card, so hiding its deck hides its tab; any other object
    // starts with the card it lies on. Which card is current plays no part.
    TabCard *card = nullptr;
    if (obj_head(object)->kind == SM_OBJ_WIDGET && static_cast<SmWidget *>(object)->type == WT_TAB_CARD)
        card = card_of(static_cast<SmWidget *>(object));
    if (!card)
        card = obj_card(object);
    for (int depth = 0; card && depth < kMaxDepth; depth++) {
        if (card->widget && (card->widget->ext_mask & WIDGET_HIDDEN_MASK))
            return 1;
        if (card->deck && card->deck->area && (card->deck->area->flags & AREA_HIDDEN))
            return 1;
        card = card->widget ? obj_card(card->widget) : nullptr;
    }
    return 0;
}

int sm_obj_on_card(TabCard *card, SmElement *element)
{
    if (!card || !element || !element->widget)
        return 0;
    // Starts from the card the widget lies on, so a card's own tab does not count as lying on that
    // card.
    TabCard *on = obj_card(element->widget);
    for (int depth = 0; on && depth < kMaxDepth; depth++) {
        if (on == card)
            return 1;
        on = on->widget ? obj_card(on->widget) : nullptr;
    }
    return 0;
}

// Compares decks rather than cards, so a match on any card of the deck will do. The deck's own box
// and tabs are not enclosed by it, as their membership names a card further out.
int sm_tabdeck_encloses(void *object, SmArea *deck_area)
{
    TabDeck *deck = deck_of(deck_area);
    TabCard *on = object ? obj_card(object) : nullptr;
    for (int depth = 0; deck && on && depth < kMaxDepth; depth++) {
        if (on->deck == deck)
            return 1;
        on = on->widget ? obj_card(on->widget) : nullptr;
    }
    return 0;
}

SmWidget *sm_tabdeck_card(SmArea *area, int index)
{
    TabDeck *deck = deck_of(area);
    return deck && deck->cards && index >= 0 && index < deck->card_count ? deck->cards[index] : nullptr;
}

int sm_tabdeck_for_each_card(SmArea *area, int (*fn)(SmWidget *card, void *data), void *data)
{
    TabDeck *deck = deck_of(area);
    if (!deck || !fn)
        return 1;
    // Works on a copy of the list, so fn may add or remove cards without disturbing the order; a
    // card widget still to come must not be freed by fn.
    std::vector<SmWidget *> widgets(deck->cards, deck->cards + deck->card_count);
    for (SmWidget *widget : widgets)
        if (int answer = fn(widget, data))
            return answer;
    return 0;
}

// The members are gathered before the first call, so fn may change memberships, but it must not
// free an object that is still to be visited.
int sm_tabcard_for_each_obj(SmWidget *card_widget, int (*fn)(int kind, void *object, void *data), void *data)
{
    TabCard *card = card_of(card_widget);
    if (!card || !fn)
        return 1;
    for (auto &[kind, object] : objects_on(card))
        if (object != card_widget)
            if (int answer = fn(kind, object, data))
                return answer;
    return 0;
}

int sm_tabcard_field_order(const SmElement *e1, const SmElement *e2)
{
    TabCard *c1 = e1 && e1->widget && e1->widget->type == WT_TAB_CARD ? card_of(e1->widget) : nullptr;
    TabCard *c2 = e2 && e2->widget && e2->widget->type == WT_TAB_CARD ? card_of(e2->widget) : nullptr;
    if (!c1 || !c2 || !c1->deck || c1->deck != c2->deck)
        return 0;
    // Position in the deck's list decides, not place on the screen: card 0 against card 2 gives
    // -1, the reverse 1.
    return index_in(c1->deck, c1->widget) < index_in(c2->deck, c2->widget) ? -1 : 1;
}

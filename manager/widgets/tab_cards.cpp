// Tab cards at run time (see tab_cards.h).
//
// Walks outwards through card memberships are bounded: a damaged membership cycle must not
// loop for ever.
#include "manager/widgets/tab_cards.h"

#include <cstring>

#include "foundation/hooks/find_function.h"
#include "ksl/calls/ksl_invoke.h"
#include "manager/input/input_loop.h"
#include "manager/input/motion.h"
#include "manager/display/sm_display_image.h"
#include "manager/windows/window_stack.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_install.h"
#include "vnt/sm_java.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_motion.h"
#include "vnt/sm_options.h"
#include "vnt/sm_rules.h"

namespace {

// Switches the cards of tab decks and runs the cards' entry, exit, expose and hide functions.
// sm_tabcard_select only changes which card is current; the functions run later, when a pass
// compares that card with the one last exposed, or when the cursor is found to have changed cards.
// On such a change the old cards are exited, then hide and expose passes run over the decks, then
// the new cards are entered. A deck's current is a zero-based index with -1 for none, while
// entered_card, exposed_card and previous_card are one-based with 0 for none. A function that
// moves the cursor generally stops the rest of the sequence.
constexpr std::uint32_t kConcealTabs = 0x1;
constexpr int kMaxDepth = 64;
enum : int { kEditEntry = 105, kEditExit = 106, kEditHide = 107, kEditExpose = 108 };
// The key's motion bits with these: only fields on the card, the next-field edits ignored.
constexpr int kCardMotion = MF_SAME_CARD | MF_NO_EDITS;

// Hidden is the 0x8000 bit; the reader marks every deck with the second bit alone.
bool area_hidden(const SmArea *area) { return (area->flags & AREA_HIDDEN) != 0; }
bool widget_hidden(const SmWidget *widget) { return (widget->ext_mask & WIDGET_HIDDEN_MASK) != 0; }

TabDeck *deck_of_area(SmArea *area)
{
    return area ? reinterpret_cast<TabDeck *>(ext_find(area->head.ext, EXT_TAB_DECK)) : nullptr;
}

SmWidget *card_at(const TabDeck *deck, int index)
{
    // Any index out of range gives null, including the -1 of a deck without a current card, so
    // callers test only the result.
    return deck && deck->cards && index >= 0 && index < deck->card_count ? deck->cards[index] : nullptr;
}

int index_of(const TabDeck *deck, const SmWidget *widget)
{
    for (int i = 0; deck && deck->cards && i < deck->card_count; i++)
        if (deck->cards[i] == widget)
            return i;
    return -1;
}

TabCard *card_record(SmWidget *widget)
{
    return widget ? reinterpret_cast<TabCard *>(ext_find(widget->head.ext, EXT_TAB_CARD)) : nullptr;
}

// Whether a deck shows nothing: its box hidden, or it lies on a card that is not shown.
bool deck_blocked(const TabDeck *deck)
{
    if (!deck || !deck->area)
        return true;
    // In design a deck always counts as shown, so its cards can be worked on even when its box is
    // hidden.
    if (sm_screen_in_design(deck->area->head.owner))
        return false;
    return area_hidden(deck->area) || obj_on_hidden_card(deck->area);
}

// Runs the card function named by an edit of the card at index; 0 when the cursor stayed, -1
// when the function moved it.
int call_card_function(TabDeck *deck, int index, int flags, int edit_key)
{
    SmWidget *widget = card_at(deck, index);
    if (!widget)
        return 0;
    const char *name = edit_text_raw(widget->head.ext, edit_key);
    // The cursor's place is noted before the function runs, because moving it is the only thing
    // the function can report.
    SmScreen *screen = sm_cur_screen;
    const int field_no = screen ? screen->current_field : 0;
    SmElement *element = screen ? screen->current_element : nullptr;
    // The Java bridge hears of entry and expose before the function, of exit and hide after.
    const int java_event = edit_key == kEditEntry ? SM_JAVA_EV_CARD_ENTRY
                           : edit_key == kEditExpose ? SM_JAVA_EV_CARD_EXPOSE
                           : edit_key == kEditExit   ? SM_JAVA_EV_CARD_EXIT
                                                     : SM_JAVA_EV_CARD_HIDE;
    SmJavaEvent offered{card_record(widget), widget->first, 1, flags, 0};
    const bool before = edit_key == kEditEntry || edit_key == kEditExpose;
    if (before)
        sm_java_event(java_event, &offered);
    // A missing, empty or uninstalled name runs no function, but the Java event is still sent.
    FuncEntry *entry = name && *name ? sm_find_function(SM_LIST_TAB_CARD, name) : nullptr;
    if (entry) {
        const int tab_field = widget->first ? widget->first->field_no : 0;
        KslArgBlock block{{tab_field, 0, 1, flags, tab_field}};
        // The function's return value is ignored; the comparison at the end decides the answer.
        invoke_installed_fn(SM_LIST_TAB_CARD, entry, flags, &block);
    }
    if (!before)
        sm_java_event(java_event, &offered);
    // The current screen is compared first, so the old screen's members are not read once another
    // screen is current.
    if (sm_cur_screen != screen || !screen || screen->current_field != field_no ||
        screen->current_element != element)
        return -1;
    return 0;
}

// Whether the card lies on the path from `path` outwards (the card itself or a card it lies on).
bool on_path(TabCard *card, TabCard *path)
{
    // The walk steps to the card that each card's widget lies on. A null path answers false at
    // once, which is why an exit without a destination leaves every card.
    for (int depth = 0; path && depth < kMaxDepth; depth++) {
        if (path == card)
            return true;
        path = path->widget ? obj_card(path->widget) : nullptr;
    }
    return false;
}

// A pass over the current screen's decks (outermost first, then those lying on their cards).
int run_pass(bool expose, int flags, bool strict);

int deck_funcs(TabDeck *deck, bool expose, int flags, bool strict, int depth)
{
    if (depth > kMaxDepth)
        return 0;
    SmScreen *screen = sm_cur_screen;
    const int field_no = screen ? screen->current_field : 0;
    if (expose) {
        if (sm_tabcard_expose(deck, flags) < 0)
            return -1;
    } else if (strict || deck->exposed_card - 1 != deck->current) {
        // Without strict, a deck is hidden only when its card has changed: exposed_card 2 with
        // current 1 is the same card and is skipped, but once current is 2 the card at index 1 is
        // hidden. With strict the exposed card is hidden in any case.
        if (sm_tabcard_hide(deck, flags) < 0) {
            // A strict pass carries on after a function that changed only the element, and stops
            // when the screen or the field number changed.
            if (!strict)
                return -1;
            if (sm_cur_screen != screen || !screen || screen->current_field != field_no)
                return -1;
        }
    }
    // Decks lying on this deck's cards.
    if (!screen)
        return 0;
    for (SmArea *area = screen->areas; area; area = area->next) {
        TabDeck *inner = (area->flags & AREA_TAB_DECK) ? deck_of_area(area) : nullptr;
        TabCard *on = inner ? obj_card(area) : nullptr;
        // Decks on any card of this deck are visited, not just those on the current one. When
        // exposing, sm_tabcard_expose itself turns away a deck whose card is not shown.
        if (inner && on && on->deck == deck && deck_funcs(inner, expose, flags, strict, depth + 1) < 0)
            return -1;
    }
    return 0;
}

int run_pass(bool expose, int flags, bool strict)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen || !(screen->flags & SCR_HAS_TAB_DECKS))
        return 0;
    for (SmArea *area = screen->areas; area; area = area->next) {
        TabDeck *deck = (area->flags & AREA_TAB_DECK) ? deck_of_area(area) : nullptr;
        // A deck lying on a card is reached by deck_funcs from the deck outside it; taking it here
        // as well would visit it twice and out of order.
        if (!deck || obj_card(area))
            continue;
        if (deck_funcs(deck, expose, flags, strict, 0) < 0)
            return -1;
        if (sm_cur_screen != screen)
            return -1;
    }
    return 0;
}

// The only shown deck of the screen that does not conceal its tabs, null when there is none or
// more than one.
TabDeck *single_visible_deck(SmScreen *screen)
{
    TabDeck *found = nullptr;
    for (SmArea *area = screen->areas; area; area = area->next) {
        TabDeck *deck = (area->flags & AREA_TAB_DECK) ? deck_of_area(area) : nullptr;
        if (!deck || (deck->flags & kConcealTabs) || deck_blocked(deck))
            continue;
        // With two candidates it would be unclear which deck a card key means, so neither is
        // chosen.
        if (found)
            return nullptr;
        found = deck;
    }
    return found;
}

// The first field of the card in cursor order, or its tab when nothing on it can be entered.
int first_field_on_card(SmWidget *card_widget, int motion)
{
    SmScreen *screen = sm_cur_screen;
    TabCard *card = card_record(card_widget);
    int tab = card_widget->first ? card_widget->first->field_no : 0;
    if (!screen || !card || tab <= 0)
        return tab;
    int occurrence = 0;
    // Field numbers are one-based and indexes zero-based, so a tab with field number 7 is index 6
    // and the search starts after it. MF_SAME_CARD is taken out because the loop tests membership
    // itself, and on_path also accepts fields on decks nested in the card.
    int index = sm_motion_next_field(tab - 1, &occurrence, motion & ~MF_SAME_CARD, 1);
    for (int steps = 0; index >= 0 && steps <= screen->element_count; steps++) {
        SmElement *element = screen->elements[index];
        if (element && on_path(card, obj_card(element->widget)))
            return index + 1;
        // Coming back to the tab means the whole cycle held no field of the card. The step count
        // ends a cycle that never meets the tab again.
        if (index == tab - 1)
            break;
        index = sm_motion_next_field(index, &occurrence, motion & ~MF_SAME_CARD, 1);
    }
    return tab;
}

} // namespace

int sm_tabdeck_first_field(const TabDeck *deck, int motion)
{
    SmWidget *card_widget = deck ? card_at(deck, deck->current) : nullptr;
    return card_widget ? first_field_on_card(card_widget, motion | kCardMotion) : 0;
}

TabCard *sm_tabcard_ext(SmWidget *widget)
{
    return widget && widget->type == WT_TAB_CARD ? card_record(widget) : nullptr;
}

bool sm_tabcard_is_current(SmWidget *widget)
{
    // index_of gives -1 for a widget the deck does not list, which would equal the current of a
    // deck without a card. The last test keeps that from counting as current.
    TabCard *card = sm_tabcard_ext(widget);
    return card && card->deck && index_of(card->deck, widget) == card->deck->current &&
           card->deck->current >= 0;
}

bool sm_tabcard_hidden(SmWidget *card_widget)
{
    TabCard *card = sm_tabcard_ext(card_widget);
    if (!card || !card->deck || !card->deck->area)
        return false;
    if (sm_screen_in_design(card->deck->area->head.owner))
        return false;
    // This is about the tab, not the card's contents: a card that is not the current one still has
    // a visible tab.
    return (card->deck->flags & kConcealTabs) || area_hidden(card->deck->area);
}

int sm_tabdeck_of_current_field(int want_any, SmScreen *screen, TabDeck **deck)
{
    *deck = nullptr;
    SmElement *element = screen ? screen->current_element : nullptr;
    if (!element)
        return -1;
    // The code is 0 on a card's own tab, 1 on a field lying on a card or when the screen's single
    // deck is used, 255 elsewhere, and -1 without a current element. Code 1 can come with a null
    // deck when want_any is 0, so callers must test the deck too.
    int code = 255;
    TabDeck *candidate = nullptr;
    if (TabCard *own = sm_tabcard_ext(element->widget)) {
        code = 0;
        candidate = own->deck;
    } else if (TabCard *on = obj_card(element->widget)) {
        code = 1;
        candidate = want_any ? on->deck : nullptr;
    }
    // A deck with concealed tabs is passed over outside design, and the search falls through to
    // the screen's single visible deck.
    if (candidate && (!(candidate->flags & kConcealTabs) || sm_screen_in_design(screen))) {
        *deck = candidate;
        return code;
    }
    if (want_any)
        if (TabDeck *single = single_visible_deck(screen)) {
            *deck = single;
            return 1;
        }
    return code;
}

int sm_tabcard_select(SmWidget *card_widget)
{
    // Answers 0 when the card was changed and 1 when there was nothing to do. No card function
    // runs here; exposed_card and entered_card keep naming the old card so that the later passes
    // can see the difference.
    TabCard *card = sm_tabcard_ext(card_widget);
    TabDeck *deck = card ? card->deck : nullptr;
    if (!deck || !deck->area)
        return 1;
    const int index = index_of(deck, card_widget);
    if (index < 0 || index == deck->current)
        return 1;
    if (widget_hidden(card_widget) && !sm_screen_in_design(deck->area->head.owner))
        return 1;
    if (SmWidget *old = card_at(deck, deck->current); old && old->first)
        sm_elem_mark_redraw(old->first);
    if (card_widget->first)
        sm_elem_mark_redraw(card_widget->first);
    // Stored one-based, so a deck that had no card, with current -1, records 0.
    deck->previous_card = deck->current + 1;
    deck->current = index;
    deck->area->head.owner->flags |= SCR_REDRAW_ALL;
    pi_control(PI_CTL_TABCARD, PI_TAB_SELECT, deck->area);
    return 0;
}

void sm_tabcard_bring_forward(void *object)
{
    if (!object)
        return;
    // A widget that is not a tab card passes through harmlessly, since sm_tabcard_select finds no
    // card record and changes nothing.
    if (obj_kind(object) == SM_OBJ_WIDGET)
        sm_tabcard_select(static_cast<SmWidget *>(object));
    TabCard *card = obj_card(object);
    for (int depth = 0; card && depth < kMaxDepth; depth++) {
        sm_tabcard_select(card->widget);
        // Goes on to the card the deck's box lies on; an object in a nested deck shows only when
        // each card around it is current.
        card = card->deck && card->deck->area ? obj_card(card->deck->area) : nullptr;
    }
}

int sm_tabcard_enter(TabDeck *deck, int flags)
{
    if (!deck || deck->current < 0 || deck->entered_card - 1 == deck->current)
        return 0;
    // Recorded before the call, so a function that leads back here does not enter the same card
    // again.
    deck->entered_card = deck->current + 1;
    return call_card_function(deck, deck->current, flags | K_ENTRY, kEditEntry);
}

int sm_tabcard_leave(TabDeck *deck, int flags)
{
    if (!deck || deck->entered_card == 0)
        return 0;
    // The card comes from entered_card and not from current, which may already name a newly
    // selected card.
    const int index = deck->entered_card - 1;
    deck->entered_card = 0;
    return call_card_function(deck, index, flags | K_EXIT, kEditExit);
}

int sm_tabcard_expose(TabDeck *deck, int flags)
{
    // A blocked deck is not recorded as exposed, so a later pass can still expose its card once
    // the deck shows.
    if (!deck || deck->current < 0 || deck->exposed_card - 1 == deck->current || deck_blocked(deck))
        return 0;
    deck->exposed_card = deck->current + 1;
    return call_card_function(deck, deck->current, flags | K_EXPOSE, kEditExpose);
}

int sm_tabcard_hide(TabDeck *deck, int flags)
{
    if (!deck || deck->exposed_card == 0)
        return 0;
    // By the time a hide pass runs, current usually names the new card, so the card to hide is
    // taken from exposed_card.
    const int index = deck->exposed_card - 1;
    deck->exposed_card = 0;
    return call_card_function(deck, index, flags, kEditHide);
}

int sm_tabcard_entry_path(TabCard *card, int flags)
{
    if (!card || !card->deck)
        return 0;
    // The cards the deck lies on are entered first, outermost first.
    TabCard *outer = card->deck->area ? obj_card(card->deck->area) : nullptr;
    // Cards already entered are skipped by sm_tabcard_enter, so moving within one outer card runs
    // only the inner entry function. A function that moves the cursor ends the path before the
    // inner cards are entered.
    if (outer && outer != card && sm_tabcard_entry_path(outer, flags) < 0)
        return -1;
    return sm_tabcard_enter(card->deck, flags);
}

int sm_tabcard_exit_path(TabCard *from, TabCard *to, int flags)
{
    SmScreen *screen = sm_cur_screen;
    const int field_no = screen ? screen->current_field : 0;
    TabCard *card = from;
    for (int depth = 0; card && depth < kMaxDepth; depth++) {
        // Stops at the first card that also holds the destination. Going from card A to card C,
        // both in decks lying on card B, leaves A and keeps B entered.
        if (on_path(card, to))
            break;
        // Fetched before the exit function runs, which may change the deck.
        TabCard *next = card->deck && card->deck->area ? obj_card(card->deck->area) : nullptr;
        // Only the card recorded as entered is left. A function that moved the cursor ends the
        // walk only if the screen or field number changed.
        if (card->deck && card->deck->entered_card - 1 == index_of(card->deck, card->widget) &&
            sm_tabcard_leave(card->deck, flags) < 0 &&
            (sm_cur_screen != screen || !screen || screen->current_field != field_no))
            return -2;
        card = next;
    }
    return 0;
}

int sm_tabcard_hide_expose(int flags)
{
    // Every deck finishes hiding before any is exposed, and a hide function that moves the cursor
    // prevents the expose pass.
    if (run_pass(false, flags, false) < 0)
        return -1;
    return run_pass(true, flags, false);
}

int sm_tabcard_hide_funcs(int flags, int strict) { return run_pass(false, flags, strict != 0); }

namespace {

TabCard *card_of_element(SmElement *element)
{
    if (!element)
        return nullptr;
    // A card's own tab counts as that card, even though the tab may itself lie on an outer card.
    if (TabCard *own = sm_tabcard_ext(element->widget))
        return own;
    return obj_card(element->widget);
}

int cards_moved(TabCard *old_card, TabCard *new_card, int flags)
{
    if (old_card && sm_tabcard_exit_path(old_card, new_card, flags) < 0)
        return -1;
    if (sm_tabcard_hide_expose(flags) < 0)
        return -1;
    return new_card ? sm_tabcard_entry_path(new_card, flags) : 0;
}

// Whether the card is still a card of one of the screen's decks (a card widget may have been
// deleted since it was remembered).
bool card_on_screen(SmScreen *screen, TabCard *card)
{
    // The remembered pointer is only compared with the records of existing cards and never
    // followed, since it may point to freed memory.
    for (SmArea *area = screen->areas; card && area; area = area->next) {
        TabDeck *deck = (area->flags & AREA_TAB_DECK) ? deck_of_area(area) : nullptr;
        for (int i = 0; deck && deck->cards && i < deck->card_count; i++)
            if (deck->cards[i] && card_record(deck->cards[i]) == card)
                return true;
    }
    return false;
}

} // namespace

int sm_tabcard_cursor_moved(SmElement *from, SmElement *to, int flags)
{
    if (!to && !from)
        return 0;
    return cards_moved(card_of_element(from), card_of_element(to), flags);
}

int sm_tabcard_sync(SmScreen *screen, int flags)
{
    if (!screen || !(screen->flags & SCR_HAS_TAB_DECKS) || screen != sm_cur_screen)
        return 0;
    TabCard *now = card_of_element(screen->current_element);
    // Must come before the comparison and before old is taken, so that the exit path never walks a
    // card that has been deleted.
    if (!card_on_screen(screen, screen->current_card))
        screen->current_card = nullptr;
    if (now == screen->current_card)
        return 0;
    TabCard *old = screen->current_card;
    // Set first: a card function that moves the cursor makes the next round start from here.
    screen->current_card = now;
    cards_moved(old, now, flags);
    // Answers 1 even when a function cut the sequence short; a further call compares the cursor
    // with the remembered card again.
    return 1;
}

int sm_tabcard_window_exit(SmScreen *screen, int flags)
{
    if (!screen || screen != sm_cur_screen || !screen->current_card)
        return 0;
    TabCard *card = card_on_screen(screen, screen->current_card) ? screen->current_card : nullptr;
    // Cleared before the exit functions run. If the exit is refused, the next sm_tabcard_sync sees
    // a difference when the cursor is on a card, and runs the entry path again.
    screen->current_card = nullptr;
    if (!card)
        return 0;
    // The cursor's field is the current element: an exit that went to another field refuses.
    SmElement *element = screen->current_element;
    if (sm_tabcard_exit_path(card, nullptr, flags) < 0 || sm_cur_screen != screen ||
        screen->current_element != element)
        return -1;
    return 0;
}

int sm_tabcard_window_reenter(SmScreen *screen, int flags)
{
    if (!screen || screen != sm_cur_screen || !(screen->flags & SCR_HAS_TAB_DECKS))
        return 0;
    TabCard *card = card_of_element(screen->current_element);
    if (!card)
        return 0;
    // Recorded first, so sm_tabcard_sync finds the cursor in step and does not repeat the entry.
    // No hide or expose functions run here.
    screen->current_card = card;
    return sm_tabcard_entry_path(card, flags) < 0 ? -1 : 0;
}

bool sm_tabcard_in_step(SmScreen *screen)
{
    if (!screen || !(screen->flags & SCR_HAS_TAB_DECKS))
        return true;
    // The same comparison that sm_tabcard_sync makes, but without running any function; a screen
    // without decks is always in step.
    return card_of_element(screen->current_element) == screen->current_card;
}

int sm_tabcard_key(InputKey *k)
{
    const int key = k->key;
    const bool card_key = key == NCARD || key == PCARD;
    if (!card_key && key != RARR && key != LARR)
        return IN_NOT_HANDLED;
    SmScreen *screen = sm_cur_screen;
    TabDeck *deck = nullptr;
    const int code = sm_tabdeck_of_current_field(card_key ? 1 : 0, screen, &deck);
    // The arrows change cards only on a card's own tab.
    if (!deck || (!card_key && code != 0))
        return card_key ? IN_REFUSED : IN_NOT_HANDLED;
    const int step = (key == NCARD || key == RARR) ? 1 : -1;
    const int next = sm_tabdeck_next_card(deck, step, 1);
    SmWidget *card_widget = card_at(deck, next);
    // Getting the current card back means there is no other card to go to.
    if (next == deck->current || !card_widget)
        return IN_REFUSED;
    sm_tabcard_select(card_widget);
    int field_no;
    // The card keys go to the first field on the new card, while the arrows stay on the row of
    // tabs, so pressing an arrow again moves on to the next card.
    if (card_key) {
        int motion = input_key_groups(k) | kCardMotion;
        if (screen->flags & SCR_MENU_MODE)
            motion |= MF_MENU;
        field_no = first_field_on_card(card_widget, motion);
    } else {
        field_no = card_widget->first ? card_widget->first->field_no : 0;
    }
    if (field_no > 0)
        sm_gofield(field_no);
    return IN_HANDLED;
}

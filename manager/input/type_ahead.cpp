// Reaching an item by typing: the type-ahead matcher (a typed character jumps to the next field
// or option-menu item whose significant character it is), item selection (a typed prefix selects
// the first field or array occurrence whose text begins with it), and the table lookup that
// validates a field's value against the items of a lookup screen.
//
// The matcher keeps nothing between keys: each key is matched by itself, so there is no typed
// prefix and no time-out.
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>

#include "manager/input/motion.h"
#include "manager/windows/window_open.h"
#include "manager/windows/window_stack.h"
#include "screen/field/field_ref.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
#include "screen/rules/rules.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_field.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_motion.h"
#include "vnt/sm_options.h"
#include "vnt/sm_rules.h"

namespace {

constexpr int kNoFold = 0, kUpper = 2, kLower = 4, kUpperOrLower = 6;
constexpr int kTableLookupMessage = 32858; // SM_TABLOOK
constexpr int kMaxCandidates = 1000000;   // the bound of one walk over the candidates

bool menu_fold_forced;

bool is_upper(int c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(int c) { return c >= 'a' && c <= 'z'; }
bool is_letter(int c) { return is_upper(c) || is_lower(c) || (c >= 0xc0 && c <= 0xff && c != 0xd7 && c != 0xf7); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_punct(int c) { return c > ' ' && c < 0x7f && !is_letter(c) && !is_digit(c); }

// The significant character of a candidate's text: the character at the mnemonic position, or
// the first character that can stand for the key under the folding mode.
int significant_char(const char *text, int mnemonic, int key, int fold)
{
    if (!text)
        return -1;
    if (mnemonic >= 0)
        return mnemonic < static_cast<int>(std::strlen(text)) ? static_cast<unsigned char>(text[mnemonic]) : -1;
    for (const char *p = text; *p; p++) {
        int c = static_cast<unsigned char>(*p);
        if (c == ' ')
            continue;
        if (fold == kUpper && is_lower(c))
            continue;
        if (fold == kLower && is_upper(c))
            continue;
        if (is_digit(key) && is_punct(c))
            continue;
        if (is_letter(key) && !is_letter(c))
            continue;
        return c;
    }
    return -1;
}

std::string trimmed(const char *text, size_t limit)
{
    std::string value(text ? text : "");
    if (value.size() > limit)
        value.resize(limit);
    while (!value.empty() && value.back() == ' ')
        value.pop_back();
    return value;
}

// ---- Type-ahead over the fields of the current screen ----
struct FieldSearch {
    int flags;
};

const char *field_text(int position, int occurrence, int *mnemonic, void *context)
{
    auto *search = static_cast<FieldSearch *>(context);
    *mnemonic = -1;
    SmScreen *screen = sm_cur_screen;
    if (!screen || position < 0 || position >= screen->element_count || !screen->elements[position])
        return nullptr;
    SmElement *element = screen->elements[position];
    SmWidget *widget = element->widget;
    switch (widget->type) {
    case WT_SINGLE_LINE_TEXT: case WT_MULTILINE_TEXT: case WT_HORIZONTAL_SCALE: case WT_VERTICAL_SCALE:
    case WT_COMBO_BOX: case 13: case WT_ACTIVEX:
        return nullptr;
    default:
        break;
    }
    int length = 0;
    const unsigned char *accel = edit_find_sub(widget->head.ext, ACCEL, -1, &length);
    bool list_searched_within = widget->type == WT_LIST_BOX && (search->flags & (MF_GROUP | MF_LEAVE_GROUP)) == MF_GROUP;
    if ((!accel || length < 1 || accel[0] == 255) && widget->type != WT_FIELD && !list_searched_within)
        return nullptr;
    // A plain field without a mnemonic is an item by its text only where it reads as one: in menu
    // mode, as a menu field, or protected from data entry. What a user typed into a field is data,
    // not a label: a digit typed on a radio button does not jump to the date or the address that
    // begins with it.
    if (widget->type == WT_FIELD && (!accel || length < 1) && !(search->flags & MF_MENU) &&
        !(element->bits[1] & B1_MENU) &&
        screen_occ_protected(screen, position + 1, occurrence > 0 ? occurrence : 0, PROT_ENTRY) == 0)
        return nullptr;
    const char *text = sm_o_fptr(position + 1, occurrence > 0 ? occurrence : element_shown_occurrence(element));
    // 255 marks an inactive item: a position past any text, so no key ever matches it.
    if (accel && length >= 1 && accel[0] == 255) {
        *mnemonic = 255;
        return text;
    }
    if (accel && length >= 1) {
        int at = accel[0];
        // Buttons count their mnemonic after their leading blanks.
        if ((widget->type == WT_PUSH_BUTTON || widget->type == WT_TOGGLE_BUTTON) && text)
            while (text[0] == ' ')
                text++;
        *mnemonic = at;
    }
    return text;
}

int field_advance(int *position, int *occurrence, void *context)
{
    auto *search = static_cast<FieldSearch *>(context);
    int found = sm_motion_next_field(*position, occurrence, search->flags, 1);
    if (found < 0)
        return -1;
    *position = found;
    return 0;
}

// ---- Items of an option menu ----
struct ItemList {
    const char *const *items;
    int count;
};

const char *item_text(int position, int, int *mnemonic, void *context)
{
    auto *list = static_cast<ItemList *>(context);
    *mnemonic = -1;
    return position >= 1 && position <= list->count ? list->items[position - 1] : nullptr;
}

int item_advance(int *position, int *, void *context)
{
    auto *list = static_cast<ItemList *>(context);
    if (list->count < 1)
        return -1;
    *position = *position % list->count + 1;
    return 0;
}

int type_ahead(int key, bool move)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen || screen->element_count <= 0)
        return 0;
    int flags = MF_NO_EDITS;
    int base = key;
    bool alt = false;
    if ((key & 0x40ff) == 0x4003 && key >= 0x4000) { // an ALT letter
        base = ((key >> 8) & 0x3f) | 0x40;
        alt = true;
    } else if (key < 4096 && (key & QK_ALT_1)) {
        base = key & 0xff;
        alt = true;
    }
    if (screen->flags & SCR_MENU_MODE) {
        flags |= MF_MENU;
    } else if (alt) {
        flags |= MF_LABELS | MF_ANY_CARD;
    } else if (screen->current_element && screen->current_element->widget->type == WT_LIST_BOX) {
        flags |= MF_GROUP;
    } else {
        flags |= MF_LABELS;
    }
    if (sm_option(IN_SEARCH, SM_OPTION_QUERY) == 1)
        flags |= MF_OCCURRENCES;
    FieldSearch search{flags};
    int position, occurrence = 0;
    if (SmElement *current = screen->current_element) {
        position = current->field_no - 1;
        if (flags & MF_OCCURRENCES)
            occurrence = current->widget->scroll ? element_shown_occurrence(current) : 0;
    } else {
        int at = sm_field_at_pos(screen, screen->cursor_row, screen->cursor_col);
        position = at > 0 ? at - 1 : (~at) - 1;
    }
    int answer = sm_match_key(base, &position, &occurrence, field_text, field_advance, &search);
    if (answer & 128)
        return 0;
    bool unique = !(answer & 4);
    if (!move)
        return unique && occurrence == 0 ? 1 : -1;
    // A mnemonic label is no stop of its own: the cursor goes on to the field after it.
    if (sm_fld_can_enter(position, occurrence, flags & ~MF_LABELS) != 1) {
        int next_occurrence = occurrence;
        int next = sm_motion_next_field(position, &next_occurrence, flags & ~(MF_LABELS | MF_NO_EDITS), 1);
        if (next < 0)
            return 0;
        position = next;
        occurrence = next_occurrence;
        unique = false;
    }
    if (sm_o_gofield(position + 1, occurrence) != 0)
        return 0;
    return unique && occurrence == 0 ? 1 : -1;
}

// Whether a field text matches the typed text over count characters.
bool text_matches(const char *field, const std::string &typed, int count)
{
    return trimmed(field, count > 0 ? static_cast<size_t>(count) : 0) == typed;
}

// The first field (and occurrence) of the current screen whose text matches; false when none.
bool find_item(const char *text, int count, int *field_no, int *occurrence)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen)
        return false;
    std::string typed = trimmed(text, std::strlen(text));
    for (int i = 0; i < screen->element_count; i++) {
        SmElement *element = screen->elements[i];
        if (!element || !element->widget)
            continue;
        SmWidget *widget = element->widget;
        if ((widget->ext_mask & WIDGET_HIDDEN_MASK) || obj_on_hidden_card(widget))
            continue;
        bool menu = element->bits[1] & B1_MENU;
        if (widget->scroll) {
            if (element != widget->first)
                continue;
            int first = widget_first_field(widget);
            int count_held = motion_occurrence_count(widget);
            for (int k = 1; k <= count_held; k++) {
                bool shown = widget_element_showing(widget, k) > 0;
                bool tab_protected = screen_occ_protected(screen, first, k, PROT_TAB) != 0;
                if (!shown && tab_protected && !menu)
                    break;
                if (tab_protected && !menu)
                    continue;
                if (text_matches(sm_o_fptr(first, k), typed, count)) {
                    *field_no = first;
                    *occurrence = k;
                    return true;
                }
            }
            continue;
        }
        if (!menu && screen_occ_protected(screen, i + 1, 0, PROT_TAB))
            continue;
        if (text_matches(sm_fptr(i + 1), typed, count)) {
            *field_no = i + 1;
            *occurrence = 0;
            return true;
        }
    }
    return false;
}

int lookup_field_no, lookup_occurrence;

} // namespace

int sm_match_key(int key, int *position, int *occurrence, MatchTextFn text, MatchAdvanceFn advance, void *context)
{
    int fold = menu_fold_forced ? kUpperOrLower : sm_option(IN_MNUFOLD, SM_OPTION_QUERY);
    int second = key;
    if (fold != kNoFold) {
        if (is_lower(key) && fold != kLower)
            second = key - 'a' + 'A';
        else if (is_upper(key) && fold != kUpper)
            second = key - 'A' + 'a';
    }
    const int start_position = *position, start_occurrence = occurrence ? *occurrence : 0;
    int at = start_position, at_occurrence = start_occurrence;
    int found_position = -1, found_occurrence = 0, matches = 0;
    int first_position = -1, first_occurrence = 0;
    // A walk can run into a loop that passes neither the start nor its first candidate (the
    // start is a place the advance never names again, such as an array element without its
    // occurrence). Each step depends only on the candidate it leaves, so once the loop is closed
    // every candidate of it was seen: a second different match would have ended the walk, and a
    // match met again is the same candidate, not a second one. The walk would only go round the
    // loop until the guard: the whole laps are skipped, and the answer and what the last steps
    // leave behind (menu mode) are those of the whole walk.
    std::unordered_map<std::uint64_t, int> first_visit;
    bool looped = false;
    for (int guard = 0; guard < kMaxCandidates; guard++) {
        if (advance(&at, &at_occurrence, context) != 0)
            break;
        if (guard > 0 && at == first_position && at_occurrence == first_occurrence)
            break; // the candidates came round without passing the start
        if (guard == 0) {
            first_position = at;
            first_occurrence = at_occurrence;
        }
        if (!looped) {
            std::uint64_t place = static_cast<std::uint64_t>(static_cast<std::uint32_t>(at)) << 32 |
                                  static_cast<std::uint32_t>(at_occurrence);
            auto [seen, fresh] = first_visit.try_emplace(place, guard);
            if (!fresh) {
                looped = true;
                int lap = guard - seen->second;
                guard += (kMaxCandidates - 1 - guard) / lap * lap;
            }
        }
        int mnemonic = -1;
        const char *candidate = text(at, at_occurrence, &mnemonic, context);
        int c = significant_char(candidate, mnemonic, key, fold);
        bool met_again = matches == 1 && at == found_position && at_occurrence == found_occurrence;
        if (c >= 0 && (c == key || c == second) && !met_again) {
            if (++matches == 1) {
                found_position = at;
                found_occurrence = at_occurrence;
            } else {
                break;
            }
        }
        if (at == start_position && at_occurrence == start_occurrence)
            break;
    }
    if (matches == 0)
        return 128;
    *position = found_position;
    if (occurrence)
        *occurrence = found_occurrence;
    return matches > 1 ? 4 : 0;
}

int sm_match_items(int key, int *position, const char *const *items, int count)
{
    if (!position || !items || count < 1)
        return -1;
    ItemList list{items, count};
    int at = *position >= 1 && *position <= count ? *position : count;
    int occurrence = 0;
    int answer = sm_match_key(key, &at, &occurrence, item_text, item_advance, &list);
    if (answer & 128)
        return -1;
    *position = at;
    return 0;
}

void motion_menu_fold_force(bool on) { menu_fold_forced = on; }

int table_lookup_field(int *occurrence)
{
    if (occurrence)
        *occurrence = lookup_occurrence;
    return lookup_field_no;
}

int table_lookup_check(int field_no, int occurrence, const char *text, const char *screen_name, int length)
{
    return sm_table_lookup(field_no, occurrence, text, screen_name, length);
}

extern "C" {

int sm_type_ahead(int key) { return type_ahead(key, true); }

int sm_type_ahead_test(int key) { return type_ahead(key, false); }

int sm_item_select(const char *text, int count)
{
    if (!text || !*text || !sm_cur_screen)
        return 0;
    int field_no = 0, occurrence = 0;
    if (!find_item(text, count, &field_no, &occurrence))
        return -1;
    return sm_o_gofield(field_no, occurrence);
}

int sm_table_lookup(int field_no, int occurrence, const char *value, const char *screen_name, int length)
{
    SmScreen *caller = sm_cur_screen;
    if (!caller || !screen_name)
        return -1;
    // Another lookup of the same field while its lookup screen is open would open it again.
    if (lookup_field_no != 0)
        return -1;
    std::string name = trimmed(screen_name, std::strlen(screen_name));
    bool found = false;
    lookup_field_no = field_no;
    lookup_occurrence = occurrence;
    std::uint32_t kept = caller->flags & SCR_MENU_MODE;
    if (!name.empty() && sm_r_at_cur(name.c_str()) == 0) {
        SmScreen *lookup = sm_cur_screen;
        int found_field = 0, found_occurrence = 0;
        found = lookup != caller && find_item(value ? value : "", length, &found_field, &found_occurrence);
        if (lookup != caller)
            sm_close_window();
    }
    lookup_field_no = lookup_occurrence = 0;
    if (sm_cur_screen == caller)
        caller->flags = (caller->flags & ~SCR_MENU_MODE) | kept;
    if (found)
        return 0;
    if (sm_cur_screen == caller)
        sm_o_gofield(field_no, occurrence);
    sm_fquiet_err(kTableLookupMessage, nullptr);
    return -1;
}

} // extern "C"

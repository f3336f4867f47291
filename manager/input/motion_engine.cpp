// The motion engine: where the cursor goes when it moves from one field of the current screen to
// the next or previous one. TAB, BACK, NL, HOME and EMOH, the arrow keys that move by tab order
// and the type-ahead search all ask it; it answers an element index and an occurrence and moves
// nothing itself.
//
// Candidates come in reading order (the element table is sorted by row, then column), or from
// the next-field and previous-field edits of the field being left, or, when stepping through
// occurrences, from the occurrences of scrolling arrays and of the arrays synchronised with
// them. Each candidate is judged by the enterability test (sm_fld_can_enter); the search ends
// at the first stop, or with -1 after a pass with the edits and one without them came back to
// where it started.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "screen/arrays/array_scroll.h"
#include "foundation/hooks/pi_hooks.h"
#include "manager/grid/grid.h"
#include "manager/input/motion.h"
#include "manager/term/sm_keys.h"
#include "manager/windows/window_stack.h"
#include "screen/stores/wrap_engine.h"
#include "screen/field/field_ref.h"
#include "screen/field/field_text.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
#include "screen/rules/rules.h"
#include "vnt/pr_compat.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_field.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_motion.h"
#include "vnt/sm_options.h"

namespace {

constexpr int kAutoToggle = 70;            // behaviour option AUTO_TOGGLE
constexpr unsigned kProtEmptyListBox = 0x2; // qel5_prot_empty_lb in the QEL-5 word
constexpr unsigned kBlankAttribute = 0x8;   // display attribute BLANK

SmElement *element_at(SmScreen *screen, int index)
{
    if (!screen || index < 0 || index >= screen->element_count)
        return nullptr;
    SmElement *element = screen->elements[index];
    return element && element->widget ? element : nullptr;
}

int index_of(const SmElement *element) { return element->field_no - 1; }

SmGroup *widget_group(const SmWidget *widget)
{
    GroupMember *member = widget_group_member(widget);
    return member ? member->group : nullptr;
}

bool widget_hidden(const SmWidget *widget) { return widget->ext_mask & WIDGET_HIDDEN_MASK; }

TabCard *widget_tab_card(SmWidget *widget)
{
    return reinterpret_cast<TabCard *>(ext_find(widget->head.ext, EXT_TAB_CARD));
}

GridColumnMember *widget_grid_column(SmWidget *widget)
{
    return reinterpret_cast<GridColumnMember *>(ext_find(widget->head.ext, EXT_GRID_COLUMN));
}

// Whether the object lies on a card that blocks it: any card that is not current, or with
// MF_HIDDEN_CARDS only a card or deck that is hidden.
bool on_blocked_card(void *object, int flags)
{
    if (!(flags & MF_HIDDEN_CARDS))
        return obj_on_hidden_card(object);
    TabCard *card = obj_card(object);
    for (int depth = 0; card && depth < 64; depth++) {
        if (card->widget && widget_hidden(card->widget))
            return true;
        if (card->deck && card->deck->area && (card->deck->area->flags & AREA_HIDDEN))
            return true;
        card = card->widget ? obj_card(card->widget) : nullptr;
    }
    return false;
}

// The element showing occurrence k of the widget: its index, -2 when k is scrolled out of
// view, -1 when k is not an occurrence of the widget.
int shown_index(const SmWidget *widget, int occurrence)
{
    int field_no = widget_element_showing(widget, occurrence);
    if (field_no < 0)
        return -1;
    return field_no == 0 ? -2 : field_no - 1;
}

bool is_list_box(const SmWidget *widget) { return widget->type == WT_LIST_BOX; }

// The protection of occurrence k (0: the element) of element index.
int protection(SmScreen *screen, int index, int occurrence, int bits)
{
    return screen_occ_protected(screen, index + 1, occurrence, bits);
}

} // namespace

int motion_occurrence_count(const SmWidget *widget)
{
    if (!widget->scroll)
        return widget->element_count;
    return std::max(widget->scroll->store.count, static_cast<int>(widget->element_count));
}

int motion_max_occurrence(const SmWidget *widget)
{
    if (!widget->scroll)
        return widget->element_count;
    return widget->scroll->store.maximum > 0 ? widget->scroll->store.maximum : motion_occurrence_count(widget);
}

bool motion_occurrence_empty(int index, int occurrence)
{
    SmElement *element = element_at(sm_cur_screen, index);
    if (!element)
        return true;
    // Buttons, option menus and scales hold a selection or a value, not entered text: their
    // label text may well be blank, and they stay reachable.
    switch (element->widget->type) {
    case WT_PUSH_BUTTON: case WT_TOGGLE_BUTTON: case WT_RADIO_BUTTON: case WT_CHECK_BOX:
    case WT_OPTION_MENU: case WT_HORIZONTAL_SCALE: case WT_VERTICAL_SCALE:
        return false;
    default:
        break;
    }
    if (occurrence <= 0)
        occurrence = element_shown_occurrence(element);
    if (sm_o_null(index + 1, occurrence) == 1)
        return true;
    const char *text = sm_o_fptr(index + 1, occurrence);
    if (!text)
        return true;
    for (; *text; text++)
        if (*text != ' ')
            return false;
    return true;
}

int motion_flags_for_key(int key)
{
    int flags = sm_key_option_byte(key) & ~0x3;
    if (sm_cur_screen && (sm_cur_screen->flags & SCR_MENU_MODE))
        flags |= MF_MENU;
    return flags;
}

int sm_fld_can_enter(int index, int occurrence, int flags)
{
    SmScreen *screen = sm_cur_screen;
    SmElement *element = element_at(screen, index);
    if (!element || occurrence < 0)
        return 0;
    SmWidget *widget = element->widget;
    if (occurrence > motion_max_occurrence(widget))
        return 0;
    if (!(screen->flags & SCR_EDITING)) {
        if (widget_hidden(widget) || on_blocked_card(widget, flags))
            return -1;
        // An ActiveX control is a window of the window system: in a terminal nothing of it
        // shows and nothing could take its keys, so it is no stop of the cursor there.
        if (widget->type == WT_ACTIVEX && !pi_control_installed())
            return -1;
        if (GridColumnMember *column = widget_grid_column(widget))
            if (column->grid && ((column->grid->flags & (AREA_HIDDEN | AREA_HIDDEN_SECOND)) ||
                                 on_blocked_card(column->grid, flags) || sm_grid_focus_protected(widget)))
                return -1; // hidden, on a hidden card, or protected from focus by its grid
        if (widget->type == WT_TAB_CARD && !(flags & MF_ANY_CARD)) {
            TabCard *card = widget_tab_card(widget);
            TabDeck *deck = card ? card->deck : nullptr;
            if (deck && deck->cards && deck->current >= 0 && deck->current < deck->card_count &&
                deck->cards[deck->current] != widget)
                return -1;
        }
    }
    if (occurrence > 0) {
        int shown = shown_index(widget, occurrence);
        if (shown == -1)
            return 0;
        if (shown == -2) {
            if (!(flags & MF_OCCURRENCES))
                return 0;
        } else {
            index = shown;
            element = screen->elements[index];
        }
    }
    if (widget->type == WT_DYNAMIC_LABEL) {
        if (!(flags & MF_LABELS))
            return -1;
        if (protection(screen, index, occurrence, PROT_TAB))
            return 0;
        int next_occurrence = occurrence;
        return sm_motion_next_field(index, &next_occurrence, flags & ~(MF_LABELS | MF_NO_EDITS), 2) >= 0 ? 1 : 0;
    }
    bool empty = motion_occurrence_empty(index, occurrence);
    if (is_list_box(widget) && empty && (pr_qel5_word() & kProtEmptyListBox))
        return 0;

    const bool menu = flags & MF_MENU;
    const bool menu_field = element->bits[1] & B1_MENU;
    const bool group_aware = flags & MF_GROUP;
    const bool leave_group = flags & MF_LEAVE_GROUP;
    // A run-time attribute, when the occurrence has one, is what the element shows.
    const unsigned shown_attr = element->run_attr ? element->run_attr : element->attr;
    auto accept_now = [&]() { return (empty || (shown_attr & kBlankAttribute)) ? 0 : 1; };
    if (sm_option(kAutoToggle, SM_OPTION_QUERY) != 1) {
        if (menu != menu_field)
            return -1;
        if (menu && menu_field)
            return accept_now();
    } else {
        bool restricted = group_aware && !leave_group;
        if (menu && !menu_field && restricted)
            return -1;
        if (menu_field && !menu && !restricted)
            return accept_now();
        if (menu && menu_field) {
            if (group_aware && leave_group)
                return -1;
            return accept_now();
        }
    }

    SmGroup *group = widget_group(widget);
    if (group_aware) {
        int same = -1; // -1 undetermined, 0 known not, 1 same group
        if (screen->current_group) {
            same = group == screen->current_group ? 1 : 0;
        } else if (SmElement *current = screen->current_element; current && is_list_box(current->widget)) {
            same = current->widget == widget ? 1 : 0;
        }
        if (leave_group) {
            if (same == 1)
                return -1;
            if (group)
                return 1;
        } else if (same == 0) {
            return -1;
        }
    }
    bool type3_list = is_list_box(widget) && ext_find(widget->head.ext, EXT_LISTBOX_STYLE);
    if (empty && (group || type3_list) && !(flags & MF_EMPTY_OK))
        return 0;
    if (flags & MF_BOTH_PROTECT) {
        if (protection(screen, index, occurrence, PROT_ENTRY | PROT_TAB) == (PROT_ENTRY | PROT_TAB))
            return 0;
    } else if (protection(screen, index, occurrence, PROT_TAB)) {
        return 0;
    }
    if (attrs_wrapped(element->bits))
        return ww_line_can_enter(element, occurrence, flags) ? 1 : 0;
    return 1;
}

namespace {

// A position of the search: an element index and an occurrence (0: the element's own).
struct Spot {
    int index;
    int occurrence;
    bool operator==(const Spot &other) const { return index == other.index && occurrence == other.occurrence; }
};

// The arrays shown side by side with a scrolling array (its synchronised ring), in column order.
// Arrays on one place (the columns of a grid share their cells) go by their grid order, then by
// field number: the order must not depend on which member the ring is walked from, or stepping
// through a row goes round its members and never reaches the next occurrence.
std::vector<SmWidget *> sync_row(SmWidget *widget)
{
    std::vector<SmWidget *> row;
    if (!widget->scroll)
        return row;
    for (ScrollRecord *member : scroll_ring_members(widget->scroll))
        if (member->widget && member->widget->first)
            row.push_back(member->widget);
    auto key = [](SmWidget *w) {
        const GridColumnMember *column = widget_grid_column(w);
        int order = column && column->order > 0 ? column->order : INT_MAX;
        return std::make_tuple(w->first->row, w->first->col, order, w->first->field_no);
    };
    std::sort(row.begin(), row.end(), [&](SmWidget *a, SmWidget *b) { return key(a) < key(b); });
    return row;
}

bool circular(const SmWidget *widget)
{
    return widget->scroll && (widget->scroll->store.flags & SCROLL_CIRCULAR);
}

struct Engine {
    SmScreen *screen;
    int flags;
    int direction;
    bool single;
    bool edits;        // next/previous-field edits in use for this pass
    bool first_edits;  // the edits of the very first step (QEL-5 keeps them there)
    bool first_step;
    TabCard *card = nullptr;

    int count() const { return screen->element_count; }

    // The element showing an occurrence, or the widget's edge element when it is scrolled out.
    Spot map_occurrence(SmWidget *widget, int occurrence, bool forward) const
    {
        int shown = shown_index(widget, occurrence);
        if (shown >= 0)
            return {shown, occurrence};
        SmElement *edge = forward ? widget_last_element(widget) : widget->first;
        return {index_of(edge), occurrence};
    }

    // The plain step to the next element index, wrapping around the table.
    int plain(int index) const
    {
        int next = index + direction;
        if (next >= count())
            next = 0;
        if (next < 0)
            next = count() - 1;
        return next;
    }

    // One step through occurrences (MF_OCCURRENCES).
    Spot occurrence_step(Spot at) const
    {
        SmElement *element = element_at(screen, at.index);
        SmWidget *widget = element ? element->widget : nullptr;
        bool forward = direction > 0;
        if (!widget || !widget->scroll) {
            int next = plain(at.index);
            return entering(next);
        }
        std::vector<SmWidget *> row = sync_row(widget);
        auto position = std::find(row.begin(), row.end(), widget);
        bool row_edge = row.size() <= 1 || (forward ? position + 1 == row.end() : position == row.begin());
        if (at.occurrence == 0) {
            SmElement *widget_edge = forward ? widget_last_element(widget) : widget->first;
            if (element != widget_edge || !row_edge)
                return entering(plain(at.index));
            at.occurrence = element_shown_occurrence(element);
        }
        if (!row_edge) {
            SmWidget *neighbour = forward ? *(position + 1) : *(position - 1);
            return map_occurrence(neighbour, at.occurrence, forward);
        }
        int next = at.occurrence + direction;
        if (next < 1 || next > motion_occurrence_count(widget)) {
            // Leave the row past its outermost element.
            int edge_index = at.index;
            for (SmWidget *member : row) {
                int i = index_of(forward ? widget_last_element(member) : member->first);
                edge_index = forward ? std::max(edge_index, i) : std::min(edge_index, i);
            }
            return entering(plain(edge_index));
        }
        SmWidget *target = row.empty() ? widget : (forward ? row.front() : row.back());
        return map_occurrence(target, next, forward);
    }

    // A plain step landing on an element: entering an array from outside starts at its first
    // occurrence going forward, at its last going backward.
    Spot entering(int index) const
    {
        SmElement *element = element_at(screen, index);
        if (!element || !(flags & MF_OCCURRENCES) || !element->widget->scroll || circular(element->widget))
            return {index, 0};
        SmWidget *widget = element->widget;
        if (direction > 0 && element == widget->first)
            return map_occurrence(widget, 1, true);
        if (direction < 0 && element == widget_last_element(widget))
            return map_occurrence(widget, motion_occurrence_count(widget), false);
        return {index, 0};
    }

    // The target of a next-field or previous-field edit text: -1 when it names no field.
    bool edit_target(const char *text, Spot from, Spot *target) const
    {
        while (*text == ' ')
            text++;
        if (!*text)
            return false;
        FieldRef ref;
        fref_init(&ref);
        if (!fref_make(&ref, text, from.index + 1, 0, 0, FREF_INQUIRE))
            return false;
        bool found = false;
        if (fref_kind(&ref) == FREF_GROUP) {
            auto *group = static_cast<SmGroup *>(ref.target);
            int occurrence = 0;
            int field_no = group_nth_occurrence(group->number, ref.occurrence > 0 ? ref.occurrence : 1, &occurrence);
            if (field_no > 0 && ref.screen == screen) {
                *target = {field_no - 1, 0};
                found = true;
            }
        } else if (SmElement *element = fref_element(&ref); element && ref.screen == screen) {
            int occurrence = 0;
            if (fref_kind(&ref) != FREF_ELEMENT && element->widget->scroll && (ref.flags & FREF_OCC_GIVEN))
                occurrence = ref.occurrence;
            if (occurrence > 0) {
                int shown = shown_index(element->widget, occurrence);
                *target = {shown >= 0 ? shown : index_of(element), occurrence};
            } else {
                *target = {index_of(element), 0};
            }
            found = true;
        }
        fref_release(&ref, 0);
        return found;
    }

    // The next candidate from a position; *accepted is set when an edit's target was accepted.
    Spot next(Spot at, bool *accepted)
    {
        *accepted = false;
        bool use_edits = first_step ? first_edits : edits;
        first_step = false;
        SmElement *element = element_at(screen, at.index);
        if (use_edits && element) {
            void *owner = element->widget;
            bool group_motion = (flags & 0xD) == 0xC;
            if (group_motion && screen->current_group)
                owner = screen->current_group;
            const char *edit = edit_text_raw(obj_head(owner)->ext, direction > 0 ? NEXTFLD : PREVFLD);
            if (edit && *edit) {
                std::string primary_text(edit), alternate_text;
                if (auto bar = primary_text.find('|'); bar != std::string::npos) {
                    alternate_text = primary_text.substr(bar + 1);
                    primary_text.erase(bar);
                }
                Spot primary{}, alternate{};
                bool has_primary = edit_target(primary_text.c_str(), at, &primary);
                bool has_alternate = !alternate_text.empty() && edit_target(alternate_text.c_str(), at, &alternate);
                int menu = flags & MF_MENU;
                if (has_primary && sm_fld_can_enter(primary.index, primary.occurrence, menu | 0x210) == 1) {
                    *accepted = true;
                    return primary;
                }
                if (has_alternate && sm_fld_can_enter(alternate.index, alternate.occurrence, menu | MF_OCCURRENCES) == 1) {
                    *accepted = true;
                    return alternate;
                }
                if (!(flags & MF_NO_EDITS)) {
                    if (has_primary)
                        return primary;
                    if (has_alternate)
                        return alternate;
                }
            }
        }
        if (flags & MF_OCCURRENCES)
            return occurrence_step(at);
        return {plain(at.index), 0};
    }

    // The final judgement of a candidate that the enterability test accepted; the stop found
    // (possibly another field of the candidate's group) or {-1, 0}.
    Spot judge(Spot candidate)
    {
        SmElement *element = element_at(screen, candidate.index);
        SmWidget *widget = element->widget;
        if (card && (widget->type == WT_TAB_CARD || obj_card(widget) != card))
            return {-1, 0};
        SmGroup *group = widget_group(widget);
        if (!group)
            return candidate;
        if ((flags & 0xD) == 0xC)
            return candidate.index == group->first_index ? candidate : Spot{-1, 0};
        if (group == screen->current_group)
            return candidate;
        SmGroup *saved = screen->current_group;
        screen->current_group = group;
        int inner = (flags & ~MF_LEAVE_GROUP) | MF_OCCURRENCES;
        Spot stop{-1, 0};
        if (sm_fld_can_enter(candidate.index, candidate.occurrence, inner) == 1) {
            stop = candidate;
        } else {
            int occurrence = candidate.occurrence;
            int found = sm_motion_next_field(candidate.index, &occurrence, inner, direction);
            if (found >= 0)
                stop = {found, occurrence};
        }
        screen->current_group = saved;
        return stop;
    }
};

// The menu-mode switch that follows an accepted stop.
void follow_menu_mode(SmScreen *screen, int index, int occurrence)
{
    SmElement *element = element_at(screen, index);
    if (!element)
        return;
    bool menu_field = element->bits[1] & B1_MENU;
    if (screen->flags & SCR_MENU_MODE) {
        if (!menu_field)
            sm_mnutogl(2);
    } else if (menu_field && protection(screen, index, occurrence, PROT_TAB)) {
        sm_mnutogl(1);
    }
}

} // namespace

namespace {

// Searches nest: a dynamic label asks whether the field after it is a stop, and entering another
// group searches inside it. The depth is bounded so that a screen of nothing but labels, or
// groups that send the search round in a circle, ends the search instead of the stack.
int search_depth;
constexpr int kMaxSearchDepth = 32;

struct DepthGuard {
    bool ok;
    DepthGuard() : ok(++search_depth <= kMaxSearchDepth) {}
    ~DepthGuard() { --search_depth; }
};

} // namespace

int sm_motion_next_field(int index, int *occurrence_io, int flags, int direction)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen || screen->element_count <= 0 || direction == 0)
        return -1;
    DepthGuard depth;
    if (!depth.ok)
        return -1;
    Engine engine{screen, flags, direction > 0 ? 1 : -1, direction == 2 || direction == -2, true, true, true};
    engine.first_edits = !(flags & MF_NO_EDITS);
    if (sm_option(QEL5_COMPATIBLE, SM_OPTION_QUERY) == 1)
        engine.flags |= MF_NO_EDITS;
    engine.edits = !(engine.flags & MF_NO_EDITS);
    flags = engine.flags;
    const int count = screen->element_count;
    int given_occurrence = occurrence_io ? *occurrence_io : 0;

    Spot start{};
    bool test_start = false;
    if (index < 0 || index >= count || !element_at(screen, index)) {
        test_start = true;
        if (engine.direction > 0) {
            start = engine.entering(0);
        } else {
            start = {count - 1, 0};
            SmElement *last = element_at(screen, count - 1);
            if (last && (flags & MF_OCCURRENCES) && last->widget->scroll)
                start = engine.map_occurrence(last->widget, motion_occurrence_count(last->widget), false);
        }
    } else {
        SmElement *element = screen->elements[index];
        SmWidget *widget = element->widget;
        start = {index, 0};
        if (flags & MF_SAME_CARD)
            engine.card = obj_card(widget);
        SmGroup *group = widget_group(widget);
        if ((flags & 0xD) == 0xC && group) {
            start = {group->first_index, 0};
        } else if ((flags & 0xD) == 0xC && is_list_box(widget)) {
            start = {index_of(widget->first), 0};
        } else if ((flags & MF_WRAP_ONE_STOP) && attrs_wrapped(element->bits)) {
            start = {index_of(widget->first), 0};
        } else if (flags & MF_OCCURRENCES) {
            start.occurrence = given_occurrence;
            if (given_occurrence > 0) {
                int shown = shown_index(widget, given_occurrence);
                if (shown >= 0)
                    start.index = shown;
            }
        }
    }

    // Every position the search may visit once.
    long positions = count;
    if (flags & MF_OCCURRENCES)
        for (int i = 0; i < count; i++)
            if (SmElement *e = element_at(screen, i); e && e->widget->scroll && e == e->widget->first)
                positions += motion_occurrence_count(e->widget);

    Spot accepted{-1, 0};
    Spot refused_widget_spot{-1, 0};
    SmWidget *refused_widget = nullptr;
    for (int pass = 0; pass < 2 && accepted.index < 0; pass++) {
        if (pass == 1) {
            engine.edits = false;
            engine.first_edits = false;
        }
        engine.first_step = true;
        Spot at = start;
        Spot last_tested{-1, -1};
        bool tested_start = !test_start;
        for (long step = 0; step <= positions + 1; step++) {
            Spot candidate = at;
            bool by_edit = false;
            if (tested_start) {
                candidate = engine.next(at, &by_edit);
                if (candidate == start)
                    break;
            }
            tested_start = true;
            if (candidate.index < 0)
                break;
            if (by_edit) {
                accepted = candidate;
                break;
            }
            if (candidate == last_tested) {
                at = candidate;
                continue;
            }
            last_tested = candidate;
            SmElement *element = element_at(screen, candidate.index);
            int verdict = 0;
            if (element && refused_widget == element->widget && candidate.occurrence != 0 &&
                refused_widget_spot.occurrence != 0) {
                verdict = -1; // an array alone in its row keeps its verdict for its occurrences
            } else if (element) {
                verdict = sm_fld_can_enter(candidate.index, candidate.occurrence, flags);
                refused_widget = nullptr;
                if (verdict < 0 && candidate.occurrence != 0 && sync_row(element->widget).size() <= 1) {
                    refused_widget = element->widget;
                    refused_widget_spot = candidate;
                }
            }
            if (verdict == 1) {
                Spot stop = engine.judge(candidate);
                if (stop.index >= 0) {
                    accepted = stop;
                    break;
                }
            }
            if (engine.single)
                return -1;
            at = candidate;
        }
    }
    if (accepted.index < 0)
        return -1;
    SmElement *target = element_at(screen, accepted.index);
    if ((flags & MF_WRAP_ONE_STOP) && target && attrs_wrapped(target->bits))
        accepted = {index_of(target->widget->first), 1};
    follow_menu_mode(screen, accepted.index, accepted.occurrence);
    if (occurrence_io)
        *occurrence_io = accepted.occurrence;
    return accepted.index;
}

int sm_field_at_pos(SmScreen *screen, int row, int column)
{
    if (!screen)
        return ~0;
    const int count = screen->element_count;
    auto covers = [&](SmElement *e) {
        if (!e || !e->widget || e->row != row)
            return false;
        int first = e->col, last = e->col + e->widget->length - 1;
        if (GridColumnMember *cell = widget_grid_column(e->widget); cell && cell->last_cell_col >= cell->first_cell_col) {
            first = cell->first_cell_col;
            last = cell->last_cell_col;
        }
        return column >= first && column <= last;
    };
    if (SmElement *current = screen->current_element) {
        SmWidget *widget = current->widget;
        for (int i = widget->element_count - 1; i >= 0; i--)
            if (covers(widget->first + i))
                return widget->first[i].field_no;
    }
    // The elements of an array keep consecutive field numbers, so arrays side by side leave
    // the table out of reading order: the insertion point is the first element that starts
    // after the position, and the table is read whole rather than bisected.
    int insertion = count;
    for (int i = 0; i < count; i++) {
        SmElement *e = screen->elements[i];
        if (e && (e->row > row || (e->row == row && e->col > column))) {
            insertion = i;
            break;
        }
    }
    for (int i = count - 1; i >= 0; i--) {
        SmElement *e = screen->elements[i];
        if (covers(e) && !obj_on_hidden_card(e->widget))
            return e->field_no;
    }
    return ~insertion;
}

int sm_next_field_from_pos(int row, int column, int flags)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen || screen->element_count <= 0)
        return -1;
    int found = sm_field_at_pos(screen, row, column);
    int index = found > 0 ? found - 1 : ~found;
    flags &= ~MF_OCCURRENCES;
    if (index >= screen->element_count)
        index = 0;
    if (sm_fld_can_enter(index, 0, flags) == 1)
        return index;
    int occurrence = 0;
    return sm_motion_next_field(index, &occurrence, flags, 1);
}

int sm_next_field_from(int index, int flags)
{
    int occurrence = 0;
    return sm_motion_next_field(index, &occurrence, flags & ~MF_OCCURRENCES, 1);
}

int sm_widget_next_field(SmWidget *widget, int flags)
{
    if (!widget || !widget->first)
        return -1;
    int first = index_of(widget->first);
    int found = sm_next_field_from(first, flags);
    if (found < 0)
        return -1;
    return found < first ? first + 1 : found + 1;
}

bool sm_screen_sort_fields(SmScreen *screen)
{
    if (!screen || screen->element_count < 2)
        return false;
    auto key_less = [](const SmElement *a, const SmElement *b) {
        if (!a || !b)
            return false;
        if (a->row != b->row)
            return a->row < b->row;
        if (a->col != b->col)
            return a->col < b->col;
        // Same place: columns of one grid by their order in it, cards of one deck by theirs.
        SmWidget *wa = a->widget, *wb = b->widget;
        if (wa && wb && wa != wb) {
            auto *ca = widget_grid_column(wa);
            auto *cb = widget_grid_column(wb);
            if (ca && cb && ca->grid == cb->grid)
                return sm_grid_field_order(a, b) < 0;
            TabCard *ta = widget_tab_card(wa);
            TabCard *tb = widget_tab_card(wb);
            if (ta && tb && ta->deck && ta->deck == tb->deck && ta->deck->cards) {
                int ia = -1, ib = -1;
                for (int i = 0; i < ta->deck->card_count; i++) {
                    if (ta->deck->cards[i] == wa)
                        ia = i;
                    if (ta->deck->cards[i] == wb)
                        ib = i;
                }
                return ia < ib;
            }
        }
        return false;
    };
    bool moved = false;
    SmElement **table = screen->elements;
    for (int i = 1; i < screen->element_count; i++) {
        SmElement *item = table[i];
        int j = i;
        while (j > 0 && key_less(item, table[j - 1])) {
            table[j] = table[j - 1];
            j--;
        }
        if (j != i) {
            table[j] = item;
            moved = true;
        }
    }
    return moved;
}

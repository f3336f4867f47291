// Scrolling arrays: the store of a widget's scroll record, moving data between elements and
// the store, scrolling a ring, its occurrence count and the last used occurrence.
//
// The scroll record (extension 257) holds the store part that the stores keep; freeing the
// record releases its store and takes it out of its ring.
#include "screen/arrays/array_scroll.h"
#include "screen/arrays/array_slots.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "screen/objects/open_screens.h"
#include "screen/stores/wrap_engine.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/field/field_text.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/oprop.h"
#include "screen/objects/never_shown.h"
#include "screen/objects/obj_model.h"
#include "screen/rules/rules.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_screen_event.h"

namespace {

SmWidget *widget_of(const ScrollStoreRecord *record)
{
    return static_cast<SmWidget *>(record->widget);
}

ScrollRecord *scroll_of(const ScrollStoreRecord *record)
{
    SmWidget *widget = widget_of(record);
    return widget ? widget->scroll : nullptr;
}

ScrollRecord *next_of(const ScrollRecord *scroll)
{
    ScrollRecord *next = scroll->store.ring ? scroll_of(scroll->store.ring) : nullptr;
    return next ? next : const_cast<ScrollRecord *>(scroll);
}

bool is_wrapped(const ScrollRecord *scroll)
{
    return scroll->store.attributes[1] & ATTR1_WRAP;
}

std::vector<ScrollRecord *> ring_of(ScrollRecord *scroll)
{
    std::vector<ScrollRecord *> ring;
    ScrollRecord *member = scroll;
    do {
        ring.push_back(member);
        member = next_of(member);
    } while (member != scroll && ring.size() < 4096);
    return ring;
}

// Screens of the local data block are never shown: loading their elements, scrolling their
// arrays and changing their stores do no display work and send the presentation side nothing.
bool on_block_screen(const SmElement *element) { return element_never_shown(element); }

bool array_hidden(const ScrollStoreRecord *record)
{
    return widget_never_shown(static_cast<const SmWidget *>(record->widget));
}

// A request about an array, held back for arrays that are never shown.
void tell_array(const SmWidget *widget, int request, long argument, void *data)
{
    if (!widget_never_shown(widget))
        pi_control(request, argument, data);
}

// An element whose text or flags changed is drawn again at the next flush, and with it the cell
// of its group's indicator column (which shows the element's selection).
void mark_for_redraw(SmElement *element)
{
    if (!on_block_screen(element))
        array_view_mark_redraw(element);
}

// The element of a widget showing line or occurrence k, null when it is scrolled out.
SmElement *element_showing(ScrollRecord *scroll, int k)
{
    int index = k - scroll->store.first_displayed;
    SmWidget *widget = scroll->widget;
    if (index < 0 || index >= widget->element_count)
        return nullptr;
    return widget->first + index;
}

// The view callbacks through which the store layer reaches the elements.
void show_wrapped_line(ScrollStoreRecord *record, int line, const char *text, int modify)
{
    ScrollRecord *scroll = scroll_of(record);
    SmElement *element = scroll ? element_showing(scroll, line) : nullptr;
    if (!element || !element->data)
        return;
    int length = record->length;
    if (std::memcmp(element->data, text, static_cast<size_t>(length)) == 0)
        return;
    std::memcpy(element->data, text, static_cast<size_t>(length));
    mark_for_redraw(element);
    if (modify) {
        element->bits[0] = static_cast<unsigned char>((element->bits[0] | ATTR0_MDT) & ~ATTR0_VALIDED);
    }
    if (pi_control_installed() && !on_block_screen(element)) {
        ElementAnnouncement what{element, -1, 0};
        pi_control(PI_CTL_FIELD_CHANGED, 0, &what);
    }
}

void reload_array(ScrollStoreRecord *record)
{
    ScrollRecord *scroll = scroll_of(record);
    if (!scroll)
        return;
    SmWidget *widget = scroll->widget;
    if (is_wrapped(scroll)) {
        sm_elem_load(widget->first);
        return;
    }
    for (int i = 0; i < widget->element_count; i++)
        sm_elem_load(widget->first + i);
}

// The count or the first occurrence shown changed: the indicators follow.
void array_moved(ScrollStoreRecord *record)
{
    if (SmWidget *widget = widget_of(record))
        array_view_scroll_changed(widget->first);
}

const ScrollView kArrayView = {nullptr, show_wrapped_line, reload_array, array_hidden, array_moved};

// What the store keeps of an element's text: a masked field's data characters alone (the
// element shows them merged with the mask's literals), else the text itself.
const char *stored_form(const SmElement *element, int length, std::vector<char> &buffer)
{
    const char *mask = element_edit_mask(element);
    if (!mask)
        return element->data;
    buffer.assign(static_cast<size_t>(length) + 1, '\0');
    mask_strip(mask, element->data, buffer.data(), length, attrs_right_justified(element->bits));
    return buffer.data();
}

} // namespace

ScrollStoreRecord *array_store_of(ScrollRecord *scroll)
{
    if (!scroll || !scroll->store.store)
        return nullptr;
    // What the widget knows may have changed since the record was made (a new data length).
    SmWidget *widget = scroll->widget;
    scroll->store.element_count = widget->element_count;
    scroll->store.length = widget_data_length(widget);
    scroll->store.field_number = widget_first_field(widget);
    scroll->store.widget = widget;
    return &scroll->store;
}

int sm_scroll_store_init(ScrollRecord *scroll)
{
    if (!scroll || !scroll->widget || scroll->store.store)
        return -1;
    SmWidget *widget = scroll->widget;
    ScrollStoreRecord *core = &scroll->store;
    // The elements always show occurrences: a smaller maximum (from a damaged file) would
    // leave them nothing to show.
    if (core->maximum < widget->element_count)
        core->maximum = widget->element_count;
    core->element_count = widget->element_count;
    core->length = widget_data_length(widget);
    core->field_number = widget_first_field(widget);
    core->widget = widget;
    core->view = &kArrayView;
    if (!core->ring)
        core->ring = core;
    if (core->first_displayed < 1)
        core->first_displayed = 1;
    return sm_scroll_store_init(core) < 0 ? -1 : 0;
}

void sm_scroll_store_release(ScrollRecord *scroll)
{
    if (!scroll)
        return;
    SmWidget *widget = scroll->widget;
    if (widget)
        sm_sync_remove_array(widget);
    sm_scroll_store_release(&scroll->store);
    if (widget && widget->scroll == scroll) {
        widget->scroll = nullptr;
        ext_detach(widget, EXT_SCROLL, true);
    }
}

void sm_scroll_release_screen(SmScreen *screen)
{
    if (!screen)
        return;
    for (int i = 0; i < screen->element_count; i++) {
        SmElement *element = screen->elements[i];
        if (element_is_first(element) && element->widget->scroll)
            sm_scroll_store_release(element->widget->scroll);
    }
}

ScrollRecord *sm_elem_array(const SmElement *element)
{
    return element && element->widget ? element->widget->scroll : nullptr;
}

SmElement *sm_array_first_elem(const ScrollRecord *scroll)
{
    return scroll && scroll->widget ? scroll->widget->first : nullptr;
}

SmWidget *sm_array_widget(const ScrollRecord *scroll)
{
    return scroll ? scroll->widget : nullptr;
}

ScrollRecord *sm_fld_array_desc(int field_no)
{
    SmWidget *widget = screen_widget_of_field(sm_cur_screen, field_no);
    return widget ? widget->scroll : nullptr;
}

int sm_occ_to_elem(int occurrence, const SmElement *element)
{
    if (!element || !element->widget)
        return -1;
    const SmWidget *widget = element->widget;
    const ScrollRecord *scroll = widget->scroll;
    int limit = scroll ? scroll->store.maximum : widget->element_count;
    if (occurrence < 1 || occurrence > limit)
        return -1;
    int first = scroll ? scroll->store.first_displayed : 1;
    int position = occurrence - first + 1;
    return position >= 1 && position <= widget->element_count ? position : 0;
}

int sm_occ_position(int occurrence, const SmElement *element)
{
    const ScrollRecord *scroll = sm_elem_array(element);
    return scroll ? occurrence - scroll->store.first_displayed + 1 : occurrence;
}

int sm_last_displayed(const ScrollRecord *scroll)
{
    return scroll ? scroll->store.first_displayed + scroll->widget->element_count - 1 : 0;
}

void ww_refresh_element(SmElement *element)
{
    ScrollRecord *scroll = element ? sm_elem_array(element) : nullptr;
    ScrollStoreRecord *core = scroll && is_wrapped(scroll) ? array_store_of(scroll) : nullptr;
    // The lines of a wrapped text are laid out again for the whole window; only the first
    // element asks, so that a reload of every element lays them out once.
    if (!core || !element_is_first(element))
        return;
    char line[kScrollMaxLength + 1];
    for (int i = 0; i < scroll->widget->element_count; i++) {
        ww_line_text(core, scroll->store.first_displayed + i, line);
        SmElement *shown = scroll->widget->first + i;
        if (shown->data && std::memcmp(shown->data, line, static_cast<size_t>(core->length)) != 0) {
            std::memcpy(shown->data, line, static_cast<size_t>(core->length));
            mark_for_redraw(shown);
        }
    }
}

void ww_flags_to_record(const SmElement *element)
{
    ScrollRecord *scroll = element ? sm_elem_array(element) : nullptr;
    if (!scroll || !is_wrapped(scroll))
        return;
    constexpr unsigned char kFlags = ATTR0_VALIDED | ATTR0_MDT;
    unsigned char &kept = scroll->store.attributes[0];
    kept = static_cast<unsigned char>((kept & ~kFlags) | (scroll->widget->first->bits[0] & kFlags));
}

namespace {

// The array being cleared and the occurrence its first element showed before.
const ScrollRecord *clear_scroll = nullptr;
int clear_occurrence = 0;

// The occurrence an element holds: the one loaded into it and saved from it.
int stored_occurrence(const SmElement *element)
{
    if (!element || !element->widget)
        return 0;
    int index = static_cast<int>(element - element->widget->first);
    const ScrollRecord *scroll = element->widget->scroll;
    return index + (scroll ? scroll->store.first_displayed : 1);
}

} // namespace

ArrayClearShown::ArrayClearShown(const ScrollRecord *scroll) : saved_scroll(clear_scroll), saved_occurrence(clear_occurrence)
{
    clear_scroll = scroll;
    clear_occurrence = scroll && scroll->widget ? stored_occurrence(scroll->widget->first) : 0;
}

ArrayClearShown::~ArrayClearShown()
{
    clear_scroll = saved_scroll;
    clear_occurrence = saved_occurrence;
}

int sm_occ_display_no(const SmElement *element)
{
    // The display keeps the cursor's occurrence while a clear scrolls the array to its top.
    if (clear_scroll && element && element->widget && element->widget->scroll == clear_scroll &&
        element == element->widget->first)
        return clear_occurrence;
    return stored_occurrence(element);
}

void sm_array_set_maximum(ScrollRecord *scroll, int maximum)
{
    if (!scroll || !scroll->widget)
        return;
    scroll->store.maximum = maximum;
    SmWidget *widget = scroll->widget;
    // A group member's share of the group and its per-occurrence properties follow.
    if (widget_group_member(widget)) {
        group_member_resize(widget, maximum);
        oprop_set_max_all(widget, maximum);
    }
    // A circular array's indicators show the way round past the maximum.
    if (scroll->store.flags & SCROLL_CIRCULAR)
        array_view_scroll_changed(widget->first);
}

void sm_array_note_write(ScrollRecord *scroll, int occurrence)
{
    if (!scroll)
        return;
    if (occurrence >= scroll->store.last_used) {
        scroll->store.last_used = occurrence;
        scroll->store.flags &= static_cast<unsigned char>(~SCROLL_LAST_USED_VALID);
    }
}

void sm_elem_save(SmElement *element)
{
    ScrollRecord *scroll = sm_elem_array(element);
    if (!scroll || is_wrapped(scroll) || !element->data)
        return;
    ScrollStoreRecord *core = array_store_of(scroll);
    int k = stored_occurrence(element);
    if (!core || k < 1 || k > core->count)
        return;
    int length = core->length;
    std::vector<char> unmasked;
    const char *text = stored_form(element, length, unmasked);
    if (sm_screen_event_hook) {
        std::vector<char> stored(static_cast<size_t>(length));
        ScrollOccurrence before{};
        before.occurrence = k;
        before.data = stored.data();
        if (sm_scroll_get_occ(core, &before) == 0 &&
            std::memcmp(stored.data(), text, static_cast<size_t>(length)) != 0) {
            unsigned char flags = static_cast<unsigned char>((before.attributes[0] & 0x60) | (before.attributes[2] & 0x90) |
                                                             (before.attributes[3] & 0x0f));
            sm_screen_event(SM_EVENT_TEXT_SAVED, length, flags, k, stored.data());
        }
    }
    ScrollOccurrence occurrence{};
    occurrence.occurrence = k;
    occurrence.data = const_cast<char *>(text);
    std::memcpy(occurrence.attributes, element->bits, 4);
    occurrence.attribute = static_cast<int>(element->run_attr & 0xffff);
    sm_scroll_put_occ(core, &occurrence);
    sm_array_note_write(scroll, k);
}

void sm_elem_load(SmElement *element)
{
    ScrollRecord *scroll = sm_elem_array(element);
    if (!scroll || !element->data)
        return;
    ScrollStoreRecord *core = array_store_of(scroll);
    if (!core)
        return;
    if (is_wrapped(scroll)) {
        ww_refresh_element(element);
        return;
    }
    int k = stored_occurrence(element);
    // The presentation keeps what the window shows before the load and sends only what differs
    // from it: told after the load, it would see no change and the window would keep the old text.
    bool presented = pi_control_installed() && !on_block_screen(element);
    if (presented) {
        ElementAnnouncement text{element, -1, 0};
        pi_control(PI_CTL_FIELD_CHANGED, 0, &text);
    }
    const char *mask = element_edit_mask(element);
    std::vector<char> stored(mask ? static_cast<size_t>(core->length) + 1 : 0, '\0');
    ScrollOccurrence occurrence{};
    occurrence.occurrence = k;
    occurrence.data = mask ? stored.data() : element->data;
    // An occurrence past the count shows the blank occurrence.
    if (k > core->count || sm_scroll_get_occ(core, &occurrence) < 0) {
        std::memset(occurrence.data, ' ', static_cast<size_t>(core->length));
        std::memcpy(occurrence.attributes, scroll->store.attributes, 4);
        occurrence.attribute = 0;
    }
    // The store keeps a masked field's data characters; the element shows the mask's literals
    // among them, also on an occurrence that holds nothing yet.
    if (mask)
        mask_apply(mask, stored.data(), element->data, core->length, attrs_right_justified(element->bits));
    const auto attr = static_cast<unsigned int>(occurrence.attribute);
    if (presented) {
        if (attr != element->run_attr) {
            ElementAnnouncement what{element, static_cast<long>(element->run_attr ? element->run_attr : element->attr), 1};
            pi_control(PI_CTL_ATTR_CHANGED, 0, &what);
        }
        ElementAnnouncement selected{element, 0, occurrence.attributes[2] & ATTR2_SELECTED};
        pi_control(PI_CTL_ELEM_STATE_CHANGED, 25, &selected);
    }
    array_view_override_store(element, attr); // told above, with the colour it replaces
    element->bits[0] = static_cast<unsigned char>((element->bits[0] & ~(ATTR0_VALIDED | ATTR0_MDT)) |
                                                  (occurrence.attributes[0] & (ATTR0_VALIDED | ATTR0_MDT)));
    element->bits[2] = static_cast<unsigned char>((element->bits[2] & ~(ATTR2_SELECTED | ATTR2_OPROTECT)) |
                                                  (occurrence.attributes[2] & (ATTR2_SELECTED | ATTR2_OPROTECT)));
    element->bits[3] = static_cast<unsigned char>((element->bits[3] & ~ATTR3_PROTECTION) |
                                                  (occurrence.attributes[3] & ATTR3_PROTECTION));
    // A group member's indicator cell is redrawn with the element (its selection may have
    // changed with the occurrence shown).
    mark_for_redraw(element);
}

namespace {

// The element of element's array showing occurrence k (0: the element itself), null when k is
// scrolled out of view.
SmElement *element_for_occurrence(SmElement *element, int occurrence)
{
    ScrollRecord *scroll = element ? sm_elem_array(element) : nullptr;
    if (!scroll)
        return nullptr;
    if (occurrence <= 0)
        return element;
    int position = sm_occ_to_elem(occurrence, element);
    return position > 0 ? scroll->widget->first + (position - 1) : nullptr;
}

} // namespace

SmElement *sm_array_occ_elem(SmWidget *widget, int occurrence)
{
    if (!widget || occurrence < 1)
        return nullptr;
    ScrollRecord *scroll = widget->scroll;
    if (!scroll) {
        if (occurrence > widget->element_count)
            return nullptr;
        return widget->first + (occurrence - 1);
    }
    int maximum = array_view_max_occurrence(widget);
    bool circular = scroll->store.flags & SCROLL_CIRCULAR;
    if (circular && scroll->store.count == maximum && maximum > 0)
        occurrence = (occurrence - 1) % maximum + 1;
    if (occurrence > maximum)
        return nullptr;
    int rows = widget->element_count;
    int first = scroll->store.first_displayed > 0 ? scroll->store.first_displayed : 1;
    int position = occurrence - first + 1;
    int new_first = first;
    if (position < 1) {
        new_first = occurrence;
        position = 1;
    } else if (position > rows) {
        new_first = occurrence + 1 - rows;
        if (circular && new_first < 1)
            new_first += maximum;
        position = rows;
    }
    if (new_first != first && sm_array_scroll_on(widget->head.owner, widget_first_field(widget), new_first, -1) < 0)
        return nullptr;
    return widget->first + (position - 1);
}

void sm_occ_save(SmElement *element, int occurrence)
{
    SmElement *shown = element_for_occurrence(element, occurrence);
    if (shown && !is_wrapped(shown->widget->scroll))
        sm_elem_save(shown);
}

void sm_occ_load(SmElement *element, int occurrence)
{
    if (SmElement *shown = element_for_occurrence(element, occurrence))
        sm_elem_load(shown);
}

void sm_array_save_visible(ScrollRecord *scroll)
{
    if (!scroll)
        return;
    // A wrapped text is in its store already; the field's flags ride on its first element.
    if (is_wrapped(scroll)) {
        ww_flags_to_record(scroll->widget->first);
        return;
    }
    int visible = scroll->store.count - scroll->store.first_displayed + 1;
    if (visible > scroll->widget->element_count)
        visible = scroll->widget->element_count;
    for (int i = 0; i < visible; i++)
        sm_elem_save(scroll->widget->first + i);
}

void sm_ring_save_visible(ScrollRecord *scroll)
{
    if (!scroll)
        return;
    for (ScrollRecord *member : ring_of(scroll))
        sm_array_save_visible(member);
}

int sm_ring_load_visible(ScrollRecord *scroll)
{
    if (!scroll)
        return 0;
    for (ScrollRecord *member : ring_of(scroll)) {
        SmWidget *widget = member->widget;
        for (int i = 0; i < widget->element_count; i++)
            sm_elem_load(widget->first + i);
    }
    return 0;
}

int sm_sync_scroll_to(ScrollRecord *scroll, int count) { return sm_sync_set_count(scroll, count); }

int sm_sync_set_count(ScrollRecord *scroll, int count)
{
    if (!scroll)
        return -1;
    std::vector<ScrollRecord *> ring = ring_of(scroll);
    for (ScrollRecord *member : ring)
        if (!array_store_of(member))
            return -1;
    return sm_sync_set_count(&scroll->store, count);
}

int sm_array_last_used(ScrollRecord *scroll)
{
    if (!scroll)
        return 0;
    if (scroll->store.flags & SCROLL_LAST_USED_VALID)
        return scroll->store.last_used;
    ScrollStoreRecord *core = array_store_of(scroll);
    if (!core)
        return 0;
    if (is_wrapped(scroll)) {
        // The word-wrap engine knows its lines exactly.
        scroll->store.flags |= SCROLL_LAST_USED_VALID;
        return scroll->store.last_used;
    }
    int k = scroll->store.last_used > 0 && scroll->store.last_used <= scroll->store.count ? scroll->store.last_used : scroll->store.count;
    int length = core->length;
    std::vector<char> data(static_cast<size_t>(length));
    std::vector<char> unmasked;
    for (; k > 0; k--) {
        const char *text = nullptr;
        // A visible occurrence is read from its element, which may hold unsaved text (a masked
        // field's literals are no data).
        if (SmElement *element = element_showing(scroll, k)) {
            text = stored_form(element, length, unmasked);
        } else {
            ScrollOccurrence occurrence{};
            occurrence.occurrence = k;
            occurrence.data = data.data();
            if (sm_scroll_get_occ(core, &occurrence) < 0)
                continue;
            text = data.data();
        }
        bool blank = true;
        for (int i = 0; text && i < length && blank; i++)
            blank = text[i] == ' ' || text[i] == '\0';
        if (!blank)
            break;
    }
    scroll->store.last_used = k;
    scroll->store.flags |= SCROLL_LAST_USED_VALID;
    return k;
}

int sm_array_scroll_on(SmScreen *screen, int field_no, int first, int shift)
{
    SmWidget *widget = screen_widget_of_field(screen, field_no);
    if (!widget)
        return -1;
    auto *shifter = reinterpret_cast<ShiftRecord *>(ext_find(widget->head.ext, EXT_SHIFT));
    ScrollRecord *scroll = widget->scroll;
    if (!shifter && !scroll)
        return -1;
    if (shift >= 0 && shifter) {
        int most = shifter->shift_length - widget->length;
        if (most < 0)
            most = 0;
        if (shift > most)
            shift = most;
        if (shift != shifter->offset) {
            shifter->offset = static_cast<unsigned char>(shift);
            ElementAnnouncement what{screen->elements[field_no - 1], shift, 0};
            tell_array(widget, PI_CTL_VALUE_WORD_CHANGED, 0, &what);
            array_view_shift_indicators(widget);
        }
    }
    if (!scroll || !scroll->store.store)
        return 0;
    int count = widget->element_count;
    int maximum = scroll->store.maximum;
    if (first <= 0)
        first = 1;
    else if (first > maximum - count + 1)
        first = maximum - count + 1 < 1 ? 1 : maximum - count + 1;
    int last = first + count - 1 < maximum ? first + count - 1 : maximum;
    if (scroll->store.count < last && sm_sync_set_count(scroll, last) != 0)
        return -1;
    if (first == scroll->store.first_displayed)
        return 0;

    sm_ring_save_visible(scroll);
    tell_array(widget, PI_CTL_HOLD_LIST_CHANGES, 1, nullptr);
    int old_first = scroll->store.first_displayed;
    for (ScrollRecord *member : ring_of(scroll)) {
        member->store.first_displayed = first;
        SmWidget *shown = member->widget;
        SmElement *current = screen->current_element;
        if (current && current->widget == shown) {
            int index = static_cast<int>(current - shown->first) + (old_first - first);
            if (index < 0)
                index = 0;
            if (index >= shown->element_count)
                index = shown->element_count - 1;
            SmElement *now = shown->first + index;
            screen->cursor_row = static_cast<unsigned char>(screen->cursor_row + (now->row - current->row));
            screen->current_element = now;
            screen->current_field = now->field_no;
            if (is_wrapped(member))
                screen->flags |= SCR_RECOMPUTE_CURSOR;
        }
        ElementAnnouncement what{shown->first, first, 0};
        tell_array(shown, PI_CTL_LIST_SCROLL, 0, &what);
    }
    int result = sm_ring_load_visible(scroll);
    tell_array(widget, PI_CTL_HOLD_LIST_CHANGES, 0, nullptr);
    array_view_scroll_changed(screen->elements[field_no - 1]);
    for (ScrollRecord *member : ring_of(scroll))
        array_view_shift_indicators(member->widget);
    return result;
}

int sm_ring_insert_delete(ScrollRecord *scroll, int occurrence, int count)
{
    if (!scroll || !scroll->store.store || count == 0)
        return 0;
    std::vector<ScrollRecord *> ring = ring_of(scroll);
    for (ScrollRecord *member : ring) {
        if (!array_store_of(member))
            return -1;
        sm_array_last_used(member);
    }
    sm_ring_save_visible(scroll);
    tell_array(scroll->widget, PI_CTL_HOLD_LIST_CHANGES_2, 1, nullptr);
    ScrollStoreRecord *core = array_store_of(scroll);
    int result = count > 0 ? sm_scroll_insert(core, occurrence, count) : sm_scroll_delete(core, occurrence, -count);
    sm_ring_load_visible(scroll);
    tell_array(scroll->widget, PI_CTL_HOLD_LIST_CHANGES_2, 0, nullptr);
    if (scroll->widget)
        array_view_scroll_changed(scroll->widget->first);
    if (result > 0 && scroll->widget) // a grid over the ring keeps its current row on its data
        array_view_grid_occ_shift(scroll->widget, occurrence, count > 0 ? result : -result);
    return result;
}

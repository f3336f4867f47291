// Zoom (see zoom.h).
//
// A zoom window is built from the built-in zoom image (one element, which becomes the last
// element of the window) and gets one column widget per zoomed array, one element per row.
// Each column's scroll record is a copy of its owner array's store part: the same store
// function and store data, so that the zoom reads and writes the owner's occurrences. Only the
// chain head edits: before any level opens, closes or is raised, the head's visible elements go
// down level by level to the window below the chain, and every level then takes back store
// data, count and last used occurrence from its owner (a store may have moved its data while a
// level grew it) and reloads what it shows. A level's records are cut from the store before its
// window is freed, so freeing it never releases the owner's store.
//
// ZOOM in a several-column level opens a one-column level over it; ZOOM there goes back to the
// several-column level and raises it above the one-column level, which stays open for the next
// ZOOM on that column. So the chain's order on the stack need not be the order of ownership:
// each level knows its owner, and a level that closes leaves the levels over it to its own.
#include "manager/windows/zoom.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "screen/arrays/array_scroll.h"
#include "screen/stores/scroll_store.h"
#include "manager/libraries/builtin_screens.h"
#include "foundation/options/manager_flags.h"
#include "manager/display/sm_display.h"
#include "manager/display/sm_display_draw.h"
#include "manager/display/sm_display_image.h"
#include "manager/display/sm_display_indicators.h"
#include "manager/term/video_strings.h"
#include "manager/windows/window_open.h"
#include "manager/windows/window_stack.h"
#include "manager/windows/window_viewport.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/field/field_text.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/sm_screen.h"
#include "manager/windows/window_setup.h"
#include "screen/rules/rules.h"
#include "vnt/sm_array.h"
#include "vnt/sm_field.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_motion.h"
#include "vnt/sm_options.h"

namespace {

constexpr int kBadReference = 32776;
constexpr std::uint32_t kNoZoom = 0x1000;
// The columns' margin in the zoom window: wider on a terminal whose display flags (video
// capability 52) have bit 0.
constexpr int kCapDisplayFlags = 52;
int zoom_margin() { return (sm_video_byte(kCapDisplayFlags, 0) & 0x1) ? 5 : 3; }
constexpr const char kZoomName[] = "Zoom Form";
// ZW_BORDSTYLE at this value leaves zoom windows without a border, as MB_BORDSTYLE does menus.
constexpr int kNoBorder = 0xFFFE;
constexpr unsigned char kBordered = 0x80;
// Presentation text flags a zoom column drops or keeps by how it differs from its array.
constexpr int kPiKey = 62, kPiHeight = 13, kPiWidth = 14, kPiColumn = 15, kPiRow = 16;

// One zoom window.
struct ZoomRecord {
    SmScreen *window = nullptr;
    SmScreen *owner = nullptr;
    int starting_count = 0;
    std::vector<ScrollRecord *> owner_arrays; // the owner's arrays shown, in column order
    std::vector<SmWidget *> columns;          // the zoom window's column widgets
    int first_column = 0;                     // position in the owner's ring of the first column
    int saved_field = 0, saved_occurrence = 0, saved_shift = 0;
};

std::vector<ZoomRecord> chain; // oldest first; the back is the chain head
// The cursor stepped out to the owner: the zoom windows are off the stack, kept for the zoom
// to resume (sm_zoom_unwind) or close.
bool held_aside = false;
bool closing = false; // the chain is being closed: selections made meanwhile leave it alone

bool character_mode() { return !pi_control_installed(); }

ShiftRecord *shift_of(const SmWidget *widget)
{
    return reinterpret_cast<ShiftRecord *>(ext_find(widget->head.ext, EXT_SHIFT));
}

int indicator_width(const SmWidget *widget) { return sm_shift_indicators_on(widget) ? 1 : 0; }

bool is_grid_column(const SmWidget *widget) { return ext_find(widget->head.ext, EXT_GRID_COLUMN) != nullptr; }

bool in_check_or_radio_group(const SmWidget *widget)
{
    GroupMember *member = widget_group_member(widget);
    return member && member->group;
}

void zoom_limits(int *rows, int *columns)
{
    if (sm_option(ZM_DISPLAY, SM_OPTION_QUERY) != 0) {
        *rows = *columns = 254;
        return;
    }
    // A presentation driver's display of 254 x 254 says nothing of the real window: take a
    // conventional 30 x 80.
    const bool nominal = !character_mode() && sm_display_rows() == 254 && sm_display_cols() == 254;
    *rows = (nominal ? 30 : sm_display_rows()) - sm_reserved_top_lines();
    *columns = nominal ? 80 : sm_display_cols();
}

// The arrays of the owner's ring in field order.
std::vector<ScrollRecord *> ring_in_field_order(ScrollRecord *scroll)
{
    std::vector<ScrollRecord *> members = scroll_ring_members(scroll);
    std::sort(members.begin(), members.end(), [](const ScrollRecord *a, const ScrollRecord *b) {
        return widget_first_field(a->widget) < widget_first_field(b->widget);
    });
    return members;
}

int mode_of(SmWidget *widget)
{
    int max_rows = 0, max_columns = 0;
    zoom_limits(&max_rows, &max_columns);
    int options = sm_option(ZM_SC_OPTIONS, SM_OPTION_QUERY);
    int mode = 0;
    SmScreen *screen = widget->head.owner;
    bool in_zoom = screen && (screen->flags & SCR_ZOOM_WINDOW);
    // An array scrolls when its ring has a scrolling store attached.
    if (ScrollRecord *scroll = widget->scroll; scroll && options != 0 && scroll->store.store && !in_zoom &&
                                                 !is_grid_column(widget) && scroll->store.maximum >= widget->element_count) {
        if ((options & ZM_PARALLEL) && scroll_ring_members(scroll).size() > 1)
            mode = ZOOM_SCROLL | ZOOM_PARALLEL;
        else if (scroll->store.maximum != widget->element_count)
            mode = ZOOM_SCROLL;
    }
    int data_length = widget_data_length(widget);
    if (widget->length < data_length && widget->length + indicator_width(widget) < max_columns - 4) {
        if (options & ZM_1STEP)
            mode |= ZOOM_WIDEN;
        if (mode == 0)
            mode = sm_option(ZM_SH_OPTIONS, SM_OPTION_QUERY);
    }
    return mode;
}

// Gives a zoom column the owner's store part, shown from occurrence 1 on its elements.
void share_store(ScrollRecord *zoom, const ScrollRecord *owner)
{
    const ScrollStoreRecord &from = owner->store;
    ScrollStoreRecord &to = zoom->store;
    to.store = from.store;
    to.store_private = from.store_private;
    to.count = from.count;
    to.last_used = from.last_used;
    to.maximum = from.maximum;
    std::memcpy(to.attributes, from.attributes, sizeof to.attributes);
    to.flags = from.flags;
    to.length = from.length;
    to.store_name = from.store_name;
    to.wrap_store_name = from.wrap_store_name;
    to.view = from.view;
    to.first_displayed = 1;
    to.element_count = zoom->widget->element_count;
    to.field_number = widget_first_field(zoom->widget);
    to.widget = zoom->widget;
}

// Scrolls a level's ring to a first displayed occurrence (kept within the ring's own limits);
// a presentation driver hears of the position of each member, the batch held around them.
void ring_position(const std::vector<ScrollRecord *> &ring, int first)
{
    if (ring.empty())
        return;
    const ScrollStoreRecord &store = ring.front()->store;
    const int last = (store.flags & SCROLL_CIRCULAR) ? std::max(store.count, 1)
                                                     : std::max(store.count - store.element_count + 1, 1);
    first = std::clamp(first, 1, last);
    if (store.first_displayed == first)
        return;
    const bool tell = pi_control_installed();
    if (tell)
        pi_control(PI_CTL_HOLD_LIST_CHANGES_2, 1, nullptr);
    for (ScrollRecord *member : ring) {
        member->store.first_displayed = first;
        if (tell && member->widget)
            pi_control(PI_CTL_ROWS_COUNT_CHANGED, first, member->widget->first);
    }
    if (tell)
        pi_control(PI_CTL_HOLD_LIST_CHANGES_2, 0, nullptr);
}

std::vector<ScrollRecord *> column_records(const ZoomRecord &zoom)
{
    std::vector<ScrollRecord *> records;
    for (SmWidget *column : zoom.columns)
        records.push_back(column->scroll);
    return records;
}

// Gives the store back to the owner's arrays and reloads what they show.
void sync_to_owner(ZoomRecord &zoom)
{
    if (zoom.columns.empty())
        return;
    sm_ring_save_visible(zoom.columns.front()->scroll);
    for (size_t i = 0; i < zoom.columns.size(); i++) {
        ScrollStoreRecord &from = zoom.columns[i]->scroll->store;
        ScrollStoreRecord &to = zoom.owner_arrays[i]->store;
        to.store_private = from.store_private;
        to.count = from.count;
        to.last_used = from.last_used;
        to.flags = from.flags;
    }
    ring_position(scroll_ring_members(zoom.owner_arrays.front()), zoom.columns.front()->scroll->store.first_displayed);
    sm_ring_load_visible(zoom.owner_arrays.front());
    for (ScrollRecord *array : zoom.owner_arrays)
        sm_fld_mark_dirty(array->widget);
}

// The other way: the zoom's columns take the store back from the owner's arrays (which may
// have changed the data meanwhile) and reload what they show.
void sync_from_owner(ZoomRecord &zoom)
{
    if (zoom.columns.empty())
        return;
    sm_ring_save_visible(zoom.owner_arrays.front());
    for (size_t i = 0; i < zoom.columns.size(); i++) {
        ScrollStoreRecord &from = zoom.owner_arrays[i]->store;
        ScrollStoreRecord &to = zoom.columns[i]->scroll->store;
        to.store_private = from.store_private;
        to.count = from.count;
        to.last_used = from.last_used;
        to.flags = from.flags;
    }
    ring_position(column_records(zoom), zoom.owner_arrays.front()->store.first_displayed);
    sm_ring_load_visible(zoom.columns.front()->scroll);
    for (SmWidget *column : zoom.columns)
        sm_fld_mark_dirty(column);
}

// Cuts the zoom's records from the shared store, so that freeing the window leaves it alone.
void cut_from_store(ZoomRecord &zoom)
{
    for (SmWidget *column : zoom.columns) {
        ScrollStoreRecord &store = column->scroll->store;
        store.store = nullptr;
        store.store_private = nullptr;
        store.ring = &store;
    }
}

// A shift record for a column narrower than its data.
bool give_shift(SmWidget *widget, int data_length, const SmWidget *model)
{
    std::size_t size = offsetof(ShiftRecord, indicator) + widget->element_count + 1;
    auto *shift = reinterpret_cast<ShiftRecord *>(ext_new(EXT_SHIFT, size));
    if (!shift)
        return false;
    for (int i = 0; i < widget->element_count; i++) {
        auto *buffer = static_cast<char *>(sm_fmalloc(static_cast<std::size_t>(data_length)));
        if (!buffer) {
            ext_free(&shift->ext);
            return false;
        }
        std::memset(buffer, ' ', static_cast<std::size_t>(data_length));
        sm_ffree(widget->first[i].data);
        widget->first[i].data = buffer;
    }
    const ShiftRecord *from = shift_of(model);
    shift->shift_length = static_cast<unsigned char>(data_length);
    shift->increment = from ? from->increment : 1;
    ext_attach(widget, &shift->ext);
    widget->ext_mask |= model->ext_mask & 0x1;
    return true;
}

// Puts the cursor of the current window on an occurrence of a field at a data offset (its shift
// offset included): the array scrolls and the field shifts to show it.
void go_to(SmWidget *widget, int occurrence, int offset)
{
    sm_o_off_gofield(widget_first_field(widget), std::max(occurrence, 1), std::max(offset, 0));
    // The field is current for the window's exit and entry processing from here on.
    if (SmScreen *window = sm_cur_screen; window && window->current_element)
        window->current_field = window->current_element->field_no;
}

ZoomRecord *record_of(const SmScreen *window)
{
    for (ZoomRecord &zoom : chain)
        if (zoom.window == window)
            return &zoom;
    return nullptr;
}

// The level opened over the window below the chain. Deeper levels stand over a level of their
// own, so the chain's order on the stack says nothing of who owns whom.
ZoomRecord *first_level()
{
    for (ZoomRecord &zoom : chain)
        if (!record_of(zoom.owner))
            return &zoom;
    return nullptr;
}

SmScreen *chain_owner()
{
    ZoomRecord *first = first_level();
    return first ? first->owner : nullptr;
}

// Levels between a level and the window below the chain.
int depth_of(const ZoomRecord &zoom)
{
    int depth = 0;
    for (const ZoomRecord *level = record_of(zoom.owner); level; level = record_of(level->owner))
        depth++;
    return depth;
}

// The widget of the window below the chain that a zoom widget shows through the levels.
SmWidget *base_of(SmWidget *widget)
{
    for (SmWidget *next = sm_zoom_owner_widget(widget); next != widget; next = sm_zoom_owner_widget(widget))
        widget = next;
    return widget;
}

// The column of a level that shows a widget of the window below the chain, or null.
SmWidget *column_showing(const ZoomRecord &zoom, const SmWidget *widget)
{
    for (SmWidget *column : zoom.columns)
        if (base_of(column) == widget)
            return column;
    return nullptr;
}

// Syncing the levels. Only the chain head's visible elements are the latest: they go down level
// by level to the window below the chain, and then every level (nearest that window first)
// takes store, count and last used occurrence back from its owner and reloads what it shows.
// Stores may have moved their data while a level grew them, so every level must be brought up
// to date before any of them is closed or raised.
void sync_up_all()
{
    std::vector<ZoomRecord *> levels;
    for (ZoomRecord &zoom : chain)
        levels.push_back(&zoom);
    std::stable_sort(levels.begin(), levels.end(),
                     [](const ZoomRecord *a, const ZoomRecord *b) { return depth_of(*a) < depth_of(*b); });
    for (ZoomRecord *level : levels)
        sync_from_owner(*level);
}

void sync_levels()
{
    if (chain.empty() || held_aside)
        return; // held aside, the window below the chain has the data already
    for (ZoomRecord *level = &chain.back(); level; level = record_of(level->owner))
        sync_to_owner(*level);
    sync_up_all();
}

// Puts the held-aside zoom windows back on the stack, oldest first, so the head is on top.
void bring_back()
{
    if (!held_aside)
        return;
    held_aside = false;
    for (ZoomRecord &zoom : chain) {
        const int number = zoom.window->window_id;
        window_push(zoom.window);
        field_entry_renumbered(zoom.window, number);
        zoom.window->flags |= SCR_REDRAW_ALL;
    }
    sync_up_all(); // the owner may have changed the data meanwhile
    sm_win_emphasis_set(sm_top_window);
    sm_display_changed();
}

// Takes the zoom windows off the stack (from the head down); the owner is top and current.
void hold_aside()
{
    sync_levels();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (window_on_stack(it->window->window_id)) {
            sm_win_mark_rect(it->window);
            window_pop(it->window);
        }
    held_aside = true;
    if (sm_top_window) {
        sm_top_window->flags |= SCR_REDRAW_ALL;
        sm_win_emphasis_set(sm_top_window);
    }
    sm_display_changed();
}

// Levels opened over a level that goes stand over its owner from then on: their columns show
// the owner's arrays that its columns showed.
void rehome(const ZoomRecord &gone)
{
    for (ZoomRecord &zoom : chain) {
        if (zoom.owner != gone.window)
            continue;
        zoom.owner = gone.owner;
        if (!record_of(gone.owner))
            zoom.starting_count = gone.starting_count;
        for (ScrollRecord *&array : zoom.owner_arrays)
            for (size_t c = 0; c < gone.columns.size(); c++)
                if (array->widget == gone.columns[c]) {
                    array = gone.owner_arrays[c];
                    break;
                }
        SmWidget *saved = zoom.saved_field >= 1 && zoom.saved_field <= gone.window->element_count &&
                                  gone.window->elements[zoom.saved_field - 1]
                              ? sm_zoom_owner_widget(gone.window->elements[zoom.saved_field - 1]->widget)
                              : nullptr;
        zoom.saved_field = saved && saved->head.owner == gone.owner ? widget_first_field(saved) : gone.saved_field;
    }
}

// Takes a level out of the chain, its data handed on first; the window stays open.
ZoomRecord detach_level(size_t i)
{
    sync_levels();
    ZoomRecord zoom = chain[i];
    chain.erase(chain.begin() + static_cast<std::ptrdiff_t>(i));
    rehome(zoom);
    cut_from_store(zoom);
    zoom.window->flags &= ~static_cast<std::uint32_t>(SCR_ZOOM_WINDOW);
    if (chain.empty()) {
        zoom.owner->flags &= ~static_cast<std::uint32_t>(SCR_ZOOM_OWNER);
        sm_in_zoom = 0;
    }
    return zoom;
}

int close_head()
{
    if (chain.empty())
        return 0;
    SmScreen *window = detach_level(chain.size() - 1).window;
    bool previous = window_internal_open(true);
    if (window_on_stack(window->window_id)) {
        bool was_closing = closing;
        closing = true;
        if (sm_top_window != window)
            sm_wselect_ptr(window);
        if (sm_top_window == window)
            sm_close_screen();
        closing = was_closing;
    }
    window_internal_open(previous);
    return 1;
}

// Raising a level: it becomes the chain head, the top window and current, with the cursor on
// the occurrence of its column at the shift offset.
void raise_level(size_t i, SmWidget *column, int occurrence, int shift)
{
    sync_levels();
    ZoomRecord level = chain[i];
    chain.erase(chain.begin() + static_cast<std::ptrdiff_t>(i));
    chain.push_back(level);
    SmScreen *window = level.window, *previous = sm_top_window;
    if (previous != window) {
        window_pop(window);
        window_push(window);
        if (previous)
            sm_win_emphasis_clear(previous);
        sm_win_emphasis_set(window);
    }
    window->flags |= SCR_REDRAW_ALL;
    go_to(column, occurrence, shift);
    ZoomRecord &head = chain.back();
    head.saved_field = widget_first_field(sm_zoom_owner_widget(column));
    head.saved_occurrence = occurrence;
    sm_win_mark_dirty(window);
    sm_display_changed();
}
// Opens a zoom window for field n of the current screen at occurrence k.
// The edits of an array that its zoom column keeps (the presentation flags aside), among them
// the double-click control string.
// Whether a column keeps its array's presentation flag record (subkey = text flag): never the
// position, the height of a multiline text or list box only while its element count stays.
bool keeps_presentation_flag(int flag, const SmWidget *column, const SmWidget *model)
{
    if (flag == kPiColumn || flag == kPiRow)
        return false;
    if (flag == kPiHeight && (model->type == WT_MULTILINE_TEXT || model->type == WT_LIST_BOX))
        return column->element_count == model->element_count;
    if (flag == kPiWidth)
        return column->length != model->length;
    return true;
}

void copy_column_edits(SmWidget *column, SmWidget *model)
{
    static const int kKept[] = {12, 43, 45, 52, 55, 56, 57, kPiKey, 64, 83, 84, 97, 101};
    const unsigned char *run = edit_list_data(obj_chain(model));
    for (int key : kKept) {
        std::vector<unsigned char> records;
        for (const unsigned char *p = run; p && *p; p += *p)
            if (p[1] == key && (key != kPiKey || *p < 3 || keeps_presentation_flag(p[2], column, model)))
                records.insert(records.end(), p, p + *p);
        if (!records.empty())
            edit_write(column, key, -1, 0, records.data(), static_cast<long>(records.size()));
    }
}

int open_zoom(int field_no, int occurrence, int shift_offset)
{
    SmScreen *owner = sm_cur_screen;
    SmElement *element = owner->elements[field_no - 1];
    SmWidget *widget = element->widget;
    int mode = mode_of(widget);
    if (mode == 0)
        return 0;
    if (!widget->scroll) {
        // A shifting field zooms as a one-array ring of its own.
        if (!widget_scroll_record(widget, widget->element_count) || sm_scroll_store_init(widget->scroll) != 0)
            return 0;
    }
    int max_rows = 0, max_columns = 0;
    zoom_limits(&max_rows, &max_columns);
    std::vector<ScrollRecord *> members{widget->scroll};
    if ((mode & ZOOM_PARALLEL) && !is_grid_column(widget))
        members = ring_in_field_order(widget->scroll);
    auto sums = [&](int &on_screen, int &full) {
        on_screen = full = zoom_margin();
        for (ScrollRecord *m : members) {
            on_screen += m->widget->length + indicator_width(m->widget) + 1;
            full += widget_data_length(m->widget) + indicator_width(m->widget) + 1;
        }
    };
    int on_screen = 0, full = 0;
    sums(on_screen, full);
    if (members.size() > 1 && on_screen > max_columns) {
        members = {widget->scroll}; // side by side they do not fit: this array alone
        mode &= ~ZOOM_PARALLEL;
        sums(on_screen, full);
    }
    std::vector<int> lengths;
    int width;
    if (members.size() == 1) {
        bool widen = (mode & ZOOM_WIDEN) != 0;
        lengths.push_back(widen ? widget_data_length(widget) : widget->length);
        width = widen ? full : on_screen;
    } else if (full > max_columns) {
        for (ScrollRecord *m : members)
            lengths.push_back(m->widget == widget ? widget_data_length(widget) : m->widget->length);
        width = on_screen + widget_data_length(widget) - widget->length;
    } else {
        for (ScrollRecord *m : members)
            lengths.push_back(widget_data_length(m->widget));
        width = full;
    }
    width = std::min(width, max_columns);
    const int maximum = widget->scroll->store.maximum;
    const bool capped = maximum + 4 > max_rows;
    const int rows = std::min(maximum + 4, is_grid_column(widget) ? 5 : max_rows);
    const int shown = std::max(rows - 4, 1);
    const int first_row = capped ? 2 : 1;

    ZoomRecord zoom;
    zoom.owner = owner;
    zoom.starting_count = widget->scroll->store.count;
    zoom.saved_field = field_no;
    zoom.saved_occurrence = occurrence;
    zoom.saved_shift = shift_offset;
    std::vector<ScrollRecord *> ring = ring_in_field_order(widget->scroll);
    zoom.first_column = static_cast<int>(std::find(ring.begin(), ring.end(), members.front()) - ring.begin());
    sm_ring_save_visible(widget->scroll);

    const void *image = sm_builtin_zoom_image();
    if (!image)
        return -3;
    bool previous = window_internal_open(true);
    int opened = sm_d_at_cur(image);
    window_internal_open(previous);
    SmScreen *window = sm_cur_screen;
    if (opened != 0 || window == owner)
        return -3;
    if (window->element_count != 1) {
        sm_close_screen();
        return -3;
    }
    if (!window->name)
        window->name = sm_strdup(kZoomName);
    // A zoom window is a dialog window: a presentation driver shows it as one, and the menus
    // leave the keys typed in it alone.
    window->flags |= SCR_DIALOG;
    window->rows = static_cast<unsigned char>(std::min(rows, 254));
    window->cols = static_cast<unsigned char>(std::clamp(width, 12, 254));
    window->default_attr = owner->default_attr;
    window->border_attr = owner->border_attr;
    if (int style = sm_option(ZW_BORDSTYLE, SM_OPTION_QUERY); style != kNoBorder) {
        window->style = static_cast<unsigned char>(kBordered | (style & 0x0f));
        window->border_attr = static_cast<unsigned>(sm_option(ZW_BORDATT, SM_OPTION_QUERY));
    }

    const int columns_shown = static_cast<int>(members.size());
    const int total = columns_shown * shown + 1;
    SmElement *image_element = window->elements[0];
    window->elements[0] = nullptr;
    bool failed = screen_elements_reserve(window, total) != 0;
    int column = 2;
    for (int c = 0; c < columns_shown && !failed; c++) {
        SmWidget *model = members[c]->widget;
        int data_length = widget_data_length(model);
        int length = std::min(lengths[c], std::max(window->cols - column - 1, 1));
        SmWidget *zw = widget_new(window, c * shown + 1, shown, first_row, column, 1, 0, length, model->type);
        if (!zw || (length < data_length && !give_shift(zw, data_length, model)) ||
            !widget_scroll_record(zw, maximum)) {
            failed = true;
            break;
        }
        copy_column_edits(zw, model);
        for (int i = 0; i < shown; i++) {
            std::memcpy(zw->first[i].bits, model->first->bits, sizeof zw->first[i].bits);
            zw->first[i].bits[3] &= static_cast<unsigned char>(~0x60); // its colour and look are its own to compute
            zw->first[i].attr = zw->first[i].base_attr = model->first->base_attr ? model->first->base_attr : model->first->attr;
        }
        zoom.columns.push_back(zw);
        zoom.owner_arrays.push_back(members[c]);
        column += length + indicator_width(model) + 1;
    }
    if (failed) {
        window->elements[window->element_count - 1] = image_element;
        image_element->field_no = window->element_count;
        sm_close_screen();
        return -3;
    }
    // Field numbers run row by row across the columns; the image's element comes last.
    for (int r = 0; r < shown; r++)
        for (int c = 0; c < columns_shown; c++) {
            SmElement *e = zoom.columns[c]->first + r;
            e->field_no = c + r * columns_shown + 1;
            window->elements[e->field_no - 1] = e;
        }
    window->elements[total - 1] = image_element;
    image_element->field_no = total;
    image_element->row = static_cast<unsigned char>(std::max(rows - 2, 0));
    image_element->col = static_cast<unsigned char>(std::max(column - 1 - 9, 0));
    for (size_t c = 0; c < zoom.columns.size(); c++) {
        share_store(zoom.columns[c]->scroll, members[c]);
        zoom.columns[c]->scroll->store.ring = &zoom.columns[(c + 1) % zoom.columns.size()]->scroll->store;
    }
    // Sized now, the window keeps the place it opened at below the cursor; the viewport moves
    // it up or left where it would run off the display.
    const int display_row = window->view_first_row + window->display_row_offset;
    const int display_column = window->view_first_col + window->display_col_offset;
    window->view_first_row = 255; // the viewport is laid anew
    sm_viewport_set(window, display_row, display_column, window->rows, window->cols, 0, 0);
    window->flags |= static_cast<std::uint32_t>(SCR_ZOOM_WINDOW) | SCR_REDRAW_ALL;
    if (!(owner->flags & SCR_ZOOM_WINDOW))
        owner->flags |= SCR_ZOOM_OWNER;
    zoom.window = window;
    chain.push_back(zoom);
    sm_in_zoom = 1;
    screen_indicators_setup();
    sm_ring_load_visible(zoom.columns.front()->scroll);

    // The cursor goes to the zoomed occurrence in the zoomed array's column.
    size_t target = 0;
    for (size_t c = 0; c < zoom.owner_arrays.size(); c++)
        if (zoom.owner_arrays[c] == widget->scroll)
            target = c;
    const int wanted = std::max(occurrence > 0 ? occurrence : sm_occ_display_no(element), 1);
    go_to(zoom.columns[target], wanted, shift_offset);
    chain.back().saved_occurrence = wanted;
    sm_win_mark_dirty(window);
    return 1;
}

// The owner's position that corresponds to a level's current field.
void owner_position(const ZoomRecord &zoom, int *field, int *occurrence, int *shift)
{
    SmScreen *window = zoom.window;
    *field = zoom.saved_field;
    *occurrence = zoom.saved_occurrence;
    *shift = 0;
    SmElement *current = window->current_element;
    if (!current)
        return;
    for (size_t c = 0; c < zoom.columns.size(); c++)
        if (current->widget == zoom.columns[c]) {
            *field = widget_first_field(zoom.owner_arrays[c]->widget);
            *occurrence = sm_occ_display_no(current);
            *shift = window->cursor_col - current->col;
            if (ShiftRecord *s = shift_of(current->widget))
                *shift += s->offset;
        }
}

// The widget of the window below the chain that a level's current field shows (the remembered
// one when its cursor is on no column), with the occurrence and shift offset; null when none.
SmWidget *base_position(const ZoomRecord &zoom, int *occurrence, int *shift)
{
    int field = 0;
    owner_position(zoom, &field, occurrence, shift);
    SmScreen *owner = zoom.owner;
    if (field < 1 || field > owner->element_count || !owner->elements[field - 1])
        return nullptr;
    return base_of(owner->elements[field - 1]->widget);
}

// The cursor on a widget of the current window, when it is that widget's window.
void place_on(SmWidget *widget, int occurrence, int shift)
{
    if (widget && sm_cur_screen == widget->head.owner)
        go_to(widget, occurrence, shift);
}

size_t index_of(const ZoomRecord *zoom) { return static_cast<size_t>(zoom - chain.data()); }

// ZOOM inside a zoom window: a one-column level goes back to a several-column level below it;
// a several-column level zooms one of its columns further (widening it), or raises the level
// that shows that column already.
int zoom_deeper(SmScreen *window, int field_no, int occurrence, int shift)
{
    ZoomRecord *level = record_of(window);
    if (!level || field_no >= window->element_count)
        return 0;
    SmElement *element = window->elements[field_no - 1];
    const int occ = std::max(occurrence > 0 ? occurrence : sm_occ_display_no(element), 1);
    const int columns = static_cast<int>(level->columns.size());
    if (columns == 1) {
        ZoomRecord *below = record_of(level->owner);
        if (!below || below->columns.size() < 2)
            return 0;
        raise_level(index_of(below), level->owner_arrays.front()->widget, occ, shift);
        return 1;
    }
    // Field numbers run row by row across the columns: field n lies in column (n - 1) mod
    // columns, which a deeper level shows alone.
    SmWidget *shown = base_of(level->columns[static_cast<size_t>((field_no - 1) % columns)]);
    for (size_t i = chain.size(); i-- > 0;)
        if (chain[i].window != window)
            if (SmWidget *column = column_showing(chain[i], shown)) {
                raise_level(i, column, occ, shift);
                return 1;
            }
    return open_zoom(field_no, occurrence, shift);
}

} // namespace

extern "C" int sm_zoom(int field_no, int occurrence)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen || field_no < 1 || field_no > screen->element_count || occurrence < 0 ||
        !screen->elements[field_no - 1]) {
        sm_fquiet_err(kBadReference, nullptr);
        return -1;
    }
    SmElement *element = screen->elements[field_no - 1];
    SmWidget *widget = element->widget;
    int maximum = widget->scroll ? widget->scroll->store.maximum : widget->element_count;
    if (occurrence > 1 && occurrence > maximum) {
        sm_fquiet_err(kBadReference, nullptr);
        return -1;
    }
    if (screen->flags & kNoZoom)
        return 0;
    if (in_check_or_radio_group(widget) || (!character_mode() && attrs_wrapped(element->bits)))
        return 0;
    if (!widget->scroll && !(shift_of(widget) && widget_data_length(widget) > widget->length))
        return 0;
    int shift = screen->current_element == element ? std::max(sm_sh_off(), 0) : 0;
    if (!(screen->flags & SCR_ZOOM_WINDOW))
        return open_zoom(field_no, occurrence, shift);
    return zoom_deeper(screen, field_no, occurrence, shift);
}

extern "C" int sm_zoom_close_all(void)
{
    if (sm_opening_name() == kZoomName)
        return 0; // a zoom window is being opened itself
    if (chain.empty()) {
        if (sm_cur_screen)
            sm_cur_screen->flags &= ~static_cast<std::uint32_t>(SCR_ZOOM_OWNER);
        return 0;
    }
    bring_back();
    const ZoomRecord *first = first_level();
    ScrollRecord *owner_scroll = first->owner_arrays.front();
    int starting = first->starting_count;
    int current = 0;
    if (SmScreen *head = chain.back().window; head->current_element)
        current = sm_occ_display_no(head->current_element);
    while (!chain.empty())
        close_head();
    int in_use = sm_sync_max_occurs(owner_scroll);
    int count = std::min(std::max({starting, in_use, current}), owner_scroll->store.count);
    if (count > 0)
        sm_sync_set_count(owner_scroll, count);
    sm_ring_load_visible(owner_scroll);
    for (ScrollRecord *member : scroll_ring_members(owner_scroll))
        sm_fld_mark_dirty(member->widget);
    return 1;
}

int sm_zoom_close_top(void)
{
    if (chain.size() < 2)
        return sm_zoom_close_all();
    bring_back(); // held aside, the head is off the stack and would never be freed
    return close_head();
}

int sm_zoom_leave(void)
{
    if (chain.empty())
        return 0;
    bring_back();
    int occurrence = 0, shift = 0;
    SmWidget *shown = base_position(chain.back(), &occurrence, &shift);
    // The last level closes with the rest, which gives the owner's arrays their count back.
    if (chain.size() > 1) {
        close_head();
        // The next level that shows the same column takes the cursor on it.
        for (size_t i = chain.size(); shown && i-- > 0;)
            if (SmWidget *column = column_showing(chain[i], shown)) {
                raise_level(i, column, occurrence, shift);
                return 1;
            }
    }
    sm_zoom_close_all();
    place_on(shown, occurrence, shift);
    return 1;
}

int sm_zoom_step_out(void)
{
    SmScreen *window = sm_cur_screen;
    if (!window || !(window->flags & SCR_ZOOM_WINDOW) || held_aside)
        return 0;
    if (window->current_element && window->current_element->field_no == window->element_count)
        return 0; // the zoom image's own element
    const ZoomRecord *zoom = record_of(window);
    if (!zoom)
        return 0;
    int occurrence = 0, shift = 0;
    SmWidget *shown = base_position(*zoom, &occurrence, &shift);
    hold_aside();
    place_on(shown, occurrence, shift);
    return 1;
}

int sm_zoom_unwind(void)
{
    if (chain.empty() || !held_aside || sm_cur_screen != chain_owner())
        return 0;
    SmScreen *owner = sm_cur_screen;
    SmElement *current = owner->current_element;
    SmWidget *widget = current ? current->widget : nullptr;
    size_t found = chain.size();
    for (size_t i = chain.size(); widget && found == chain.size() && i-- > 0;)
        if (column_showing(chain[i], widget))
            found = i;
    if (found == chain.size()) {
        sm_zoom_close_all();
        return 1;
    }
    int occurrence = sm_occ_display_no(current);
    int shift = owner->cursor_col - current->col;
    if (ShiftRecord *s = shift_of(widget))
        shift += s->offset;
    bring_back();
    raise_level(found, column_showing(chain[found], widget), occurrence, shift);
    return 1;
}

void sm_zoom_window_freed(SmScreen *window)
{
    if (ZoomRecord *zoom = record_of(window))
        detach_level(index_of(zoom));
}

SmScreen *sm_zoom_skip(SmScreen *window, int *occurrence, int *shift)
{
    const ZoomRecord *zoom = record_of(window);
    if (!zoom || !window->current_element || window->current_element->field_no == window->element_count)
        return window;
    int field = 0, occ = 0, sh = 0;
    owner_position(*zoom, &field, &occ, &sh);
    if (occurrence)
        *occurrence = occ;
    if (shift)
        *shift = sh;
    return chain_owner();
}

SmScreen *sm_zoom_base_screen(SmScreen *screen, int *field, int *occurrence)
{
    if (!screen || !(screen->flags & SCR_ZOOM_WINDOW))
        return screen;
    // Down the chain to the first window that is no zoom: the arrays of each level share the
    // stores of the level below, so an occurrence is the same at every level.
    for (const ZoomRecord *level = record_of(screen); level; level = record_of(level->owner)) {
        if (field && *field > 0 && *field <= level->window->element_count) {
            SmWidget *shown = level->window->elements[*field - 1]->widget;
            SmWidget *owner = sm_zoom_owner_widget(shown);
            *field = owner && owner != shown ? widget_first_field(owner) : 0;
        }
        screen = level->owner;
    }
    (void)occurrence;
    return screen;
}

SmWidget *sm_zoom_owner_widget(SmWidget *widget)
{
    if (!widget)
        return widget;
    for (const ZoomRecord &zoom : chain)
        for (size_t c = 0; c < zoom.columns.size(); c++)
            if (zoom.columns[c] == widget)
                return zoom.owner_arrays[c]->widget;
    return widget;
}

SmWidget *sm_zoom_view_widget(SmWidget *widget)
{
    if (!widget)
        return nullptr;
    // Several levels may stand over one zoom window: the one nearest the head that shows it.
    for (size_t i = chain.size(); i-- > 0;) {
        const ZoomRecord &zoom = chain[i];
        if (widget->head.owner != zoom.owner)
            continue;
        for (size_t c = 0; c < zoom.owner_arrays.size(); c++)
            if (zoom.owner_arrays[c]->widget == widget)
                return zoom.columns[c];
    }
    return nullptr;
}

int sm_zoom_window_change(SmScreen *target)
{
    if (chain.empty() || closing || sm_opening_name() == kZoomName)
        return 0;
    if (target && (target->flags & SCR_ZOOM_WINDOW))
        return 0;
    if (target && held_aside && target == chain_owner())
        return 0; // the owner is on top already
    return sm_zoom_close_all();
}

int sm_zoom_mode_of(int field_no)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen || field_no < 1 || field_no > screen->element_count || !screen->elements[field_no - 1])
        return 0;
    return mode_of(screen->elements[field_no - 1]->widget);
}

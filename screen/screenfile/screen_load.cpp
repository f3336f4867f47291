// The screen file reader: records of a screen file into a new screen record.
//
// Screen files come from shared libraries and are outside input. Each record's body is read
// whole into a buffer of the length its header gives and taken apart there, so no entry can
// reach past its record; every field number, ordinal and length is checked against the
// screen's tables and the entry before it is used, and a bad one ends loading with -1. A
// failed load frees what it built and leaves nothing behind.
//
// Read here: the screen record, element-table sizes, field records (with the rules of files of
// version 1536 and older), groups, table views, display texts and their edits, boxes with their
// edits and the grid, tab-deck and chart data behind their flags, group selections, tab-card
// membership, object property list items and the screen's edit list. Shift and scroll data,
// initial field data and synchronised-array groups (old and new form) are read by the array
// code's record readers. Control strings go to record-reader hook 1, splitter data to the
// splitter hook (without one to hook 0), unknown types to hook 0 (which may keep them); types
// 12, 21 and 40 are skipped.
#include "screen/screenfile/screen_file.h"
#include "screen/rules/rules.h"

#include "screen/objects/property_slots.h"

#include "screen/field/field_number.h"
#include "screen/field/field_ref.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/obj_lifecycle.h"
#include "screen/objects/oprop.h"
#include "screen/objects/pi_flags.h"
#include "screen/arrays/array_scroll.h"
#include "screen/objects/manager_slots.h"
#include "screen/screenfile/screen_text_old.h"
#include "screen/stores/wrap_engine.h"
#include "screen/objects/tab_deck_layout.h"
#include "vnt/pr_compat.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_options.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_scroll.h"
#include "vnt/sm_splitter.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

constexpr int kFormat = -1;
// Versions at which the file format changed: field records and the menu-script edit up to
// 1536; display texts and word-wrapped arrays before 1536; fonts in their own edits from 1792.
constexpr int kVersionOldFields = 1536;
constexpr int kVersionLabels = 1536;
constexpr int kVersionFonts = 1792;
constexpr int kMenuScriptOld = 48;
constexpr int kMenuScript = 18;

ScreenRecordHook record_hooks[2];
constexpr int kNoMemory = -5;
constexpr int kEdits = -6;

// A bounded reader over one record's body or one entry.
struct Cursor {
    const unsigned char *at;
    const unsigned char *end;
    bool ok = true;

    long left() const { return end - at; }
    bool need(long n)
    {
        if (n < 0 || left() < n)
            ok = false;
        return ok;
    }
    int u8()
    {
        if (!need(1))
            return 0;
        return *at++;
    }
    int u16()
    {
        if (!need(2))
            return 0;
        int value = (at[0] << 8) | at[1];
        at += 2;
        return value;
    }
    Cursor take(long n)
    {
        Cursor part{at, at, ok};
        if (need(n)) {
            part.end = at + n;
            at += n;
        } else {
            part.ok = false;
        }
        return part;
    }
};

struct Loader {
    KFILE *file;
    SmScreen *screen = nullptr;
    int version = 0;
    std::vector<SmLabel *> labels; // saved labels in file order
    std::vector<SmArea *> boxes;   // saved boxes in file order

    SmWidget *widget_at(int field)
    {
        SmWidget *widget = screen_widget_of_field(screen, field);
        return widget && widget->first->field_no == field ? widget : nullptr;
    }
};

int read_screen_record(Loader &loader, Cursor body)
{
    if (loader.screen)
        return kFormat; // one screen record per file
    // Bodies longer than the 26 bytes defined are read only that far.
    Cursor c = body;
    int rows = c.u8();
    int cols = c.u8();
    unsigned attr = static_cast<unsigned>(c.u16());
    int style = c.u8();
    unsigned border = static_cast<unsigned>(c.u16());
    if (!c.ok || rows < 1 || cols < 1 || rows > 254 || cols > 254)
        return kFormat;
    SmScreen *screen = screen_new(nullptr, rows, cols);
    if (!screen)
        return kNoMemory;
    // The foreground follows the background: black on light backgrounds, else white.
    unsigned background = attr & 0x700;
    attr &= ~0x7u;
    if (background != 0x700 && background != 0x600 && background != 0x300)
        attr |= 0x7;
    screen->default_attr = attr;
    screen->style = static_cast<unsigned char>(style);
    screen->border_attr = border;
    screen->flags = SCR_NEWLY_OPENED;
    if (c.left() >= 26 - 7) {
        c.take(3);
        unsigned long flags = static_cast<unsigned long>(c.u16()) << 16;
        flags |= static_cast<unsigned long>(c.u16());
        screen->flags |= static_cast<std::uint32_t>(flags) & SCR_STORED_FLAGS;
        screen->pi_reset = static_cast<unsigned char>(c.u8());
        screen->report_trim = static_cast<unsigned char>(c.u8());
    }
    loader.screen = screen;
    return 0;
}

int read_sizes(Loader &loader, Cursor c)
{
    int first = c.u16();
    int count = c.u16();
    if (!c.ok)
        return kFormat;
    if (count == 0)
        count = first;
    if (loader.screen->element_count)
        return kFormat;
    return screen_elements_reserve(loader.screen, count) == 0 ? 0 : kNoMemory;
}

// Attaches a shift record when the widget shifts, widening its element buffers.
} // namespace

int widget_attach_shift(SmWidget *widget, int length, int increment, int flags)
{
    ext_detach(widget, EXT_SHIFT, true);
    std::size_t size = offsetof(ShiftRecord, indicator) + widget->element_count;
    auto *shift = reinterpret_cast<ShiftRecord *>(ext_new(EXT_SHIFT, size));
    if (!shift)
        return kNoMemory;
    shift->shift_length = static_cast<unsigned char>(length);
    shift->increment = static_cast<unsigned char>(increment);
    shift->flags = static_cast<unsigned char>(flags);
    if (widget->first->bits[2] & 0x40 && length > widget->length)
        shift->offset = static_cast<unsigned char>(length - widget->length);
    for (int i = 0; i < widget->element_count; i++) {
        auto *data = static_cast<char *>(sm_fmalloc(static_cast<std::size_t>(length)));
        if (!data) {
            sm_ffree(shift);
            return kNoMemory;
        }
        std::memset(data, ' ', static_cast<std::size_t>(length));
        sm_ffree(widget->first[i].data);
        widget->first[i].data = data;
    }
    ext_attach(widget, &shift->ext);
    return 0;
}

namespace {

int read_field_entry(Loader &loader, Cursor entry)
{
    SmScreen *screen = loader.screen;
    int n = entry.u8();
    int row_step = entry.u8();
    int col_step = entry.u8();
    int row = entry.u8();
    int col = entry.u8();
    unsigned attr = static_cast<unsigned>(entry.u16());
    int length = entry.u8();
    unsigned char bits[4] = {static_cast<unsigned char>(entry.u8()),
                             static_cast<unsigned char>(entry.u8()),
                             static_cast<unsigned char>(entry.u8()), 0};
    if (!entry.ok || n < 1 || length < 1)
        return kFormat;
    // Element positions are bytes: an element a step would carry past row or column 255 stops
    // there, as it does when a running screen moves or grows an array. The writer saves such
    // arrays, so refusing them here would leave a saved screen unreadable.
    std::vector<int> fields(static_cast<std::size_t>(n));
    for (int &field : fields)
        field = entry.u16();
    if (!entry.ok)
        return kFormat;
    Cursor rest = entry;
    int type = 0, shift_length = 0, shift_increment = 0, shift_flags = 0, listbox = 0;
    unsigned hidden = 0;
    if (loader.version > kVersionOldFields && rest.left() >= 3 && rest.at[1] == 5) {
        int record_length = rest.at[0];
        Cursor attributes = rest.take(record_length);
        if (!attributes.ok || record_length < 3)
            return kFormat;
        attributes.take(2);
        bits[3] = static_cast<unsigned char>(attributes.u8() & 0x0f);
        if (record_length >= 6) {
            shift_length = attributes.u8();
            shift_increment = attributes.u8();
            shift_flags = attributes.u8();
        }
        if (record_length >= 8)
            hidden = static_cast<unsigned>(attributes.u8() & 0xc0) << 8;
        if (record_length >= 9) {
            attributes.u8();
            type = attributes.u8();
        }
        if (record_length >= 10)
            listbox = attributes.u8();
    } else if (loader.version <= kVersionOldFields) {
        if (loader.version == kVersionOldFields)
            rest.end = rest.left() >= 3 ? rest.end - 3 : rest.at;
        bits[2] = static_cast<unsigned char>((bits[0] & 0x8) ? bits[2] | 0x40 : bits[2] & ~0x40);
        bits[0] &= ~0x8;
    }
    bits[0] &= ~0x60;
    // Selection and output protection are never stored here (the writer clears them): a
    // screen read with them would not write back as it was read.
    bits[2] &= static_cast<unsigned char>(~(B2_SELECTED | B2_OPROTECT));
    if (type && (bits[1] & 0x1)) {
        bits[1] &= ~0x1;
        bits[2] &= ~0x2;
    }
    // Each element goes to its own field number: side-by-side arrays in position order
    // interleave theirs.
    SmWidget *widget = widget_new_fields(screen, fields.data(), n, row, col, row_step, col_step, length, type);
    if (!widget)
        return kFormat; // outside the table, taken already, or no memory
    widget->ext_mask |= static_cast<std::uint16_t>(hidden);
    widget->state |= 0x1;
    screen->flags |= SCR_WIDGETS_MARKED;
    for (int i = 0; i < n; i++) {
        SmElement &element = widget->first[i];
        std::memcpy(element.bits, bits, sizeof bits);
        element.bits[1] &= ~0x80;
        element.attr = element.base_attr = attr;
    }
    // Element buffers shorter than what the elements show would be read past their end. A
    // scale's buffer holds its value's text, which may be shorter than the cells its bar takes.
    const bool scale = type == WT_HORIZONTAL_SCALE || type == WT_VERTICAL_SCALE;
    if (shift_length && shift_length < length && !scale)
        return kFormat;
    if (shift_length && widget_attach_shift(widget, shift_length, shift_increment, shift_flags) != 0)
        return kNoMemory;
    if (listbox & 0x80) {
        ExtRecord *marker = ext_get_or_add(widget, EXT_LISTBOX_STYLE, sizeof(ExtRecord) + 4);
        if (!marker)
            return kNoMemory;
        reinterpret_cast<unsigned char *>(marker + 1)[0] = static_cast<unsigned char>(listbox & 0x7f);
    }
    // A rest of only one byte is an empty run.
    if (rest.left() > 1 && edit_list_attach(widget, rest.at, rest.left()) != 0)
        return kFormat;
    return 0;
}

int read_fields(Loader &loader, Cursor body)
{
    while (body.left() > 0) {
        int length = body.u16();
        Cursor entry = body.take(length - 2);
        if (!body.ok || length < 2)
            return kFormat;
        if (int result = read_field_entry(loader, entry))
            return result;
    }
    return 0;
}

int read_groups(Loader &loader, Cursor body, int count)
{
    SmScreen *screen = loader.screen;
    if (screen->group_count > 1)
        return kFormat;
    for (int g = 1; g <= count; g++) {
        int length = body.u16();
        Cursor entry = body.take(length - 2);
        if (!body.ok || length < 5)
            return kFormat;
        int m = entry.u16();
        int flags = entry.u8();
        SmGroup *group = group_new(screen, static_cast<unsigned char>(flags & ~0x60));
        if (!group)
            return kNoMemory;
        for (int i = 0; i < m; i++) {
            int field = entry.u16();
            if (!entry.ok || field < 1 || field > screen->element_count)
                return kFormat;
            SmWidget *widget = loader.widget_at(field);
            if (widget && group_add_member(group, widget) != 0)
                return kFormat;
        }
        if (!entry.ok)
            return kFormat;
        // Each member counts at most its share of the largest total, so that an unlimited
        // member leaves room for the others' positions.
        if (group->member_count > 0) {
            const long cap = INT_MAX / group->member_count;
            long total = 0;
            for (int i = group->first_index; i <= group->last_index && i < screen->element_count; i++) {
                SmElement *element = screen->elements[i];
                auto *member = element && element_is_first(element)
                                   ? reinterpret_cast<GroupMember *>(ext_find(element->widget->head.ext, EXT_GROUP_MEMBER))
                                   : nullptr;
                if (member && member->group == group)
                    total += std::min<long>(member->occurrences, cap);
            }
            group->total_occurrences = static_cast<int>(std::min<long>(total, INT_MAX));
        }
        if (entry.left() > 1 && edit_list_attach(group, entry.at, entry.left()) != 0)
            return kFormat;
    }
    return 0;
}

int read_table_views(Loader &loader, Cursor body)
{
    while (body.left() > 0) {
        int length = body.u16();
        Cursor entry = body.take(length - 3);
        if (!body.ok || length < 5)
            return kFormat;
        int m = entry.u16();
        SmTableView *view = table_view_new(loader.screen);
        if (!view)
            return kNoMemory;
        for (int i = 0; i < m; i++) {
            SmWidget *widget = loader.widget_at(entry.u16());
            if (!entry.ok || !widget || table_view_add_member(view, widget) != 0)
                return kFormat;
        }
        if (entry.left() > 1 && edit_list_attach(view, entry.at, entry.left()) != 0)
            return kFormat;
    }
    return 0;
}

int read_labels(Loader &loader, Cursor body)
{
    while (body.left() > 0) {
        int length = body.u16();
        Cursor entry = body.take(length - 2);
        if (!body.ok || length < 8)
            return kFormat;
        int row = entry.u8();
        int col = entry.u8();
        unsigned attr = static_cast<unsigned>(entry.u16());
        int text_length = entry.u8();
        Cursor text = entry.take(text_length);
        if (!entry.ok)
            return kFormat;
        // Before 1536 display texts were lines of screen text drawn over the fields.
        if (loader.version < kVersionLabels) {
            if (int result = screen_text_draw_old(loader.screen, row, col, attr,
                                                  reinterpret_cast<const char *>(text.at),
                                                  static_cast<int>(text.left())))
                return result;
            continue;
        }
        std::vector<char> copy(text.at, text.end);
        copy.push_back('\0');
        SmLabel *label = label_insert(loader.screen, row, col, copy.data(), attr);
        if (!label)
            return kNoMemory;
        loader.labels.push_back(label);
    }
    return 0;
}

int read_label_edits(Loader &loader, Cursor body)
{
    while (body.left() > 0) {
        int length = body.u16();
        Cursor entry = body.take(length - 2);
        if (!body.ok || length < 6)
            return kFormat;
        int ordinal = entry.u16();
        int run_length = entry.u16();
        Cursor run = entry.take(run_length);
        if (!entry.ok || ordinal < 1 || ordinal > static_cast<int>(loader.labels.size()))
            return kFormat;
        // An empty run leaves the label without edits: given no length, the attach would
        // measure the run past the record.
        if (run.left() > 1 && edit_list_attach(loader.labels[static_cast<std::size_t>(ordinal - 1)], run.at,
                                               run.left()) != 0)
            return kFormat;
    }
    return 0;
}


// The widgets a grid or tab deck lists after its flags: u16 count, then u16 field number minus
// one of each widget's first element.
SmWidget *first_widget_at(SmScreen *screen, int field)
{
    SmWidget *widget = screen_widget_of_field(screen, field);
    return widget && widget->first->field_no == field ? widget : nullptr;
}

int listed_widgets(SmScreen *screen, Cursor data, std::vector<SmWidget *> &widgets)
{
    int count = data.u16();
    for (int i = 0; i < count && data.ok; i++) {
        SmWidget *widget = first_widget_at(screen, data.u16() + 1);
        if (!widget)
            return kFormat;
        widgets.push_back(widget);
    }
    return data.ok ? 0 : kFormat;
}

int make_grid(SmArea *area, const std::vector<SmWidget *> &columns)
{
    for (std::size_t listed = 0; listed < columns.size(); listed++) {
        SmWidget *widget = columns[listed];
        // A column is one array stacked in one screen column and belongs to one grid: the
        // grid would lay anything else out anew and renumber the fields on every read.
        if (ext_find(widget->head.ext, EXT_GRID_COLUMN) || ext_find(widget->head.ext, EXT_TAB_CARD))
            return kFormat;
        for (int i = 1; i < widget->element_count; i++)
            if (widget->first[i].col != widget->first->col)
                return kFormat;
        // The writer keeps a column's first row only and the grid shows one element a row
        // below the other: rows read otherwise are taken as the writer would read them back,
        // or the fields would be numbered apart on the next read.
        for (int i = 1; i < widget->element_count; i++)
            widget->first[i].row = static_cast<unsigned char>(std::min(widget->first->row + i, 255));
        auto *column = reinterpret_cast<GridColumnMember *>(
            ext_get_or_add(widget, EXT_GRID_COLUMN, sizeof(GridColumnMember)));
        if (!column)
            return kNoMemory;
        column->grid = area;
        column->order = static_cast<int>(listed) + 1; // the listed order is the column order
        column->first_cell_col = widget->first->col;
        column->last_cell_col = widget->first->col + widget->length - 1;
    }
    return 0;
}

int make_tab_deck(SmArea *area, const std::vector<SmWidget *> &cards)
{
    // The card list lives in the deck's own record, so that freeing the record frees it.
    std::size_t size = sizeof(TabDeck) + sizeof(SmWidget *) * (cards.size() + 1);
    auto *deck = reinterpret_cast<TabDeck *>(ext_new(EXT_TAB_DECK, size));
    if (!deck)
        return kNoMemory;
    deck->cards = reinterpret_cast<SmWidget **>(reinterpret_cast<char *>(deck) + sizeof(TabDeck));
    std::memset(deck->cards, 0, sizeof(SmWidget *) * (cards.size() + 1));
    deck->area = area;
    ext_attach(area, &deck->ext);
    int card_number = 0;
    int length = 0;
    if (const unsigned char *current = edit_find_sub(area->head.ext, TAB_WD_PROP, -1, &length))
        if (length >= 2)
            card_number = (current[0] << 8) | current[1];
    if (card_number >= 1 && card_number <= static_cast<int>(cards.size()))
        deck->current = card_number - 1;
    for (SmWidget *widget : cards) {
        // A card belongs to one deck, and is no grid column: the deck's layout would move
        // the column's cells to its tab and renumber the fields on the next read. A card is
        // one tab: the layout would move an array's first element and leave the others.
        if (ext_find(widget->head.ext, EXT_TAB_CARD) || ext_find(widget->head.ext, EXT_GRID_COLUMN) ||
            widget->element_count != 1)
            return kFormat;
        auto *card = reinterpret_cast<TabCard *>(
            ext_get_or_add(widget, EXT_TAB_CARD, sizeof(TabCard)));
        if (!card)
            return kNoMemory;
        card->deck = deck;
        card->widget = widget;
        deck->cards[deck->card_count++] = widget;
    }
    area->flags |= AREA_HIDDEN_SECOND;
    area->head.owner->flags |= SCR_HAS_TAB_DECKS;
    return 0;
}

int read_boxes(Loader &loader, Cursor body)
{
    while (body.left() > 0) {
        int length = body.u16();
        Cursor entry = body.take(length - 2);
        if (!body.ok || length < 15)
            return kFormat;
        // The stored style code is not read: a box takes its style from its LB_STYLE edit
        // when its screen opens (style 1 without one), whatever another writer put here.
        entry.u8();
        int first_row = entry.u8(), first_col = entry.u8();
        int last_row = entry.u8(), last_col = entry.u8();
        entry.u16();
        entry.u16();
        unsigned attr = static_cast<unsigned>(entry.u16());
        const unsigned char *run = nullptr;
        long run_length = 0;
        if (entry.left() > 2) {
            run = entry.at;
            run_length = edit_run_length_within(entry.at, entry.left());
            if (run_length < 0)
                return kFormat;
            entry.take(run_length);
        }
        // A stored box is saved: the "not saved" bit would drop it (and a deck's cards) on
        // the next write.
        unsigned flags = static_cast<unsigned>(entry.u16()) & ~AREA_UNSAVED;
        if (!entry.ok)
            return kFormat;
        SmArea *area = area_insert(loader.screen, first_row, first_col, last_row, last_col, attr);
        if (!area)
            return kNoMemory;
        loader.boxes.push_back(area);
        area->flags = flags;
        if ((flags == 0 || flags == AREA_VLINE) && first_row < last_row && first_col < last_col)
            area->flags = AREA_BOX;
        if (run_length > 1 && edit_list_attach(area, run, run_length) != 0)
            return kFormat;
        if (int result = screen_box_data_read(area, entry.at, entry.left()))
            return result;
    }
    return 0;
}

int read_property_items(Loader &loader, Cursor body, bool with_key)
{
    int key = with_key ? body.u16() : 52;
    if (!body.ok)
        return kFormat;
    while (body.left() > 0) {
        int length = body.u16();
        if (!body.ok || length > 256 || length < 7)
            return kFormat;
        Cursor entry = body.take(length - 2);
        int field = entry.u16();
        int item = entry.u16();
        if (!entry.ok || !body.ok)
            return kFormat;
        SmWidget *widget = loader.widget_at(field);
        if (!widget)
            return kFormat;
        OpropList *list = oprop_find(widget, key);
        if (!list && !(list = oprop_new(widget, key)))
            return kNoMemory;
        std::vector<char> text(entry.at, entry.end);
        text.push_back('\0');
        oprop_set_text(list, item, text.data());
    }
    return 0;
}

int read_screen_edits(Loader &loader, Cursor body)
{
    if (body.left() <= 1)
        return 0;
    std::vector<unsigned char> run(body.at, body.end);
    // Files up to 1536 name the menu script in edit 48; it is kept under the newer key.
    if (loader.version <= kVersionOldFields)
        for (std::size_t at = 0; at + 1 < run.size() && run[at] != 0; at += run[at])
            if (run[at + 1] == kMenuScriptOld)
                run[at + 1] = kMenuScript;
    return edit_list_attach(loader.screen, run.data(), static_cast<int>(run.size())) == 0 ? 0 : kEdits;
}


std::vector<SmWidget *> group_members(SmScreen *screen, SmGroup *group)
{
    std::vector<SmWidget *> members;
    for (int i = 0; i < screen->element_count; i++) {
        SmElement *element = screen->elements[i];
        if (!element || !element_is_first(element))
            continue;
        auto *member = reinterpret_cast<GroupMember *>(
            ext_find(element->widget->head.ext, EXT_GROUP_MEMBER));
        if (member && member->group == group)
            members.push_back(element->widget);
    }
    return members;
}

// Record 23: a bit stream over the groups; a single-selection group gives the ordinal of its
// selected occurrence as a u16 at the next byte.
struct SelectionLayout {
    std::vector<std::vector<SmWidget *>> members; // per group, in field order; none for a gap
    std::vector<std::vector<int>> counts;          // occurrences each member is saved for
};

long selection_bytes(const SmScreen *screen, const SelectionLayout &layout)
{
    long bytes = 0, bits = 0;
    for (int g = 1; g < screen->group_count; g++) {
        if (!screen->groups[g])
            continue;
        if (screen->groups[g]->flags & GP_SINGLE_BIT) {
            bytes += (bits + 7) / 8 + 2;
            bits = 0;
            continue;
        }
        for (int count : layout.counts[static_cast<std::size_t>(g)])
            bits += count;
    }
    return bytes + (bits + 7) / 8;
}

int read_selections(Loader &loader, Cursor body)
{
    SmScreen *screen = loader.screen;
    // The synchronised groups were linked in the order of the numbers as read.
    sm_sync_order_rings(screen);
    SelectionLayout layout;
    layout.members.resize(static_cast<std::size_t>(std::max(screen->group_count, 1)));
    layout.counts.resize(layout.members.size());
    SelectionLayout by_elements = layout;
    for (int g = 1; g < screen->group_count; g++) {
        if (!screen->groups[g])
            continue;
        auto at = static_cast<std::size_t>(g);
        layout.members[at] = by_elements.members[at] = group_members(screen, screen->groups[g]);
        for (SmWidget *widget : layout.members[at]) {
            layout.counts[at].push_back(screen_selection_occurrences(widget));
            by_elements.counts[at].push_back(widget->element_count);
        }
    }
    // Earlier builds saved a scrolling member's selections for its elements alone: a record of
    // that length, and not of this one, is read so.
    if (body.left() != selection_bytes(screen, layout) && body.left() == selection_bytes(screen, by_elements))
        layout = by_elements;
    int bit = 8, byte = 0;
    for (int g = 1; g < screen->group_count; g++) {
        SmGroup *group = screen->groups[g];
        if (!group)
            continue;
        const auto &members = layout.members[static_cast<std::size_t>(g)];
        const auto &counts = layout.counts[static_cast<std::size_t>(g)];
        if (group->flags & GP_SINGLE_BIT) {
            bit = 8;
            int ordinal = body.u16();
            if (!body.ok)
                return kFormat;
            for (std::size_t m = 0; m < members.size(); m++) {
                if (ordinal >= 1 && ordinal <= counts[m])
                    screen_select_occurrence(members[m], ordinal);
                ordinal -= counts[m];
            }
            continue;
        }
        for (std::size_t m = 0; m < members.size(); m++) {
            for (int k = 1; k <= counts[m]; k++) {
                if (bit == 8) {
                    byte = body.u8();
                    bit = 0;
                    if (!body.ok)
                        return kFormat;
                }
                if (byte & (1 << bit++))
                    screen_select_occurrence(members[m], k);
            }
        }
    }
    return 0;
}

// Record 37: members put on tab cards.
int read_card_members(Loader &loader, Cursor body, int subtype)
{
    SmScreen *screen = loader.screen;
    while (body.left() > 0) {
        int card_field = body.u16() + 1;
        int index = body.u16();
        if (!body.ok)
            return kFormat;
        SmWidget *card_widget = loader.widget_at(card_field);
        auto *card = card_widget ? reinterpret_cast<TabCard *>(ext_find(card_widget->head.ext, EXT_TAB_CARD))
                                 : nullptr;
        if (!card)
            return kFormat;
        void *member = nullptr;
        if (subtype == CARD_MEMBER_WIDGET && index < screen->element_count && screen->elements[index])
            member = screen->elements[index]->widget;
        else if (subtype == CARD_MEMBER_LABEL && index < static_cast<int>(loader.labels.size()))
            member = loader.labels[static_cast<std::size_t>(index)];
        else if (subtype == CARD_MEMBER_BOX && index < static_cast<int>(loader.boxes.size()))
            member = loader.boxes[static_cast<std::size_t>(index)];
        if (!member || member == card_widget)
            return kFormat;
        auto *link = reinterpret_cast<CardMember *>(ext_get_or_add(member, EXT_CARD_MEMBER, sizeof(CardMember)));
        if (!link)
            return kNoMemory;
        link->card = card;
    }
    return 0;
}

// Records read by the field and array code: their readers take the body and the entry count.
int read_array_record(Loader &loader, const BinRecordHeader &header, Cursor body,
                      int (*reader)(SmScreen *, const unsigned char *, long, int))
{
    int result = reader(loader.screen, body.at, body.left(), header.count);
    return result == kNoMemory ? kNoMemory : result ? kFormat : 0;
}

bool known_record(int type)
{
    switch (type) {
    case SCR_REC_SCREEN:
    case SCR_REC_SIZES:
    case SCR_REC_FIELDS:
    case 12:
    case SCR_REC_SCROLL:
    case SCR_REC_FIELDS_MORE:
    case SCR_REC_GROUPS:
    case 17:
    case 18:
    case SCR_REC_TABLE_VIEWS:
    case SCR_REC_LABELS:
    case 21:
    case SCR_REC_INITIAL_DATA:
    case SCR_REC_SELECTIONS:
    case SCR_REC_BOXES:
    case SCR_REC_OPROP_OLD:
    case SCR_REC_LABEL_EDITS:
    case SCR_REC_OPROP:
    case SCR_REC_EDITS:
    case SCR_REC_CTRL_STRINGS:
    case SCR_REC_SYNC_GROUPS:
    case SCR_REC_CARD_MEMBERS:
    case 40:
    case SCR_REC_SPLITTER: return true;
    default: return false;
    }
}

int dispatch(Loader &loader, const BinRecordHeader &header, Cursor body)
{
    if (header.type != SCR_REC_SCREEN && header.type != KW_REC_END && !loader.screen)
        return kFormat; // everything else belongs to a screen
    switch (header.type) {
    case SCR_REC_SCREEN: return read_screen_record(loader, body);
    case SCR_REC_SIZES: return read_sizes(loader, body);
    case SCR_REC_FIELDS:
    case SCR_REC_FIELDS_MORE: return read_fields(loader, body);
    case SCR_REC_SCROLL: return read_array_record(loader, header, body, screen_read_lengths);
    case 17:
    case 18: return read_array_record(loader, header, body, screen_read_sync_groups);
    case SCR_REC_INITIAL_DATA: return read_array_record(loader, header, body, screen_read_long_values);
    case SCR_REC_SELECTIONS: return read_selections(loader, body);
    case SCR_REC_CARD_MEMBERS: return read_card_members(loader, body, header.subtype);
    case SCR_REC_GROUPS: return read_groups(loader, body, header.count);
    case SCR_REC_TABLE_VIEWS: return read_table_views(loader, body);
    case SCR_REC_LABELS: return read_labels(loader, body);
    case SCR_REC_LABEL_EDITS: return read_label_edits(loader, body);
    case SCR_REC_BOXES: return read_boxes(loader, body);
    case SCR_REC_OPROP_OLD: return read_property_items(loader, body, false);
    case SCR_REC_OPROP:
        return loader.version >= 1862 ? read_property_items(loader, body, true) : 0;
    case SCR_REC_EDITS: return read_screen_edits(loader, body);
    case SCR_REC_SYNC_GROUPS: return read_array_record(loader, header, body, sm_sync_read);
    default: return 0;
    }
}

} // namespace

// Re-sorts the element table by position and renumbers (after the tab layout moved the card
// tabs). What names fields by number follows its elements: the screen's default and cancel
// button edits and the grid-column and card lists a box keeps; group ranges are recomputed.
bool screen_fields_follow_positions(SmScreen *screen)
{
    std::vector<SmElement *> before(screen->elements, screen->elements + screen->element_count);
    if (!manager_screen_sort_fields(screen))
        return false;
    screen_renumber_specials(screen);
    auto renumbered = [&before](int field) {
        return field >= 1 && field <= static_cast<int>(before.size()) && before[field - 1]
                   ? before[field - 1]->field_no
                   : field;
    };
    for (int key : {DEFAULT_BTTN, CANCEL_BTTN}) {
        int length = 0;
        const unsigned char *data = edit_find_sub(screen->head.ext, key, -1, &length);
        if (!data || length < 4)
            continue;
        int field = renumbered((data[0] << 8) | data[1]);
        unsigned char moved[4] = {static_cast<unsigned char>(field >> 8), static_cast<unsigned char>(field),
                                  data[2], data[3]};
        edit_set(screen, key, moved, 4);
    }
    for (SmArea *area = screen->areas; area; area = area->next) {
        auto *data = reinterpret_cast<BoxData *>(ext_find(area->head.ext, EXT_BOX_DATA));
        if (!data || !(area->flags & (AREA_GRID | AREA_TAB_DECK)) || data->length < 2)
            continue;
        int count = (data->bytes[0] << 8) | data->bytes[1];
        for (int i = 0; i < count && 2 + 2 * i + 1 < data->length; i++) {
            unsigned char *at = data->bytes + 2 + 2 * i;
            int field = renumbered(((at[0] << 8) | at[1]) + 1) - 1;
            at[0] = static_cast<unsigned char>(field >> 8);
            at[1] = static_cast<unsigned char>(field);
        }
    }
    // The synchronised groups were linked in the order of the numbers as read.
    sm_sync_order_rings(screen);
    for (int g = 1; g < screen->group_count; g++) {
        SmGroup *group = screen->groups[g];
        if (!group)
            continue;
        group->first_index = screen->element_count;
        group->last_index = 0;
        for (SmWidget *widget : group_members(screen, group))
            for (int i = 0; i < widget->element_count; i++) {
                group->first_index = std::min(group->first_index, widget->first[i].field_no - 1);
                group->last_index = std::max(group->last_index, widget->first[i].field_no - 1);
            }
    }
    return true;
}

namespace {

// What each widget gets once its screen is read: its amount format completed from its
// currency selector (a stored fill byte 0 would fill the field with NULs), a scale the length
// its values need, and an ActiveX control its stored property names as "ax_" properties.
void fields_after_load(SmWidget *widget)
{
    int length = 0;
    if (const unsigned char *stored = edit_find_sub(widget->head.ext, CURRED, -1, &length); stored && length > 0) {
        unsigned char amount[AMT_SIZE] = {};
        std::memcpy(amount, stored, static_cast<std::size_t>(std::min(length, static_cast<int>(AMT_SIZE))));
        amt_format_defaults(amount);
        amount[AMT_SIZE - 1] = 0; // the currency text stays terminated
        if (length < AMT_SIZE || std::memcmp(amount, stored, AMT_SIZE) != 0)
            edit_put(widget, CURRED, -1, 0, amount, AMT_SIZE);
    }
    if (widget->type == WT_HORIZONTAL_SCALE || widget->type == WT_VERTICAL_SCALE)
        prop_fset_widget(widget, FD_LENG, scale_text_width(widget));
    prop_activex_names(widget);
}

int upgrade_font(int kind, void *object, void *)
{
    manager_font_upgrade_edits(kind, object);
    return 0;
}

} // namespace

int screen_box_data_read(SmArea *area, const unsigned char *bytes, long length)
{
    if (!area)
        return 0;
    // A box is one of grid, chart and tab deck at most: each reads the data as its own.
    const unsigned kinds = area->flags & (AREA_GRID | AREA_CHART | AREA_TAB_DECK);
    if (kinds & (kinds - 1))
        return kFormat;
    // A chart owns its block: every chart box gets its record, with or without one.
    if (area->flags & AREA_CHART) {
        int size = length > 0 ? static_cast<int>(std::min<long>(length, INT_MAX)) : 0;
        return manager_chart_new(area, size ? bytes : nullptr, size, 0) == 0 ? 0 : kNoMemory;
    }
    if (length <= 0)
        return 0;
    Cursor data{bytes, bytes + length};
    std::vector<SmWidget *> widgets;
    if (area->flags & (AREA_GRID | AREA_TAB_DECK)) {
        if (int result = listed_widgets(area->head.owner, data, widgets))
            return result;
        int result = (area->flags & AREA_GRID) ? make_grid(area, widgets)
                                               : make_tab_deck(area, widgets);
        if (result)
            return result;
    }
    return box_data_set(area, bytes, length) == 0 ? 0 : kNoMemory;
}

ScreenRecordHook screen_read_hook_set(ScreenRecordHook hook, int which)
{
    if (which != SCREEN_HOOK_DEFAULT && which != SCREEN_HOOK_CTRLSTR)
        return nullptr;
    ScreenRecordHook previous = record_hooks[which];
    record_hooks[which] = hook;
    return previous;
}

ScreenRecordHook screen_read_hook_get(int which)
{
    return which == SCREEN_HOOK_DEFAULT || which == SCREEN_HOOK_CTRLSTR ? record_hooks[which]
                                                                        : nullptr;
}

int screen_file_load(KFILE *file, SmScreen **out, ScreenLoadStage *stage)
{
    ScreenLoadStage unused;
    if (!stage)
        stage = &unused;
    *stage = ScreenLoadStage{};
    if (out)
        *out = nullptr;
    if (!file || !out)
        return kFormat;
    BinFileHeader file_header{};
    stage->header_refused = true;
    if (kw_bin_read_file_header(file, &file_header) != 0 ||
        !kw_bin_kind_ok(file_header.kind, KW_KIND_SCREEN))
        return kFormat;
    if (file_header.kind_flags == 2)
        return kEdits;
    stage->header_refused = false;
    Loader loader;
    loader.file = file;
    loader.version = file_header.version;
    int result = 0;
    std::vector<unsigned char> body;
    for (;;) {
        BinRecordHeader header{};
        if (kw_bin_read_header(file, &header) != 0 || kw_error(file)) {
            result = kFormat;
            break;
        }
        // The end record is a short header of length 6 and count 0. Anything else with its type
        // byte is a damaged record (bytes of 0xff over a record's header read as type 255): taken
        // as the end, the screen would open without the records after it, and no word said.
        if (header.type == KW_REC_END) {
            if (!header.short_form || header.length != KW_SHORT_HEADER || header.count != 0)
                result = kFormat;
            break;
        }
        long head = header.short_form ? KW_SHORT_HEADER : KW_LONG_HEADER;
        long length = header.length - head;
        if (length < 0 || header.type == KW_REC_FILE_HEADER) {
            result = kFormat;
            break;
        }
        // Records of other modules: their hook reads the body, then the reader moves on.
        ScreenRecordHook hook = nullptr;
        if (header.type == SCR_REC_CTRL_STRINGS)
            hook = record_hooks[SCREEN_HOOK_CTRLSTR] ? record_hooks[SCREEN_HOOK_CTRLSTR]
                                                     : record_hooks[SCREEN_HOOK_DEFAULT];
        SmSplitterHook splitter = header.type == SCR_REC_SPLITTER ? sm_splitter_get_hook() : nullptr;
        // Without the splitter module its records are kept as they are, so that writing the
        // screen again does not lose its splitters.
        const bool unread_splitter = header.type == SCR_REC_SPLITTER && !splitter;
        if (header.type != SCR_REC_CTRL_STRINGS && (!known_record(header.type) || unread_splitter))
            hook = record_hooks[SCREEN_HOOK_DEFAULT];
        if (splitter && loader.screen) {
            SmSplitterFileArgs args{file, &header, loader.screen};
            splitter(SM_SPLITTER_READ_RECORD, 0, &args);
            long next = header.start + header.length;
            if (kw_error(file) || kw_seek(file, next, SEEK_SET) != next) {
                result = kFormat;
                break;
            }
            continue;
        }
        if (hook && loader.screen) {
            hook(0, loader.screen, file, &header);
            long next = header.start + header.length;
            if (kw_error(file) || kw_seek(file, next, SEEK_SET) != next) {
                result = kFormat;
                break;
            }
            continue;
        }
        // A body longer than the file cannot be read: the short read below says so without
        // allocating what the header claims.
        long size = kw_size(file);
        if (size >= 0 && header.start + header.length > size) {
            result = kFormat;
            break;
        }
        body.resize(static_cast<std::size_t>(length));
        if (length && kw_read(file, body.data(), length) != length) {
            result = kFormat;
            break;
        }
        // Files before 1536 had no scroll records for word-wrapped arrays: they get them
        // before the records that may fill them.
        if (loader.version < kVersionLabels && header.type > SCR_REC_TABLE_VIEWS && loader.screen)
            ww_screen_upgrade(loader.screen);
        Cursor cursor{body.data(), body.data() + length};
        result = dispatch(loader, header, cursor);
        if (result)
            break;
        stage->screen_read = loader.screen != nullptr;
    }
    if (!result && !loader.screen)
        result = kFormat;
    if (result) {
        screen_free(loader.screen);
        return result;
    }
    sm_screen_tabdecks_layout(loader.screen);
    // A grid moves the columns it takes onto its rows and sorts the fields as it takes them one
    // by one, when the columns not yet taken have no order against it: the numbers it leaves
    // depend on the order the columns were read in, and a column moved so would be numbered
    // otherwise at the next read.
    const std::vector<SmElement *> before_grids(loader.screen->elements,
                                                loader.screen->elements + loader.screen->element_count);
    manager_grid_new_all(loader.screen);
    const bool grids_renumbered =
        static_cast<std::size_t>(loader.screen->element_count) != before_grids.size() ||
        !std::equal(before_grids.begin(), before_grids.end(), loader.screen->elements);
    // The tabs or grid columns moved: field numbers follow the positions again (grid columns
    // that share a place by their order in the grid).
    if ((loader.screen->flags & SCR_HAS_TAB_DECKS) || grids_renumbered)
        screen_fields_follow_positions(loader.screen);
    // The rings were linked in the order of the numbers as read; the writer and the source
    // builder keep field order, so a screen reloads as it was read.
    sm_sync_order_rings(loader.screen);
    // Names are looked up through the index from now on; without memory for it, linearly.
    screen_build_name_index(loader.screen);
    pi_flags_reset_screen(loader.screen);
    if (screen_widget_by_name("qel_menu", loader.screen))
        loader.screen->flags |= SCR_HAS_QEL_MENU;
    // A report file's screen keeps its objects' presentation flags unless the application asks
    // for the earlier behaviour.
    if (file_header.kind == KW_KIND_REPORT && !(pr_qel7_word() & PR_QEL7_DISABLE_NEVER_PI))
        loader.screen->flags |= SCR_REPORT_FILE;
    for (int i = 0; i < loader.screen->element_count; i++)
        if (SmElement *element = loader.screen->elements[i]; element && element_is_first(element))
            fields_after_load(element->widget);
    if (loader.version < kVersionFonts)
        screen_walk_objects(loader.screen, upgrade_font, nullptr);
    *out = loader.screen;
    return 0;
}

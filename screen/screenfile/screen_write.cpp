// The screen file writer: the file header, then one section per record family in a fixed
// order, then the end record. Records that may grow past 65535 bytes are closed before an entry
// that would not fit and continued in a new record (fields continue in type 14).
//
// Written here: the screen record, element-table sizes, field records, shift and scroll data,
// groups, table views, synchronised-array groups, display texts and their edits, boxes with
// their edits and kept data, initial field data, object property list items, group selections,
// the screen's edit list, control strings, tab-card membership, the splitter hook's records and
// the records kept for other modules. A failed write stops the sections; the answer is then -1
// and nothing in memory has changed. Records the format does not continue (groups, table
// views, selections, control strings, card membership) that would pass 65535 bytes make the
// save fail instead of leaving a damaged file.
#include "screen/screenfile/screen_file.h"
#include "screen/rules/rules.h"

#include "screen/objects/edit_list.h"
#include "screen/objects/grid_settings.h"
#include "screen/objects/manager_slots.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/oprop.h"
#include "screen/objects/pi_flags.h"
#include "screen/field/field_inquire.h"
#include "screen/field/field_ref.h"
#include "screen/arrays/array_scroll.h"
#include "screen/stores/scroll_store.h"
#include "screen/stores/wrap_engine.h"
#include "vnt/pi_driver.h"
#include "vnt/pi_hooks.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_scroll.h"
#include "vnt/sm_splitter.h"
#include "vnt/sm_startup.h"
#include "vnt/rw_hooks.h"

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
// The database manager's request before and after a screen is saved.
constexpr int kDbScreenSave = 11;

void u8(Bytes &out, int value) { out.push_back(static_cast<unsigned char>(value)); }
void u16(Bytes &out, long value)
{
    out.push_back(static_cast<unsigned char>(value >> 8));
    out.push_back(static_cast<unsigned char>(value));
}
void u32(Bytes &out, unsigned long value)
{
    u16(out, static_cast<long>((value >> 16) & 0xffff));
    u16(out, static_cast<long>(value & 0xffff));
}
void run_bytes(Bytes &out, const unsigned char *run)
{
    out.insert(out.end(), run, run + edit_run_length(run));
}
// Patches an entry's leading u16 with its length.
void set_length(Bytes &entry, long length)
{
    entry[0] = static_cast<unsigned char>(length >> 8);
    entry[1] = static_cast<unsigned char>(length);
}

// A record being written, split before an entry that would not fit.
struct Record {
    KFILE *file;
    BinRecordHeader header{};
    int continuation_type;
    bool open = false;
    int splits = 0;
    int first_count = 0; // entries of the first record, for the field records
    Bytes repeat;        // bytes that start every continuation (record 28's list key)

    Record(KFILE *f, int type, int continuation, bool long_form = false)
        : file(f), continuation_type(continuation)
    {
        header.type = type;
        header.short_form = long_form ? 0 : 1;
        header.length = long_form ? KW_LONG_HEADER : KW_SHORT_HEADER;
    }
    int begin()
    {
        open = true;
        if (kw_bin_begin_record(file, &header) != 0)
            return -1;
        if (!repeat.empty() && kw_write(file, repeat.data(), static_cast<long>(repeat.size())) !=
                                   static_cast<long>(repeat.size()))
            return -1;
        return 0;
    }
    int entry(const Bytes &bytes, bool counted = true)
    {
        if (!open && begin() != 0)
            return -1;
        if (header.short_form) {
            long so_far = kw_seek(file, 0, SEEK_CUR) - header.start;
            if (so_far + static_cast<long>(bytes.size()) > KW_SHORT_MAX) {
                // Records that the format does not continue cannot hold more: the save fails
                // rather than leave a damaged file behind a success.
                if (continuation_type < 0)
                    return -1;
                if (splits++ == 0)
                    first_count = header.count;
                if (kw_bin_end_record(file, &header) != 0)
                    return -1;
                header.type = continuation_type;
                header.count = 0;
                header.length = KW_SHORT_HEADER;
                if (begin() != 0)
                    return -1;
            }
        }
        if (kw_write(file, bytes.data(), static_cast<long>(bytes.size())) !=
            static_cast<long>(bytes.size()))
            return -1;
        if (counted)
            kw_bin_count_item(file, &header);
        return 0;
    }
    int end() { return open ? kw_bin_end_record(file, &header) : 0; }
};

std::vector<SmWidget *> widgets_of(SmScreen *screen)
{
    std::vector<SmWidget *> widgets;
    for (int i = 0; i < screen->element_count; i++)
        if (element_is_first(screen->elements[i]))
            widgets.push_back(screen->elements[i]->widget);
    return widgets;
}

int write_screen_record(SmScreen *screen, KFILE *file)
{
    Record record(file, SCR_REC_SCREEN, SCR_REC_SCREEN);
    Bytes body;
    u8(body, screen->rows);
    u8(body, screen->cols);
    u16(body, screen->default_attr & 0xffff);
    u8(body, screen->style);
    u16(body, screen->border_attr & 0xffff);
    body.insert(body.end(), 3, 0);
    u32(body, screen->flags & 0xf2000);
    u8(body, screen->pi_reset);
    u8(body, screen->report_trim);
    body.insert(body.end(), 10, 0);
    if (record.entry(body, false) != 0)
        return -1;
    return record.end();
}

// The widget-attribute record (key 5) that exists only in the file.
void widget_attributes(Bytes &out, SmWidget *widget)
{
    auto *shift = reinterpret_cast<ShiftRecord *>(ext_find(widget->head.ext, EXT_SHIFT));
    auto *listbox = ext_find(widget->head.ext, EXT_LISTBOX_STYLE);
    u8(out, 10);
    u8(out, 5);
    u8(out, widget->first->bits[3] & 0x0f);
    u8(out, shift ? shift->shift_length : 0);
    u8(out, shift ? shift->increment : 0);
    u8(out, shift ? shift->flags : 0);
    u8(out, (widget->ext_mask & WIDGET_HIDDEN_MASK) >> 8);
    u8(out, 0);
    u8(out, widget->type);
    u8(out, listbox ? 0x80 | (reinterpret_cast<const unsigned char *>(listbox + 1)[0] & 0x7f) : 0);
}

Bytes field_entry(SmWidget *widget)
{
    Bytes entry;
    int n = widget->element_count;
    SmElement *first = widget->first;
    u16(entry, 0);
    u8(entry, n);
    bool grid_column = ext_find(widget->head.ext, EXT_GRID_COLUMN) != nullptr;
    u8(entry, grid_column ? 1 : n >= 2 ? first[1].row - first[0].row : 0);
    u8(entry, grid_column || n < 2 ? 0 : first[1].col - first[0].col);
    u8(entry, first->row);
    u8(entry, first->col);
    // `attr` holds the computed colour once the screen is shown; the file keeps the stored one.
    // Elements built in code may set only `attr`, which is then their stored colour too.
    u16(entry, (first->base_attr ? first->base_attr : first->attr) & 0xffff);
    u8(entry, widget->length);
    u8(entry, first->bits[0] & ~0x60);
    u8(entry, first->bits[1] | 0x80);
    u8(entry, first->bits[2] & ~0x90);
    for (int i = 0; i < n; i++)
        u16(entry, first[i].field_no);
    widget_attributes(entry, widget);
    run_bytes(entry, edit_list_data(widget->head.ext));
    set_length(entry, static_cast<long>(entry.size()));
    return entry;
}

int write_fields(SmScreen *screen, KFILE *file)
{
    if (screen->element_count <= 0)
        return 0;
    std::vector<SmWidget *> widgets = widgets_of(screen);
    long edited = 0, edit_sum = 0;
    for (SmWidget *widget : widgets) {
        long run = edit_run_length(edit_list_data(widget->head.ext));
        if (run > 1) {
            edited++;
            edit_sum += run + 10;
        }
    }
    Record sizes(file, SCR_REC_SIZES, SCR_REC_SIZES);
    Bytes body;
    u16(body, screen->element_count);
    u16(body, screen->element_count);
    u16(body, 0);
    u16(body, edited);
    u16(body, edit_sum & 0xffff);
    if (sizes.entry(body, false) != 0)
        return -1;
    sizes.header.count = 5; // the record's count is its number of u16 fields
    long sizes_body = sizes.header.start + KW_SHORT_HEADER;
    if (sizes.end() != 0)
        return -1;
    Record fields(file, SCR_REC_FIELDS, SCR_REC_FIELDS_MORE);
    for (SmWidget *widget : widgets)
        if (fields.entry(field_entry(widget)) != 0)
            return -1;
    if (fields.end() != 0)
        return -1;
    if (fields.splits) {
        // Record 10 tells the reader how many entries the type-11 record holds.
        long here = kw_seek(file, 0, SEEK_CUR);
        if (kw_seek(file, sizes_body, SEEK_SET) != sizes_body ||
            kw_put_short(file, fields.first_count) != 0 || kw_seek(file, here, SEEK_SET) != here)
            return -1;
    }
    return 0;
}

int write_scroll_data(SmScreen *screen, KFILE *file)
{
    Record record(file, SCR_REC_SCROLL, SCR_REC_SCROLL);
    for (SmWidget *widget : widgets_of(screen)) {
        ScrollRecord *scroll = widget->scroll;
        if (!scroll)
            continue;
        auto *shift = reinterpret_cast<ShiftRecord *>(ext_find(widget->head.ext, EXT_SHIFT));
        Bytes entry;
        u16(entry, widget->first->field_no);
        int maximum = scroll->store.maximum;
        u16(entry, maximum >= 32767 ? 0 : maximum);
        u8(entry, scroll->increment);
        u8(entry, scroll->store.flags & ~0x4);
        u8(entry, shift && shift->shift_length ? shift->shift_length : widget->length);
        u8(entry, shift ? shift->increment : 0);
        if (record.entry(entry) != 0)
            return -1;
    }
    return record.end();
}

int write_groups(SmScreen *screen, KFILE *file)
{
    if (screen->group_count <= 1)
        return 0;
    Record record(file, SCR_REC_GROUPS, -1);
    std::vector<SmWidget *> widgets = widgets_of(screen);
    for (int g = 1; g < screen->group_count; g++) {
        SmGroup *group = screen->groups[g];
        Bytes members;
        int m = 0;
        for (SmWidget *widget : widgets) {
            auto *member = reinterpret_cast<GroupMember *>(ext_find(widget->head.ext, EXT_GROUP_MEMBER));
            if (group && member && member->group == group) {
                u16(members, widget->first->field_no);
                m++;
            }
        }
        Bytes entry;
        u16(entry, 0);
        u16(entry, m);
        u8(entry, group ? group->flags & ~0x60 : 0);
        entry.insert(entry.end(), members.begin(), members.end());
        run_bytes(entry, group ? edit_list_data(group->head.ext) : edit_list_data(nullptr));
        set_length(entry, static_cast<long>(entry.size()));
        if (record.entry(entry) != 0)
            return -1;
    }
    return record.end();
}

int write_table_views(SmScreen *screen, KFILE *file)
{
    Record record(file, SCR_REC_TABLE_VIEWS, -1);
    for (SmTableView *view = screen_table_views(screen); view; view = view->next) {
        Bytes members;
        int m = 0;
        for (SmWidget *widget = view->first_member; widget && m < 65535; m++) {
            u16(members, widget->first->field_no);
            auto *link = reinterpret_cast<TableViewMember *>(ext_find(widget->head.ext, EXT_TABLE_VIEW));
            widget = link ? link->next_member : nullptr;
        }
        Bytes entry;
        u16(entry, 0);
        u16(entry, m);
        entry.insert(entry.end(), members.begin(), members.end());
        run_bytes(entry, edit_list_data(view->head.ext));
        set_length(entry, static_cast<long>(entry.size()) + 1);
        if (record.entry(entry) != 0)
            return -1;
    }
    return record.end();
}

int write_sync_groups(SmScreen *screen, KFILE *file, int options)
{
    Record record(file, SCR_REC_SYNC_GROUPS, SCR_REC_SYNC_GROUPS);
    for (SyncGroup *sync = screen_sync_groups(screen); sync; sync = sync->next) {
        if (!sync->first_member && !(options & SCREEN_WRITE_EMPTY_SYNC))
            continue;
        Bytes members;
        int m = 0;
        if (ScrollRecord *first = sync->first_member) {
            ScrollStoreRecord *at = &first->store;
            do {
                auto *scroll = reinterpret_cast<ScrollRecord *>(
                    reinterpret_cast<char *>(at) - offsetof(ScrollRecord, store));
                u16(members, scroll->widget->first->field_no);
                m++;
                at = at->ring;
            } while (at && at != &first->store && m < 65535);
        }
        const unsigned char *run = edit_list_data(sync->head.ext);
        long run_length = edit_run_length(run);
        Bytes entry;
        u16(entry, 0);
        u16(entry, m);
        entry.insert(entry.end(), members.begin(), members.end());
        u16(entry, run_length & 0xffff);
        run_bytes(entry, run);
        set_length(entry, static_cast<long>(entry.size()));
        if (record.entry(entry) != 0)
            return -1;
    }
    return record.end();
}

int write_labels(SmScreen *screen, KFILE *file)
{
    Record texts(file, SCR_REC_LABELS, SCR_REC_LABELS);
    for (SmLabel *label = screen->labels; label; label = label->next) {
        if (label->flags)
            continue;
        Bytes entry;
        u16(entry, label->length + 8);
        u8(entry, label->row);
        u8(entry, label->col);
        u16(entry, label->attr & 0xffff);
        u8(entry, label->length);
        entry.insert(entry.end(), label->text, label->text + label->length);
        u8(entry, 0);
        if (texts.entry(entry) != 0)
            return -1;
    }
    if (texts.end() != 0)
        return -1;
    Record edits(file, SCR_REC_LABEL_EDITS, SCR_REC_LABEL_EDITS);
    int ordinal = 0;
    for (SmLabel *label = screen->labels; label; label = label->next) {
        if (label->flags)
            continue;
        ordinal++;
        const unsigned char *run = edit_list_data(label->head.ext);
        long length = edit_run_length(run);
        if (length <= 1)
            continue;
        Bytes entry;
        u16(entry, length + 6);
        u16(entry, ordinal);
        u16(entry, length);
        run_bytes(entry, run);
        if (edits.entry(entry) != 0)
            return -1;
    }
    return edits.end();
}

// The edit run (with edit 93 from the grid record in place of a stored one) and the column
// list (u16 count, then u16 field number minus one of each column's first element) of a grid
// that has its record; false for other boxes.
bool grid_box_parts(const SmArea *area, const unsigned char *run, std::vector<unsigned char> &out_run,
                    std::vector<unsigned char> &out_data)
{
    unsigned char settings[GRID_SETTINGS_SIZE];
    if (!(area->flags & AREA_GRID) || manager_grid_settings_edit(area, settings) == 0)
        return false;
    for (const unsigned char *at = run; *at; at += *at)
        if (at[1] != GRID_SETTINGS_EDIT)
            out_run.insert(out_run.end(), at, at + *at);
    out_run.insert(out_run.end(), settings, settings + GRID_SETTINGS_SIZE);
    out_run.push_back(0);
    return screen_grid_columns(area, out_data);
}

// The chart block of a chart box from its record; false when it has no record or nothing set
// (then nothing is written, so a box read without a block is written back without one).
bool chart_box_data(SmArea *area, std::vector<unsigned char> &out_data)
{
    int length = 0;
    unsigned char *block = (area->flags & AREA_CHART) ? manager_chart_serialize(area, &length) : nullptr;
    if (!block)
        return false;
    if (length > 2)
        out_data.assign(block, block + length);
    sm_ffree(block);
    return !out_data.empty();
}

int write_boxes(SmScreen *screen, KFILE *file)
{
    Record record(file, SCR_REC_BOXES, SCR_REC_BOXES);
    for (SmArea *area = screen->areas; area; area = area->next) {
        if (area->flags & AREA_UNSAVED)
            continue;
        Bytes entry;
        u16(entry, 0);
        u8(entry, area->style);
        u8(entry, area->first_row);
        u8(entry, area->first_col);
        u8(entry, area->last_row);
        u8(entry, area->last_col);
        for (int i = 0; i < 3; i++)
            u16(entry, area->attr & 0xffff);
        const unsigned char *run = edit_list_data(area->head.ext);
        const BoxData *data = box_data_of(area);
        // A live grid writes its settings (edit 93) and its columns from its own records.
        std::vector<unsigned char> grid_run, grid_data;
        if (grid_box_parts(area, run, grid_run, grid_data))
            run = grid_run.data();
        else if (chart_box_data(area, grid_data) || screen_deck_cards(area, grid_data))
            data = nullptr;
        // Readers take whatever follows the head as a run when more than the flags follow: a
        // box with data after its flags keeps at least the run's terminator, or its flags and
        // data would be read one byte off.
        if (edit_run_length(run) > 1 || data || !grid_data.empty())
            run_bytes(entry, run);
        u16(entry, area->flags & 0xffff);
        if (!grid_data.empty())
            entry.insert(entry.end(), grid_data.begin(), grid_data.end());
        else if (data)
            entry.insert(entry.end(), data->bytes, data->bytes + data->length);
        set_length(entry, static_cast<long>(entry.size()));
        if (record.entry(entry) != 0)
            return -1;
    }
    return record.end();
}

int write_property_lists(SmScreen *screen, KFILE *file)
{
    for (SmWidget *widget : widgets_of(screen)) {
        for (ExtRecord *ext = widget->head.ext; ext; ext = ext->next) {
            if (ext->type != EXT_OPROP)
                continue;
            auto *list = reinterpret_cast<OpropList *>(ext);
            Record record(file, SCR_REC_OPROP, SCR_REC_OPROP);
            u16(record.repeat, list->key);
            char item[OPROP_ITEM_WIDTH + 1];
            for (int n = 1; n <= list->count; n++) {
                if (oprop_get_text(list, n, item) != 0 || !*item)
                    continue;
                // Readers refuse entries above 256 bytes: an item keeps at most 249 characters.
                std::size_t length = std::strlen(item);
                if (length > 249)
                    length = 249;
                Bytes entry;
                u16(entry, static_cast<long>(length) + 7);
                u16(entry, widget->first->field_no);
                u16(entry, n);
                entry.insert(entry.end(), item, item + length);
                u8(entry, 0);
                if (record.entry(entry) != 0)
                    return -1;
            }
            if (record.end() != 0)
                return -1;
        }
    }
    return 0;
}

int write_screen_edits(SmScreen *screen, KFILE *file)
{
    const unsigned char *run = edit_list_data(screen->head.ext);
    if (edit_run_length(run) <= 1)
        return 0;
    Record record(file, SCR_REC_EDITS, SCR_REC_EDITS, true);
    if (record.begin() != 0)
        return -1;
    for (const unsigned char *p = run; *p; p += *p)
        kw_bin_count_item(file, &record.header);
    if (fmsave_put_edits(file, run) != 0)
        return -1;
    return record.end();
}


int write_initial_data(SmScreen *screen, KFILE *file)
{
    Record record(file, SCR_REC_INITIAL_DATA, SCR_REC_INITIAL_DATA);
    for (SmWidget *widget : widgets_of(screen)) {
        if (edit_find_raw(widget->head.ext, SDATETIME))
            continue;
        for (int k = 1, n = screen_occurrences_held(widget); k <= n; k++) {
            std::string text = screen_occurrence_text(widget, k);
            if (text.empty() || screen_occurrence_is_null(widget, k))
                continue;
            if (text.size() > KW_SHORT_MAX - KW_SHORT_HEADER - 7)
                text.resize(KW_SHORT_MAX - KW_SHORT_HEADER - 7);
            Bytes entry;
            u16(entry, static_cast<long>(text.size()) + 7);
            u16(entry, widget->first->field_no);
            u16(entry, k);
            entry.insert(entry.end(), text.begin(), text.end());
            u8(entry, 0);
            if (record.entry(entry) != 0)
                return -1;
        }
    }
    return record.end();
}

// Record 23: one bit per occurrence of each member, lowest bit first; a single-selection group
// gives the ordinal of its selected occurrence as a u16 at the next whole byte.
struct BitStream {
    Bytes &out;
    int byte = 0, count = 0;
    void bit(bool value)
    {
        if (value)
            byte |= 1 << count;
        if (++count == 8)
            flush();
    }
    void flush()
    {
        if (count)
            u8(out, byte);
        byte = count = 0;
    }
};

int write_selections(SmScreen *screen, KFILE *file)
{
    if (screen->group_count <= 1)
        return 0;
    std::vector<SmWidget *> widgets = widgets_of(screen);
    Bytes body;
    BitStream bits{body};
    for (int g = 1; g < screen->group_count; g++) {
        SmGroup *group = screen->groups[g];
        if (!group)
            continue;
        std::vector<SmWidget *> members;
        for (SmWidget *widget : widgets) {
            auto *member = reinterpret_cast<GroupMember *>(ext_find(widget->head.ext, EXT_GROUP_MEMBER));
            if (member && member->group == group)
                members.push_back(widget);
        }
        if (group->flags & GP_SINGLE_BIT) {
            bits.flush();
            long ordinal = 0, position = 0;
            for (SmWidget *widget : members)
                for (int k = 1, n = screen_selection_occurrences(widget); k <= n && !ordinal; k++) {
                    position++;
                    if (screen_occurrence_selected(widget, k))
                        ordinal = position;
                }
            // An ordinal the u16 cannot hold would select another item on reading.
            u16(body, ordinal <= 0xffff ? ordinal : 0);
            continue;
        }
        for (SmWidget *widget : members)
            for (int k = 1, n = screen_selection_occurrences(widget); k <= n; k++)
                bits.bit(screen_occurrence_selected(widget, k));
    }
    bits.flush();
    if (body.empty())
        return 0;
    Record record(file, SCR_REC_SELECTIONS, -1);
    if (record.entry(body, false) != 0)
        return -1;
    return record.end();
}

int write_ctrl_strings(SmScreen *screen, KFILE *file)
{
    int count = screen_ctrl_strings_count(screen);
    if (count == 0)
        return 0;
    auto *table = static_cast<ControlStringTable *>(screen->ctrl_strings);
    Bytes body;
    for (int i = 0; i < count; i++)
        u16(body, table->entries[i].key);
    for (int i = 0; i < count; i++) {
        const ControlStringEntry &entry = table->entries[i];
        std::size_t control = std::strlen(entry.control) + 1;
        std::size_t label = entry.label ? std::strlen(entry.label) + 1 : 0;
        u8(body, static_cast<int>(control + label + 1));
        body.insert(body.end(), entry.control, entry.control + control);
        if (entry.label)
            body.insert(body.end(), entry.label, entry.label + label);
    }
    Record record(file, SCR_REC_CTRL_STRINGS, -1);
    if (record.entry(body, false) != 0)
        return -1;
    record.header.count = static_cast<unsigned short>(count);
    return record.end();
}

// The card a member sits on, as its card widget's field number minus one; -1 when none.
int card_of(void *object)
{
    auto *member = reinterpret_cast<CardMember *>(ext_find(obj_head(object)->ext, EXT_CARD_MEMBER));
    if (!member || !member->card || !member->card->widget)
        return -1;
    return member->card->widget->first->field_no - 1;
}

int write_card_members(SmScreen *screen, KFILE *file)
{
    Bytes widgets, labels, boxes;
    for (int i = 0; i < screen->element_count; i++) {
        SmElement *element = screen->elements[i];
        int card = element ? card_of(element->widget) : -1;
        if (card >= 0) {
            u16(widgets, card);
            u16(widgets, i);
        }
    }
    int ordinal = 0;
    for (SmLabel *label = screen->labels; label; label = label->next) {
        if (label->flags)
            continue;
        int card = card_of(label);
        if (card >= 0) {
            u16(labels, card);
            u16(labels, ordinal);
        }
        ordinal++;
    }
    ordinal = 0;
    for (SmArea *area = screen->areas; area; area = area->next) {
        if (area->flags & AREA_UNSAVED)
            continue;
        int card = card_of(area);
        if (card >= 0) {
            u16(boxes, card);
            u16(boxes, ordinal);
        }
        ordinal++;
    }
    const Bytes *bodies[] = {&widgets, &labels, &boxes};
    for (int subtype = CARD_MEMBER_WIDGET; subtype <= CARD_MEMBER_BOX; subtype++) {
        const Bytes &body = *bodies[subtype - 1];
        if (body.empty())
            continue;
        Record record(file, SCR_REC_CARD_MEMBERS, -1);
        record.header.subtype = subtype;
        if (record.entry(body, false) != 0)
            return -1;
        record.header.count = static_cast<unsigned short>(body.size() / 4);
        if (record.end() != 0)
            return -1;
    }
    return 0;
}

int write_splitter(SmScreen *screen, KFILE *file)
{
    if (SmSplitterHook hook = sm_splitter_get_hook()) {
        SmSplitterFileArgs args{file, nullptr, screen};
        hook(SM_SPLITTER_WRITE_RECORDS, 0, &args);
    }
    return kw_error(file) ? -1 : 0;
}

int write_kept_records(SmScreen *screen, KFILE *file)
{
    for (ExtRecord *ext = screen->head.ext; ext; ext = ext->next) {
        if (ext->type != EXT_KEPT_RECORDS)
            continue;
        auto *kept = reinterpret_cast<KeptRecord *>(ext);
        if (kw_write(file, kept->bytes, kept->length) != kept->length)
            return -1;
    }
    return 0;
}

} // namespace

bool screen_grid_columns(const SmArea *area, std::vector<unsigned char> &out)
{
    unsigned char settings[GRID_SETTINGS_SIZE];
    if (!(area->flags & AREA_GRID) || manager_grid_settings_edit(area, settings) == 0)
        return false;
    auto *grid = const_cast<SmArea *>(area);
    int count = manager_grid_column_count(grid);
    out.push_back(static_cast<unsigned char>(count >> 8));
    out.push_back(static_cast<unsigned char>(count & 0xff));
    for (int n = 1; n <= count; n++) {
        int field = manager_grid_column(grid, n)->first->field_no - 1;
        out.push_back(static_cast<unsigned char>(field >> 8));
        out.push_back(static_cast<unsigned char>(field & 0xff));
    }
    return true;
}

// A live tab deck's card list (u16 count, then u16 field number minus one of each card's
// first element), then whatever its stored data held after the list: a grid laid out after the
// deck was read may have renumbered the cards' fields, which the stored list still names.
bool screen_deck_cards(const SmArea *area, std::vector<unsigned char> &out)
{
    if (!(area->flags & AREA_TAB_DECK))
        return false;
    auto *deck = reinterpret_cast<const TabDeck *>(ext_find(area->head.ext, EXT_TAB_DECK));
    if (!deck || !deck->cards)
        return false;
    std::vector<int> fields;
    for (SmWidget **card = deck->cards; *card; card++)
        fields.push_back((*card)->first->field_no - 1);
    out.push_back(static_cast<unsigned char>(fields.size() >> 8));
    out.push_back(static_cast<unsigned char>(fields.size() & 0xff));
    for (int field : fields) {
        out.push_back(static_cast<unsigned char>(field >> 8));
        out.push_back(static_cast<unsigned char>(field & 0xff));
    }
    if (const BoxData *data = box_data_of(area); data && data->length >= 2) {
        const long listed = 2 + 2L * ((data->bytes[0] << 8) | data->bytes[1]);
        if (listed < data->length)
            out.insert(out.end(), data->bytes + listed, data->bytes + data->length);
    }
    return true;
}

// The text an occurrence holds, without the padding blanks (leading ones for a right-justified
// field); empty for an occurrence that holds none.
std::string screen_occurrence_text(SmWidget *widget, int k)
{
    int length = widget_data_length(widget);
    std::string text;
    // A line of a word-wrapped text that ends in a new-line keeps it: the reader pads a shorter
    // line to its end, which would turn the line break into blanks that move with the next edit.
    ScrollStoreRecord *wrapped = (widget->first->bits[1] & ATTR1_WRAP) && widget->scroll
                                     ? array_store_of(widget->scroll)
                                     : nullptr;
    if (wrapped && ww_record(wrapped) && k <= ww_line_count(wrapped)) {
        const int start = ww_line_offset(wrapped, k);
        const int end = ww_line_offset(wrapped, k + 1);
        if (end > start && end <= ww_text_length(wrapped)) {
            std::string line(static_cast<std::size_t>(end - start), ' ');
            const int read = ww_text_read(wrapped, start, line.data(), end - start);
            if (read == end - start && line.back() == '\n')
                return line;
        }
    }
    if (k <= widget->element_count) {
        text.assign(widget->first[k - 1].data, static_cast<std::size_t>(length));
    } else if (ScrollStoreRecord *store = widget->scroll ? array_store_of(widget->scroll) : nullptr) {
        ScrollOccurrence occurrence{};
        occurrence.occurrence = k;
        if (sm_scroll_get_occ(store, &occurrence) < 0)
            return text;
        if (occurrence.data)
            text.assign(occurrence.data, static_cast<std::size_t>(length));
        sm_scroll_occ_free(&occurrence);
    }
    // A word-wrapped text is laid out from the left even when right-justified: its blanks at
    // the end are padding, those at the start are its own.
    if ((widget->first->bits[2] & 0x40) && !(widget->first->bits[1] & ATTR1_WRAP)) {
        std::size_t start = text.find_first_not_of(' ');
        text.erase(0, start == std::string::npos ? text.size() : start);
    } else {
        std::size_t end = text.find_last_not_of(' ');
        text.erase(end == std::string::npos ? 0 : end + 1);
    }
    std::size_t nul = text.find('\0');
    if (nul != std::string::npos)
        text.erase(nul);
    return text;
}

int screen_occurrences_held(SmWidget *widget)
{
    int occurrences = widget->element_count;
    if (widget->scroll) {
        int used = sm_array_last_used(widget->scroll);
        if (used > occurrences)
            occurrences = used;
    }
    return occurrences;
}

int fmsave_put_edits(KFILE *file, const unsigned char *run)
{
    long length = edit_run_length(run);
    if (!run)
        return kw_putc(file, 0) == 0 ? 0 : -1;
    return kw_write(file, run, length) == length ? 0 : -1;
}

int screen_write(SmScreen *screen, KFILE *file, int options)
{
    if (!screen || !file)
        return -1;
    if (PiControlHook hook = pi_get_control_hook())
        hook(PI_CTL_SCREEN_WRITTEN, 0, screen);
    sm_rw_ctrl(RW_OP_SAVE, options, screen, 0);
    pi_flags_reset_screen(screen);
    manager_screen_font_apply(screen);
    // The database manager is told before and after; every array shows its first occurrence
    // while it is written, so that what its elements hold is its first occurrences.
    SmDbHook db = sm_db_hook();
    SmScreen *previous = screen_set_current(screen);
    const int db_answer = db ? db(kDbScreenSave, 1, nullptr) : 0;
    for (SmWidget *widget : widgets_of(screen))
        if (widget->scroll && widget->scroll->store.first_displayed > 1)
            sm_array_scroll_on(screen, widget->first->field_no, 1, -1);
    screen_set_current(previous);
    int kind = KW_KIND_SCREEN;
    if (sm_rw_ctrl(RW_OP_REPORT_SCREEN, 0, screen, 0))
        kind = KW_KIND_REPORT;
    else if (ext_find(screen->head.ext, 28))
        kind = KW_KIND_SERVER_SCREEN;
    else if (ext_find(screen->head.ext, 30))
        kind = KW_KIND_FRAMESET;
    BinFileHeader header{KW_VERSION_WORD, 256, static_cast<unsigned char>(kind), 0};
    int failed = kw_bin_write_file_header(file, &header) != 0;
    int (*const sections[])(SmScreen *, KFILE *) = {
        write_screen_record, write_fields,         write_scroll_data,  write_groups,
        write_table_views,   nullptr,              write_labels,       write_boxes,
        write_initial_data,  write_property_lists, write_selections,   write_screen_edits,
        write_ctrl_strings,  write_card_members,   write_splitter,     write_kept_records,
    };
    for (auto section : sections) {
        if (failed || kw_error(file))
            break;
        failed = section ? section(screen, file) != 0 : write_sync_groups(screen, file, options) != 0;
    }
    int end = kw_bin_write_end(file, -1);
    if (db) {
        previous = screen_set_current(screen);
        db(kDbScreenSave, db_answer, nullptr);
        screen_set_current(previous);
    }
    return failed || end != 0 || kw_error(file) ? -1 : 0;
}

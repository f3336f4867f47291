// Screen-file records that set up shifting and scrolling: field lengths and scrolling (13),
// synchronised groups by element number (17 and 18), long values (22) and synchronised groups
// with their edit lists (35). All numbers are big-endian. Word-wrapped fields of older screens
// get their scroll record and text store as the screen loads (ww_screen_upgrade).
//
// The records come from files: every element number is checked against the screen's element
// count and every length against the record before anything is used, and a bad record is
// refused with nothing read past its end.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "screen/arrays/array_scroll.h"
#include "screen/stores/wrap_engine.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_options.h"

namespace {

constexpr int kBadRecord = -1;
constexpr int kNoMemory = -5;
constexpr unsigned char kRightJustified = 0x40; // third attribute byte
constexpr int kMostLines = 65535;               // the long-values record numbers lines in 16 bits
constexpr int kMemoryMessage = 32769; // the memory message of the base

int be16(const unsigned char *p)
{
    return (p[0] << 8) | p[1];
}

SmWidget *widget_of_element(SmScreen *screen, int element_no)
{
    if (element_no < 1 || element_no > screen->element_count)
        return nullptr;
    SmElement *element = screen->elements[element_no - 1];
    return element ? element->widget : nullptr;
}

// Gives every element of the widget a buffer of the data length, and the widget the matching
// shift record with the stored shift increment.
int set_data_length(SmWidget *widget, int data_length, int increment)
{
    size_t size = offsetof(ShiftRecord, indicator) + widget->element_count + 1;
    auto *shift = reinterpret_cast<ShiftRecord *>(ext_new(EXT_SHIFT, size));
    if (!shift)
        return kNoMemory;
    std::vector<char *> buffers;
    for (int i = 0; i < widget->element_count; i++) {
        auto *buffer = static_cast<char *>(sm_fmalloc(static_cast<size_t>(data_length)));
        if (!buffer) {
            for (char *made : buffers)
                sm_ffree(made);
            ext_free(&shift->ext);
            return kNoMemory;
        }
        std::memset(buffer, ' ', static_cast<size_t>(data_length));
        buffers.push_back(buffer);
    }
    for (int i = 0; i < widget->element_count; i++) {
        sm_ffree(widget->first[i].data);
        widget->first[i].data = buffers[static_cast<size_t>(i)];
    }
    shift->shift_length = static_cast<unsigned char>(data_length);
    bool right = widget->first->bits[2] & kRightJustified;
    shift->offset = static_cast<unsigned char>(right ? data_length - widget->length : 0);
    shift->increment = static_cast<unsigned char>(increment);
    ext_detach(widget, EXT_SHIFT, true);
    ext_attach(widget, &shift->ext);
    return 0;
}

// One synchronised group of record 17 or 18 at p: element numbers until the first comes again.
int read_element_group(SmScreen *screen, const unsigned char *&p, const unsigned char *end)
{
    if (end - p < 2)
        return kBadRecord;
    int first = be16(p);
    p += 2;
    if (first == 0)
        return 0; // an empty group
    SmWidget *lead = widget_of_element(screen, first);
    if (!lead)
        return kBadRecord;
    SyncGroup *group = sm_sync_group_new(screen, nullptr);
    if (!group)
        return kNoMemory;
    if (sm_sync_add_array(group, lead) != 0)
        return kBadRecord;
    for (;;) {
        if (end - p < 2)
            return kBadRecord;
        int element = be16(p);
        p += 2;
        if (element == first)
            return 0;
        SmWidget *widget = widget_of_element(screen, element);
        if (!widget)
            return kBadRecord;
        if (widget->element_count != lead->element_count)
            continue; // arrays of another height stay out of the group
        if (sm_sync_add_array(group, widget) != 0)
            return kBadRecord;
    }
}

} // namespace

int screen_read_lengths(SmScreen *screen, const unsigned char *payload, long length, int count)
{
    if (!screen || count < 0 || (count > 0 && !payload))
        return kBadRecord;
    if (length < static_cast<long>(count) * 8)
        return kBadRecord; // a short record
    for (int i = 0; i < count; i++) {
        const unsigned char *entry = payload + static_cast<long>(i) * 8;
        SmWidget *widget = widget_of_element(screen, be16(entry));
        if (!widget)
            return kBadRecord;
        int maximum = be16(entry + 2);
        int increment = entry[4];
        int flags = entry[5];
        int data_length = entry[6];
        // Buffers shorter than the elements would be read past their end.
        if (data_length < widget->length || data_length < 1)
            return kBadRecord;
        if (data_length != widget_data_length(widget)) {
            // The store of an array that scrolls already keeps occurrences of its length: new
            // buffers of another length would be copied to and from it past their end.
            if (widget->scroll)
                return kBadRecord;
            int result = set_data_length(widget, data_length, entry[7]);
            if (result != 0)
                return result;
        }
        bool wrapped = widget->first->bits[1] & ATTR1_WRAP;
        if (increment || wrapped) {
            ScrollRecord *scroll = widget_scroll_record(widget, maximum ? maximum : INT_MAX);
            if (!scroll)
                return kNoMemory;
            scroll->store.count = 1;
            scroll->store.flags = static_cast<unsigned char>(flags & ~SCROLL_LAST_USED_VALID);
            scroll->increment = static_cast<unsigned char>(increment);
            if (!scroll->store.store_private && sm_scroll_store_init(scroll) < 0)
                return kNoMemory;
        }
    }
    return 0;
}

int screen_read_sync_groups(SmScreen *screen, const unsigned char *payload, long length, int count)
{
    if (!screen || count < 0 || length < 0 || (length > 0 && !payload))
        return kBadRecord;
    const unsigned char *p = payload;
    const unsigned char *end = payload + length;
    for (int i = 0; i < count; i++) {
        int result = read_element_group(screen, p, end);
        if (result != 0)
            return result;
    }
    return 0;
}

int sm_sync_read(SmScreen *screen, const unsigned char *payload, long length, int count)
{
    if (!screen || count < 0 || length < 0 || (length > 0 && !payload))
        return kBadRecord;
    const unsigned char *p = payload;
    const unsigned char *end = payload + length;
    for (int i = 0; i < count; i++) {
        if (end - p < 4)
            return kBadRecord;
        int entry_length = be16(p);
        int members = be16(p + 2);
        // The entry's own length holds its length word, the member count, the field numbers
        // and the edit list's length word at least.
        if (entry_length < 6 + 2 * members || entry_length > end - p)
            return kBadRecord;
        const unsigned char *entry_end = p + entry_length;
        const unsigned char *q = p + 4;
        SyncGroup *group = sync_group_new(screen);
        if (!group)
            return kNoMemory;
        for (int m = 0; m < members; m++, q += 2) {
            SmWidget *widget = widget_of_element(screen, be16(q));
            // The writer lists an array in one group only; a second listing would move it
            // with the maximum and count the first group gave it.
            if (!widget || (widget->scroll && widget->scroll->sync) || sm_sync_add_array(group, widget) != 0)
                return kBadRecord;
        }
        int edit_length = static_cast<short>(be16(q));
        q += 2;
        if (edit_length > entry_end - q)
            return kBadRecord;
        // A damaged edit list is refused like the rest of a bad record.
        if (edit_length > 0 && edit_list_attach(group, q, edit_length) != 0)
            return kBadRecord;
        if (!obj_name(group)) {
            const char *name = screen_unique_name(screen, "sync_f");
            if (name)
                edit_set_str(group, 1, name);
        }
        p = entry_end; // any bytes left over are skipped
    }
    return 0;
}

namespace {

// A field value put into an element (k = 0) or an occurrence of its array: into the element
// when it shows the occurrence, else into the store. Right-justified fields take it at the end.
int put_value(SmElement *element, int k, const std::string &value)
{
    SmWidget *widget = element->widget;
    int data_length = widget_data_length(widget);
    std::string data(static_cast<size_t>(data_length), ' ');
    size_t n = value.size() < data.size() ? value.size() : data.size();
    if (element->bits[2] & kRightJustified)
        data.replace(data.size() - n, n, value.substr(value.size() - n));
    else
        data.replace(0, n, value.substr(0, n));
    ScrollRecord *scroll = widget->scroll;
    SmElement *target = element;
    if (k > 0 && scroll) {
        int position = sm_occ_to_elem(k, widget->first);
        if (position < 0)
            return kBadRecord;
        target = position > 0 ? widget->first + (position - 1) : nullptr;
    } else if (k > 0) {
        if (k > widget->element_count)
            return kBadRecord;
        target = widget->first + (k - 1);
    }
    if (target) {
        std::memcpy(target->data, data.data(), data.size());
        return 0;
    }
    ScrollStoreRecord *core = array_store_of(scroll);
    ScrollOccurrence occurrence{};
    occurrence.occurrence = k;
    occurrence.data = data.data();
    std::memcpy(occurrence.attributes, scroll->store.attributes, 4);
    int result = core ? sm_scroll_put_occ(core, &occurrence) : -1;
    sm_array_note_write(scroll, k);
    return result < 0 ? kBadRecord : 0;
}

// The text collected for one word-wrapped field.
struct WrapCollection {
    SmWidget *widget = nullptr;
    std::string text;
    int expected = 1; // the line the next item would continue at
    int owed = 0;     // blanks owed for the rest of the previous line
};

// The columns a value takes when laid out: a tab reaches the next tab stop (or the line's
// end), as the wrap engine lays it out, so the blanks owed to a line's end are counted in
// columns, not bytes (counted in bytes, the values after a tab moved on each reload).
long laid_out_columns(const std::string &value, int line_length)
{
    const int tab = sm_option(WWTAB, SM_OPTION_QUERY);
    long columns = 0;
    for (char c : value) {
        if (c != '\t') {
            columns++;
            continue;
        }
        if (tab <= 0)
            continue;
        long column = columns % line_length;
        columns += std::min<long>((column / tab + 1) * tab, line_length) - column;
    }
    return columns;
}

int flush(WrapCollection &collection)
{
    if (!collection.widget)
        return 0;
    ScrollStoreRecord *core = array_store_of(collection.widget->scroll);
    int result = 0;
    if (core) {
        if (ww_write_text(core, collection.text.data(), static_cast<int>(collection.text.size())) < 0)
            result = kNoMemory;
        // Text wrapping past the last line a record can number could never be written back.
        else if (sm_array_last_used(collection.widget->scroll) > kMostLines)
            result = kBadRecord;
    }
    collection = WrapCollection{};
    return result;
}

} // namespace

int screen_read_long_values(SmScreen *screen, const unsigned char *payload, long length, int count)
{
    if (!screen || count < 0 || length < 0 || (length > 0 && !payload))
        return kBadRecord;
    const unsigned char *p = payload;
    const unsigned char *end = payload + length;
    WrapCollection collection;
    for (int i = 0; i < count; i++) {
        if (end - p < 6)
            return kBadRecord;
        int item_length = be16(p);
        int element_no = be16(p + 2);
        int k = be16(p + 4);
        if (item_length < 6 || item_length > end - p || element_no < 1 || element_no > screen->element_count)
            return kBadRecord;
        SmElement *element = screen->elements[element_no - 1];
        if (!element || !element->widget)
            return kBadRecord;
        // The text ends at its terminator, or at the item's end when it has none.
        const char *text = reinterpret_cast<const char *>(p + 6);
        size_t text_length = static_cast<size_t>(item_length - 6);
        if (const void *nul = std::memchr(text, 0, text_length))
            text_length = static_cast<size_t>(static_cast<const char *>(nul) - text);
        std::string value(text, text_length);
        p += item_length;

        SmWidget *widget = element->widget;
        bool wrapped = widget->scroll && (widget->scroll->store.attributes[1] & ATTR1_WRAP);
        if (!wrapped) {
            if (int result = flush(collection))
                return result;
            if (k == 0) {
                // The item completes the element's own value beyond its on-screen part.
                std::string current(element->data, static_cast<size_t>(widget->length));
                value = (element->bits[2] & kRightJustified) ? value + current : current + value;
            }
            if (int result = put_value(element, k, value))
                return result;
            continue;
        }
        if (collection.widget != widget) {
            if (int result = flush(collection))
                return result;
            collection.widget = widget;
        }
        // Lines wrap at the store's data length, which a shifting field makes wider than shown.
        ScrollStoreRecord *core = array_store_of(widget->scroll);
        int line_length = core ? core->length : widget->length;
        int line = k > 0 ? k : 1;
        if (line_length < 1 || line > widget->scroll->store.maximum)
            return kBadRecord;
        // A line the text has already passed continues it where it is, and the lines counted
        // go on from there (counted from the line given, later values landed too far down).
        line = std::max(line, collection.expected);
        long gap = line > collection.expected ? static_cast<long>(line - collection.expected) * line_length : 0;
        gap += collection.owed;
        if (gap + static_cast<long>(collection.text.size()) + static_cast<long>(value.size()) > 0x7fffffffL / 2)
            return kBadRecord;
        collection.text.append(static_cast<size_t>(gap), ' ');
        collection.text += value;
        long columns = laid_out_columns(value, line_length);
        int lines = columns == 0 ? 1 : static_cast<int>((columns + line_length - 1) / line_length);
        collection.expected = line + lines;
        collection.owed = 0;
        if (value.empty() || value.back() != '\n') {
            int used = static_cast<int>(columns % line_length);
            collection.owed = used ? line_length - used : (columns == 0 ? line_length : 0);
        }
    }
    return flush(collection);
}

int ww_screen_upgrade(SmScreen *screen)
{
    if (!screen)
        return -1;
    int result = 0;
    for (int i = 0; i < screen->element_count; i++) {
        SmElement *element = screen->elements[i];
        if (!element || !element->widget || !(element->bits[1] & ATTR1_WRAP))
            continue;
        SmWidget *widget = element->widget;
        if (widget->scroll)
            continue;
        ScrollRecord *scroll = widget_scroll_record(widget, widget->element_count);
        if (scroll) {
            scroll->store.flags = 0;
            scroll->increment = 0;
            std::memcpy(scroll->store.attributes, widget->first->bits, 4);
            scroll->store.attributes[1] |= ATTR1_WRAP;
        }
        if (!scroll || sm_scroll_store_init(scroll) < 0) {
            // Without its store the field stays an ordinary one.
            if (scroll)
                sm_scroll_store_release(scroll);
            sm_fquiet_err(kMemoryMessage, nullptr);
            for (int e = 0; e < widget->element_count; e++)
                widget->first[e].bits[1] &= static_cast<unsigned char>(~ATTR1_WRAP);
            result = -1;
        }
    }
    return result;
}

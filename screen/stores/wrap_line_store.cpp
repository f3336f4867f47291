// The word-wrap line store: the scrolling-store protocol over the lines of a wrapped text, so
// that the scrolling code reads and writes occurrence k of a word-wrapped array as line k.
//
// Getting a line reads its raw characters from the text; putting one replaces the line's
// characters in the text and re-wraps, keeping the line after it starting where it did.
// Inserting lines inserts line breaks; deleting lines deletes their characters. Attaching
// chooses the text store (an installed one, the application's default, or the chunked store).
#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "foundation/hooks/hooks_internal.h"
#include "screen/stores/wrap_engine.h"
#include "screen/objects/sm_screen.h"
#include "foundation/hooks/pi_hooks.h"
#include "vnt/sm_install.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_options.h"
#include "vnt/sm_screen_event.h"

namespace {

bool is_word_char(char c)
{
    return c != ' ' && c != '\t' && c != '\n' && c != '\r';
}

SmTextStoreFunc choose_text_store(const ScrollStoreRecord *record)
{
    if (sm_inquire(I_INXFORM) <= 0) {
        if (record->wrap_store_name && *record->wrap_store_name) {
            FuncEntry *entry = hooks_list_find(SM_LIST_PROTO, record->wrap_store_name);
            if (entry && entry->function && entry->language == SM_LANG_C)
                return reinterpret_cast<SmTextStoreFunc>(entry->function);
        }
        if (SmFunc hook = sm_hook_function(SM_HOOK_WORD_WRAP_DEFAULT))
            return reinterpret_cast<SmTextStoreFunc>(hook);
    }
    return sm_ww_text_store;
}

int text_length(WrapRecord *wrap)
{
    TextRequest request{wrap->text_handle, nullptr, 0, 0};
    return wrap->text_store(TEXT_LENGTH, &request) < 0 ? 0 : request.count;
}

void announce(WrapRecord *wrap, int start, int end, int inserted)
{
    if (sm_scroll_hidden(wrap->scroll))
        return;
    auto *widget = static_cast<SmWidget *>(wrap->scroll->widget);
    WrapRangeAnnouncement what{widget ? widget->first : nullptr, start, end, inserted};
    pi_control(PI_CTL_WRAP_RANGE_CHANGED, 0, &what);
}

unsigned char field_flags(const ScrollStoreRecord *record)
{
    return static_cast<unsigned char>(record->attributes[0] & (ATTR0_VALIDED | ATTR0_MDT));
}

int get_line(WrapRecord *wrap, ScrollRequest *request)
{
    ScrollStoreRecord *record = wrap->scroll;
    int k = request->occurrence;
    int length = request->length > 0 ? request->length : record->length;
    if (!request->data || k < 1)
        return -1;
    std::memset(request->data, ' ', static_cast<size_t>(length));
    if (k <= static_cast<int>(wrap->lines.size())) {
        int count = std::min(wrap->lines[static_cast<size_t>(k - 1)], length);
        ww_text_read(record, ww_line_offset(record, k), request->data, count);
    }
    request->attribute = 0;
    request->flags = field_flags(record);
    return 0;
}

// Lines holding text, not counting a final empty line.
int used_lines(const WrapRecord *wrap)
{
    int count = static_cast<int>(wrap->lines.size());
    return count > 0 && wrap->lines.back() == 0 ? count - 1 : count;
}

int line_starts(ScrollStoreRecord *record, int k)
{
    return ww_line_offset(record, k);
}

bool needs_separator(WrapRecord *wrap, const char *put, int n, int end)
{
    if (!is_word_char(put[n - 1]) || end >= text_length(wrap))
        return false;
    char following = ' ';
    ww_text_read(wrap->scroll, end, &following, 1);
    return is_word_char(following);
}

int put_line(WrapRecord *wrap, ScrollRequest *request)
{
    ScrollStoreRecord *record = wrap->scroll;
    int k = request->occurrence;
    if (k < 1 || (record->maximum > 0 && k > record->maximum))
        return -1;
    int length = request->length > 0 ? request->length : record->length;
    const char *data = request->data;
    int n = data ? length : 0;
    while (n > 0 && data[n - 1] == ' ')
        n--;
    int lines = static_cast<int>(wrap->lines.size());
    if (n == 0 && k >= lines && (k > lines || wrap->lines.back() == 0))
        return 0;
    sm_screen_event(SM_EVENT_TEXT_SAVED, length, field_flags(record), k, request->data);

    // Lines missing up to k are made with line breaks at the end of the text.
    while (static_cast<int>(wrap->lines.size()) < k) {
        int before = static_cast<int>(wrap->lines.size());
        if (ww_insert_text(record, text_length(wrap), "\n", 1) != 1 ||
            static_cast<int>(wrap->lines.size()) <= before)
            return -1;
    }

    // The line's characters (with the blank or break that ended it) make way for the text; a
    // line break that ended the line is kept after it, so paragraphs stay apart.
    int offset = line_starts(record, k);
    int old = wrap->lines[static_cast<size_t>(k - 1)];
    char put[kScrollMaxLength + 2];
    std::memcpy(put, data, static_cast<size_t>(n));
    if (old > 0 && offset > 0) {
        // A blank that starts the line after a word filling the line before separates the two
        // words; it stays, or the put text would join that word.
        char first = 0, before = 0;
        ww_text_read(record, offset, &first, 1);
        ww_text_read(record, offset - 1, &before, 1);
        if (first == ' ' && is_word_char(before)) {
            offset++;
            old--;
        }
    }
    if (old > 0) {
        char last = ' ';
        ww_text_read(record, offset + old - 1, &last, 1);
        if (last == '\n' || last == '\r')
            put[n++] = last;
        if (ww_delete_text(record, offset, old) != old)
            return -1;
    }
    if (n > 0 && ww_insert_text(record, offset, put, n) != n)
        return -1;
    // The put text's last word would otherwise join the word that follows it, and the line
    // could break inside or before the put text: a blank keeps them apart.
    bool separated = n > 0 && needs_separator(wrap, put, n, offset + n);
    if (separated && ww_insert_text(record, offset + n, " ", 1) != 1)
        return -1;

    // The text's first word may have joined a word that ends the line before (a line filled
    // to its end): a blank keeps them apart.
    if (n > 0 && k > 1 && line_starts(record, k) < offset) {
        char before = ' ';
        ww_text_read(record, offset - 1, &before, 1);
        if (is_word_char(before) && is_word_char(put[0])) {
            if (ww_insert_text(record, offset, " ", 1) != 1)
                return -1;
            offset++;
        }
    }
    // Then, until nothing changes: the text's first word may have gone back onto the line
    // before (blanks in front push it down to line k); text that flowed onto line k + 1 is cut
    // (the put text keeps what fits on line k); and a text shorter than the line gets blanks
    // after it until the following text moves down to line k + 1. Each blank can undo an
    // earlier step (blanks after a short text let it go back up), hence the loop; the blanks
    // are bounded by the line width on either side.
    int end = offset + n;
    int blanks = 0, filler = 0;
    for (;;) {
        if (k > 1 && line_starts(record, k) > offset && blanks <= record->length) {
            if (ww_insert_text(record, offset, " ", 1) != 1)
                return -1;
            offset++;
            end++;
            blanks++;
            continue;
        }
        int next = line_starts(record, k + 1);
        if (static_cast<int>(wrap->lines.size()) > k && next < end && next > offset) {
            // The separating blank goes with the cut: the cut text ends at a break already.
            int cut = end - next + (separated ? 1 : 0);
            if (ww_delete_text(record, next, cut) != cut)
                return -1;
            end = next;
            separated = false;
            continue;
        }
        int following = end + (separated ? 1 : 0) + filler;
        if (following < text_length(wrap) && next > following && filler <= record->length) {
            if (ww_insert_text(record, following, " ", 1) != 1)
                return -1;
            filler++;
            continue;
        }
        break;
    }
    // A single word filling line k to its end needs no blank after it (the line cuts it at
    // the width anyway); the blank would only start line k + 1.
    if (separated && filler == 0 && static_cast<int>(wrap->lines.size()) > k && line_starts(record, k + 1) == end &&
        std::none_of(put, put + n, [](char c) { return c == ' ' || c == '\t'; })) {
        if (ww_delete_text(record, end, 1) != 1)
            return -1;
    }
    if (blanks > 0)
        announce(wrap, offset - blanks, offset - blanks, blanks);
    return 0;
}

int insert_lines(WrapRecord *wrap, ScrollRequest *request)
{
    ScrollStoreRecord *record = wrap->scroll;
    int k = request->occurrence;
    if (k < 1)
        return -1;
    sm_screen_event(SM_EVENT_TEXT_SAVED, record->length, field_flags(record), k, nullptr);
    int inserted = 0;
    for (; inserted < request->number; inserted++) {
        int offset = k <= static_cast<int>(wrap->lines.size()) ? ww_line_offset(record, k) : text_length(wrap);
        if (ww_insert_text(record, offset, "\n", 1) != 1)
            break;
        // A line break that pushes text past the maximum is taken back.
        if (record->maximum > 0 && used_lines(wrap) > record->maximum) {
            ww_delete_text(record, offset, 1);
            break;
        }
    }
    return inserted;
}

int delete_lines(WrapRecord *wrap, ScrollRequest *request)
{
    ScrollStoreRecord *record = wrap->scroll;
    int k = request->occurrence;
    if (k < 1)
        return -1;
    int deleted = 0;
    for (; deleted < request->number; deleted++) {
        if (k > static_cast<int>(wrap->lines.size()))
            break;
        int count = wrap->lines[static_cast<size_t>(k - 1)];
        if (count <= 0 || ww_delete_text(record, ww_line_offset(record, k), count) != count)
            break;
    }
    return deleted;
}

void free_wrap(WrapRecord *wrap)
{
    ScrollStoreRecord *record = wrap->scroll;
    int length = text_length(wrap);
    sm_screen_event(SM_EVENT_TEXT_SAVED, length, field_flags(record), 0, nullptr);
    announce(wrap, 0, length, 0);
    TextRequest request{wrap->text_handle, nullptr, 0, 0};
    wrap->text_store(TEXT_FREE, &request);
    record->store = nullptr;
    record->store_private = nullptr;
    delete wrap;
}

} // namespace

int ww_store_init(ScrollStoreRecord *record)
{
    if (!record || record->length < 1 || record->length > kScrollMaxLength)
        return -1;
    SmTextStoreFunc text_store = choose_text_store(record);
    TextRequest request{nullptr, nullptr, record->length, record->maximum > 0 ? record->maximum : INT_MAX};
    if (text_store(TEXT_CREATE, &request) != 0)
        return -1;
    auto *wrap = new (std::nothrow) WrapRecord{};
    if (!wrap) {
        text_store(TEXT_FREE, &request);
        sm_fqui_msg(SM_MALLOC, nullptr);
        return -1;
    }
    wrap->text_store = text_store;
    wrap->text_handle = request.handle;
    wrap->scroll = record;
    wrap->lines.assign(1, 0);
    if (!record->ring)
        record->ring = record;
    record->store = ww_line_store;
    record->store_private = wrap;
    record->count = record->element_count;
    ww_wrap_all(wrap);
    return 0;
}

extern "C" int ww_line_store(ScrollRequest *request, int operation)
{
    auto *wrap = request ? static_cast<WrapRecord *>(request->private_data) : nullptr;
    if (!wrap)
        return -1;
    switch (operation) {
    case SCROLL_GET:
        return get_line(wrap, request);
    case SCROLL_PUT:
        return put_line(wrap, request);
    case SCROLL_INSERT:
        return insert_lines(wrap, request);
    case SCROLL_DELETE:
        return delete_lines(wrap, request);
    case SCROLL_SETCOUNT:
        return request->number;
    case SCROLL_FREE:
        free_wrap(wrap);
        request->private_data = nullptr;
        return 0;
    default:
        return -1;
    }
}

int ww_clear(ScrollStoreRecord *record)
{
    WrapRecord *wrap = ww_record(record);
    if (!wrap)
        return -1;
    int length = text_length(wrap);
    sm_screen_event(SM_EVENT_TEXT_SAVED, length, field_flags(record), 0, nullptr);
    announce(wrap, 0, length, 0);
    TextRequest request{wrap->text_handle, nullptr, 0, 0};
    wrap->text_store(TEXT_FREE, &request);
    request = TextRequest{nullptr, nullptr, record->length, record->maximum > 0 ? record->maximum : INT_MAX};
    if (wrap->text_store(TEXT_CREATE, &request) != 0) {
        // Without a text the array cannot show lines any more.
        wrap->text_handle = nullptr;
        return -1;
    }
    wrap->text_handle = request.handle;
    ww_wrap_all(wrap);
    return 0;
}

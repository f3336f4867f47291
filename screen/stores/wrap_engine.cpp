// Word wrap engine: laying out lines, wrapping and re-wrapping, offsets and positions, edits.
//
// The text lives in the text store; the word-wrap record keeps only how many characters each
// line takes. Invariant: the counts add up to the text length, whatever edit ran last, because
// every edit first changes the text and adds its change of length to the count of a line it
// touched; re-wrapping then moves characters between neighbouring lines until a line lays out
// to the count it already has (from there on nothing changed). The lines that the array shows
// are handed to the screen side as they change.
#include "screen/stores/wrap_engine.h"
#include "screen/objects/manager_slots.h"
#include "screen/objects/sm_screen.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "foundation/hooks/pi_hooks.h"
#include "vnt/sm_fmtline.h"

namespace {

// The formatter's source: the text store read one character at a time.
struct TextSource {
    SmLineRequest request; // first member: the formatter hands it back to the reader
    WrapRecord *wrap;
    int position;
};

int read_store_char(SmFmtState *state)
{
    auto *source = reinterpret_cast<TextSource *>(manager_fmtline_request(state));
    char c = 0;
    TextRequest request{source->wrap->text_handle, &c, 1, source->position};
    if (source->wrap->text_store(TEXT_READ, &request) < 0 || request.count != 1)
        return 0;
    source->position++;
    // A NUL cannot be told from the end of the text; it reads as a blank.
    return c ? static_cast<unsigned char>(c) : ' ';
}

int width_of(const WrapRecord *wrap)
{
    int width = wrap->scroll->length;
    return width < 1 ? 1 : (width > kScrollMaxLength ? kScrollMaxLength : width);
}

int line_start(const WrapRecord *wrap, int line) { return wrap->lines.start(line); }

int text_length(WrapRecord *wrap)
{
    TextRequest request{wrap->text_handle, nullptr, 0, 0};
    if (wrap->text_store(TEXT_LENGTH, &request) < 0)
        return 0;
    return request.count;
}

// The line text as shown: characters, with tabs and breaks marked in visible mode.
void shown_text(const WrapRecord *wrap, const WrapLine &line, char *buffer)
{
    int width = width_of(wrap);
    std::memcpy(buffer, line.chars, static_cast<size_t>(width));
    if (wrap->flags & WRAP_VISIBLE)
        for (int col = 0; col < width; col++) {
            if (line.codes[col] == WRAP_COL_BREAK)
                buffer[col] = '<';
            else if (line.codes[col] == WRAP_COL_TAB)
                buffer[col] = '>';
        }
    int length = wrap->scroll->length;
    if (length > width)
        std::memset(buffer + width, ' ', static_cast<size_t>(length - width));
}

bool visible(const ScrollStoreRecord *record, int line)
{
    return line >= record->first_displayed && line < record->first_displayed + record->element_count;
}

// Hands line k (blanks past the last line) to the element showing it.
void show_line(WrapRecord *wrap, int k, bool modify)
{
    ScrollStoreRecord *record = wrap->scroll;
    if (!record->view || !record->view->show_line || !visible(record, k))
        return;
    char text[kScrollMaxLength + 1];
    ww_line_text(record, k, text);
    record->view->show_line(record, k, text, modify ? 1 : 0);
}

// After the lines changed: the last used line and the count follow the number of lines.
void settle(WrapRecord *wrap, int last_used)
{
    ScrollStoreRecord *record = wrap->scroll;
    if (last_used > record->maximum && record->maximum > 0)
        last_used = record->maximum;
    if (last_used < 0)
        last_used = 0;
    record->last_used = last_used;
    record->flags |= SCROLL_LAST_USED_VALID;
    int wanted = last_used > record->element_count ? last_used : record->element_count;
    if (wanted != record->count && record->store)
        sm_sync_set_count(record, wanted);
}

// Whether the text ends on a laid-out line. A text that ends filling its line's last column
// goes on to an empty line after it, when the array may hold one: that line is where the cursor
// stands after the last character (typing goes on there), as after a line broken inside a word.
bool text_ends_on(const WrapRecord *wrap, const WrapLine &laid, int line)
{
    if (!laid.ended)
        return false;
    if (laid.taken == 0 || laid.end_column < width_of(wrap))
        return true;
    int maximum = wrap->scroll->maximum;
    return maximum > 0 && line >= maximum;
}

void announce(WrapRecord *wrap, int start, int end, int inserted)
{
    if (sm_scroll_hidden(wrap->scroll))
        return;
    auto *widget = static_cast<SmWidget *>(wrap->scroll->widget);
    WrapRangeAnnouncement what{widget ? widget->first : nullptr, start, end, inserted};
    pi_control(PI_CTL_WRAP_RANGE_CHANGED, 0, &what);
}

// The line holding offset: lines are passed while the offset is at least their count, never
// past the last line. *start gets the line's offset.
int line_of_offset(const WrapRecord *wrap, int offset, int *start) { return wrap->lines.line_of(offset, start); }

} // namespace

void WrapLines::know(size_t count) const
{
    count = std::min(count, counts_.size() + 1);
    if (starts_.size() < counts_.size() + 1)
        starts_.resize(counts_.size() + 1);
    if (known_ == 0) {
        starts_[0] = 0;
        known_ = 1;
    }
    for (; known_ < count; known_++)
        starts_[known_] = starts_[known_ - 1] + counts_[known_ - 1];
}

int WrapLines::start(int line) const
{
    const size_t i = line < 1 ? 0 : std::min(static_cast<size_t>(line - 1), counts_.size());
    know(i + 1);
    return starts_[i];
}

int WrapLines::line_of(int offset, int *start) const
{
    // Line l is passed while the next one begins at or before the offset: the answer is the
    // last line beginning there. The starts are summed only as far as the offset needs.
    const size_t last = counts_.size();
    if (last == 0) {
        if (start)
            *start = 0;
        return 1;
    }
    know(1);
    while (known_ <= last && starts_[known_ - 1] <= offset)
        know(known_ + 1);
    // starts_[0..known_) holds every start at or before the offset among lines 1..last.
    const size_t searched = std::min(known_, last);
    const auto past = std::upper_bound(starts_.begin(), starts_.begin() + static_cast<std::ptrdiff_t>(searched), offset);
    const size_t line = static_cast<size_t>(past - starts_.begin()); // >= 1: starts_[0] is 0
    if (start)
        *start = starts_[line - 1];
    return static_cast<int>(line);
}

void WrapLines::replace(size_t first, size_t last, const std::vector<int> &with)
{
    if (last - first == with.size()) {
        std::copy(with.begin(), with.end(), counts_.begin() + static_cast<std::ptrdiff_t>(first));
    } else {
        counts_.erase(counts_.begin() + static_cast<std::ptrdiff_t>(first),
                      counts_.begin() + static_cast<std::ptrdiff_t>(last));
        counts_.insert(counts_.begin() + static_cast<std::ptrdiff_t>(first), with.begin(), with.end());
    }
    changed(first);
}

WrapRecord *ww_record(const ScrollStoreRecord *record)
{
    if (!record || record->store != ww_line_store)
        return nullptr;
    return static_cast<WrapRecord *>(record->store_private);
}

void ww_layout(WrapRecord *wrap, int offset, WrapLine *line)
{
    int width = width_of(wrap);
    std::memset(line, 0, sizeof *line);
    unsigned int attrs[kScrollMaxLength + 1];
    TextSource source{};
    source.wrap = wrap;
    source.position = offset;
    SmLineRequest &request = source.request;
    request.read = read_store_char;
    request.chars = line->chars;
    request.attrs = attrs;
    request.counts = line->counts;
    request.cell_flags = line->codes;
    request.column = 0;
    request.width = width;
    request.attr_mask = 0xff;
    request.flags = SM_FMT_TABS | SM_FMT_NL_ENDS | SM_FMT_CR_ENDS;
    int result = manager_format_line(&request);
    line->taken = source.position - offset - request.remaining;
    if (line->taken < 0)
        line->taken = 0;
    line->ended = result == SM_FMT_DONE;
    int col = request.column < 0 ? 0 : (request.column > width ? width : request.column);
    line->end_column = col;
    if (line->ended && col < width) {
        line->codes[col] = WRAP_COL_TEXT_END;
        for (int c = col + 1; c < width; c++)
            line->codes[c] = WRAP_COL_PAST_END;
    } else {
        for (int c = col; c < width; c++)
            line->codes[c] = WRAP_COL_NONE;
    }
}

void ww_wrap_all(WrapRecord *wrap)
{
    wrap->lines.assign(1, 0);
    int offset = 0;
    WrapLine line;
    for (size_t k = 0;; k++) {
        ww_layout(wrap, offset, &line);
        if (k == wrap->lines.size())
            wrap->lines.push_back(0);
        wrap->lines.set(k, line.taken);
        offset += line.taken;
        // A line that takes nothing before the end would never end the walk.
        if (text_ends_on(wrap, line, static_cast<int>(k) + 1) || line.taken == 0)
            break;
    }
    int count = static_cast<int>(wrap->lines.size());
    if (count > 1 && wrap->lines.back() == 0)
        count--;
    else if (count == 1 && wrap->lines[0] == 0)
        count = 0;
    settle(wrap, count);
    ScrollStoreRecord *record = wrap->scroll;
    for (int k = record->first_displayed; k < record->first_displayed + record->element_count; k++)
        show_line(wrap, k, false);
}

void ww_rewrap(WrapRecord *wrap, int k, int through)
{
    WrapLines &lines = wrap->lines;
    if (lines.empty())
        lines.push_back(0);
    int last = static_cast<int>(lines.size());
    if (k > last)
        k = last;
    if (k < 1)
        k = 1;
    const int first = k > 1 ? k - 1 : 1;
    // The counts partition the edited text; after the last line the edit touched (k, through),
    // each old line break is still where the layout would put one. The walk lays lines out
    // until a new line ends where such an old line ends: from there on the old lines stand as
    // they are, whatever their numbers now. Matching by position, not by line number, keeps an
    // edit that adds or removes a line from walking to the end of the text.
    const int settled_from = k > through ? k : through;
    std::vector<int> fresh;
    int offset = line_start(wrap, first);
    size_t next_old = static_cast<size_t>(first - 1); // the first old line not yet passed
    int old_end = offset;                               // where the old lines passed end
    bool ended = false;
    WrapLine laid;
    for (;;) {
        ww_layout(wrap, offset, &laid);
        fresh.push_back(laid.taken);
        offset += laid.taken;
        const int line = first + static_cast<int>(fresh.size()) - 1;
        if (text_ends_on(wrap, laid, line) || laid.taken == 0) {
            ended = true;
            break;
        }
        while (next_old < lines.size() && old_end < offset)
            old_end += lines[next_old++];
        // next_old < size: an old line follows, so the text goes on after the match.
        if (old_end == offset && static_cast<int>(next_old) >= settled_from && next_old < lines.size())
            break;
    }
    const size_t kept_from = ended ? lines.size() : next_old;
    const int before = static_cast<int>(lines.size());
    const size_t begin = static_cast<size_t>(first - 1);
    lines.replace(begin, kept_from, fresh);
    const int now = static_cast<int>(lines.size());
    // The lines laid out again are shown; when the number of lines changed, so are the lines
    // after them (they moved), and those past the new end are blanked. Only shown lines cost.
    const int changed_to = now != before ? (now > before ? now : before) : first + static_cast<int>(fresh.size()) - 1;
    ScrollStoreRecord *record = wrap->scroll;
    const int shown_from = first > record->first_displayed ? first : record->first_displayed;
    const int shown_to = record->first_displayed + record->element_count - 1;
    for (int line = shown_from; line <= changed_to && line <= shown_to; line++)
        show_line(wrap, line, true);
    if (ended || now != before)
        settle(wrap, now > 1 && lines.back() == 0 ? now - 1 : (now == 1 && lines[0] == 0 ? 0 : now));
}

int ww_line_offset(const ScrollStoreRecord *record, int line)
{
    const WrapRecord *wrap = ww_record(record);
    return wrap ? line_start(wrap, line) : -1;
}

int ww_line_count(const ScrollStoreRecord *record)
{
    const WrapRecord *wrap = ww_record(record);
    return wrap ? static_cast<int>(wrap->lines.size()) : 0;
}

int ww_text_length(const ScrollStoreRecord *record)
{
    WrapRecord *wrap = ww_record(record);
    return wrap ? text_length(wrap) : 0;
}

int ww_text_read(ScrollStoreRecord *record, int offset, char *data, int count)
{
    WrapRecord *wrap = ww_record(record);
    if (!wrap || !data || count <= 0)
        return 0;
    TextRequest request{wrap->text_handle, data, count, offset};
    if (wrap->text_store(TEXT_READ, &request) < 0)
        return 0;
    return request.count;
}

int ww_offset_to_line(ScrollStoreRecord *record, int offset, int *line_out)
{
    WrapRecord *wrap = ww_record(record);
    if (!wrap)
        return -1;
    if (offset < 0)
        offset = 0;
    int start = 0;
    int line = line_of_offset(wrap, offset, &start);
    WrapLine laid;
    ww_layout(wrap, start, &laid);
    int within = offset - start;
    int width = width_of(wrap);
    int col = 0, consumed = 0;
    while (col < width) {
        unsigned char code = laid.codes[col];
        if (code == WRAP_COL_TEXT_END || code == WRAP_COL_PAST_END)
            break;
        if (code & WRAP_COL_CHAR) {
            if (consumed == within)
                break;
            if (consumed + laid.counts[col] > within) {
                // Inside a column of several characters: the column before.
                col = col > 0 ? col - 1 : 0;
                break;
            }
            consumed += laid.counts[col];
        }
        col++;
    }
    if (col >= width) {
        // Past the last cell of a full line: the blank that the line took after its last word.
        // It has no cell; its place is where the next line starts.
        if (consumed == within && within < laid.taken && line < static_cast<int>(wrap->lines.size())) {
            line++;
            col = 0;
        } else {
            col = width - 1;
        }
    }
    if (line_out)
        *line_out = line;
    return col;
}

int ww_text_offset(ScrollStoreRecord *record, int line, int column)
{
    WrapRecord *wrap = ww_record(record);
    int width = wrap ? width_of(wrap) : 0;
    if (!wrap || line < 1 || line > static_cast<int>(wrap->lines.size()) || column < 0 || column >= width)
        return -1;
    int start = line_start(wrap, line);
    WrapLine laid;
    ww_layout(wrap, start, &laid);
    unsigned char code = laid.codes[column];
    if (code == WRAP_COL_NONE || code == WRAP_COL_PAST_END)
        return -1;
    int offset = start;
    for (int col = 0; col < column; col++)
        offset += laid.counts[col];
    return offset;
}

bool ww_col_enterable(ScrollStoreRecord *record, int line, int column)
{
    return ww_text_offset(record, line, column) >= 0;
}

int ww_last_col_at(ScrollStoreRecord *record, int line, int column)
{
    WrapRecord *wrap = ww_record(record);
    if (!wrap || line < 1 || line > static_cast<int>(wrap->lines.size()))
        return -1;
    int width = width_of(wrap);
    if (column >= width)
        column = width - 1;
    WrapLine laid;
    ww_layout(wrap, line_start(wrap, line), &laid);
    for (int col = column; col >= 0; col--)
        if ((laid.codes[col] & WRAP_COL_CHAR) || laid.codes[col] == WRAP_COL_TEXT_END)
            return col;
    return -1;
}

void ww_line_text(ScrollStoreRecord *record, int line, char *buffer)
{
    WrapRecord *wrap = ww_record(record);
    if (!wrap || !buffer)
        return;
    if (line < 1 || line > static_cast<int>(wrap->lines.size())) {
        std::memset(buffer, ' ', static_cast<size_t>(record->length));
        return;
    }
    WrapLine laid;
    ww_layout(wrap, line_start(wrap, line), &laid);
    shown_text(wrap, laid, buffer);
}

int ww_insert_text(ScrollStoreRecord *record, int offset, const char *data, int count)
{
    WrapRecord *wrap = ww_record(record);
    if (!wrap || !data || count < 0)
        return -1;
    int length = text_length(wrap);
    if (offset < 0 || offset > length)
        offset = length;
    if (count == 0)
        return 0;
    TextRequest request{wrap->text_handle, const_cast<char *>(data), count, offset};
    if (wrap->text_store(TEXT_INSERT, &request) < 0)
        return -1;
    int done = request.count;
    if (done > 0) {
        announce(wrap, offset, offset, done);
        int line = line_of_offset(wrap, offset, nullptr);
        wrap->lines.add(static_cast<size_t>(line - 1), done);
        ww_rewrap(wrap, line);
    }
    return done;
}

int ww_delete_text(ScrollStoreRecord *record, int offset, int count)
{
    WrapRecord *wrap = ww_record(record);
    if (!wrap || offset < 0 || count < 0)
        return -1;
    if (count == 0)
        return 0;
    TextRequest request{wrap->text_handle, nullptr, count, offset};
    if (wrap->text_store(TEXT_DELETE, &request) < 0)
        return -1;
    int done = request.count;
    if (done <= 0)
        return 0;
    announce(wrap, offset, offset + done, 0);
    int start = 0;
    int first = line_of_offset(wrap, offset, &start);
    // Take the deleted characters off the lines that held them, from the first line on; every
    // line that lost characters is laid out again.
    int within = offset - start;
    int left = done;
    int last = first;
    for (size_t j = static_cast<size_t>(first - 1); j < wrap->lines.size() && left > 0; j++) {
        int available = wrap->lines[j] - within;
        int take = available < left ? available : left;
        if (take > 0) {
            wrap->lines.add(j, -take);
            left -= take;
            last = static_cast<int>(j) + 1;
        }
        within = 0;
    }
    ww_rewrap(wrap, first, last);
    return done;
}

int ww_write_text(ScrollStoreRecord *record, const char *data, int count)
{
    WrapRecord *wrap = ww_record(record);
    if (!wrap || count < 0)
        return -1;
    int length = text_length(wrap);
    TextRequest request{wrap->text_handle, nullptr, length, 0};
    if (length > 0 && wrap->text_store(TEXT_DELETE, &request) < 0)
        return -1;
    int done = 0;
    if (count > 0 && data) {
        TextRequest insert{wrap->text_handle, const_cast<char *>(data), count, 0};
        if (wrap->text_store(TEXT_INSERT, &insert) < 0)
            return -1;
        done = insert.count;
    }
    announce(wrap, 0, length, done);
    ww_wrap_all(wrap);
    return done;
}

void ww_set_visible(ScrollStoreRecord *record, bool visible)
{
    WrapRecord *wrap = ww_record(record);
    if (!wrap)
        return;
    if (visible)
        wrap->flags |= WRAP_VISIBLE;
    else
        wrap->flags &= ~WRAP_VISIBLE;
    ww_wrap_all(wrap);
}

// The status line on the window system (see pi_status.h).
//
// A snapshot keeps what the driver was last told; comparing the screen manager's line with it
// gives the range to send, so an unchanged line sends nothing and a changed character sends one
// position. The snapshot is only replaced where it differs, and only after its buffers could be
// grown: when memory runs out the holder forgets its snapshot and range, and the next change
// sends the whole line again.
//
// The readout texts come from stored attributes, which a damaged or hand-edited screen may give
// any size; they are formatted bounded by the record's buffer.
#include "present/menus/pi_status.h"

#include "manager/messages/status_line.h"
#include "present/objects/pi_array.h"
#include "present/objects/pi_form.h"
#include "present/objects/pi_graph.h"
#include "present/objects/pi_grid.h"
#include "present/core/pi_screens.h"
#include "present/sync/pi_sync.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/pi_flags.h"
#include "vnt/sm_memory.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kColumns = SM_STATLINE_SIZE - 1; // the line's last byte is its terminator
constexpr std::uint32_t kBlankAttribute = 7;

// Stored presentation attributes of the readout.
constexpr int kAttrStartColumn = 15;
constexpr int kAttrStartRow = 16;
constexpr int kAttrEndRow = 37;
constexpr int kAttrEndColumn = 38;

// Makes room for length characters plus a terminator, and for runs runs. Each new buffer is
// allocated before the old one is freed, so a false return leaves the line's text, attributes and
// runs readable as they were. Capacity never shrinks.
bool grow(PiStatusLine *line, int length, int runs)
{
    if (length > line->capacity) {
        auto *text = static_cast<char *>(sm_fmalloc(static_cast<std::size_t>(length) + 1));
        auto *attributes = static_cast<std::uint32_t *>(sm_fmalloc(sizeof(std::uint32_t) * static_cast<std::size_t>(length)));
        if (!text || !attributes) {
            sm_ffree(text);
            sm_ffree(attributes);
            return false;
        }
        // The old contents must move along because qi_status_snapshot compares them with the new
        // line after growing. On a fresh record the length is 0 and the old pointers are null, so
        // nothing is copied.
        if (line->length > 0) {
            std::memcpy(text, line->text, static_cast<std::size_t>(line->length));
            std::memcpy(attributes, line->attributes, sizeof(std::uint32_t) * static_cast<std::size_t>(line->length));
        }
        sm_ffree(line->text);
        sm_ffree(line->attributes);
        line->text = text;
        line->attributes = attributes;
        line->capacity = length;
    }
    if (runs > line->run_capacity) {
        auto *grown = static_cast<PiStatusRun *>(sm_fmalloc(sizeof(PiStatusRun) * static_cast<std::size_t>(runs)));
        if (!grown)
            return false;
        // Old runs are not carried over: needing more runs than fit means that the attributes
        // changed, so the snapshot goes on to rebuild_runs.
        sm_ffree(line->runs);
        line->runs = grown;
        line->run_capacity = runs;
    }
    return true;
}

// Groups neighbouring positions of equal attribute: attributes 7 7 4 give a run at 0 of length 2
// and a run at 2 of length 1. There is no bounds check here; grow must already have made room for
// the run count of the new line.
void rebuild_runs(PiStatusLine *line)
{
    line->run_count = 0;
    for (int i = 0; i < line->length; i++) {
        if (i > 0 && line->attributes[i] == line->attributes[i - 1]) {
            line->runs[line->run_count - 1].length++;
            continue;
        }
        line->runs[line->run_count++] = PiStatusRun{i, 1, line->attributes[i]};
    }
}

void zero(PiStatusRange *range)
{
    range->first = 0;
    range->pending = 0;
}

// Finds the form's range and, with make, creates it on first use. Null means no form, no record
// yet, or no memory.
PiStatusRange *form_range(void *form, bool make)
{
    auto *pi_form = static_cast<PiForm *>(form);
    if (!pi_form)
        return nullptr;
    if (!pi_form->status_record && make) {
        auto *range = static_cast<PiStatusRange *>(sm_zalloc(sizeof(PiStatusRange)));
        if (!range)
            return nullptr;
        // The form owns the range and, through it, the snapshot. The snapshot goes first because
        // the range holds the pointer to it, and clearing status_record keeps a later lookup from
        // finding freed memory.
        pi_form_part_free_register(PI_FORM_PART_STATUS, [](PiForm *owner) {
            auto *kept = static_cast<PiStatusRange *>(owner->status_record);
            if (!kept)
                return;
            pi_status_line_free(kept->line);
            sm_ffree(kept);
            owner->status_record = nullptr;
        });
        pi_form->status_record = range;
    }
    return static_cast<PiStatusRange *>(pi_form->status_record);
}

// A stored attribute read as a number; false when absent or not a finite number.
bool stored_number(void *object, int attribute, double *value)
{
    const char *text = pi_flag_get(obj_head(object)->ext, attribute, nullptr);
    if (!text)
        return false;
    // std::from_chars accepts neither leading spaces nor a plus sign, so both are stepped over by
    // hand.
    while (*text == ' ')
        text++;
    if (*text == '+')
        text++;
    double parsed = 0;
    const char *end = text + std::strlen(text);
    auto [rest, error] = std::from_chars(text, end, parsed);
    // Text after the number is ignored, so "12abc" reads as 12. from_chars also accepts "inf" and
    // "nan", which the finite test turns away; value is left untouched on every failure.
    if (error != std::errc() || rest == text || !std::isfinite(parsed))
        return false;
    *value = parsed;
    return true;
}

double number_or(void *object, int attribute, int fallback)
{
    double value = fallback;
    return stored_number(object, attribute, &value) ? value : fallback;
}

// For x 5, y 3, width 10 and height 1 the text is " (5.00,3.00) 10x 1 ". Text too long for the
// buffer is cut and still terminated.
void write_size(PiStatusReadout *readout, double x, double y, int width, int height)
{
    std::snprintf(readout->text, sizeof readout->text, " (%.2f,%.2f) %2dx%2d ", x, y, width, height);
}

void write_corners(PiStatusReadout *readout, double x, double y, double x2, double y2)
{
    std::snprintf(readout->text, sizeof readout->text, " (%.2f,%.2f) (%.2f,%.2f) ", x, y, x2, y2);
}

// Counts from the first element's row to the last one's, both included: rows 4 to 8 give 5.
// Without elements the answer is 0.
int rows_spanned(const SmWidget *widget)
{
    if (!widget->first || widget->element_count == 0)
        return 0;
    const SmElement *last = widget_last_element(widget);
    return last->row - widget->first->row + 1;
}

} // namespace

// Brings the snapshot up to the screen manager's line and reports the changed range; a count of 0
// means nothing differs. The result is -1 when the buffers cannot grow, with the old snapshot
// contents still in place.
int qi_status_snapshot(PiStatusLine *line, int *first, int *count)
{
    *first = 0;
    *count = 0;
    const char *source = sm_statline_line();
    const unsigned int *source_attributes = sm_statline_attrs();
    const unsigned char *table = sm_xlate_get(1);

    char text[kColumns];
    std::uint32_t attributes[kColumns];
    int length = 0;
    int runs = 0;
    for (int i = 0; i < kColumns; i++) {
        const unsigned char c = static_cast<unsigned char>(source[i]);
        // Characters are translated before the comparison, so the snapshot holds them in
        // translated form.
        text[i] = static_cast<char>(table ? table[c] : c);
        attributes[i] = source_attributes[i];
        // Trailing spaces in the blank attribute are trimmed from the length, while a space in
        // another attribute counts as visible. "Hi" followed only by blanks has length 2.
        if (!(c == ' ' && attributes[i] == kBlankAttribute))
            length = i + 1;
    }
    for (int i = 0; i < length; i++)
        if (i == 0 || attributes[i] != attributes[i - 1])
            runs++;
    // At least one position is requested so that the buffers exist even for an empty line.
    if (!grow(line, std::max(length, 1), std::max(runs, 1)))
        return -1;

    const int old_length = line->length;
    const int span = std::max(old_length, length);
    // A position beyond either line's end counts as changed. The length tests come first and keep
    // the comparison from reading past the old snapshot.
    auto differs = [&](int i) {
        return i >= old_length || i >= length || line->text[i] != text[i] || line->attributes[i] != attributes[i];
    };
    int changed_first = 0;
    while (changed_first < span && !differs(changed_first))
        changed_first++;
    if (changed_first == span)
        return 0; // nothing changed
    int changed = 0;
    if (length == old_length) {
        int last = span - 1;
        while (last > changed_first && !differs(last))
            last--;
        changed = last - changed_first + 1;
    } else {
        // With unequal lengths the longer line's last position always differs, so the range runs
        // to its end without a backward search.
        changed = span - changed_first;
    }

    // Copying stops at the new length. When "Saved" becomes "Save" in the same attributes, the
    // range is position 4 with count 1, nothing is copied, and only the length and terminator
    // change.
    const int copy_end = std::min(length, changed_first + changed);
    for (int i = changed_first; i < copy_end; i++) {
        line->text[i] = text[i];
        line->attributes[i] = attributes[i];
    }
    line->length = length;
    line->text[length] = '\0';
    rebuild_runs(line);
    *first = changed_first;
    *count = changed;
    return 0;
}

void pi_status_line_free(PiStatusLine *line)
{
    if (!line)
        return;
    sm_ffree(line->text);
    sm_ffree(line->attributes);
    sm_ffree(line->runs);
    sm_ffree(line);
}

// Adds the latest changes to those still pending. On failure the snapshot is dropped together with
// the range, so the next update compares against an empty line.
int pi_status_range_update(PiStatusRange *range)
{
    if (!range)
        return -1;
    if (!range->line) {
        range->line = static_cast<PiStatusLine *>(sm_zalloc(sizeof(PiStatusLine)));
        if (!range->line) {
            zero(range);
            return -1;
        }
    }
    int first = 0, count = 0;
    if (qi_status_snapshot(range->line, &first, &count) != 0) {
        zero(range);
        pi_status_line_free(range->line);
        range->line = nullptr;
        return -1;
    }
    // An unchanged line leaves an earlier pending range as it is.
    if (count <= 0)
        return 0;
    if (range->pending <= 0) {
        range->first = first;
        range->pending = count;
        return 0;
    }
    // The two ranges become one that covers both and whatever lies between. Pending columns 3 to 4
    // and a change at column 10 give first 3 and pending 8.
    const int low = std::min(range->first, first);
    const int high = std::max(range->first + range->pending, first + count);
    range->first = low;
    range->pending = high - low;
    return 0;
}

PiStatusRange *pi_form_status(void *form) { return form_range(form, false); }

// Chooses between the current form's line and the frame's; a nonzero argument always means the
// frame. The result is 0 even when memory runs out.
int pi_status_changed(long argument)
{
    PiGlobals *globals = pi_globals();
    if (argument == 0 && (globals->options->flags & PI_OPT_FORM_STATUS_LINE)) {
        // A screen without a form shows nothing of its own: the frame's line takes the text.
        if (PiForm *form = pi_screen_form(pi_current_screen())) {
            // Registration comes before the snapshot is touched. If it fails, the snapshot still
            // holds the old line, so a later update finds this change too.
            if (pi_reg_add(form, PI_REG_STATUS) != 0)
                return 0;
            if (PiStatusRange *range = form_range(form, true))
                pi_status_range_update(range);
            return 0;
        }
    }
    pi_status_range_update(&globals->present->status);
    return 0;
}

// Writes position and size, or two corners, into the record's text. Stored attributes take
// precedence over the record's own coordinates, which serve as fallbacks. With a null object or
// another kind of object the text stays as it was.
int pi_status_readout(PiStatusReadout *readout)
{
    if (!readout)
        return -1;
    void *object = readout->object;
    if (!object)
        return 0;
    const double x = number_or(object, kAttrStartColumn, readout->first_column);
    const double y = number_or(object, kAttrStartRow, readout->first_row);
    switch (obj_kind(object)) {
    case SM_OBJ_WIDGET: {
        auto *widget = static_cast<SmWidget *>(object);
        const int size = pi_widget_array(widget) ? widget->length : rows_spanned(widget);
        write_size(readout, x, y, size, widget->element_count);
        return 0;
    }
    case SM_OBJ_LABEL:
        write_size(readout, x, y, static_cast<SmLabel *>(object)->length, 1);
        return 0;
    case SM_OBJ_AREA: {
        auto *area = static_cast<SmArea *>(object);
        const double x2 = number_or(object, kAttrEndColumn, readout->last_column);
        const double y2 = number_or(object, kAttrEndRow, readout->last_row);
        switch (qi_graph_style(area)) {
        case PI_GRAPH_HLINE:
        case PI_GRAPH_LAYOUT:
            // The start row is used for both corners, so a stored end row has no effect here;
            // vertical lines treat the end column likewise.
            write_corners(readout, x, y, x2, y);
            return 0;
        case PI_GRAPH_VLINE:
            write_corners(readout, x, y, x, y2);
            return 0;
        case PI_GRAPH_GRID:
            if (PiGraph *grid = pi_graph_of(area))
                write_size(readout, x, y, pi_grid_shown_columns(grid), pi_grid_visible_rows(grid));
            else
                write_size(readout, x, y, area->last_col - area->first_col + 1, area->last_row - area->first_row + 1);
            return 0;
        default:
            write_corners(readout, x, y, x2, y2);
            return 0;
        }
    }
    default:
        return 0;
    }
}

int qi_status_run_count(const PiStatusLine *line) { return line ? line->run_count : -1; }

int qi_status_run(const PiStatusLine *line, PiStatusRun *run, int n)
{
    if (!line || !run || n < 0 || n >= line->run_count)
        return -1;
    *run = line->runs[n];
    return 0;
}

int qi_status_length(const PiStatusLine *line) { return line ? line->length : -1; }

// Copies at most n characters and adds no terminator, so the caller must use the returned count. A
// negative n copies nothing.
int qi_status_text(const PiStatusLine *line, char *buffer, int n)
{
    if (!line || !buffer || !line->text)
        return -1;
    const int copied = std::clamp(std::min(line->length, n), 0, line->length);
    std::memcpy(buffer, line->text, static_cast<std::size_t>(copied));
    return copied;
}

void pi_status_steps_install() { pi_sync_steps().form_status = pi_form_status; }

// Empties the step only while it still points to this module's function, so another installed step
// survives. Snapshots are not freed here.
void pi_status_reset()
{
    if (pi_sync_steps().form_status == pi_form_status)
        pi_sync_steps().form_status = nullptr;
}

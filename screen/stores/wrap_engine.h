// Word wrap: the lines of a word-wrapped array computed from one text in a text store.
//
// A word-wrapped array keeps, in place of an ordinary scrolling store, the line store of this
// module: occurrence k of the array is line k of the text wrapped at the element width. The
// word-wrap record keeps the text store and the number of text characters each line holds;
// the lines partition the text in order, so line k starts at the sum of the counts before it.
// Every edit changes the text first and then re-wraps from the edited line until the lines
// agree again. The line formatter decides where words break; this module relies only on its
// per-column codes, consumed counts and end-of-text result. The formatter is not re-entrant,
// and neither is this module.
#pragma once

#include <vector>

#include "screen/stores/scroll_store.h"
#include "vnt/pi_changes.h"
#include "vnt/sm_scroll.h"

// Column codes of a laid-out line (besides the formatter's cell bits 0x80, 0x40 and 0x20)
constexpr unsigned char WRAP_COL_NONE = 0;       // no character (tab continuation, wrap fill)
constexpr unsigned char WRAP_COL_TEXT_END = 14;  // the end of the text
constexpr unsigned char WRAP_COL_PAST_END = 15;  // past the end of the text
constexpr unsigned char WRAP_COL_CHAR = 0x80;
constexpr unsigned char WRAP_COL_TAB = 0xC0;
constexpr unsigned char WRAP_COL_BREAK = 0xA0;

// Record flag: show tabs (">") and line breaks ("<")
constexpr int WRAP_VISIBLE = 0x1;

// Presentation request announcing a replaced range of the text: the contract's one record,
// naming the array's first element.
using WrapRangeAnnouncement = PiWrapChange;

// The characters of each line, and where the lines begin: the starts are summed once and kept
// until a line before them changes, so that finding a line near the last edit costs no walk
// from the first line (writing a long text a line at a time stays linear).
class WrapLines {
public:
    using const_iterator = std::vector<int>::const_iterator;
    size_t size() const { return counts_.size(); }
    bool empty() const { return counts_.empty(); }
    int operator[](size_t i) const { return counts_[i]; }
    int back() const { return counts_.back(); }
    const_iterator begin() const { return counts_.begin(); }
    const_iterator end() const { return counts_.end(); }
    bool operator==(const WrapLines &other) const { return counts_ == other.counts_; }
    bool operator==(const std::vector<int> &counts) const { return counts_ == counts; }

    void assign(size_t n, int count)
    {
        counts_.assign(n, count);
        known_ = 0;
    }
    void push_back(int count) { counts_.push_back(count); }
    void set(size_t i, int count)
    {
        counts_[i] = count;
        changed(i);
    }
    void add(size_t i, int delta)
    {
        counts_[i] += delta;
        changed(i);
    }
    // Lines first..last - 1 (0-based) become the lines of `with`.
    void replace(size_t first, size_t last, const std::vector<int> &with);

    // Text offset where line k begins (1-based); lines past the last begin at the text's end.
    int start(int line) const;
    // The last line that begins at or before offset (never past the last line); its start.
    int line_of(int offset, int *start) const;

private:
    void changed(size_t i)
    {
        if (known_ > i + 1)
            known_ = i + 1;
    }
    // Sums the starts until `count` of them are known (at most one past the last line).
    void know(size_t count) const;
    std::vector<int> counts_;
    mutable std::vector<int> starts_; // starts_[i]: where line i + 1 begins, for i < known_
    mutable size_t known_ = 0;
};

struct WrapRecord {
    SmTextStoreFunc text_store;
    void *text_handle;
    int flags;
    WrapLines lines; // never empty (the last line may be)
    ScrollStoreRecord *scroll;
};

// One laid-out line: characters, column codes and consumed counts per column.
struct WrapLine {
    char chars[kScrollMaxLength + 1];
    unsigned char codes[kScrollMaxLength + 1];
    unsigned char counts[kScrollMaxLength + 1];
    int taken;     // text characters the line takes
    bool ended;    // the text ends on this line
    int end_column; // first column after the line's characters
};

// Attaches word wrapping to an array whose flag template carries N_WRAP: chooses and creates
// the text store, makes the word-wrap record and wraps the (empty) text. 0 or -1.
int ww_store_init(ScrollStoreRecord *record);
// The line store of the scrolling-store protocol: 3 get line, 4 put line, 5 insert lines,
// 6 delete lines, 9 answers the requested count, 10 free; others -1.
extern "C" int ww_line_store(ScrollRequest *request, int operation);

// The word-wrap record of a record, null when it has none.
WrapRecord *ww_record(const ScrollStoreRecord *record);

// Lays out the line that starts at text offset `offset`.
void ww_layout(WrapRecord *wrap, int offset, WrapLine *line);
// Wraps the whole text again.
void ww_wrap_all(WrapRecord *wrap);
// Wraps again from line k after an edit whose change of length was added to the counts of
// lines k..through: the walk covers the line before k up to `through`, and goes on until a
// line keeps its count.
void ww_rewrap(WrapRecord *wrap, int k, int through = 0);

// Text offset where line k begins (1-based); lines past the end begin at the text's end.
int ww_line_offset(const ScrollStoreRecord *record, int line);
// The line holding a text offset into *line and its column; -1 without word wrapping.
int ww_offset_to_line(ScrollStoreRecord *record, int offset, int *line);
// Text offset of a column of a line: -1 when the line does not exist or no character (and not
// the end of the text) is in the column.
int ww_text_offset(ScrollStoreRecord *record, int line, int column);
// Whether a column of a line holds a character or the end of the text.
bool ww_col_enterable(ScrollStoreRecord *record, int line, int column);
// The last column at or before `column` that holds a character or the end of the text; -1.
int ww_last_col_at(ScrollStoreRecord *record, int line, int column);
// The laid-out line (record->length characters, blanks past the end) into buffer.
void ww_line_text(ScrollStoreRecord *record, int line, char *buffer);
// Number of lines, and of the text's characters.
int ww_line_count(const ScrollStoreRecord *record);
int ww_text_length(const ScrollStoreRecord *record);
// Reads the text from an offset; the number of characters read.
int ww_text_read(ScrollStoreRecord *record, int offset, char *data, int count);

// Edits; each re-wraps and announces the range. The number of characters done, or -1.
int ww_insert_text(ScrollStoreRecord *record, int offset, const char *data, int count);
int ww_delete_text(ScrollStoreRecord *record, int offset, int count);
// Replaces the whole text.
int ww_write_text(ScrollStoreRecord *record, const char *data, int count);
// Empties the text.
int ww_clear(ScrollStoreRecord *record);
// Shows tabs and line breaks visibly (or not) and lays the lines out again.
void ww_set_visible(ScrollStoreRecord *record, bool visible);

// Editing keys (the cursor is the current screen's current element and cursor column).
struct SmElement;
struct SmScreen;
// Text offset of the cursor of the current element; -1 when it is not in a word-wrapped field
// or stands on no character position.
int ww_cursor_offset(const SmElement *element);
// Puts the cursor at a text offset, scrolling the array so that the line is shown; 0 or -1.
int ww_place_cursor(SmElement *element, int offset);
// A typed character at the cursor (overwriting, or inserting in insert mode, on tabs and line
// breaks and for tab, newline and return); the first key of the field clears it first. 1 done,
// -1 refused (no character position, or the text would need more lines than the array holds).
int ww_type_char(int c, int first_key);
// BKSP, DELE, FERA, WMODE, WTAB and WNL on a word-wrapped field; flags are the input loop's
// field-state flags (0x1 no changes, 0x4 no erasing). -1 refused, 0 not handled here, else
// handled.
int ww_key(int key, int flags);
// Deletes the text between two positions (line, column); 0 or -1.
int ww_delete_range(SmElement *element, int line1, int column1, int line2, int column2);
// The word-wrap load of an element: for the first element of a wrapped array, the lines its
// elements show are laid out into them again (others are ignored, so a reload of every element
// lays them out once).
void ww_refresh_element(SmElement *element);
// The field's flags (N_VALIDED, N_MDT) live on the first element of a wrapped array; saving
// copies them into the scroll record's flag template, which the line store reports for lines.
void ww_flags_to_record(const SmElement *element);
// Whether a line may be entered: occurrence 0 is the element's own line; with motion flag
// 0x080 only the line shown by the first element.
int ww_line_can_enter(const SmElement *element, int occurrence, int motion_flags);
// Gives every word-wrapped field of a screen read from an older format its scroll record and
// word wrapping; a field that cannot have them loses N_WRAP. 0, or -1 when one failed.
int ww_screen_upgrade(SmScreen *screen);

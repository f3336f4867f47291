// The status bar (see status_bar.h and vnt/sm_statbar.h).
//
// Panes are laid out afresh after every change: those before the message pane from the left
// edge, the message pane and those after it from the right edge, so the message pane takes the
// room between. Pane texts are laid into the message line's image and pushed to the display;
// the message pane's own text is the message line, drawn by sm_msgline.cpp in its columns.
#include "manager/messages/status_bar.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "foundation/hooks/hooks_internal.h"
#include "foundation/hooks/pi_hooks.h"
#include "manager/display/sm_display.h"
#include "manager/input/edit_modes.h"
#include "manager/messages/sm_msgline.h"
#include "manager/messages/status_line.h"
#include "vnt/sm_date.h"
#include "vnt/sm_install.h"
#include "vnt/sm_memory.h"

namespace {

// Holds one current bar and a stack of saved ones; a bar is a list of panes with exactly one
// message pane. Inserting or deleting edits the list, then sm_sb_layout computes the columns and
// the kind map, then sm_sb_redraw_all draws; drawing and lookups rely on that order because they
// read what the layout left. Texts reach the line through sm_sb_put_text, which also remembers
// them in the pane for later redraws. Time panes are kept current by a timer whose function ends
// in sm_sb_tick.
constexpr int kPiStatusBarLayout = 1027;
constexpr int kPresentationLastColumn = 255;
// The two time formats are defaults given to a pane when it is inserted; sm_sb_format replaces
// them per pane.
constexpr char kTimeFormat[] = "y%h:%0M%p";
constexpr char kElapsedFormat[] = "n%0h:%0M:%0s";
constexpr char kOverstrike[] = "OVR";
// Width of every unique pane except the message pane, whatever width the caller asks for; it is
// exactly the length of the overstrike mark.
constexpr int kUniqueWidth = 3;
// The time panes' timer in the key reader's timer list: "s" counts its interval in seconds.
constexpr char kTickTimerName[] = "s";
constexpr unsigned char kTickSeconds = 1;

// Only the last column is stored, inclusive and valid after a layout; the first follows from the
// pane before it. No text and an empty text differ: a redraw skips a pane without text.
struct Pane {
    int width = 0;
    int kind = SBS_TEXT;
    std::optional<std::string> text;
    std::optional<std::string> format;
    int last_column = 0;
    long long start_time = 0;
};

struct Bar {
    std::vector<Pane> panes;
    // Position of the pane of each kind, -1 for none. Of a kind that occurs several times the last
    // position stands here. The marks are right only after the first layout.
    int kind_map[SM_SB_KINDS];
    int last_column = 0;
    // What sm_statbar_get hands out, rebuilt by every layout.
    std::vector<SmStatusPane> view;
    // Points into view, whose entries in turn borrow the strings of the panes, so a changed text
    // or format leaves them stale until rebuild_view runs again.
    SmStatusBar record{};
};

std::unique_ptr<Bar> current;
std::vector<std::unique_ptr<Bar>> saved;
long long now_seconds() { return sm_date_clock_seconds(); }

// Kinds a bar holds at most once, which is what makes their kind_map entry a dependable way to
// find them.
bool unique_kind(int kind) { return kind == SBS_MSGLINE || (kind >= SBS_OVERLAY && kind <= SBS_SCROLL); }
bool time_kind(int kind) { return kind == SBS_SYSTEM_TIME || kind == SBS_ELAPSED_TIME; }

// The pointer goes into the pane vector, so inserting or deleting a pane invalidates it.
Pane *pane_at(int position)
{
    if (!current || position < 0 || position >= static_cast<int>(current->panes.size()))
        return nullptr;
    return &current->panes[static_cast<std::size_t>(position)];
}

// Needs a current bar and a valid position. A pane squeezed to nothing has a first column one past
// its last.
int first_column_of(int position)
{
    return position == 0 ? 0 : current->panes[static_cast<std::size_t>(position - 1)].last_column + 1;
}

void rebuild_view(Bar &bar)
{
    try {
        bar.view.resize(bar.panes.size());
    } catch (const std::bad_alloc &) {
        bar.view.clear(); // the window layer then sees no panes until the next layout
    }
    bar.record.panes = bar.view.data();
    bar.record.pane_count = static_cast<int>(bar.view.size());
    for (std::size_t i = 0; i < bar.view.size(); i++) {
        const Pane &pane = bar.panes[i];
        bar.view[i] = SmStatusPane{pane.width,
                                   pane.kind,
                                   pane.text ? pane.text->c_str() : nullptr,
                                   0,
                                   pane.format ? pane.format->c_str() : nullptr,
                                   pane.last_column,
                                   pane.start_time};
    }
    std::copy(std::begin(bar.kind_map), std::end(bar.kind_map), bar.record.kind_map);
    bar.record.last_column = bar.last_column;
}

// With 80 columns, no control installed and the message pane followed by panes of width 8 and 3,
// the last pane gets 77 to 79, the one before it 69 to 76, and the message pane 0 to 68.
void sm_sb_layout()
{
    Bar &bar = *current;
    bar.last_column = pi_control_installed() ? kPresentationLastColumn : std::max(sm_display_cols() - 1, 0);
    std::fill(std::begin(bar.kind_map), std::end(bar.kind_map), -1);
    const int count = static_cast<int>(bar.panes.size());
    int message = 0;
    for (int i = 0; i < count; i++) {
        bar.kind_map[bar.panes[static_cast<std::size_t>(i)].kind] = i;
        if (bar.panes[static_cast<std::size_t>(i)].kind == SBS_MSGLINE)
            message = i;
    }
    int left_end = -1; // the last column of the left-hand panes
    for (int i = 0; i < message; i++) {
        Pane &pane = bar.panes[static_cast<std::size_t>(i)];
        pane.last_column = std::min(left_end + pane.width, bar.last_column);
        left_end = pane.last_column;
    }
    int end = bar.last_column;
    for (int i = count - 1; i >= message; i--) {
        Pane &pane = bar.panes[static_cast<std::size_t>(i)];
        // The floor of 0 keeps the message pane on the line when the others ask for too much:
        // after a single pane of width 100 on 80 columns, end is -21, the message pane keeps
        // column 0 and the other gets 1 to 79.
        pane.last_column = std::max(end, std::max(left_end, 0));
        int width = pane.kind == SBS_MSGLINE ? 0 : pane.width;
        end = pane.last_column - width;
    }
    // Must follow the column loops, since the record passed to the control is filled from their
    // results.
    rebuild_view(bar);
    if (pi_control_installed())
        pi_control(kPiStatusBarLayout, 0, &bar.record);
}

// Called by the key reader while it waits: 0 when the second has passed, 1 when a key arrived
// after it ran. Never a key of its own.
int tick(int event)
{
    if (event == 0)
        sm_sb_tick();
    return 0;
}

// The timer is installed once for the run; looked up rather than remembered, so a list that was
// emptied meanwhile gets it again.
void ensure_timer()
{
    const FuncEntry *installed = hooks_list_find(SM_LIST_TIMER, kTickTimerName);
    if (installed && installed->function == SM_FUNC(tick))
        return;
    // Options not 0: an installer clearing its placeholders from the list leaves it in place.
    FuncEntry entry{kTickTimerName, SM_FUNC(tick), SM_LANG_C, SM_FN_NO_EDITOR, kTickSeconds, 0};
    int count = 1;
    sm_install(SM_LIST_TIMER, &entry, &count);
}

std::string elapsed_text(const Pane &pane)
{
    // A clock set back below the start time shows as zero rather than a negative time.
    long long elapsed = std::max(now_seconds() - pane.start_time, 0LL);
    SmDateTime value{};
    value.sec = static_cast<int>(elapsed % 60);
    value.min = static_cast<int>(elapsed / 60 % 60);
    value.hour = static_cast<int>(elapsed / 3600 % 24);
    // Whole days go into yday, so 90061 seconds become day 1, hour 1, minute 1, second 1.
    value.yday = static_cast<int>(elapsed / 86400);
    const char *text = sm_udtime(&value, pane.format ? pane.format->c_str() : kElapsedFormat);
    return text ? text : "";
}

// Computes the text of a time or overstrike pane and stores and draws it through sm_sb_settext;
// panes of other kinds are left alone. When memory runs out the old text stays.
void sm_sb_pane_refresh(int position)
{
    const Pane *pane = pane_at(position);
    if (!pane)
        return;
    try {
        std::string text;
        if (pane->kind == SBS_SYSTEM_TIME) {
            const char *now = sm_sdtime(pane->format ? pane->format->c_str() : kTimeFormat);
            text = now ? now : "";
        } else if (pane->kind == SBS_ELAPSED_TIME) {
            text = elapsed_text(*pane);
        } else if (pane->kind == SBS_OVERLAY) {
            text = sm_insert_mode() ? "" : kOverstrike;
        } else {
            return;
        }
        sm_sb_settext(position, text.c_str());
    } catch (const std::bad_alloc &) {
    }
}

// Runs after the layout, because the refresh at its end already draws into the pane's columns.
void sm_sb_pane_setup(int position)
{
    Pane &pane = current->panes[static_cast<std::size_t>(position)];
    if (pane.kind == SBS_SYSTEM_TIME) {
        pane.format = kTimeFormat;
        ensure_timer();
    } else if (pane.kind == SBS_ELAPSED_TIME) {
        pane.start_time = now_seconds();
        pane.format = kElapsedFormat;
        ensure_timer();
    }
    if (time_kind(pane.kind) || pane.kind == SBS_OVERLAY)
        sm_sb_pane_refresh(position);
    else if (!pane.text && pane.kind != SBS_MSGLINE)
        pane.text = std::string();
}

// Blanks the line, then draws every pane's own text again; the message pane shows its sources.
int sm_sb_redraw_all()
{
    sm_msgline_blank_columns(0, current->last_column + 1);
    sm_statline_flush(0, current->last_column + 1);
    int drawn = 0;
    for (int i = 0; i < static_cast<int>(current->panes.size()); i++) {
        Pane &pane = current->panes[static_cast<std::size_t>(i)];
        if (pane.kind == SBS_MSGLINE) {
            drawn++;
            continue;
        }
        if (pane.text) {
            // A copy, because sm_sb_put_text at column 0 assigns the pane's text and goes on
            // reading its argument, which therefore must not point into that text.
            std::string text = *pane.text;
            sm_sb_put_text(i, 0, pane.width, text.c_str());
            drawn++;
        }
    }
    sm_msgline_clear();
    return drawn;
}

// The bar comes without a layout, so the caller runs sm_sb_layout once it is current. Running out
// of memory is thrown to the caller.
std::unique_ptr<Bar> fresh_bar()
{
    auto bar = std::make_unique<Bar>();
    Pane message;
    message.width = -1;
    message.kind = SBS_MSGLINE;
    bar->panes.push_back(std::move(message));
    return bar;
}

} // namespace

int sm_statbar_create(void)
{
    if (current)
        return -1;
    try {
        current = fresh_bar();
    } catch (const std::bad_alloc &) {
        return -1;
    }
    sm_sb_layout();
    return 0;
}

void sm_statbar_destroy(void)
{
    current.reset();
    saved.clear();
}

int sm_sb_pane_id(int kind)
{
    if (!current || kind < 0 || kind >= SM_SB_KINDS)
        return -1;
    return current->kind_map[kind];
}

int sm_sb_pane_extent(int position, int *first, int *last)
{
    const Pane *pane = pane_at(position);
    if (!pane)
        return -1;
    if (first)
        *first = first_column_of(position);
    if (last)
        *last = pane->last_column;
    return 0;
}

void sm_sb_message_columns(int *first, int *end)
{
    int from = 0;
    int to = std::max(sm_display_cols(), 0);
    if (current) {
        int position = current->kind_map[SBS_MSGLINE];
        int last = 0;
        // The layout may reach column 255 while the display is narrower, so the end is cut to the
        // display: last column 255 on 80 columns gives 80.
        if (sm_sb_pane_extent(position, &from, &last) == 0)
            to = std::min(last + 1, to);
    }
    *first = std::min(from, to);
    *end = to;
}

void sm_sb_put_text(int position, int column, int length, const char *text)
{
    Pane *pane = pane_at(position);
    if (!pane || !text || column < 0 || length <= 0)
        return;
    if (pane->kind == SBS_MSGLINE) {
        sm_msg(column, length, text);
        return;
    }
    int first = first_column_of(position);
    int from = first + column;
    // In a pane of columns 72 to 79, column 2 with length 20 gives from 74 and to 80, one past the
    // pane's end.
    int to = std::min(pane->last_column + 1, from + length);
    if (from >= to)
        return;
    if (column == 0) {
        try {
            // The text is kept uncut. If the copy fails it is still drawn, but the next full
            // redraw brings back the older one.
            pane->text = text;
        } catch (const std::bad_alloc &) {
        }
    }
    // Blanking first removes what a longer earlier text left behind.
    sm_msgline_blank_columns(from, to);
    sm_msgline_put(text, from, to, sm_msgline_attribute(), 0);
    sm_statline_flush(from, to);
}

void sm_sb_tick(void)
{
    if (!current)
        return;
    for (int i = 0; i < static_cast<int>(current->panes.size()); i++) {
        int kind = current->panes[static_cast<std::size_t>(i)].kind;
        if (time_kind(kind) || kind == SBS_OVERLAY)
            sm_sb_pane_refresh(i);
    }
}

void sm_sb_overstrike_refresh(void)
{
    if (current && current->kind_map[SBS_OVERLAY] >= 0)
        sm_sb_pane_refresh(current->kind_map[SBS_OVERLAY]);
}

extern "C" {

// Answers the new pane's position, or -1 when refused. A position from 1 to count - 1 puts the
// pane before the one there; any other appends, so the pane at position 0 is never displaced.
int sm_sb_insert(int position, int kind, int width)
{
    if (!current || current->panes.size() >= SM_SB_MAX_PANES || kind < 0 || kind >= SM_SB_KINDS)
        return -1;
    if (unique_kind(kind)) {
        if (current->kind_map[kind] >= 0)
            return -1;
        width = kind == SBS_MSGLINE ? -1 : kUniqueWidth;
    } else if (width < 0) {
        // A pane of width 0 takes part in the list but has no columns.
        width = 0;
    }
    const int count = static_cast<int>(current->panes.size());
    if (position <= 0 || position >= count)
        position = count;
    try {
        Pane pane;
        pane.width = width;
        pane.kind = kind;
        current->panes.insert(current->panes.begin() + position, std::move(pane));
    } catch (const std::bad_alloc &) {
        return -1;
    }
    // The layout gives the new pane its columns before setup draws in it; the redraw then moves
    // the other panes' texts to their changed places.
    sm_sb_layout();
    sm_sb_pane_setup(position);
    sm_sb_redraw_all();
    return position;
}

// A position out of range means the last pane. The message pane is refused, which keeps one in
// every bar. Panes after the deleted one move down by one position.
int sm_sb_delete(int position)
{
    if (!current || current->panes.empty())
        return -1;
    const int count = static_cast<int>(current->panes.size());
    if (position < 0 || position >= count)
        position = count - 1;
    if (current->panes[static_cast<std::size_t>(position)].kind == SBS_MSGLINE)
        return -1;
    current->panes.erase(current->panes.begin() + position);
    sm_sb_layout();
    sm_sb_redraw_all();
    return position;
}

int sm_sb_format(int position, const char *format)
{
    Pane *pane = pane_at(position);
    if (!pane || !format)
        return -1;
    // Other kinds accept the call without storing the format.
    if (!time_kind(pane->kind))
        return 0;
    try {
        pane->format = format;
    } catch (const std::bad_alloc &) {
        return -1;
    }
    sm_sb_pane_refresh(position);
    return 0;
}

// Text set on a time or overstrike pane lasts only until its next refresh.
int sm_sb_settext(int position, const char *text)
{
    Pane *pane = pane_at(position);
    if (!pane || !text)
        return -1;
    int first = first_column_of(position);
    sm_sb_put_text(position, 0, pane->last_column - first + 1, text);
    return 0;
}

// Reads back the characters on the line, not the stored text, so the result is cut to the pane. It
// lies in the scratch buffer and is not the caller's to free.
char *sm_sb_gettext(int position)
{
    const Pane *pane = pane_at(position);
    if (!pane)
        return nullptr;
    char *copy = sm_scratch_buf();
    copy[0] = '\0';
    if (!pane->text && pane->kind != SBS_MSGLINE)
        return copy;
    // What the pane shows: its columns of the line, without the blanks after the text.
    int first = first_column_of(position);
    int end = std::min(pane->last_column + 1, sm_statline_width());
    const char *line = sm_statline_line();
    while (end > first && line[end - 1] == ' ')
        end--;
    // A pane starting past the display width makes the difference negative, which counts as an
    // empty text; the upper limit leaves room for the NUL.
    int length = std::min(std::max(end - first, 0), SM_SCRATCH_SIZE - 1);
    std::memcpy(copy, line + first, static_cast<std::size_t>(length));
    copy[length] = '\0';
    return copy;
}

int sm_sb_push(void)
{
    if (!current)
        return -1;
    try {
        // The new bar is made before the current one is moved, so failing here leaves the current
        // bar in place.
        std::unique_ptr<Bar> fresh = fresh_bar();
        saved.push_back(std::move(current));
        current = std::move(fresh);
    } catch (const std::bad_alloc &) {
        return -1;
    }
    sm_sb_layout();
    sm_sb_redraw_all();
    return 0;
}

// Drops the current bar for the last one pushed and answers the number of panes drawn, at least 1
// for the message pane; 0 means nothing was saved and nothing changed.
int sm_sb_pop(void)
{
    if (saved.empty())
        return 0;
    current = std::move(saved.back());
    saved.pop_back();
    // The saved columns may be out of date, as the display width can have changed since the push.
    sm_sb_layout();
    // The insert mode may have changed while the bar was saved; time panes catch up at the next
    // tick.
    if (int overstrike = current->kind_map[SBS_OVERLAY]; overstrike >= 0)
        sm_sb_pane_refresh(overstrike);
    return sm_sb_redraw_all();
}

const SmStatusBar *sm_statbar_get(void)
{
    if (!current)
        return nullptr;
    // Setting a pane's text does not touch the view, so it is rebuilt for each caller. The strings
    // in it hold until the next change to the panes.
    rebuild_view(*current);
    return &current->record;
}

} // extern "C"

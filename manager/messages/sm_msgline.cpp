// The message line (least form, see sm_msgline.h).
//
// The image and the shown copy are fixed arrays as wide as the widest display (255 columns),
// so laying and showing a message never allocates: a message about exhausted memory must
// still reach the user. Columns beyond the display width are never laid.
//
// The image is also the status text line of status_line.h (global parameters 514 and 515): one
// image, the one the display shows, so a status text set there is what the user sees. Its text
// is always 255 characters, blank-padded and NUL-terminated.
#include "manager/messages/sm_msgline.h"
#include "manager/messages/status_bar.h"
#include "manager/messages/status_line.h"

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/hooks/hooks_internal.h"
#include "manager/input/motion.h"
#include "manager/mouse/mouse_support.h"
#include "manager/term/term_attrs.h"
#include "foundation/messages/msg_state.h"
#include "manager/display/sm_display.h"
#include "manager/windows/window_stack.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/rules/rules.h"
#include "vnt/pi_driver.h"
#include "vnt/sm_fmtline.h"
#include "vnt/sm_install.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_options.h"

namespace {

constexpr int kMaxColumns = SM_STATLINE_SIZE - 1;
constexpr int kBlankAttribute = 7;

struct LineImage {
    char cells[SM_STATLINE_SIZE]; // the last one is always the terminator
    unsigned int attributes[SM_STATLINE_SIZE];
};

LineImage image;
LineImage shown;
bool images_ready;
// While a text is laid for the display: the range whose key labels become key regions.
bool laying_keys;
int key_labels_from;
int key_labels_end;
bool statline_redraw = true;
bool statline_text_changed;
std::string background_text;
int background_attribute = kBlankAttribute;
int query_line;
int query_column;

constexpr int kEditStatusText = 6;
constexpr int kWaitMessage = 32837;  // SM_WAIT
constexpr int kReadyMessage = 32836; // SM_READY
constexpr int kWaitAttribute = 0x8047;
int status_flag;
bool busy_flag;
bool auto_busy;
int message_attribute = kBlankAttribute;
long background_changes;

// What the line shows now, by source (0: nothing known, so the next refresh draws). The text
// and attribute are kept besides the keys so a changed status text always shows.
struct Shown {
    int source = 0;
    long key = 0;
    long sub_key = 0;
    std::string text;
    int attribute = 0;
};
Shown last_shown;
// Set when the line's text belongs to no screen any more (a message of another screen, the
// background status): a presentation layer that keeps a status line per form learns of it.
bool screen_changed;

// Key regions of the line, in descending column order; whether the mouse support has yet to
// hear of a change.
std::vector<SmStatlineKeyRegion> key_regions;
bool key_regions_changed;

const char *present(const char *text) { return text && *text ? text : nullptr; }

// The mouse support turns a click on the line into the key of the region clicked: it gets the
// regions when the line is shown after they changed. A fixed array, as showing must not
// allocate.
void hand_regions_to_mouse()
{
    SmMouseNotify notify = sm_mouse_notify_installed();
    if (!notify || !key_regions_changed)
        return;
    key_regions_changed = false;
    static SmSoftKeyColumn columns[kMaxColumns];
    int count = 0;
    for (const SmStatlineKeyRegion &region : key_regions)
        if (count < kMaxColumns)
            columns[count++] = SmSoftKeyColumn{region.column, region.key};
    SmSoftKeyList list{count, columns};
    notify(MOUSE_REQ_SOFT_KEYS, &list);
}

// The status text of a screen's current field; none for a screen open in the editor.
const char *field_status_text(SmScreen *screen)
{
    if (!screen || (screen->flags & SCR_EDITING) || !screen->current_element || !screen->current_element->widget)
        return nullptr;
    return present(edit_text_raw(screen->current_element->widget->head.ext, kEditStatusText));
}

// What the screens give the message line: the current field's status text; for a menu screen
// whose cursor is on no menu item, that of the field of the screen beneath, which opened it;
// else the current screen's own status text.
const char *screen_status_text(Shown &from)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen)
        return nullptr;
    auto identity = [](const void *p) { return static_cast<long>(reinterpret_cast<std::uintptr_t>(p)); };
    from.source = 4;
    from.key = identity(screen);
    from.sub_key = identity(screen->current_element);
    if (const char *text = field_status_text(screen))
        return text;
    const SmElement *current = screen->current_element;
    if ((screen->flags & SCR_MENU_MODE) && !(current && (current->bits[1] & B1_MENU)))
        if (const char *text = field_status_text(screen->below)) {
            from.key = identity(screen->below);
            from.sub_key = identity(screen->below->current_element);
            return text;
        }
    if (screen->flags & SCR_EDITING)
        return nullptr;
    from.source = 3;
    from.sub_key = 0;
    return present(edit_text_raw(obj_chain(screen), kEditStatusText));
}

int status_text_attribute()
{
    int attribute = sm_option(STEXTATT, SM_OPTION_QUERY);
    return attribute > 0 ? attribute : kBlankAttribute;
}

void blank(LineImage &line)
{
    std::memset(line.cells, ' ', kMaxColumns);
    line.cells[kMaxColumns] = '\0';
    for (unsigned int &attribute : line.attributes)
        attribute = kBlankAttribute;
}

void ensure_images()
{
    if (images_ready)
        return;
    blank(image);
    blank(shown);
    images_ready = true;
}

// The next shown character of a text: a character, or -1 for a "%N" line break. Advances the
// text past what it consumed; never past the terminating NUL.
int next_char(const char *&p)
{
    if (p[0] == '%' && p[1] == 'N') {
        p += 2;
        return -1;
    }
    if (p[0] == '%' && p[1] == '%') {
        p += 2;
        return '%';
    }
    return static_cast<unsigned char>(*p++);
}

int line_width()
{
    int width = sm_display_cols();
    return width < kMaxColumns ? width : kMaxColumns;
}

// The message pane's columns of the line: the first and the one after the last.
void message_columns(int &first, int &end)
{
    sm_sb_message_columns(&first, &end);
    end = std::min(end, line_width());
    first = std::min(first, end);
}

constexpr int kMessageEscapes = 1;
constexpr int kStatusTextEscapes = 2;
int render_text(const char *text, int first, int last, int attribute, int display, int level);

// Status texts (of a field or a screen) are laid with their own escape level: long ones break
// at a word.
int lay_bottom(const char *text, int attribute, int level = kMessageEscapes)
{
    message_attribute = attribute;
    sm_msgline_blank();
    int end = 0;
    if (text && *text)
        end = render_text(text, 0, line_width(), attribute, 1, level);
    sm_msgline_flush(0, line_width());
    return end;
}

// Blanks of the message line: white on the background of option SMSGBKATT.
constexpr unsigned int kBackgroundBits = 0xC700; // B_BACKATT
unsigned int blank_attribute()
{
    int option = sm_option(SMSGBKATT, SM_OPTION_QUERY);
    return (option > 0 ? static_cast<unsigned int>(option) & kBackgroundBits : 0u) | kBlankAttribute;
}

// The attribute bits a display can show: those of the video settings' attribute words and the
// bits every terminal is told of. Before any video settings were read, all of them.
unsigned int display_attribute_mask()
{
    unsigned int words = static_cast<unsigned int>(sm_term_lmask | sm_term_amask);
    return words ? words | SM_ATTR_FIXED_WORD : 0xffffffffu;
}
constexpr unsigned int kPlainAttributeBits = 0xffff;

// What a text laid without reaching its end left for a following call with a null text: the
// text itself, where the formatter stopped reading, and the attribute it had reached.
struct Continuation {
    std::string text;
    std::size_t position = 0;
    unsigned int attribute = 0;
    bool pending = false;
};
Continuation continuation;

// Lays a text into the image through the line formatter (attribute changes, key labels, tabs;
// word breaks at escape level 2). With `display` the columns count from the message pane, keep
// to it, and a click on the text is a plain click unless it lands on a key label. A null text
// goes on with what the previous text left over.
int render_text(const char *text, int first, int last, int attribute, int display, int level)
{
    ensure_images();
    int width = line_width();
    int offset = 0;
    if (first < 0)
        first = 0;
    if (display) {
        int pane_first = 0;
        message_columns(pane_first, width);
        offset = pane_first;
        first = first > width - offset ? width : first + offset;
        last = last > width - offset ? width : last + offset;
    }
    if (last > width)
        last = width;
    const bool continuing = !text;
    if (continuing && !continuation.pending)
        return first - offset;
    const unsigned int blank = blank_attribute();
    if (text && !*text) {
        sm_msgline_blank_columns(first, last);
        for (int column = std::max(first, 0); column < last; column++)
            image.attributes[column] = blank;
        return first - offset;
    }
    if (text) {
        while (text[0] == '%' && text[1] == 'B') {
            sm_bell_request();
            text += 2;
        }
    }
    if (display)
        sm_statline_key_region(first, MOUS, first, last);
    if (first >= last)
        return (first - offset) | ((continuing || *text) ? SM_MSGLINE_LEFT_OVER : 0);
    const unsigned int mask = display ? display_attribute_mask() : kPlainAttributeBits;
    unsigned int current = static_cast<unsigned int>(attribute);
    if (display && current == 0)
        current = blank;
    SmFmtText source{};
    if (continuing) {
        sm_fmtline_text_source(&source, continuation.text.c_str());
        source.position = continuation.position;
        current = continuation.attribute;
    } else {
        // Kept for a continuation; without memory there is none.
        try {
            continuation.text = text;
        } catch (const std::bad_alloc &) {
            continuation = Continuation{};
            sm_fmtline_text_source(&source, text);
        }
        if (!source.request.read)
            sm_fmtline_text_source(&source, continuation.text.c_str());
    }
    SmLineRequest &request = source.request;
    request.chars = image.cells;
    request.attrs = image.attributes;
    request.column = first;
    request.width = last;
    request.attr = current;
    request.fill_attr = display ? blank : kBlankAttribute;
    request.attr_mask = mask;
    request.flags = level | SM_FMT_TABS;
    key_labels_from = first;
    key_labels_end = last;
    laying_keys = display != 0;
    int result = sm_format_line(&request);
    laying_keys = false;
    image.cells[kMaxColumns] = '\0';
    const bool kept = source.text == continuation.text.c_str();
    continuation.pending = kept && result != SM_FMT_DONE;
    // Read back to the first character not laid: the formatter may lay other texts meanwhile,
    // so its look-ahead is not relied on.
    continuation.position = source.position - static_cast<std::size_t>(std::max(request.remaining, 0));
    continuation.attribute = request.attr;
    int reached = request.column - offset;
    if (result == SM_FMT_LINE_END)
        return reached | SM_MSGLINE_LEFT_OVER | SM_MSGLINE_HARD_BREAK;
    // A text that ended exactly at the last column has nothing left over.
    if (result == SM_FMT_MORE && (request.remaining > 0 || source.text[source.position]))
        return reached | SM_MSGLINE_LEFT_OVER;
    return reached;
}

// Shows what the refresh chose, unless the line shows it already.
void show_source(Shown chosen, const char *text, int attribute)
{
    chosen.text = text ? text : "";
    chosen.attribute = attribute;
    if (last_shown.source != 0 && chosen.source == last_shown.source && chosen.key == last_shown.key &&
        chosen.sub_key == last_shown.sub_key && chosen.text == last_shown.text &&
        chosen.attribute == last_shown.attribute) {
        screen_changed = false;
        return;
    }
    const bool status_text = chosen.source == 3 || chosen.source == 4;
    lay_bottom(chosen.text.c_str(), attribute, status_text ? kStatusTextEscapes : kMessageEscapes);
    last_shown = std::move(chosen);
    screen_changed = false;
}

// A presentation layer keeps a field's status text in its pane until told otherwise: leaving
// the field for the background status clears the pane first.
void clear_left_status_text()
{
    if (!pi_control_installed() || last_shown.source != 4)
        return;
    SmScreen *screen = sm_cur_screen;
    if (screen && field_status_text(screen))
        return;
    lay_bottom("", status_text_attribute());
}

} // namespace

extern "C" {

int sm_msgline_put(const char *text, int first, int last, int attribute, int display)
{
    return sm_statline_render(text, first, last, attribute, display);
}

int sm_statline_render(const char *text, int first, int last, int attribute, int display)
{
    return render_text(text, first, last, attribute, display, kMessageEscapes);
}

void sm_msgline_blank(void)
{
    int first = 0, end = 0;
    message_columns(first, end);
    if (first == 0 && end >= line_width()) {
        ensure_images();
        blank(image);
        return;
    }
    sm_msgline_blank_columns(first, end);
}

void sm_msgline_blank_columns(int first, int end)
{
    ensure_images();
    first = std::max(first, 0);
    end = std::min(end, kMaxColumns);
    for (int column = first; column < end; column++) {
        image.cells[column] = ' ';
        image.attributes[column] = kBlankAttribute;
    }
}

void sm_statline_flush(int first, int end)
{
    ensure_images();
    first = std::max(first, 0);
    end = std::min(end, kMaxColumns);
    if (first >= end)
        return;
    if (!pi_control_installed()) {
        // A whole flush: the callers rely on it to place the cursor parked on the line and to
        // bring back a held menu bar, which drawing the status line alone does not do.
        sm_flush();
        return;
    }
    std::memcpy(shown.cells + first, image.cells + first, static_cast<std::size_t>(end - first));
    std::copy(image.attributes + first, image.attributes + end, shown.attributes + first);
    auto status_function = reinterpret_cast<int (*)(void)>(sm_hook_function(SM_HOOK_STATUS_LINE));
    if (!status_function || status_function() == 0)
        pi_control(PI_CTL_STATUS_SET, screen_changed ? 1 : 0, nullptr);
    hand_regions_to_mouse();
}

void sm_msgline_flush(int first, int end)
{
    int pane_first = 0, pane_end = 0;
    message_columns(pane_first, pane_end);
    sm_statline_flush(std::min(pane_first + std::max(first, 0), pane_end), std::min(pane_first + end, pane_end));
}

int sm_msgline_attribute(void) { return message_attribute; }

int sm_statline_screen_changed(void) { return screen_changed ? 1 : 0; }

void sm_msgline_show(void)
{
    ensure_images();
    shown = image;
    hand_regions_to_mouse();
}

void sm_msgline_shown_blank(void)
{
    ensure_images();
    blank(shown);
}

int sm_msg(int column, int length, const char *text)
{
    int pane_first = 0, width = 0;
    message_columns(pane_first, width);
    width -= pane_first;
    if (column < 0 || column >= width || length <= 0)
        return column;
    int last = length < width - column ? column + length : width;
    int result = sm_msgline_put(text ? text : "", column, last, message_attribute, 1);
    sm_msgline_flush(column, last);
    return result;
}

int sm_msg_bottom(const char *text, int attribute)
{
    // A direct writer: whatever the sources showed is gone, so the next refresh draws.
    last_shown.source = 0;
    return lay_bottom(text, attribute);
}

void sm_msgline_reset(void)
{
    continuation = Continuation{};
    images_ready = false;
    ensure_images();
    statline_redraw = true;
    background_text.clear();
    background_attribute = kBlankAttribute;
    query_line = query_column = 0;
    status_flag = 0;
    busy_flag = auto_busy = false;
    message_attribute = kBlankAttribute;
    last_shown = Shown{};
    screen_changed = false;
    key_regions_changed = key_regions_changed || !key_regions.empty();
    key_regions.clear();
    sm_msgline_pending_reset();
}

int sm_statline_enable(int on)
{
    int previous = statline_redraw ? 1 : 0;
    statline_redraw = on != 0;
    return previous;
}

void sm_statline_refresh(void)
{
    // Nor while a message is being shown, other than in its window.
    const int message_state = msg_in_error();
    if (!statline_redraw || (message_state != 0 && !(message_state & 4)))
        return;
    // A message put there by the program wins over the background status.
    int attribute = 0;
    if (const char *pending = sm_msgline_current(&attribute)) {
        if ((sm_cur_screen ? sm_cur_screen->window_id : 0) != sm_msgline_pending_screen())
            screen_changed = true;
        show_source({6, sm_msgline_serial(), 0, {}, 0}, pending, attribute);
        return;
    }
    // A window system shows its own busy and ready states.
    const bool character_mode = !pi_control_installed();
    if ((status_flag == -1 || busy_flag) && !auto_busy && character_mode) {
        const char *wait = sm_msgfind(kWaitMessage);
        show_source({5, 0, 0, {}, 0}, wait, kWaitAttribute);
        return;
    }
    Shown from;
    if (const char *status = screen_status_text(from)) {
        show_source(std::move(from), status, status_text_attribute());
        return;
    }
    if (status_flag == 1 && !auto_busy && character_mode) {
        const char *ready = sm_msgfind(kReadyMessage);
        show_source({2, 0, 0, {}, 0}, ready, kBlankAttribute);
        return;
    }
    clear_left_status_text();
    screen_changed = true;
    show_source({1, background_changes, 0, {}, 0}, background_text.c_str(), background_attribute);
}

void sm_msgline_clear(void)
{
    last_shown.source = 0;
    sm_statline_refresh();
}

int sm_row_to_device(int row)
{
    int message_row = sm_display_rows();
    int position = sm_option(SMSGPOS, SM_OPTION_QUERY);
    if (position < 1 || position > message_row + 1)
        return row;
    if (row == message_row)
        return position - 1;
    if (row >= position - 1 && row < message_row)
        return row + 1;
    return row;
}

int sm_row_from_device(int row)
{
    int message_row = sm_display_rows();
    int position = sm_option(SMSGPOS, SM_OPTION_QUERY);
    if (position < 1 || position > message_row + 1)
        return row;
    if (row == position - 1)
        return message_row;
    if (row >= position && row <= message_row)
        return row - 1;
    return row;
}

void sm_statline_key_region(int column, int key, int first, int last)
{
    if (!sm_mouse_notify_installed() || column < first || column >= last)
        return;
    auto dropped = [&](const SmStatlineKeyRegion &r) { return r.column >= first && r.column < last; };
    // Laying a text again over the same columns changes nothing.
    if (std::count_if(key_regions.begin(), key_regions.end(), dropped) == 1) {
        auto same = std::find_if(key_regions.begin(), key_regions.end(), dropped);
        if (same->column == column && same->key == key)
            return;
    }
    key_regions_changed = true;
    std::erase_if(key_regions, dropped);
    auto at = std::find_if(key_regions.begin(), key_regions.end(),
                           [&](const SmStatlineKeyRegion &r) { return r.column < column; });
    try {
        key_regions.insert(at, {key, column});
    } catch (const std::bad_alloc &) {
        // Without memory the column stays a plain click.
    }
}

void sm_msgline_label_region(int column, int key, int end)
{
    if (!laying_keys || column < key_labels_from || column >= key_labels_end)
        return;
    end = std::min(end, key_labels_end);
    sm_statline_key_region(column, key, column, end);
    // The text after the label is a plain click again.
    if (end < key_labels_end)
        sm_statline_key_region(end, MOUS, end, end + 1);
}

int sm_statline_key_at(int column)
{
    for (const SmStatlineKeyRegion &region : key_regions)
        if (region.column <= column)
            return region.key;
    return 0;
}

void sm_setbkstat(const char *text, int attribute)
{
    // A text that cannot be copied leaves the line blank rather than showing a stale status.
    try {
        background_text = text ? std::string(text).substr(0, 255) : std::string();
    } catch (...) {
        background_text.clear();
    }
    background_attribute = attribute;
    background_changes++;
    sm_statline_refresh();
}

int sm_bkstat_attribute(void) { return background_attribute; }

void sm_setstatus(int on)
{
    status_flag = on ? -1 : 0;
    sm_statline_refresh();
    if (on)
        sm_m_flush();
}

int sm_status_flag(void) { return status_flag; }

int sm_status_flag_set(int flag)
{
    int previous = status_flag;
    status_flag = flag;
    return previous;
}

int sm_busy_flag(void) { return busy_flag ? 1 : 0; }

int sm_busy_flag_set(int on)
{
    int previous = busy_flag ? 1 : 0;
    busy_flag = on != 0;
    return previous;
}

int sm_auto_busy_set(int on)
{
    int previous = auto_busy ? 1 : 0;
    auto_busy = on != 0;
    return previous;
}

void sm_query_pos_set(int line, int column)
{
    query_line = line;
    query_column = column;
}

void sm_query_pos_get(int *line, int *column)
{
    if (line)
        *line = query_line;
    if (column)
        *column = query_column;
}

} // extern "C"

int sm_statline_width(void) { return std::max(line_width(), 0); }

const char *sm_statline_line(void)
{
    ensure_images();
    return image.cells;
}

void sm_statline_set_text(const char *text)
{
    ensure_images();
    size_t width = static_cast<size_t>(sm_statline_width());
    size_t length = text ? strnlen(text, width) : 0;
    std::memcpy(image.cells, text ? text : "", length);
    std::memset(image.cells + length, ' ', kMaxColumns - length);
    statline_text_changed = true;
    sm_statline_flush(0, sm_statline_width());
}

unsigned int *sm_statline_attrs(void)
{
    ensure_images();
    return image.attributes;
}

void sm_statline_attrs_changed(void)
{
    statline_text_changed = true;
    sm_statline_flush(0, sm_statline_width());
}

int sm_statline_take_redraw(void)
{
    int pending = statline_text_changed ? 1 : 0;
    statline_text_changed = false;
    return pending;
}

void sm_statline_reset(void)
{
    images_ready = false;
    ensure_images();
    statline_text_changed = false;
}

std::string sm_msgline_shown_text()
{
    ensure_images();
    int end = line_width();
    while (end > 0 && shown.cells[end - 1] == ' ')
        end--;
    return std::string(shown.cells, static_cast<size_t>(end));
}

int sm_msgline_shown_attr(int column)
{
    ensure_images();
    if (column < 0 || column >= line_width())
        return -1;
    return static_cast<int>(shown.attributes[column]);
}

std::vector<SmMsgLine> sm_msgline_break(const char *text, int width)
{
    if (width < 1)
        width = 1;
    std::vector<SmMsgLine> lines;
    std::string line;
    const char *p = text ? text : "";
    while (*p) {
        int c = next_char(p);
        if (c < 0) {
            lines.push_back({line, true});
            line.clear();
            continue;
        }
        if (static_cast<int>(line.size()) == width) {
            // A blank that would start the next line is the break itself.
            if (c == ' ') {
                lines.push_back({line, false});
                line.clear();
                continue;
            }
            std::string::size_type blank_at = line.rfind(' ');
            if (blank_at != std::string::npos && blank_at > 0) {
                lines.push_back({line.substr(0, blank_at), false});
                line.erase(0, blank_at + 1);
            } else {
                lines.push_back({line, false});
                line.clear();
            }
        }
        line += static_cast<char>(c);
    }
    if (!line.empty() || lines.empty())
        lines.push_back({line, false});
    return lines;
}

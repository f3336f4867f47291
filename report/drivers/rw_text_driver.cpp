// The "text" driver: a report as plain characters for line printers and text files. Items sit
// in a grid of character cells; lines end with a newline, pages with a form feed (or with blank
// lines up to the page length when the settings ask for feed lines), and the control sequences
// of the device's description file switch bold, italic and underline or select named fonts.
// It is the first driver registered, "default" without a window system, and what any unknown
// driver name falls back to.
//
// The last page of a text file does not end in a form feed: a device released with its page
// still open sends no end of page. A run that appends to such a file starts where the run before
// it stopped when the report writer carries that position over (the device starts there); else
// its first page begins after the end of the page the file leaves open (a form feed, or the
// blank lines to the page's length), so every page of the file keeps its length.
#include "report/drivers/rw_driver.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/os/os_charset.h"
#include "report/device/rw_device.h"
#include "report/device/rw_device_status.h"
#include "report/drivers/rw_text_state.h"
#include "report/geometry/rw_geometry.h"
#include "report/services/rw_services.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_os.h"

namespace {

constexpr int kDefaultColumnWidth = 144; // 10 characters an inch
constexpr int kDefaultLineHeight = 240;  // 6 lines an inch
constexpr int kDefaultPaperWidth = 11520;  // 8 inches
constexpr int kDefaultPaperHeight = 14400; // 10 inches
constexpr int kOneInch = 1000;             // thousandths of an inch
// The most blank lines or blanks one gap is filled with: what a page of 16-bit counts of cells
// holds. Only a damaged metafile played here places an item farther away.
constexpr long kMaxGap = 32767;

RwTextState *state_of(RwHandle device)
{
    RwTextState *state = nullptr;
    rw_device_info(device, RW_INFO_STATE, &state);
    return state;
}

const char *info_text(RwHandle device, int code)
{
    const char *text = nullptr;
    rw_device_info(device, code, &text);
    return text;
}

// The settings in force: the layout's when it carries this driver's, else the device's.
const RwTextSettings *settings_of(RwHandle device, const RwLayout *layout)
{
    const RwDriverSettings *settings = layout ? layout->settings : nullptr;
    if (!settings) {
        RwLayout *own = nullptr;
        rw_device_info(device, RW_INFO_LAYOUT, &own);
        settings = own ? own->settings : nullptr;
    }
    if (!settings || !settings->name || std::strcmp(settings->name, "text") != 0 ||
        settings->size < static_cast<int>(sizeof(RwTextSettings)))
        return nullptr;
    return reinterpret_cast<const RwTextSettings *>(settings);
}

int cell(const RwLayout *layout) { return layout->column_width > 0 ? layout->column_width : kDefaultColumnWidth; }
int line(const RwLayout *layout) { return layout->line_height > 0 ? layout->line_height : kDefaultLineHeight; }

// The report's words go out in the user's character set (the locale's), so that a text file
// reads right where it is opened; control sequences and box characters go as the device gives
// them. A filter function takes the runtime's own text.
int write_text(RwTextState *state, const char *text, int count)
{
    if (count <= 0 || (state->filter && *state->filter))
        return rw_text_write(state, text, count, 0);
    const std::string host = os_text_to_system(std::string(text, static_cast<std::size_t>(count)).c_str());
    return rw_text_write(state, host.c_str(), static_cast<int>(host.size()), 0);
}

int write_escape(RwTextState *state, RwHandle device, const RwTextContent *content)
{
    RwHandle escapes = 0;
    rw_device_info(device, RW_INFO_ESCAPES, &escapes);
    int length = 0;
    const char *text = rw_escape_string(escapes, content, &length);
    return rw_text_write(state, text, length, 0);
}

int write_spaces(RwTextState *state, long count)
{
    static const char kBlanks[] = "                                                                ";
    int failed = 0;
    while (count > 0 && !failed) {
        const int piece = count < 64 ? static_cast<int>(count) : 64;
        failed = rw_text_write(state, kBlanks, piece, 0);
        count -= piece;
    }
    return failed;
}

// Spaces up to the right margin when the settings ask for lines of fixed length.
int pad_line(RwTextState *state, RwHandle device, const RwLayout *layout)
{
    const RwTextSettings *settings = settings_of(device, layout);
    if (!settings || settings->fixed_length != 1)
        return 0;
    const long free = static_cast<long>(rw_layout_page_width(layout)) - std::max(layout->left, 0) -
                      std::max(layout->right, 0) - state->column;
    return write_spaces(state, std::min(free / cell(layout), kMaxGap));
}

int newline(RwTextState *state)
{
    state->column = 0;
    return rw_text_write(state, "\n", 1, 1);
}

int padded_blank_line(RwTextState *state, RwHandle device, const RwLayout *layout)
{
    int failed = write_escape(state, device, nullptr);
    failed |= pad_line(state, device, layout);
    return failed | newline(state);
}

int padded_blank_lines(RwTextState *state, RwHandle device, const RwLayout *layout, long count)
{
    int failed = 0;
    for (long i = 0; i < std::min(count, kMaxGap) && !failed; i++)
        failed = padded_blank_line(state, device, layout);
    return failed;
}

// Operation 1 -----------------------------------------------------------------------------------

// The lines after a file's last form feed when text follows it (the file's last page is left
// open), -1 when none does or the file is empty or unreadable.
long open_page_lines(const char *path)
{
    std::FILE *file = sm_fopen(path, SM_FM_RB);
    if (!file)
        return -1;
    long since_feed = 0;
    bool open = false;
    char block[8192];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
        for (std::size_t i = 0; i < got; i++) {
            if (block[i] == '\f') {
                since_feed = 0;
                open = false;
                continue;
            }
            open = true;
            if (block[i] == '\n')
                since_feed++;
        }
    }
    std::fclose(file);
    return open ? since_feed : -1;
}

void apply_defaults(RwLayout *layout)
{
    const bool height_in_lines = ((layout->unit_flags >> RW_UNITS_HEIGHT) & 3) == RW_UNIT_CELLS;
    if (!height_in_lines && layout->top < 0 && layout->bottom < 0) {
        layout->bottom = kOneInch;
        layout->unit_flags = (layout->unit_flags & ~(3 << RW_UNITS_BOTTOM)) | (RW_UNIT_INCHES << RW_UNITS_BOTTOM);
    }
    if (layout->paper_width < 0) {
        layout->paper_width = kDefaultPaperWidth;
        layout->unit_flags &= ~(3 << RW_UNITS_WIDTH);
    }
    if (layout->paper_height < 0) {
        layout->paper_height = kDefaultPaperHeight;
        layout->unit_flags &= ~(3 << RW_UNITS_HEIGHT);
    }
    if (layout->column_width < 0)
        layout->column_width = kDefaultColumnWidth;
    if (layout->line_height < 0)
        layout->line_height = kDefaultLineHeight;
}

int open_driver(RwHandle device, RwDriverSlot *slot)
{
    auto *state = static_cast<RwTextState *>(rw_alloc(sizeof(RwTextState)));
    if (!state)
        return 1;
    state->buffer_size = rw_device_info(device, RW_INFO_BUFFER_SIZE, nullptr);
    rw_device_info(device, RW_INFO_FILTER, &state->filter);
    rw_device_info(device, RW_INFO_BUFFER, &state->buffer);
    if (!state->buffer)
        state->buffer_size = 0;
    const char *init = info_text(device, RW_INFO_INIT);
    const int init_length = rw_device_info(device, RW_INFO_INIT_LENGTH, nullptr);
    const char *output = info_text(device, RW_INFO_OUTPUT);
    const char *spool = info_text(device, RW_INFO_SPOOL);
    RwTextState *parent = nullptr;
    rw_device_info(device, RW_INFO_PARENT_STATE, &parent);

    int answer = 0;
    if (state->filter && *state->filter)
        answer = rw_call_named(state->filter, RW_FILTER_OPEN, const_cast<char *>(init ? init : ""));
    bool failed = answer != 0 && answer != 1;
    // The line being written is where the device starts: where a run before this one stopped,
    // or where the device this one continues stands.
    int position = 0;
    rw_device_info(device, RW_INFO_POSITION, &position);
    state->row = position;
    state->open_page_lines = -1;
    const bool replace = rw_device_info(device, RW_INFO_REPLACE, nullptr) == 1;
    if (!failed && output && *output) {
        if (!replace && position == 0)
            state->open_page_lines = open_page_lines(output);
        state->stream = sm_fopen(output, replace ? SM_FM_W : SM_FM_A);
        if (!state->stream) {
            rw_error_file(RW_ERR_CREATE_FILE, output);
            failed = true;
        }
    } else if (!failed && spool && *spool) {
        state->stream = rw_spool_open(spool, &state->spool_file);
        failed = !state->stream;
    } else if (!failed && parent && parent->stream) {
        // Continues the stream of the device this one was opened from, and its page count.
        rw_text_flush(parent);
        state->stream = parent->stream;
        state->pages = parent->pages;
        state->parent = parent;
    } else if (!failed && !parent && answer != 1) {
        rw_error(RW_ERR_NO_DESTINATION);
        failed = true;
    }
    if (!failed && answer != 1)
        failed = !state->stream || rw_text_put(state, init, init_length) != 0;
    if (failed) {
        if (state->stream && !state->parent)
            std::fclose(state->stream);
        if (state->spool_file) {
            std::remove(state->spool_file);
            sm_ffree(state->spool_file);
        }
        sm_ffree(state);
        return 1;
    }
    if (state->buffer)
        state->buffer[0] = '\0';
    slot->state = state;
    apply_defaults(&slot->layout);
    return 0;
}

// Operation 2 -----------------------------------------------------------------------------------

int close_driver(RwHandle device, RwDriverSlot *slot)
{
    auto *state = static_cast<RwTextState *>(slot->state);
    if (!state)
        return 0;
    int failed = rw_text_flush(state);
    const char *reset = info_text(device, RW_INFO_RESET);
    const int reset_length = rw_device_info(device, RW_INFO_RESET_LENGTH, nullptr);
    const int answer = state->filter && *state->filter
                           ? rw_call_named(state->filter, RW_FILTER_CLOSE, const_cast<char *>(reset ? reset : ""))
                           : 0;
    if (answer != 0 && answer != 1)
        failed = 1;
    else if (answer != 1)
        failed |= rw_text_put(state, reset, reset_length);
    if (state->parent) {
        state->parent->pages = state->pages;
        if (state->stream && std::fflush(state->stream) != 0)
            failed = 1;
    } else if (state->stream && std::fclose(state->stream) != 0) {
        failed = 1;
    }
    if (state->spool_file && rw_spool_close(info_text(device, RW_INFO_SPOOL), &state->spool_file) != 0)
        failed = 1;
    sm_ffree(state);
    slot->state = nullptr;
    return failed;
}

// Operations 3-6 -------------------------------------------------------------------------------

int end_line(RwTextState *state, RwHandle device, const RwLayout *layout)
{
    int failed = write_escape(state, device, nullptr);
    failed |= pad_line(state, device, layout);
    int position = 0;
    rw_device_info(device, RW_INFO_POSITION, &position);
    if (layout->line_height > 0) {
        for (long n = 0; !failed && position >= state->row + layout->line_height && n < kMaxGap; n++) {
            failed = newline(state);
            state->row += layout->line_height;
        }
    }
    state->row = position;
    state->column = 0;
    return failed;
}

int end_page(RwTextState *state, RwHandle device, const RwLayout *layout)
{
    const int height = line(layout);
    int failed = padded_blank_lines(state, device, layout, std::max(layout->bottom, 0) / height);
    const RwTextSettings *settings = settings_of(device, layout);
    if (!failed && settings && settings->feed_lines != -1) {
        const long body = static_cast<long>(rw_layout_page_height(layout)) - std::max(layout->top, 0) -
                          std::max(layout->bottom, 0) - state->row;
        failed = padded_blank_lines(state, device, layout, body / height + settings->feed_lines);
    } else if (!failed) {
        failed = rw_text_write(state, "\f", 1, 1);
    }
    state->row = 0;
    state->column = 0;
    return failed;
}

// Ends the page the file was left with: as end_page would have, from the row its lines reach.
// Pages ended with feed lines are as long as this one is: the open page holds what the lines
// since the last form feed leave over whole pages.
int end_open_page(RwTextState *state, RwHandle device, const RwLayout *layout)
{
    const int height = line(layout);
    long lines = state->open_page_lines;
    const RwTextSettings *settings = settings_of(device, layout);
    if (settings && settings->feed_lines != -1) {
        const long page_lines = rw_layout_page_height(layout) / height + settings->feed_lines;
        lines = page_lines > 0 ? lines % page_lines : 0;
        if (lines == 0)
            return 0;
    }
    const long row = lines * height - std::max(layout->top, 0);
    state->row = static_cast<int>(std::clamp<long>(row, 0, kMaxGap * height));
    return end_page(state, device, layout);
}

int begin_page(RwTextState *state, RwHandle device, const RwLayout *layout)
{
    if (state->open_page_lines >= 0) {
        const int failed = end_open_page(state, device, layout);
        state->open_page_lines = -1;
        if (failed)
            return failed;
    }
    state->pages++;
    const bool landscape = layout->orientation == 1;
    const char *start = info_text(device, landscape ? RW_INFO_LANDSCAPE_START : RW_INFO_PORTRAIT_START);
    const int length = rw_device_info(device, landscape ? RW_INFO_LANDSCAPE_LENGTH : RW_INFO_PORTRAIT_LENGTH, nullptr);
    const int failed = rw_text_write(state, start, length, 0);
    state->left_columns = std::max(layout->left, 0) / cell(layout);
    padded_blank_lines(state, device, layout, std::max(layout->top, 0) / line(layout));
    return failed;
}

int write_box(RwTextState *state, RwHandle device, const RwItem *item, int kind, int length)
{
    const int index = rw_box_index(kind);
    if (index < 0)
        return 0;
    const char *box = info_text(device, RW_INFO_BOX + index);
    const int box_length = rw_device_info(device, RW_INFO_BOX_LENGTH + index, nullptr);
    const long copies = kind == 3 ? std::min<long>(std::min(item->cells, length), kMaxGap) : 1;
    int failed = 0;
    for (long i = 0; i < copies && !failed; i++)
        failed = rw_text_write(state, box, box_length, 0);
    return failed;
}

int draw_item(RwTextState *state, RwHandle device, RwItem *item)
{
    const bool text_item = (item->flags & RW_ITEM_TEXT) != 0;
    const auto *text = text_item ? static_cast<RwTextContent *>(item->content) : nullptr;
    if (text && (text->style & RW_STYLE_HIDDEN))
        return 0;
    const int unit = item->column_unit > 0 ? item->column_unit : kDefaultColumnWidth;
    int failed = write_escape(state, device, nullptr);
    int position = 0;
    rw_device_info(device, RW_INFO_POSITION, &position);
    if (item->line_unit > 0) {
        for (long n = 0; !failed && position >= state->row + item->line_unit && n < kMaxGap; n++) {
            failed = newline(state);
            state->row += item->line_unit;
        }
    }
    state->row = position;
    // The index counts the cells written on this line (after any new lines above).
    long index = state->column / unit;
    const long target = static_cast<long>(item->column) + item->offset + state->left_columns;
    for (long n = 0; !failed && index < target && n < kMaxGap; n++) {
        failed = rw_text_write(state, " ", 1, 0);
        state->column += unit;
        index++;
    }
    const long overlap = index - target;
    if (!failed && (item->flags & RW_ITEM_LINE)) {
        const auto *line_content = static_cast<const RwLineContent *>(item->content);
        if (overlap <= 0 || overlap < item->length) {
            if (overlap > 0) {
                item->offset += static_cast<int>(overlap);
                item->length -= static_cast<int>(overlap);
            }
            failed = write_box(state, device, item, line_content->kind, item->length);
            state->column += item->length * unit;
        }
    } else if (!failed && text) {
        if (overlap <= 0 || overlap < item->length) {
            const long skip = overlap > 0 ? overlap : 0;
            failed = write_escape(state, device, text);
            const int count = item->length - static_cast<int>(skip);
            if (!failed && text->text)
                failed = write_text(state, text->text + skip, count);
            state->column += count * unit;
        }
    }
    if (failed)
        return failed;
    return rw_device_progress(device, "Text");
}

int make_settings(RwSettingsRequest *request)
{
    auto *settings = static_cast<RwTextSettings *>(rw_alloc(sizeof(RwTextSettings)));
    char *name = settings ? rw_strndup("text", -1) : nullptr;
    if (!name) {
        sm_ffree(settings);
        return 1;
    }
    settings->head.size = sizeof(RwTextSettings);
    settings->head.name = name;
    settings->fixed_length = -1;
    settings->feed_lines = -1;
    request->settings = &settings->head;
    return 0;
}

int set_setting(RwSettingsItem *record)
{
    RwDriverSettings *settings = record->settings;
    if (!settings || settings->size < static_cast<int>(sizeof(RwTextSettings)))
        return 0;
    auto *own = reinterpret_cast<RwTextSettings *>(settings);
    if (record->item == RW_TEXT_FIXED_LENGTH)
        own->fixed_length = record->value;
    else if (record->item == RW_TEXT_FEED_LINES)
        own->feed_lines = record->value;
    return 0;
}

} // namespace

int rw_drv_text(RwHandle device, int op, void *record)
{
    switch (op) {
    case RW_OP_OPEN: return open_driver(device, static_cast<RwDriverSlot *>(record));
    case RW_OP_CLOSE: return close_driver(device, static_cast<RwDriverSlot *>(record));
    case RW_OP_END_LINE:
    case RW_OP_END_PAGE:
    case RW_OP_BEGIN_PAGE:
    case RW_OP_DRAW: {
        RwTextState *state = state_of(device);
        if (!state || !record)
            return 1;
        if (op == RW_OP_DRAW)
            return draw_item(state, device, static_cast<RwItem *>(record));
        const auto *layout = static_cast<const RwLayout *>(record);
        if (op == RW_OP_END_LINE)
            return end_line(state, device, layout);
        return op == RW_OP_END_PAGE ? end_page(state, device, layout) : begin_page(state, device, layout);
    }
    case RW_OP_SET_FONT: {
        auto *item = static_cast<RwItem *>(record);
        if (item && (item->flags & RW_ITEM_TEXT))
            rw_font_resolve(device, static_cast<RwTextContent *>(item->content), RW_FONTS_TEXT);
        return 0;
    }
    case RW_OP_SETTINGS_NEW: return record ? make_settings(static_cast<RwSettingsRequest *>(record)) : 0;
    case RW_OP_SETTINGS_SET: return record ? set_setting(static_cast<RwSettingsItem *>(record)) : 0;
    case RW_OP_QUERY_LAYOUT:
    case RW_OP_QUERY_READ_4096: return 1;
    default: return 0;
    }
}

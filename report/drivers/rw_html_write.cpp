// What the "html" driver writes: the formatter, the page grid (one table a page, one column a
// character cell), the cells of items with what surrounds them, the navigation bar, the page
// index, image tags and the navigation images beside the document.
//
// The grid never holds more columns in a row than the page has: a cell that would pass the last
// column is cut to it, so every row adds up to the page's width.
#include "report/drivers/rw_html_state.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "report/device/rw_device_status.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_os.h"
#include "vnt/sm_pi_props.h"
#include "vnt/sm_prop.h"

namespace {

// Size of the stack buffer that rw_html_printf formats into first. Text of up to 4095 characters
// fits together with its closing null; longer text takes the slower path through a string of its
// own.
constexpr int kHtmlBuffer = 4096;

// The order must follow the RW_HTML_ enum, because the same index picks the file name here and the
// bit in images_used.
const char *const kHtmlImageFiles[RW_HTML_IMAGES] = {
    "rwwebpgu.gif", "rwwebpui.gif", "rwwebpgd.gif", "rwwebtop.gif", "rwwebtpi.gif", "rwwebind.gif", "rwwebbck.gif",
};

// Both rw_html_printf and rw_html_put end here, so the error flag, the holding back of a page and
// the error report are handled in one place. It answers 0 on success and 1 once a write has failed
// or when there is no file.
int html_write_bytes(RwHtmlState *state, const char *bytes, std::size_t length)
{
    if (state->write_error || !state->file)
        return 1;
    if (length == 0)
        return 0;
    // Held text can't fail at this point. A write error in it shows up later, when rw_html_release
    // sends the whole page through this function with holding switched off.
    if (state->holding) {
        state->held.append(bytes, length);
        return 0;
    }
    const long written = kw_write(state->file, bytes, static_cast<long>(length));
    if (written != static_cast<long>(length)) {
        state->write_error = 1;
        // The first failed write ends the document: the user learns which file is incomplete.
        if (!state->error_shown) {
            state->error_shown = 1;
            rw_error_file(RW_ERR_CREATE_FILE, state->output.c_str());
        }
    }
    return state->write_error;
}

// Writes the tag and sets the image's bit, which rw_html_copy_images reads later to decide what to
// copy. The text goes into the ALT value unescaped, so pass fixed words as rw_html_navigation
// does, not report data.
void html_image(RwHtmlState *state, int index, const char *text)
{
    rw_html_printf(state, "<IMG ALT=\"%s\" SRC=\"%s\" BORDER=0>", text, kHtmlImageFiles[index]);
    state->images_used |= 1 << index;
}

// Whether the attribute name occurs in an item's own attributes outside quoted values, in any
// case: the item's setting then stands instead of the driver's.
bool html_attribute_given(const char *attributes, const char *name)
{
    if (!attributes)
        return false;
    const std::size_t length = std::strlen(name);
    char quote = 0;
    for (const char *at = attributes; *at; at++) {
        // Inside a quoted value just the same quote character ends it, so an apostrophe within
        // double quotes changes nothing. For example, in ALT="BORDER" WIDTH=5 the name WIDTH is
        // found but BORDER is not.
        if (quote) {
            if (*at == quote)
                quote = 0;
            continue;
        }
        if (*at == '"' || *at == '\'') {
            quote = *at;
            continue;
        }
        if (sm_nistrcmp(at, name, static_cast<int>(length)) == 0)
            return true;
    }
    return false;
}

} // namespace

const char *rw_html_image_file(int index)
{
    return index >= 0 && index < RW_HTML_IMAGES ? kHtmlImageFiles[index] : nullptr;
}

// The format is a printf format, so a literal percent sign has to be doubled, as in WIDTH=100%%.
// Text from data belongs in an argument or in rw_html_put, not in the format itself.
int rw_html_printf(RwHtmlState *state, const char *format, ...)
{
    if (state->write_error || !state->file)
        return 1;
    char buffer[kHtmlBuffer];
    va_list arguments;
    va_start(arguments, format);
    const int needed = std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    if (needed < 0)
        return state->write_error;
    // The count from vsnprintf leaves out the closing null, so a result of exactly 4096 has
    // already been cut and must take the longer path below.
    if (needed < kHtmlBuffer)
        return html_write_bytes(state, buffer, static_cast<std::size_t>(needed));
    // Escaped text can pass the buffer: formatted again at its full size rather than cut.
    std::string large(static_cast<std::size_t>(needed) + 1, '\0');
    // The first vsnprintf used up the argument list, so it has to be started again before the
    // second pass reads it.
    va_start(arguments, format);
    std::vsnprintf(large.data(), large.size(), format, arguments);
    va_end(arguments);
    return html_write_bytes(state, large.data(), static_cast<std::size_t>(needed));
}

// Nothing here interprets percent signs, so a link containing %20 goes out unchanged. It also
// suits text too long for the formatter's stack buffer, such as a whole row of cells.
int rw_html_put(RwHtmlState *state, const std::string &text)
{
    return html_write_bytes(state, text.data(), text.size());
}

std::string rw_html_attr(const char *value)
{
    if (!value || !*value)
        return std::string();
    return sm_html_escape(nullptr, value, static_cast<int>(std::strlen(value)), 0);
}

// An empty text counts as unset, so callers need one null test before falling back to their
// default. A null item is accepted too.
const char *rw_html_web(const RwItem *item, int code)
{
    const char *text = item ? rw_webdata_find(item->webdata, code) : nullptr;
    return text && *text ? text : nullptr;
}

// The grid -----------------------------------------------------------------------------------------

void rw_html_table_start(RwHtmlState *state)
{
    // The first row holds one plain cell for every column of the page. It gives the table its full
    // number of columns, which the COLSPAN values of later rows then count against.
    rw_html_printf(state, "<TABLE CELLSPACING=0 CELLPADDING=0>\n<TR>\n");
    std::string cells;
    for (int i = 0; i < state->columns; i++) {
        if (i > 0 && i % 10 == 0)
            cells += '\n';
        cells += "<TD>&nbsp;</TD>";
    }
    rw_html_put(state, cells);
    rw_html_printf(state, "</TR><TR>\n");
    // The sizing row is closed by now and a first real row is open; that one is counted.
    // state->row is left alone here.
    state->table_rows = 1;
    state->column = 0;
}

void rw_html_table_end(RwHtmlState *state)
{
    rw_html_printf(state, "</TR></TABLE>\n");
    state->table_rows = 0;
    state->column = 0;
}

void rw_html_advance(RwHtmlState *state, int y)
{
    // Finds the row from the vertical position and the top margin. With y 500, a row height of 240
    // and 2 top rows, the target is 2 + 2 + 1 = 5. The grid moves forward only: a position at or
    // above the current row keeps writing in that row.
    const int target = y / state->row_height + state->top_rows + 1;
    if (state->row >= target)
        return;
    rw_html_printf(state, "\n");
    for (int row = state->row; row < target; row++) {
        // Fills what is left of the row being closed so that it reaches the page's width. The rows
        // skipped after it start at column 0 and so get one filler cell across the whole page.
        if (state->column < state->columns)
            rw_html_printf(state, "<TD COLSPAN=%d>&nbsp;</TD>", state->columns - state->column);
        rw_html_printf(state, "</TR><TR>");
        state->table_rows++;
        state->column = 0;
    }
    rw_html_printf(state, "\n");
    state->row = target;
}

void rw_html_script(RwHtmlState *state, const RwCellStack *lines)
{
    if (!lines)
        return;
    rw_html_printf(state, "<SCRIPT>\n");
    // The lines go out in stack order and unescaped, since they are script. A cell without text
    // still gives an empty line.
    for (const RwCellStack *cell = lines; cell; cell = cell->next) {
        const char *line = static_cast<const char *>(rw_cell_ptr(cell));
        rw_html_printf(state, "%s\n", line ? line : "");
    }
    rw_html_printf(state, "</SCRIPT>\n");
}

bool rw_html_cell_open(RwHtmlState *state, const RwItem *item, int y)
{
    // Item positions and sizes are divided by 100 to get cells. An x of 1200 with 3 margin columns
    // gives column 15, and a width of 2000 gives a span of 20.
    int column = item->x / 100 + state->left_columns;
    int span = item->width / 100;
    const int row_span = item->height / 100;
    if (column >= state->columns)
        return false;
    // This must come before the switch below: moving to a new row sets state->column back to 0,
    // and the right-aligned cases measure from that column.
    rw_html_advance(state, y);

    int alignment = item->alignment;
    const char *anchor = rw_html_web(item, PR_HORIZ_ANCHOR);
    // The item's own alignment wins; the horizontal anchor is consulted just when the alignment is
    // 0.
    if (alignment == 0 && anchor && std::atoi(anchor) == 1)
        alignment = RW_ALIGN_CENTRE;
    const char *align = nullptr;
    switch (alignment) {
    case RW_ALIGN_FLOW_RIGHT:
        align = "right";
        span = (item->x + item->width) / 100 - state->column;
        // The cell starts at the current column and needs room for the text plus its offset. With
        // a span of 20, a length of 18 and an offset of 4, the 2 spare cells are too few and the
        // span becomes 22. With an offset of 1 they suffice, and the span becomes 21.
        if (span - item->length < item->offset)
            span = item->length + item->offset;
        else if (item->offset > 0)
            span += item->offset;
        column = state->column;
        break;
    case RW_ALIGN_CENTRE: align = "center"; break;
    case RW_ALIGN_RIGHT:
        align = "right";
        span = (item->x + item->width) / 100 - state->column;
        column = state->column;
        break;
    default:
        // The offset moves the cell to the right and a short text narrows it. A span of 20 with an
        // offset of 3 and a length of 8 becomes 8 cells starting 3 columns further on, which
        // leaves the rest of the row free for later items.
        column += item->offset;
        if (item->length < span)
            span = item->length;
        break;
    }
    const char *vertical = rw_html_web(item, PR_VERTICAL_ANCHOR);
    // A missing anchor counts as 1, which asks for neither top nor bottom; a text item then sits
    // on the baseline and other items get no VALIGN.
    const int vertical_anchor = vertical ? std::atoi(vertical) : 1;
    const char *valign = vertical_anchor == 0   ? "top"
                         : vertical_anchor == 2 ? "bottom"
                         : (item->flags & RW_ITEM_TEXT) ? "baseline"
                                                         : nullptr;

    if (state->column < column) {
        rw_html_printf(state, "<TD COLSPAN=%d>&nbsp;</TD>", column - state->column);
    } else {
        // The row is already past the wanted column, so the cell starts later but keeps its right
        // edge. If column 10 with a span of 8 is wanted and the row stands at 13, the span becomes
        // 5 and still ends at 18.
        span += column - state->column;
        column = state->column;
    }
    if (span < 1)
        span = 1;
    // Cuts the cell at the page's last column: on an 80-column page, a span of 8 from column 75
    // becomes 5.
    if (column + span > state->columns)
        span = state->columns - column > 0 ? state->columns - column : 1;
    rw_html_printf(state, "<TD NOWRAP");
    if (span > 1)
        rw_html_printf(state, " COLSPAN=%d", span);
    if (row_span > 1)
        rw_html_printf(state, " ROWSPAN=%d", row_span);
    if (align)
        rw_html_printf(state, " ALIGN=%s", align);
    if (valign)
        rw_html_printf(state, " VALIGN=%s", valign);
    rw_html_printf(state, ">");
    state->column = column + span;

    rw_html_script(state, rw_webdata_strings(item->webdata));
    // The closing texts are stacked in the order their openings are written: the cell, then the
    // link, then the suffix markup. rw_html_cell_end takes them from the back, so the suffix comes
    // out first and the cell's end tag last.
    state->closers.push_back("</TD>");
    const char *image_map = rw_html_web(item, PR_IMAGE_MAP);
    // An image map address takes the place of an ordinary link when both are set.
    // rw_html_image_tag relies on the same value to add ISMAP.
    const char *target = image_map ? image_map : rw_html_web(item, PR_LINK);
    if (target) {
        rw_html_put(state, "<A HREF=\"" + rw_html_attr(target) + "\"");
        if (const char *over = rw_html_web(item, PR_ON_MOUSE_OVER))
            rw_html_put(state, " onMouseOver=\"" + rw_html_attr(over) + "\"");
        if (const char *click = rw_html_web(item, PR_ON_CLICK))
            rw_html_put(state, " onClick=\"" + rw_html_attr(click) + "\"");
        if (const char *attributes = rw_html_web(item, PR_LINK_ATTRIBUTES))
            rw_html_printf(state, " %s", attributes);
        rw_html_printf(state, ">");
        state->closers.push_back("</A>");
    }
    if (const char *prefix = rw_html_web(item, PR_PREFIX_MARKUP))
        rw_html_printf(state, "%s", prefix);
    if (const char *suffix = rw_html_web(item, PR_SUFFIX_MARKUP))
        state->closers.push_back(suffix);
    return true;
}

// Call this after a cell was opened successfully. It empties the stack, so the next cell starts
// with no closers left over.
void rw_html_cell_end(RwHtmlState *state)
{
    while (!state->closers.empty()) {
        rw_html_put(state, state->closers.back());
        state->closers.pop_back();
    }
    rw_html_printf(state, "\n");
}

// Navigation and index -------------------------------------------------------------------------------

void rw_html_hold_page(RwHtmlState *state)
{
    // A page still held from before goes out first with its "next" link unchanged, because the
    // start of another page proves that the link has a target.
    rw_html_release(state, false);
    state->holding = true;
}

int rw_html_release(RwHtmlState *state, bool to_index)
{
    // Holding must be off before the write below, or html_write_bytes would append the page to the
    // held text again instead of writing it.
    state->holding = false;
    std::string held;
    held.swap(state->held);
    if (to_index && state->next_link != std::string::npos && state->next_link < held.size()) {
        // Replaces the link's target up to its closing quote, so a page number of any length
        // works: "#ROPAGE4" and "#ROPAGE12" both become "#ROINDEX".
        const std::size_t end = held.find('"', state->next_link);
        if (end != std::string::npos)
            held.replace(state->next_link, end - state->next_link, "#ROINDEX");
    }
    // The offset belongs to the text just taken out and would point at the wrong place in the next
    // page.
    state->next_link = std::string::npos;
    return held.empty() ? state->write_error : html_write_bytes(state, held.data(), held.size());
}

// Page 1 has nothing before it, so "Previous" and "Top" are shown there as inactive images without
// links. Other pages link both.
void rw_html_navigation(RwHtmlState *state, int page)
{
    rw_html_printf(state, "<H3><A NAME=\"ROPAGE%d\"><HR>", page);
    rw_html_printf(state, "<TABLE WIDTH=100%%><TR><TD>\n");
    if (page == 1) {
        html_image(state, RW_HTML_PREVIOUS_INACTIVE, "Previous");
    } else {
        rw_html_printf(state, "<A HREF=\"#ROPAGE%d\">", page - 1);
        html_image(state, RW_HTML_PREVIOUS, "Previous");
        rw_html_printf(state, "</A>\n");
    }
    rw_html_printf(state, "<A HREF=\"");
    // The offset has to be taken between these two writes, when the held text ends right after the
    // opening quote. rw_html_release finds the target to replace from it.
    if (state->holding)
        state->next_link = state->held.size();
    rw_html_printf(state, "#ROPAGE%d\">", page + 1);
    html_image(state, RW_HTML_NEXT, "Next");
    rw_html_printf(state, "</A>\n");
    if (page == 1) {
        html_image(state, RW_HTML_TOP_INACTIVE, "Top");
    } else {
        rw_html_printf(state, "<A HREF=\"#ROPAGE1\">");
        html_image(state, RW_HTML_TOP, "Top");
        rw_html_printf(state, "</A>\n");
    }
    rw_html_printf(state, "<A HREF=\"#ROINDEX\">");
    html_image(state, RW_HTML_INDEX, "Index");
    rw_html_printf(state, "</A></TD>\n");
    rw_html_printf(state, "</TR></TABLE><HR></A></H3>\n");
}

void rw_html_page_index(RwHtmlState *state)
{
    rw_html_printf(state, "<A NAME=\"ROINDEX\"></A><HR><P>\n");
    rw_html_printf(state, "<TABLE BORDER=0 WIDTH=100%%><TR><TD>\n");
    rw_html_printf(state, "<H3><TABLE BORDER=1>\n");
    // The heading cell spans every row of page links. With 23 pages it spans 23 / 10 + 1 = 3 rows,
    // matching the new rows begun after pages 10 and 20.
    rw_html_printf(state, "<TR><TD VALIGN=center ROWSPAN=%d>Page Index</TD>\n", state->pages / 10 + 1);
    for (int page = 1; page <= state->pages; page++) {
        rw_html_printf(state, "<TD CENTER><A HREF=\"#ROPAGE%d\">%d</A></TD>\n", page, page);
        if (page % 10 == 0)
            rw_html_printf(state, "</TR>\n<TR>");
    }
    rw_html_printf(state, "</TR></TABLE></H3>\n");
    rw_html_printf(state, "</TD></TR></TABLE></A><HR>\n");
    // Adds one line break for each row of a page below the index, with a newline in the source
    // after every 15.
    std::string breaks;
    for (int i = 0; i < state->rows; i++) {
        if (i > 0 && i % 15 == 0)
            breaks += '\n';
        breaks += "<BR>";
    }
    rw_html_put(state, breaks);
}

// Images -------------------------------------------------------------------------------------------

void rw_html_image_tag(RwHtmlState *state, const RwItem *item, int y, const char *file, int width, int height)
{
    // When the cell wasn't opened nothing has been written and no closers are waiting, so the tag
    // and rw_html_cell_end are both skipped.
    if (!rw_html_cell_open(state, item, y))
        return;
    const char *attributes = rw_html_web(item, PR_ATTRIBUTES);
    const char *image_map = rw_html_web(item, PR_IMAGE_MAP);
    rw_html_put(state, "<IMG SRC=\"" + rw_html_attr(file) + "\"" + (image_map ? " ISMAP" : ""));
    // Each default from here on is left out if the item's own attributes name it, since those are
    // appended at the end and the tag would otherwise carry the attribute twice.
    if (height != 0 && !html_attribute_given(attributes, "HEIGHT"))
        rw_html_printf(state, " %s=%d", "HEIGHT", height);
    if (width != 0 && !html_attribute_given(attributes, "WIDTH"))
        rw_html_printf(state, " %s=%d", "WIDTH", width);
    if (!html_attribute_given(attributes, "BORDER"))
        rw_html_printf(state, " %s=%s", "BORDER", "0");
    const char *vertical = rw_html_web(item, PR_VERTICAL_ANCHOR);
    const int vertical_anchor = vertical ? std::atoi(vertical) : 1;
    if ((vertical_anchor == 0 || vertical_anchor == 2) && !html_attribute_given(attributes, "ALIGN"))
        rw_html_printf(state, " %s=\"%s\"", "ALIGN", vertical_anchor == 0 ? "top" : "bottom");
    const char *label = rw_html_web(item, PR_LABEL);
    if (label && !html_attribute_given(attributes, "ALT"))
        rw_html_put(state, " ALT=\"" + rw_html_attr(label) + "\"");
    if (attributes)
        rw_html_printf(state, " %s", attributes);
    rw_html_printf(state, ">");
    rw_html_cell_end(state);
}

void rw_html_copy_images(const RwHtmlState *state)
{
    for (int index = RW_HTML_IMAGES - 1; index >= 0; index--) {
        if (!(state->images_used & (1 << index)))
            continue;
        // With an empty folder this is the bare file name, which places the image in the current
        // folder.
        const std::string target = state->folder + kHtmlImageFiles[index];
        if (sm_file_exists(target.c_str()))
            continue;
        KFILE *from = kw_open_by_kind(kHtmlImageFiles[index], -1, 0);
        // An image that can't be found or opened is passed over, and the remaining ones are still
        // copied.
        if (!from)
            continue;
        if (KFILE *to = kw_disk_open(target.c_str(), KF_WRITE | KF_CREATE)) {
            const int failed = kw_copy_file(from, to);
            kw_close(to, 0);
            // Half an image is worse than none: the browser then shows its ALT text.
            if (failed)
                std::remove(target.c_str());
        }
        kw_close(from, 0);
    }
}

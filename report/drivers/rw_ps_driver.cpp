// The "postscript" driver: report pages as a PostScript document for printers and ghostscript.
// The procedures go out once, with the header, on the first page; each report page is a saved
// context with the margins translated in; each text item is one line calling a placement
// procedure, each line item a path stroked at the end of the page, each picture inline grey
// samples, each chart the body of an EPS file made from its dump.
//
// The page a device leaves open is shown by close, which then writes the trailer: a document
// has "%%Pages: (atend)" in its header and the count in its trailer. A device opened from
// another continues its stream and page numbering; only the device that opened the stream
// writes the trailer.
#include "report/drivers/rw_driver.h"

#include <cstring>
#include <string>

#include "report/device/rw_device.h"
#include "report/device/rw_device_status.h"
#include "report/drivers/rw_ps_state.h"
#include "report/geometry/rw_geometry.h"
#include "report/pictures/rw_pictures.h"
#include "vnt/sm_date.h"
#include "vnt/sm_libs.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_os.h"

namespace {

constexpr int kQuarterInch = 250; // thousandths of an inch
// The page height used until a page's layout brings a paper height of its own. Vertical positions
// are subtracted from the height, since PostScript counts upwards from the bottom.
constexpr int kLetterHeight = 792; // points
constexpr std::uint32_t kStyleQueued = RW_STYLE_QUEUED;
constexpr std::uint32_t kStyleHidden = RW_STYLE_HIDDEN;

// Stays null when the device hands back no state; rw_drv_postscript tests for that before it runs
// a page operation.
RwPsState *ps_state_of(RwHandle device)
{
    RwPsState *state = nullptr;
    rw_device_info(device, RW_INFO_STATE, &state);
    return state;
}

const char *ps_info_text(RwHandle device, int code)
{
    const char *text = nullptr;
    rw_device_info(device, code, &text);
    return text;
}

// Answers 0 or 1 rather than a count, so that callers can collect several writes with "failed |="
// and go on.
int ps_put(RwPsState *state, const std::string &text)
{
    return std::fwrite(text.data(), 1, text.size(), state->stream) == text.size() ? 0 : 1;
}

// For the device's start and reset sequences, which come with a length and may hold null bytes. A
// missing or empty sequence counts as written.
int ps_put_bytes(RwPsState *state, const char *bytes, int length)
{
    if (!bytes || length <= 0)
        return 0;
    return std::fwrite(bytes, 1, static_cast<std::size_t>(length), state->stream) == static_cast<std::size_t>(length) ? 0 : 1;
}

// Operation 1 -----------------------------------------------------------------------------------

int rw_ps_open(RwHandle device, RwDriverSlot *slot)
{
    // The zeroed memory matters: a page count of 0 makes the first page write the document's
    // header, and a null parent marks the device that owns its stream.
    auto *state = static_cast<RwPsState *>(sm_zalloc(sizeof(RwPsState)));
    if (!state)
        return 1;
    const char *output = ps_info_text(device, RW_INFO_OUTPUT);
    const char *spool = ps_info_text(device, RW_INFO_SPOOL);
    RwPsState *parent = nullptr;
    rw_device_info(device, RW_INFO_PARENT_STATE, &parent);
    // The target is chosen in a fixed order: a named output file, a named spool, the parent's
    // stream, then the default spool. A device with an output or spool of its own therefore starts
    // a separate document even if it has a parent.
    if (output && *output) {
        state->stream = sm_fopen(output, rw_device_info(device, RW_INFO_REPLACE, nullptr) == 1 ? SM_FM_W : SM_FM_A);
        if (!state->stream)
            rw_error_file(RW_ERR_CREATE_FILE, output);
    } else if (spool && *spool) {
        state->stream = rw_spool_open(spool, &state->spool_file);
    } else if (parent && parent->stream) {
        std::fflush(parent->stream);
        state->stream = parent->stream;
        // The counts are copied, not shared. This device goes on numbering from the parent's last
        // page, and rw_ps_close copies the results back.
        state->pages = parent->pages;
        state->page_open = parent->page_open;
        state->media_width = parent->media_width;
        state->media_height = parent->media_height;
        state->parent = parent;
    } else {
        state->stream = rw_spool_open(nullptr, &state->spool_file);
    }
    // Without a stream the open fails and the slot is left empty, which a later close accepts as
    // nothing to do.
    if (!state->stream) {
        sm_ffree(state);
        slot->state = nullptr;
        return 1;
    }
    RwLayout *layout = &slot->layout;
    std::int32_t *margins[4] = {&layout->left, &layout->right, &layout->top, &layout->bottom};
    const int shifts[4] = {RW_UNITS_LEFT, RW_UNITS_RIGHT, RW_UNITS_TOP, RW_UNITS_BOTTOM};
    for (int i = 0; i < 4; i++) {
        // Fills in just the margins that were left unset. The value is in thousandths of an inch,
        // so that margin's two unit bits are cleared and set to inches, while the units of the
        // other margins stay as they are.
        if (*margins[i] != kRwUnset)
            continue;
        *margins[i] = kQuarterInch;
        layout->unit_flags = (layout->unit_flags & ~(3 << shifts[i])) | (RW_UNIT_INCHES << shifts[i]);
    }
    state->page_height = kLetterHeight;
    slot->state = state;
    return 0;
}

// Operation 2 -----------------------------------------------------------------------------------

int ps_end_page_text(RwPsState *state)
{
    // The flag is cleared before the write, so a page whose ending failed isn't ended a second
    // time by close.
    state->page_open = 0;
    // Strokes the path that the page's line items have built up, shows the page and then restores
    // the context saved by rw_ps_begin_page. That also undoes the page's margin shift and
    // definitions.
    return ps_put(state, "0.25 setlinewidth stroke\nshowpage context restore\n");
}

int rw_ps_close(RwHandle device, RwDriverSlot *slot)
{
    auto *state = static_cast<RwPsState *>(slot->state);
    if (!state)
        return 0;
    // The reset sequence goes out before the open page is shown and before the trailer. Its length
    // is the return value of the second query.
    int failed = ps_put_bytes(state, ps_info_text(device, RW_INFO_RESET), rw_device_info(device, RW_INFO_RESET_LENGTH, nullptr));
    if (state->parent) {
        // The parent carries on the same stream, so it needs to know how many pages now exist,
        // whether the last is still open and which paper was set last. Without this its next page
        // would repeat a number.
        state->parent->pages = state->pages;
        state->parent->page_open = state->page_open;
        state->parent->media_width = state->media_width;
        state->parent->media_height = state->media_height;
        if (std::fflush(state->stream) != 0)
            failed = 1;
    } else {
        // The header is written with the first page, so a document without pages has no header and
        // gets no trailer either.
        if (state->pages > 0) {
            // A page ended by operation 4 is shown already: a second showpage would print a
            // blank page and restore a context that no longer exists.
            if (state->page_open)
                failed |= ps_end_page_text(state);
            failed |= ps_put(state, "%%Trailer\n%%Pages: " + std::to_string(state->pages) + "\n%%EOF\n");
        }
        // Closing writes out what is still buffered, so a full disk may show up only here. It also
        // has to happen before the spool is closed, so that the spool file is complete by then.
        if (std::fclose(state->stream) != 0)
            failed = 1;
        if (state->spool_file && rw_spool_close(ps_info_text(device, RW_INFO_SPOOL), &state->spool_file) != 0)
            failed = 1;
    }
    sm_ffree(state->spool_file);
    sm_ffree(state);
    slot->state = nullptr;
    return failed;
}

// Operation 5 -----------------------------------------------------------------------------------

// The libraries' "rwprolog.ps", copied after the procedures: an application's own definitions.
int ps_copy_prolog(RwPsState *state)
{
    char *copy = sm_l_tmpfile_of_member("rwprolog.ps");
    // The file is optional: without such a member the document simply has no extra definitions.
    if (!copy)
        return 0;
    int failed = 0;
    if (std::FILE *in = std::fopen(copy, "rb")) {
        char piece[80];
        // Longer lines arrive in pieces of up to 79 characters and are put together again in the
        // output, so line length doesn't matter here.
        while (!failed && std::fgets(piece, sizeof piece, in))
            failed = std::fputs(piece, state->stream) < 0;
        std::fclose(in);
    }
    // The copy is a temporary file owned by this function: both the file and its name are
    // released, even if it couldn't be opened or copied.
    std::remove(copy);
    sm_ffree(copy);
    return failed;
}

// The paper for the page device: a printer or viewer places the page on the paper the report was
// laid out for, not on its own default (Letter laid out on A4 would sit low on the sheet).
std::string ps_page_size(const RwPsPaper &paper)
{
    return "<< /PageSize [" + std::to_string(paper.width) + " " + std::to_string(paper.height) + "] >> setpagedevice\n";
}

int ps_document_head(RwHandle device, RwPsState *state, const RwLayout *layout)
{
    const char *date = sm_sdtime("y%0m/%0d/%4y %0h:%0M:%0s");
    const RwPsPaper paper = rw_ps_paper(layout);
    // Remembers the document's paper, so that rw_ps_begin_page writes a page setup just for pages
    // whose paper differs from it.
    state->media_width = paper.width;
    state->media_height = paper.height;
    std::string head = "%!PS-Adobe-\n%%Creator: Vantorell DevuziDivuva 7.0\n%%CreationDate: ";
    head += date ? date : "";
    head += "\n%%Title: ";
    head += rw_ps_title(ps_info_text(device, RW_INFO_TITLE));
    head += "\n%%Pages: (atend)\n";
    head += "%%DocumentMedia: " + paper.name + " " + std::to_string(paper.width) + " " + std::to_string(paper.height) +
            " 0 () ()\n";
    head += "%%EndComments\n";
    head += kRwPsProcedures;
    int failed = ps_put(state, head);
    // The order counts: the application's definitions follow the driver's procedures and can
    // replace them, and both stand before the end of the prolog. The paper is set after that, and
    // the device's own start sequence comes last.
    failed |= ps_copy_prolog(state);
    failed |= ps_put(state, "%%EndProlog\n%%BeginSetup\n" + ps_page_size(paper) + "%%EndSetup\n");
    failed |= ps_put_bytes(state, ps_info_text(device, RW_INFO_INIT), rw_device_info(device, RW_INFO_INIT_LENGTH, nullptr));
    return failed;
}

int rw_ps_begin_page(RwHandle device, RwPsState *state, const RwLayout *layout)
{
    int failed = 0;
    // The header waits for the first page because it needs that page's layout to name the paper.
    // For a device continuing a parent that already has pages the count isn't 0, so no second
    // header is written.
    if (state->pages == 0)
        failed |= ps_document_head(device, state, layout);
    state->pages++;
    state->page_open = 1;
    if (layout && layout->paper_height > 0)
        state->page_height = layout->paper_height / 20;
    std::string page = "%%Page: " + std::to_string(state->pages) + " " + std::to_string(state->pages) + "\n";
    // A page laid out on other paper than the document's (another format's) says so itself.
    const RwPsPaper paper = rw_ps_paper(layout);
    if (state->media_width && (paper.width != state->media_width || paper.height != state->media_height)) {
        page += "%%BeginPageSetup\n" + ps_page_size(paper) + "%%EndPageSetup\n";
        // The new paper stays in force for the pages that follow, so it becomes the one they are
        // compared with. Going back to the first paper later needs a page setup again.
        state->media_width = paper.width;
        state->media_height = paper.height;
    }
    // The save comes before the page's variables and shifts, so the restore at the end of the page
    // drops them and the next page starts afresh.
    page += "/context save def\n/rstack 0 def\n/ind 0 def\n/y1 255 array def\n/y2 255 array def\n/off 255 array def\n1 1 scale\n";
    if (layout && layout->orientation == 1)
        page += std::to_string(state->page_height) + " 0 translate\n90 rotate\n";
    rw_ps_number(page, layout ? layout->left / 20.0 : 0.0);
    page += ' ';
    // The top margin is negative because moving down the page means a smaller y in PostScript.
    // Margins of 360 twentieths of a point give "18 -18 translate".
    rw_ps_number(page, layout ? -layout->top / 20.0 : 0.0);
    page += " translate\n";
    return failed | ps_put(state, page);
}

// Operation 6 -----------------------------------------------------------------------------------

struct PsSegments {
    std::string *out;
    // The page height in points, from which ps_segment subtracts to turn positions counted from
    // the top into PostScript's.
    int height;
};

// Called by rw_line_segments for the parts of a line item. It appends a path without stroking it;
// the stroke comes with the end of the page. With a height of 792, a horizontal part at x 1440, y
// 720 and length 2880 runs from 72, 756 to 216, 756.
int ps_segment(void *context, int x, int y, int length, int horizontal)
{
    auto *segments = static_cast<PsSegments *>(context);
    std::string &out = *segments->out;
    const float h = static_cast<float>(segments->height);
    rw_ps_number(out, static_cast<float>(x) / 20.0f);
    out += ' ';
    rw_ps_number(out, h - static_cast<float>(y) / 20.0f);
    out += " moveto\n";
    rw_ps_number(out, horizontal ? static_cast<float>(x + length) / 20.0f : static_cast<float>(x) / 20.0f);
    out += ' ';
    rw_ps_number(out, horizontal ? h - static_cast<float>(y) / 20.0f : h - static_cast<float>(y + length) / 20.0f);
    out += " lineto\n";
    return 0;
}

void ps_text(std::string &out, const RwItem *item, const RwRect &rect, int y0, int page_height)
{
    const auto *content = static_cast<const RwTextContent *>(item->content);
    const long s = content->size;
    // Centres a line of 1.2 times the font size in the item's height. With a size of 240, a height
    // of 360 and y0 + top of 720, the line takes 288, leaving 36 above it, so b is 756.
    const long b = y0 + rect.top + (rect.height - s * 12 / 10) / 2;
    long x = rect.left / 20;
    // The baseline lies one font size below the top of the centred line. Continuing the numbers
    // above, 792 - 37 - 12 gives 743, with the divisions cut to whole points.
    const long y = page_height - b / 20 - s / 20;
    const char *procedure;
    switch (item->alignment) {
    case RW_ALIGN_LEFT: procedure = "lmvto"; break;
    case RW_ALIGN_FLOW_RIGHT: procedure = "pushrstack"; break;
    case RW_ALIGN_CENTRE: procedure = "cmvto"; break;
    case RW_ALIGN_RIGHT: procedure = "rmvto"; break;
    default:
        // Only unaligned text is shifted by its offset, counted in columns of the item's own
        // width; the other alignments start from the rectangle's left edge.
        x += static_cast<long>(item->offset) * item->column_unit / 20;
        procedure = (content->style & kStyleQueued) ? "fmvto" : "nmvto";
        break;
    }
    // The operands must keep this order, since the procedure named at the end takes them from the
    // stack: x, y, top, bottom, width, the text, the underline and visible flags, the face and the
    // size.
    out += std::to_string(x) + ' ' + std::to_string(y) + ' ' + std::to_string(rect.top) + ' ' +
           std::to_string(rect.top + rect.height) + ' ' + std::to_string(rect.width / 20) + " (";
    // Escaping keeps parentheses and backslashes in the text from ending or altering the
    // PostScript string around it.
    rw_ps_escape(out, content->text ? content->text : "", item->length);
    out += ") ";
    out += ((content->style & RW_STYLE_UNDERLINE) >> 4) == 1 ? '1' : '0';
    out += ' ';
    out += (content->style & kStyleHidden) ? '0' : '1';
    out += " /";
    rw_ps_face(out, content->font);
    out += ' ' + std::to_string(s / 20) + ' ' + procedure + '\n';
}

// The chart's EPS body: the lines after the file's first six, up to the one holding "showpage".
int ps_chart_body(RwPsState *state, RwFileContent *content)
{
    // The conversion gets the address of the name, so the name is tested and used only after it.
    // The file it names is read once and then removed.
    rw_chart_convert(&content->name, RW_CHART_EPS);
    if (!content->name)
        return 0;
    std::FILE *in = std::fopen(content->name, "rb");
    int failed = 0;
    if (in) {
        char piece[80];
        int lines = 0;
        bool line_start = true;
        while (!failed && std::fgets(piece, sizeof piece, in)) {
            // A line longer than 79 characters comes in several pieces, and just the piece holding
            // the newline ends it. Counting pieces instead of lines would skip too little of the
            // head.
            const bool ends_line = std::strchr(piece, '\n') != nullptr;
            if (lines >= 6) {
                // Stopping before this line keeps the chart from showing the report's page early,
                // while other items may still have to be drawn on it.
                if (line_start && std::strstr(piece, "showpage"))
                    break;
                failed = std::fputs(piece, state->stream) < 0;
            }
            if (ends_line)
                lines++;
            line_start = ends_line;
        }
        std::fclose(in);
    }
    std::remove(content->name);
    return failed;
}

int rw_ps_draw(RwHandle device, RwPsState *state, RwItem *item)
{
    if (!item)
        return 0;
    int y0 = 0;
    rw_device_info(device, RW_INFO_POSITION, &y0);
    const int height = state->page_height;
    RwRect rect{};
    rw_item_rect(item, &rect);
    std::string out;
    int failed = 0;
    // The first matching kind decides, and an item that matches none writes nothing but still
    // reports progress. Images are the one kind drawn without content, with a null picture passed
    // on.
    if ((item->flags & RW_ITEM_LINE) && item->content) {
        PsSegments segments{&out, height};
        rw_line_segments(item, y0, ps_segment, &segments);
        failed |= ps_put(state, out);
    } else if ((item->flags & RW_ITEM_TEXT) && item->content) {
        ps_text(out, item, rect, y0, height);
        failed |= ps_put(state, out);
    } else if (item->flags & RW_ITEM_IMAGE) {
        // Moves the origin to the image's top left corner and makes its width and height one unit
        // each, so the samples need no knowledge of the size. The gsave and grestore pair keeps
        // this from reaching other items.
        out = "gsave\n";
        rw_ps_number(out, rect.left / 20.0);
        out += ' ';
        rw_ps_number(out, height - (y0 + rect.top) / 20.0);
        out += " translate\n";
        rw_ps_number(out, rect.width / 20.0);
        out += ' ';
        rw_ps_number(out, rect.height / 20.0);
        out += " scale\n";
        failed |= ps_put(state, out);
        const auto *content = static_cast<const RwImageContent *>(item->content);
        rw_ps_image(content ? content->image : nullptr, state->stream);
        failed |= ps_put(state, "\ngrestore\n");
    } else if ((item->flags & RW_ITEM_FILE) && item->content) {
        // Scales the chart so that its area from 150 to 2400 across and 862 to 2438 up fills the
        // item. An item 225 points wide gives a factor of 225 / 2250 = 0.1. Moving back by 150 and
        // 862 then puts that area's lower left corner at the origin.
        out = "gsave\n/xs ";
        rw_ps_number(out, rect.width / 20.0);
        out += " 2400 150 sub div def\n/ys ";
        rw_ps_number(out, rect.height / 20.0);
        out += " 2438 862 sub div def\nxs ys scale 150 neg 862 neg translate\n";
        // The scale is already in force, so the item's position is divided by it to come out in
        // page points. The item's height is subtracted as well, because the chart is placed by its
        // lower left corner and the item by its top.
        rw_ps_number(out, rect.left / 20.0);
        out += " xs div ";
        rw_ps_number(out, height - (y0 + rect.top) / 20.0);
        out += ' ';
        rw_ps_number(out, rect.height / 20.0);
        out += " sub ys div translate\n";
        failed |= ps_put(state, out);
        failed |= ps_chart_body(state, static_cast<RwFileContent *>(item->content));
        failed |= ps_put(state, "\ngrestore\n");
    }
    // The stream's own error flag is tested too, because rw_ps_image writes to the stream without
    // reporting a result here.
    if (failed || std::ferror(state->stream))
        return 1;
    // A nonzero answer from the progress call is passed on as a failure of the draw, even though
    // the item was written.
    return rw_device_progress(device, "Postscript") ? 1 : 0;
}

// Operation 7 -----------------------------------------------------------------------------------

int rw_ps_set_font(RwHandle device, RwItem *item)
{
    auto *content = item ? static_cast<RwTextContent *>(item->content) : nullptr;
    if (!content)
        return 0;
    const int match = rw_font_resolve(device, content, RW_FONTS_POSTSCRIPT);
    // Bold and italic are added to the name just when the resolved face doesn't already include
    // them; otherwise the style would be named twice.
    const bool bold = (content->style & RW_STYLE_WEIGHT) == 1 && !(match & RW_FONT_FACE_BOLD);
    const bool italic = ((content->style & RW_STYLE_SLANT) >> 2) == 1 && !(match & RW_FONT_FACE_ITALIC);
    if (content->font && *content->font && (bold || italic)) {
        // Builds a face name in the usual PostScript form: "Courier" with both styles becomes
        // "Courier-BoldItalic", and with italic alone "Courier-Italic".
        std::string face = std::string(content->font) + "-" + (bold ? "Bold" : "") + (italic ? "Italic" : "");
        char *copy = sm_strdup(face.c_str());
        // The content owns its font name, so the old one is freed once the copy exists. If there
        // is no memory for the copy, the plain face stays in use.
        if (copy) {
            sm_ffree(content->font);
            content->font = copy;
        }
    }
    return 0;
}

int rw_ps_end_line(RwPsState *state) { return ps_put(state, "jline\n") | (std::ferror(state->stream) ? 1 : 0); }

int rw_ps_end_page(RwPsState *state)
{
    // With no page open there is nothing to show, so a repeated call writes nothing and just
    // reports the stream's state.
    if (!state->page_open)
        return std::ferror(state->stream) ? 1 : 0;
    return ps_end_page_text(state) | (std::ferror(state->stream) ? 1 : 0);
}

} // namespace

int rw_drv_postscript(RwHandle device, int op, void *record)
{
    // The page operations from ending a line to drawing need a state with a stream and fail
    // without one. Opening and closing work on the slot in the record instead, and setting a font
    // needs no state. The range test depends on these operation codes being consecutive.
    RwPsState *state = op >= RW_OP_END_LINE && op <= RW_OP_DRAW ? ps_state_of(device) : nullptr;
    if (op >= RW_OP_END_LINE && op <= RW_OP_DRAW && (!state || !state->stream))
        return 1;
    switch (op) {
    case RW_OP_OPEN: return record ? rw_ps_open(device, static_cast<RwDriverSlot *>(record)) : 1;
    case RW_OP_CLOSE: return record ? rw_ps_close(device, static_cast<RwDriverSlot *>(record)) : 0;
    case RW_OP_END_LINE: return rw_ps_end_line(state);
    case RW_OP_END_PAGE: return rw_ps_end_page(state);
    case RW_OP_BEGIN_PAGE:
        return rw_ps_begin_page(device, state, static_cast<const RwLayout *>(record)) | (std::ferror(state->stream) ? 1 : 0);
    case RW_OP_DRAW: return rw_ps_draw(device, state, static_cast<RwItem *>(record));
    case RW_OP_SET_FONT: return rw_ps_set_font(device, static_cast<RwItem *>(record));
    // An operation this driver doesn't handle counts as a success.
    default: return 0;
    }
}

// The "html" driver: a report as one HTML document for a browser. Each page is a table on a grid
// of character cells under a navigation bar (previous, next and first page, the page index);
// each item goes into a cell at its grid position with its web data around it (scripts, links,
// markup); pictures go beside the document as JPEG files, once each, and charts as GIF files
// where the chart library can make them. The page index follows the last page, and the
// navigation images used are copied beside the document when it is complete.
//
// A device opened from another continues its document: it writes into the same file, and hands
// its page count and position back when it closes. A write that fails stops the document there:
// nothing more is written, the file is named in the message, and no image is copied beside it.
#include "report/drivers/rw_driver.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "report/device/rw_device.h"
#include "report/device/rw_device_status.h"
#include "report/drivers/rw_html_state.h"
#include "report/pictures/rw_pictures.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_os.h"
#include "vnt/sm_prop.h"

namespace {

constexpr RwStatus kNoHtmlOutput = 0x01010053; // "An output file must be specified when using the HTML driver."
constexpr int kHtmlTitleMax = 999;
constexpr int kHtmlTextMax = 999;
constexpr int kHtmlDefaultPaperHeight = 6000;
constexpr int kTransparentBackground = 16384;

RwHtmlOpenFn html_opener = kw_disk_open;

RwHtmlState *html_state_of(RwHandle device)
{
    RwHtmlState *state = nullptr;
    rw_device_info(device, RW_INFO_STATE, &state);
    return state;
}

const char *html_info_text(RwHandle device, int code)
{
    const char *text = nullptr;
    rw_device_info(device, code, &text);
    return text;
}

std::string html_folder_of(const std::string &path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

const char *html_bare_name(const char *path)
{
    const char *slash = std::strrchr(path, '/');
    const char *backslash = std::strrchr(path, '\\');
    if (backslash > slash)
        slash = backslash;
    return slash ? slash + 1 : path;
}

// Operation 1 -----------------------------------------------------------------------------------

int html_open(RwHandle device, RwDriverSlot *slot)
{
    auto *state = new (std::nothrow) RwHtmlState;
    if (!state)
        return 1;
    const char *output = html_info_text(device, RW_INFO_OUTPUT);
    RwHtmlState *parent = nullptr;
    rw_device_info(device, RW_INFO_PARENT_STATE, &parent);
    // A device opened from another continues its document, unless it names a file of its own.
    if (parent && parent->file && (!output || !*output || parent->output == output)) {
        *state = *parent;
        state->closers.clear();
        state->parent = parent;
        // The page the parent holds back goes on here: this device may end it or add pages.
        parent->held.clear();
        parent->holding = false;
        parent->next_link = std::string::npos;
        slot->state = state;
        return 0;
    }
    if (!output || !*output) {
        rw_error(kNoHtmlOutput);
        delete state;
        slot->state = nullptr;
        return 1;
    }
    const int replace = rw_device_info(device, RW_INFO_REPLACE, nullptr) == 1;
    state->file = html_opener(output, KF_WRITE | KF_TEXT | (replace ? KF_CREATE : 0));
    if (!state->file || kw_seek(state->file, 0, SEEK_END) < 0) {
        if (state->file)
            kw_close(state->file, 0);
        rw_error_file(RW_ERR_CREATE_FILE, output);
        delete state;
        slot->state = nullptr;
        return 1;
    }
    state->output = output;
    state->folder = html_folder_of(output);
    RwLayout *layout = &slot->layout;
    struct Fill {
        std::int32_t *value;
        int shift;
        int with;
    } fills[] = {{&layout->paper_width, RW_UNITS_WIDTH, 0},        {&layout->paper_height, RW_UNITS_HEIGHT, kHtmlDefaultPaperHeight},
                 {&layout->left, RW_UNITS_LEFT, 0},                {&layout->right, RW_UNITS_RIGHT, 0},
                 {&layout->top, RW_UNITS_TOP, 0},                  {&layout->bottom, RW_UNITS_BOTTOM, 0}};
    for (const Fill &fill : fills) {
        if (*fill.value != kRwUnset)
            continue;
        *fill.value = fill.with;
        layout->unit_flags &= ~(3 << fill.shift);
    }
    slot->state = state;
    return 0;
}

// Operation 2 -----------------------------------------------------------------------------------

int html_close(RwDriverSlot *slot)
{
    auto *state = static_cast<RwHtmlState *>(slot->state);
    if (!state)
        return 0;
    slot->state = nullptr;
    if (RwHtmlState *parent = state->parent) {
        parent->pages = state->pages;
        parent->row = state->row;
        parent->column = state->column;
        parent->table_rows = state->table_rows;
        parent->held = std::move(state->held);
        parent->holding = state->holding;
        parent->next_link = state->next_link;
        // The parent copies the images and reports the file: it must know what this part used.
        parent->images_used |= state->images_used;
        parent->write_error |= state->write_error;
        parent->error_shown |= state->error_shown;
        delete state;
        return 0;
    }
    if (state->pages > 0) {
        if (state->table_rows > 0)
            rw_html_table_end(state);
        // The last page: its "next" link leads to the index that follows it.
        rw_html_release(state, state->rows > 0);
        if (state->rows > 0)
            rw_html_page_index(state);
        rw_html_printf(state, "</BODY>\n");
    }
    rw_html_release(state, false);
    if (!state->write_error && kw_flush(state->file) != 0) {
        state->write_error = 1;
        if (!state->error_shown)
            rw_error_file(RW_ERR_CREATE_FILE, state->output.c_str());
    }
    kw_close(state->file, 0);
    if (!state->write_error)
        rw_html_copy_images(state);
    delete state;
    return 0;
}

// Operation 5 -----------------------------------------------------------------------------------

void html_document_head(RwHandle device, RwHtmlState *state, const RwLayout *layout)
{
    const RwWebData *web = layout ? layout->webdata : nullptr;
    const char *title = html_info_text(device, RW_INFO_TITLE);
    if (!title || !*title)
        title = "Vantorell Web Report Output";
    const char *head = rw_webdata_find(web, PR_HEAD_MARKUP);
    rw_html_printf(state, "<HEAD><TITLE>%s</TITLE> %s </HEAD>\n", sm_html_escape(nullptr, title, kHtmlTitleMax, 0),
                   head ? head : "");
    rw_html_printf(state, "<BODY");
    const char *on_load = rw_webdata_find(web, PR_ON_LOAD);
    if (on_load && *on_load)
        rw_html_put(state, " onLoad=\"" + rw_html_attr(on_load) + "\"");
    const char *on_unload = rw_webdata_find(web, PR_ON_UNLOAD);
    if (on_unload && *on_unload)
        rw_html_put(state, " onUnload=\"" + rw_html_attr(on_unload) + "\"");
    const char *body = rw_webdata_find(web, PR_BODY_ATTRIBUTES);
    rw_html_printf(state, " %s>\n", body ? body : "");
    rw_html_script(state, rw_webdata_strings(web));
}

int html_begin_page(RwHandle device, RwHtmlState *state, const RwLayout *layout)
{
    if (state->pages == 0)
        html_document_head(device, state, layout);
    state->pages++;
    state->column_width = layout && layout->column_width >= 1 ? layout->column_width : 144;
    state->row_height = layout && layout->line_height >= 1 ? layout->line_height : 240;
    state->left_columns = layout ? layout->left / state->column_width : 0;
    state->top_rows = layout ? layout->top / state->row_height : 0;
    const int width = layout ? rw_layout_page_width(layout) : 0;
    const int height = layout ? rw_layout_page_height(layout) : 0;
    state->columns = width / state->column_width > 1 ? width / state->column_width : 1;
    state->rows = height / state->row_height;
    state->column = 0;
    state->row = 0;
    // The page before this one is complete, its "next" link right: it goes out now.
    rw_html_hold_page(state);
    if (state->rows > 0)
        rw_html_navigation(state, state->pages);
    rw_html_table_start(state);
    return state->write_error;
}

// Operation 6 -----------------------------------------------------------------------------------

int html_box_code(int kind)
{
    switch (kind) {
    case 6: return RW_INFO_BOX;
    case 7: return RW_INFO_BOX + 1;
    case 8: return RW_INFO_BOX + 2;
    case 9: return RW_INFO_BOX + 3;
    case 4:
    case 10:
    case 11: return RW_INFO_BOX + 4;
    default: return 0;
    }
}

void html_line(RwHandle device, RwHtmlState *state, const RwItem *item, int y)
{
    const int target_column = (item->x + item->width) / 100 + state->left_columns + item->offset;
    const int target_row = y / state->row_height + state->top_rows + 1;
    if (target_row < state->row || (target_row == state->row && target_column < state->column))
        return;
    if (!rw_html_cell_open(state, item, y))
        return;
    const int kind = static_cast<const RwLineContent *>(item->content)->kind;
    if (kind == 3) {
        const char *attributes = rw_html_web(item, PR_ATTRIBUTES);
        rw_html_printf(state, "<HR%s%s>", attributes ? " " : "", attributes ? attributes : "");
    } else if (const int code = html_box_code(kind)) {
        const char *box = nullptr;
        rw_device_info(device, code, &box);
        const int length = rw_device_info(device, code + (RW_INFO_BOX_LENGTH - RW_INFO_BOX), nullptr);
        if (box && length > 0)
            rw_html_printf(state, "%s", sm_html_escape(nullptr, box, length, 1));
    }
    rw_html_cell_end(state);
}

void html_text(RwHtmlState *state, const RwItem *item, int y)
{
    const auto *content = static_cast<const RwTextContent *>(item->content);
    if (content->style & RW_STYLE_HIDDEN)
        return;
    if (!rw_html_cell_open(state, item, y))
        return;
    const bool font = (content->font && *content->font) || content->size > 0;
    if (font) {
        int size = (content->size * 35 - 2500) / 2000;
        size = size < 1 ? 1 : size > 7 ? 7 : size;
        rw_html_printf(state, "<FONT SIZE=%d", size);
        if (content->font && *content->font)
            rw_html_put(state, " FACE=\"" + rw_html_attr(content->font) + "\"");
        rw_html_printf(state, ">");
    }
    const bool bold = (content->style & RW_STYLE_BOLD) != 0;
    const bool italic = (content->style & RW_STYLE_ITALIC) != 0;
    const bool underlined = (content->style & RW_STYLE_UNDERLINED) != 0;
    rw_html_printf(state, "%s%s%s", bold ? "<B>" : "", italic ? "<I>" : "", underlined ? "<U>" : "");
    const int length = item->length < kHtmlTextMax ? item->length : kHtmlTextMax;
    if (content->text && length > 0)
        rw_html_printf(state, "%s", sm_html_escape(nullptr, content->text, length, 1));
    rw_html_printf(state, "%s%s%s%s", underlined ? "</U>" : "", italic ? "</I>" : "", bold ? "</B>" : "",
                   font ? "</FONT>" : "");
    rw_html_cell_end(state);
}

// A new image file beside the document: its path, or "" when no name could be made.
std::string html_temp_path(const RwHtmlState *state, const char *extension)
{
    char name[64];
    if (!sm_html_tmp_name(name, sizeof name, extension))
        return std::string();
    return state->folder + name;
}

void html_picture(RwHtmlState *state, const RwItem *item, int y)
{
    auto *content = static_cast<RwImageContent *>(item->content);
    if (!content)
        return;
    std::string name;
    // The cache keeps the exported file's path: a later document in another folder, or one
    // whose picture file is gone, writes its own copy rather than pointing at nothing.
    const char *exported = rw_picture_export_name(content);
    if (exported && html_folder_of(exported) == state->folder && sm_file_exists(exported))
        name = html_bare_name(exported);
    if (name.empty()) {
        const std::string path = html_temp_path(state, "jpg");
        std::FILE *file = path.empty() ? nullptr : sm_fopen(path.c_str(), SM_FM_WB);
        if (file) {
            int failed = rw_jpeg_write(content->image, file);
            failed |= std::fclose(file) != 0;
            if (!failed) {
                name = html_bare_name(path.c_str());
                rw_picture_set_export_name(content, path.c_str());
            } else {
                std::remove(path.c_str());
            }
        }
    }
    if (name.empty() && content->name && *content->name)
        name = content->name;
    if (name.empty())
        return;
    const int width = content->image ? content->image->width : 0;
    const int height = content->image ? content->image->rows : 0;
    rw_html_image_tag(state, item, y, name.c_str(), width, height);
}

void html_graph(RwHtmlState *state, const RwItem *item, int y)
{
    auto *content = static_cast<RwFileContent *>(item->content);
    const std::string path = html_temp_path(state, "gif");
    const char *width_text = rw_html_web(item, PR_WIDTH);
    const char *height_text = rw_html_web(item, PR_HEIGHT);
    const int width = width_text ? std::atoi(width_text) : (item->width * 10 + 50) / 100;
    const int height = height_text ? std::atoi(height_text) : (item->height * 15 + 50) / 100;
    if (!content || !content->name || !*content->name || path.empty())
        return;
    const char *background = rw_html_web(item, PR_BG_COLOR_NUM);
    const int transparent = background && std::atoi(background) == kTransparentBackground;
    const int made = sm_chart_to_gif(content->name, path.c_str(), width, height, transparent);
    std::remove(content->name);
    if (made == 0)
        rw_html_image_tag(state, item, y, html_bare_name(path.c_str()), width, height);
}

int html_draw(RwHandle device, RwHtmlState *state, const RwItem *item)
{
    if (!item || !item->content)
        return state->write_error;
    int y = 0;
    rw_device_info(device, RW_INFO_POSITION, &y);
    if (item->flags & RW_ITEM_LINE)
        html_line(device, state, item, y);
    else if (item->flags & RW_ITEM_TEXT)
        html_text(state, item, y);
    else if (item->flags & RW_ITEM_IMAGE)
        html_picture(state, item, y);
    else if (item->flags & RW_ITEM_FILE)
        html_graph(state, item, y);
    if (state->write_error)
        return 1;
    return rw_device_progress(device, "HTML") ? 1 : 0;
}

// Operation 7 -----------------------------------------------------------------------------------

int html_set_font(RwHandle device, RwItem *item)
{
    auto *content = item ? static_cast<RwTextContent *>(item->content) : nullptr;
    if (content && content->font && *content->font)
        rw_font_resolve(device, content, RW_FONTS_DISPLAY);
    return 0;
}

} // namespace

RwHtmlOpenFn rw_html_set_opener(RwHtmlOpenFn opener)
{
    const RwHtmlOpenFn previous = html_opener;
    html_opener = opener ? opener : kw_disk_open;
    return previous;
}

int rw_drv_html(RwHandle device, int op, void *record)
{
    RwHtmlState *state = op >= RW_OP_END_LINE && op <= RW_OP_DRAW ? html_state_of(device) : nullptr;
    if (op >= RW_OP_END_LINE && op <= RW_OP_DRAW && (!state || !state->file))
        return 1;
    switch (op) {
    case RW_OP_OPEN: return record ? html_open(device, static_cast<RwDriverSlot *>(record)) : 1;
    case RW_OP_CLOSE: return record ? html_close(static_cast<RwDriverSlot *>(record)) : 0;
    case RW_OP_END_PAGE: {
        int y = 0;
        rw_device_info(device, RW_INFO_POSITION, &y);
        if (state->table_rows > 0) {
            rw_html_advance(state, y);
            rw_html_table_end(state);
        }
        return state->write_error;
    }
    case RW_OP_BEGIN_PAGE: return html_begin_page(device, state, static_cast<const RwLayout *>(record));
    case RW_OP_DRAW: return html_draw(device, state, static_cast<const RwItem *>(record));
    case RW_OP_SET_FONT: return html_set_font(device, static_cast<RwItem *>(record));
    case RW_OP_QUERY_LAYOUT:
    case RW_OP_QUERY_READ_8192: return 1;
    default: return 0;
    }
}

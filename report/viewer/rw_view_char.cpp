// The viewer's page drawing in a character terminal: a page of the metafile becomes display
// texts and boxes of the viewer screen, one character cell for each column width and line
// height of the page. Texts start at their column and are cut at the page's right edge; lines
// are drawn with the terminal's line-drawing characters (text parameter 21); pictures and graphs,
// which a terminal cannot show, are boxes of their size, copied from the template screen
// "rwviewtp" so that they look as the library says.
#include "report/viewer/rw_viewer.h"

#include <algorithm>
#include <string>

#include "manager/display/sm_display_texts.h"
#include "manager/windows/window_setup.h"
#include "manager/windows/window_stack.h"
#include "manager/windows/window_viewport.h"
#include "report/services/rw_services.h"
#include "screen/objects/sm_screen.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_options.h"

namespace {

constexpr int kBeginRows = 68;
constexpr int kBeginColumns = 80;
constexpr unsigned kTextAttribute = 0x701;
constexpr int kLineCharacters = 21;
// The first screen row of a page: a terminal draws the window's border over row 0, and row 1
// holds the viewer's own key line and page field.
constexpr int kPageTop = 2;

struct Page {
    SmScreen *screen;
    RwCharState *state;
    int column_width;
    int line_height;
    int column_offset;
    int row_offset;
};

// Takes away the page drawn before: its texts and boxes. The rows above the page are the viewer
// screen's own and stay.
void clear_screen(SmScreen *screen)
{
    for (SmLabel *label = screen->labels; label;) {
        SmLabel *next = label->next;
        if (label->row >= kPageTop)
            sm_label_free(label);
        label = next;
    }
    while (screen->areas)
        sm_area_free(screen->areas);
}

// Character n of the line-drawing string, a plain character when the terminal names none.
char line_character(int n)
{
    const char *set = sm_pinquire(kLineCharacters);
    if (set && static_cast<int>(std::char_traits<char>::length(set)) > n && set[n])
        return set[n];
    static const char plain[] = "++++++++-|+++++-";
    return plain[n];
}

int row_of(const Page &page, const RwmItem *record)
{
    return record->position / page.line_height + page.row_offset + kPageTop;
}

void put_text(Page &page, RwmItem *record)
{
    RwItem &item = record->item;
    auto *content = static_cast<RwTextContent *>(item.content);
    if (!content || (content->style & RW_STYLE_HIDDEN) || !content->text)
        return;
    item.offset += 1;
    const int column = item.x / 100 + page.column_offset + item.offset;
    if (column >= page.state->columns || column < 0)
        return;
    int length = std::min(item.length, page.state->columns - column);
    if (length <= 0)
        return;
    const int row = row_of(page, record);
    if (row < 0 || row >= page.screen->rows)
        return;
    std::string text(content->text, static_cast<std::size_t>(length));
    sm_label_new(page.screen, row, column, length, kTextAttribute, text.c_str());
}

void put_line(Page &page, RwmItem *record)
{
    RwItem &item = record->item;
    auto *content = static_cast<RwLineContent *>(item.content);
    if (!content)
        return;
    item.offset += 1;
    const int column = item.x / 100 + page.column_offset + item.offset;
    if (column >= page.state->columns || column < 0)
        return;
    int length = std::max(item.width / 100, 1);
    length = std::min(length, page.state->columns - column);
    const int row = row_of(page, record);
    if (row < 0 || row >= page.screen->rows)
        return;
    std::string text;
    switch (content->kind) {
    case 3: text.assign(static_cast<std::size_t>(length), line_character(9)); break;
    case 6: text = line_character(10); break;
    case 7: text = line_character(8); break;
    case 8: text = line_character(15); break;
    case 9: text = line_character(13); break;
    default: text = line_character(11); break;
    }
    sm_label_new(page.screen, row, column, static_cast<int>(text.size()), kTextAttribute, text.c_str());
}

// The box template of "rwviewtp", copied into the viewer screen; null without one.
SmArea *box_from_template(SmScreen *target)
{
    if (rw_view_templates_open() != 0)
        return nullptr;
    SmArea *copy = nullptr;
    if (SmArea *box = sm_area_by_name("box_template", sm_cur_screen))
        copy = sm_area_copy(target, box);
    rw_report_screen_close(RW_OPEN_NO_TM_EVENTS);
    return copy;
}

void put_box(Page &page, RwmItem *record)
{
    RwItem &item = record->item;
    item.offset += 2;
    const int left = item.x / 100 + item.offset + page.column_offset;
    // A box's top edge is the row below its line.
    const int top = row_of(page, record) + 1;
    if (left >= page.state->columns || top - kPageTop + 1 >= page.state->rows || left < 0 || top < 0)
        return;
    int width = std::max(item.width / 100, 1);
    int height = std::max(item.height / 100, 1);
    width = std::min(width, page.screen->cols - 1 - left);
    height = std::min(height, page.screen->rows - 1 - top);
    if (width < 1 || height < 1)
        return;
    SmArea *box = box_from_template(page.screen);
    if (!box)
        return;
    sm_area_move(box, top, left);
    sm_area_resize(box, height + 1, width + 1);
}

int play_record(int type, void *block, void *context)
{
    Page &page = *static_cast<Page *>(context);
    auto *record = static_cast<RwmItem *>(block);
    if (!record)
        return 0;
    switch (type) {
    case RWM_TEXT: put_text(page, record); break;
    case RWM_LINE: put_line(page, record); break;
    case RWM_FILE:
        if (auto *file = static_cast<RwFileContent *>(record->item.content); file && file->name)
            std::remove(file->name);
        put_box(page, record);
        break;
    case RWM_IMAGE: put_box(page, record); break;
    default: break;
    }
    return 0;
}

int draw_page(RwmView *view, RwCharState *state, bool whole_page)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen || !view || !state)
        return 0;
    if (whole_page)
        clear_screen(screen);
    Page page{screen, state, rw_mtf_page_info(view, 7), rw_mtf_page_info(view, 8), 0, 0};
    if (page.column_width <= 0 || page.line_height <= 0)
        return 0;
    page.column_offset = rw_mtf_page_info(view, 5) / page.column_width;
    page.row_offset = rw_mtf_page_info(view, 6) / page.line_height;
    state->columns = rw_mtf_page_info(view, 3) / page.column_width;
    state->rows = rw_mtf_page_info(view, 4) / page.line_height;
    if (state->columns <= 0 || state->rows <= 0)
        return 0;
    // The rows above the page and the bottom border below it; a border column on each side.
    sm_screen_resize(screen, std::min(state->rows + kPageTop + 1, 254), std::min(state->columns + 2, 254));
    return whole_page ? rw_mtf_play_page(view, play_record, &page) : rw_mtf_play_on(view, play_record, &page);
}

} // namespace

int rw_view_char_callback(unsigned operation, int, void *data)
{
    auto *record = static_cast<RwViewDraw *>(data);
    if (!record || !record->state)
        return 0;
    switch (operation) {
    case RW_DRAW_BEGIN: {
        if (sm_cur_screen)
            sm_screen_resize(sm_cur_screen, kBeginRows, kBeginColumns);
        auto *state = static_cast<RwCharState *>(sm_fmalloc(sizeof(RwCharState)));
        if (state) {
            state->columns = kBeginColumns;
            state->rows = kBeginRows;
        }
        *record->state = state;
        return 0;
    }
    case RW_DRAW_PAGE: draw_page(record->view, static_cast<RwCharState *>(*record->state), true); return 0;
    case RW_DRAW_ON: draw_page(record->view, static_cast<RwCharState *>(*record->state), false); return 0;
    case RW_DRAW_END:
        sm_ffree(*record->state);
        *record->state = nullptr;
        return 0;
    default: return 0;
    }
}

int rw_view_templates_open()
{
    const bool internal = window_internal_open(true);
    const int opened = rw_report_screen_open("rwviewtp", RW_OPEN_WINDOW | RW_OPEN_NO_TM_EVENTS);
    window_internal_open(internal);
    return opened;
}

// The viewer's page drawing in a character terminal: a page of the metafile becomes display
// texts and boxes of the viewer screen, one character cell for each column width and line
// height of the page. Texts start at their column and are cut at the page's right edge; lines
// are drawn with the terminal's line-drawing characters (text parameter 21); pictures and graphs,
// which a terminal cannot show, are boxes of their size, copied from the template screen
// "rwviewtp" so that they look as the library says.
//
// The viewer window is as large as the page or the display allows, no larger, and shows the part
// of the page that the viewer's first row and column say (rw_viewer().top_line, left_column):
// scrolling draws the page again from there, so the key line and the page field on the rows
// above the page stay in view while the page moves under them, and nothing of the page hides
// under the window's border.
#include "report/viewer/rw_viewer.h"

#include <algorithm>
#include <string>

#include "manager/display/sm_display.h"
#include "manager/display/sm_display_texts.h"
#include "manager/windows/window_setup.h"
#include "manager/windows/window_stack.h"
#include "manager/windows/window_viewport.h"
#include "report/services/rw_services.h"
#include "screen/objects/sm_screen.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_options.h"

namespace {

// The page size a state starts with, before a page was drawn.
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
    int top;            // the page's first row shown
    int left;           // its first column shown
    int shown_rows;     // how many of its rows and columns the window shows
    int shown_columns;
};

// The screen's rows and columns that show the page: below the rows of the viewer's own, inside
// the border.
int shown_rows_of(const SmScreen *screen) { return std::max(screen->rows - kPageTop - 1, 1); }
int shown_columns_of(const SmScreen *screen) { return std::max(screen->cols - 2, 1); }

// A run of a page row cut to what the window shows: the screen column it starts at and how many
// of its characters, from the first one shown (skip); false when none is shown.
bool clip_run(const Page &page, int page_column, int length, int *column, int *skip, int *shown)
{
    if (page_column < 0 || page_column >= page.state->columns || length <= 0)
        return false;
    length = std::min(length, page.state->columns - page_column);
    const int first = std::max(page_column, page.left);
    const int last = std::min(page_column + length, page.left + page.shown_columns);
    if (first >= last)
        return false;
    *skip = first - page_column;
    *shown = last - first;
    *column = 1 + first - page.left;
    return true;
}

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

// The screen row of a record's line, -1 when the window does not show that line.
int row_of(const Page &page, const RwmItem *record)
{
    const int line = record->position / page.line_height + page.row_offset;
    if (line < page.top || line >= page.top + page.shown_rows)
        return -1;
    return line - page.top + kPageTop;
}

void put_text(Page &page, RwmItem *record)
{
    RwItem &item = record->item;
    auto *content = static_cast<RwTextContent *>(item.content);
    if (!content || (content->style & RW_STYLE_HIDDEN) || !content->text)
        return;
    const int row = row_of(page, record);
    if (row < 0)
        return;
    const int length = std::min(item.length, static_cast<int>(std::char_traits<char>::length(content->text)));
    int column = 0, skip = 0, shown = 0;
    if (!clip_run(page, item.x / 100 + page.column_offset + item.offset, length, &column, &skip, &shown))
        return;
    std::string text(content->text + skip, static_cast<std::size_t>(shown));
    sm_label_new(page.screen, row, column, shown, kTextAttribute, text.c_str());
}

void put_line(Page &page, RwmItem *record)
{
    RwItem &item = record->item;
    auto *content = static_cast<RwLineContent *>(item.content);
    if (!content)
        return;
    const int row = row_of(page, record);
    if (row < 0)
        return;
    const int page_column = item.x / 100 + page.column_offset + item.offset;
    const int length = content->kind == 3 ? std::max(item.width / 100, 1) : 1;
    int column = 0, skip = 0, shown = 0;
    if (!clip_run(page, page_column, length, &column, &skip, &shown))
        return;
    std::string text;
    switch (content->kind) {
    case 3: text.assign(static_cast<std::size_t>(shown), line_character(9)); break;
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

// A box of the page's rows and columns, cut to what the window shows.
void put_box(Page &page, RwmItem *record)
{
    RwItem &item = record->item;
    const int page_left = item.x / 100 + item.offset + 1 + page.column_offset;
    // A box's top edge is the line below its own.
    const int page_top = record->position / page.line_height + page.row_offset + 1;
    if (page_left < 0 || page_left >= page.state->columns || page_top < 0 || page_top >= page.state->rows)
        return;
    const int page_right = std::min(page_left + std::max(item.width / 100, 1), page.state->columns - 1);
    const int page_bottom = std::min(page_top + std::max(item.height / 100, 1), page.state->rows - 1);
    const int left = std::max(page_left, page.left), right = std::min(page_right, page.left + page.shown_columns - 1);
    const int top = std::max(page_top, page.top), bottom = std::min(page_bottom, page.top + page.shown_rows - 1);
    if (right <= left || bottom <= top)
        return;
    SmArea *box = box_from_template(page.screen);
    if (!box)
        return;
    sm_area_move(box, top - page.top + kPageTop, left - page.left + 1);
    sm_area_resize(box, bottom - top + 1, right - left + 1);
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

// The rows and columns the viewer window may take on the display: below the menu bar, above
// the message line.
void display_room(int *rows, int *columns)
{
    *rows = std::max(sm_display_rows() - sm_reserved_top_lines(), kPageTop + 2);
    *columns = std::max(sm_display_cols(), 3);
}

int draw_page(RwmView *view, RwCharState *state, bool whole_page)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen || !view || !state)
        return 0;
    if (whole_page)
        clear_screen(screen);
    Page page{screen, state, rw_mtf_page_info(view, 7), rw_mtf_page_info(view, 8), 0, 0, 0, 0, 0, 0};
    if (page.column_width <= 0 || page.line_height <= 0)
        return 0;
    page.column_offset = rw_mtf_page_info(view, 5) / page.column_width;
    page.row_offset = rw_mtf_page_info(view, 6) / page.line_height;
    state->columns = rw_mtf_page_info(view, 3) / page.column_width;
    state->rows = rw_mtf_page_info(view, 4) / page.line_height;
    if (state->columns <= 0 || state->rows <= 0)
        return 0;
    // The rows above the page and the bottom border below it, a border column on each side: as
    // much as the display has room for.
    int room_rows = 0, room_columns = 0;
    display_room(&room_rows, &room_columns);
    sm_screen_resize(screen, std::min({state->rows + kPageTop + 1, room_rows, 254}),
                     std::min({state->columns + 2, room_columns, 254}));
    page.shown_rows = shown_rows_of(screen);
    page.shown_columns = shown_columns_of(screen);
    // The first row and column shown, kept within the page (the page's bottom asked for, or a
    // page shorter than the one before).
    RwViewer &viewer = rw_viewer();
    viewer.top_line = std::clamp(viewer.top_line, 0, std::max(state->rows - page.shown_rows, 0));
    viewer.left_column = std::clamp(viewer.left_column, 0, std::max(state->columns - page.shown_columns, 0));
    page.top = viewer.top_line;
    page.left = viewer.left_column;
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

bool rw_view_char_extent(RwCharExtent *extent)
{
    const RwViewer &viewer = rw_viewer();
    const auto *state = static_cast<const RwCharState *>(viewer.drawing);
    if (rw_view_gui_hook != rw_view_char_callback || !state || !sm_cur_screen || viewer.shown < 1)
        return false;
    extent->page_rows = state->rows;
    extent->page_columns = state->columns;
    extent->shown_rows = shown_rows_of(sm_cur_screen);
    extent->shown_columns = shown_columns_of(sm_cur_screen);
    return true;
}

int rw_view_templates_open()
{
    const bool internal = window_internal_open(true);
    const int opened = rw_report_screen_open("rwviewtp", RW_OPEN_WINDOW | RW_OPEN_NO_TM_EVENTS);
    window_internal_open(internal);
    return opened;
}

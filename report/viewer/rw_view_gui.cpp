// The viewer's page drawing under a window system: the scale that fits a page into the viewer's
// window (full page) or keeps the display's own twips-to-pixel ratio (actual size), the zoom
// state the View menu switches, and the page itself made of screen objects of the viewer screen
// that the presentation layer shows: texts as display texts in their own fonts, lines and the
// page border as copies of the line templates of "rwviewtp", pictures as display texts showing a
// BMP written for the page, graphs as copies of the chart template loaded with the graph's file.
// Every object lies at real-valued grid positions, so the page keeps its twips whatever the
// form's cell. The zoom state lives across openings of the viewer, so a user who chose actual
// size keeps it for the next report.
//
// The BMPs and chart files a page shows are temporary files: they are removed when the next page
// is drawn and when the viewer is left, never while the objects that show them are on screen.
#include "report/viewer/rw_viewer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <new>
#include <tuple>

#include "foundation/hooks/pi_hooks.h"
#include "manager/display/font_objects.h"
#include "manager/display/sm_display.h"
#include "manager/display/sm_display_fonts.h"
#include "manager/display/sm_display_texts.h"
#include "report/geometry/rw_geometry.h"
#include "report/pictures/rw_pictures.h"
#include "report/services/rw_services.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_ids.h"
#include "screen/objects/sm_screen.h"
#include "vnt/pi_driver.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_chart.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_os.h"
#include "vnt/sm_pi_props.h"
#include "vnt/sm_prop.h"

// A namespace of its own: unity batches put this file beside the character drawing.
namespace gui_drawing {
namespace {

// A display of 96 pixels an inch when no platform says otherwise.
constexpr double kDefaultPixelsPerTwip = 96.0 / 1440.0;
// The recording driver's cell when no form answers.
constexpr int kDefaultCellWidth = 8;
constexpr int kDefaultCellHeight = 16;
// The viewport's margin around the page, in pixels.
constexpr int kViewportMargin = 20;
constexpr unsigned kPieceAttribute = 0x700;
// The colours of what is printed on a page, by the report writer's colour roles: the basic
// colours of the attribute would show it grey on grey.
constexpr const char *kPageText = "rw_page_text";
constexpr const char *kPageBackground = "inherit";
// The colour edits of a screen object.
constexpr int kForegroundEdit = 83;
constexpr int kBackgroundEdit = 84;
// The viewer screen's own rows above the page: its key line and page field.
constexpr int kOwnRows = 2;
// The window-system answer of the system-id request for MS-Windows.
constexpr int kSystemWindows = 3;
// A text of no size takes its font's (tenths of a point) twice; 10 points when that has none.
constexpr int kDefaultTextSize = 200;
// The smallest size a page's text is drawn in: one point.
constexpr int kSmallestTextSize = 20;
constexpr int kPlatformTextExtent = 3;
constexpr int kPlatformSizesLabel = 11;
constexpr int kPlatformDrawEnd = 12;

int zoom_state = RW_DRAW_FULL;

// The platform answers 0 and writes the value: a value it left alone keeps the default.
double platform_pixels_per_twip(unsigned operation)
{
    double value = 0;
    if (rw_mw_gui_hook)
        rw_mw_gui_hook(operation, 0, &value);
    return value > 0 ? value : kDefaultPixelsPerTwip;
}

// Brings the display up to date, the presentation layer's windows with it: a form opened since
// the last pass of the input loop gets its window (and with it its cell and viewport) here.
void display_up_to_date()
{
    sm_flush();
    pi_control(PI_CTL_SYNC, 0, nullptr);
}

// The viewer window's client size in pixels; false when the presentation layer has none.
bool viewport_size(int *width, int *height)
{
    if (!pi_control_installed() || !sm_cur_screen)
        return false;
    std::intptr_t view[7] = {reinterpret_cast<std::intptr_t>(sm_cur_screen), 0, 0, 0, 0, 0, 0};
    if (pi_control(PI_CTL_VIEW_GET, 0, view, -1) != 0) {
        display_up_to_date();
        view[0] = reinterpret_cast<std::intptr_t>(sm_cur_screen);
        if (pi_control(PI_CTL_VIEW_GET, 0, view, -1) != 0)
            return false;
    }
    *width = static_cast<int>(view[3]);
    *height = static_cast<int>(view[4]);
    return true;
}

// The form's grid cell in pixels: cell (1, 1) lies one cell width across and one cell height
// down. A form whose window is not made yet answers cells of one pixel; the cell known stays.
void read_cell(RwViewScale *scale)
{
    display_up_to_date();
    int x = 0, y = 0;
    if (sm_translatecoords(1, 1, &x, &y) == 0 && x > 1 && y > 1) {
        scale->cell_width = x;
        scale->cell_height = y;
    }
}

// The drawing state of a viewer screen: the scale of the page shown, the templates the objects
// are copied from (their screen held off the window stack), the text-run queue of the page and
// the temporary files its pictures and graphs are shown from.
struct GuiState {
    RwViewScale scale{};
    double origin_x = 0, origin_y = 0; // the page's origin moved by its margins, in pixels
    SmScreen *templates = nullptr;
    SmArea *chart = nullptr, *box = nullptr, *hline = nullptr, *vline = nullptr;
    RwTextQueue queue;
    std::vector<std::string> temporary;
};

struct Page {
    GuiState *state;
    SmScreen *screen;
};

void remove_temporary(GuiState *state)
{
    for (const std::string &name : state->temporary)
        std::remove(name.c_str());
    state->temporary.clear();
}

// Opens the templates as an internal screen, finds them and takes their screen off the window
// stack, so that the viewer is current again while they stay at hand.
void templates_open(GuiState *state)
{
    SmScreen *viewer = sm_cur_screen;
    if (rw_view_templates_open() != 0 || !sm_cur_screen || sm_cur_screen == viewer)
        return;
    SmScreen *templates = sm_cur_screen;
    state->chart = sm_area_by_name("chart_template", templates);
    state->box = sm_area_by_name("box_template", templates);
    state->hline = sm_area_by_name("hline_template", templates);
    state->vline = sm_area_by_name("vline_template", templates);
    state->templates = rw_report_pop();
}

void templates_close(GuiState *state)
{
    if (!state->templates)
        return;
    rw_report_push(state->templates);
    rw_report_screen_close(RW_OPEN_NO_TM_EVENTS);
    state->templates = nullptr;
}

// Sets a real-valued grid measure through the presentation layer's properties.
void set_measure(void *object, int property, double value)
{
    const int id = pr_obj_id(0, object);
    if (id <= 0)
        return;
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    sm_prop_set_str(id, property, text);
}

int grid_cell(double position) { return std::clamp(static_cast<int>(std::floor(position)), 0, 253); }

// Places a copy of a template at the pixel rectangle (x, y, w, h); w or h 0 for lines.
SmArea *place(const Page &page, double x, double y, double w, double h, bool graph)
{
    const GuiState &state = *page.state;
    const RwViewScale &scale = state.scale;
    SmArea *model = graph ? (pi_control_installed() ? state.chart : nullptr)
                    : w > 0 && h > 0 ? state.box
                    : w > 0          ? state.hline
                    : h > 0          ? state.vline
                                     : nullptr;
    if (!model)
        return nullptr;
    const double start_column = x / scale.cell_width, start_row = y / scale.cell_height;
    const double end_column = w > 0 ? (x + w) / scale.cell_width : start_column;
    const double end_row = h > 0 ? (y + h) / scale.cell_height : start_row;
    SmArea *area = sm_area_copy(page.screen, model);
    if (!area)
        return nullptr;
    // The cells it covers, for whatever reads the screen by cells; the window shows the reals.
    sm_area_move(area, grid_cell(start_row), grid_cell(start_column));
    sm_area_resize(area, std::max(1, grid_cell(end_row) - grid_cell(start_row) + 1),
                   std::max(1, grid_cell(end_column) - grid_cell(start_column) + 1));
    set_measure(area, PR_GUI_START_COLUMN, start_column);
    set_measure(area, PR_GUI_START_ROW, start_row);
    // A horizontal line has no end row of its own, a vertical one no end column.
    if (w > 0)
        set_measure(area, PR_GUI_END_COLUMN, end_column);
    if (h > 0)
        set_measure(area, PR_GUI_END_ROW, end_row);
    return area;
}

int device_class()
{
    return pi_control(PI_CTL_SYSTEM_ID, 0, nullptr) == kSystemWindows ? 1 : 0;
}

// A piece's size in twentieths of a point as the window shows it: a text's own size came zoomed
// with the item; one of no size takes its font's, zoomed here.
int shown_size(const GuiState &state, int size)
{
    if (size != 0)
        return size;
    int tenths = 0;
    if (const int font = sm_font_new()) {
        font_map_resolve(font, device_class());
        sm_font_get(font, FONT_ATTR_SIZE, &tenths, nullptr);
        sm_font_free(font);
    }
    size = tenths > 0 ? tenths * 2 : kDefaultTextSize;
    return static_cast<int>(size * state.scale.y / state.scale.pixels_y);
}

// A font-list entry for a piece of text, its size in tenths of a point as the window shows it.
int runtime_font(const GuiState &state, const char *face, int size, std::uint32_t style)
{
    const int font = sm_font_new();
    if (!font)
        return 0;
    const int device = device_class();
    size = shown_size(state, size);
    sm_font_set(font, FONT_ATTR_NAME, 0, face);
    sm_font_set(font, FONT_ATTR_DEVICE_NAME, 0, face);
    sm_font_set(font, FONT_ATTR_SIZE, size / 2, nullptr);
    sm_font_set(font, FONT_ATTR_BOLD, static_cast<int>(style & RW_STYLE_WEIGHT), nullptr);
    sm_font_set(font, FONT_ATTR_ITALIC, static_cast<int>((style & RW_STYLE_SLANT) >> 2), nullptr);
    sm_font_set(font, FONT_ATTR_UNDERLINE, static_cast<int>((style & RW_STYLE_UNDERLINE) >> 4), nullptr);
    font_map_resolve(font, device);
    // A text of no face takes the font map's default face, and its default size with it: the
    // size stays the page's, or a page in miniature shows its texts full size over each other.
    sm_font_set(font, FONT_ATTR_SIZE, size / 2, nullptr);
    pi_control(PI_CTL_FONT_NORMALIZE, font, nullptr);
    return font;
}

// A display text made here takes its colours by name, as the library's own objects do: its colour
// edits are first marked as holding names (an object made with an attribute holds none), then
// the names are set, which has the screen recoloured.
void page_colours(void *object)
{
    const int id = pr_obj_id(0, object);
    if (id <= 0)
        return;
    const unsigned char by_name[2] = {1, 0};
    for (const auto &[edit, property, name] : {std::tuple{kForegroundEdit, PR_FG_COLOR_NAME, kPageText},
                                               std::tuple{kBackgroundEdit, PR_BG_COLOR_NAME, kPageBackground}}) {
        edit_put(object, edit, -1, 0, by_name, sizeof by_name);
        sm_prop_set_str(id, property, name);
    }
}

// A text piece placed by the text-run queue (twips, the zoom already in them).
int draw_piece(void *context, int x, int y, const char *text, const char *face, int size, std::uint32_t style)
{
    const Page &page = *static_cast<Page *>(context);
    const GuiState &state = *page.state;
    const RwViewScale &scale = state.scale;
    const double px = x * scale.pixels_x + state.origin_x;
    const double py = y * scale.pixels_y + state.origin_y;
    const double column = px / scale.cell_width, row = py / scale.cell_height;
    const int length = text ? static_cast<int>(std::char_traits<char>::length(text)) : 0;
    // Under a point a text cannot be read, and the window system draws a font of no height in
    // its default size, over the text's neighbours: a page that small shows its lines only.
    if (shown_size(state, size) < kSmallestTextSize)
        return 0;
    SmLabel *label = sm_label_new(page.screen, grid_cell(row), grid_cell(column), length, kPieceAttribute, text);
    if (!label)
        return 0;
    page_colours(label);
    set_measure(label, PR_GUI_START_COLUMN, column);
    set_measure(label, PR_GUI_START_ROW, row);
    if (const int font = runtime_font(state, face, size, style)) {
        if (sm_font_to_edits(font, label) == 0)
            sm_obj_font_apply(label, 1);
        sm_font_free(font);
    }
    return 0;
}

int draw_segment(void *context, int x, int y, int length, int horizontal)
{
    const Page &page = *static_cast<Page *>(context);
    const GuiState &state = *page.state;
    const RwViewScale &scale = state.scale;
    const double px = x * scale.x + state.origin_x, py = y * scale.y + state.origin_y;
    if (horizontal)
        place(page, px, py, length * scale.x, 0, false);
    else
        place(page, px, py, 0, length * scale.y, false);
    return 0;
}

// The width of a text in the item's (zoomed) twips: measured by the window system in the
// piece's font, else estimated from the form's cell at the zoomed size.
int text_width(const GuiState &state, const RwItem &item, const RwTextContent &content)
{
    const RwViewScale &scale = state.scale;
    const int length = std::max(item.length, 0);
    if (rw_mw_gui_hook) {
        const int font = runtime_font(state, content.font, content.size, content.style);
        RwTextExtent extent{content.text, length, 0, 0};
        rw_mw_gui_hook(kPlatformTextExtent, font, &extent);
        sm_font_free(font);
        return extent.width;
    }
    return static_cast<int>(length * scale.cell_width * scale.factor / scale.pixels_x);
}

void put_text(Page &page, RwmItem *record)
{
    GuiState &state = *page.state;
    RwItem &item = record->item;
    auto *content = static_cast<RwTextContent *>(item.content);
    if (!content || !content->text)
        return;
    if (zoom_state != RW_DRAW_ACTUAL) {
        // The zoom goes into the item once: the line unit carries it for the offset inside the
        // line and the height, which count in hundredths of it and so are not zoomed again.
        const double zx = state.scale.x / state.scale.pixels_x, zy = state.scale.y / state.scale.pixels_y;
        item.x = static_cast<std::int32_t>(std::lround(item.x * zx));
        item.width = static_cast<std::int32_t>(std::lround(item.width * zx));
        item.line_unit = static_cast<std::int32_t>(std::lround(item.line_unit * zy));
        record->position = static_cast<std::int32_t>(std::lround(record->position * zy));
        content->size = static_cast<std::int32_t>(std::lround(content->size * zy));
    }
    rw_text_queue_put(&item, &state.queue, record->position, text_width(state, item, *content), draw_piece, &page);
}

void put_image(Page &page, RwmItem *record)
{
    GuiState &state = *page.state;
    const RwViewScale &scale = state.scale;
    auto *content = static_cast<RwImageContent *>(record->item.content);
    RwRect rect;
    rw_item_rect(&record->item, &rect);
    const double x = rect.left * scale.x + state.origin_x;
    const double y = (record->position + rect.top) * scale.y + state.origin_y;
    const double column = x / scale.cell_width, row = y / scale.cell_height;
    const char *name = content && content->name ? content->name : "";
    const int length = static_cast<int>(std::char_traits<char>::length(name));
    SmLabel *label = sm_label_new(page.screen, grid_cell(row), grid_cell(column), length, kPieceAttribute, name);
    if (!label)
        return;
    set_measure(label, PR_GUI_START_COLUMN, column);
    set_measure(label, PR_GUI_START_ROW, row);
    if (!rw_mw_gui_hook || rw_mw_gui_hook(kPlatformSizesLabel, 0, label) == 0) {
        set_measure(label, PR_GUI_HEIGHT, rect.height * scale.y / scale.cell_height);
        set_measure(label, PR_GUI_WIDTH, rect.width * scale.x / scale.cell_width);
    }
    if (!content)
        return;
    char file[1024];
    if (!sm_tmpnam_suffix(file, sizeof file, ".bmp"))
        return;
    if (rw_bmp_write(content, file) != 0) {
        std::remove(file);
        return;
    }
    state.temporary.emplace_back(file);
    const int id = pr_obj_id(0, label);
    sm_prop_set_str(id, PR_ACTIVE_PIXMAP, file);
    // The text names the picture shown, whole: a display text keeps its length otherwise.
    sm_label_set_length(label, static_cast<int>(std::char_traits<char>::length(file)));
    sm_prop_set_str(id, PR_LABEL, file);
}

void put_graph(Page &page, RwmItem *record)
{
    GuiState &state = *page.state;
    const RwViewScale &scale = state.scale;
    auto *content = static_cast<RwFileContent *>(record->item.content);
    if (!content || !content->name)
        return;
    state.temporary.emplace_back(content->name);
    RwRect rect;
    rw_item_rect(&record->item, &rect);
    const double x = rect.left * scale.x + state.origin_x;
    const double y = (record->position + rect.top) * scale.y + state.origin_y;
    if (SmArea *chart = place(page, x, y, rect.width * scale.x, rect.height * scale.y, true))
        sm_chart_load_dump(chart, content->name, "daveveraR");
}

int play_record(int type, void *block, void *context)
{
    Page &page = *static_cast<Page *>(context);
    auto *record = static_cast<RwmItem *>(block);
    switch (type) {
    case RWM_TEXT:
        if (record)
            put_text(page, record);
        break;
    case RWM_END_LINE: rw_text_queue_flush(&page.state->queue, draw_piece, &page); break;
    case RWM_LINE:
        rw_text_queue_flush(&page.state->queue, draw_piece, &page);
        if (record)
            rw_line_segments(&record->item, record->position, draw_segment, &page);
        break;
    case RWM_IMAGE:
        if (record)
            put_image(page, record);
        break;
    case RWM_FILE:
        if (record)
            put_graph(page, record);
        break;
    default: break;
    }
    return 0;
}

// Takes the page drawn before away: its display texts and every box of the viewer screen. The
// rows above the page are the viewer's own (its key line) and stay.
void clear_screen(SmScreen *screen)
{
    for (SmLabel *label = screen->labels; label;) {
        SmLabel *next = label->next;
        if (label->row >= kOwnRows)
            sm_label_free(label);
        label = next;
    }
    while (screen->areas)
        sm_area_free(screen->areas);
}

void draw_page(RwmView *view, GuiState *state, bool whole_page)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen || !view)
        return;
    RwViewScale &scale = state->scale;
    Page page{state, screen};
    if (whole_page) {
        remove_temporary(state);
        clear_screen(screen);
        read_cell(&scale);
        const int width = rw_mtf_page_info(view, 3);
        const int height = rw_mtf_page_info(view, 4);
        if (width <= 0 || height <= 0)
            return;
        int view_width = 0, view_height = 0;
        const bool full = zoom_state != RW_DRAW_ACTUAL && viewport_size(&view_width, &view_height);
        // The page lies below the viewer's own rows, so that its page field never covers it.
        const int own = kOwnRows * scale.cell_height;
        rw_view_scale_compute(&scale, width, height, full, view_width, view_height - own);
        scale.y0 += own;
        const double across = width * scale.x, down = height * scale.y;
        place(page, scale.x0, scale.y0, across, 0, false);
        place(page, scale.x0, scale.y0 + down, across, 0, false);
        place(page, scale.x0, scale.y0, 0, down, false);
        place(page, scale.x0 + across, scale.y0, 0, down, false);
        state->origin_x = scale.x0 + rw_mtf_page_info(view, 5) * scale.x;
        state->origin_y = scale.y0 + rw_mtf_page_info(view, 6) * scale.y;
    }
    rw_text_queue_init(&state->queue);
    if (whole_page)
        rw_mtf_play_page(view, play_record, &page);
    else
        rw_mtf_play_on(view, play_record, &page);
    rw_text_queue_flush(&state->queue, draw_piece, &page);
    rw_text_queue_init(&state->queue);
}

} // namespace
} // namespace gui_drawing


void rw_view_scale_compute(RwViewScale *scale, int width, int height, bool full_page, int view_width,
                           int view_height)
{
    using namespace gui_drawing;
    scale->x0 = scale->cell_width;
    scale->y0 = scale->cell_width;
    scale->factor = 1.0;
    if (full_page && width > 0 && height > 0) {
        const int usable_width = view_width - kViewportMargin > 1 ? view_width - kViewportMargin : 1;
        const int usable_height = view_height - kViewportMargin > 1 ? view_height - kViewportMargin : 1;
        const double fx = usable_width / static_cast<double>(width) / scale->pixels_x;
        const double fy = usable_height / static_cast<double>(height) / scale->pixels_y;
        if (fx > fy) {
            scale->factor = fy;
            scale->x0 = (usable_width - fy * width * scale->pixels_x) / 2;
        } else {
            scale->factor = fx;
            scale->y0 = (usable_height - fx * height * scale->pixels_y) / 2;
        }
    }
    scale->x = scale->factor * scale->pixels_x;
    scale->y = scale->factor * scale->pixels_y;
}

int rw_view_gui_callback(unsigned operation, int, void *data)
{
    using namespace gui_drawing;
    switch (operation) {
    case RW_DRAW_ACTUAL: zoom_state = RW_DRAW_ACTUAL; return 0;
    case RW_DRAW_FULL: zoom_state = RW_DRAW_FULL; return 0;
    case RW_DRAW_IS_FULL: return zoom_state == RW_DRAW_FULL ? 1 : 0;
    default: break;
    }
    auto *record = static_cast<RwViewDraw *>(data);
    if (!record || !record->state)
        return 0;
    switch (operation) {
    case RW_DRAW_BEGIN: {
        void *memory = sm_fmalloc(sizeof(GuiState));
        if (!memory) {
            *record->state = nullptr;
            return 0;
        }
        auto *state = new (memory) GuiState;
        RwViewScale &scale = state->scale;
        scale.pixels_x = platform_pixels_per_twip(1);
        scale.pixels_y = platform_pixels_per_twip(2);
        scale.cell_width = kDefaultCellWidth;
        scale.cell_height = kDefaultCellHeight;
        read_cell(&scale);
        templates_open(state);
        *record->state = state;
        return 0;
    }
    case RW_DRAW_PAGE:
    case RW_DRAW_ON:
        if (auto *state = static_cast<GuiState *>(*record->state))
            draw_page(record->view, state, operation == RW_DRAW_PAGE);
        return 0;
    case RW_DRAW_END: {
        auto *state = static_cast<GuiState *>(*record->state);
        if (!state)
            return 0;
        remove_temporary(state);
        if (rw_mw_gui_hook)
            rw_mw_gui_hook(kPlatformDrawEnd, 0, nullptr);
        templates_close(state);
        state->~GuiState();
        sm_ffree(state);
        *record->state = nullptr;
        return 0;
    }
    default: return 0;
    }
}

const RwViewScale *rw_view_gui_scale(const void *state)
{
    using namespace gui_drawing;
    return state ? &static_cast<const GuiState *>(state)->scale : nullptr;
}

bool rw_view_gui_page_extent(const void *state, RwmView *view, int *width, int *height)
{
    if (!state || !view || rw_view_gui_hook != rw_view_gui_callback)
        return false;
    const RwViewScale &scale = static_cast<const gui_drawing::GuiState *>(state)->scale;
    const int page_width = rw_mtf_page_info(view, 3), page_height = rw_mtf_page_info(view, 4);
    if (page_width <= 0 || page_height <= 0 || scale.x <= 0 || scale.y <= 0)
        return false;
    *width = static_cast<int>(std::ceil(2 * scale.x0 + page_width * scale.x));
    *height = static_cast<int>(std::ceil(2 * scale.y0 + page_height * scale.y));
    return true;
}

// Building the item table of a format screen. Records are made in build units (a character
// cell is 100 by 100; a pixel-laid-out screen counts its grid cell's pixels times 100), clipped
// at the layout areas that divide the screen into the report's areas, then converted to
// hundredths of a cell and of a line and sorted into reading order. On a pixel screen with
// layout areas the rows of each area are lined up with the area's own line, and a record taller
// than a line gets continuation copies for the further lines, so that every line it covers
// stays in the output.
//
// Boxes and lines are split into pieces a character device can draw: corners, edges through
// whole cells, and the half cells where a line runs from or to the middle of a cell.
//
// A screen drawn for a window system keeps its pixel geometry when it prints in characters; in
// layout mode 1 (the text and HTML drivers) each record is then also clipped as the drawing
// places it, and dropped when the drawing drops it.
#include "report/items/rw_items.h"

#include <algorithm>
#include <vector>

#include "report/merge/rw_merge.h"
#include "report/nodes/rw_node.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/open_screens.h"
#include "vnt/sm_memory.h"

namespace {

struct Build {
    SmScreen *screen = nullptr;
    bool pixels = false;
    int cell_width = 100; // build units of one cell
    int cell_height = 100;
    // A character screen built for layout mode 1 whose objects also carry the pixel geometry
    // of a window-system drawing: each record is clipped a second time in those pixels.
    bool pixel_test = false;
    int pixel_cell_height = 100; // the drawing's cell height, pixels x 100
    std::vector<RwAreaItem> records;
};

// Where an object lies in the pixels of its window-system drawing (pixels x 100), when it
// carries that drawing's top.
struct PixelPlace {
    bool known = false;
    int x = 0, y = 0, width = 0, height = 0;
};

int stored(void *object, int attribute, int fallback)
{
    const int value = rw_geom_stored_int(object, attribute);
    return value >= 0 ? value * 100 : fallback;
}

// A pixel attribute in build units, or the fallback when the object has none.
int geometry(const Build &b, void *object, int attribute, int fallback)
{
    if (!b.pixels)
        return fallback;
    const int value = rw_geom_get_int(object, attribute);
    return value >= 0 ? value * 100 : fallback;
}

int area_top(const Build &b, SmArea *area) { return geometry(b, area, RW_GEOM_TOP, area->first_row * b.cell_height); }

// Clips a record at the layout areas: one that runs into an area ends at the area's top; one
// that starts on the area's own line moves below it, losing that much height. False when it is
// left with no height (only a horizontal line piece may have none). In pixels the areas' tops
// and the cell height are those of the window-system drawing.
bool clip_at_areas(const Build &b, RwAreaItem &record, bool in_pixels)
{
    const int cell_height = in_pixels ? b.pixel_cell_height : b.cell_height;
    for (SmArea *area = b.screen->areas; area; area = area->next) {
        if (!(area->flags & AREA_LAYOUT))
            continue;
        const int top = in_pixels ? stored(area, RW_GEOM_TOP, area->first_row * cell_height) : area_top(b, area);
        if (top >= record.y + record.height)
            break;
        if (record.y < top) {
            record.height = top - record.y;
        } else if (record.y < top + cell_height) {
            const int moved = top + cell_height - record.y;
            record.y += moved;
            record.height -= moved;
        }
        if (record.height < 0 || (record.height == 0 && record.type != RW_LINE_HORIZONTAL))
            return false;
    }
    return true;
}

// Keeps a record as the layout areas leave it. With the pixel test, a record whose object lies
// in the drawing where the areas drop it is dropped as well: what a window-system drawing
// leaves out of an area stays out when the same screen prints in characters.
void rw_items_add(Build &b, RwAreaItem record, const PixelPlace &place = PixelPlace{})
{
    if (!clip_at_areas(b, record, false))
        return;
    if (b.pixel_test && place.known) {
        RwAreaItem in_pixels = record;
        in_pixels.x = place.x;
        in_pixels.y = place.y;
        in_pixels.width = place.width;
        in_pixels.height = place.height;
        if (!clip_at_areas(b, in_pixels, true))
            return;
    }
    b.records.push_back(record);
}

// An object's place in the drawing: its left, top, width and height attributes (one cell high
// when it has no height); unknown without a top.
PixelPlace drawn_place(const Build &b, void *object)
{
    PixelPlace place;
    if (!b.pixel_test || rw_geom_stored_int(object, RW_GEOM_TOP) < 0)
        return place;
    place.known = true;
    place.x = stored(object, RW_GEOM_LEFT, 0);
    place.y = stored(object, RW_GEOM_TOP, 0);
    place.width = stored(object, RW_GEOM_WIDTH, 0);
    place.height = stored(object, RW_GEOM_HEIGHT, b.pixel_cell_height);
    return place;
}

RwAreaItem record_of(int type, int x, int y, int width, int height, void *object, void *element)
{
    return RwAreaItem{0, type, x, y, width, height, object, element};
}

bool printed_widget(const SmWidget *widget)
{
    switch (widget->type) {
    case WT_FIELD:
    case WT_DYNAMIC_LABEL:
    case WT_SINGLE_LINE_TEXT:
    case WT_MULTILINE_TEXT:
    case WT_LIST_BOX:
    case WT_COMBO_BOX: return true;
    default: return false;
    }
}

void add_widget(Build &b, SmWidget *widget)
{
    if (!printed_widget(widget) || !widget->first)
        return;
    const int type = rw_item_is_picture(widget) ? RW_AREA_PICTURE : RW_AREA_FIELD;
    const SmElement *first = widget->first;
    const int count = widget->element_count;
    int x = first->col * b.cell_width;
    int y = first->row * b.cell_height;
    int width = widget->length * b.cell_width;
    int height = b.cell_height;
    bool horizontal = false;
    int gap = 0;
    if (count > 1) {
        horizontal = first[count - 1].row == first->row;
        gap = horizontal ? (first[1].col - first->col - widget->length) * b.cell_width
                         : (first[1].row - first->row - 1) * b.cell_height;
    }
    if (b.pixels) {
        x = geometry(b, widget, RW_GEOM_LEFT, x);
        y = geometry(b, widget, RW_GEOM_TOP, y);
        width = geometry(b, widget, RW_GEOM_WIDTH, width);
        // A multi-line text or list box shows all its occurrences in one window of its own.
        if (widget->type != WT_MULTILINE_TEXT && widget->type != WT_LIST_BOX) {
            height = geometry(b, widget, RW_GEOM_HEIGHT, height);
            const bool placed = rw_geom_get_int(widget, RW_GEOM_LEFT) >= 0;
            gap = geometry(b, widget, RW_GEOM_GAP, placed ? 0 : gap);
        }
    }
    // The occurrences in the drawing: those of a horizontal array lie their width and the gap
    // apart; every other occurrence is tested where the drawing puts the widget.
    PixelPlace place = drawn_place(b, widget);
    const int drawn_gap = place.known ? stored(widget, RW_GEOM_GAP, 0) : 0;
    for (int i = 0; i < count; i++) {
        rw_items_add(b, record_of(type, x, y, width, height, widget, &widget->first[i]), place);
        if (horizontal) {
            x += width + gap;
            place.x += place.width + drawn_gap;
        } else {
            y += height + gap;
        }
    }
}

void add_label(Build &b, SmLabel *label)
{
    if (label->flags || label->kind != 0)
        return;
    const int type = rw_item_is_picture(label) ? RW_AREA_PICTURE : RW_AREA_LABEL;
    const int x = geometry(b, label, RW_GEOM_LEFT, label->col * b.cell_width);
    const int y = geometry(b, label, RW_GEOM_TOP, label->row * b.cell_height);
    const int width = geometry(b, label, RW_GEOM_WIDTH, label->length * b.cell_width);
    const int height = geometry(b, label, RW_GEOM_HEIGHT, b.cell_height);
    rw_items_add(b, record_of(type, x, y, width, height, label, label), drawn_place(b, label));
}

// A box's place in the drawing: from its left, top, right and bottom attributes. Each piece
// of a drawn box is tested as the whole box.
PixelPlace drawn_box(const Build &b, SmArea *box)
{
    PixelPlace place;
    if (!b.pixel_test || rw_geom_stored_int(box, RW_GEOM_TOP) < 0)
        return place;
    place.known = true;
    place.x = stored(box, RW_GEOM_LEFT, 0);
    place.y = stored(box, RW_GEOM_TOP, 0);
    place.width = std::max(stored(box, RW_GEOM_RIGHT, place.x) - place.x, 0);
    place.height = std::max(stored(box, RW_GEOM_BOTTOM, place.y) - place.y, 0);
    return place;
}

// The pieces of a drawn box or line, all in build units.
void split_box(Build &b, SmArea *box, int a, int top, int w, int h)
{
    const int c = b.cell_width, r = b.cell_height;
    const bool is_box = (box->flags & AREA_BOX) != 0;
    const bool vertical = !is_box && (box->flags & AREA_VLINE);
    if (!is_box) {
        if (vertical)
            w = 0;
        else
            h = 0;
    }
    const int f = (a / c + 1) * c;   // the first column boundary after the left edge
    const int g = (top / r + 1) * r; // the first line boundary after the top
    const int l = (a + w) / c * c;   // the last column boundary at or before the right edge
    const int m = (top + h) / r * r; // the last line boundary at or before the bottom
    const PixelPlace place = drawn_box(b, box);
    auto piece = [&](int kind, int x, int y, int width, int height) {
        rw_items_add(b, record_of(kind, x, y, width, height, box, box), place);
    };
    if (!is_box && !vertical) {
        if (f <= l) {
            piece(RW_LINE_HORIZONTAL, a, top, f - a, 0);
            if (f < l)
                piece(RW_LINE_HORIZONTAL, f, top, l - f, 0);
            piece(RW_LINE_HORIZONTAL, l, top, a + w - l, 0);
        } else {
            piece(RW_LINE_HORIZONTAL, a, top, w, 0);
        }
        return;
    }
    const int left_width = l < f ? w : f - a;
    const int right_width = l < f ? 0 : a + w - l;
    const int top_height = m < g ? h : g - top;
    const int bottom_height = m < g ? 0 : top + h - m;
    piece(vertical ? RW_LINE_VERTICAL_TOP : RW_LINE_TOP_LEFT, a, top, left_width, top_height);
    if (is_box) {
        piece(RW_LINE_TOP_RIGHT, a + w - right_width, top, right_width, top_height);
        if (f < l)
            piece(RW_LINE_HORIZONTAL, f, top, l - f, 0);
    }
    piece(vertical ? RW_LINE_VERTICAL_BOTTOM : RW_LINE_BOTTOM_LEFT, a, top + h - bottom_height, left_width,
          bottom_height);
    if (is_box) {
        piece(RW_LINE_BOTTOM_RIGHT, a + w - right_width, top + h - bottom_height, right_width, bottom_height);
        if (f < l)
            piece(RW_LINE_HORIZONTAL, f, top + h, l - f, 0);
    }
    for (int y = g; y < m; y += r) {
        piece(RW_LINE_VERTICAL, a, y, 0, r);
        if (is_box)
            piece(RW_LINE_VERTICAL, a + w, y, 0, r);
    }
}

void add_box(Build &b, SmArea *box)
{
    // Lines run through the middle of their cells.
    const int left = geometry(b, box, RW_GEOM_LEFT, box->first_col * b.cell_width + b.cell_width / 2);
    const int right = geometry(b, box, RW_GEOM_RIGHT, box->last_col * b.cell_width + b.cell_width / 2);
    const int top = geometry(b, box, RW_GEOM_TOP, box->first_row * b.cell_height + b.cell_height / 2);
    const int bottom = geometry(b, box, RW_GEOM_BOTTOM, box->last_row * b.cell_height + b.cell_height / 2);
    if (box->flags <= 20) {
        split_box(b, box, left, top, right - left, bottom - top);
        return;
    }
    if (rw_item_is_picture(box))
        rw_items_add(b, record_of(RW_AREA_PICTURE, left, top, right - left, bottom - top, box, box), drawn_box(b, box));
    else if (box->flags & AREA_CHART)
        rw_items_add(b, record_of(RW_AREA_CHART, left, top, right - left, bottom - top, box, box), drawn_box(b, box));
}

int visit(int kind, void *object, void *data)
{
    auto &b = *static_cast<Build *>(data);
    switch (kind) {
    case SM_OBJ_WIDGET: add_widget(b, static_cast<SmWidget *>(object)); break;
    case SM_OBJ_LABEL: add_label(b, static_cast<SmLabel *>(object)); break;
    case SM_OBJ_AREA: add_box(b, static_cast<SmArea *>(object)); break;
    default: break;
    }
    return 0;
}

void sort_records(std::vector<RwAreaItem> &records)
{
    std::stable_sort(records.begin(), records.end(), [](const RwAreaItem &p, const RwAreaItem &q) {
        return p.y / 100 != q.y / 100 ? p.y / 100 < q.y / 100 : p.x / 100 < q.x / 100;
    });
}

// Rows between two layout areas follow the fraction of a line at which the area above them
// starts, so that they print on whole lines below it.
void carry_offsets(Build &b)
{
    std::size_t at = 0;
    int carried = 0;
    for (SmArea *area = b.screen->areas; area; area = area->next) {
        if (!(area->flags & AREA_LAYOUT))
            continue;
        const int top = static_cast<int>(static_cast<long long>(area_top(b, area)) * 100 / b.cell_height);
        for (; at < b.records.size() && b.records[at].y < top; at++)
            b.records[at].y += carried;
        carried = -(top % 100);
    }
}

void add_continuations(Build &b)
{
    const std::size_t count = b.records.size();
    for (std::size_t i = 0; i < count; i++) {
        RwAreaItem copy = b.records[i];
        if (copy.y < 0)
            continue;
        copy.flags |= RW_AREA_CONTINUATION;
        const int next_line = (copy.y / 100 + 1) * 100;
        if (copy.y % 100 != 0 && copy.y + copy.height > next_line) {
            copy.height -= next_line - copy.y;
            copy.y = next_line;
            b.records.push_back(copy);
        }
        while (copy.height > 100) {
            copy.height -= 100;
            copy.y += 100;
            b.records.push_back(copy);
        }
    }
}

bool has_layout_area(SmScreen *screen)
{
    for (SmArea *area = screen->areas; area; area = area->next)
        if (area->flags & AREA_LAYOUT)
            return true;
    return false;
}

// Twips per cell of a pixel screen: its cell in pixels over the window system's pixels per twip.
void format_units(SmScreen *screen, int *column_unit, int *line_unit)
{
    *column_unit = *line_unit = 0;
    RwScreenExt *ext = rw_screen_ext(screen);
    if (!ext)
        return;
    const int width = rw_geom_get_int(screen, RW_GEOM_CELL_WIDTH);
    const int height = rw_geom_get_int(screen, RW_GEOM_CELL_HEIGHT);
    if (ext->scale_x > 0 && width > 0)
        *column_unit = static_cast<int>(width / ext->scale_x);
    if (ext->scale_y > 0 && height > 0)
        *line_unit = static_cast<int>(height / ext->scale_y);
}

} // namespace

RwAreaItem *rw_items_build(int *count, int *column_unit, int *line_unit, int snap)
{
    int ignored = 0;
    if (!count)
        count = &ignored;
    *count = 0;
    if (column_unit)
        *column_unit = 0;
    if (line_unit)
        *line_unit = 0;
    SmScreen *screen = sm_cur_screen;
    if (!screen)
        return nullptr;
    Build b;
    b.screen = screen;
    b.pixels = rw_pixel_screens();
    if (b.pixels) {
        if (snap)
            rw_snap_positions(screen);
        int columns = 0, lines = 0;
        format_units(screen, &columns, &lines);
        if (column_unit)
            *column_unit = columns;
        if (line_unit)
            *line_unit = lines;
        const int width = rw_geom_get_int(screen, RW_GEOM_CELL_WIDTH);
        const int height = rw_geom_get_int(screen, RW_GEOM_CELL_HEIGHT);
        b.cell_width = width > 0 ? width * 100 : 100;
        b.cell_height = height > 0 ? height * 100 : 100;
    } else if (snap) {
        b.pixel_test = true;
        b.pixel_cell_height = stored(screen, RW_GEOM_CELL_HEIGHT, 100);
    }
    screen_walk_objects(screen, visit, &b);
    for (RwAreaItem &record : b.records) {
        record.x = static_cast<int>(static_cast<long long>(record.x) * 100 / b.cell_width);
        record.width = static_cast<int>(static_cast<long long>(record.width) * 100 / b.cell_width);
        record.y = static_cast<int>(static_cast<long long>(record.y) * 100 / b.cell_height);
        record.height = static_cast<int>(static_cast<long long>(record.height) * 100 / b.cell_height);
    }
    sort_records(b.records);
    if (b.pixels && has_layout_area(screen)) {
        carry_offsets(b);
        add_continuations(b);
        sort_records(b.records);
    }
    if (b.records.empty())
        return nullptr;
    auto *items = static_cast<RwAreaItem *>(sm_fmalloc(sizeof(RwAreaItem) * b.records.size()));
    if (!items)
        return nullptr;
    std::copy(b.records.begin(), b.records.end(), items);
    *count = static_cast<int>(b.records.size());
    return items;
}

RwItemTable *rw_item_table_build(int snap)
{
    auto *table = static_cast<RwItemTable *>(sm_zalloc(sizeof(RwItemTable)));
    if (!table)
        return nullptr;
    table->items = rw_items_build(&table->count, &table->column_unit, &table->line_unit, snap);
    return table;
}

void rw_item_table_free(RwItemTable *table)
{
    if (!table)
        return;
    sm_ffree(table->items);
    sm_ffree(table);
}

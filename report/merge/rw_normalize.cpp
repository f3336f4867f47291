// Two clean-ups of report screens' positions. A screen from an older editor left its first line
// and first column empty; when its record asks for it, they are taken out once as the report
// structure is built. And a pixel-laid-out screen places objects at fractions of lines, which a
// character device cannot print: before its item table is built, the vertical positions are
// moved onto whole lines, each no less than a line below the previous distinct position it was
// below, so that rows keep their order and do not merge.
//
// Snapping works in hundredths of a line, the precision the positions are written with, so that
// its comparisons are exact.
#include "report/merge/rw_merge.h"

#include <cmath>
#include <map>
#include <vector>

#include "report/props/rw_props.h"
#include "screen/objects/obj_lifecycle.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_options.h"

namespace {

struct Positioned {
    int kind;
    void *object;
};

int collect_positioned(int kind, void *object, void *data)
{
    if (kind == SM_OBJ_WIDGET || kind == SM_OBJ_LABEL || kind == SM_OBJ_AREA)
        static_cast<std::vector<Positioned> *>(data)->push_back(Positioned{kind, object});
    return 0;
}

std::vector<Positioned> objects_of(SmScreen *screen)
{
    std::vector<Positioned> objects;
    screen_walk_objects(screen, collect_positioned, &objects);
    return objects;
}

bool layout_area(const Positioned &item)
{
    return item.kind == SM_OBJ_AREA && (static_cast<SmArea *>(item.object)->flags & AREA_LAYOUT);
}

// Boxes whose end row moves with their start row: vertical lines, boxes and charts.
bool tall_box(const Positioned &item)
{
    return item.kind == SM_OBJ_AREA && (static_cast<SmArea *>(item.object)->flags & (AREA_VLINE | AREA_BOX | AREA_CHART));
}

int hundredths(double lines) { return static_cast<int>(std::lround(lines * 100)); }

} // namespace

void rw_screen_normalize(SmScreen *screen)
{
    if (!screen || sm_inquire(I_INXFORM) || !screen->report_trim)
        return;
    screen->report_trim = 0;
    const std::vector<Positioned> objects = objects_of(screen);
    bool up = true, left = true;
    for (const Positioned &item : objects) {
        if (layout_area(item))
            continue;
        if (obj_first_row(item.kind, item.object) == 0)
            up = false;
        if (obj_first_col(item.kind, item.object) == 0)
            left = false;
        if (!up && !left)
            return;
    }
    const int rows = up ? 1 : 0, cols = left ? 1 : 0;
    const bool geometry = rw_screen_old_miravel_compatible(screen) != 0;
    const int cell_width = rw_geom_get_int(screen, RW_GEOM_CELL_WIDTH);
    const int cell_height = rw_geom_get_int(screen, RW_GEOM_CELL_HEIGHT);
    for (const Positioned &item : objects) {
        if (item.kind == SM_OBJ_WIDGET) {
            obj_move_by(item.object, -rows, -cols);
        } else if (item.kind == SM_OBJ_LABEL) {
            auto *label = static_cast<SmLabel *>(item.object);
            label->row = static_cast<unsigned char>(label->row - (label->row >= rows ? rows : 0));
            label->col = static_cast<unsigned char>(label->col - (label->col >= cols ? cols : 0));
        } else {
            auto *area = static_cast<SmArea *>(item.object);
            if (area->first_row >= rows && area->last_row >= rows) {
                area->first_row = static_cast<unsigned char>(area->first_row - rows);
                area->last_row = static_cast<unsigned char>(area->last_row - rows);
            }
            if (area->first_col >= cols && area->last_col >= cols) {
                area->first_col = static_cast<unsigned char>(area->first_col - cols);
                area->last_col = static_cast<unsigned char>(area->last_col - cols);
            }
        }
        if (!geometry)
            continue;
        if (rows) {
            rw_geom_add_real(item.object, RW_GEOM_START_ROW, -1);
            rw_geom_add_int(item.object, RW_GEOM_TOP, -(cell_height > 0 ? cell_height : 0));
        }
        if (cols) {
            rw_geom_add_real(item.object, RW_GEOM_START_COLUMN, -1);
            rw_geom_add_int(item.object, RW_GEOM_LEFT, -(cell_width > 0 ? cell_width : 0));
        }
        if (item.kind == SM_OBJ_AREA) {
            if (rows) {
                rw_geom_add_real(item.object, RW_GEOM_END_ROW, -1);
                rw_geom_add_int(item.object, RW_GEOM_BOTTOM, -(cell_height > 0 ? cell_height : 0));
            }
            if (cols) {
                rw_geom_add_real(item.object, RW_GEOM_END_COLUMN, -1);
                rw_geom_add_int(item.object, RW_GEOM_RIGHT, -(cell_width > 0 ? cell_width : 0));
            }
        }
    }
    screen->flags |= SCR_REDRAW_ALL;
}

void rw_snap_positions(SmScreen *screen)
{
    if (!screen || !rw_pixel_screens())
        return;
    int cell_height = rw_geom_get_int(screen, RW_GEOM_CELL_HEIGHT);
    if (cell_height <= 0)
        cell_height = 1;
    const std::vector<Positioned> objects = objects_of(screen);
    // The distinct rows, in hundredths of a line.
    std::map<int, int> shift;
    for (const Positioned &item : objects) {
        const double start = rw_geom_get_real(item.object, RW_GEOM_START_ROW);
        if (start >= 0)
            shift[hundredths(start)] = 0;
        if (tall_box(item)) {
            const double end = rw_geom_get_real(item.object, RW_GEOM_END_ROW);
            if (end >= 0)
                shift[hundredths(end)] = 0;
        }
    }
    if (shift.empty())
        return;
    int carried = 0, previous = -200;
    for (auto &[row, moved] : shift) {
        const int at = row + carried;
        const int fraction = at % 100;
        carried -= fraction;
        if (row - fraction <= previous)
            carried += 100;
        previous = row;
        moved = carried;
    }
    const int last_shift = shift.rbegin()->second;
    if (last_shift > 0) {
        const double height = rw_geom_get_real(screen, RW_GEOM_GUI_HEIGHT);
        if (height >= 0)
            rw_geom_set_real(screen, RW_GEOM_GUI_HEIGHT, height + last_shift / 100.0);
    }
    auto moved_row = [&](int attribute, int pixel, void *object) {
        const double row = rw_geom_get_real(object, attribute);
        if (row < 0)
            return;
        const int to = hundredths(row) + shift[hundredths(row)];
        rw_geom_set_real(object, attribute, to / 100.0);
        rw_geom_set_int(object, pixel, static_cast<int>(cell_height * (to / 100.0) + 0.5));
    };
    for (const Positioned &item : objects) {
        moved_row(RW_GEOM_START_ROW, RW_GEOM_TOP, item.object);
        if (tall_box(item))
            moved_row(RW_GEOM_END_ROW, RW_GEOM_BOTTOM, item.object);
    }
}

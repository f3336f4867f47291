// The viewer's page drawing under a window system: the scale that fits a page into the viewer's
// window (full page) or keeps the display's own twips-to-pixel ratio (actual size), and the
// zoom state the View menu switches. The zoom state lives across openings of the viewer, so a
// user who chose actual size keeps it for the next report.
#include "report/viewer/rw_viewer.h"

#include <cstdint>

#include "foundation/hooks/pi_hooks.h"
#include "manager/display/sm_display.h"
#include "vnt/pi_driver.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_memory.h"

namespace {

// A display of 96 pixels an inch when no platform says otherwise.
constexpr double kDefaultPixelsPerTwip = 96.0 / 1440.0;
// The recording driver's cell when no form answers.
constexpr int kDefaultCellWidth = 8;
constexpr int kDefaultCellHeight = 16;
// The viewport's margin around the page, in pixels.
constexpr int kViewportMargin = 20;

int zoom_state = RW_DRAW_FULL;

double platform_pixels_per_twip(unsigned operation)
{
    double value = 0;
    if (rw_mw_gui_hook && rw_mw_gui_hook(operation, 0, &value) != 0 && value > 0)
        return value;
    return kDefaultPixelsPerTwip;
}

// The viewer window's client size in pixels; false when the presentation layer has none.
bool viewport_size(int *width, int *height)
{
    if (!pi_control_installed() || !sm_cur_screen)
        return false;
    std::intptr_t view[7] = {reinterpret_cast<std::intptr_t>(sm_cur_screen), 0, 0, 0, 0, 0, 0};
    if (pi_control(PI_CTL_VIEW_GET, 0, view, -1) != 0) {
        sm_flush();
        view[0] = reinterpret_cast<std::intptr_t>(sm_cur_screen);
        if (pi_control(PI_CTL_VIEW_GET, 0, view, -1) != 0)
            return false;
    }
    *width = static_cast<int>(view[3]);
    *height = static_cast<int>(view[4]);
    return true;
}

} // namespace

void rw_view_scale_compute(RwViewScale *scale, int width, int height, bool full_page, int view_width,
                           int view_height)
{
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
        auto *scale = static_cast<RwViewScale *>(sm_fmalloc(sizeof(RwViewScale)));
        if (scale) {
            *scale = RwViewScale{};
            scale->pixels_x = platform_pixels_per_twip(1);
            scale->pixels_y = platform_pixels_per_twip(2);
            scale->cell_width = kDefaultCellWidth;
            scale->cell_height = kDefaultCellHeight;
            // Cell (1, 1) lies one cell width across and one cell height down.
            sm_flush();
            int x = 0, y = 0;
            if (sm_translatecoords(1, 1, &x, &y) == 0 && x > 0 && y > 0) {
                scale->cell_width = x;
                scale->cell_height = y;
            }
        }
        *record->state = scale;
        return 0;
    }
    case RW_DRAW_PAGE: {
        auto *scale = static_cast<RwViewScale *>(*record->state);
        if (!scale || !record->view)
            return 0;
        const int width = rw_mtf_page_info(record->view, 3);
        const int height = rw_mtf_page_info(record->view, 4);
        if (width <= 0 || height <= 0)
            return 0;
        int view_width = 0, view_height = 0;
        const bool full = zoom_state != RW_DRAW_ACTUAL && viewport_size(&view_width, &view_height);
        rw_view_scale_compute(scale, width, height, full, view_width, view_height);
        return 0;
    }
    case RW_DRAW_END:
        sm_ffree(*record->state);
        *record->state = nullptr;
        return 0;
    default: return 0;
    }
}

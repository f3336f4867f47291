// Lengths and natural sizes of fields in pixels: a length in characters, inches or millimetres
// (request 0xc05) and the size a field's text asks for (request 0xc15 with argument 2). The
// rules are the portable ones of mswin/core/wc_field_size.h; the numbers come from the widget's
// font and the display.
#include "mswin/win32/wc_controls_win32.h"

#include <string>

#include "mswin/core/paint/wc_edge3d.h"
#include "mswin/core/forms/wc_field_size.h"
#include "present/objects/pi_array.h"
#include "vnt/pi_changes.h"
#include "vnt/pr_compat.h"

namespace {

constexpr int kMissing = -2;

int units_to_pixels(intptr_t vertical, void *data)
{
    auto *request = static_cast<PiUnitRequest *>(data);
    if (!request)
        return kMissing;
    int cell = 0;
    if (request->unit == PI_UNIT_CHARACTERS) {
        // The array's font, else the group's (a label record); -2 with neither.
        int width = 0, height = 0, widest = 0;
        const int found = request->widget ? mw_font_metrics(WC_FONT_KIND_ARRAY, request->widget, &width, &height, &widest)
                          : request->label ? mw_font_metrics(WC_FONT_KIND_LABEL, request->label, &width, &height, &widest)
                                           : kMissing;
        if (found != 0)
            return kMissing;
        cell = vertical ? height : width;
    }
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, vertical ? LOGPIXELSY : LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    const int unit = request->unit == PI_UNIT_CHARACTERS ? WC_UNIT_CELLS : request->unit;
    int32_t pixels = 0;
    if (wc_units_to_pixels(request->value, unit, cell, dpi, &pixels) != 0)
        return kMissing;
    request->pixels = pixels;
    return 0;
}

// Request 0xc15: only a width or height of 0 is filled from the field's text.
int natural_size(void *data)
{
    auto *request = static_cast<PiSizeRecord *>(data);
    auto *object = request ? static_cast<PiObject *>(request->object) : nullptr;
    auto *field = object ? static_cast<WcFieldRec *>(object->driver_object) : nullptr;
    if (!object || (field && field->pixmap))
        return kMissing;
    const char *shown = pi_elem_text(2, object, 0);
    std::string text = shown ? shown : "";
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    HFONT font = mw_get_widget_font(WC_FONT_KIND_FIELD, object);
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    SIZE extent{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    if (text.empty()) {
        TEXTMETRICA metrics{};
        GetTextMetricsA(dc, &metrics);
        extent.cy = metrics.tmHeight;
    }
    if (old)
        SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    WcFieldMetrics metrics{};
    int average = 0, line = 0, widest = 0;
    mw_font_metrics(WC_FONT_KIND_FIELD, object, &average, &line, &widest);
    metrics.char_width = average;
    metrics.line_height = line;
    metrics.widest = widest;
    metrics.vscroll_width = GetSystemMetrics(SM_CXVSCROLL);
    if (const auto *check = static_cast<const WcCheckmarkMetrics *>(wc_globals()->checkmark_metrics)) {
        metrics.check_width = check->box_width;
        metrics.margin_width = check->margin_x;
        metrics.margin_height = check->margin_y;
    }
    int32_t width = request->width, height = request->height;
    wc_field_natural_size(pi_obj_kind(object), extent.cx, extent.cy, &metrics, wc_field_compat(pr_qel7_word()), &width,
                          &height);
    request->width = width;
    request->height = height;
    return 0;
}

} // namespace

extern "C" void wc_driver_fill_field_units(WcDriverRoutines *r)
{
    r->mw_units_to_pixels = units_to_pixels;
    r->wc_field_natural_size = natural_size;
}

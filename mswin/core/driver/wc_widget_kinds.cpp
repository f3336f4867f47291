// The widget-kind table and the style rules of form windows.
#include "mswin/core/driver/wc_widget_kinds.h"

#include <algorithm>

namespace {

// Owner-drawn buttons, drawing areas and tab controls as the native controls know them.
constexpr uint32_t kOwnerDrawButton = 0xB;
constexpr uint32_t kDrawingAreaStatic = 0x8000006;
constexpr uint32_t kTabControl = 0x54000000;

// Private records: button and picture states, lists, multi-line text, combo boxes, sliders and
// drawing areas.
constexpr size_t kButtonData = 60;
// A list's record: its rows, the state saved while drawing is suspended and the nesting of the
// suspensions.
constexpr size_t kListData = 52;

WidgetKindDesc table[WC_WIDGET_KIND_ROWS] = {
    {0, nullptr, 0, 0, nullptr, nullptr, nullptr},
    {1, "button", 0, kButtonData, nullptr, nullptr, nullptr},           // check box
    {2, "static", 0, kButtonData, nullptr, nullptr, nullptr},           // dynamic label
    {3, "listbox", 0x800100, kListData, nullptr, nullptr, nullptr},
    {4, "KWOBBmultitext", 0x8000C4, 12, nullptr, nullptr, nullptr},     // multi-line text
    {5, "combobox", 0x200003, 20, nullptr, nullptr, nullptr},           // option menu
    {14, "combobox", 0x200042, 20, nullptr, nullptr, nullptr},          // combo box
    {6, "button", 0, kButtonData, nullptr, nullptr, nullptr},           // push button
    {7, "button", 0, kButtonData, nullptr, nullptr, nullptr},           // radio button
    {8, "SLIDER", 0, 2 * sizeof(void *), nullptr, nullptr, nullptr},    // scales: the value box's procedure and window
    {9, "KWOBBmultitext", 0x800080, 0, nullptr, nullptr, nullptr},      // single-line text
    {10, "button", 0, kButtonData, nullptr, nullptr, nullptr},          // toggle button
    {11, nullptr, 0, 0, nullptr, nullptr, nullptr},                     // tab cards, hidden
    {12, "button", kOwnerDrawButton, kButtonData, nullptr, nullptr, nullptr},
    {13, "static", kDrawingAreaStatic, sizeof(void *), nullptr, nullptr, nullptr}, // drawing area: its routine
    {15, nullptr, 0, 0, nullptr, nullptr, nullptr},                     // grid column
    {16, "SysTabControl32", kTabControl, 0, nullptr, nullptr, nullptr},
    {20, "KWOBBactivex", 0, 0, nullptr, nullptr, nullptr},              // ActiveX site
};

} // namespace

WidgetKindDesc *wc_widget_kind_find(int32_t kind)
{
    for (WidgetKindDesc &row : table)
        if (row.kind == kind)
            return &row;
    return nullptr;
}

WidgetKindDesc *wc_widget_kind_row(int index)
{
    return index >= 0 && index < WC_WIDGET_KIND_ROWS ? &table[index] : nullptr;
}

int wc_widget_kind_set_routines(int32_t kind, WcWidgetStyleFn style, WcWidgetUpdateFn update,
                                WcWidgetReleaseFn release)
{
    WidgetKindDesc *row = wc_widget_kind_find(kind);
    if (!row)
        return -1;
    row->style = style;
    row->update = update;
    row->release = release;
    return 0;
}

uint32_t wc_form_style_bits(uint32_t base, uint32_t style_flags, int dialog, uint32_t *flags)
{
    uint32_t f = style_flags;
    if (!(f & 0x80))
        f &= ~0x100u; // a captioned window always has a border
    if (dialog) {
        f |= 0x1 | 0x2 | 0x200;
    } else if (f & 0x40) {
        f |= 0x1 | 0x2;
        f &= ~0x8u;
    }
    struct Rule {
        uint32_t flag, style;
    } rules[] = {{0x1, 0x10000},  {0x2, 0x20000},   {0x40, 0x80000},
                 {0x80, 0xC00000}, {0x100, 0x800000}, {0x200, 0x40000}};
    uint32_t style = base;
    for (const Rule &rule : rules)
        style = (f & rule.flag) ? style & ~rule.style : style | rule.style;
    if (flags)
        *flags = f;
    return style;
}

void wc_form_keep_in_mdi(int32_t *x, int32_t *y, int32_t width, int32_t height, int32_t client_width,
                         int32_t client_height)
{
    if (x)
        *x = std::max(0, std::min(*x, client_width - width));
    if (y)
        *y = std::max(0, std::min(*y, client_height - height));
}

int wc_form_snap_point(const WcRect *form, const WcRect *button, WcPoint *point)
{
    if (!form || !button)
        return 0;
    const WcPoint centre{button->left + (button->right - button->left) / 2,
                         button->top + (button->bottom - button->top) / 2};
    if (centre.x < form->left || centre.x > form->right || centre.y < form->top || centre.y > form->bottom)
        return 0;
    if (point)
        *point = centre;
    return 1;
}

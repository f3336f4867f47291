// The box part of the built-in set (kind 4: boxes, lines, layout areas, grids, charts and tab
// decks): four class rows whose typed descriptors carry an area-sort mask. This subsystem's
// handlers here are the colours and attributes, id, widget type and card; the box, grid and
// chart property tables add their descriptors in place.
#include "property/handlers/pr_handlers.h"

#include "property/core/pr_shared.h"

namespace {

constexpr unsigned kAllSorts = 0x7f;
constexpr PropDescriptor kEnd{0, 0, 0, nullptr, nullptr};

const PropDescriptor edit_text_rows[] = {kEnd};

const PropDescriptor typed_rows[] = {
    {PR_FG_COLOR_TYPE, 83, kAllSorts, pr_color_type_get, pr_color_type_set},
    {PR_FG_COLOR_NAME, 83, kAllSorts, pr_color_name_get, pr_color_name_set},
    {PR_FG_COLOR_NUM, 0x87, kAllSorts, pr_attr_get, pr_attr_set},
    {PR_BG_COLOR_TYPE, 84, kAllSorts, pr_color_type_get, pr_color_type_set},
    {PR_BG_COLOR_NAME, 84, kAllSorts, pr_color_name_get, pr_color_name_set},
    {PR_BG_COLOR_NUM, 0xC700, kAllSorts, pr_attr_get, pr_attr_set},
    {PR_UNDERLINE, 0x20, kAllSorts, pr_attr_get, pr_attr_set},
    {PR_BLINK, 0x40, kAllSorts, pr_attr_get, pr_attr_set},
    {PR_DIM, 0x1000, kAllSorts, pr_attr_get, pr_attr_set},
    {PR_REVERSE, 0x10, kAllSorts, pr_attr_get, pr_attr_set},
    {PR_ATTRIB, 0xD7F7, kAllSorts, pr_attr_get, pr_attr_set},
    {PR_ID, 0, kAllSorts, pr_id_get, nullptr},
    {PR_WIDGET_TYPE, 0, kAllSorts, pr_widget_type_get, nullptr},
    {PR_CARD, 0, kAllSorts, pr_card_get, pr_card_set},
    kEnd,
};

const PropDescriptor grid_rows[] = {kEnd};
const PropDescriptor chart_rows[] = {kEnd};

bool admitted(PropRequest *request)
{
    return request->desc && (request->desc->mask & pr_box_kind_bit(request->object));
}

} // namespace

unsigned pr_box_kind_bit(const void *object)
{
    std::uint32_t flags = static_cast<const SmArea *>(object)->flags;
    if (flags & AREA_VLINE)
        return 0x4;
    if (flags & AREA_BOX)
        return 0x1;
    if (flags & AREA_LAYOUT)
        return 0x20;
    if (flags & AREA_GRID)
        return 0x8;
    if (flags & AREA_CHART)
        return 0x10;
    if (flags & AREA_TAB_DECK)
        return 0x40;
    return 0x2;
}

int pr_box_class_get(PropRequest *request)
{
    return admitted(request) ? pr_desc_get(request) : PR_E_PROP;
}

int pr_box_class_set(PropRequest *request)
{
    return admitted(request) ? pr_desc_set(request) : PR_E_PROP;
}

extern const PropClassRow pr_box_rows[] = {
    {SM_OBJ_AREA, edit_text_rows, 12, pr_edit_text_get, pr_edit_text_set},
    {SM_OBJ_AREA, typed_rows, 20, pr_box_class_get, pr_box_class_set},
    {SM_OBJ_AREA, grid_rows, 4, nullptr, nullptr},
    {SM_OBJ_AREA, chart_rows, 4, nullptr, nullptr},
};

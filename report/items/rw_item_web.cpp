// The web data a report's items and the report itself carry into the output: the web properties
// of the object (links, markup, scripts) read when the item is made, for the HTML driver and the
// page metafile. Only texts that are set go in; a picture's image map and label only when the
// object shows a picture. A link is colon-expanded, so that each row links to its own target;
// the HTML driver escapes it, so a value from the data never becomes markup.
#include "report/items/rw_items.h"

#include <string>

#include "report/services/rw_services.h"
#include "screen/objects/obj_ids.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_pi_props.h"
#include "vnt/sm_prop.h"

namespace {

struct WebProperty {
    int prop;
    int condition; // a property that must be set for this one to count, or 0
};

const WebProperty kItemWeb[] = {
    {PR_LINK, 0},           {PR_IMAGE_MAP, PR_ACTIVE_PIXMAP},   {PR_LABEL, PR_ACTIVE_PIXMAP},
    {PR_PREFIX_MARKUP, 0},  {PR_SUFFIX_MARKUP, 0},              {PR_ON_CLICK, 0},
    {PR_ON_MOUSE_OVER, 0},  {PR_ATTRIBUTES, 0},                 {PR_LINK_ATTRIBUTES, 0},
    {PR_HORIZ_ANCHOR, 0},   {PR_VERTICAL_ANCHOR, 0},
};

const WebProperty kReportWeb[] = {
    {PR_HEAD_MARKUP, 0},
    {PR_BODY_ATTRIBUTES, 0},
    {PR_ON_LOAD, 0},
    {PR_ON_UNLOAD, 0},
};

// The property's text, "" when unset or the object has no such property.
std::string web_text(int id, int prop)
{
    const char *text = id > 0 ? sm_prop_get_str(id, prop) : nullptr;
    return text ? text : "";
}

// Adds the set properties of the table; false when memory ran out.
bool web_collect(RwWebData *web, void *object, const WebProperty *table, std::size_t count)
{
    const int id = pr_obj_id(0, object);
    for (std::size_t i = 0; i < count; i++) {
        if (table[i].condition && web_text(id, table[i].condition).empty())
            continue;
        std::string text = web_text(id, table[i].prop);
        if (text.empty())
            continue;
        if (table[i].prop == PR_LINK) {
            char *expanded = nullptr;
            if (rw_colon_expand(text.c_str(), &expanded) == 0 && expanded) {
                text = expanded;
                sm_ffree(expanded);
            }
            if (text.empty())
                continue;
        }
        if (rw_webdata_set(web, table[i].prop, text.c_str()) != 0)
            return false;
    }
    return true;
}

// The record, or null when it holds nothing.
RwWebData *web_or_null(RwWebData *web)
{
    if (web && !web->plain && !web->keyed) {
        rw_webdata_free(web);
        return nullptr;
    }
    return web;
}

} // namespace

RwWebData *rw_item_webdata(void *object, int chart, int cells_across, int lines_down)
{
    if (!object)
        return nullptr;
    auto *web = static_cast<RwWebData *>(sm_zalloc(sizeof(RwWebData)));
    if (!web)
        return nullptr;
    web->plain = rw_webdata_from_edits(object);
    if (!web_collect(web, object, kItemWeb, sizeof kItemWeb / sizeof kItemWeb[0]))
        return web_or_null(web);
    if (chart) {
        const int id = pr_obj_id(0, object);
        rw_webdata_set(web, PR_WIDTH, std::to_string(cells_across * 10).c_str());
        rw_webdata_set(web, PR_HEIGHT, std::to_string(lines_down * 15).c_str());
        const std::string background = web_text(id, PR_BG_COLOR_NUM);
        if (!background.empty())
            rw_webdata_set(web, PR_BG_COLOR_NUM, background.c_str());
    }
    return web_or_null(web);
}

RwWebData *rw_report_webdata(void *screen)
{
    if (!screen)
        return nullptr;
    auto *web = static_cast<RwWebData *>(sm_zalloc(sizeof(RwWebData)));
    if (!web)
        return nullptr;
    web->plain = rw_webdata_from_edits(screen);
    web_collect(web, screen, kReportWeb, sizeof kReportWeb / sizeof kReportWeb[0]);
    return web_or_null(web);
}

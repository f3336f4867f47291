// The report writer's control hook. The layers below the writer call it whenever something of
// a report screen is made, copied, named, saved or freed, and ask it a few questions (is this a
// report screen, may this widget wrap, which font does a layout area take). Requests about the
// report-structure tree (walk, free, build, copy, delete, find, page size) are answered by the
// tree's code; where a screen carries no tree there is nothing to do and the answer is 0, as it
// is for every request the writer does not serve.
#include "report/startup/rw_startup.h"

#include "manager/display/sm_display_fonts.h"
#include "report/drivers/rw_driver.h"
#include "report/errors/rw_errors.h"
#include "report/nodes/rw_node.h"
#include "report/wizard/rw_wizard.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_rw.h"

namespace {

bool report_screen(SmScreen *screen) { return rw_screen_tree(screen) != nullptr; }

// A layout area of a report screen takes a font as high as half the screen's page.
int layout_area_font(int font, void *object)
{
    auto *area = static_cast<SmArea *>(object);
    if (!area || area->head.kind != SM_OBJ_AREA || !report_screen(area->head.owner))
        return font;
    const RwScreenExt *ext = rw_screen_ext(area->head.owner);
    // A page whose height was never worked out leaves the font as it is.
    if (ext->page_height > 0)
        sm_font_set(font, FONT_ATTR_SIZE, ext->page_height / 2, nullptr);
    return font;
}

// Multi-line texts wrap everywhere; a dynamic label wraps on a report screen, where it prints
// text of any length.
int may_wrap(void *object)
{
    auto *widget = static_cast<SmWidget *>(object);
    if (!widget || widget->head.kind != SM_OBJ_WIDGET)
        return 0;
    if (widget->type == WT_MULTILINE_TEXT)
        return 1;
    return widget->type == WT_DYNAMIC_LABEL && report_screen(widget->head.owner) ? 1 : 0;
}

int run_request(long argument, void *data)
{
    (void)argument; // 0 "rwrun", 1 "runreport": both run the request text
    return sm_rw_runreport(static_cast<const char *>(data));
}

} // namespace

int rw_ctrl_callback(int request, long argument, void *data)
{
    switch (request) {
    case RW_OP_SHUTDOWN: rw_shutdown(); return 0;
    case RW_OP_REPORT_SCREEN: return report_screen(static_cast<SmScreen *>(data)) ? 1 : 0;
    case RW_OP_DEFAULT_COLOUR: return static_cast<int>(argument);
    case RW_OP_AREA_FONT: return layout_area_font(static_cast<int>(argument), data);
    case RW_OP_MAY_WRAP: return may_wrap(data);
    case RW_OP_JAVA: return 0; // the report writer registers nothing with the Java bridge
    case RW_OP_RUN: return run_request(argument, data);
    default: return 0;
    }
}

void rw_shutdown()
{
    rw_errors_forget();
    rw_carry_reset();
    rw_wizard_reset();
    rw_drv_free_all();
}

// The report writer's control hook. The layers below the writer call it whenever something of
// a report screen is made, copied, named, saved or freed, and ask it a few questions (is this a
// report screen, may this widget wrap, which font does a layout area take). Requests about the
// report-structure tree (walk, free, build, store, copy, delete, find, page size) are answered by
// the tree's code, the lines of screen sources by the source code; where a screen carries no
// tree there is nothing to do and the answer is 0, as it is for every request the writer does
// not serve.
#include "report/startup/rw_startup.h"

#include "manager/display/sm_display_fonts.h"
#include "report/drivers/rw_driver.h"
#include "report/errors/rw_errors.h"
#include "report/nodes/rw_node.h"
#include "report/run/rw_run.h"
#include "report/source/rw_source.h"
#include "report/tree/rw_tree.h"
#include "report/viewer/rw_viewer.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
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
    // 0 "rwrun" (RWOPTIONS applied, one operand after the name), 1 "runreport".
    const char *text = static_cast<const char *>(data);
    return argument == 0 ? rw_run_text(RW_MODE_RWRUN, text, 0) : sm_rw_runreport(text);
}


int walk_request(void *data)
{
    auto *walk = static_cast<ObjWalkRequest *>(data);
    if (!walk)
        return 0;
    const int answer = rw_tree_for_each(walk->screen, walk->callback, walk->data);
    if (walk->result)
        *walk->result = answer;
    return 0;
}

int find_request(void *data)
{
    auto *find = static_cast<ObjFindRequest *>(data);
    if (!find || !find->result)
        return 0;
    if (RwNode *node = rw_tree_find(find->screen, find->name))
        *find->result = node;
    return 0;
}

int copy_request(void *data)
{
    auto *copy = static_cast<RwCopyRequest *>(data);
    if (!copy || !copy->node || obj_kind(copy->node) != SM_OBJ_REPORT)
        return 0;
    copy->result = rw_tree_copy_into(copy->target, static_cast<RwNode *>(copy->node));
    return 0;
}

SmScreen *screen_of(void *data)
{
    return data && obj_kind(data) == SM_OBJ_SCREEN ? static_cast<SmScreen *>(data) : nullptr;
}

// A screen goes: its report record and the trees it holds go with it.
int object_freed(void *data)
{
    if (SmScreen *screen = screen_of(data))
        ext_unlink(&screen->head.ext, EXT_REPORT, true);
    return 0;
}

// Before a screen is written its tree goes into its records, with what was changed in it.
int save_request(void *data)
{
    SmScreen *screen = screen_of(data);
    if (RwNode *tree = rw_screen_tree(screen))
        rw_tree_store(screen, tree);
    return 0;
}

} // namespace

int rw_ctrl_callback(int request, long argument, void *data)
{
    switch (request) {
    case RW_OP_SHUTDOWN: rw_shutdown(); return 0;
    case RW_OP_WALK: return walk_request(data);
    case RW_OP_OBJECT_FREED: return object_freed(data);
    case RW_OP_SAVE: return save_request(data);
    case RW_OP_SCREEN_READ: rw_tree_load(screen_of(data)); return 0;
    case RW_OP_COPY_NODE: return copy_request(data);
    case RW_OP_DELETE_NODE:
        if (data && obj_kind(data) == SM_OBJ_REPORT)
            rw_node_delete(static_cast<RwNode *>(data));
        return 0;
    case RW_OP_FIND: return find_request(data);
    case RW_OP_PAGE_SIZE: rw_page_size_compute(screen_of(data)); return 0;
    case RW_OP_SOURCE_PRINT:
    case RW_OP_SOURCE_BUILD: return rw_source_request(request, data);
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
    rw_view_shutdown();
    rw_print_shutdown();
    // Last of the three: it closes the library the viewer's screens came from.
    rw_browse_shutdown();
    rw_errors_forget();
    rw_carry_reset();
    rw_wizard_reset();
    rw_drv_free_all();
}

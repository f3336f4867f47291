// A report open under a report handle: its screen opened (as a window nobody sees, the memory-
// resident copy, or a window already open), the trees of the screens it includes appended to
// its own, their areas and items merged into it, and its item table built. Closing undoes it:
// the included trees are cut off again (a memory-resident screen keeps only its own), the
// window closes, and the record goes.
#include "report/tree/rw_tree.h"

#include <cstring>
#include <string>

#include "manager/windows/window_stack.h"
#include "report/items/rw_items.h"
#include "report/merge/rw_merge.h"
#include "report/props/rw_props.h"
#include "report/run/rw_run.h"
#include "report/services/rw_services.h"
#include "screen/field/field_ref.h"
#include "screen/objects/obj_ids.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/open_screens.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_options.h"
#include "vnt/sm_prop.h"
#include "vnt/sm_setup.h"

namespace {

// Masks the open mode out of the flags, so that a set RW_OPEN_NO_TM_EVENTS bit does not disturb
// the comparison with RW_OPEN_SELECT on close.
constexpr int kModeMask = 0xff;

// Keeps option string 0 across the open of a report screen, which may change it.
class OptionKept {
public:
    OptionKept()
    {
        // A null answer (option unset) is remembered apart from an empty string, and the text is
        // copied because the open may replace what the pointer refers to.
        const char *value = sm_soption_value(0);
        had_ = value != nullptr;
        value_ = value ? value : "";
    }
    ~OptionKept()
    {
        const char *now = sm_soption_value(0);
        // Writes only on a difference: unset before and "x" now gives sm_soption(0, nullptr),
        // while unset both times stops at the null test and writes nothing.
        if ((now != nullptr) != had_ || (now && value_ != now))
            sm_soption(0, had_ ? value_.c_str() : nullptr);
    }
    // A copy would restore the option a second time when it is destroyed.
    OptionKept(const OptionKept &) = delete;
    OptionKept &operator=(const OptionKept &) = delete;

private:
    bool had_;
    std::string value_;
};

// Answers the address of the null link that ends the tree: &ext->tree for an empty tree, &B->next
// for A, B. Appending therefore needs no special case for a screen without a tree of its own.
RwNode **tail_link(RwScreenExt *ext)
{
    RwNode **link = &ext->tree;
    while (*link)
        link = &(*link)->next;
    return link;
}

// Whether another open report (a run higher up) runs the screen.
bool opened_above(RwHandle self, const char *name)
{
    const int positions = rw_handle_list_length(RW_HANDLE_REPORT);
    for (int i = 0; i < positions; i++) {
        // The kind sits in the top byte and the position in the low 24 bits, so kind 1 at position
        // 2 is 0x01000002.
        const RwHandle handle = (static_cast<RwHandle>(RW_HANDLE_REPORT) << 24) | static_cast<RwHandle>(i);
        if (handle == self)
            continue;
        auto *report = static_cast<RwOpenReport *>(rw_handle_get(RW_HANDLE_REPORT, handle));
        if (report && report->file_name && std::strcmp(report->file_name, name) == 0)
            return true;
    }
    return false;
}

// Opens each included screen, appends a copy of its tree, merges its objects and closes it.
bool include_screens(RwHandle handle, RwOpenReport *report, RwHandle parent_run)
{
    SmScreen *screen = report->screen;
    RwScreenExt *ext = rw_screen_ext(screen);
    if (!ext || !ext->inclusions)
        return true;
    // Taken once, before anything is appended, and left there while the tail moves on. With an own
    // tree A and included trees B and C it stays &A->next, so freeing what it points at removes B
    // and C and leaves A.
    report->tree_tail = tail_link(ext);
    for (RwNode *entry = ext->inclusions; entry; entry = entry->next) {
        if (!entry->name || rw_report_screen_open(entry->name, RW_OPEN_NO_TM_EVENTS) != 0)
            return false;
        SmScreen *included = sm_cur_screen;
        bool ok = true;
        if (RwNode *tree = rw_screen_tree(included)) {
            // The copy belongs to the including screen, because the included screen is closed at
            // the end of this round and its tree may go with it.
            RwNode *copy = rw_tree_copy(tree, screen);
            ok = copy != nullptr;
            // The tail is looked up afresh, since the list appended in an earlier round may hold
            // several nodes.
            if (ok)
                *tail_link(ext) = copy;
        }
        if (ok && !sm_inquire(I_INXFORM)) {
            // Without a parent run the open reports are not searched. The report's own handle is
            // passed so that it does not count as a run above itself.
            const bool above = parent_run != 0 && opened_above(handle, entry->name);
            ok = rw_merge_include(screen, included, above ? 1 : 0) == RW_MERGE_OK;
        }
        // Closed before the result is looked at, so a failed copy or merge does not leave the
        // included screen open.
        rw_report_screen_close(RW_OPEN_NO_TM_EVENTS);
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

RwOpenReport *rw_report_get(RwHandle handle)
{
    return static_cast<RwOpenReport *>(rw_handle_get(RW_HANDLE_REPORT, handle));
}

// Builds the record in steps: handle, screen, inclusions, item table, tree. Once the screen is
// recorded, a failed inclusion is undone through rw_report_close, which copes with a partly filled
// record.
RwHandle rw_report_open(const char *name, int flags, RwHandle parent_run)
{
    if (!name || !*name)
        return 0;
    const RwHandle handle = rw_handle_alloc(RW_HANDLE_REPORT, sizeof(RwOpenReport));
    RwOpenReport *report = rw_report_get(handle);
    if (!report)
        return 0;
    report->open_flags = flags;
    report->file_name = sm_strdup(name);
    int opened;
    {
        // The inner block ends this object's life right after the open, so the option is back
        // before the result is tested and before included screens are opened.
        OptionKept option;
        // An extension record made while the screen is read takes these flags; they are set back
        // to 0 afterwards so that a screen opened later does not inherit them.
        rw_pending_open_flags(flags);
        opened = rw_report_screen_open(name, flags);
        rw_pending_open_flags(0);
    }
    if (!report->file_name || opened != 0) {
        // Nothing was opened: only the record goes.
        sm_ffree(report->file_name);
        rw_handle_free(handle);
        return 0;
    }
    SmScreen *screen = sm_cur_screen;
    report->screen = screen;
    report->display_flag = rw_display_mode(screen) == 1 ? 1 : 0;
    // A screen that was already loaded may have its extension record from before, which the
    // pending flags did not reach.
    if (RwScreenExt *ext = rw_screen_ext(screen))
        ext->open_flags = flags;
    if (!include_screens(handle, report, parent_run)) {
        rw_report_close(handle);
        return 0;
    }
    if (screen->name_index_count < 0)
        screen_build_name_index(screen);
    // The item table builder takes no screen argument, so the report's screen is made current
    // around it and the caller's put back.
    SmScreen *previous = screen_set_current(screen);
    report->items = rw_item_table_build(0);
    report->area_index = rw_areas_build(report->items, rw_screen_old_miravel_compatible(screen));
    screen_set_current(previous);
    // Read after the inclusions, because a screen without a tree of its own gets its first node
    // from an included one.
    report->tree = rw_screen_tree(screen);
    return handle;
}

void rw_report_close(RwHandle handle)
{
    RwOpenReport *report = rw_report_get(handle);
    if (!report)
        return;
    SmScreen *screen = report->screen;
    if (screen) {
        // A suspended window goes back on the stack first, as the steps below deselect or close it
        // there.
        if (report->popped) {
            rw_report_push(screen);
            report->popped = 0;
        }
        // Must come before the window closes: the link lies in the screen's extension record or in
        // one of its nodes, which may be freed with the screen.
        if (report->tree_tail) {
            rw_tree_free(*report->tree_tail);
            *report->tree_tail = nullptr;
        }
        // In this mode the window was open before the report, so it is deselected and stays open.
        if ((report->open_flags & kModeMask) == RW_OPEN_SELECT) {
            sm_wdeselect();
        } else {
            // The close call names no screen, so the report's own has to be the current one.
            if (sm_cur_screen != screen)
                sm_wselect_ptr(screen);
            rw_report_screen_close(report->open_flags & RW_OPEN_NO_TM_EVENTS);
            // The screen's close moved the transaction manager off the report's transaction.
            if (const char *transaction = rw_report_transaction())
                rw_tm_command((std::string("CHANGE ") + transaction).c_str());
        }
    }
    rw_item_table_free(report->items);
    rw_areas_free(report->area_index);
    sm_ffree(report->file_name);
    // Last, because report points into the record this frees.
    rw_handle_free(handle);
}

// Answers 0 when the table fits the mode, -1 for a bad handle or a failed build. The new table is
// built before the old one is freed, so a failed build leaves the report as it was. After a
// change, pointers got earlier from rw_report_items or rw_report_area_index are stale.
int rw_report_rebuild_items(RwHandle handle, int mode)
{
    RwOpenReport *report = rw_report_get(handle);
    if (!report)
        return -1;
    if (report->layout_mode == mode)
        return 0;
    SmScreen *previous = screen_set_current(report->screen);
    RwItemTable *items = rw_item_table_build(mode);
    void *areas = items ? rw_areas_build(items, rw_screen_old_miravel_compatible(report->screen)) : nullptr;
    screen_set_current(previous);
    if (!items)
        return -1;
    rw_item_table_free(report->items);
    rw_areas_free(report->area_index);
    report->items = items;
    report->area_index = areas;
    report->layout_mode = mode;
    return 0;
}

int rw_report_flags(RwHandle handle)
{
    RwOpenReport *report = rw_report_get(handle);
    return report ? report->open_flags : 0;
}

SmScreen *rw_report_screen(RwHandle handle)
{
    RwOpenReport *report = rw_report_get(handle);
    return report ? report->screen : nullptr;
}

// The string belongs to the record and ends with rw_report_close.
const char *rw_report_file_name(RwHandle handle)
{
    RwOpenReport *report = rw_report_get(handle);
    return report ? report->file_name : nullptr;
}

void *rw_report_area_index(RwHandle handle)
{
    RwOpenReport *report = rw_report_get(handle);
    return report ? report->area_index : nullptr;
}

RwItemTable *rw_report_items(RwHandle handle)
{
    RwOpenReport *report = rw_report_get(handle);
    return report ? report->items : nullptr;
}

RwNode *rw_report_tree(RwHandle handle)
{
    RwOpenReport *report = rw_report_get(handle);
    return report ? report->tree : nullptr;
}

int rw_report_page_width(RwHandle handle)
{
    RwOpenReport *report = rw_report_get(handle);
    RwScreenExt *ext = report ? rw_screen_ext(report->screen) : nullptr;
    // An unknown handle or a screen without an extension record also answers -1, not 0.
    if (!ext || report->display_flag)
        return -1;
    return ext->page_width;
}

int rw_report_page_height(RwHandle handle)
{
    RwOpenReport *report = rw_report_get(handle);
    RwScreenExt *ext = report ? rw_screen_ext(report->screen) : nullptr;
    if (!ext || report->display_flag)
        return -1;
    return ext->page_height;
}

const char *rw_report_string_prop(RwHandle handle, int prop)
{
    RwOpenReport *report = rw_report_get(handle);
    if (!report || !report->screen)
        return nullptr;
    const int id = pr_obj_id(0, report->screen);
    return id > 0 ? sm_prop_get_str(id, prop) : nullptr;
}

int rw_report_old_miravel_compatible(RwHandle handle)
{
    RwOpenReport *report = rw_report_get(handle);
    return report && report->screen ? rw_screen_old_miravel_compatible(report->screen) : 0;
}

void rw_report_suspend(RwHandle handle)
{
    // The pop names no window and takes the top one, hence the test that the top is this report's.
    RwOpenReport *report = rw_report_get(handle);
    // Only the top window steps out: one under other windows is no longer what runs.
    if (!report || !report->screen || report->popped || sm_top_window != report->screen)
        return;
    rw_report_pop();
    report->popped = 1;
}

void rw_report_resume(RwHandle handle)
{
    RwOpenReport *report = rw_report_get(handle);
    // Does nothing unless a suspend really took the window off, so callers may pair the two calls
    // without checking.
    if (!report || !report->popped)
        return;
    rw_report_push(report->screen);
    report->popped = 0;
}

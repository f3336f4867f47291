// Output sessions: one device shared by a report and the subreports that write into its output,
// the run records pushed while they run, and the page layout in force, worked out from the run's
// format and the device. The page flow itself (where lines go, page headers and footers, keep
// blocks) is in rw_page_flow.cpp.
#include "report/run/rw_run.h"

#include <cstdint>

#include <cstring>

#include "report/device/rw_device.h"
#include "report/geometry/rw_geometry.h"
#include "report/tree/rw_tree.h"
#include "report/viewer/rw_viewer.h"
#include "report/wizard/rw_wizard.h"

namespace {

constexpr RwStatus kNoPrinter = 0x01010055; // "Could not open printer."

// The run pair that a newly pushed run displaces. The first entry pushed holds two zeros, so
// popping it leaves the session with no run.
struct StackEntry {
    RwHandle run;
    RwHandle format_run;
};

int device_query(RwHandle device, int code) { return rw_device_info(device, code, nullptr) > 0 ? 1 : 0; }

} // namespace

RwOutputSession *rw_output_get(RwHandle session)
{
    return static_cast<RwOutputSession *>(rw_handle_get(RW_HANDLE_SESSION, session));
}

void rw_output_init(RwOutputSession *session, RwHandle device, const RwSessionRequest *request)
{
    // Clearing everything first lets the lines below set only what must not start at zero or comes
    // from the request.
    std::memset(session, 0, sizeof *session);
    session->device = device;
    // -1 means the held block has no start yet; 0 cannot say that, since it is a real start
    // offset.
    session->keep_start = -1;
    session->references = 1;
    session->layout = rw_layout_unset();
    if (request && request->device) {
        session->flags.overwrite = request->device->overwrite;
        session->flags.append = request->device->append;
        session->flags.closepage = request->device->closepage;
    }
    session->print_at_close = request && request->print && !request->printtofile;
    // An appending run continues with the format the run before it ended on.
    session->format = static_cast<RwNode *>(rw_carry_get(RW_CARRY_NODES));
}

RwHandle rw_output_open(RwHandle parent, const RwSessionRequest *request)
{
    RwSessionRequest none{};
    if (!request)
        request = &none;
    RwOutputSession *shared = rw_output_get(parent);
    RwDeviceRequest plain{};
    RwHandle device = 0;
    if (request->view || request->print || request->printtofile) {
        // View wins over the other two: a request with both view and print set gives mode 0, and
        // printtofile wins over print.
        const int mode = request->view ? 0 : request->printtofile ? 2 : 1;
        device = rw_view_output_open(mode, request->device);
        // A print to file the user gave no name for prints nothing, without a word.
        if (!device && mode != 2 && rw_error_worst() == 0)
            rw_error(kNoPrinter);
    } else {
        device = rw_device_open(shared ? shared->device : 0, request->device ? request->device : &plain);
    }
    if (!device)
        return 0;
    RwDevice *record = rw_device_get(device);
    RwHandle handle = parent;
    // A subreport gets its own session only when its device has a single reference and reports
    // itself as a sole destination; otherwise it joins the parent's session and the parent's
    // handle is returned.
    if (!shared || (record && record->references == 1 && rw_device_info(device, RW_INFO_SOLE_DESTINATION, nullptr) > 0)) {
        handle = rw_handle_alloc(RW_HANDLE_SESSION, sizeof(RwOutputSession));
        RwOutputSession *session = rw_output_get(handle);
        if (!session) {
            // No session exists to own the device, so it has to be released here.
            rw_device_release(device);
            return 0;
        }
        rw_output_init(session, device, request);
        rw_output_layout(handle);
    } else {
        // Each joining open adds one reference, and each needs its own rw_output_close to balance
        // it.
        shared->references++;
        shared->device = device;
    }
    // This only has an effect on a joined session whose page has begun; a new session has
    // page_begun at 0 and returns at once.
    if (request->device && request->device->closepage == 1)
        rw_output_finish_page(handle, 1);
    return handle;
}

void rw_output_close(RwHandle handle)
{
    RwOutputSession *session = rw_output_get(handle);
    if (!session)
        return;
    // The device is released on every close, while the session and its buffers go only with the
    // last reference.
    session->device = rw_device_release(session->device);
    if (--session->references > 0)
        return;
    if (session->print_at_close)
        rw_view_print_finish();
    rw_buffer_free(session->area_buffer);
    rw_buffer_free(session->keep_buffer);
    // The field is a pointer but carries a handle value, so it is cast back before it is freed.
    rw_context_free(static_cast<RwHandle>(reinterpret_cast<std::uintptr_t>(session->keep_context)));
    rw_cell_free(session->stack);
    rw_cell_free(session->thresholds);
    rw_handle_free(handle);
    rw_current_report(nullptr, 1);
}

// Leaves the format and device position for a later session, whose rw_output_init picks up the
// format. It reads the live session, so it must run before the last rw_output_close.
void rw_output_save_position(RwHandle handle)
{
    RwOutputSession *session = rw_output_get(handle);
    if (!session)
        return;
    int position = 0;
    if (session->flags.append == 1) {
        rw_device_info(session->device, RW_INFO_POSITION, &position);
        if (session->format != rw_carry_get(RW_CARRY_NODES)) {
            // A copy of the format alone: the next session takes its paper settings.
            RwNode *next = session->format ? session->format->next : nullptr;
            // The node is cut from its list while it is handed over and linked again afterwards,
            // so the run's own list stays whole.
            if (session->format)
                session->format->next = nullptr;
            rw_carry_set(RW_CARRY_NODES, session->format);
            if (session->format)
                session->format->next = next;
        }
    } else {
        // A run that does not append leaves nothing for the next one to continue.
        rw_carry_set(RW_CARRY_NODES, nullptr);
    }
    rw_carry_set(RW_CARRY_POSITION, &position);
}

// A nonzero run is pushed and becomes the current one; zero pops back to the run before it, and
// does nothing to the pair when the stack is empty. Returns 1 on failure.
int rw_output_push_run(RwHandle handle, RwHandle run)
{
    RwOutputSession *session = rw_output_get(handle);
    if (!session)
        return 1;
    if (run) {
        const RwHandle report = rw_run_report(run);
        if (rw_device_info(session->device, RW_INFO_QUERY_LAYOUT, nullptr) > 0)
            rw_report_rebuild_items(report, 1);
        // Only the outermost run names the device; a nested run finds session->run set and leaves
        // the title alone.
        if (!session->run) {
            const char *title = rw_report_string_prop(report, 30);
            if (!title || !*title)
                title = rw_report_string_prop(report, 47);
            rw_device_set_title(session->device, title);
            rw_current_report(rw_report_get(report), 1);
        }
        StackEntry entry{session->run, session->format_run};
        RwCellStack *pushed = rw_cell_push(session->stack, &entry, sizeof entry);
        // An unchanged stack head is taken as a failed push, and the current run is left as it
        // was.
        if (pushed == session->stack)
            return 1;
        session->stack = pushed;
        session->run = run;
        session->format_run = run;
    } else if (session->stack) {
        StackEntry entry{};
        session->stack = rw_cell_pop(session->stack, &entry, sizeof entry);
        session->run = entry.run;
        session->format_run = entry.format_run;
    }
    // The layout depends on the current run, so it is worked out again after a pop as well as
    // after a push.
    rw_output_layout(handle);
    return 0;
}

// Settles each measure in the order run, device, built-in default. Also called at each page's end,
// which is when a changed page format can take hold.
void rw_output_layout(RwHandle handle)
{
    RwOutputSession *session = rw_output_get(handle);
    if (!session)
        return;
    const RwLayout *from_run = rw_run_layout(session->run);
    RwLayout p = from_run ? *from_run : rw_layout_unset();
    p.settings = nullptr;
    RwLayout *device_layout = nullptr;
    rw_device_info(session->device, RW_INFO_LAYOUT, &device_layout);
    RwLayout d = device_layout ? *device_layout : rw_layout_unset();
    if (d.paper_width == 0 || d.paper_height == 0) {
        d.paper_width = kRwUnset;
        p.orientation = 0;
    }
    RwLayout &s = session->layout;
    s.unit_flags = 0;
    s.orientation = p.orientation >= 0 ? p.orientation : d.orientation >= 0 ? d.orientation : 0;
    // Here zero counts as not given, unlike in pick below, because column width and line height
    // are the units the other measures are resolved with.
    s.column_width = p.column_width > 0 ? p.column_width : d.column_width > 0 ? d.column_width : 144;
    s.line_height = p.line_height > 0 ? p.line_height : d.line_height > 0 ? d.line_height : 240;
    // Both layouts get the orientation already chosen, so that they are resolved on the same
    // footing.
    p.orientation = d.orientation = s.orientation;
    rw_layout_resolve(&p, s.column_width, s.line_height);
    rw_layout_resolve(&d, s.column_width, s.line_height);
    // Zero is a valid choice and only a negative value falls through: pick(-1, 0, 12240) gives 0,
    // pick(-1, -1, 12240) gives 12240.
    auto pick = [](int first, int second, int otherwise) {
        return first >= 0 ? first : second >= 0 ? second : otherwise;
    };
    s.paper_width = pick(p.paper_width, d.paper_width, 12240);
    s.paper_height = pick(p.paper_height, d.paper_height, 15840);
    s.left = pick(p.left, d.left, 0);
    s.right = pick(p.right, d.right, 0);
    s.top = pick(p.top, d.top, 0);
    s.bottom = pick(p.bottom, d.bottom, 0);
    s.webdata = p.webdata ? p.webdata : d.webdata;
    s.settings = d.settings;
    if (s.paper_height < 1) {
        s.paper_height = 0;
        s.orientation = 0;
    }
    // The format in force follows the run's page format until a page has begun on it.
    if (session->run && !session->page_begun) {
        // The format may belong to another run than the current one; header and footer actions are
        // later executed with that owner.
        RwHandle owner = 0;
        if (RwNode *format = rw_run_page_format(session->run, &owner)) {
            session->format = format;
            session->format_run = owner;
        }
    }
}

// Takes ownership of the item on every path: it is either stored in a buffer or freed. A dropped
// item returns 0, a failed store -1.
int rw_output_add_item(RwHandle handle, RwItem *item)
{
    RwOutputSession *session = rw_output_get(handle);
    if (!item)
        return 0;
    if (!session || rw_run_budget(session->run) == 0) {
        rw_item_free(item);
        return 0;
    }
    if (item->column_unit <= 0)
        item->column_unit = session->layout.column_width;
    if (item->line_unit <= 0)
        item->line_unit = session->layout.line_height;
    // Done before the suppressed test, so a suppressed item still sets the device's font.
    rw_device_set_font(session->device, item);
    if (item->flags & RW_ITEM_SUPPRESSED) {
        rw_item_free(item);
        return 0;
    }
    RwHandle buffer;
    // Items are held only while the keep level is above the threshold. With level 1 and threshold
    // 0 they are held; a barrier raises the threshold to 1 and they go to the area buffer, until a
    // nested keep makes the level 2.
    const bool kept = session->keep_level > 0 && session->state == RW_STATE_BODY && session->keep_buffer &&
                      session->keep_threshold < session->keep_level;
    if (kept) {
        buffer = session->keep_buffer;
        if (session->keep_start < 0)
            session->keep_start = 0;
        // A printed item ends the run of blank space, so the next advance counts from zero again.
        session->keep_blank = 0;
    } else {
        if (!session->area_buffer)
            session->area_buffer = rw_buffer_new();
        buffer = session->area_buffer;
        session->blank = 0;
    }
    // The marker goes in once, before the first body item after rw_output_mark; items of a page
    // header or footer leave the mark pending.
    if (session->mark && session->state == RW_STATE_BODY) {
        rw_buffer_add_marker(buffer, RW_ITEM_HEADER_DONE);
        session->mark = 0;
    }
    if (rw_buffer_add_item(buffer, item) != 0) {
        rw_item_free(item);
        return -1;
    }
    return 0;
}

int rw_output_put_area_line(RwHandle handle, RwNode *node, int height)
{
    RwOutputSession *session = rw_output_get(handle);
    if (!session)
        return 1;
    // The height is in hundredths of a line: 150 with a line height of 240 gives 360 twips. The
    // division drops any fraction.
    return rw_output_emit_line(handle, node, height * session->layout.line_height / 100);
}

void rw_output_mark(RwHandle handle)
{
    if (RwOutputSession *session = rw_output_get(handle))
        session->mark = 1;
}

// The value goes with each body line that is emitted. When nonzero, it also makes the space at the
// start of a held block real blank lines instead of an offset.
void rw_output_set_line_flag(RwHandle handle, int value)
{
    if (RwOutputSession *session = rw_output_get(handle))
        session->line_flag = value;
}

int rw_output_measure(RwHandle handle, const char *text, int vertical)
{
    RwOutputSession *session = rw_output_get(handle);
    if (!session)
        return 0;
    return rw_measure_twips(text, vertical ? session->layout.line_height : session->layout.column_width);
}

int rw_output_query_12(RwHandle handle)
{
    RwOutputSession *session = rw_output_get(handle);
    return session ? device_query(session->device, RW_INFO_QUERY_4096) : 0;
}

int rw_output_query_13(RwHandle handle)
{
    RwOutputSession *session = rw_output_get(handle);
    return session ? device_query(session->device, RW_INFO_QUERY_8192) : 0;
}

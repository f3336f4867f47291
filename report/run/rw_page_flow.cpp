// The page flow of an output session: each line the engine emits is placed on the current page
// or, when the page is full, after the page footer and the next page header; lines of a keep-
// together block are held back until the block is known to fit, then placed whole. Heights are
// twips; positions come from the device, measured down from the top margin.
#include "report/run/rw_run.h"

#include <algorithm>
#include <cstdint>

#include "report/device/rw_device.h"
#include "report/geometry/rw_geometry.h"
#include "report/services/rw_services.h"

namespace {

int usable_height(const RwOutputSession *session)
{
    return rw_layout_page_height(&session->layout) - session->layout.top - session->layout.bottom;
}

int device_position(const RwOutputSession *session)
{
    int position = 0;
    rw_device_info(session->device, RW_INFO_POSITION, &position);
    return position;
}

bool keep_active(const RwOutputSession *session)
{
    return session->keep_level > 0 && session->state == RW_STATE_BODY && session->keep_buffer &&
           session->keep_threshold < session->keep_level;
}

RwHandle keep_context_of(const RwOutputSession *session)
{
    return static_cast<RwHandle>(reinterpret_cast<std::uintptr_t>(session->keep_context));
}

RwHandle format_run_of(const RwOutputSession *session) { return session->format_run ? session->format_run : session->run; }

// A keep block holds its lines back; the values its page footer and the next page header must
// show are those from before its first line, so a context of the format is saved with it.
void keep_buffer_new(RwOutputSession *session)
{
    session->keep_buffer = rw_buffer_new();
    rw_context_free(keep_context_of(session));
    const RwHandle context = session->format ? rw_context_new(format_run_of(session), session->format) : 0;
    session->keep_context = reinterpret_cast<void *>(static_cast<std::uintptr_t>(context));
}

void keep_context_drop(RwOutputSession *session)
{
    rw_context_free(keep_context_of(session));
    session->keep_context = nullptr;
}

// Hands the buffer's closed lines to the device in order; the first failure.
int put_lines(RwOutputSession *session, RwHandle buffer)
{
    RwLineBuffer *lines = rw_buffer_get(buffer);
    int failed = 0;
    for (RwBufferLine *line = lines ? lines->first : nullptr; line && !failed; line = line->next) {
        if (line == lines->current)
            break; // not closed yet
        RwLine out{line->value, line->value2, line->height, line->first, nullptr};
        failed = rw_device_put_line(session->device, &out, &session->layout);
    }
    return failed;
}

// Empty lines of one line height, the last one shorter, placed as any line is.
int put_blank_lines(RwHandle handle, RwOutputSession *session, int amount)
{
    const int step = session->layout.line_height > 0 ? session->layout.line_height : 240;
    int failed = 0;
    while (amount > 0 && !failed) {
        const int height = std::min(step, amount);
        failed = rw_output_emit_line(handle, nullptr, height);
        amount -= height;
    }
    return failed;
}

// Runs a list of header or footer actions until one fails; 1 when one did. The footer moves
// down to its place before the first action that prints.
int run_actions(RwHandle handle, RwOutputSession *session, RwNode *actions, bool footer)
{
    bool placed = !footer || rw_node_get_int(session->format, RW_ATTR_FORMAT_FLOATING_FOOTER) != 0;
    for (RwNode *action = actions; action; action = action->next) {
        const int type = rw_node_get_int(action, RW_ATTR_ACTION_TYPE);
        if (!placed && (type == RW_ACTION_PRINT || type == RW_ACTION_SUBREPORT)) {
            placed = true;
            int top = 0;
            const int place = usable_height(session) - rw_output_footer_height(handle, &top);
            const int position = device_position(session);
            if (place > position)
                rw_device_set_position(session->device, 0, place, &session->layout);
        }
        if (rw_exec_action(session->format_run ? session->format_run : session->run, action) != 0)
            return 1;
        session = rw_output_get(handle);
    }
    return 0;
}

} // namespace

int rw_output_footer_height(RwHandle handle, int *footer_top)
{
    RwOutputSession *session = rw_output_get(handle);
    int top_space = -1;
    int total = 0;
    int previous_bottom = -1; // hundredths; the blank lines ending the area before
    if (session && session->format) {
        const int line = session->layout.line_height;
        for (RwNode *action = session->format->footer_actions; action; action = action->next) {
            const int type = rw_node_get_int(action, RW_ATTR_ACTION_TYPE);
            if (type == RW_ACTION_PRINT) {
                char *expanded = nullptr;
                const char *name = rw_node_get_str(action, RW_ATTR_ACTION_TEXT);
                if (rw_colon_expand(name, &expanded) != 0)
                    break;
                int top = 0;
                int bottom = 0;
                int height = rw_area_measure(session->format_run, action, expanded ? expanded : name, &top, &bottom);
                sm_ffree(expanded);
                // An area's height holds its own top and bottom space; the blank lines that end
                // one area count towards the top space of the next (the page advances to that
                // top), so only a top space beyond them adds to the height.
                if (top_space < 0)
                    top_space = top * line / 100;
                else
                    height -= std::min(top, previous_bottom);
                previous_bottom = bottom;
                total += height * line / 100;
            } else if (type == RW_ACTION_SUBREPORT) {
                total += rw_measure_twips(rw_node_get_str(action, RW_ATTR_ACTION_RESERVE), line);
            }
        }
    }
    if (footer_top)
        *footer_top = std::max(top_space, 0);
    return total;
}

int rw_output_available(RwHandle handle, int *footer_top)
{
    RwOutputSession *session = rw_output_get(handle);
    if (footer_top)
        *footer_top = 0;
    if (!session)
        return 0;
    const int height = usable_height(session);
    if (height <= 0)
        return device_position(session) + 100;
    if (session->state == RW_STATE_FOOTER)
        return height;
    return height - rw_output_footer_height(handle, footer_top);
}

int rw_output_emit_line(RwHandle handle, RwNode *node, int height)
{
    RwOutputSession *session = rw_output_get(handle);
    if (!session || rw_run_budget(session->run) == 0)
        return 0;
    int footer_top = 0;
    const int available = rw_output_available(handle, &footer_top);
    const RwHandle run = session->state != RW_STATE_BODY && session->format_run ? session->format_run : session->run;
    int shift = rw_run_left(run);
    int justify = 0;
    int shrink = 0;
    if (node && node->node_kind == RW_NODE_ACTION) {
        shift += rw_measure_twips(rw_node_get_str(node, RW_ATTR_ACTION_INDENT), session->layout.column_width);
        justify = rw_node_get_int(node, RW_ATTR_ACTION_JUSTIFY);
        shrink = rw_node_get_int(node, RW_ATTR_ACTION_SHRINK);
    }
    int failed = 0;
    int placed = height;
    if (keep_active(session)) {
        rw_buffer_end_line(session->keep_buffer, shift, justify, &placed, session->line_flag, shrink);
        failed = rw_output_fit_keep(handle, available, footer_top);
    } else {
        if (!session->area_buffer)
            session->area_buffer = rw_buffer_new();
        rw_buffer_end_line(session->area_buffer, shift, justify, &placed,
                           session->state == RW_STATE_BODY ? session->line_flag : 0, shrink);
        failed = rw_output_fit_page(handle, available, footer_top);
        session = rw_output_get(handle);
        if (session && session->area_buffer) {
            const RwHandle buffer = session->area_buffer;
            session->area_buffer = 0;
            failed |= put_lines(session, buffer);
            rw_buffer_free(buffer);
        }
    }
    session = rw_output_get(handle);
    if (session)
        rw_run_consume(session->run, placed, session->state != RW_STATE_BODY);
    return failed;
}

int rw_output_fit_page(RwHandle handle, int available, int footer_top)
{
    RwOutputSession *session = rw_output_get(handle);
    if (!session)
        return 1;
    int failed = 0;
    if (usable_height(session) > 0) {
        const int y = device_position(session);
        const int slack = std::min(footer_top, session->blank);
        if (y >= available + slack) {
            if (session->state == RW_STATE_BODY) {
                const RwHandle aside = session->area_buffer;
                session->area_buffer = 0;
                failed = rw_output_page_footer(handle);
                session = rw_output_get(handle);
                session->area_buffer = aside;
            } else {
                if (!session->overflow_warned) {
                    session->overflow_warned = 1;
                    rw_error(RW_WARN_HEADER_FIT);
                }
                if (session->state == RW_STATE_HEADER)
                    rw_device_eject(session->device);
            }
        }
    }
    if (!failed && session->state == RW_STATE_BODY && !session->page_begun && rw_buffer_lines(session->area_buffer) > 0) {
        const RwHandle aside = session->area_buffer;
        session->area_buffer = 0;
        failed = rw_output_page_header(handle);
        session = rw_output_get(handle);
        session->area_buffer = aside;
        // A header that leaves no room for the line: the device would drop a line below the
        // foot, so the line goes on a page of its own, as after a header that overflows.
        int top = 0;
        if (!failed && usable_height(session) > 0 && device_position(session) >= rw_output_available(handle, &top)) {
            session = rw_output_get(handle);
            if (!session->overflow_warned) {
                session->overflow_warned = 1;
                rw_error(RW_WARN_HEADER_FIT);
            }
            rw_device_eject(session->device);
        }
    }
    return failed;
}

int rw_output_fit_keep(RwHandle handle, int available, int footer_top)
{
    RwOutputSession *session = rw_output_get(handle);
    if (!session || usable_height(session) <= 0)
        return 0;
    int failed = 0;
    if (!session->page_begun && session->keep_start >= 0)
        failed = rw_output_page_header(handle);
    const int y = device_position(session);
    const int gap = std::max(session->keep_start - session->blank, 0);
    const int slack = std::min(footer_top, session->keep_blank);
    const int needed = rw_buffer_height(session->keep_buffer);
    if (failed || available + slack - needed - gap >= y)
        return failed;
    if (session->after_header < y) {
        // Something is on this page already: the block moves whole to the next one.
        failed = rw_output_page_footer(handle);
        if (!failed)
            failed = rw_output_page_header(handle);
        if (!failed)
            failed = rw_output_flush_keep(handle);
    } else {
        // The block is taller than a page: it starts here and breaks where the page is full.
        failed = rw_output_flush_keep(handle);
    }
    return failed;
}

int rw_output_flush_keep(RwHandle handle)
{
    RwOutputSession *session = rw_output_get(handle);
    if (!session || !session->keep_buffer)
        return 0;
    int failed = 0;
    const RwHandle buffer = session->keep_buffer;
    session->keep_buffer = 0;
    if (session->keep_start >= 0 && rw_buffer_height(buffer) > 0 && !session->page_begun)
        failed = rw_output_page_header(handle);
    session = rw_output_get(handle);
    if (!failed && session->keep_start >= 0 && session->blank < session->keep_start)
        rw_device_set_position(session->device, 0, session->keep_start + device_position(session) - session->blank,
                               &session->layout);
    // Line by line, so that a block taller than the page breaks where the page is full.
    RwLineBuffer *lines = rw_buffer_get(buffer);
    for (RwBufferLine *line = lines ? lines->first : nullptr; line && !failed; line = line->next) {
        if (line == lines->current)
            break;
        const int height = usable_height(session);
        if (height > 0 && device_position(session) >= height - rw_output_footer_height(handle, nullptr)) {
            failed = rw_output_page_footer(handle);
            if (!failed)
                failed = rw_output_page_header(handle);
            session = rw_output_get(handle);
        }
        RwLine out{line->value, line->value2, line->height, line->first, nullptr};
        if (!failed)
            failed = rw_device_put_line(session->device, &out, &session->layout);
    }
    rw_buffer_free(buffer);
    keep_context_drop(session);
    if (session->keep_level > 0 && session->keep_threshold < session->keep_level)
        keep_buffer_new(session);
    if (session->keep_start >= 0) {
        session->blank = session->keep_blank;
        session->keep_start = -1;
        session->keep_blank = 0;
    }
    return failed;
}

int rw_output_finish_page(RwHandle handle, int only_if_begun)
{
    RwOutputSession *session = rw_output_get(handle);
    if (!session)
        return 1;
    if (only_if_begun && !session->page_begun)
        return 0;
    int failed = rw_output_flush_keep(handle);
    session = rw_output_get(handle);
    if (!failed && session->state == RW_STATE_BODY)
        failed = rw_output_page_footer(handle);
    return failed;
}

static int rw_output_keep_level(RwHandle handle, int enter)
{
    RwOutputSession *session = rw_output_get(handle);
    if (!session || usable_height(session) <= 0)
        return 0;
    if (enter) {
        session->keep_level++;
        if (!session->keep_buffer && session->keep_threshold < session->keep_level) {
            keep_buffer_new(session);
            session->keep_start = -1;
        }
        return 0;
    }
    if (session->keep_level > 0)
        session->keep_level--;
    int failed = 0;
    if (session->keep_buffer && session->keep_threshold >= session->keep_level) {
        int footer_top = 0;
        const int available = rw_output_available(handle, &footer_top);
        // Decided as a whole, with the block complete; then placed.
        session->keep_level++;
        failed = rw_output_fit_keep(handle, available, footer_top);
        session = rw_output_get(handle);
        session->keep_level--;
        if (!failed)
            failed = rw_output_flush_keep(handle);
    }
    return failed;
}

static int rw_output_keep_threshold(RwHandle handle, int raise)
{
    RwOutputSession *session = rw_output_get(handle);
    if (!session)
        return 1;
    if (raise) {
        const int failed = rw_output_flush_keep(handle);
        session = rw_output_get(handle);
        session->thresholds = rw_cell_push_int(session->thresholds, session->keep_threshold);
        session->keep_threshold = session->keep_level;
        return failed;
    }
    std::int32_t previous = 0;
    if (session->thresholds) {
        session->thresholds = rw_cell_pop(session->thresholds, &previous, sizeof previous);
        session->keep_threshold = previous;
    }
    return 0;
}

int rw_output_keep_block(RwHandle handle, int open)
{
    RwOutputSession *session = rw_output_get(handle);
    if (!session || session->state != RW_STATE_BODY)
        return 0;
    return rw_output_keep_level(handle, open);
}

int rw_output_keep_barrier(RwHandle handle, int raise)
{
    RwOutputSession *session = rw_output_get(handle);
    if (!session || session->state != RW_STATE_BODY)
        return 0;
    return rw_output_keep_threshold(handle, raise);
}

int rw_output_area_begin(RwHandle handle, RwNode *area, int position)
{
    RwOutputSession *session = rw_output_get(handle);
    if (!session)
        return 1;
    int failed = 0;
    if (session->state == RW_STATE_BODY)
        failed = rw_node_get_int(area, RW_ATTR_ACTION_KEEP) ? rw_output_keep_level(handle, 1)
                                                             : rw_output_keep_threshold(handle, 1);
    return failed | rw_output_advance_to(handle, position);
}

int rw_output_area_end(RwHandle handle, RwNode *area, int position)
{
    int failed = rw_output_advance_by(handle, position);
    RwOutputSession *session = rw_output_get(handle);
    if (session && session->state == RW_STATE_BODY)
        failed |= rw_node_get_int(area, RW_ATTR_ACTION_KEEP) ? rw_output_keep_level(handle, 0)
                                                              : rw_output_keep_threshold(handle, 0);
    return failed;
}

int rw_output_skip(RwHandle handle, int amount, int by_position)
{
    if (amount <= 0)
        return 0;
    if (!by_position)
        return rw_output_blank(handle, amount);
    const int failed = rw_output_advance_to(handle, 0);
    return failed | rw_output_advance_by(handle, amount);
}

int rw_output_space_left(RwHandle handle, int needed)
{
    RwOutputSession *session = rw_output_get(handle);
    if (!session || session->state != RW_STATE_BODY || needed <= 0)
        return 0;
    int footer_top = 0;
    // The line itself is one line of the need: the page breaks only when the rest does not fit
    // below it either (the emitting of the line tests its first line). Without the line a line
    // ending just above the footer would go to the next page, leaving its page a line short.
    const int line = session->layout.line_height;
    const int available = rw_output_available(handle, &footer_top) - needed * line / 100 + line;
    return keep_active(session) ? rw_output_fit_keep(handle, available, footer_top)
                                : rw_output_fit_page(handle, available, footer_top);
}

int rw_output_advance_to(RwHandle handle, int position)
{
    RwOutputSession *session = rw_output_get(handle);
    if (!session)
        return 1;
    const int target = position * session->layout.line_height / 100;
    int failed = 0;
    if (keep_active(session) && session->keep_start < 0) {
        if (!session->line_flag) {
            session->keep_start = target;
            session->keep_blank = target;
            rw_run_consume(session->run, target, 0);
        } else {
            const int blank = session->blank;
            failed = put_blank_lines(handle, session, target - blank);
            session = rw_output_get(handle);
            session->keep_start = 0;
            session->keep_blank = target - blank;
        }
    } else if (keep_active(session)) {
        if (target - session->keep_blank > 0)
            failed = put_blank_lines(handle, session, target - session->keep_blank);
        rw_output_get(handle)->keep_blank = target;
    } else {
        if (session->state != RW_STATE_HEADER && target > 0 && !session->page_begun)
            failed = rw_output_page_header(handle);
        session = rw_output_get(handle);
        if (!failed && target - session->blank > 0) {
            failed = put_blank_lines(handle, session, target - session->blank);
            rw_output_get(handle)->blank = target;
        }
    }
    return failed;
}

int rw_output_advance_by(RwHandle handle, int position)
{
    RwOutputSession *session = rw_output_get(handle);
    if (!session)
        return 1;
    const int line = session->layout.line_height > 0 ? session->layout.line_height : 240;
    const int target = position * line / 100;
    int failed = 0;
    while (!failed) {
        session = rw_output_get(handle);
        int &run = keep_active(session) ? session->keep_blank : session->blank;
        if (run >= target)
            break;
        run += line;
        failed = rw_output_emit_line(handle, nullptr, line);
    }
    return failed;
}

int rw_output_blank(RwHandle handle, int height)
{
    RwOutputSession *session = rw_output_get(handle);
    if (!session)
        return 1;
    const bool kept = keep_active(session);
    const int failed = put_blank_lines(handle, session, height);
    session = rw_output_get(handle);
    (kept ? session->keep_blank : session->blank) += height;
    return failed;
}

int rw_output_page_header(RwHandle handle)
{
    RwOutputSession *session = rw_output_get(handle);
    if (!session)
        return 1;
    const int previous = session->state;
    const RwHandle run = format_run_of(session);
    if (session->format_run)
        rw_page_counters_bump(rw_report_items(rw_run_report(session->format_run)));
    // A held keep block brings back the values from before it; else the page starts its own.
    RwHandle context = keep_context_of(session);
    const bool held = context != 0;
    if (held) {
        rw_context_swap(context);
    } else if (session->format) {
        rw_links_update(rw_run_report(run), session->format, 1);
        context = rw_context_new(run, session->format);
    }
    session->state = RW_STATE_HEADER;
    int failed = run_actions(handle, session, session->format ? session->format->header_actions : nullptr, false);
    session = rw_output_get(handle);
    rw_device_start_header(session->device);
    if (!failed && rw_run_iterator(session->run))
        failed = rw_running_headers(session->run) != 0;
    session = rw_output_get(handle);
    if (held)
        rw_context_swap(context);
    else
        rw_context_free(context);
    session->state = previous == RW_STATE_HEADER ? RW_STATE_BODY : previous;
    session->page_begun = 1;
    session->after_header = device_position(session);
    return failed;
}

int rw_output_page_footer(RwHandle handle)
{
    RwOutputSession *session = rw_output_get(handle);
    if (!session)
        return 1;
    session->state = RW_STATE_FOOTER;
    const RwHandle context = keep_context_of(session);
    if (context) {
        rw_context_adjust_totals(context, format_run_of(session), session->format);
        rw_context_swap(context);
    }
    // A page without length has no foot to place a footer at.
    RwNode *actions = session->format && usable_height(session) > 0 ? session->format->footer_actions : nullptr;
    const int failed = run_actions(handle, session, actions, true);
    session = rw_output_get(handle);
    if (context && keep_context_of(session) == context)
        rw_context_swap(context);
    rw_device_eject(session->device);
    session->blank = 0;
    session->state = RW_STATE_BODY;
    session->page_begun = 0;
    session->after_header = 0;
    // The next page takes the format the run has come to.
    rw_output_layout(handle);
    return failed;
}

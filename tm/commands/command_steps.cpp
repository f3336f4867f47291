// The steps a command runs for each table view of its walks. Before-images are kept by later
// work: until then no row counts as changed, so a close has nothing to ask about and a save
// has no rows to send; the events are raised all the same so handlers see every step.
#include "tm/commands/tm_commands.h"

#include "tm/images/tm_images.h"
#include "tm/walks/tm_walks.h"
#include "vnt/sm_calc.h"
#include "vnt/sm_field.h"

namespace {

TmCommandState state;

bool selecting(int event) { return event == TM_SELECT || event == TM_VIEW; }

// The before-images after the event of a command: rows that came from the database are
// recorded as fetched in UPDATE mode; viewing tracks nothing; a copy is all new rows.
int track_images(int event, int replaced, int count)
{
    TmTransaction *t = tm_current_transaction();
    TmTableViewRec *rec = t ? t->current : nullptr;
    if (!rec || !rec->view)
        return 0;
    int result = 0;
    switch (event) {
    case TM_SELECT:
    case TM_COPY_FOR_UPDATE:
        result = sm_bi_initialize();
        if (result == 0 && t->mode == TM_UPDATE_MODE) {
            sm_tm_curinfo_store(TM_OCC, nullptr, 1);
            sm_tm_curinfo_store(TM_OCC_COUNT, nullptr, event == TM_SELECT ? count : -1);
            result = sm_bi_copy();
            sm_tm_curinfo_store(TM_OCC_COUNT, nullptr, count);
        }
        break;
    case TM_VIEW:
    case TM_COPY_FOR_VIEW:
        result = tm_bi_stop();
        if (result == 0)
            result = tm_bi_view_init();
        break;
    case TM_COPY: result = tm_bi_copy_init(); break;
    case TM_NEW: result = sm_bi_initialize(); break;
    case TM_CLEAR:
        if (replaced == TM_SELECT) {
            result = sm_bi_initialize();
        } else if (replaced == TM_VIEW) {
            result = tm_bi_stop();
            if (result == 0)
                result = tm_bi_view_init();
        }
        break;
    default: break;
    }
    if (result)
        sm_tm_command_errset("tm: do_images", DM_TM_ERR_GENERAL);
    return result;
}

// A save step for one table view: each changed occurrence a delta cursor of its before-images
// gives is raised with its comparison; rows of the kind the event writes are counted.
int do_updates(int event, int, int)
{
    std::string cursor = tm_delta_open();
    if (cursor.empty()) {
        sm_tm_command_errset("tm: do_updates", -1);
        return -1;
    }
    int counted = 0, result = 0;
    for (int occurrence; result == 0 && (occurrence = tm_delta_next(cursor)) > 0;) {
        sm_tm_curinfo_store(TM_OCC, nullptr, occurrence);
        int status = sm_bi_compare();
        sm_tm_curinfo_store(TM_OCC_TYPE, nullptr, status);
        if (status < 0) {
            sm_tm_command_errset("tm: do_updates", -1);
            result = -1;
            break;
        }
        if (status == BI_UNCHANGED)
            continue;
        if ((event == TM_UPDATE && status != BI_INSERTED && status != BI_DELETED) ||
            (event == TM_INSERT && status == BI_INSERTED))
            counted++;
        result = sm_tm_trans_model(event);
    }
    tm_delta_close(cursor);
    if (event != TM_DELETE)
        sm_tm_curinfo_store(TM_SAVE_COUNT, nullptr, tm_item(TM_SAVE_COUNT) + counted);
    return result ? result : tm_item(TM_STATUS);
}

// Deleted rows first, from the highest deleted-row id down, then the changed occurrences.
int do_deletes(int event, int kind, int depth)
{
    int raised = 0, result = 0;
    for (int id = tm_bi_deleted_count(); result == 0 && id >= 1; --id) {
        sm_tm_curinfo_store(TM_OCC, nullptr, -id);
        sm_tm_curinfo_store(TM_OCC_TYPE, nullptr, sm_bi_compare());
        result = sm_tm_trans_model(event);
        raised++;
    }
    sm_tm_curinfo_store(TM_SAVE_COUNT, nullptr, tm_item(TM_SAVE_COUNT) + raised);
    return result ? result : do_updates(event, kind, depth);
}

} // namespace

TmCommandState &tm_command_state() { return state; }

int tm_item(int item)
{
    int value = 0;
    if (tm_current_transaction())
        sm_tm_curinfo_get(item, nullptr, &value);
    return value;
}

void tm_commands_reset() { state = TmCommandState(); }

int sm_tm_clear(int how)
{
    TmTransaction *t = tm_current_transaction();
    TmTableViewRec *rec = t ? t->current : nullptr;
    if (!rec)
        return 0;
    int saved = rec->bi_state;
    if (how > 0)
        rec->bi_state = 1; // clearing records no changes
    int result = 0;
    for (TmColumn *c = rec->select_list; c; c = c->next)
        if (c->has_widget && (c->flags & TM_COL_FIELD) && !c->widget.empty() &&
            sm_n_1clear_array(c->widget.c_str()) < 0)
            result = -1;
    if (how > 0)
        rec->bi_state = saved;
    if (result)
        sm_tm_command_errset("tmsubs: sm_tm_clear", DM_TM_ERR_GENERAL);
    return result;
}

int do_images(int event, int kind, int depth)
{
    bool first = !state.row_count_taken;
    if (state.no_rows_depth >= 0) {
        bool forget = first || !selecting(event) ||
                      ((kind == TM_WALK_SERVER_VIEWS || kind == TM_WALK_SERVER_VIEWS_AND_MEMBERS) &&
                       depth <= state.no_rows_depth);
        if (forget) {
            state.no_rows_depth = -1;
        } else {
            // Below a server view that found nothing there is nothing to select.
            state.no_rows_event = event;
            event = TM_CLEAR;
        }
    }
    int replaced = event == TM_CLEAR && state.no_rows_depth >= 0 ? state.no_rows_event : 0;
    sm_tm_curinfo_store(TM_OCC, nullptr, 1);
    sm_tm_curinfo_store(TM_OCC_COUNT, nullptr, 0);
    sm_tm_curinfo_store(TM_PARENTING_OCC, nullptr, tm_item(TM_PARENT_OCC));
    int result = sm_tm_trans_model(event);
    if (result == 0) {
        int count = tm_item(TM_OCC_COUNT);
        if (first) {
            state.row_count = count;
            state.row_count_taken = true;
        }
        if (selecting(event) && kind <= TM_WALK_SERVER_VIEWS_AND_MEMBERS && count == 0 && depth >= 0)
            state.no_rows_depth = depth;
        result = track_images(event, replaced, count);
        if (result == 0 && (event == TM_NEW || event == TM_CLEAR))
            result = sm_tm_clear(event == TM_NEW || replaced ? 1 : (state.clear_fast == 1 ? -1 : 0));
    }
    // The chain and the clearing have recorded their failures in TM_STATUS.
    return result ? result : tm_item(TM_STATUS);
}

int do_save()
{
    sm_tm_curinfo_store(TM_SAVE_COUNT, nullptr, 0);
    do_request(TM_SAVE, TM_WALK_SERVER_VIEWS_AND_MEMBERS);
    int result = tm_item(TM_STATUS);
    const struct {
        int event, kind;
        TmStep step;
    } order[] = {{TM_DELETE, TM_WALK_DELETE_ORDER, do_deletes}, {TM_UPDATE, TM_WALK_UPDATE_ORDER, do_updates},
                 {TM_INSERT, TM_WALK_INSERT_ORDER, do_updates}};
    for (const auto &o : order)
        if (result == 0)
            result = do_general(o.event, o.kind, o.step);
    do_request(TM_SAVE_ENDING, TM_WALK_SERVER_VIEWS_AND_MEMBERS);
    if (result == 0)
        result = tm_item(TM_STATUS);
    if (result)
        sm_tm_curinfo_store(TM_SAVE_COUNT, nullptr, 0);
    sm_tm_curinfo_store(TM_VALUE, nullptr, -1);
    return result;
}

int do_close(int command)
{
    state.close_stopped = false;
    sm_tm_curinfo_store(TM_VALUE, nullptr, -1);
    int mode = tm_current_mode();
    if (mode != TM_NEW_MODE && mode != TM_UPDATE_MODE)
        return 0;
    do_request(TM_PRE_CLOSE, TM_WALK_SERVER_VIEWS_AND_MEMBERS);
    if (int status = tm_item(TM_STATUS))
        return status;
    int action = TM_NO_ACTION;
    bool walked = true;
    if (command != TM_FORCE_CLOSE) {
        sm_tm_curinfo_store(TM_VALUE, nullptr, 0);
        do_request(TM_CLOSE, TM_WALK_SERVER_VIEWS_AND_MEMBERS);
        walked = tm_item(TM_STATUS) == 0;
        // Without before-images no table view has changes to ask the user about.
        sm_tm_curinfo_store(TM_QUERY_ACTION, nullptr, 0);
        action = walked ? tm_item(TM_VALUE) : TM_EXIT_ACTION;
    }
    int result = 0;
    if (action > TM_EXIT_ACTION || action < 0) {
        sm_tm_msg_error("tm: do_close", DM_TM_BAD_CLOSE_ACTION);
        result = DM_TM_ERR_GENERAL;
    } else if (action == TM_SAVE_ACTION) {
        state.save_in_progress = true;
        result = do_save();
    } else if (action == TM_EXIT_ACTION) {
        state.close_stopped = true;
    } else if (command != TM_COPY) {
        do_request(TM_DISCARD, TM_WALK_SERVER_VIEWS_AND_MEMBERS);
    }
    sm_tm_curinfo_store(TM_VALUE, nullptr, -1);
    do_request(TM_POST_CLOSE, TM_WALK_SERVER_VIEWS_AND_MEMBERS);
    state.save_in_progress = false;
    if (result)
        sm_tm_command_errset("tm: do_close", result);
    int status = tm_item(TM_STATUS);
    if (status)
        sm_tm_curinfo_store(TM_SAVE_COUNT, nullptr, 0);
    return status;
}

int fetcher(const std::string &view, int scope)
{
    sm_tm_curinfo_store(TM_TV_NAME, view.c_str(), 0);
    sm_tm_curinfo_store(TM_AT_OR_BELOW, nullptr, scope);
    if (tm_view_bi_state(-1) != 0) {
        sm_tm_command_errset("tm: fetcher", DM_TM_ERR_GENERAL);
        return -1;
    }
    int result = sm_tm_trans_model(TM_FETCH);
    int restored = tm_view_bi_state(-2);
    if (result)
        return result;
    if (restored) {
        sm_tm_command_errset("tm: fetcher", DM_TM_ERR_GENERAL);
        return -1;
    }
    return tm_item(TM_STATUS);
}

int do_continue(int event, int, int)
{
    sm_tm_curinfo_store(TM_OCC, nullptr, 1);
    sm_tm_curinfo_store(TM_OCC_COUNT, nullptr, 0);
    int result = sm_tm_trans_model(event);
    if (result)
        return result;
    if (!state.row_count_taken) {
        state.row_count = tm_item(TM_OCC_COUNT);
        state.row_count_taken = true;
    }
    return tm_item(TM_STATUS);
}

extern "C" {

int sm_tm_clear_no_select(int on)
{
    int previous = state.clear_no_select;
    if (on == 0 || on == 1)
        state.clear_no_select = on;
    return previous;
}

int dm_set_tm_clear_fast(int value)
{
    if (value == 0 || value == 1 || value == 9999)
        state.clear_fast = value;
    return state.clear_fast;
}

} // extern "C"

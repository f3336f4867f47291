// The steps a command runs for each table view of its walks: the images after select-like
// events, the close with its question about unsaved changes, the save's deletes, updates and
// inserts from the before-images, fetching and continuation.
#include "tm/commands/tm_commands.h"

#include "screen/field/field_array.h"
#include "screen/objects/obj_model.h"
#include "tm/images/tm_images.h"
#include "tm/lists/tm_lists.h"
#include "tm/props/tm_props.h"
#include "tm/walks/tm_walks.h"
#include "vnt/sm_calc.h"
#include "vnt/sm_field.h"
#include "vnt/sm_prop.h"
#include "vnt/sm_tm_styles.h"
#include "vnt/sm_prop_id.h"

namespace {

TmCommandState state;

bool selecting(int event) { return event == TM_SELECT || event == TM_VIEW; }

// The before-images after the event of a command: rows that came from the database are
// recorded as fetched and styled as such in UPDATE mode; viewing tracks nothing; a copy is all
// new rows. A validation through a server link fetched one row into the parent's occurrence
// of the table view it named: that row is recorded there, the images are kept.
int track_images(int event, int replaced, int count)
{
    TmTransaction *t = tm_current_transaction();
    TmTableViewRec *rec = t ? t->current : nullptr;
    if (!rec || !rec->view)
        return 0;
    int result = 0;
    switch (event) {
    case TM_SELECT:
    case TM_COPY_FOR_UPDATE: {
        TmTableViewRec *sv = rec->server_view ? rec->server_view : rec;
        bool validating = state.validate_sv && sv->name == state.tv_name;
        int first = validating ? tm_item(TM_PARENT_OCC) : 1;
        if (!validating)
            result = sm_bi_initialize();
        if (result == 0 && t->mode == TM_UPDATE_MODE)
            result = tm_copy_images(first, event == TM_SELECT ? count : -1);
        sm_tm_curinfo_store(TM_OCC, nullptr, 1);
        sm_tm_curinfo_store(TM_OCC_COUNT, nullptr, count);
        break;
    }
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

// Whether the current row of the server view above the current table view's server view is
// empty and was never fetched: then there is nothing to select below it.
bool parent_row_empty()
{
    TmTransaction *t = tm_current_transaction();
    TmTableViewRec *rec = t ? t->current : nullptr;
    TmTableViewRec *sv = rec ? (rec->server_view ? rec->server_view : rec) : nullptr;
    TmTableViewRec *parent = sv ? sv->parent : nullptr;
    if (!parent)
        return false;
    TmTableViewRec *parent_sv = parent->server_view ? parent->server_view : parent;
    int status = tm_bi_occ_status_by_name(parent_sv->name, parent_sv->current_occurrence);
    return status >= 0 && (status & PV_BI_EMPTY) && !(status & PV_BI_FETCHED);
}

// A server view that found no rows: the arrays of the select columns of its table views are
// cleared, so that no row of an earlier select stays on the screen.
void clear_server_view_columns()
{
    TmTransaction *t = tm_current_transaction();
    TmTableViewRec *rec = t ? t->current : nullptr;
    if (!rec)
        return;
    std::vector<TmWalkEntry> members;
    if (tm_build_walk(TM_WALK_MEMBERS, rec->name, rec->link, &members) != 0)
        return;
    for (const TmWalkEntry &member : members) {
        SmTableView *view = tm_find_view_object(member.name.c_str());
        for (SmWidget *w = view ? tm_first_member(view) : nullptr; w; w = tm_next_member(w))
            if (tm_yes(tm_widget_tag(w, DM_INSELECT, 0)))
                widget_clear_occurrences(w, 1);
    }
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

// The close's question step: only a table view with changes not yet saved raises TM_QUERY (the
// common model asks the user); once a handler or an earlier table view decided, nothing more.
int do_decide2(int event, int, int)
{
    if (tm_item(TM_VALUE) || tm_item(TM_QUERY_ACTION))
        return tm_item(TM_STATUS);
    std::string cursor = tm_delta_open();
    if (cursor.empty()) {
        sm_tm_command_errset("tm: do_decide2", -1);
        return -1;
    }
    bool changed = false, failed = false;
    for (int occurrence; !changed && (occurrence = tm_delta_next(cursor)) > 0;) {
        sm_tm_curinfo_store(TM_OCC, nullptr, occurrence);
        int status = sm_bi_compare();
        failed = status < 0;
        changed = status > 0;
        if (failed)
            break;
    }
    tm_delta_close(cursor);
    if (!changed && !failed) {
        int deleted = tm_bi_deleted_count();
        failed = deleted < 0;
        changed = deleted > 0;
    }
    if (failed) {
        sm_tm_command_errset("tm: do_decide2", -1);
        return -1;
    }
    if (changed)
        sm_tm_trans_model(event);
    return tm_item(TM_STATUS);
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

void tm_commands_reset()
{
    state = TmCommandState();
    tm_sync_reset();
    tm_set_key_validation(false);
}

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
    bool updatable = rec->view && tm_view_updatable(rec->view);
    for (TmColumn *c = rec->select_list; c; c = c->next) {
        if (!c->has_widget || !(c->flags & TM_COL_FIELD) || c->widget.empty())
            continue;
        int field = tm_field_number(c->widget.c_str());
        SmWidget *widget = field > 0 && sm_cur_screen ? screen_widget_of_field(sm_cur_screen, field) : nullptr;
        int sync_class = widget && updatable && how == -1 ? tm_column_sync_class(widget, true) : 0;
        if (sync_class != 0 && sync_class != 4) {
            // One clearing of the group clears every array that scrolls with it.
            if (!tm_sync_group_cleared()) {
                tm_sync_set_group_cleared(true);
                if (sm_clear_array(field) < 0)
                    result = -1;
            }
        } else if (sm_n_1clear_array(c->widget.c_str()) < 0) {
            result = -1;
        }
    }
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
    if (selecting(event) && parent_row_empty()) {
        replaced = event;
        event = TM_CLEAR;
    }
    int result = sm_tm_trans_model(event);
    if (result == 0) {
        int count = tm_item(TM_OCC_COUNT);
        if (first) {
            state.row_count = count;
            state.row_count_taken = true;
        }
        if (selecting(event) && kind <= TM_WALK_SERVER_VIEWS_AND_MEMBERS && count == 0 && depth >= 0) {
            state.no_rows_depth = depth;
            if (state.clear_no_select)
                clear_server_view_columns();
        }
        result = track_images(event, replaced, count);
        if (result == 0 && event == TM_CLEAR && !replaced && kind <= TM_WALK_SERVER_VIEWS_AND_MEMBERS)
            tm_sync_set_group_cleared(false);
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
    // Nothing is written while a row to write fails the checks its fields make when left.
    if (result == 0)
        result = do_general(TM_SAVE, TM_WALK_SERVER_VIEWS_AND_MEMBERS, do_row_checks);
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
        if (walked && tm_item(TM_VALUE) == 0) {
            sm_tm_curinfo_store(TM_QUERY_ACTION, nullptr, 0);
            // A web application has nobody to ask: its changes go.
            if (sm_prop_get_int(PR_APPLICATION, PR_IN_WEB) == 1)
                sm_tm_curinfo_store(TM_QUERY_ACTION, nullptr, TM_DISCARD_ACTION);
            else
                walked = do_general(TM_QUERY, TM_WALK_SERVER_VIEWS_AND_MEMBERS, do_decide2) == 0;
            int query = tm_item(TM_QUERY_ACTION);
            if (query)
                sm_tm_curinfo_store(TM_VALUE, nullptr, query);
            else
                sm_tm_curinfo_store(TM_QUERY_ACTION, nullptr, tm_item(TM_VALUE));
        }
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
    // The rows that stay on the screen look fetched again.
    if (!state.close_stopped && tm_item(TM_STATUS) == 0 && state.tv_name.empty() && mode == TM_UPDATE_MODE)
        sm_tm_modalities_check(tm_restyle_all());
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
    // FETCH_SIMPLE fetches from the first occurrence, as many rows as there are; the other
    // scopes from the table view's current occurrence, as many as its TM_OCC_COUNT asks.
    if (scope == TM_SCOPE_FETCH_SIMPLE) {
        sm_tm_curinfo_store(TM_OCC, nullptr, 1);
        sm_tm_curinfo_store(TM_OCC_COUNT, nullptr, 0);
    }
    int start = tm_item(TM_OCC);
    // While the rows come in, no member of the server view takes them for changes.
    if (int saved = tm_sv_walk(-1))
        return saved;
    int result = sm_tm_trans_model(TM_FETCH);
    if (result) {
        tm_sv_walk(-2);
        return result;
    }
    if (tm_item(TM_OCC_COUNT) != 0 && tm_current_mode() != TM_VIEW_MODE) {
        sm_tm_curinfo_store(TM_OCC, nullptr, start);
        if (int recorded = tm_sv_walk(TM_FETCH)) {
            tm_sv_walk(-2);
            sm_tm_command_errset("tm: fetcher", recorded);
            return recorded;
        }
    }
    if (int restored = tm_sv_walk(-2)) {
        sm_tm_command_errset("tm: fetcher", DM_TM_ERR_GENERAL);
        return restored;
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
    if (state.row_count != 0) {
        // The rows shown now are the next ones of the cursor: they are what a save compares with.
        if (tm_current_mode() == TM_UPDATE_MODE) {
            result = sm_bi_initialize();
            if (result == 0)
                result = tm_copy_images(1, state.row_count);
        } else {
            result = tm_bi_view_init();
        }
        if (result) {
            sm_tm_command_errset("tm: do_continue", DM_TM_ERR_GENERAL);
            return result;
        }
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

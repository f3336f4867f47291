// The command bodies: which events each command raises on which walks, in which order, and
// the mode it leaves; the steps they run for each table view are in command_steps.cpp.
#include "tm/commands/command_parts.h"

#include "tm/walks/tm_walks.h"
#include "vnt/sm_calc.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_tm_styles.h"

// Runs the body of a table view command on the current transaction. tm_command_start makes a
// transaction current and puts it in INITIAL mode; tm_command_body then picks the walks for the
// command's code. The walks report through the transaction's items rather than by return value
// alone: TM_STATUS holds failures and TM_VALUE a mode asked for by a handler. The shared command
// state carries the row count and whether a close was stopped. Walks start at the current table
// view and scope, so the bodies set both first and put them back where a later step needs them.
bool tm_is_continue(int code)
{
    // The variants are tested as a range, so their codes must stay contiguous from
    // TM_CONTINUE_BOTTOM to TM_CONTINUE_UP.
    return code == TM_CONTINUE || (code >= TM_CONTINUE_BOTTOM && code <= TM_CONTINUE_UP);
}

void tm_root_current()
{
    TmTransaction *t = tm_current_transaction();
    sm_tm_curinfo_store(TM_TV_NAME_CREATE, t->root.c_str(), 0);
    // This follows the store because the link to drop is that of the table view which has just
    // become current.
    if (t->current)
        t->current->link = nullptr;
    t->at_or_below = TM_SCOPE_TV_AND_BELOW;
}

namespace {

constexpr const char *kBodyCaller = "tm: sm_tm_command";
constexpr int kWalk2 = TM_WALK_SERVER_VIEWS_AND_MEMBERS;

// Applies the mode a handler left in TM_VALUE: 0, or the mode change's failure.
int apply_value_mode()
{
    int mode = tm_item(TM_VALUE);
    // -1 means that no mode was asked for. do_close puts -1 back just before TM_POST_CLOSE, so a
    // value found after a full close comes from that event.
    if (mode == -1 || tm_item(TM_SUPPRESS_MODE_CHANGE))
        return 0;
    return sm_tm_set_mode(mode);
}

int status() { return tm_item(TM_STATUS); }

int select_family(TmCommandLine &c)
{
    TmCommandState &s = tm_command_state();
    TmTransaction *t = tm_current_transaction();
    int mode = t->mode;
    int code = c.code;
    bool viewing = code == TM_VIEW || code == TM_COPY_FOR_VIEW;
    // SELECT in VIEW mode takes this branch, while VIEW in VIEW mode skips it.
    if (mode == TM_INITIAL_MODE || (mode == TM_VIEW_MODE && !viewing)) {
        // A walk that raises nothing collects each server view's arrays into one group for
        // synchronised scrolling.
        std::string named = t->current ? t->current->name : "";
        // tm_root_current widens the scope to the whole tree, so name and scope are kept for a
        // command that named its own table view.
        int scope = t->at_or_below;
        tm_root_current();
        tm_sync_set_command(code);
        int result = do_general(code, kWalk2, [](int, int, int) { return 0; });
        // The synchronisation command is reset before the result is tested, so a failed walk does
        // not leave it set.
        tm_sync_set_command(0);
        sync_array(nullptr, false);
        sm_tm_curinfo_store(TM_TV_NAME, named.c_str(), 0);
        t->at_or_below = scope;
        if (result)
            return result;
        if (!c.named)
            tm_root_current();
    } else if (!c.named) {
        tm_root_current();
    }
    if (mode != TM_INITIAL_MODE && mode != TM_VIEW_MODE) {
        int scope = t->at_or_below;
        // A validating select fetches one row into a server view whose images are kept, so only
        // what lies below that view is closed.
        if (s.validate_sv)
            t->at_or_below = TM_SCOPE_BELOW_TV;
        int result = do_close(code);
        t->at_or_below = scope;
        // A stopped close ends the command without counting as a failure: the mode stays and
        // nothing is selected.
        if (s.close_stopped)
            return 0;
        if (result) {
            sm_tm_msg_error(kBodyCaller, DM_TM_CLOSE_ERROR);
            apply_value_mode();
            return result;
        }
    }
    // A named command keeps the mode unless it is INITIAL: a named SELECT in VIEW mode stays in
    // VIEW, an unnamed one goes to UPDATE. This must precede the walks, because do_images copies
    // before-images for a SELECT only in UPDATE mode.
    if (!c.named || mode == TM_INITIAL_MODE) {
        int next = code == TM_SELECT || code == TM_COPY_FOR_UPDATE ? TM_UPDATE_MODE
                   : viewing                                        ? TM_VIEW_MODE
                                                                    : TM_NEW_MODE;
        if (next != t->mode) {
            if (int result = sm_tm_set_mode(next))
                return c.error = result;
            c.mode_changed = true;
        }
    }
    // code + 1 and code + 2 are the events raised before and after the main one, so the command
    // codes must keep this spacing.
    do_request(code + 1, kWalk2);
    if (int result = status())
        return result;
    s.select_in_progress = code == TM_SELECT || code == TM_VIEW;
    do_general(code, kWalk2, do_images);
    // The closing event is raised whatever the walk returned; the outcome is then read from
    // TM_STATUS.
    do_request(code + 2, kWalk2);
    return status();
}

int continue_family(TmCommandLine &c)
{
    TmCommandState &s = tm_command_state();
    TmTransaction *t = tm_current_transaction();
    if (!c.named)
        tm_root_current();
    // The name is copied because closing and walking can change which table view is current.
    std::string view = t->current ? t->current->name : "";
    int scope = t->at_or_below;
    int closed = do_close(c.code);
    if (s.close_stopped)
        return 0;
    // Unlike in select_family, a handler's mode is applied before the close result is looked at,
    // and a failed mode change wins over a failed close.
    if (int result = apply_value_mode())
        return c.error = result;
    if (closed) {
        sm_tm_msg_error(kBodyCaller, DM_TM_CLOSE_ERROR);
        return closed;
    }
    sm_tm_curinfo_store(TM_TV_NAME, view.c_str(), 0);
    if (scope != TM_SCOPE_BELOW_TV) {
        // Continuation works on the whole server view, so a member is replaced by the view that
        // heads it.
        TmTableViewRec *sv = t->current && t->current->server_view ? t->current->server_view : t->current;
        if (sv)
            sm_tm_curinfo_store(TM_TV_NAME, sv->name.c_str(), 0);
        t->at_or_below = TM_SCOPE_SV_ONLY;
        // The server view's members take the continued rows without taking them for changes.
        int result = tm_sv_walk(-1);
        if (result == 0)
            result = do_general(c.code == TM_CONTINUE ? TM_FETCH : c.code, kWalk2, do_continue);
        // The restoring walk runs after a failure too, otherwise the members would stay in the
        // state set by -1. The first failure is the one returned.
        int restored = tm_sv_walk(-2);
        if (result == 0)
            result = restored;
        sm_tm_curinfo_store(TM_TV_NAME, view.c_str(), 0);
        t->at_or_below = scope;
        if (result)
            return result;
        if (s.row_count == 0) {
            // Nothing more came: what was fetched before keeps its looks.
            if (t->mode == TM_UPDATE_MODE)
                tm_restyle_walk(kWalk2);
            return 0;
        }
    }
    // New parent rows need new rows below them, so the views underneath are selected again, unless
    // the scope stops at the table view or server view.
    if (scope != TM_SCOPE_SV_ONLY && scope != TM_SCOPE_TV_ONLY) {
        bool update = t->mode == TM_UPDATE_MODE;
        int event = update ? TM_SELECT : TM_VIEW;
        int rows = s.row_count;
        t->at_or_below = TM_SCOPE_BELOW_TV;
        do_request(event + 1, kWalk2);
        if (status() == 0)
            do_general(event, kWalk2, do_images);
        do_request(event + 2, kWalk2);
        t->at_or_below = scope;
        // do_images may store its own count during the walk below, so the count taken before it is
        // put back.
        s.row_count = rows;
    }
    return status();
}

// The command's body once the entry steps passed; 0 or the command's failure.
} // namespace

int tm_command_body(TmCommandLine &c, int *finish_status, int *finish_msg, std::string *finish_text)
{
    TmCommandState &s = tm_command_state();
    TmTransaction *t = tm_current_transaction();
    switch (c.code) {
    case TM_SELECT: case TM_VIEW: case TM_NEW: case TM_COPY: case TM_COPY_FOR_UPDATE: case TM_COPY_FOR_VIEW:
        return select_family(c);
    case TM_SAVE: {
        if (!c.named)
            tm_root_current();
        do_request(TM_PRE_SAVE, kWalk2);
        if (int result = status())
            return result;
        s.save_in_progress = true;
        int result = do_save();
        do_request(TM_POST_SAVE, kWalk2);
        s.save_in_progress = false;
        if (result || status())
            sm_tm_curinfo_store(TM_SAVE_COUNT, nullptr, 0);
        // do_save leaves TM_VALUE at -1, so any other value here was set during TM_POST_SAVE.
        // Without a mode change, an unnamed save restyles the fields itself.
        int mode = tm_item(TM_VALUE);
        if (mode != -1 && !tm_item(TM_SUPPRESS_MODE_CHANGE))
            sm_tm_set_mode(mode);
        else if (!c.named)
            sm_tm_modalities_check(tm_restyle_all());
        return result ? result : status();
    }
    case TM_CLOSE: case TM_FORCE_CLOSE: {
        if (!c.named)
            tm_root_current();
        int result = do_close(c.code);
        if (s.close_stopped)
            return 0;
        if (result)
            sm_tm_msg_error(kBodyCaller, DM_TM_CLOSE_ERROR);
        // A named close covers part of the tree and changes the mode only on a handler's request;
        // an unnamed one returns the transaction to INITIAL.
        if (c.named)
            apply_value_mode();
        else
            sm_tm_set_mode(TM_INITIAL_MODE);
        return result;
    }
    case TM_CLEAR: case TM_RELEASE:
        if (!c.named)
            tm_root_current();
        do_request(c.code + 1, kWalk2);
        if (status() == 0) {
            // CLEAR goes through do_images because the before-images and fields must be reset as
            // well; RELEASE only raises its event.
            if (c.code == TM_CLEAR)
                do_general(TM_CLEAR, kWalk2, do_images);
            else
                do_request(TM_RELEASE, kWalk2);
        }
        do_request(c.code + 2, kWalk2);
        return status();
    case TM_FETCH: {
        if (!c.named) {
            sm_tm_command_errset(kBodyCaller, DM_TM_ERR_ARGS);
            return DM_TM_ERR_ARGS;
        }
        s.select_in_progress = true;
        int result = fetcher(t->current->name, t->at_or_below);
        s.row_count = tm_item(TM_OCC_COUNT);
        return result;
    }
    case TM_VAL_LINK: {
        s.select_in_progress = true;
        // The looked-up row lands in every member of the server view: none takes it for a change.
        tm_sv_walk(-1);
        int result = sm_tm_trans_model(TM_PRE_VAL_LINK);
        if (result == 0) {
            result = sm_tm_trans_model(TM_VAL_LINK);
            if (result == 0)
                s.row_count = tm_item(TM_OCC_COUNT);
        }
        // Restored before TM_POST_VAL_LINK, which is raised even when the lookup failed.
        tm_sv_walk(-2);
        sm_tm_trans_model(TM_POST_VAL_LINK);
        return result ? result : status();
    }
    // The delete, insert and update walks use the same orders as the matching steps of do_save.
    case TM_WALK_DELETE: do_request(c.code, TM_WALK_DELETE_ORDER); return status();
    case TM_WALK_INSERT: do_request(c.code, TM_WALK_INSERT_ORDER); return status();
    case TM_WALK_SELECT: do_request(c.code, kWalk2); return status();
    case TM_WALK_UPDATE: do_request(c.code, TM_WALK_UPDATE_ORDER); return status();
    case TM_REFRESH: return sm_tm_modalities_check(tm_restyle_all());
    case TM_FINISH:
        tm_root_current();
        do_request(TM_FINISH, kWalk2);
        sm_tm_errorlog(TM_ERR_KEEP, 0, nullptr);
        // The outcome leaves through the three pointers because the transaction is given up here;
        // t must not be used afterwards.
        tm_free_transaction(finish_status, finish_msg, finish_text);
        return 0;
    default:
        if (tm_is_continue(c.code))
            return continue_family(c);
        return 0;
    }
}

int tm_command_start(TmCommandLine &c)
{
    if (c.rest.find_first_not_of(' ') == std::string::npos) {
        sm_tm_msg_error(kBodyCaller, DM_BAD_ARGS);
        return DM_TM_ERR_ARGS;
    }
    TmTransaction *t = sm_tm_get_transaction(c.rest.c_str());
    if (!t) {
        sm_tm_msg_error(kBodyCaller, DM_TM_NO_TRANSACTION);
        return DM_TM_ERR_NO_TRANSACTION;
    }
    tm_set_current_transaction(t);
    // Clears what an earlier command left, so the status returned at the end belongs to this
    // START.
    t->status = 0;
    t->msg = 0;
    t->msg_text.clear();
    sm_tm_curinfo_store(TM_EMSG_USED, nullptr, 0);
    t->command_parm = c.line;
    t->current_command = TM_START;
    // Styles give back what every field had at START for what they do not set.
    if (int result = tm_save_field_attrs())
        return result;
    if (int result = sm_tm_set_mode(TM_INITIAL_MODE))
        return result;
    // Having no model does not fail START; TM_START is then simply not raised.
    bool model = sm_tm_get_model() == 0;
    tm_root_current();
    t->command_root = t->root;
    if (model)
        do_request(TM_START, kWalk2);
    return status();
}

// Splits "name[ scope]" after the command word: the table view and the scope.

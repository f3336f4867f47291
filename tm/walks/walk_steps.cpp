// Running a walk: each table view of the list, filtered by the command's scope, gets one event
// (do_request) or one step (do_general); a walk of server views with their members expands
// each server view with a nested walk of its members. The position (current table view, its
// occurrence and link, the scope) is the same after the walk as before it.
#include "tm/walks/tm_walks.h"

#include "screen/arrays/array_scroll.h"
#include "tm/commands/tm_commands.h"
#include "tm/images/tm_images.h"
#include "vnt/sm_calc.h"
#include "vnt/sm_tm_styles.h"

namespace {

struct Position {
    std::string view;
    int occurrence = 0;
    SmWidget *link = nullptr;
    int scope = 0;
};

Position save_position()
{
    Position p;
    TmTransaction *t = tm_current_transaction();
    if (t && t->current) {
        p.view = t->current->name;
        p.occurrence = t->current->occurrence;
        p.link = t->current->link;
    }
    p.scope = t ? t->at_or_below : 0;
    return p;
}

void restore_position(const Position &p)
{
    TmTransaction *t = tm_current_transaction();
    if (!t)
        return;
    sm_tm_curinfo_store(TM_TV_NAME, p.view.c_str(), 0);
    if (t->current) {
        t->current->occurrence = p.occurrence;
        t->current->link = p.link;
    }
    t->at_or_below = p.scope;
}

// What a collecting walk has gathered for the server view being walked; the walk of its
// members adds to it.
int sync_count = 0;
bool sync_refused = false;

// What a saved or closed table view keeps no more: its before images and deleted rows, written
// or discarded now, whoever handled the event (so a later save does not write them again); a
// named table view closed in UPDATE mode gets its update styles again. 0, or the failure
// (reported).
int after_save(int event)
{
    if (tm_bi_forget() != 0) {
        sm_tm_command_errset("tm: do_request", DM_TM_ERR_GENERAL);
        return -1;
    }
    TmTransaction *t = tm_current_transaction();
    if (event == TM_POST_CLOSE && !tm_command_state().tv_name.empty() && t && t->mode == TM_UPDATE_MODE) {
        if (int failed = sm_tm_modalities_check(tm_restyle_view(t->current))) {
            sm_tm_command_errset("tm: do_request", failed);
            return failed;
        }
    }
    return 0;
}

// sv_depth: for a walk of members, the depth of the server view being expanded.
int walk(int event, int kind, TmStep step, bool general, const char *caller, int sv_depth)
{
    TmTransaction *t = tm_current_transaction();
    if (!t || !t->current)
        return 0;
    Position position = save_position();
    std::string start = t->current->name;
    int scope = t->at_or_below;
    TmWalk list;
    int result = do_traverse_init(&list, kind);
    if (result) {
        sm_tm_command_errset(caller, result);
        restore_position(position);
        return result;
    }
    for (int depth; (depth = do_traverse_next(&list)) >= 0;) {
        bool first = list.next == 1;
        if (kind == TM_WALK_MEMBERS) {
            sm_tm_curinfo_store(TM_SV_NAME, start.c_str(), 0);
            depth = sv_depth;
        }
        if (scope == TM_SCOPE_BELOW_TV && first)
            continue;
        int syncing = general ? tm_sync_command() : 0;
        if (syncing && kind == TM_WALK_SERVER_VIEWS_AND_MEMBERS) {
            // Each server view starts a group of its own.
            sync_array(nullptr, false);
            sync_count = 0;
            sync_refused = false;
        }
        if (syncing && (kind == TM_WALK_SERVER_VIEWS_AND_MEMBERS || kind == TM_WALK_MEMBERS) && !sync_refused) {
            int collected = sync_array(t->current, syncing != TM_VIEW && syncing != TM_COPY_FOR_VIEW);
            if (collected < 0)
                sync_refused = true; // nothing more is collected for this server view
            else
                sync_count += collected;
        }
        if (general) {
            result = sm_tm_inquire(TM_STATUS);
            if (result == 0)
                result = step(event, kind, depth);
        } else {
            bool pre = event == TM_PRE_SELECT || event == TM_PRE_VIEW;
            bool post = event == TM_POST_SELECT || event == TM_POST_VIEW;
            if (pre && tm_view_bi_state(-1) != 0) {
                sm_tm_command_errset(caller, DM_TM_ERR_GENERAL);
                break;
            }
            int answer = sm_tm_trans_model(event);
            if (post && tm_view_bi_state(-2) != 0) {
                sm_tm_command_errset(caller, DM_TM_ERR_GENERAL);
                break;
            }
            if (answer == 0 && (event == TM_POST_SAVE || event == TM_POST_CLOSE) &&
                !tm_command_state().close_stopped && after_save(event) != 0)
                break;
        }
        if (result == 0 && kind == TM_WALK_SERVER_VIEWS_AND_MEMBERS && scope != TM_SCOPE_TV_ONLY) {
            t->at_or_below = TM_SCOPE_BELOW_TV;
            int members = walk(event, TM_WALK_MEMBERS, step, general, caller, depth);
            t->at_or_below = scope;
            if (members)
                result = members;
        }
        if (syncing && kind == TM_WALK_SERVER_VIEWS_AND_MEMBERS) {
            sm_sync_commit(sync_count > 0 && !sync_refused && result == 0 ? 0 : 1);
            sync_count = 0;
        }
        if (result)
            break;
        if (first && (scope == TM_SCOPE_TV_ONLY || scope == TM_SCOPE_SV_ONLY))
            break;
    }
    do_traverse_end(&list);
    restore_position(position);
    return general ? result : 0;
}

} // namespace

int do_request(int event, int kind) { return walk(event, kind, nullptr, false, "tm: do_request", 0); }

int do_general(int event, int kind, TmStep step)
{
    return walk(event, kind, step, true, "tm: do_general", 0);
}

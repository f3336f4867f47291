// Running a walk: each table view of the list, filtered by the command's scope, gets one event
// (do_request) or one step (do_general); a walk of server views with their members expands
// each server view with a nested walk of its members. The position (current table view, its
// occurrence and link, the scope) is the same after the walk as before it.
#include "tm/walks/tm_walks.h"

#include "vnt/sm_calc.h"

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
            sm_tm_trans_model(event);
            if (post && tm_view_bi_state(-2) != 0) {
                sm_tm_command_errset(caller, DM_TM_ERR_GENERAL);
                break;
            }
        }
        if (result)
            break;
        if (kind == TM_WALK_SERVER_VIEWS_AND_MEMBERS && scope != TM_SCOPE_TV_ONLY) {
            t->at_or_below = TM_SCOPE_BELOW_TV;
            int members = walk(event, TM_WALK_MEMBERS, step, general, caller, depth);
            t->at_or_below = scope;
            if (members) {
                result = members;
                break;
            }
        }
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

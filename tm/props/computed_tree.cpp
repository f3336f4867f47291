// The computed table-view properties that walk the tree below a table view: its server views,
// their table views and their member widgets, each as a count and as items.
#include "tm/props/tm_props.h"

#include "screen/objects/obj_ids.h"
#include "tm/walks/tm_walks.h"

namespace {

// One walk from a view, built on the view's own screen.
std::vector<TmWalkEntry> walk_from(SmTableView *view, const std::string &start, int kind)
{
    std::vector<TmWalkEntry> entries;
    SmScreen *previous = screen_set_current(view->head.owner);
    if (tm_build_walk(kind, start, nullptr, &entries) != 0)
        entries.clear();
    screen_set_current(previous);
    return entries;
}

// The objects a tree property lists, in order: server views, table views or widgets.
std::vector<int> listed(SmTableView *view, int code)
{
    std::vector<int> ids;
    SmScreen *screen = view->head.owner;
    auto add_view = [&](const std::string &name) {
        if (SmTableView *v = tm_find_view_object(name.c_str(), screen))
            ids.push_back(pr_make_id(0, SM_OBJ_TABLE_VIEW, v));
    };
    auto add_fields = [&](const std::string &name) {
        if (SmTableView *v = tm_find_view_object(name.c_str(), screen))
            for (SmWidget *w = tm_first_member(v); w; w = tm_next_member(w))
                ids.push_back(pr_make_id(0, SM_OBJ_WIDGET, w));
    };
    std::string name = tm_view_name(view);
    switch (code) {
    case DM_NUM_SV_FIELDS_CODE: case DM_SV_FIELD_CODE:
        for (const TmWalkEntry &e : walk_from(view, name, TM_WALK_MEMBERS))
            add_fields(e.name);
        break;
    case DM_NUM_SVS_BELOW_CODE: case DM_SV_BELOW_CODE:
        for (const TmWalkEntry &e : walk_from(view, name, TM_WALK_SERVER_VIEWS))
            add_view(e.name);
        break;
    default: // the table views or fields of every server view below
        for (const TmWalkEntry &sv : walk_from(view, name, TM_WALK_SERVER_VIEWS))
            for (const TmWalkEntry &e : walk_from(view, sv.name, TM_WALK_MEMBERS)) {
                if (code == DM_NUM_TVS_BELOW_CODE || code == DM_TV_BELOW_CODE)
                    add_view(e.name);
                else
                    add_fields(e.name);
            }
        break;
    }
    return ids;
}

} // namespace

int tm_view_tree_get(SmTableView *view, TmTableViewRec *rec, int code, int item, std::string *text, int *value)
{
    auto answer = [&](int v) {
        *value = v;
        *text = std::to_string(v);
        return 0;
    };
    switch (code) {
    case DM_SV_CODE: {
        if (item > 1)
            return TM_PR_E_PROP_ITEM;
        TmTableViewRec *head = rec->server_view;
        return answer(head && head->view ? pr_make_id(0, SM_OBJ_TABLE_VIEW, head->view) : 0);
    }
    case DM_NUM_SVS_BELOW_CODE: case DM_NUM_TVS_BELOW_CODE: case DM_NUM_SV_FIELDS_CODE:
    case DM_NUM_FIELDS_BELOW_CODE:
        if (item > 1)
            return TM_PR_E_PROP_ITEM;
        return answer(static_cast<int>(listed(view, code).size()));
    case DM_SV_BELOW_CODE: case DM_TV_BELOW_CODE: case DM_SV_FIELD_CODE: case DM_FIELD_BELOW_CODE: {
        int found = 0;
        int result = tm_prop_cached_item(view, code, item, [&]() { return listed(view, code); }, &found);
        return result ? result : answer(found);
    }
    default: return TM_PR_E_PROP;
    }
}

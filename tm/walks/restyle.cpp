// Rows that came from the database, styled as such: in UPDATE mode a table view's fields get the
// UPDATE style and its fetched occurrences the UPDATE_OLD_OCC style (which, by the built-in
// classes, lets the key of a fetched row be visited but not changed). tm_copy_images records
// freshly fetched rows and styles them; the restyle walks apply the styles again after a mode's
// styles were laid over the screen; tm_sv_walk keeps the before-image state of a server view's
// members while a fetch or a continuation writes their rows.
#include "tm/walks/tm_walks.h"

#include "tm/images/tm_images.h"
#include "vnt/sm_calc.h"
#include "vnt/sm_tm_styles.h"

namespace {

int current_item(int item)
{
    int value = 0;
    sm_tm_curinfo_get(item, nullptr, &value);
    return value;
}

} // namespace

int tm_restyle_view(TmTableViewRec *rec)
{
    if (!rec)
        return 0;
    tm_apply_mode_view(TM_UPDATE_MODE, rec->name.c_str(), 0, 0);
    int result = 0;
    for (const TmFetchedRange &range : rec->ranges) {
        int styled =
            tm_apply_mode_view(TM_UPDATE_OLD_OCC_MODE, rec->name.c_str(), range.first, range.last - range.first + 1);
        if (styled && !result)
            result = styled;
    }
    return result;
}

int tm_copy_images(int first, int count)
{
    if (tm_current_mode() != TM_UPDATE_MODE)
        return 0;
    TmTransaction *t = tm_current_transaction();
    TmTableViewRec *rec = t ? t->current : nullptr;
    sm_tm_curinfo_store(TM_OCC, nullptr, first);
    sm_tm_curinfo_store(TM_OCC_COUNT, nullptr, count);
    if (int result = sm_bi_copy())
        return result;
    if (!rec || count == 0)
        return 0;
    tm_apply_mode_view(TM_UPDATE_MODE, rec->name.c_str(), 0, 0);
    if (count < 0)
        count = tm_occupied_count() - first + 1;
    if (count <= 0)
        return 0;
    return sm_tm_modalities_check(tm_apply_mode_view(TM_UPDATE_OLD_OCC_MODE, rec->name.c_str(), first, count));
}

int tm_restyle_walk(int kind)
{
    TmTransaction *t = tm_current_transaction();
    if (!t || !t->current)
        return 0;
    int scope = t->at_or_below;
    std::string start = t->current->name;
    SmWidget *start_link = t->current->link;
    TmWalk walk;
    if (int result = do_traverse_init(&walk, kind))
        return result;
    int result = 0;
    for (int depth; result == 0 && (depth = do_traverse_next(&walk)) >= 0;) {
        bool first = walk.next == 1;
        if (scope == TM_SCOPE_BELOW_TV && first)
            continue;
        TmTableViewRec *rec = tm_current_transaction()->current;
        result = tm_restyle_view(rec);
        if (result == 0 && kind == TM_WALK_SERVER_VIEWS_AND_MEMBERS && rec) {
            // The members of the server view, the server view itself not again.
            std::vector<TmWalkEntry> members;
            result = tm_build_walk(TM_WALK_MEMBERS, rec->name, rec->link, &members);
            for (std::size_t i = 1; result == 0 && i < members.size(); i++)
                result = tm_restyle_view(tm_find_view(members[i].name.c_str()));
        }
        if (first && scope == TM_SCOPE_TV_ONLY)
            break;
    }
    do_traverse_end(&walk);
    sm_tm_curinfo_store(TM_TV_NAME, start.c_str(), 0);
    if (t->current)
        t->current->link = start_link;
    t->at_or_below = scope;
    return result;
}

int tm_sv_walk(int what)
{
    TmTransaction *t = tm_current_transaction();
    if (!t || !t->current)
        return 0;
    std::string start = t->current->name;
    SmWidget *start_link = t->current->link;
    int occurrence = t->current->occurrence;
    std::vector<TmWalkEntry> members;
    int result = tm_build_walk(TM_WALK_MEMBERS, start, start_link, &members);
    for (std::size_t i = 0; result == 0 && i < members.size(); i++) {
        sm_tm_curinfo_store(TM_TV_NAME_CREATE, members[i].name.c_str(), 0);
        if (members[i].link)
            sm_tm_set_cur_link(members[i].link);
        switch (what) {
        case -1:
        case -2: result = tm_view_bi_state(what); break;
        case TM_FETCH: result = tm_copy_images(current_item(TM_OCC), current_item(TM_OCC_COUNT)); break;
        default: break;
        }
    }
    sm_tm_curinfo_store(TM_TV_NAME, start.c_str(), 0);
    if (t->current) {
        t->current->link = start_link;
        t->current->occurrence = occurrence;
    }
    return result;
}

int tm_restyle_all()
{
    TmTransaction *t = tm_current_transaction();
    if (!t)
        return 0;
    int result = tm_apply_mode_styles(t->mode);
    if (t->mode != TM_UPDATE_MODE)
        return result;
    for (TmTableViewRec *rec = t->views; rec; rec = rec->next) {
        int styled = tm_restyle_view(rec);
        if (styled && !result)
            result = styled;
    }
    return result;
}

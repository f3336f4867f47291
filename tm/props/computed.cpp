// The computed properties that need no walk over server views: a link's relations taken apart,
// and a table view's members, keys, children and parent as its transaction's record knows
// them. Object answers are object ids; every computed property is read-only.
#include "tm/props/tm_props.h"

#include <cctype>

#include "screen/objects/obj_ids.h"
#include "screen/objects/obj_model.h"
#include "tm/images/tm_images.h"
#include "tm/lists/tm_lists.h"
#include "tm/trans/tm_trans.h"
#include "tm/walks/tm_walks.h"

namespace {

// Answers property requests for links and table views with a text and a number, and returns 0 or a
// property error code. tm_link_relation_get takes relations from the link's tags, while
// tm_view_computed_get combines the view's tags with its transaction record and hands codes it
// doesn't know to tm_view_tree_get. Single answers go through one small lambda; lists of objects
// are built as ids and picked by item through tm_prop_cached_item. A missing object becomes id 0.
int widget_id(SmWidget *widget) { return widget ? pr_make_id(0, SM_OBJ_WIDGET, widget) : 0; }
int view_id(SmTableView *view) { return view ? pr_make_id(0, SM_OBJ_TABLE_VIEW, view) : 0; }

// The n-th (from 1) record of the transaction whose parent is rec.
TmTableViewRec *child_of(TmTableViewRec *rec, int n, int *count)
{
    TmTableViewRec *found = nullptr;
    int seen = 0;
    // Goes on to the end of the list after a match, so that count is the total. With n as 0
    // nothing matches and only the count is of use.
    for (TmTableViewRec *r = rec->transaction ? rec->transaction->views : nullptr; r; r = r->next)
        if (r->parent == rec && ++seen == n)
            found = r;
    if (count)
        *count = seen;
    return found;
}

// Properties with one value accept item 0 as well as 1; higher items are errors.
bool single(int item) { return item <= 1; }

// The table views of the server-member walk from a view, built on the view's own screen.
std::vector<TmWalkEntry> server_members(SmTableView *view)
{
    std::vector<TmWalkEntry> entries;
    // The walk looks names up on the current screen, so the view's own is made current and the
    // previous one restored even when the walk fails. A failed walk gives an empty list, which
    // callers count as 0.
    SmScreen *previous = screen_set_current(view->head.owner);
    if (tm_build_walk(TM_WALK_MEMBERS, tm_view_name(view), nullptr, &entries) != 0)
        entries.clear();
    screen_set_current(previous);
    return entries;
}

} // namespace

int tm_link_relation_get(SmWidget *link, int code, int item, std::string *text, int *value)
{
    *text = "";
    *value = 0;
    if (code == DM_NUM_RELATIONS) {
        if (!single(item))
            return TM_PR_E_PROP_ITEM;
        *value = tm_tag_count(link->head.ext, DM_RELATIONS);
        *text = std::to_string(*value);
        return 0;
    }
    // Parent, child and operator are operands 1, 2 and 3 of one relation; 0 marks a code that
    // isn't a relation property.
    int operand = code == DM_REL_PARENT ? 1 : code == DM_REL_CHILD ? 2 : code == DM_REL_OP ? 3 : 0;
    if (!operand)
        return TM_PR_E_PROP;
    if (item < 1)
        return TM_PR_E_PROP_ITEM;
    // Items count from 1 and tags from 0, so item 2 reads the tag at index 1.
    const char *relation = tm_link_tag(link, DM_RELATIONS, item - 1);
    if (!relation || !tm_relation_operand(relation, operand, text))
        return TM_PR_E_PROP_ITEM;
    // The operator is answered as text and as a number; parent and child leave the number at 0.
    if (operand == 3) {
        *value = tm_relation_op(relation);
        if (*value < 0)
            return TM_PR_E_ERROR;
    }
    return 0;
}

int tm_view_computed_get(SmTableView *view, int code, int item, std::string *text, int *value)
{
    *text = "";
    *value = 0;
    auto answer = [&](int v) {
        *value = v;
        *text = std::to_string(v);
        return 0;
    };
    // Answered before the record is looked up, since the sort count needs only the view's tags and
    // so works for a view without a record.
    if (code == DM_NUM_SORTS_CODE)
        return single(item) ? answer(tm_view_tag_count(view, DM_SORT)) : TM_PR_E_PROP_ITEM;
    TmTableViewRec *rec = tm_view_rec_of(view);
    if (!rec)
        return TM_PR_E_ERROR;
    switch (code) {
    case DM_NUM_COLUMNS: return single(item) ? answer(tm_view_tag_count(view, DM_COLUMNS)) : TM_PR_E_PROP_ITEM;
    // A view with no parent gets id 0, not an error.
    case DM_PTABLE: return single(item) ? answer(view_id(rec->parent ? rec->parent->view : nullptr)) : TM_PR_E_PROP_ITEM;
    case DM_PARENT_LINK_CODE: return single(item) ? answer(widget_id(rec->link)) : TM_PR_E_PROP_ITEM;
    case DM_SOURCE_OCC_CODE: return single(item) ? answer(rec->parenting_occurrence) : TM_PR_E_PROP_ITEM;
    case DM_BI_STATUS_CODE: {
        // Here item is passed on as the occurrence, so it isn't limited to a single value.
        int bits = tm_bi_occ_status(view, rec, item);
        return bits < 0 ? TM_PR_E_ERROR : answer(bits);
    }
    case DM_NUM_CHILDREN_CODE: {
        int count = 0;
        child_of(rec, 0, &count);
        return single(item) ? answer(count) : TM_PR_E_PROP_ITEM;
    }
    case DM_CHTABLE: {
        int found = 0;
        // Item checking is left to tm_prop_cached_item; the lambda lists all children in record
        // order, the order that child_of counts in.
        int result = tm_prop_cached_item(view, code, item, [&]() {
            std::vector<int> ids;
            for (TmTableViewRec *r = rec->transaction ? rec->transaction->views : nullptr; r; r = r->next)
                if (r->parent == rec)
                    ids.push_back(view_id(r->view));
            return ids;
        }, &found);
        return result ? result : answer(found);
    }
    case DM_NUM_TVS_CODE:
        return single(item) ? answer(static_cast<int>(server_members(view).size())) : TM_PR_E_PROP_ITEM;
    case DM_TV_CODE: {
        int found = 0;
        int result = tm_prop_cached_item(view, code, item, [&]() {
            std::vector<int> ids;
            // A name with no view object keeps its place as id 0, so the items stay in line with
            // the count from DM_NUM_TVS_CODE.
            for (const TmWalkEntry &e : server_members(view))
                ids.push_back(view_id(tm_find_view_object(e.name.c_str(), view->head.owner)));
            return ids;
        }, &found);
        return result ? result : answer(found);
    }
    case DM_NUM_FIELDS_CODE: {
        int n = 0;
        for (SmWidget *w = tm_first_member(view); w; w = tm_next_member(w))
            n++;
        return single(item) ? answer(n) : TM_PR_E_PROP_ITEM;
    }
    case DM_FIELD_CODE: {
        int found = 0;
        int result = tm_prop_cached_item(view, code, item, [&]() {
            std::vector<int> ids;
            for (SmWidget *w = tm_first_member(view); w; w = tm_next_member(w))
                ids.push_back(widget_id(w));
            return ids;
        }, &found);
        return result ? result : answer(found);
    }
    case DM_NUM_KEY_COLUMNS_CODE:
    case DM_KEY_FIELD_CODE:
    case DM_KEY_CONSTANT_CODE: {
        // Key properties need a table, an updatable view and a bi_state other than 2; otherwise
        // the view has no key structure to report.
        if (!rec->has_table || rec->bi_state == 2 || !tm_view_updatable(view))
            return TM_PR_E_NO_KEYSTRUCT;
        if (code == DM_NUM_KEY_COLUMNS_CODE)
            return single(item) ? answer(tm_view_tag_count(view, DM_PKEY)) : TM_PR_E_PROP_ITEM;
        if (item < 1)
            return TM_PR_E_PROP_ITEM;
        const char *key = tm_view_tag(view, DM_PKEY, item - 1);
        if (!key)
            return TM_PR_E_PROP_ITEM;
        std::string source;
        // The key's value comes from the select list if the column is selected there, and
        // otherwise from the relation on the parent link. A view without a link then has no
        // source, which is an error.
        if (TmColumn *selected = tm_column_find(0, key, rec->select_list)) {
            source = selected->value;
        } else {
            std::string captured;
            bool found = false;
            source = rec->link ? tm_relation_source(rec->link, key, &captured, &found) : "";
        }
        if (source.empty())
            return TM_PR_E_ERROR;
        // The first character decides: 'A1' in quotes or 42 is a constant, and anything else is
        // taken as a field name. The cast matters because isdigit is undefined for negative char
        // values.
        bool constant = source[0] == '\'' || source[0] == '"' || source[0] == '`' ||
                        std::isdigit(static_cast<unsigned char>(source[0]));
        // A key that comes from a field answers with an empty text and success, so callers can
        // tell it from an error.
        if (code == DM_KEY_CONSTANT_CODE) {
            *text = constant ? source : "";
            return 0;
        }
        // A constant has no widget, so the key field is id 0 with success.
        if (constant)
            return answer(0);
        // A source that names no field, or a field without a widget on the view's screen, is an
        // error and not id 0, which is kept for constants.
        int field = tm_field_number(source.c_str());
        SmScreen *screen = view->head.owner;
        SmWidget *widget = field > 0 && screen ? screen_widget_of_field(screen, field) : nullptr;
        return widget ? answer(widget_id(widget)) : TM_PR_E_ERROR;
    }
    default: return tm_view_tree_get(view, rec, code, item, text, value);
    }
}

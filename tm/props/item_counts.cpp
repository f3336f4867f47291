// Item counts of the transaction-manager properties (ids 1024 + code), answered for the
// property system through the database-interface hook: request 25, the greatest item a
// property can have on the object; request 26, the number it has now.
#include "tm/props/tm_props.h"

#include <algorithm>
#include <climits>

#include "property/core/pr_request.h"
#include "tm/images/tm_images.h"

namespace {

// Works out item counts for a request that carries an object kind, an object and a property id.
// tm_prop_item_count, which tm_register_props installs as the hook, turns the id into a code and
// answers -1 for what it does not cover. The limit comes from many and a few special cases; the
// present number comes from count_code, which picks the matching count property, and count_of,
// which evaluates it on the object. Nothing is kept between calls.
constexpr int kIdBase = 1024;

enum {
    CODE_CHILD = DM_CHTABLE, CODE_TV = DM_TV_CODE, CODE_SV_BELOW = 260, CODE_TV_BELOW = 263, CODE_SV_FIELD = 265,
    CODE_FIELD_BELOW = 267, CODE_BI_STATUS = 270, CODE_NUM_TVS = DM_NUM_TVS_CODE
};

// child and tv are left out because their limit depends on the object: one item on a widget, no
// limit elsewhere.
bool many(int code)
{
    switch (code) {
    case DM_DI_STRING: case DM_COLUMNS: case DM_GROUP_BY: case DM_PKEY: case DM_RELATIONS: case DM_REL_PARENT:
    case DM_REL_OP: case DM_REL_CHILD: case DM_SORT: case DM_FIELD_CODE: case DM_KEY_FIELD_CODE:
    case DM_KEY_CONSTANT_CODE: case CODE_SV_BELOW: case CODE_TV_BELOW: case CODE_SV_FIELD: case CODE_FIELD_BELOW:
        return true;
    default: return false;
    }
}

// The count property a multi-item property is counted by, -1 when none.
int count_code(int code)
{
    // Codes that share a counter have equally many items on the same object, so one index walks
    // rel_parent, rel_op and rel_child together.
    switch (code) {
    case DM_DI_STRING: return DM_NUM_DEL_IMAGES;
    case CODE_CHILD: return DM_NUM_CHILDREN_CODE;
    case CODE_TV: return CODE_NUM_TVS;
    case DM_COLUMNS: return DM_NUM_COLUMNS;
    case DM_PKEY: case DM_KEY_FIELD_CODE: case DM_KEY_CONSTANT_CODE: return DM_NUM_KEY_COLUMNS_CODE;
    case DM_RELATIONS: case DM_REL_PARENT: case DM_REL_OP: case DM_REL_CHILD: return DM_NUM_RELATIONS;
    case DM_SORT: return DM_NUM_SORTS_CODE;
    case DM_FIELD_CODE: return DM_NUM_FIELDS_CODE;
    case CODE_SV_BELOW: return DM_NUM_SVS_BELOW_CODE;
    case CODE_TV_BELOW: return DM_NUM_TVS_BELOW_CODE;
    case CODE_SV_FIELD: return DM_NUM_SV_FIELDS_CODE;
    case CODE_FIELD_BELOW: return DM_NUM_FIELDS_BELOW_CODE;
    default: return -1;
    }
}

// The value of a count property on the object; negative answers count as none.
int count_of(int kind, void *object, int code)
{
    std::string text;
    int value = -1;
    int answer = -1;
    if (kind == SM_OBJ_TABLE_VIEW)
        answer = tm_view_computed_get(static_cast<SmTableView *>(object), code, 0, &text, &value);
    else if (kind == SM_OBJ_WIDGET && code == DM_NUM_RELATIONS && tm_widget_is_link(static_cast<SmWidget *>(object)))
        answer = tm_link_relation_get(static_cast<SmWidget *>(object), code, 0, &text, &value);
    // A failed getter, a kind that no branch handles and a negative count end here alike as 0.
    return answer == 0 && value > 0 ? value : 0;
}

} // namespace

int tm_prop_item_count(int request, PropRequest *data)
{
    // Ids 1024 to 1299 pass, which are codes 0 to 275; an id in that range without a registered
    // name is refused just below.
    if (!data || data->prop < kIdBase || data->prop > kIdBase + 275)
        return -1;
    int code = data->prop - kIdBase;
    if (!tm_prop_named(data->prop))
        return -1;
    bool on_widget = data->kind == SM_OBJ_WIDGET;
    if (request == PR_HOOK_MAX_ITEMS) {
        if (many(code))
            return INT_MAX;
        if (code == CODE_CHILD || code == CODE_TV)
            return on_widget ? 1 : INT_MAX;
        if (code == CODE_BI_STATUS)
            return data->kind == SM_OBJ_TABLE_VIEW ? std::max(0, tm_view_occ_count(static_cast<SmTableView *>(data->object), 4)) : 0;
        return 1;
    }
    if (request != PR_HOOK_NUM_ITEMS_DBI || !data->object)
        return -1;
    if ((code == CODE_CHILD || code == CODE_TV) && on_widget)
        return -1;
    if (code == CODE_BI_STATUS) {
        if (data->kind != SM_OBJ_TABLE_VIEW)
            return 0;
        auto *view = static_cast<SmTableView *>(data->object);
        TmTableViewRec *rec = tm_view_rec_of(view);
        // Occurrence 1 serves as the probe: without a transaction record, or with a negative
        // status there, the view has no bi_status items.
        if (!rec || tm_bi_occ_status(view, rec, 1) < 0)
            return 0;
        // The three counts can differ, so the largest wins: 3, 5 and -1 give 5. Starting at 0
        // keeps negative counts out of the answer.
        int most = 0;
        for (int kind : {1, 2, 3})
            most = std::max(most, tm_view_occ_count(view, kind));
        return most;
    }
    int counter = count_code(code);
    if (counter < 0)
        return -1;
    return count_of(data->kind, data->object, counter);
}

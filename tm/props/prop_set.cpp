// The transaction manager's property set in the property system: the 94 names (ids 1024 +
// code), the class rows of the application, screens, widgets, links and table views with their
// handlers over the stored and computed properties, and the registration at start-up.
#include "tm/props/tm_props.h"

#include <cctype>
#include <cstring>

#include "property/core/pr_index.h"
#include "property/core/pr_request.h"
#include "screen/objects/obj_ids.h"
#include "screen/objects/obj_model.h"
#include "tm/images/tm_images.h"
#include "tm/trans/tm_trans.h"
#include "vnt/dm.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_tm_props.h"

namespace {

// Tells the property system which properties exist on which kind of object and answers requests
// for them. tm_register_props hands over the names and class rows; a request then reaches a row's
// handler with the object, id and item. Stored properties go to the tag functions, computed ones
// to the table view, link and before-image functions, and application ones to process-wide
// settings or to the current transaction's tree. A getter returns 0 after writing type and value
// into the request, or an error code.
const PropName kNames[] = {
    {"bi_status", PR_BI_STATUS},
    {"bi_string", PR_BI_STRING},
    {"child", PR_CHILD},
    {"class", PR_CLASS},
    {"column_length", PR_COLUMN_LENGTH},
    {"column_name", PR_COLUMN_NAME},
    {"column_precision", PR_COLUMN_PRECISION},
    {"column_scale", PR_COLUMN_SCALE},
    {"column_type", PR_COLUMN_TYPE},
    {"columns", PR_COLUMNS},
    {"conn_pool_size", PR_CONN_POOL_SIZE},
    {"continue_function_name", PR_CONTINUE_FUNC_NAME},
    {"count_result", PR_COUNT_RESULT},
    {"count_select", PR_COUNT_SELECT},
    {"count_threshold", PR_COUNT_THRESHOLD},
    {"count_warning", PR_COUNT_WARNING},
    {"default_tran", PR_DEFAULT_TRAN},
    {"delete_function_name", PR_DEL_FUNC_NAME},
    {"delete_handling", PR_DELETE_HANDLING},
    {"delete_order", PR_DELETE_ORDER},
    {"di_string", PR_DI_STRING},
    {"distinct", PR_DISTINCT},
    {"fetch_directions", PR_FETCH_DIRECTIONS},
    {"field", PR_FIELD},
    {"field_below", PR_FIELD_BELOW},
    {"function", PR_FUNCTION},
    {"group_by", PR_GROUP_BY},
    {"having", PR_HAVING},
    {"in_delete_where", PR_IN_DELETE_WHERE},
    {"in_update_where", PR_IN_UPDATE_WHERE},
    {"insert_expression", PR_INSERT_EXPRESSION},
    {"insert_function_name", PR_INS_FUNC_NAME},
    {"insert_handling", PR_INSERT_HANDLING},
    {"insert_order", PR_INSERT_ORDER},
    {"join_type", PR_JOIN_TYPE},
    {"key_constant", PR_KEY_CONSTANT},
    {"key_field", PR_KEY_FIELD},
    {"max_fetches", PR_MAX_FETCHES},
    {"max_rows_per_fetch", PR_MAX_ROWS_PER_FETCH},
    {"model", PR_MODEL},
    {"num_children", PR_NUM_CHILDREN},
    {"num_columns", PR_NUM_COLUMNS},
    {"num_del_images", PR_NUM_DEL_IMAGES},
    {"num_fields", PR_NUM_FIELDS},
    {"num_fields_below", PR_NUM_FIELDS_BELOW},
    {"num_key_columns", PR_NUM_KEY_COLUMNS},
    {"num_relations", PR_NUM_RELATIONS},
    {"num_sorts", PR_NUM_SORTS},
    {"num_sv_fields", PR_NUM_SV_FIELDS},
    {"num_svs_below", PR_NUM_SVS_BELOW},
    {"num_tvs", PR_NUM_TVS},
    {"num_tvs_below", PR_NUM_TVS_BELOW},
    {"parent", PR_PARENT},
    {"parent_link", PR_PARENT_LINK},
    {"primary_key", PR_PRIMARY_KEY},
    {"primary_key_update", PR_PRIMARY_KEY_UPDATE},
    {"regenerate_insert_sql", PR_REGENERATE_INS_SQL},
    {"regenerate_update_sql", PR_REGENERATE_UPD_SQL},
    {"rel_child", PR_REL_CHILD},
    {"rel_op", PR_REL_OP},
    {"rel_parent", PR_REL_PARENT},
    {"relations", PR_RELATIONS},
    {"root", PR_ROOT},
    {"save_function_name", PR_SAVE_FUNC_NAME},
    {"select_expression", PR_SELECT_EXPRESSION},
    {"select_force_valid", PR_SELECT_FORCE_VALID},
    {"select_function_name", PR_SEL_FUNC_NAME},
    {"select_handling", PR_SELECT_HANDLING},
    {"select_set_valid", PR_SELECT_SET_VALID},
    {"sort_widgets", PR_SORT_WIDGETS},
    {"source_occ", PR_SOURCE_OCC},
    {"sv", PR_SV},
    {"sv_below", PR_SV_BELOW},
    {"sv_field", PR_SV_FIELD},
    {"synchronization", PR_SYNCHRONIZATION},
    {"table", PR_TABLE},
    {"tm_clear_fast", PR_TM_CLEAR_FAST},
    {"tm_protect_elements", PR_TM_PROTECT_ELEMENTS},
    {"tv", PR_TV},
    {"tv_below", PR_TV_BELOW},
    {"type", PR_TYPE},
    {"updatable", PR_UPDATABLE},
    {"update_expression", PR_UPDATE_EXPRESSION},
    {"update_function_name", PR_UPD_FUNC_NAME},
    {"update_handling", PR_UPDATE_HANDLING},
    {"update_order", PR_UPDATE_ORDER},
    {"use_in_insert", PR_USE_IN_INSERT},
    {"use_in_select", PR_USE_IN_SELECT},
    {"use_in_update", PR_USE_IN_UPDATE},
    {"use_in_where", PR_USE_IN_WHERE},
    {"validation_link", PR_VALIDATION_LINK},
    {"version_column", PR_VERSION_COLUMN},
    {"where_operator", PR_WHERE_OPERATOR},
    {"where_use_if_null", PR_WHERE_USE_IF_NULL},
    {nullptr, 0},
};

constexpr int kBase = PR_DBI;

int code_of(const PropRequest *r) { return r->prop - kBase; }

// Sets the plain integer type, so a caller that wants a flag or an object id must change the type
// after this call, not before.
int answer_int(PropRequest *r, int value)
{
    r->type = PR_TYPE_INT;
    r->ival = value;
    return 0;
}

int answer_text(PropRequest *r, const std::string &text)
{
    // The request keeps a pointer into the scratch buffer, because the string passed in is gone
    // once the handler returns. Longer text is cut to leave room for the closing zero.
    char *buffer = sm_scratch_buf();
    std::size_t length = text.size() < SM_SCRATCH_SIZE - 1 ? text.size() : SM_SCRATCH_SIZE - 1;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = 0;
    r->type = PR_TYPE_STR;
    r->sval = buffer;
    return 0;
}

// Stored properties of every object kind: the tag's text, with the value of its table.
int stored_get(PropRequest *r)
{
    int code = code_of(r);
    // The value kind decides the form of the answer: 0 is text, 1 a flag, a higher one an integer.
    // A negative kind means the object has no such stored property.
    int kind = tm_prop_value_kind(r->kind, r->object, code);
    if (kind < 0)
        return PR_E_PROP;
    // A negative result is already the error code to hand back; the index itself is not used
    // further.
    int index = tm_prop_check_item(r->kind, r->object, code, r->item, false);
    if (index < 0)
        return index;
    std::string text;
    int value = 0;
    int failed = tm_prop_get_stored(r->kind, r->object, code, r->item, &text, &value);
    // An item that does not exist yet reads empty for a set, which then fails in the setter.
    if (failed == TM_PR_E_PROP_ITEM && (r->flags & PR_REQ_SETTING))
        failed = 0;
    if (failed)
        return failed;
    if (kind == 0)
        return answer_text(r, text);
    // answer_int writes the integer type, which a flag then replaces; the value stays the same.
    answer_int(r, value);
    if (kind == 1)
        r->type = PR_TYPE_FLAG;
    return 0;
}

int stored_set(PropRequest *r)
{
    // Both forms of the new value are passed on, and a null text becomes "", so the setter can use
    // whichever form the property takes.
    return tm_prop_set_stored(r->kind, r->object, code_of(r), r->item, r->sval ? r->sval : "", r->ival);
}

// On failure the request is left as it was and the code goes back unchanged. The object argument
// marks values that are object ids.
int answer_computed(PropRequest *r, int failed, int value, bool object)
{
    if (failed)
        return failed;
    answer_int(r, value);
    if (object)
        r->type = PR_TYPE_OBJID;
    return 0;
}

// These codes answer with the id of another object, so their integer must carry the object id
// type.
bool object_answer(int code)
{
    switch (code) {
    case DM_CHTABLE: case DM_PTABLE: case DM_TV_CODE: case DM_SV_CODE: case DM_FIELD_CODE:
    case DM_PARENT_LINK_CODE: case DM_KEY_FIELD_CODE: case DM_SV_BELOW_CODE: case DM_TV_BELOW_CODE:
    case DM_SV_FIELD_CODE: case DM_FIELD_BELOW_CODE:
        return true;
    default: return false;
    }
}

// Shared by table view requests and by the application's tree properties, which pass the root
// view; that is why the view is an argument and not taken from the request.
int view_computed(SmTableView *view, PropRequest *r, int code)
{
    std::string text;
    int value = 0;
    int failed = tm_view_computed_get(view, code, r->item, &text, &value);
    // key_constant is the one code here whose answer is the text; for the others the integer
    // counts.
    if (!failed && code == DM_KEY_CONSTANT_CODE)
        return answer_text(r, text);
    if (!failed && code == DM_BI_STATUS_CODE)
        return answer_int(r, value);
    return answer_computed(r, failed, value, object_answer(code));
}

int view_computed_get(PropRequest *r)
{
    return view_computed(static_cast<SmTableView *>(r->object), r, code_of(r));
}

int link_computed_get(PropRequest *r)
{
    auto *link = static_cast<SmWidget *>(r->object);
    // Links and ordinary widgets share one object kind, so the handler itself must turn away a
    // widget that is not a link. widget_computed_get makes the opposite test.
    if (!tm_widget_is_link(link))
        return PR_E_PROP;
    std::string text;
    int value = 0;
    int code = code_of(r);
    int failed = tm_link_relation_get(link, code, r->item, &text, &value);
    if (failed)
        return failed;
    // The two sides of a relation are text; rel_op and num_relations come back as integers.
    if (code == DM_REL_PARENT || code == DM_REL_CHILD)
        return answer_text(r, text);
    return answer_int(r, value);
}

int widget_computed_get(PropRequest *r)
{
    auto *widget = static_cast<SmWidget *>(r->object);
    if (tm_widget_is_link(widget))
        return PR_E_PROP;
    int code = code_of(r);
    // Only di_string has several items on a widget, one for each deleted row; the others accept no
    // item above 1.
    if (r->item > 1 && code != DM_DI_STRING)
        return PR_E_PROP_ITEM;
    // The view comes from membership, but the record exists only while a transaction uses the
    // view, so rec can be null when view is not.
    SmTableView *view = tm_member_view(widget);
    TmTableViewRec *rec = view ? tm_view_rec_of(view) : nullptr;
    switch (code) {
    case DM_TV_CODE:
        r->type = PR_TYPE_OBJID;
        // A widget outside a table view still gets a successful answer, with object id 0.
        r->ival = view ? pr_make_id(0, SM_OBJ_TABLE_VIEW, view) : 0;
        return 0;
    case DM_SV_CODE:
        r->type = PR_TYPE_OBJID;
        // The server view is reached through the transaction record, so without a record the
        // answer is id 0 and not an error.
        r->ival = rec && rec->server_view && rec->server_view->view
                      ? pr_make_id(0, SM_OBJ_TABLE_VIEW, rec->server_view->view) : 0;
        return 0;
    case DM_NUM_DEL_IMAGES:
        // Unlike tv and sv, the number of deleted images has no neutral answer without a record
        // and fails.
        return rec ? answer_int(r, rec->deleted_count) : PR_E_ERROR;
    default: {
        // A field's before-image text at the request's occurrence, or in deleted row n (item n),
        // with the widget's screen and its record's transaction current meanwhile.
        if (!rec)
            return PR_E_ERROR;
        // Deleted rows are passed as negative occurrences: di_string item 3 looks up -3, while
        // bi_string at occurrence 3 looks up 3. Item 0 or occurrence 0 names no row and is refused
        // below.
        int occurrence = code == DM_BI_STRING ? r->occurrence : -r->item;
        if (occurrence == 0)
            return PR_E_PROP_ITEM;
        // The lookup goes by widget name, which has a meaning only on the right screen and in the
        // right transaction, so both are switched first.
        SmScreen *screen = screen_set_current(widget->head.owner);
        TmTransaction *previous = tm_current_transaction();
        tm_set_current_transaction(rec->transaction);
        std::optional<std::string> value = tm_bi_lookup(tm_widget_name(widget), occurrence, "");
        // Both are put back before the result is looked at, so a failed lookup also leaves the
        // caller's screen and transaction current.
        tm_set_current_transaction(previous);
        screen_set_current(screen);
        return value ? answer_text(r, *value) : PR_E_ERROR;
    }
    }
}

int screen_computed_get(PropRequest *r)
{
    return answer_text(r, tm_screen_tran_name(static_cast<SmScreen *>(r->object)));
}

// Process-wide switches that only the property set keeps.
int regenerate_insert = 0, regenerate_update = 0, protect_elements = 0;

// A negative value only reads the switch, following the same -1 convention as the other settings.
int keep_switch(int *slot, int value)
{
    if (value >= 0)
        *slot = value;
    return *slot;
}

// The application's settings: (callback with -1 answers the current value, minimum).
int app_setting(int code, int value)
{
    // One function both reads and sets: app_get passes -1, app_set the new value. A code without a
    // case answers -1.
    switch (code) {
    case 276: return dm_set_conn_pool_size(value);
    case 272: return dm_set_max_fetches(value);
    case 273: return dm_set_max_rows_per_fetch(value);
    case 274: return dm_set_tm_clear_fast(value);
    case DM_REGENERATE_INS_SQL: return keep_switch(&regenerate_insert, value);
    case DM_REGENERATE_UPD_SQL: return keep_switch(&regenerate_update, value);
    case 225: return tm_set_update_pkey(value);
    case 275: return keep_switch(&protect_elements, value);
    default: return -1;
    }
}

// The two fetch limits start at 1, the other settings at 0. This also keeps -1, which means read,
// from reaching app_setting as a value to set.
int app_minimum(int code) { return code == 272 || code == 273 ? 1 : 0; }

// The tree codes are sv and, of 259 to 267, those left after the exclusions: 259, 260, 262, 263,
// 266 and 267. They are answered from the root table view and cannot be set.
bool app_tree(int code) { return code == DM_SV_CODE || (code >= 259 && code <= 267 && code != 261 && code != 264 && code != 265); }

int app_get(PropRequest *r)
{
    int code = code_of(r);
    if (app_tree(code)) {
        TmTransaction *t = tm_current_transaction();
        // The transaction keeps its root as a name, so the view is looked up again for each
        // request, on the transaction's screen. No transaction, an empty root name or a view that
        // is no longer found gives PR_E_ERROR.
        SmTableView *root = t && !t->root.empty() ? tm_find_view_object(t->root.c_str(), t->screen) : nullptr;
        if (!root)
            return PR_E_ERROR;
        return view_computed(root, r, code);
    }
    if (r->item > 1)
        return PR_E_PROP_ITEM;
    return answer_int(r, app_setting(code, -1));
}

int app_set(PropRequest *r)
{
    int code = code_of(r);
    if (app_tree(code))
        return PR_E_NO_SET;
    if (r->item > 1)
        return PR_E_PROP_ITEM;
    // The value is checked against the minimum before anything is changed. The setting then
    // answers the value it holds, and if that is not the one asked for, the set is reported as
    // failed.
    if (r->ival < app_minimum(code) || app_setting(code, r->ival) != r->ival)
        return PR_E_ERROR;
    return 0;
}

// Only the id is filled in; the getter and setter come from the class row that holds the list.
#define TM_DESC(id) {id, 0, 0, nullptr, nullptr}
// A zero id closes a descriptor list, so new entries must go before it.
#define TM_END {0, 0, 0, nullptr, nullptr}

// The settings come first, then the tree properties from sv on. The list must agree with
// app_setting and app_tree, because app_get and app_set choose between the two by code.
const PropDescriptor kApp[] = {
    TM_DESC(PR_CONN_POOL_SIZE), TM_DESC(PR_MAX_FETCHES), TM_DESC(PR_MAX_ROWS_PER_FETCH),
    TM_DESC(PR_TM_CLEAR_FAST), TM_DESC(PR_REGENERATE_INS_SQL), TM_DESC(PR_REGENERATE_UPD_SQL),
    TM_DESC(PR_PRIMARY_KEY_UPDATE), TM_DESC(PR_TM_PROTECT_ELEMENTS), TM_DESC(PR_SV),
    TM_DESC(PR_NUM_SVS_BELOW), TM_DESC(PR_SV_BELOW), TM_DESC(PR_NUM_TVS_BELOW), TM_DESC(PR_TV_BELOW),
    TM_DESC(PR_NUM_FIELDS_BELOW), TM_DESC(PR_FIELD_BELOW), TM_END,
};
const PropDescriptor kScreenStored[] = {
    TM_DESC(PR_ROOT), TM_DESC(PR_MODEL), TM_DESC(PR_FETCH_DIRECTIONS), TM_END,
};
const PropDescriptor kScreenComputed[] = {TM_DESC(PR_DEFAULT_TRAN), TM_END};
const PropDescriptor kWidgetStored[] = {
    TM_DESC(PR_COLUMN_LENGTH), TM_DESC(PR_COLUMN_PRECISION), TM_DESC(PR_COLUMN_SCALE),
    TM_DESC(PR_COLUMN_TYPE), TM_DESC(PR_COLUMN_NAME), TM_DESC(PR_GROUP_BY), TM_DESC(PR_HAVING),
    TM_DESC(PR_WHERE_USE_IF_NULL), TM_DESC(PR_USE_IN_INSERT), TM_DESC(PR_USE_IN_SELECT),
    TM_DESC(PR_INSERT_EXPRESSION), TM_DESC(PR_USE_IN_UPDATE), TM_DESC(PR_CLASS),
    TM_DESC(PR_SELECT_EXPRESSION), TM_DESC(PR_SELECT_SET_VALID), TM_DESC(PR_UPDATE_EXPRESSION),
    TM_DESC(PR_WHERE_OPERATOR), TM_DESC(PR_USE_IN_WHERE), TM_DESC(PR_VALIDATION_LINK),
    TM_DESC(PR_SELECT_FORCE_VALID), TM_DESC(PR_SYNCHRONIZATION), TM_DESC(PR_IN_UPDATE_WHERE),
    TM_DESC(PR_IN_DELETE_WHERE), TM_DESC(PR_VERSION_COLUMN), TM_END,
};
// bi_string and di_string have no case of their own in widget_computed_get and share its default
// branch, so a property added here needs a case there.
const PropDescriptor kWidgetComputed[] = {
    TM_DESC(PR_BI_STRING), TM_DESC(PR_DI_STRING), TM_DESC(PR_NUM_DEL_IMAGES), TM_DESC(PR_TV),
    TM_DESC(PR_SV), TM_END,
};
// child and parent are stored here, as the names a link holds, but computed for a table view,
// where they answer object ids.
const PropDescriptor kLinkStored[] = {
    TM_DESC(PR_CHILD), TM_DESC(PR_DELETE_ORDER), TM_DESC(PR_INSERT_ORDER), TM_DESC(PR_TYPE),
    TM_DESC(PR_JOIN_TYPE), TM_DESC(PR_PARENT), TM_DESC(PR_RELATIONS), TM_DESC(PR_UPDATE_ORDER), TM_END,
};
const PropDescriptor kLinkComputed[] = {
    TM_DESC(PR_NUM_RELATIONS), TM_DESC(PR_REL_PARENT), TM_DESC(PR_REL_CHILD), TM_DESC(PR_REL_OP), TM_END,
};
const PropDescriptor kViewStored[] = {
    TM_DESC(PR_COLUMNS), TM_DESC(PR_DISTINCT), TM_DESC(PR_FUNCTION), TM_DESC(PR_PRIMARY_KEY),
    TM_DESC(PR_SORT_WIDGETS), TM_DESC(PR_TABLE), TM_DESC(PR_MODEL), TM_DESC(PR_UPDATABLE),
    TM_DESC(PR_SELECT_HANDLING), TM_DESC(PR_INSERT_HANDLING), TM_DESC(PR_UPDATE_HANDLING),
    TM_DESC(PR_DELETE_HANDLING), TM_DESC(PR_REGENERATE_INS_SQL), TM_DESC(PR_REGENERATE_UPD_SQL),
    TM_DESC(PR_SEL_FUNC_NAME), TM_DESC(PR_INS_FUNC_NAME), TM_DESC(PR_UPD_FUNC_NAME),
    TM_DESC(PR_DEL_FUNC_NAME), TM_DESC(PR_CONTINUE_FUNC_NAME), TM_DESC(PR_SAVE_FUNC_NAME),
    TM_DESC(PR_FETCH_DIRECTIONS), TM_DESC(PR_COUNT_RESULT), TM_DESC(PR_COUNT_SELECT),
    TM_DESC(PR_COUNT_THRESHOLD), TM_DESC(PR_COUNT_WARNING), TM_END,
};
// A code added here must be known to tm_view_computed_get, and to object_answer as well if it
// gives an object id.
const PropDescriptor kViewComputed[] = {
    TM_DESC(PR_CHILD), TM_DESC(PR_NUM_COLUMNS), TM_DESC(PR_PARENT), TM_DESC(PR_TV), TM_DESC(PR_SV),
    TM_DESC(PR_NUM_FIELDS), TM_DESC(PR_FIELD), TM_DESC(PR_PARENT_LINK), TM_DESC(PR_NUM_CHILDREN),
    TM_DESC(PR_NUM_KEY_COLUMNS), TM_DESC(PR_KEY_FIELD), TM_DESC(PR_KEY_CONSTANT),
    TM_DESC(PR_NUM_SVS_BELOW), TM_DESC(PR_SV_BELOW), TM_DESC(PR_NUM_TVS), TM_DESC(PR_NUM_TVS_BELOW),
    TM_DESC(PR_TV_BELOW), TM_DESC(PR_NUM_SV_FIELDS), TM_DESC(PR_SV_FIELD), TM_DESC(PR_NUM_FIELDS_BELOW),
    TM_DESC(PR_FIELD_BELOW), TM_DESC(PR_NUM_SORTS), TM_DESC(PR_BI_STATUS), TM_DESC(PR_SOURCE_OCC), TM_END,
};

constexpr int kStride = 4;

// A kind may have several rows, which separates stored properties with a setter from computed ones
// without. Ordinary widgets and links both use the widget kind, so their four rows stand together
// and the handlers tell the two apart. A row of zeros ends the table.
const PropClassRow kClasses[] = {
    {SM_OBJ_APPLICATION, kApp, kStride, app_get, app_set},
    {SM_OBJ_SCREEN, kScreenStored, kStride, stored_get, stored_set},
    {SM_OBJ_SCREEN, kScreenComputed, kStride, screen_computed_get, nullptr},
    {SM_OBJ_WIDGET, kWidgetStored, kStride, stored_get, stored_set},
    {SM_OBJ_WIDGET, kWidgetComputed, kStride, widget_computed_get, nullptr},
    {SM_OBJ_WIDGET, kLinkStored, kStride, stored_get, stored_set},
    {SM_OBJ_WIDGET, kLinkComputed, kStride, link_computed_get, nullptr},
    {SM_OBJ_TABLE_VIEW, kViewStored, kStride, stored_get, stored_set},
    {SM_OBJ_TABLE_VIEW, kViewComputed, kStride, view_computed_get, nullptr},
    {0, nullptr, 0, nullptr, nullptr},
};

} // namespace

std::string tm_screen_tran_name(SmScreen *screen)
{
    if (!screen)
        return "";
    // The screen's id comes first, so the cut to 31 characters below takes from the end of the
    // file name and not from the id. A screen with id 7 and name "forms/order list.scr" becomes
    // "7_order_list".
    std::string name = std::to_string(static_cast<long>(pr_make_id(0, SM_OBJ_SCREEN, screen))) + "_";
    std::string base = screen->name ? screen->name : "";
    // The directory goes before the extension is looked for, so a dot in a directory name cannot
    // cut the name short.
    std::size_t slash = base.find_last_of("/\\");
    if (slash != std::string::npos)
        base.erase(0, slash + 1);
    std::size_t dot = base.rfind('.');
    // Only the last extension is dropped, "a.b.scr" giving "a.b", and a leading dot is kept so
    // that the name does not become empty.
    if (dot != std::string::npos && dot > 0)
        base.erase(dot);
    name += base;
    if (name.size() > 31)
        name.resize(31);
    // White space becomes an underscore, which leaves the name as one word. The cast is needed
    // because isspace is undefined for negative char values.
    for (char &c : name)
        if (std::isspace(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

bool tm_prop_named(int id)
{
    // Walks the name table up to its null entry, so an id counts as known only if it has a name
    // there.
    for (const PropName *n = kNames; n->name; ++n)
        if (n->id == id)
            return true;
    return false;
}

int tm_register_props()
{
    // The hook is set on each call, but the names and classes are registered once: a repeated call
    // finds the set present and returns 0.
    pr_set_dbi_hook(tm_prop_item_count);
    if (pr_set_registered(kBase))
        return 0;
    return pr_register_props(kBase, kNames, kClasses);
}

// The stored properties by object kind, as the property set asks them: which codes an object
// carries and how many items each takes, the checks of a request, and the conversion between a
// tag's text and the property's value through its value table.
#include "tm/props/tm_props.h"

#include <cstdlib>
#include <string>

#include "tm/trans/tm_trans.h"

namespace {

// A request is answered from a per-kind table whose rows give each property code a conversion:
// plain text, an entry of a value table, or a decimal integer. Reading and writing both start in
// tm_prop_check_item, which turns the 1-based item into a 0-based tag index or a negative answer.
// Only after it succeeds may they use the row from carried without a null test. Reading then
// fetches the tag and converts it, while writing converts first and hands the text to tm_tag_set,
// where an empty text means removal.
enum TmValueKind { TM_TEXT, TM_TABLE, TM_INTEGER };

struct StoredProp {
    int code;
    TmValueKind kind;
    // Consulted only when kind is TM_TABLE; the TM_VT_YESNO in text and integer rows is a filler
    // without effect.
    TmValueTable table;
};

constexpr StoredProp kScreenProps[] = {
    {DM_ROOT, TM_TEXT, TM_VT_YESNO}, {DM_TRAN_MODEL, TM_TEXT, TM_VT_YESNO},
    {DM_FETCH_DIRECTIONS, TM_TABLE, TM_VT_FETCH},
};
constexpr StoredProp kWidgetProps[] = {
    {DM_COLLEN, TM_TEXT, TM_VT_YESNO},        {DM_COLPRECISION, TM_TEXT, TM_VT_YESNO},
    {DM_COLSCALE, TM_TEXT, TM_VT_YESNO},      {DM_COLTYPE, TM_TEXT, TM_VT_YESNO},
    {DM_COLUMN, TM_TEXT, TM_VT_YESNO},        {DM_GROUP_BY, TM_TEXT, TM_VT_YESNO},
    {DM_HAVING, TM_TEXT, TM_VT_YESNO},        {DM_INCLIFNULL, TM_TABLE, TM_VT_YESNO},
    {DM_ININSERT, TM_TABLE, TM_VT_YESNO},     {DM_INSELECT, TM_TABLE, TM_VT_YESNO},
    {DM_INSEXPRESSION, TM_TEXT, TM_VT_YESNO}, {DM_INUPDATE, TM_TABLE, TM_VT_YESNO},
    {DM_MODALITY, TM_TEXT, TM_VT_YESNO},      {DM_SELEXPRESSION, TM_TEXT, TM_VT_YESNO},
    {DM_SETVALID, TM_TABLE, TM_VT_YESNO},     {DM_UPDEXPRESSION, TM_TEXT, TM_VT_YESNO},
    {DM_WHERE, TM_TABLE, TM_VT_WHERE},        {DM_INWHERE, TM_TABLE, TM_VT_YESNO},
    {DM_VALIDATIONLINK, TM_TEXT, TM_VT_YESNO}, {DM_SELVALIDATE, TM_TABLE, TM_VT_YESNO},
    {DM_SYNC, TM_TABLE, TM_VT_NYDEFAULT},     {DM_INUPDWHERE, TM_TABLE, TM_VT_YESNO},
    {DM_INDELWHERE, TM_TABLE, TM_VT_YESNO},   {DM_VERCOL, TM_TABLE, TM_VT_YESNO},
};
constexpr StoredProp kLinkProps[] = {
    {DM_CHTABLE, TM_TEXT, TM_VT_YESNO},   {DM_DELPFIRST, TM_TABLE, TM_VT_YESNO},
    {DM_INSPFIRST, TM_TABLE, TM_VT_YESNO}, {DM_LTYPE, TM_TABLE, TM_VT_LINK},
    {DM_JTYPE, TM_TABLE, TM_VT_JOIN},     {DM_PTABLE, TM_TEXT, TM_VT_YESNO},
    {DM_RELATIONS, TM_TEXT, TM_VT_YESNO}, {DM_UPDPFIRST, TM_TABLE, TM_VT_YESNO},
};
constexpr StoredProp kViewProps[] = {
    {DM_COLUMNS, TM_TEXT, TM_VT_YESNO},          {DM_DISTINCT, TM_TABLE, TM_VT_YESNO},
    {DM_HOOK_FN, TM_TEXT, TM_VT_YESNO},          {DM_PKEY, TM_TEXT, TM_VT_YESNO},
    {DM_SORT, TM_TEXT, TM_VT_YESNO},             {DM_TBLNAME, TM_TEXT, TM_VT_YESNO},
    {DM_TRAN_MODEL, TM_TEXT, TM_VT_YESNO},       {DM_UPDATABLE, TM_TABLE, TM_VT_YESNO},
    {DM_SELECT_HANDLING, TM_TABLE, TM_VT_HANDLING}, {DM_INSERT_HANDLING, TM_TABLE, TM_VT_HANDLING},
    {DM_UPDATE_HANDLING, TM_TABLE, TM_VT_HANDLING}, {DM_DELETE_HANDLING, TM_TABLE, TM_VT_HANDLING},
    {DM_REGENERATE_INS_SQL, TM_TABLE, TM_VT_NYDEFAULT}, {DM_REGENERATE_UPD_SQL, TM_TABLE, TM_VT_NYDEFAULT},
    {DM_SEL_FUNC_NAME, TM_TEXT, TM_VT_YESNO},    {DM_INS_FUNC_NAME, TM_TEXT, TM_VT_YESNO},
    {DM_UPD_FUNC_NAME, TM_TEXT, TM_VT_YESNO},    {DM_DEL_FUNC_NAME, TM_TEXT, TM_VT_YESNO},
    {DM_CONTINUE_FUNC_NAME, TM_TEXT, TM_VT_YESNO}, {DM_SAVE_FUNC_NAME, TM_TEXT, TM_VT_YESNO},
    {DM_FETCH_DIRECTIONS, TM_TABLE, TM_VT_FETCH}, {DM_COUNT_RESULT, TM_TEXT, TM_VT_YESNO},
    {DM_COUNT_SELECT, TM_TABLE, TM_VT_YESNO},    {DM_COUNT_THRESHOLD, TM_INTEGER, TM_VT_YESNO},
    {DM_COUNT_WARNING, TM_TABLE, TM_VT_YESNO},
};

template <std::size_t N>
const StoredProp *find(const StoredProp (&table)[N], int code)
{
    for (const StoredProp &p : table)
        if (p.code == code)
            return &p;
    return nullptr;
}

// The kind must match what the object really is, since a widget is cast unchecked. Links and other
// widgets have separate tables, so DM_JTYPE on a widget that is no link yields null.
const StoredProp *carried(int kind, void *object, int code)
{
    switch (kind) {
    case SM_OBJ_SCREEN: return find(kScreenProps, code);
    case SM_OBJ_TABLE_VIEW: return find(kViewProps, code);
    case SM_OBJ_WIDGET:
        return tm_widget_is_link(static_cast<SmWidget *>(object)) ? find(kLinkProps, code) : find(kWidgetProps, code);
    default: return nullptr;
    }
}

ExtRecord *chain(void *object) { return static_cast<SmObjHead *>(object)->ext; }

} // namespace

// The three DM_REL_ codes stand in none of the tables above, so tm_prop_check_item refuses them
// before it asks here.
bool tm_multi_item_code(int code)
{
    switch (code) {
    case DM_COLUMNS: case DM_GROUP_BY: case DM_PKEY: case DM_RELATIONS: case DM_REL_PARENT: case DM_REL_OP:
    case DM_REL_CHILD: case DM_SORT: return true;
    default: return false;
    }
}

int tm_prop_check_item(int kind, void *object, int code, int item, bool set)
{
    // The null test must come first, because carried may look into the widget.
    if (!object || !carried(kind, object, code))
        return TM_PR_E_PROP;
    // A multi-item code has to name its item, while a single-item code accepts 0 and 1 alike. No
    // upper bound is checked for multi-item codes; the tag lookup finds out whether the item
    // exists.
    if (tm_multi_item_code(code) ? item < 1 : item > 1)
        return TM_PR_E_PROP_ITEM;
    if (set && !tm_prop_settable(code, kind, object))
        return TM_PR_E_NO_SET;
    // Item 3 gives index 2, and item 0 gives index 0. Success is thus never negative, which is how
    // callers tell it from the TM_PR_E_ answers.
    return item > 0 ? item - 1 : 0;
}

int tm_prop_get_stored(int kind, void *object, int code, int item, std::string *text, int *value)
{
    int index = tm_prop_check_item(kind, object, code, item, false);
    if (index < 0)
        return index;
    const StoredProp *prop = carried(kind, object, code);
    if (kind == SM_OBJ_TABLE_VIEW) {
        auto *view = static_cast<SmTableView *>(object);
        // An absent tag counts as no, the unknown value of the yes/no table. The match is exact,
        // so a lower-case "y" counts as no here, unlike in tm_yes.
        int counting = tm_value_of(TM_VT_YESNO, tm_view_tag(view, DM_COUNT_SELECT, 0));
        int warning = tm_value_of(TM_VT_YESNO, tm_view_tag(view, DM_COUNT_WARNING, 0));
        // Without counting the warning reads as "N" whatever its own tag says; the tag itself
        // stays as it is.
        if (code == DM_COUNT_WARNING && !counting) {
            *text = "N";
            *value = 0;
            return 0;
        }
        // The threshold needs both switches: with a tag of "500" but the warning at "N", the
        // answer is "0" and 0.
        if (code == DM_COUNT_THRESHOLD && (!counting || !warning)) {
            *text = "0";
            *value = 0;
            return 0;
        }
    }
    const char *tag = tm_tag_get(chain(object), code, index);
    // A missing first item is an empty property, not an error. With two tags, item 3 has index 2,
    // finds nothing and is out of range.
    if (!tag && index >= 1)
        return TM_PR_E_PROP_ITEM;
    *text = tag ? tag : "";
    // A missing tag, or a text the table lacks, gives the table's unknown value, such as 9999 for
    // TM_VT_NYDEFAULT, while the text is still returned as stored.
    if (prop->kind == TM_TABLE)
        *value = tm_value_of(prop->table, tag);
    else if (prop->kind == TM_INTEGER)
        *value = tag ? static_cast<int>(std::strtol(tag, nullptr, 10)) : 0;
    else
        *value = 0;
    return 0;
}

int tm_prop_set_stored(int kind, void *object, int code, int item, const char *text, int value)
{
    int index = tm_prop_check_item(kind, object, code, item, true);
    if (index < 0)
        return index;
    const StoredProp *prop = carried(kind, object, code);
    std::string stored;
    if (prop->kind == TM_TABLE) {
        // The text argument is ignored for table properties. An entry may be the empty text, as
        // for 9999 in TM_VT_NYDEFAULT, so only null means a refused value.
        const char *entry = tm_text_of(prop->table, value);
        if (!entry)
            return TM_PR_E_PROP_VAL;
        stored = entry;
    } else if (prop->kind == TM_INTEGER) {
        // Zero removes the tag, and a missing tag reads back as 0, so the value survives the round
        // trip.
        stored = value ? std::to_string(value) : "";
    } else {
        stored = text ? text : "";
    }
    // Only index 0 can create a tag. Setting an item past the existing ones fails with
    // TM_PR_E_ERROR, as does a text longer than TM_TAG_TEXT_MAX.
    return tm_tag_set(object, code, stored.c_str(), index) == 0 ? 0 : TM_PR_E_ERROR;
}

int tm_prop_value_kind(int kind, void *object, int code)
{
    const StoredProp *prop = object ? carried(kind, object, code) : nullptr;
    if (!prop)
        return -1;
    // Only the plain yes/no table answers 1; TM_VT_NYDEFAULT answers 2 although it has "Y" and
    // "N", because it holds a third value.
    if (prop->kind == TM_TABLE)
        return prop->table == TM_VT_YESNO ? 1 : 2;
    return prop->kind == TM_INTEGER ? 3 : 0;
}

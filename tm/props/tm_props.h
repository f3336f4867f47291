// tm/props/ owns the transaction-manager properties: tags in the objects' edit lists (tags.cpp),
// the small functions that find table views, their members and links (objects.cpp), the
// getters and setters by field number or name with their settability (prop_api.cpp), and the
// value tables of the enumerated properties (values.cpp), and the stored properties by object kind
// with their checks and conversions (stored.cpp), the computed ones (computed.cpp, and those
// walking the tree below a table view in computed_tree.cpp), their item counts
// (item_counts.cpp), and the set as the property system sees it (prop_set.cpp).
#pragma once

#include <functional>
#include <vector>

#include <string>

#include "screen/objects/sm_screen.h"
#include "vnt/sm_tm.h"

// Edit-list key of a tag; its subkey is the property code.
constexpr int TM_TAG_KEY = 60;
// Longest text a tag can hold: the length byte counts the head and the terminator too.
constexpr int TM_TAG_TEXT_MAX = 251;

// The text of the n-th (0-based) tag of a code, null when none; the number of tags.
const char *tm_tag_get(ExtRecord *chain, int code, int n);
int tm_tag_count(ExtRecord *chain, int code);
// Adds a tag after the last of its code (else after the last tag, else at the end): the number
// of tags of the code before, -1 for an empty or too long text or no memory.
int tm_tag_add(void *object, int code, const char *text);
// Replaces, removes (empty text) or creates (n = 0 only) the n-th tag: 0 or -1.
int tm_tag_set(void *object, int code, const char *text, int n);

// A yes/no property is set when its text begins with "Y" or "y".
bool tm_yes(const char *text);

SmScreen *tm_screen();
std::string tm_view_name(SmTableView *view);
SmTableView *tm_find_view_object(const char *name, SmScreen *screen = nullptr);
const char *tm_view_tag(SmTableView *view, int code, int n);
int tm_view_tag_count(SmTableView *view, int code);
SmTableView *tm_first_view_object(SmScreen *screen = nullptr);
SmWidget *tm_first_member(SmTableView *view);
SmWidget *tm_next_member(SmWidget *widget);
SmTableView *tm_member_view(SmWidget *widget);
bool tm_widget_is_link(SmWidget *widget);
SmWidget *tm_find_link(const char *name, SmScreen *screen = nullptr);
SmWidget *tm_first_link(SmScreen *screen = nullptr);
SmWidget *tm_next_link(SmWidget *link);
const char *tm_link_tag(SmWidget *link, int code, int n);
std::string tm_link_name(SmWidget *link);
const char *tm_widget_tag(SmWidget *widget, int code, int n);
int tm_field_number(const char *name);
std::string tm_widget_name(SmWidget *widget);
int tm_field_is_link(int field);
int tm_field_flag_stub(int field);

// Whether a code may be set on the object (kind 0 screen, 2 widget, 6 table view; null object:
// the API setters, which name no particular object).
bool tm_prop_settable(int code, int kind, void *object);

// Answers of the property requests.
enum { TM_PR_E_ERROR = -1, TM_PR_E_PROP = -6, TM_PR_E_PROP_ITEM = -7, TM_PR_E_PROP_VAL = -8,
       TM_PR_E_NO_SET = -13 };
// Whether a code takes several items.
bool tm_multi_item_code(int code);
// The checks of a request for a stored property (item from 1, 0 for none): the 0-based tag
// index, or -6 (the object kind does not carry the code), -7 (item out of range), -13 (a set
// that may not be made now).
int tm_prop_check_item(int kind, void *object, int code, int item, bool set);
// A stored property's text and, for enumerated and integer properties, its value; 0 or the
// answers of the checks.
int tm_prop_get_stored(int kind, void *object, int code, int item, std::string *text, int *value);
// Sets it: by value through the property's table (-8 for a value it does not hold; entries of
// an empty text remove the tag), as decimal text for an integer (nothing for 0), else the text.
int tm_prop_set_stored(int kind, void *object, int code, int item, const char *text, int value);

// Codes of computed table-view properties.
enum {
    DM_NUM_FIELDS_CODE = 252, DM_FIELD_CODE = 253, DM_PARENT_LINK_CODE = 254, DM_NUM_CHILDREN_CODE = 255,
    DM_NUM_KEY_COLUMNS_CODE = 256, DM_KEY_FIELD_CODE = 257, DM_KEY_CONSTANT_CODE = 258, DM_NUM_SORTS_CODE = 269,
    DM_SOURCE_OCC_CODE = 271, DM_TV_CODE = 250, DM_NUM_TVS_CODE = 261, DM_SV_CODE = 251,
    DM_NUM_SVS_BELOW_CODE = 259, DM_SV_BELOW_CODE = 260, DM_NUM_TVS_BELOW_CODE = 262, DM_TV_BELOW_CODE = 263,
    DM_NUM_SV_FIELDS_CODE = 264, DM_SV_FIELD_CODE = 265, DM_NUM_FIELDS_BELOW_CODE = 266,
    DM_FIELD_BELOW_CODE = 267, DM_BI_STATUS_CODE = 270
};
constexpr int TM_PR_E_NO_KEYSTRUCT = -105;
// A link's relation count, and the parent side, child column or operator (1 join, 2 lookup) of
// relation n (from 1); 0 or a request answer.
int tm_link_relation_get(SmWidget *link, int code, int item, std::string *text, int *value);
// A table view's computed properties that its record answers (object answers are ids): 0 or a
// request answer (-1 without a record, -105 for keys of a view without lists or view only).
int tm_view_computed_get(SmTableView *view, int code, int item, std::string *text, int *value);
// Item n (from 1) of an item-walking computed property from the item-walk cache
// (item_cache.cpp): the list build makes is kept for the table view, so that item n + 1
// resumes it; 0 with *value, or -7 for an item outside the list.
int tm_prop_cached_item(SmTableView *view, int code, int item, const std::function<std::vector<int>()> &build,
                        int *value);
// The ones that walk the server views below a table view (computed_tree.cpp).
struct TmTableViewRec;
int tm_view_tree_get(SmTableView *view, TmTableViewRec *rec, int code, int item, std::string *text, int *value);

// The value kind of a stored property on an object: 0 text, 1 yes/no, 2 another table, 3
// integer; -1 when the object does not carry it.
int tm_prop_value_kind(int kind, void *object, int code);
// Registers the property set with the property system (once) and its item counts as the
// database-interface hook: 0, or -1 when the registry has no room.
int tm_register_props();
// The default transaction name of a screen: its id, "_" and its name without extension, at
// most 31 characters, white space made "_".
std::string tm_screen_tran_name(SmScreen *screen);

// Whether an id is one of the set's 94 properties.
bool tm_prop_named(int id);
// Item counts of a property id 1024 + code (requests 25 and 26 of the property system's
// database-interface hook); -1 for properties that are not the transaction manager's.
struct PropRequest;
int tm_prop_item_count(int request, PropRequest *data);

// Value tables: the value of a text (the table's unknown value when none matches) and the text
// of a value (null when none).
enum TmValueTable { TM_VT_YESNO, TM_VT_WHERE, TM_VT_NYDEFAULT, TM_VT_LINK, TM_VT_JOIN,
                    TM_VT_FETCH, TM_VT_HANDLING };
int tm_value_of(TmValueTable table, const char *text);
const char *tm_text_of(TmValueTable table, int value);

// The relation operator of a relation text: 1 join, 2 lookup, -1 otherwise (lower case only).
int tm_relation_op(const char *relation);
// Operand n (1 parent side, 2 child column, 3 operator) of a relation text; false when missing.
bool tm_relation_operand(const char *relation, int n, std::string *out);

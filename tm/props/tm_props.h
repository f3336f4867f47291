// tm/props/ owns the transaction-manager properties: tags in the objects' edit lists (tags.cpp),
// the small functions that find table views, their members and links (objects.cpp), the
// getters and setters by field number or name with their settability (prop_api.cpp), and the
// value tables of the enumerated properties (values.cpp).
#pragma once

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

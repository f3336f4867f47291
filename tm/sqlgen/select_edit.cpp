// The editors with which scripts and hook functions change the current table view's parts
// between generation and assembly. Modes: 1 replace all, 2 append, 3 prepend; anything else
// gives -2. The table-view argument names no particular view: the current one is edited.
#include "tm/sqlgen/tm_sqlgen.h"

namespace {

// Null without a transaction, a current view or generated parts. The record keeps ownership, and
// dm_gen_sql_info and dm_free_sql_info release the parts, so the pointer must not be kept across
// them.
TmSqlInfo *current_parts()
{
    TmTransaction *t = tm_current_transaction();
    return t && t->current ? t->current->sql_info : nullptr;
}

// The editors test this before the parts, so a bad mode answers -2 even when there is nothing to
// edit.
bool good_mode(int mode) { return mode >= 1 && mode <= 3; }

// An adder's answer as the editors give it: 0, -2 for a bad mode, -1 for any other failure.
int edited(int answer) { return answer == 0 || answer == -2 ? answer : -1; }

} // namespace

extern "C" {

int dm_gen_change_select_list(const char *, const char *expression, const char *target, int mode)
{
    TmSqlInfo *s = current_parts();
    if (!good_mode(mode))
        return -2;
    if (!s || !expression)
        return -1;
    // Colons are doubled here because the assembly writes expressions as stored.
    return edited(gen_add_to_select_list(s, tm_double_colons(expression), target ? target : "", mode));
}

int dm_gen_change_select_from(const char *, const char *table, const char *alias, int mode)
{
    TmSqlInfo *s = current_parts();
    if (!good_mode(mode))
        return -2;
    if (!s)
        return -1;
    // A null table changes nothing, even in mode 1, where the other lists would be emptied.
    if (!table)
        return 0;
    return edited(gen_add_to_select_from(s, tm_double_colons(table), alias ? alias : "", mode));
}

int dm_gen_change_select_where(const char *, const char *text, int mode)
{
    TmSqlInfo *s = current_parts();
    if (!good_mode(mode))
        return -2;
    // A null text becomes an empty one, which the adder never stores: mode 1 then just empties the
    // list, and modes 2 and 3 leave it alone.
    return s ? edited(gen_add_to_select_where(s, text ? tm_double_colons(text) : "", mode)) : -1;
}

int dm_gen_change_select_group_by(const char *, const char *text, int mode)
{
    TmSqlInfo *s = current_parts();
    if (!good_mode(mode))
        return -2;
    return s ? edited(gen_add_to_group_by_list(s, text ? tm_double_colons(text) : "", mode)) : -1;
}

int dm_gen_change_select_having(const char *, const char *text, int mode)
{
    TmSqlInfo *s = current_parts();
    if (!good_mode(mode))
        return -2;
    return s ? edited(gen_add_to_having(s, text ? tm_double_colons(text) : "", mode)) : -1;
}

int dm_gen_change_select_order_by(const char *, const char *target, int kind, int mode)
{
    TmSqlInfo *s = current_parts();
    if (!good_mode(mode))
        return -2;
    // A kind other than 1 or 2 only removes: with entries a and b, target a, kind 0 and mode 2
    // leave b. The target keeps its colons, as it is compared with the select targets and never
    // written out.
    return s ? edited(gen_add_to_order_list(s, target ? target : "", kind, mode)) : -1;
}

int dm_gen_change_execute_using(const char *, const char *name, const char *value, int occurrence, int relative,
                                int mode)
{
    TmSqlInfo *s = current_parts();
    if (!good_mode(mode) || relative < 0 || relative > 2)
        return -2;
    if (!s)
        return -1;
    // A null value adds no parameter, while an empty text is a value and is stored; the pointer
    // keeps the two apart.
    std::string text = value ? value : "";
    const std::string *given = value ? &text : nullptr;
    // Relative 1 goes to the parent parameters; 0 and 2 go to the child's, where 2 counts from the
    // child occurrence and 0 is fixed. Mode 1 empties both lists, whichever one is chosen.
    int answer = relative == 1 ? gen_add_to_select_pbind(s, name ? name : "", given, occurrence, relative, mode)
                               : gen_add_to_select_cbind(s, name ? name : "", given, occurrence, relative, mode);
    return edited(answer);
}

int dm_gen_change_select_suffix(const char *, const char *text)
{
    TmSqlInfo *s = current_parts();
    if (!s)
        return -1;
    s->has_suffix = text != nullptr;
    s->suffix = text ? text : "";
    return 0;
}

} // extern "C"

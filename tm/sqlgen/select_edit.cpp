// The editors with which scripts and hook functions change the current table view's parts
// between generation and assembly. Modes: 1 replace all, 2 append, 3 prepend; anything else
// gives -2. The table-view argument names no particular view: the current one is edited.
#include "tm/sqlgen/tm_sqlgen.h"

namespace {

TmSqlInfo *current_parts()
{
    TmTransaction *t = tm_current_transaction();
    return t && t->current ? t->current->sql_info : nullptr;
}

bool good_mode(int mode) { return mode >= 1 && mode <= 3; }

template <typename T> void add(std::vector<T> &list, const T &item, int mode)
{
    if (mode == 1)
        list.clear();
    if (mode == 3)
        list.insert(list.begin(), item);
    else
        list.push_back(item);
}

// The where, group-by and having lists: an empty text adds nothing (mode 1 still empties).
int add_text(std::vector<std::string> TmSqlInfo::*list, const char *text, int mode)
{
    TmSqlInfo *s = current_parts();
    if (!good_mode(mode))
        return -2;
    if (!s)
        return -1;
    if (mode == 1)
        (s->*list).clear();
    if (text && *text)
        add(s->*list, tm_double_colons(text), mode);
    return 0;
}

} // namespace

extern "C" {

int dm_gen_change_select_list(const char *, const char *expression, const char *target, int mode)
{
    TmSqlInfo *s = current_parts();
    if (!good_mode(mode))
        return -2;
    if (!s || !expression)
        return -1;
    add(s->select, TmSqlItem{tm_double_colons(expression), std::string(target ? target : "").substr(0, 62)}, mode);
    return 0;
}

int dm_gen_change_select_from(const char *, const char *table, const char *alias, int mode)
{
    TmSqlInfo *s = current_parts();
    if (!good_mode(mode))
        return -2;
    if (!s)
        return -1;
    if (!table)
        return 0;
    TmSqlFrom entry{tm_double_colons(table), std::string(alias ? alias : "").substr(0, 64), "", false};
    add(s->from, entry, mode);
    return 0;
}

int dm_gen_change_select_where(const char *, const char *text, int mode)
{
    return add_text(&TmSqlInfo::where, text, mode);
}

int dm_gen_change_select_group_by(const char *, const char *text, int mode)
{
    return add_text(&TmSqlInfo::group_by, text, mode);
}

int dm_gen_change_select_having(const char *, const char *text, int mode)
{
    return add_text(&TmSqlInfo::having, text, mode);
}

int dm_gen_change_select_order_by(const char *, const char *target, int kind, int mode)
{
    TmSqlInfo *s = current_parts();
    if (!good_mode(mode))
        return -2;
    if (!s)
        return -1;
    std::string name = target ? std::string(target).substr(0, 62) : "";
    for (auto it = s->order.begin(); it != s->order.end(); ++it)
        if (!name.empty() && it->target == name) {
            s->order.erase(it);
            break;
        }
    if (mode == 1)
        s->order.clear();
    if (name.empty() || (kind != 1 && kind != 2))
        return 0;
    add(s->order, TmSqlOrder{kind, name}, mode == 1 ? 2 : mode);
    return 0;
}

int dm_gen_change_execute_using(const char *, const char *name, const char *value, int occurrence, int relative,
                                int mode)
{
    TmSqlInfo *s = current_parts();
    if (!good_mode(mode) || relative < 0 || relative > 2)
        return -2;
    if (!s)
        return -1;
    if (mode == 1) {
        s->parent_params.clear();
        s->child_params.clear();
    }
    if (!name || !*name || !value)
        return 0;
    TmSqlParam p{std::string(name).substr(0, 64), value, occurrence, relative};
    add(relative == 1 ? s->parent_params : s->child_params, p, mode == 1 ? 2 : mode);
    return 0;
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

// The list adders of a SELECT's parts: every addition to the select, from, join, where, group-by,
// having and order lists and to the two parameter lists goes through one of them, with its mode
// (1 replace all, 2 append, 3 prepend; the join adders always append). Each reports
// DM_TM_INTERNAL under its own name when there are no parts to add to.
#include "tm/sqlgen/tm_sqlgen.h"

#include <strings.h>

#include "vnt/sm_calc.h"

namespace {

bool adder_mode_ok(int mode) { return mode >= 1 && mode <= 3; }

// 0, or -2 for a bad mode, or DM_TM_INTERNAL (reported) without parts.
int adder_check(TmSqlInfo *parts, int mode, const char *caller)
{
    if (!adder_mode_ok(mode))
        return -2;
    if (!parts) {
        sm_tm_msg_emsg(caller, DM_TM_INTERNAL);
        return DM_TM_INTERNAL;
    }
    return 0;
}

template <typename T> void adder_push(std::vector<T> &list, const T &item, int mode)
{
    if (mode == 1)
        list.clear();
    if (mode == 3)
        list.insert(list.begin(), item);
    else
        list.push_back(item);
}

// The condition, group-by and having lists take no empty text (mode 1 still empties them).
int adder_text(TmSqlInfo *parts, std::vector<std::string> TmSqlInfo::*list, const std::string &text, int mode,
             const char *caller)
{
    if (int failed = adder_check(parts, mode, caller))
        return failed;
    if (mode == 1)
        (parts->*list).clear();
    if (!text.empty())
        adder_push(parts->*list, text, mode == 1 ? 2 : mode);
    return 0;
}

int adder_param(TmSqlInfo *parts, bool parent, const std::string &name, const std::string *value, int occurrence,
              int relative, int mode, const char *caller)
{
    if (int failed = adder_check(parts, mode, caller))
        return failed;
    if (mode == 1) {
        parts->parent_params.clear();
        parts->child_params.clear();
    }
    if (name.empty() || !value)
        return 0;
    adder_push(parent ? parts->parent_params : parts->child_params, TmSqlParam{name.substr(0, 64), *value, occurrence, relative},
        mode == 1 ? 2 : mode);
    return 0;
}

} // namespace

int gen_add_to_select_list(TmSqlInfo *parts, const std::string &expression, const std::string &target, int mode)
{
    // The select list's adder reports under the name the from list's does.
    if (int failed = adder_check(parts, mode, "gensql: gen_add_to_select_from"))
        return failed;
    adder_push(parts->select, TmSqlItem{expression, target.substr(0, 62)}, mode);
    return 0;
}

int gen_add_to_select_from(TmSqlInfo *parts, const std::string &table, const std::string &alias, int mode)
{
    if (int failed = adder_check(parts, mode, "gensql: gen_add_to_select_from"))
        return failed;
    TmSqlFrom entry{table, alias.substr(0, 64), "", false};
    // An outer-join escape given as a table is the entry's join text.
    if (strncasecmp(table.c_str(), ":{outerjoin", 11) == 0 || strncasecmp(table.c_str(), "::{outerjoin", 12) == 0) {
        entry.join = table;
        entry.has_join = true;
    }
    adder_push(parts->from, entry, mode);
    return 0;
}

int gen_add_to_select_seq_join(TmSqlInfo *parts, const std::string &text)
{
    return adder_text(parts, &TmSqlInfo::seq_join, text, 2, "gensql: gen_add_to_select_seq_join");
}

int gen_add_to_select_srv_join(TmSqlInfo *parts, const std::string &text)
{
    return adder_text(parts, &TmSqlInfo::srv_join, text, 2, "gensql: gen_add_to_select_srv_join");
}

int gen_add_to_select_where(TmSqlInfo *parts, const std::string &text, int mode)
{
    return adder_text(parts, &TmSqlInfo::where, text, mode, "gensql: gen_add_to_select_where");
}

int gen_add_to_group_by_list(TmSqlInfo *parts, const std::string &text, int mode)
{
    return adder_text(parts, &TmSqlInfo::group_by, text, mode, "gensql: gen_add_to_group_by_list");
}

int gen_add_to_having(TmSqlInfo *parts, const std::string &text, int mode)
{
    return adder_text(parts, &TmSqlInfo::having, text, mode, "gensql: gen_add_to_having");
}

int gen_add_to_order_list(TmSqlInfo *parts, const std::string &target, int kind, int mode)
{
    if (int failed = adder_check(parts, mode, "gensql: gen_add_to_order_list"))
        return failed;
    std::string name = target.substr(0, 62);
    // An entry of the same target goes first, whatever the mode.
    for (auto it = parts->order.begin(); it != parts->order.end(); ++it)
        if (!name.empty() && it->target == name) {
            parts->order.erase(it);
            break;
        }
    if (mode == 1)
        parts->order.clear();
    if (name.empty() || (kind != 1 && kind != 2))
        return 0;
    adder_push(parts->order, TmSqlOrder{kind, name}, mode == 1 ? 2 : mode);
    return 0;
}

int gen_add_to_select_pbind(TmSqlInfo *parts, const std::string &name, const std::string *value, int occurrence,
                            int relative, int mode)
{
    return adder_param(parts, true, name, value, occurrence, relative, mode, "gensql: gen_add_to_select_pbind");
}

int gen_add_to_select_cbind(TmSqlInfo *parts, const std::string &name, const std::string *value, int occurrence,
                            int relative, int mode)
{
    return adder_param(parts, false, name, value, occurrence, relative, mode, "gensql: gen_add_to_select_cbind");
}

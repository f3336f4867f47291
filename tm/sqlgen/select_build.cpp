// Assembly of a server view's parts into DBMS statements (declare, alias, occur, execute using)
// and the functions scripts and models call to generate, run and free them.
#include "tm/sqlgen/tm_sqlgen.h"

#include <algorithm>
#include <cctype>

#include "dbms/engine/dm_engine_internal.h"
#include "tm/commands/tm_commands.h"
#include "tm/props/tm_props.h"
#include "vnt/dm.h"
#include "vnt/sm_calc.h"
#include "vnt/sm_field.h"
#include "vnt/sm_rules.h"

namespace {

// dm_exec_sql fills this list on kinds 11 and 14, and runs and empties it on kinds 12 and 15. Each
// build clears it first, so a select must be run before the next one is built.
std::vector<std::string> statements; // the statement list of the process
// Owned here: generate_lookup stores it, dm_exec_sql kind 14 assembles from it, dm_val_relative
// reads its parameters, and dm_free_sql_info(13) releases it.
TmSqlInfo *lookup_info = nullptr;     // the parts of the last validation lookup
// Written by dm_gen_build_select and read by dm_free_sql_info, which needs the name to reset OCCUR
// after the fetch.
std::string occur_cursor;             // the cursor the last OCCUR statement was written for

int state_item(int item)
{
    // Starts at 0, so an item that sm_tm_curinfo_get does not write reads as occurrence 0.
    int value = 0;
    sm_tm_curinfo_get(item, nullptr, &value);
    return value;
}

// The lookup select of the current link for the current table view, against the parent's
// values in the parent occurrence: 0, a code, or -20 when a value it needs is empty.
int generate_lookup()
{
    tm_sql_info_free(lookup_info);
    std::string view;
    if (int failed = sm_tm_curinfo_get(TM_TV_NAME, &view, nullptr))
        return failed;
    view = view.substr(0, DM_NAME_MAX);
    TmTransaction *t = tm_current_transaction();
    SmWidget *link = t && t->current ? t->current->link : nullptr;
    auto *parts = new TmSqlInfo;
    // Both occurrences are the parent's; dm_exec_sql kind 14 likewise passes the parent occurrence
    // twice when it assembles this lookup.
    parts->child_occ = parts->parent_occ = state_item(TM_PARENT_OCC);
    const char *ltype = link ? tm_link_tag(link, DM_LTYPE, 0) : nullptr;
    std::string type = ltype ? ltype : "";
    for (char &c : type)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Unlike a server view's select, the lookup takes one row whether a key is validated or not.
    parts->single_row = link && type != "seq" ? 1 : 0;
    // Until lookup_info takes the parts over at the end, this function owns them and every failure
    // below deletes them. -1 goes back unchanged; other codes pass through sm_tm_sqlgen_check.
    int result = dm_gen_d_select(view, link, parts, 1, true);
    if (result != 0) {
        delete parts;
        return result == -1 ? result : sm_tm_sqlgen_check(result);
    }
    for (const TmSqlParam &p : parts->parent_params) {
        // Only fields that move with the parent occurrence are tested for a value; literals and
        // fixed occurrences (relative 0) are not.
        if (p.relative != 1)
            continue;
        // The stored occurrence is an offset here: -1 with the parent at occurrence 4 tests
        // occurrence 3.
        int occurrence = p.occurrence + parts->parent_occ;
        if (sm_i_null(p.value.c_str(), occurrence) || sm_i_dlength(p.value.c_str(), occurrence) <= 0) {
            delete parts;
            return DM_TM_ERR_INCOMPLETE_KEY;
        }
    }
    lookup_info = parts;
    return 0;
}

// Relative parameters count from base: occurrence -1 with base 3 gives "[2]". Fixed ones keep
// their number, and a fixed 0 gives no subscript at all, so the plain field name is used.
std::string subscript(const TmSqlParam &p, int base)
{
    if (p.relative)
        return "[" + std::to_string(base + p.occurrence) + "]";
    if (p.occurrence)
        return "[" + std::to_string(p.occurrence) + "]";
    return "";
}

// A parameter's value: quoted texts and "##" as they stand, field names with the subscript.
int rewrite(const TmSqlParam &p, int base, std::string *out)
{
    const std::string &v = p.value;
    std::string result;
    // Splits the value into words and joins them again with single blanks, so runs of blanks and
    // tabs outside quotes collapse while those inside quotes stay.
    for (std::size_t i = 0; i < v.size();) {
        if (v[i] == ' ' || v[i] == '\t') {
            ++i;
            continue;
        }
        std::string token;
        if (v[i] == '\'' || v[i] == '"' || v[i] == '`') {
            std::size_t close = v.find(v[i], i + 1);
            // A quote without a partner, or with nothing between the pair, ends the rewrite with
            // SM_QUOTE; *out is then left untouched.
            if (close == std::string::npos || close == i + 1)
                return SM_QUOTE;
            token = v.substr(i, close + 1 - i);
            i = close + 1;
        } else {
            std::size_t end = v.find_first_of(" \t", i);
            token = v.substr(i, end == std::string::npos ? std::string::npos : end - i);
            i = end == std::string::npos ? v.size() : end;
            // Words that start with a digit or a sign count as numbers and take no subscript. With
            // base 3 and a relative occurrence 0, "qty ## 5" becomes "qty[3] ## 5".
            bool number = std::isdigit(static_cast<unsigned char>(token[0])) || token[0] == '+' || token[0] == '-';
            if (token != "##" && !number)
                token += subscript(p, base);
        }
        result += (result.empty() ? "" : " ") + token;
    }
    *out = result;
    return 0;
}

// Calls text on each item in list order; the separator goes in only once there is output before
// it.
template <typename List, typename Fn> std::string joined(const List &list, const char *separator, Fn text)
{
    std::string out;
    for (const auto &item : list)
        out += (out.empty() ? "" : separator) + text(item);
    return out;
}

// Each condition gets parentheses of its own, so an "or" inside one cannot reach past the "and"
// that joins them: "a = 1" and "b = 2" give "((a = 1) and (b = 2))".
std::string group(const std::vector<std::string> &list)
{
    return "(" + joined(list, " and ", [](const std::string &t) { return "(" + t + ")"; }) + ")";
}

// The duplicate-key select of the current table view: the key values that occur more than once.
int generate_key_check()
{
    TmTransaction *t = tm_current_transaction();
    TmTableViewRec *rec = t ? t->current : nullptr;
    if (!rec)
        return 0;
    tm_sql_info_free(rec->sql_info);
    std::string view;
    sm_tm_curinfo_get(TM_TV_NAME, &view, nullptr);
    SmTableView *object = view.empty() ? nullptr : tm_find_view_object(view.c_str());
    if (!object)
        return 0;
    const char *table = tm_view_tag(object, DM_TBLNAME, 0);
    if (!table || !*table) {
        std::string text = "Table name not specified for tableview " + view;
        sm_tm_command_msgset("gensql: dm_gen_check_pkey", DM_TM_ERR_TBLNAME, TM_ERROR, text.c_str());
        return sm_tm_sqlgen_check(DM_TM_ERR_TBLNAME);
    }
    // For keys a and b the parts assemble to a select of count(*) with "group by a, b having
    // ((count(*) > 1))", so a row comes back for each key value that occurs more than once. The
    // count is aliased to @dmtmp.
    auto *parts = new TmSqlInfo;
    gen_add_to_select_list(parts, "count(*)", "@dmtmp", 2);
    gen_add_to_select_from(parts, tm_double_colons(table), tm_view_alias(view), 2);
    gen_add_to_having(parts, "count(*) > 1", 2);
    for (int n = 0; const char *key = tm_view_tag(object, DM_PKEY, n); ++n)
        gen_add_to_group_by_list(parts, tm_double_colons(key), 2);
    rec->sql_info = parts;
    return 0;
}

} // namespace

int dm_gen_build_select(const TmSqlInfo *s, std::vector<std::string> *out, int p, int c, const char *cursor,
                        const std::string &view)
{
    const char *caller = "gensql: dm_gen_build_select";
    if (!out) {
        sm_tm_msg_emsg(caller, DM_TM_INTERNAL);
        return DM_TM_INTERNAL;
    }
    // Cleared before any check, so a failed build leaves no statements of an earlier select behind
    // to be run.
    out->clear();
    if (!s || !cursor || !*cursor) {
        sm_tm_msg_emsg(caller, DM_BAD_ARGS);
        return DM_TM_ERR_ARGS;
    }
    if (s->select.empty()) {
        std::string text = "No select columns specified, first table view " + view;
        sm_tm_command_msgset(caller, DM_TM_ERR_COL_NOT_FOUND, TM_ERROR, text.c_str());
        return DM_TM_ERR_COL_NOT_FOUND;
    }
    std::string k = cursor;
    std::string select = "dbms declare " + k + " cursor for select " + (s->distinct ? "distinct " : "");
    select += joined(s->select, ", ", [](const TmSqlItem &i) { return i.expression; });
    std::string from;
    for (const TmSqlFrom &f : s->from) {
        // An entry with has_join set and an empty join text is a parent table already written
        // inside an outer-join escape; it yields nothing here, so the table is not listed twice.
        // An alias equal to the table name is dropped.
        std::string entry = f.has_join ? f.join
                            : f.alias.empty() || f.alias == f.table ? f.table
                                                                     : f.table + " " + f.alias;
        if (!entry.empty())
            from += (from.empty() ? "" : ", ") + entry;
    }
    select += " from " + from;
    std::vector<std::string> groups;
    // Sequential-link, server-link and where conditions each form one parenthesized group, in this
    // order; an empty list adds none, and without any group there is no where clause.
    for (const auto *list : {&s->seq_join, &s->srv_join, &s->where})
        if (!list->empty())
            groups.push_back(group(*list));
    if (!groups.empty())
        select += " where " + joined(groups, " and ", [](const std::string &g) { return g; });
    if (!s->group_by.empty())
        select += " group by " + joined(s->group_by, ", ", [](const std::string &g) { return g; });
    if (!s->having.empty())
        select += " having " + group(s->having);
    std::string order;
    // Order entries name targets, but the clause is written with 1-based select positions: for
    // targets a, b and an entry b of kind 2 it reads "2 desc". The first matching column counts,
    // and an entry whose target is not selected is left out.
    for (const TmSqlOrder &o : s->order)
        for (std::size_t i = 0; i < s->select.size(); ++i)
            if (s->select[i].target == o.target) {
                order += (order.empty() ? "" : ", ") + std::to_string(i + 1) + (o.kind == 2 ? " desc" : " asc");
                break;
            }
    if (!order.empty())
        select += " order by " + order;
    if (s->has_suffix)
        select += " " + tm_double_colons(s->suffix);
    out->push_back(select);
    // The targets stand in the same order as the selected expressions above, which is what pairs
    // each column with its field.
    out->push_back("dbms with cursor " + k + " alias " +
                   joined(s->select, ", ", [](const TmSqlItem &i) { return i.target; }));
    // Puts the one fetched row at occurrence p. The cursor name is kept because dm_free_sql_info
    // must undo this setting later.
    if (s->single_row) {
        out->push_back("dbms with cursor " + k + " occur " + std::to_string(p) + " max 1");
        occur_cursor = k.substr(0, 32);
    }
    std::string execute = "dbms with cursor " + k + " execute";
    std::string using_list;
    // Parent parameters come first, with subscripts counted from p, then child parameters counted
    // from c. A parent parameter l0 for field cust, relative with occurrence 0, becomes "l0 =
    // cust[3]" when p is 3.
    for (int pass = 0; pass < 2; ++pass)
        for (const TmSqlParam &param : pass == 0 ? s->parent_params : s->child_params) {
            std::string value;
            if (int result = rewrite(param, pass == 0 ? p : c, &value)) {
                // The declare and alias statements are already in the list; dropping them keeps a
                // select without its execute from being run.
                out->clear();
                return result;
            }
            using_list += (using_list.empty() ? "" : ", ") + param.name + " = " + value;
        }
    if (!using_list.empty())
        execute += " using " + using_list;
    out->push_back(execute);
    return 0;
}

const std::vector<std::string> &tm_sql_statements() { return statements; }

// A position past the end appends. The statement must start with "dbms " like the others, since
// dm_exec_sql cuts off its first five characters.
void tm_sql_statement_insert(std::size_t at, const std::string &statement)
{
    statements.insert(statements.begin() + static_cast<std::ptrdiff_t>(std::min(at, statements.size())), statement);
}

extern "C" {

// Kind 1 generates the current view's select, 13 the validation lookup and 16 the duplicate-key
// select; other kinds, and kind 1 without a current view, do nothing and return 0.
int dm_gen_sql_info(int kind, const char *)
{
    if (kind == 13)
        return generate_lookup();
    if (kind == 16)
        return generate_key_check();
    TmTransaction *t = tm_current_transaction();
    TmTableViewRec *rec = t ? t->current : nullptr;
    if (kind != 1 || !rec)
        return 0;
    tm_sql_info_free(rec->sql_info);
    int result = dm_gen_select(rec->name, rec->link, &rec->sql_info);
    return sm_tm_sqlgen_check(result);
}

int dm_exec_sql(int kind, const char *cursor)
{
    TmTransaction *t = tm_current_transaction();
    TmTableViewRec *rec = t ? t->current : nullptr;
    if (!rec || kind < 3 || kind > 15 || kind == 13) {
        sm_tm_msg_emsg("gensql: dm_exec_sql", DM_BAD_ARGS);
        return DM_TM_ERR_ARGS;
    }
    // Must come before any statement runs, or the answer of an earlier handler would be taken for
    // this call's at the end.
    dm_clear_handler_result();
    int result = 0;
    if (kind <= 10) {
        result = tm_exec_change_sql(rec, kind, cursor ? cursor : "");
    } else if (kind == 11) {
        // A null or empty cursor, or parts that were never generated, is turned down inside with
        // DM_TM_ERR_ARGS.
        result = dm_gen_build_select(rec->sql_info, &statements, state_item(TM_PARENT_OCC), state_item(TM_OCC),
                                     cursor, rec->name);
    } else if (kind == 14) {
        int p = state_item(TM_PARENT_OCC);
        result = dm_gen_build_select(lookup_info, &statements, p, p, cursor, rec->name);
    } else {
        // Kinds 12 and 15 run the list in order and stop at the first failure; the +5 skips "dbms
        // ", which sm_tm_dbms takes no part of. The list is emptied either way, so it cannot run
        // twice.
        for (const std::string &statement : statements)
            if ((result = sm_tm_dbms(statement.c_str() + 5)) != 0)
                break;
        statements.clear();
    }
    // A DBMS handler that ran and answered decides the outcome.
    int handled = 0;
    if (dm_get_handler_result(&handled) >= 0 && handled != 0)
        return handled;
    return sm_tm_sqlgen_check(result);
}

int dm_free_sql_info(int kind)
{
    TmTransaction *t = tm_current_transaction();
    TmSqlInfo *&parts = kind == 13 ? lookup_info : t && t->current ? t->current->sql_info : lookup_info;
    if (kind != 1 && kind != 13)
        return 0;
    if (kind == 1 && !(t && t->current))
        return 0;
    // A single-row fetch placed its row at the parent occurrence: the cursor's OCCUR goes back
    // to its default, and @dmrowcount keeps the count of that fetch.
    if (parts && parts->single_row && (kind == 13 || tm_key_validation())) {
        // Read before the OCCUR statement, because running that statement can change @dmrowcount;
        // the count is put back afterwards.
        long rows = sm_n_lngval("@dmrowcount");
        sm_tm_dbms(("with cursor " + occur_cursor + " occur ").c_str());
        dm_stvar_ltofield(DM_SV_ROWCOUNT, 1, rows);
    }
    tm_sql_info_free(parts);
    return 0;
}

// Marks the parent fields the lookup used as validated. It needs lookup_info, so it has to run
// before dm_free_sql_info(13).
void dm_val_relative(void)
{
    if (!lookup_info)
        return;
    for (const TmSqlParam &p : lookup_info->parent_params)
        if (p.relative != 0)
            sm_i_bitop(p.value.c_str(), p.occurrence + lookup_info->parent_occ, BIT_SET, SM_NBIT_VALIDED);
}

const char *dm_gen_get_tv_alias(const char *view)
{
    // The returned pointer stays good only until the next call, which overwrites this string.
    static std::string alias;
    alias = view ? tm_view_alias(view) : "";
    return alias.c_str();
}

int dm_gen_set_select_suffix(const char *text)
{
    TmTransaction *t = tm_current_transaction();
    if (!t || !t->current || !t->current->sql_info) {
        sm_tm_msg_emsg("gensql: dm_gen_set_select_suffix", DM_TM_INTERNAL);
        return DM_TM_INTERNAL;
    }
    // A null text takes the suffix away. The text is kept as given, since dm_gen_build_select
    // doubles its colons on assembly.
    t->current->sql_info->has_suffix = text != nullptr;
    t->current->sql_info->suffix = text ? text : "";
    return 0;
}

} // extern "C"

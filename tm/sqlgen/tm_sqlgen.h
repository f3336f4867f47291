// tm/sqlgen/ owns the SELECT the transaction manager writes for a server view: the parts taken
// from the table views' properties, with field values as named parameters (select_parts.cpp),
// and their assembly into DBMS statements (select_build.cpp); the editors of the parts
// (select_edit.cpp); the INSERT, UPDATE and DELETE of a table view (change_sql.cpp); what links give it: relations, outer joins, lookups (select_links.cpp). Values reach the engine only
// through EXECUTE USING; every text copied from a property has its colons doubled so that the
// colon expansion of the statement gives them back unchanged.
#pragma once

#include <string>
#include <vector>

#include "tm/trans/tm_trans.h"

struct TmSqlItem {
    std::string expression, target;
};
struct TmSqlFrom {
    std::string table, alias, join;
    bool has_join = false;
    int inner = 0; // the inner side of a left or full outer join
};
struct TmSqlParam {
    std::string name, value;
    int occurrence = 0, relative = 0;
};
struct TmSqlOrder {
    int kind = 1; // 1 ascending, 2 descending
    std::string target;
};

struct TmSqlInfo {
    int distinct = 0;
    std::vector<TmSqlItem> select;
    std::vector<TmSqlFrom> from;
    std::vector<std::string> seq_join, srv_join, where;
    std::vector<TmSqlOrder> order;
    std::vector<TmSqlParam> parent_params, child_params;
    int child_occ = 0, parent_occ = 0;
    int single_row = 0, aggregate = 0, plain_column = 0;
    std::vector<std::string> group_by, having;
    bool has_suffix = false;
    std::string suffix;
};

// The list adders (select_adders.cpp): mode 1 replaces all, 2 appends, 3 prepends (-2 for
// another); the join adders append. 0, or DM_TM_INTERNAL (reported) without parts. The
// condition, group-by and having adders take no empty text; a parameter needs a name and a value
// (mode 1 empties both parameter lists); an order entry of the same target goes first, and a
// kind other than 1 and 2 or an empty target adds nothing.
int gen_add_to_select_list(TmSqlInfo *parts, const std::string &expression, const std::string &target, int mode);
int gen_add_to_select_from(TmSqlInfo *parts, const std::string &table, const std::string &alias, int mode);
int gen_add_to_select_seq_join(TmSqlInfo *parts, const std::string &text);
int gen_add_to_select_srv_join(TmSqlInfo *parts, const std::string &text);
int gen_add_to_select_where(TmSqlInfo *parts, const std::string &text, int mode);
int gen_add_to_group_by_list(TmSqlInfo *parts, const std::string &text, int mode);
int gen_add_to_having(TmSqlInfo *parts, const std::string &text, int mode);
int gen_add_to_order_list(TmSqlInfo *parts, const std::string &target, int kind, int mode);
int gen_add_to_select_pbind(TmSqlInfo *parts, const std::string &name, const std::string *value, int occurrence,
                            int relative, int mode);
int gen_add_to_select_cbind(TmSqlInfo *parts, const std::string &name, const std::string *value, int occurrence,
                            int relative, int mode);

// Whether an expression calls avg, count, max, min or sum at its own level.
bool tm_calls_aggregate(const std::string &expression);
// A property's text made safe for a statement that is colon-expanded.
std::string tm_double_colons(const std::string &text);
// The alias of a table-view name: after its last ".".
std::string tm_view_alias(const std::string &view);
// The member widget of a table view that supplies a column: the first of its widgets with that
// DM_COLUMN that is selected, else the last of them; null for none.
SmWidget *gen_widget_of_column(SmTableView *view, const std::string &column);
// Whether an empty field counts as missing in a generated where condition (dm_set_empty_is_null).
bool tm_empty_is_null();
// A where condition of a field: 0, or DM_BAD_ARGS for an operator outside the offered ones.
int tm_where_condition(TmSqlInfo *parts, const std::string &alias, const std::string &column, SmWidget *widget,
                       const std::string &op);
// One table view's contribution (columns, sort requests, the relations of its link; in a lookup
// only the table, the relations and their lookup columns): 0 or a code.
int dm_gen_d_select(const std::string &view, SmWidget *link, TmSqlInfo *parts, int first, bool lookup = false);

// One operand of a relation as a statement text, with the value a parameter takes when it
// carries one (literals, field references, parent columns).
struct TmOperand {
    std::string text, value;
    int occurrence = 0, relative = 0;
    bool has_value = false;
};
enum { TM_PARENT_SIDE = 0, TM_CHILD_SIDE = 1 };
// Reads the operand at *at (moved past it) of a side of a relation, for a parameter "l<count>":
// 0, DM_BAD_ARGS (why is kept for the message) or DM_TM_COL_NOT_FOUND (reported).
int dm_parse_relation(const char **at, int count, const std::string &view, TmOperand *out, bool joined, int side,
                      const std::string &link_name);
// Moves *at past the blanks and one operand.
void dm_skip_relation_operand(const char **at);
// The conditions and parameters of a link's relations (lookup: its lookup columns too).
int tm_relation_contributions(TmSqlInfo *parts, const std::string &view, const std::string &parent, SmWidget *link,
                              bool joined, bool outer, bool lookup);
// A table joined to its parent by an outer join, as the FROM entry that holds both.
int gen_add_to_select_from_outer_join(TmSqlInfo *parts, const std::string &table, const std::string &view,
                                      const std::string &parent_table, const std::string &parent, const char *jtype,
                                      SmWidget *link);
// The parts of a server view from the table view reached through the link; *out null when the
// view is empty or the checks of the link fail.
int dm_gen_select(const std::string &view, SmWidget *link, TmSqlInfo **out);
// The statements of the parts: 0 or a code; out is emptied on failure.
int dm_gen_build_select(const TmSqlInfo *parts, std::vector<std::string> *out, int parent_occ, int child_occ,
                        const char *cursor, const std::string &view);
void tm_sql_info_free(TmSqlInfo *&parts);
// INSERT, UPDATE and DELETE (change_sql.cpp): kinds 3, 4, 9 and 10 declare the cursor, 5 to 8
// execute it for the row at TM_OCC; the code of the statement run.
int tm_exec_change_sql(TmTableViewRec *rec, int kind, const std::string &cursor);
int dm_gen_execute(TmTableViewRec *rec, int occurrence, int kind, const std::string &cursor);
// The declaration of statement 2 (delete), 3 (insert) or 4 (update): in full, or without
// statement when the rows regenerate it; the code of the statement run.
int gen_declare_change_cursor(const TmTableViewRec *rec, int statement, const std::string &cursor);
int gen_insert_cursor(const TmTableViewRec *rec, const std::string &cursor);
int gen_update_cursor(const TmTableViewRec *rec, const std::string &cursor);
int gen_delete_cursor(const TmTableViewRec *rec, const std::string &cursor);
// 0 one declaration for all rows, 1 each row its own (the view asks), 2 each row its own (the
// switch asks) for a statement kind of dm_exec_sql.
int gen_regenerate_mode(const TmTableViewRec *rec, int kind);
// A column's parameter name without its prefix: letters, digits and "_", or its number in the
// list of long names.
std::string gen_bind_name(const std::string &column);
// Puts a statement into the list the last assembly made, before the one at the position.
void tm_sql_statement_insert(std::size_t at, const std::string &statement);
// The statement list the last assembly made.
const std::vector<std::string> &tm_sql_statements();

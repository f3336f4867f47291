// tm/lists/ owns the SQL information of a table view's record: its table name and the select,
// insert, update, delete-where and key lists built from the properties of the table view, its
// member widgets and the link that leads to it (view_lists.cpp), the relation columns that a
// link's join relations supply (relations.cpp) and the values of version columns.
#pragma once

#include <string>

#include "tm/trans/tm_trans.h"

// Builds the lists of a record whose lists are empty: 0 or -1, -3, -15, -17, -18, -24, -26.
int rd_nonselect_info(const char *view_name, TmTableViewRec *rec, SmWidget *link);
// The relation columns of the record's current link that the select and key lists lack.
TmColumn *get_relation_cols(TmTableViewRec *rec, TmColumn *select_list, TmColumn *key_list, int *code,
                            bool view_only);
int tm_parse_relation(const char *text, std::string *parent, std::string *child, std::string *rest);
// The value source of a child column through the link's join relations; *found tells whether
// there is one.
std::string tm_relation_source(SmWidget *link, const std::string &column, std::string *captured, bool *found);
std::string tm_resolve_relation_column(const std::string &column, SmWidget *link, TmTableViewRec **source,
                                       std::string *captured, bool *found);
TmTableViewRec *tm_view_of_field(const std::string &field);
TmColumn *tm_column_find(int by, const std::string &text, TmColumn *list);
// The text of a field, by name or "#n", at an occurrence; empty when there is none.
std::string tm_field_text(const std::string &name, int occurrence);
// The type class of a widget's field: 3 integer, 8 floating point, 256 other.
int tm_type_class(SmWidget *widget);
// A table view is updatable when its DM_UPDATABLE begins with "Y" or "y", as styles take it.
bool tm_view_updatable(SmTableView *view);
// One line per entry of each list, for tests and traces.
std::string tm_lists_dump(const TmTableViewRec *rec);

extern "C" {
int dm_vcv_initial(char **text, const char *widget);
int dm_vcv_incremental(char **text, const char *widget);
}

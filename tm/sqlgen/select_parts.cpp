// The parts of a server view's SELECT: the select list from the member widgets, the tables,
// the conditions of fields marked for the where clause and the sort requests.
#include "tm/sqlgen/tm_sqlgen.h"

#include <cctype>
#include <cstring>

#include "screen/objects/obj_model.h"
#include "tm/commands/tm_commands.h"
#include "tm/props/tm_props.h"
#include "tm/walks/tm_walks.h"
#include "vnt/sm_field.h"

namespace {

// Collects the pieces of one SELECT into a single TmSqlInfo without writing the statement itself.
// dm_gen_select checks the link, creates the parts and walks the server view's members, and
// dm_gen_d_select appends the contribution of each one. That step adds the table or outer join
// first, then columns, conditions and sort requests through columns_and_sorts, then the link's
// relations. The members share the flags and lists of the parts, so parameter numbering and the
// decision on GROUP BY depend on what earlier members added. A nonzero code from a member ends the
// walk.
constexpr const char *kCaller = "gensql: dm_gen_d_select";

// The cast to unsigned char matters: tolower is undefined for a negative char, which a non-ASCII
// letter can be.
std::string lower(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The operators a where condition may use; anything else would be written into the SQL.
bool offered_operator(const std::string &op)
{
    // The whole text must match apart from case, so "LIKE%" passes but "not  in" with two blanks
    // does not.
    static const char *const kOffered[] = {"=",   "<>",     "<",      "<=",       ">",        ">=",
                                           "in",  "like",   "like%",  "%like%",   "not in",   "not like",
                                           "not like%", "not %like%"};
    std::string l = lower(op);
    for (const char *o : kOffered)
        if (l == o)
            return true;
    return false;
}

int item_value(int item)
{
    // Starts at 0 because the status of the call is not looked at; tm_where_condition reads an
    // occurrence of 0 as the first one.
    int value = 0;
    sm_tm_curinfo_get(item, nullptr, &value);
    return value;
}

void report(int code, const std::string &text) { sm_tm_command_msgset(kCaller, code, TM_ERROR, text.c_str()); }

// Turns a sort word into the kind gen_add_to_order_list takes: empty or "asc" gives 1, "desc"
// gives 2. Kind 3 makes that adder add nothing, so "unsorted" and an unknown word both leave the
// entry out; the unknown word is also reported, but generation goes on.
int sort_kind(const std::string &text, const std::string &view)
{
    std::string l = lower(text);
    if (l.empty() || l == "asc")
        return 1;
    if (l == "desc")
        return 2;
    if (l == "unsorted")
        return 3;
    std::string message = "Invalid sort order '" + text +
                          "' specified in the Sort Widgets property of tableview '" + view + "'";
    sm_tm_command_msgset("gensql: gen_add_to_order_list", DM_TM_ERR_ARGS, TM_ERROR, message.c_str());
    return 3;
}

// The columns of a table view's members, their where conditions and its sort requests.
int columns_and_sorts(SmTableView *object, const std::string &view, const std::string &alias, TmSqlInfo *parts);

} // namespace

// Scans once, keeping the last word read in lower case, and tests it when a "(" arrives. Blanks
// between name and parenthesis are allowed: "SUM (x)" is found, while "summary(x)" and a column
// named sum without a parenthesis are not.
bool tm_calls_aggregate(const std::string &e)
{
    std::string word;
    bool fresh = false; // a blank ended the word: the next letter starts a new one
    for (std::size_t i = 0; i < e.size(); ++i) {
        char c = e[i];
        if (c == '\'' || c == '"') {
            // Quoted text is skipped whole, so a "sum(" inside a literal does not count. With no
            // closing quote, or nothing after it, no call can follow.
            std::size_t close = e.find(c, i + 1);
            if (close == std::string::npos || close + 1 >= e.size())
                return false;
            word.clear();
            i = close; // the loop steps past the closing quote
        } else if (word_char(c)) {
            if (fresh) {
                word.clear();
                fresh = false;
            }
            // Nine characters are enough: the longest name looked for has five, so a cut word
            // can't equal one of them.
            if (word.size() < 9)
                word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (c == ' ' || c == '\t') {
            fresh = true;
        } else if (c == '(') {
            if (word == "avg" || word == "count" || word == "max" || word == "min" || word == "sum")
                return true;
            fresh = false;
        } else {
            // An operator, comma or other sign separates words, so the "sum" of "a+sum(b)" is read
            // by itself.
            word.clear();
            fresh = false;
        }
    }
    return false;
}

std::string tm_double_colons(const std::string &text)
{
    std::string out;
    for (char c : text) {
        out += c;
        if (c == ':')
            out += ':';
    }
    return out;
}

std::string tm_view_alias(const std::string &view)
{
    // "owner.emp" gives "emp"; a name without a dot is its own alias.
    std::size_t dot = view.rfind('.');
    return dot == std::string::npos ? view : view.substr(dot + 1);
}

// Adds at most one condition to the where list, with its values as child parameters. The operator
// is checked first because its text is written into the SQL as it stands. A field without a value
// usually adds nothing and still returns 0, so the column then does not restrict the rows.
int tm_where_condition(TmSqlInfo *parts, const std::string &alias, const std::string &column, SmWidget *w,
                       const std::string &op)
{
    std::string widget = tm_widget_name(w);
    int field = widget_first_field(w);
    if (!offered_operator(op)) {
        report(DM_TM_ERR_ARGS, "Operator '" + op + "' is not offered, but specified for " + widget);
        return DM_BAD_ARGS;
    }
    std::string l = lower(op);
    // "not like%" is split into the negation and "like%", so each pattern form is handled once
    // below.
    bool negated = l.rfind("not ", 0) == 0;
    std::string bare = negated ? l.substr(4) : l;
    std::string target = tm_double_colons(alias + "." + column);
    // The name comes from the number of child parameters so far: w0, then w1. It stays unique
    // across the views sharing the parts only if each name is bound before the next is asked for.
    auto next_name = [&] { return "w" + std::to_string(parts->child_params.size()); };
    if (bare == "in") {
        std::string refs;
        int count = sm_n_num_occurs(widget.c_str());
        for (int j = 1; j <= count; ++j) {
            // Occurrences without a value are left out of the list. With "a", empty and "b", the
            // condition is "t.c in (::w0, ::w1)", bound to occurrences 1 and 3.
            if (sm_o_null(field, j) || sm_o_dlength(field, j) <= 0)
                continue;
            std::string name = next_name();
            gen_add_to_select_cbind(parts, name, &widget, j, 0, 2);
            refs += (refs.empty() ? "::" : ", ::") + name;
        }
        // With no values at all the condition is dropped, since an empty "in ()" is not valid SQL.
        if (!refs.empty())
            gen_add_to_select_where(parts, target + " " + l + " (" + refs + ")", 2);
        return 0;
    }
    int occurrence = parts->child_occ > 0 ? parts->child_occ : 1;
    // An empty field is missing only while empty-is-null is on; else it compares as ''.
    bool missing = sm_o_null(field, occurrence) || (tm_empty_is_null() && sm_o_dlength(field, occurrence) <= 0);
    if (missing) {
        // A comparison with null matches no row, so a missing value needs its own form, and only
        // if the widget asks for it: "=" gives "is null", "<>" and the negated operators give "is
        // not null".
        if (tm_yes(tm_widget_tag(w, DM_INCLIFNULL, 0)))
            gen_add_to_select_where(parts, target + " is " + (negated || l.rfind("<>", 0) == 0 ? "not " : "") + "null", 2);
        return 0;
    }
    std::string name = next_name();
    std::string oper = l, value = widget;
    // The wildcard goes into the parameter's value and the SQL keeps a plain like: "not like%" on
    // widget f becomes "not like ::w0" with the value f ## '%'.
    if (bare == "like%") {
        oper = negated ? "not like" : "like";
        value = widget + " ## '%'";
    } else if (bare == "%like%") {
        oper = negated ? "not like" : "like";
        value = "'%' ## " + widget + " ## '%'";
    }
    // The doubled colon becomes a single one when the statement is colon-expanded, leaving the
    // parameter :w0.
    gen_add_to_select_where(parts, target + " " + oper + " ::" + name, 2);
    gen_add_to_select_cbind(parts, name, &value, 0, 1, 2);
    return 0;
}

// Adds one table view to parts that may already hold others. A view without an object adds nothing
// and is no error. After a nonzero return the parts can be half filled, because the table is added
// before the columns and relations are tried.
int dm_gen_d_select(const std::string &view, SmWidget *link, TmSqlInfo *parts, int first, bool lookup)
{
    SmTableView *object = tm_find_view_object(view.c_str());
    if (!object)
        return 0;
    const char *table = tm_view_tag(object, DM_TBLNAME, 0);
    if (!table || !*table) {
        report(DM_TM_ERR_TBLNAME, "Table name not specified for tableview " + view);
        return DM_TM_ERR_TBLNAME;
    }
    std::string alias = tm_view_alias(view);
    std::string link_name = link ? tm_link_name(link) : "";
    const char *parent = link ? tm_link_tag(link, DM_PTABLE, 0) : nullptr;
    const char *child = link ? tm_link_tag(link, DM_CHTABLE, 0) : nullptr;
    if (link && !parent) {
        sm_tm_command_msgset("gensql: dm_gen_select", DM_TM_ERR_NO_PARENT, TM_ERROR,
                             ("No parent tableview specified in link " + link_name).c_str());
        return DM_TM_ERR_NO_PARENT;
    }
    const char *ltype = link ? tm_link_tag(link, DM_LTYPE, 0) : nullptr;
    // The first member starts the statement and a sequential link gets its own, so neither is
    // joined. Only a joined view must also be the child its link names; for the others it is
    // enough that the link names a child.
    bool joined = link && !first && !(ltype && lower(ltype) == "seq");
    if (link && (!child || (joined && view != child))) {
        std::string text = "No child tableview specified in link " + link_name;
        if (child)
            text += " matches table view " + view;
        sm_tm_command_msgset("gensql: dm_gen_select", DM_TM_ERR_NO_CHILD, TM_ERROR, text.c_str());
        return DM_TM_ERR_NO_CHILD;
    }
    const char *jtype = link ? tm_link_tag(link, DM_JTYPE, 0) : nullptr;
    // A missing join type counts as inner; any other text than "inner" takes the outer join path.
    bool outer = joined && jtype && lower(jtype) != "inner";
    SmTableView *parent_object = parent ? tm_find_view_object(parent) : nullptr;
    auto no_parent = [&] {
        report(DM_TM_ERR_NO_PARENT, std::string("No parent tableview ") + parent + " exists as specified in link " +
                                        link_name);
        return DM_TM_ERR_NO_PARENT;
    };
    if (!outer) {
        gen_add_to_select_from(parts, tm_double_colons(table), alias, 2);
    } else {
        if (!parent_object)
            return no_parent();
        const char *parent_table = tm_view_tag(parent_object, DM_TBLNAME, 0);
        if (!parent_table || !*parent_table) {
            report(DM_TM_ERR_TBLNAME, std::string("Table name not specified for tableview ") + parent);
            return DM_TM_ERR_TBLNAME;
        }
        if (int result = gen_add_to_select_from_outer_join(parts, table, view, parent_table, parent, jtype, link))
            return result;
    }
    // One view asking for distinct sets it for the whole SELECT; no later view clears it here.
    if (tm_yes(tm_view_tag(object, DM_DISTINCT, 0)))
        parts->distinct = 1;
    int result = 0;
    // A lookup takes no member columns, conditions or sorts; its columns come from the relations
    // below.
    if (!lookup && (result = columns_and_sorts(object, view, alias, parts)) != 0)
        return result;
    if (link) {
        if (!parent_object)
            return no_parent();
        if ((result = tm_relation_contributions(parts, view, parent, link, joined, outer, lookup)) != 0)
            return result;
        // A lookup without columns of its own still needs a select list, so it selects the
        // constant 1 into @dmtmp.
        if (lookup && parts->select.empty()) {
            gen_add_to_select_list(parts, "1", "@dmtmp", 2);
            parts->single_row = 0;
        }
    }
    return 0;
}

namespace {

// Goes through the members in order, then adds the sorts. A bad operator stops it with a code,
// while a bad sort request is only reported and passed over.
int columns_and_sorts(SmTableView *object, const std::string &view, const std::string &alias, TmSqlInfo *parts)
{
    for (SmWidget *w = tm_first_member(object); w; w = tm_next_member(w)) {
        std::string name = tm_widget_name(w);
        const char *column = tm_widget_tag(w, DM_COLUMN, 0);
        if (tm_yes(tm_widget_tag(w, DM_INSELECT, 0))) {
            const char *given = tm_widget_tag(w, DM_SELEXPRESSION, 0);
            std::string expression;
            // An expression takes precedence over the column. A widget with neither adds nothing
            // to the select list.
            if (given && *given) {
                expression = tm_double_colons(given);
                if (tm_calls_aggregate(given))
                    parts->aggregate = 1;
            } else if (column) {
                expression = tm_double_colons(alias + "." + column);
                parts->plain_column = 1;
                // Each plain column is entered as a grouping column in advance; dm_gen_select
                // empties the list at the end if no grouping is needed.
                gen_add_to_group_by_list(parts, expression, 2);
            }
            if (!expression.empty())
                gen_add_to_select_list(parts, expression, name, 2);
        }
        for (int n = 0; const char *g = tm_widget_tag(w, DM_GROUP_BY, n); ++n)
            if (*g)
                gen_add_to_group_by_list(parts, tm_double_colons(g), 2);
        if (const char *h = tm_widget_tag(w, DM_HAVING, 0); h && *h)
            gen_add_to_having(parts, tm_double_colons(h), 2);
        // Independent of the select list: a widget can restrict the rows without being selected,
        // but it needs a column.
        if (tm_yes(tm_widget_tag(w, DM_INWHERE, 0)) && column) {
            const char *op = tm_widget_tag(w, DM_WHERE, 0);
            if (int result = tm_where_condition(parts, alias, column, w, op ? op : "="))
                return result;
        }
    }
    // The primary key's order first, when asked for: its columns through their widgets.
    const char *pkey_sort = tm_view_tag(object, DM_PKEYSORT, 0);
    if (pkey_sort && *pkey_sort) {
        int kind = sort_kind(pkey_sort, view);
        for (int n = 0; const char *key = tm_view_tag(object, DM_PKEY, n); ++n)
            if (SmWidget *w = gen_widget_of_column(object, key))
                gen_add_to_order_list(parts, tm_widget_name(w), kind, 2);
    }
    for (int n = 0; const char *sort = tm_view_tag(object, DM_SORT, n); ++n) {
        std::string text = sort, word, order;
        // Splits "  name desc" into the word "name" and the order "desc". Without a second word
        // the order stays empty, which sort_kind takes as ascending. A blank entry leaves the word
        // empty and is reported below.
        std::size_t at = text.find_first_not_of(" \t");
        std::size_t end = at == std::string::npos ? at : text.find_first_of(" \t", at);
        if (at != std::string::npos)
            word = text.substr(at, end == std::string::npos ? std::string::npos : end - at).substr(0, 30);
        if (end != std::string::npos) {
            std::size_t o = text.find_first_not_of(" \t", end);
            if (o != std::string::npos)
                order = text.substr(o, text.find_first_of(" \t", o) - o).substr(0, 30);
        }
        SmWidget *w = nullptr;
        for (SmWidget *m = tm_first_member(object); m && !word.empty(); m = tm_next_member(m))
            if (tm_widget_name(m) == word)
                w = m;
        // The order entry holds the widget's name, which is the target its column has in the
        // select list, so the widget must be selected.
        if (!w || !tm_yes(tm_widget_tag(w, DM_INSELECT, 0))) {
            report(DM_TM_ERR_ARGS, "Invalid widget '" + word +
                                       "' specified in the Sort Widgets property of tableview '" + view + "'");
            continue;
        }
        gen_add_to_order_list(parts, word, sort_kind(order, view), 2);
    }
    return 0;
}

} // namespace

// An empty view returns 0 with a null *out, so callers must test the pointer as well as the code.
// Once the link is accepted *out is set even when a member fails, and the caller frees it with
// tm_sql_info_free.
int dm_gen_select(const std::string &view, SmWidget *link, TmSqlInfo **out)
{
    *out = nullptr;
    if (view.empty())
        return 0;
    if (link) {
        const char *child = tm_link_tag(link, DM_CHTABLE, 0);
        if (!child || view != child) {
            std::string text = "No child tableview specified in link " + tm_link_name(link);
            if (child)
                text += " matches table view " + view;
            sm_tm_command_msgset("gensql: dm_gen_select", DM_TM_ERR_NO_CHILD, TM_EMSG, text.c_str());
            return DM_TM_ERR_NO_CHILD;
        }
    }
    auto *parts = new TmSqlInfo;
    // Set before the walk, because tm_where_condition reads child_occ while the members are added.
    parts->child_occ = item_value(TM_OCC);
    parts->parent_occ = item_value(TM_PARENT_OCC);
    // A key being validated through a link that is not sequential selects one row into the
    // parent occurrence; any other select fetches every row.
    const char *ltype = link ? tm_link_tag(link, DM_LTYPE, 0) : nullptr;
    // A link without a type counts as not sequential here.
    parts->single_row = tm_key_validation() && link && lower(ltype ? ltype : "") != "seq" ? 1 : 0;
    std::vector<TmWalkEntry> members;
    int result = tm_build_walk(TM_WALK_MEMBERS, view, link, &members);
    for (std::size_t i = 0; result == 0 && i < members.size(); ++i)
        result = dm_gen_d_select(members[i].name, members[i].link, parts, i == 0);
    // Decided only after all members are in, as one may bring the aggregate and another the plain
    // column. Column a with sum(b) keeps "group by a"; a and b alone, or sum(b) alone, drop the
    // list, including entries given by property, unless there is a having condition.
    if (!(parts->aggregate && parts->plain_column) && parts->having.empty())
        parts->group_by.clear();
    *out = parts;
    return result;
}

// Takes the pointer by reference and nulls it, so a second call, or one with null, does nothing.
void tm_sql_info_free(TmSqlInfo *&parts)
{
    delete parts;
    parts = nullptr;
}

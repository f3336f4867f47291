// What links give a server view's SELECT: the relations of the link that leads to a table view
// as conditions against parent parameters ("l" names), server links as join conditions, outer
// joins as the "{outerjoin ...}" escape the database manager rewrites for its engine, and the
// lookup select of a validation link.
#include "tm/sqlgen/tm_sqlgen.h"

#include <cctype>
#include <cstring>

#include "screen/objects/obj_model.h"
#include "tm/lists/tm_lists.h"
#include "tm/props/tm_props.h"
#include "vnt/dm.h"
#include "vnt/sm_field.h"

namespace {

// A longer column name is an error, while an operator word past its limit is merely cut.
constexpr int kColumnMax = 31;
constexpr int kOperatorMax = 30;

std::string lowered(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

const char *skip_blanks(const char *p)
{
    while (*p && blank(*p))
        p++;
    return p;
}

// The set stops at "[", which lets the parser see where a field name ends and its occurrence
// begins.
bool field_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '#'; }

// Why the last operand could not be read, for the message.
std::string parse_error;

// A column of the parent that its record supplies from a relation of its own: a captured
// constant, else the before-image of its field.
bool parent_list_value(SmTableView *view, const std::string &column, TmOperand *out)
{
    TmTableViewRec *rec = tm_view_rec_of(view);
    if (!rec)
        return false;
    // The key list is searched first, so it wins when both lists hold the column.
    for (TmColumn *list : {rec->key_list, rec->insert_list})
        for (TmColumn *c = list; c; c = c->next)
            if (c->column == column && (c->flags & TM_COL_RELATION)) {
                // Both flags must be set for a constant. It is used as it stands, without a
                // subscript; otherwise a field cust becomes "@bi(cust)" with relative 1, which the
                // assembly extends to "@bi(cust)[3]" for parent occurrence 3.
                bool constant = (c->flags & (TM_COL_RELATION | TM_COL_EXPRESSION)) ==
                                (TM_COL_RELATION | TM_COL_EXPRESSION);
                out->value = constant ? c->captured : "@bi(" + c->value + ")";
                out->occurrence = 0;
                out->relative = constant ? 0 : 1;
                return true;
            }
    return false;
}

} // namespace

// The member widget of a table view that supplies a column: the first selected one, else the last.
SmWidget *gen_widget_of_column(SmTableView *view, const std::string &column)
{
    SmWidget *chosen = nullptr;
    for (SmWidget *w = view ? tm_first_member(view) : nullptr; w; w = tm_next_member(w)) {
        const char *c = tm_widget_tag(w, DM_COLUMN, 0);
        // The comparison is exact, so case matters in the column name.
        if (!c || column != c)
            continue;
        chosen = w;
        if (tm_yes(tm_widget_tag(w, DM_INSELECT, 0)))
            break;
    }
    return chosen;
}

int dm_parse_relation(const char **at, int count, const std::string &view, TmOperand *out, bool joined, int side,
                      const std::string &link_name)
{
    *out = TmOperand{};
    // Moving *at past the blanks at once makes it point to the operand itself. The DM_BAD_ARGS
    // failures leave it there, and success moves it behind the operand.
    const char *p = skip_blanks(*at);
    *at = p;
    // The parameter's name in the statement, with its colon doubled: count 2 gives "::l2". Callers
    // store the parameter without the two colons, as "l2", so count has to match the place it will
    // take.
    std::string name = "::l" + std::to_string(count);
    auto fail = [&](const char *why) {
        parse_error = why;
        return DM_BAD_ARGS;
    };
    if (*p == '\'' || *p == '"' || *p == '`' || std::isdigit(static_cast<unsigned char>(*p))) {
        // The child side must be a column, so a right operand never carries a value; the callers
        // rely on that when they arrange a condition.
        if (side == TM_CHILD_SIDE)
            return fail("literal not permitted on the child side of a link");
        const char *end;
        // A number is only recognized by its first digit and runs to the next blank.
        if (std::isdigit(static_cast<unsigned char>(*p))) {
            end = p;
            while (*end && !blank(*end))
                end++;
        } else {
            const char *close = std::strchr(p + 1, *p);
            if (!close)
                return fail("error parsing literal");
            end = close + 1;
        }
        // The quotes stay in the value; they are what later tells the assembly to add no
        // subscript.
        out->value.assign(p, static_cast<std::size_t>(end - p));
        out->has_value = true;
        out->text = name;
        *at = end;
        return 0;
    }
    if (*p == ':') {
        if (p[1] != ':')
            return fail("two colons required, not just one");
        if (side == TM_CHILD_SIDE)
            return fail("field reference not permitted on the child side of a link");
        p += 2;
        const char *start = p;
        while (*p && field_char(*p))
            p++;
        if (p == start || p - start > DM_NAME_MAX)
            return fail("error parsing field name");
        out->value.assign(start, static_cast<std::size_t>(p - start));
        if (*p == '[') {
            p++;
            bool sign = *p == '+' || *p == '-';
            bool negative = *p == '-';
            if (sign)
                p++;
            if (!std::isdigit(static_cast<unsigned char>(*p)))
                return fail("field occurrence not an integer");
            long number = 0;
            // The bound keeps the number from overflowing: it allows six digits after any leading
            // zeros, and a seventh is left over and refused below.
            while (std::isdigit(static_cast<unsigned char>(*p)) && number < 100000)
                number = number * 10 + (*p++ - '0');
            if (std::isdigit(static_cast<unsigned char>(*p)))
                return fail("field occurrence not an integer");
            if (*p != ']')
                return fail("missing closing ] from field occurrence");
            p++;
            out->occurrence = static_cast<int>(negative ? -number : number);
            // A sign or a zero makes the occurrence relative to the parent: [+1] gives 1 relative,
            // [-2] gives -2 relative, [0] the parent occurrence itself, and [2] the fixed
            // occurrence 2. Without brackets both stay 0 and the field gets no subscript.
            out->relative = sign || number == 0 ? 1 : 0;
        }
        if (*p && !blank(*p))
            return fail("unexpected text");
        // So on a server link [2] passes, while [+1] and [0] fail.
        if (out->relative && joined)
            return fail("relative field reference not permitted for server link");
        out->has_value = true;
        out->text = name;
        *at = p;
        return 0;
    }
    const char *start = p;
    while (*p && !blank(*p))
        p++;
    if (p == start || p - start > kColumnMax)
        return fail("error parsing column name");
    std::string column(start, static_cast<std::size_t>(p - start));
    *at = p;
    // Here the column is part of the statement itself, so it is written as alias.column and needs
    // neither a value nor a look at the view's widgets.
    if (side == TM_CHILD_SIDE || joined) {
        out->text = tm_double_colons(tm_view_alias(view) + "." + column);
        return 0;
    }
    SmTableView *object = tm_find_view_object(view.c_str());
    // For a sequential link the parent column turns into a parameter fed by the field that holds
    // it. The widget is preferred; the record's own relation columns are tried only when no member
    // supplies the column.
    if (SmWidget *w = gen_widget_of_column(object, column)) {
        out->value = tm_widget_name(w);
        out->relative = 1;
    } else if (!parent_list_value(object, column, out)) {
        std::string text = "Column " + column + " not found in tableview " + view + " specified in link " + link_name;
        sm_tm_command_msgset("gensql: dm_parse_relation", DM_TM_ERR_COL_NOT_FOUND, TM_ERROR, text.c_str());
        return DM_TM_COL_NOT_FOUND;
    }
    out->has_value = true;
    out->text = name;
    return 0;
}

// Steps over one operand without reporting anything, though a failed parse does overwrite
// parse_error. The side is picked from the first character, so that literals and field references
// are not refused as child operands.
void dm_skip_relation_operand(const char **at)
{
    const char *start = skip_blanks(*at);
    const char *p = start;
    TmOperand ignored;
    // Read as a joined child-side column never looks anything up; literals and fields as parent.
    int side = (*p == ':' || *p == '\'' || *p == '"' || *p == '`' || std::isdigit(static_cast<unsigned char>(*p)))
                   ? TM_PARENT_SIDE
                   : TM_CHILD_SIDE;
    if (dm_parse_relation(&p, 0, "", &ignored, side == TM_CHILD_SIDE, side, "") == 0) {
        *at = p;
        return;
    }
    // An operand that does not parse is still passed over: an opening quote takes the rest of the
    // text, anything else ends at the next blank.
    p = start;
    if (*p == '\'' || *p == '"' || *p == '`')
        p += std::strlen(p);
    else
        while (*p && !blank(*p))
            p++;
    *at = p;
}

namespace {

// The operator word of a relation after its two operands.
std::string operator_word(const char *p)
{
    // A relation without a third word gives an empty string, which matches neither "join" nor
    // "lookup", so the callers that test it pass the relation over.
    p = skip_blanks(p);
    const char *end = p;
    while (*end && !blank(*end))
        end++;
    return lowered(std::string(p, static_cast<std::size_t>(end - p)).substr(0, kOperatorMax));
}

// Uses parse_error, so it must be called right after the dm_parse_relation that failed, before
// another parse replaces the reason.
void bad_relation(const char *relation, const std::string &link_name, const char *failed_at)
{
    std::string text = std::string("Bad argument in relation '") + relation + "' specified in link " + link_name +
                       "; " + parse_error + " : " + failed_at;
    sm_tm_command_msgset("gensql: dm_gen_select", DM_TM_ERR_ARGS, TM_ERROR, text.c_str());
}

} // namespace

int tm_relation_contributions(TmSqlInfo *parts, const std::string &view, const std::string &parent, SmWidget *link,
                              bool joined, bool outer, bool lookup)
{
    std::string link_name = tm_link_name(link);
    for (int n = 0; const char *relation = tm_link_tag(link, DM_RELATIONS, n); ++n) {
        const char *p = relation;
        TmOperand left, right;
        // The number is the current size of the parameter list, and the parameter is stored before
        // the next relation is read. A relation that stores none therefore uses up no number.
        int code = dm_parse_relation(&p, static_cast<int>(parts->parent_params.size()), parent, &left, joined,
                                     TM_PARENT_SIDE, link_name);
        const char *child_at = p;
        if (code == 0)
            code = dm_parse_relation(&p, static_cast<int>(parts->child_params.size()), view, &right, joined,
                                     TM_CHILD_SIDE, link_name);
        if (code == DM_BAD_ARGS) {
            // left.text is filled only on success, so an empty one means the left operand failed
            // and the message quotes the relation from its start; otherwise it quotes from the
            // right operand on.
            bad_relation(relation, link_name, skip_blanks(left.text.empty() ? relation : child_at));
            return code;
        }
        if (code < 0)
            continue;
        if (code)
            return code;
        std::string op = operator_word(p);
        // A lookup relation selects the child column into the parent's field, and neither a
        // condition nor a parameter comes from it. Outside a lookup select the same relation is
        // passed over.
        if (lookup && op == "lookup") {
            gen_add_to_select_list(parts, right.text, left.value, 2);
            continue;
        }
        if (op != "join")
            continue;
        if (!outer) {
            // Puts the column before the parameter: with child alias o and a parent column as the
            // first parameter, the condition reads "o.cust_id = ::l0".
            bool swap = left.has_value && !right.has_value;
            std::string condition = swap ? right.text + " = " + left.text : left.text + " = " + right.text;
            if (joined)
                gen_add_to_select_srv_join(parts, condition);
            else
                gen_add_to_select_seq_join(parts, condition);
        }
        // Also done for an outer join, whose conditions stand in the escape:
        // gen_add_to_select_from_outer_join only numbers its parameters and leaves storing them to
        // this call. For join relations the names agree when both start from the same parameter
        // count.
        if (left.has_value)
            gen_add_to_select_pbind(parts, left.text.substr(2), &left.value, left.occurrence, left.relative, 2);
    }
    return 0;
}

int gen_add_to_select_from_outer_join(TmSqlInfo *parts, const std::string &table, const std::string &view,
                                      const std::string &parent_table, const std::string &parent, const char *jtype,
                                      SmWidget *link)
{
    const char *caller = "gensql: gen_add_to_select_from_outer_join";
    // Only the first letter counts, in either case: "Left" and "l" both give a left join. A null,
    // empty or other type ends with DM_TM_INTERNAL.
    char kind = jtype ? static_cast<char>(std::tolower(static_cast<unsigned char>(jtype[0]))) : 0;
    const char *word = kind == 'l' ? " left" : kind == 'r' ? " right" : kind == 'f' ? " full" : nullptr;
    if (!word) {
        sm_tm_msg_emsg(caller, DM_TM_INTERNAL);
        return DM_TM_INTERNAL;
    }
    std::string alias = tm_view_alias(view), parent_alias = tm_view_alias(parent);
    std::string link_name = tm_link_name(link);
    std::string conditions;
    // Counted locally because nothing is stored here: with two parameters in the list, the first
    // operand with a value becomes "::l2" and the next "::l3".
    int next = static_cast<int>(parts->parent_params.size());
    for (int n = 0; const char *relation = tm_link_tag(link, DM_RELATIONS, n); ++n) {
        const char *p = relation;
        TmOperand left, right;
        int code = dm_parse_relation(&p, next, parent, &left, true, TM_PARENT_SIDE, link_name);
        const char *child_at = p;
        if (code == 0)
            code = dm_parse_relation(&p, 0, view, &right, true, TM_CHILD_SIDE, link_name);
        // Any failure ends the whole join, and the parts have not been touched up to here, so the
        // caller's from list stays as it was.
        if (code) {
            if (code == DM_BAD_ARGS)
                bad_relation(relation, link_name, skip_blanks(left.text.empty() ? relation : child_at));
            return code;
        }
        if (left.has_value)
            next++;
        bool swap = left.has_value && !right.has_value;
        conditions += (conditions.empty() ? "" : " and ") +
                      (swap ? right.text + " = " + left.text : left.text + " = " + right.text);
    }
    TmSqlFrom *parent_entry = nullptr;
    for (TmSqlFrom &f : parts->from)
        if (f.alias == parent_alias)
            parent_entry = &f;
    // An example of what is refused below: once a is written as "a left outer join b", neither a
    // nor b can be the parent of a further outer join, since both entries have has_join set.
    bool inner_side = kind == 'l' || kind == 'f';
    // A parent already written inside another join (as either side) cannot be written again:
    // the escape holds two tables, and moving the parent would drop the join it is in.
    if (parent_entry && ((parent_entry->inner && inner_side) || parent_entry->has_join)) {
        sm_tm_msg_emsg(caller, DM_TM_OJ_ILLEGAL);
        return DM_TM_OJ_ILLEGAL;
    }
    // Gives, for instance, "::{outerjoin customers c left outer join orders o on c.id = o.id}".
    std::string join = "::{outerjoin " + tm_double_colons(parent_table) + " " + parent_alias + word + " outer join " +
                       tm_double_colons(table) + " " + alias + " on " + conditions + "}";
    // Has to be finished before the new entry is added: growing the from list can move its
    // elements and leave parent_entry dangling.
    if (parent_entry) {
        // The parent is written inside the join text only.
        parent_entry->join.clear();
        parent_entry->has_join = true;
    }
    if (int failed = gen_add_to_select_from(parts, tm_double_colons(table), alias, 2))
        return failed;
    // Mode 2 appended the entry, so it is the last one. Its join text now replaces the plain table
    // name in the from clause.
    TmSqlFrom &entry = parts->from.back();
    entry.join = join;
    entry.has_join = true;
    entry.inner = inner_side ? 1 : 0;
    return 0;
}

// A link's relation texts: "<parent side> <child column> <operator>". The parent side is a
// quoted constant, a number, "::field[occurrence]" or a column of the parent table view; only
// "join" relations supply values to the child.
#include "tm/lists/tm_lists.h"

#include <cctype>
#include <cstring>

#include "manager/windows/window_stack.h"
#include "screen/objects/obj_model.h"
#include "tm/props/tm_props.h"
#include "vnt/sm_field.h"

namespace {

// The cast keeps bytes above 127 from reaching isalnum as negative values, which would be
// undefined. Dots count as name characters, so a qualified column such as orders.id is read as a
// single token.
bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '#'; }

// Stops at the terminating null, so text made only of blanks yields an empty string and never runs
// past the end.
const char *blanks(const char *p)
{
    while (*p && std::isspace(static_cast<unsigned char>(*p)))
        p++;
    return p;
}

// A name token, with an occurrence in brackets kept; false when none or too long.
bool name_token(const char *&p, std::string *out)
{
    const char *start = p;
    while (*p && is_name_char(*p))
        p++;
    // The limit applies to the name alone, since an occurrence has not been read at this point. An
    // empty token fails here too, which is how a missing child column is detected.
    if (p == start || p - start > DM_NAME_MAX)
        return false;
    if (*p == '[') {
        const char *close = std::strchr(p, ']');
        if (!close)
            return false;
        p = close + 1;
    }
    // p already stands past the bracket, so "cust[2]" is stored whole, and the caller goes on
    // reading after it.
    out->assign(start, static_cast<std::size_t>(p - start));
    return true;
}

// Tells a literal from a field name by the first character alone: 'A' and 12 are constants, cust
// is not. An empty source is not a constant.
bool is_constant(const std::string &source)
{
    return !source.empty() && (source[0] == '\'' || source[0] == '"' || source[0] == '`' ||
                               std::isdigit(static_cast<unsigned char>(source[0])));
}

} // namespace

std::string tm_field_text(const std::string &name, int occurrence)
{
    int field = tm_field_number(name.c_str());
    // Occurrences below 1 are read as occurrence 1. The text is copied into the returned string,
    // so the result does not depend on the field's buffer afterwards.
    const char *text = field > 0 ? sm_o_fptr(field, occurrence > 0 ? occurrence : 1) : nullptr;
    return text ? text : "";
}

// Returns 0 or -1. For "::cust[2] id join" it gives parent "::cust[2]", child "id" and rest
// "join". The outputs may be partly written when it fails, so callers must not use them then. A
// missing operator is no error: rest comes back empty, and the callers in this file pass over such
// a relation.
int tm_parse_relation(const char *text, std::string *parent, std::string *child, std::string *rest)
{
    if (!text)
        return -1;
    const char *p = blanks(text);
    if (*p == '\'' || *p == '"' || *p == '`') {
        // The constant ends at the next quote of the same kind, with no escapes, and keeps both
        // quotes. is_constant depends on them later to recognise it.
        const char *close = std::strchr(p + 1, *p);
        if (!close)
            return -1;
        parent->assign(p, static_cast<std::size_t>(close + 1 - p));
        p = close + 1;
    } else if (std::isdigit(static_cast<unsigned char>(*p))) {
        const char *start = p;
        while (*p && !std::isspace(static_cast<unsigned char>(*p)))
            p++;
        parent->assign(start, static_cast<std::size_t>(p - start));
    } else if (p[0] == ':' && p[1] == ':') {
        p += 2;
        std::string name;
        if (!name_token(p, &name))
            return -1;
        *parent = "::" + name;
    } else if (!name_token(p, parent)) {
        return -1;
    }
    p = blanks(p);
    // The child must be a plain column name. Without this test a digit would pass as a name token
    // and a number could be taken for a column.
    if (*p == '\'' || *p == '"' || *p == '`' || *p == ':' || std::isdigit(static_cast<unsigned char>(*p)))
        return -1;
    if (!name_token(p, child))
        return -1;
    p = blanks(p);
    rest->assign(p);
    // Trailing blanks are removed because the operator is compared exactly: "join  " must still
    // equal "join".
    while (!rest->empty() && std::isspace(static_cast<unsigned char>(rest->back())))
        rest->pop_back();
    return 0;
}

// Compares the column when by is 0 and the value otherwise. The first match wins, and an empty
// list gives null.
TmColumn *tm_column_find(int by, const std::string &text, TmColumn *list)
{
    for (TmColumn *c = list; c; c = c->next)
        if ((by == 0 ? c->column : c->value) == text)
            return c;
    return nullptr;
}

// Goes from the field to its widget on the current screen, then to the widget's table view, then
// to that view's record in the current transaction. Null means that one of these steps found
// nothing.
TmTableViewRec *tm_view_of_field(const std::string &field)
{
    int number = tm_field_number(field.c_str());
    SmWidget *widget = number > 0 && sm_cur_screen ? screen_widget_of_field(sm_cur_screen, number) : nullptr;
    SmTableView *view = tm_member_view(widget);
    TmTransaction *t = tm_current_transaction();
    // The test of view inside the loop keeps a field without a table view from matching a record
    // whose own view is still null.
    for (TmTableViewRec *rec = t ? t->views : nullptr; rec; rec = rec->next)
        if (view && rec->view == view)
            return rec;
    return nullptr;
}

// The value text that supplies a column of a parent table view with a record.
static bool parent_column_source(SmTableView *parent, const std::string &column, std::string *source,
                                 std::string *captured)
{
    TmTableViewRec *rec = tm_view_rec_of(parent);
    if (!rec)
        return false;
    SmWidget *chosen = nullptr;
    // Several members may carry the same column. The first one that is in the select list wins; if
    // none is, the last member with the column is taken.
    for (SmWidget *w = tm_first_member(parent); w; w = tm_next_member(w)) {
        const char *c = tm_widget_tag(w, DM_COLUMN, 0);
        if (!c || column != c)
            continue;
        const char *sel = tm_widget_tag(w, DM_INSELECT, 0);
        if (sel && (sel[0] == 'y' || sel[0] == 'Y')) {
            chosen = w;
            break;
        }
        chosen = w;
    }
    if (chosen) {
        *source = tm_widget_name(chosen);
        return true;
    }
    // No member shows the column, but the parent may itself have received it through its own link.
    // Its relation entries then pass on their source and captured text, so a value can travel down
    // more than one level of links.
    for (TmColumn *list : {rec->key_list, rec->insert_list})
        for (TmColumn *c = list; c; c = c->next)
            if (c->column == column && (c->flags & TM_COL_RELATION)) {
                *source = c->value;
                *captured = c->captured;
                return true;
            }
    return false;
}

// Takes the first join relation that yields a source for the column. The result is a field name or
// a constant with its quotes. captured is written only when the value comes from a relation entry
// of the parent, so callers pass it in empty.
std::string tm_relation_source(SmWidget *link, const std::string &column, std::string *captured, bool *found)
{
    *found = false;
    for (int n = 0; const char *relation = tm_link_tag(link, DM_RELATIONS, n); n++) {
        std::string parent, child, op;
        if (tm_parse_relation(relation, &parent, &child, &op) != 0 || op != "join" || child != column)
            continue;
        if (parent.compare(0, 2, "::") == 0) {
            // The occurrence is cut off: "::cust[2]" has its bracket at position 6, so four
            // characters from position 2 give "cust".
            std::string name = parent.substr(2, parent.find('[') == std::string::npos ? std::string::npos
                                                                                      : parent.find('[') - 2);
            *found = tm_field_number(name.c_str()) > 0;
            // An unknown field ends the search at once, whereas a parent column without a source
            // lets the loop try the next relation.
            return *found ? name : "";
        }
        if (is_constant(parent)) {
            *found = true;
            return parent;
        }
        const char *parent_view = tm_link_tag(link, DM_PTABLE, 0);
        std::string source;
        if (parent_column_source(tm_find_view_object(parent_view), parent, &source, captured)) {
            *found = true;
            return source;
        }
    }
    return "";
}

std::string tm_resolve_relation_column(const std::string &column, SmWidget *link, TmTableViewRec **source_view,
                                       std::string *captured, bool *found)
{
    std::string source = tm_relation_source(link, column, captured, found);
    *source_view = *found && !is_constant(source) ? tm_view_of_field(source) : nullptr;
    return source;
}

// Returns a new list that the caller owns. Null with code 0 means that nothing was lacking; on an
// error the entries collected so far are freed. rec->link must be set. Columns already in the
// select or key list are skipped, so they get no second entry from here.
TmColumn *get_relation_cols(TmTableViewRec *rec, TmColumn *select_list, TmColumn *key_list, int *code,
                            bool view_only)
{
    *code = 0;
    TmColumn *collected = nullptr;
    for (int n = 0; const char *relation = tm_link_tag(rec->link, DM_RELATIONS, n); n++) {
        std::string parent, child, op;
        if (tm_parse_relation(relation, &parent, &child, &op) != 0 || op != "join" ||
            tm_column_find(0, child, select_list) || tm_column_find(0, child, key_list))
            continue;
        TmTableViewRec *source_view = nullptr;
        std::string captured;
        bool found = false;
        std::string source = tm_resolve_relation_column(child, rec->link, &source_view, &captured, &found);
        if (!found) {
            // A view-only record can do without the column, while for any other record a missing
            // source fails the whole build.
            if (view_only)
                continue;
            std::string text = "Column " + child + " not found in tableview " + rec->name + " specified in link " +
                               tm_link_name(rec->link);
            sm_tm_command_msgset("mkitso: get_relation_cols", DM_TM_ERR_COL_NOT_FOUND, TM_EMSG, text.c_str());
            tm_column_list_free(collected);
            *code = DM_TM_ERR_COL_NOT_FOUND;
            return nullptr;
        }
        auto *entry = new (std::nothrow) TmColumn;
        if (!entry) {
            tm_column_list_free(collected);
            *code = DM_TM_ERR_MALLOC;
            return nullptr;
        }
        entry->column = child;
        entry->value = source;
        entry->widget = source;
        entry->flags = TM_COL_FIELD | TM_COL_RELATION;
        entry->source = source_view;
        if (is_constant(source) || !source_view) {
            // A constant, or a field that belongs to no table view of the transaction.
            entry->value_kind = 2;
            entry->captured = source;
        } else {
            entry->value_kind = 1;
            // A captured text handed down from the parent's relation entry takes precedence.
            // Otherwise the field is read now, at the source view's current occurrence.
            entry->captured = !captured.empty() ? captured : tm_field_text(source, source_view->current_occurrence);
        }
        // Entries go in at the front, so relations for a and then b come back as b, a.
        entry->next = collected;
        collected = entry;
    }
    return collected;
}

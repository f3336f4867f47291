// The INSERT, UPDATE and DELETE of a table view as DBMS statements: a cursor declared with
// named parameters ("v_", "s_", "w_"), then executed once per row with the values from the
// row's fields and, for where conditions, from its before-images. Under regeneration the
// statement is declared again for each row, leaving out empty or unchanged columns.
#include "tm/sqlgen/tm_sqlgen.h"

#include <cctype>
#include <new>
#include <optional>

#include "manager/windows/window_stack.h"
#include "screen/field/field_inquire.h"
#include "screen/field/field_ref.h"
#include "screen/field/field_text.h"
#include "screen/objects/obj_model.h"
#include "tm/images/tm_images.h"
#include "tm/lists/tm_lists.h"
#include "tm/props/tm_props.h"
#include "vnt/sm_calc.h"
#include "vnt/sm_field.h"
#include "vnt/sm_options.h"

namespace {

struct Switches {
    int regenerate = 0, selective_insert = 0, selective_update = 0, empty_is_null = 1, max_name = 0;
};
Switches switches;

// Names longer than the maximum, numbered by their place here; emptied by each declaration.
std::vector<std::string> long_names;

// The row an execution re-declares its statement for (0 outside one).
bool executing = false;
int executing_occ = 0;

enum Statement { ST_DELETE = 2, ST_INSERT = 3, ST_UPDATE = 4 };

} // namespace

std::string gen_bind_name(const std::string &column)
{
    std::string name = column.substr(0, 31);
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            c = '_';
    for (std::size_t i = 0; i < long_names.size(); ++i)
        if (long_names[i] == name)
            return std::to_string(i);
    if (switches.max_name > 0 && static_cast<int>(name.size()) > switches.max_name - 2) {
        long_names.push_back(name);
        return std::to_string(long_names.size() - 1);
    }
    return name;
}

int gen_regenerate_mode(const TmTableViewRec *rec, int kind)
{
    int statement = kind == 3 || kind == 7 ? ST_INSERT : kind == 4 || kind == 8 ? ST_UPDATE : ST_DELETE;
    int code = statement == ST_INSERT ? DM_REGENERATE_INS_SQL : statement == ST_UPDATE ? DM_REGENERATE_UPD_SQL : 0;
    const char *text = code && rec->view ? tm_view_tag(rec->view, code, 0) : nullptr;
    if (text && std::string(text) != "-default-")
        return text[0] == 'Y' ? 1 : 0;
    return switches.regenerate ? 2 : 0;
}

namespace {

// Whether a value text names a field of the screen ("#n" by number).
bool names_field(const std::string &value) { return !value.empty() && tm_field_number(value.c_str()) > 0; }

// Whether a text is null for a field: its null text when it has one (has_null_text tells).
bool null_by_text(const std::string &name, int occurrence, const std::string &text, bool *has_null_text)
{
    FieldRef ref;
    fref_init(&ref);
    bool null = false;
    *has_null_text = false;
    if (fref_make(&ref, name.c_str(), 0, 0, occurrence > 0 ? occurrence : 1, 0)) {
        const char *null_text = fref_null_text(&ref);
        *has_null_text = null_text != nullptr;
        null = null_text && text_is_null(null_text, text.c_str(), static_cast<int>(text.size()), ref.attrs) != 0;
    }
    // An occurrence scrolled out of view is read into a buffer of the reference's own.
    fref_release(&ref, 0);
    return null;
}

// Whether a field's element is word-wrapped (its array is one value).
bool field_wrapped(int field)
{
    SmWidget *w = field > 0 && sm_cur_screen ? screen_widget_of_field(sm_cur_screen, field) : nullptr;
    return w && w->first && attrs_wrapped(w->first->bits);
}

// The text an INSERT takes from a field at an occurrence: a word-wrapped field's whole text,
// wherever its lines stand.
std::string insert_text(const std::string &name, int occurrence)
{
    int field = tm_field_number(name.c_str());
    if (!field_wrapped(field))
        return tm_field_text(name, occurrence);
    const char *field_name = sm_name(field);
    int length = field_name ? sm_n_ww_length(field_name) : -1;
    if (length <= 0)
        return "";
    std::string whole(static_cast<std::size_t>(length) + 1, '\0');
    int got = sm_n_gwrap(whole.data(), field_name, length + 1);
    whole.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return whole;
}

// An INSERT leaves out a field equal to its null text, or empty when it has none.
bool field_null(const std::string &name, int occurrence)
{
    std::string text = insert_text(name, occurrence);
    bool has_null_text = false;
    bool null = null_by_text(name, occurrence, text, &has_null_text);
    return has_null_text ? null : text.empty();
}

// The before-image text of a field at an occurrence (the image's value, else its text); none
// without a current transaction or for an occurrence below 1.
std::optional<std::string> bi_text(const std::string &name, int occurrence)
{
    if (occurrence < 1 || !tm_current_transaction())
        return std::nullopt;
    return tm_bi_value(name, occurrence);
}

bool skipped(const TmColumn *c, int statement, int mode)
{
    if (mode == 0)
        return false;
    if (statement == ST_INSERT) {
        if (mode == 2 && !switches.selective_insert)
            return false;
        return !names_field(c->value) || field_null(c->value, executing_occ);
    }
    if (statement == ST_UPDATE) {
        if (mode == 2 && !switches.selective_update)
            return false;
        if ((c->flags & TM_COL_RELATION) || !names_field(c->value))
            return true;
        std::optional<std::string> before = bi_text(c->value, executing_occ);
        return before && tm_field_text(c->value, executing_occ) == *before;
    }
    return false;
}

// A where value counts as null only under regeneration, when its before-image is null.
bool where_null(const std::string &widget, int mode)
{
    if (mode == 0 || !names_field(widget))
        return false;
    std::optional<std::string> before = bi_text(widget, executing_occ);
    if (!before)
        return false;
    bool has_null_text = false;
    return null_by_text(widget, executing_occ, *before, &has_null_text);
}

void where_entry(std::string *text, bool *first, const TmColumn *c, const std::string &widget, int mode)
{
    *text += *first ? "" : " and ";
    *first = false;
    *text += c->column;
    if (c->flags & TM_COL_EXPRESSION && &widget == &c->value)
        *text += " = " + tm_double_colons(c->value);
    else if (where_null(widget, mode))
        *text += " is NULL";
    else
        *text += " = ::w_" + gen_bind_name(c->column);
}

// The key entries of a where clause, each as "c = ::w_c", "c is NULL" or "c = expression".
std::string key_conditions(const TmTableViewRec *rec, bool *first, int mode)
{
    std::string where;
    for (const TmColumn *c = rec->key_list; c; c = c->next)
        where_entry(&where, first, c, c->value, mode);
    return where;
}

int statement_of(int kind)
{
    switch (kind) {
    case 3: case 7: return ST_INSERT;
    case 4: case 8: return ST_UPDATE;
    default: return ST_DELETE;
    }
}

} // namespace

int gen_insert_cursor(const TmTableViewRec *rec, const std::string &cursor)
{
    int mode = gen_regenerate_mode(rec, 3);
    long_names.clear();
    std::string text = "declare " + cursor + " cursor for insert into " + rec->table;
    const TmColumn *first = nullptr;
    std::string columns, values;
    for (const TmColumn *c = rec->insert_list; c; c = c->next) {
        if (c->flags & TM_COL_EXCLUDED)
            continue;
        if (!first)
            first = c;
        if (skipped(c, ST_INSERT, mode))
            continue;
        columns += (columns.empty() ? " (" : ", ") + c->column;
        values += (values.empty() ? "" : ", ") +
                  ((c->flags & TM_COL_FIELD) ? "::v_" + gen_bind_name(c->column) : tm_double_colons(c->value));
    }
    if (!columns.empty()) {
        text += columns + ") values (" + values + ")";
    } else if (mode != 0 && first) {
        text += " (" + first->column + ") values (NULL)";
    } else if (!first) {
        // "insert into T)" would reach the engine: a table view without an insertable column
        // cannot insert.
        std::string why = "No insertable column in tableview " + rec->name;
        sm_tm_command_msgset("gensql: gen_insert_cursor", DM_TM_INTERNAL, TM_EMSG, why.c_str());
        return DM_TM_INTERNAL;
    }
    return sm_tm_dbms(text.c_str());
}

int gen_update_cursor(const TmTableViewRec *rec, const std::string &cursor)
{
    int mode = gen_regenerate_mode(rec, 4);
    long_names.clear();
    std::string text = "declare " + cursor + " cursor for update " + rec->table + " set ";
    const TmColumn *first_set = nullptr;
    std::string sets;
    for (const TmColumn *c = rec->update_list; c; c = c->next) {
        if (c->flags & TM_COL_EXCLUDED)
            continue;
        if (!first_set)
            first_set = c;
        if (skipped(c, ST_UPDATE, mode))
            continue;
        sets += (sets.empty() ? "" : ", ") + c->column + " = " +
                ((c->flags & TM_COL_FIELD) ? "::s_" + gen_bind_name(c->column) : tm_double_colons(c->value));
    }
    if (sets.empty() && mode != 0 && first_set)
        sets = first_set->column + " = " + first_set->column;
    text += sets;
    bool first = true;
    std::string where = key_conditions(rec, &first, mode);
    if (rec->column_flags & 2)
        for (const TmColumn *c = rec->update_list; c; c = c->next)
            if (c->flags & (TM_COL_VERSION | TM_COL_UPD_WHERE))
                where_entry(&where, &first, c, c->widget, mode);
    if (rec->key_list || (rec->column_flags & 2))
        text += " where " + where;
    return sm_tm_dbms(text.c_str());
}

int gen_delete_cursor(const TmTableViewRec *rec, const std::string &cursor)
{
    int mode = gen_regenerate_mode(rec, 9);
    long_names.clear();
    std::string text = "declare " + cursor + " cursor for delete from " + rec->table;
    bool first = true;
    std::string where = key_conditions(rec, &first, mode);
    if (rec->column_flags & 4)
        for (const TmColumn *c = rec->delete_list; c; c = c->next)
            if (c->flags & (TM_COL_VERSION | TM_COL_DEL_WHERE))
                where_entry(&where, &first, c, c->widget, mode);
    if (rec->key_list || (rec->column_flags & 4))
        text += " where " + where;
    return sm_tm_dbms(text.c_str());
}

int gen_declare_change_cursor(const TmTableViewRec *rec, int statement, const std::string &cursor)
{
    int mode = gen_regenerate_mode(rec, statement == ST_INSERT ? 3 : statement == ST_UPDATE ? 4 : 9);
    // Under regeneration the cursor waits without statement until each row declares its own.
    if (mode != 0 && !executing)
        return sm_tm_dbms(("declare " + cursor + " cursor ").c_str());
    switch (statement) {
    case ST_INSERT: return gen_insert_cursor(rec, cursor);
    case ST_UPDATE: return gen_update_cursor(rec, cursor);
    default: return gen_delete_cursor(rec, cursor);
    }
}

namespace {

void where_value(std::string *values, const TmColumn *c, const std::string &widget, int mode,
                 const std::string &subscript)
{
    if ((c->flags & TM_COL_EXPRESSION) && &widget == &c->value)
        return;
    if (where_null(widget, mode))
        return;
    *values += (values->empty() ? "" : ", ") + std::string("w_") + gen_bind_name(c->column) + " = @bi(" + widget + ")" +
               subscript;
}

} // namespace

int dm_gen_execute(TmTableViewRec *rec, int occurrence, int kind, const std::string &cursor)
{
    if (kind < 5 || kind > 8) {
        sm_tm_msg_emsg("gensql: dm_gen_execute", DM_TM_INTERNAL);
        return -1;
    }
    int statement = statement_of(kind);
    int mode = gen_regenerate_mode(rec, kind);
    executing_occ = occurrence;
    if (mode != 0) {
        executing = true;
        int declared = gen_declare_change_cursor(rec, statement, cursor);
        executing = false;
        if (declared)
            return declared;
    }
    const TmColumn *list = kind == 7 ? rec->insert_list : kind == 8 ? rec->update_list : rec->key_list;
    if (!list)
        return 0;
    std::string subscript = "[" + std::to_string(occurrence) + "]";
    std::string values;
    if (kind == 7 || kind == 8) {
        int counted = 0;
        for (const TmColumn *c = list; c; c = c->next) {
            if (c->flags & (TM_COL_EXCLUDED | TM_COL_EXPRESSION))
                continue;
            counted++;
            if (skipped(c, statement, mode))
                continue;
            std::string value;
            if (!(c->flags & TM_COL_RELATION)) {
                int field = tm_field_number(c->value.c_str());
                SmWidget *w = field > 0 && sm_cur_screen ? screen_widget_of_field(sm_cur_screen, field) : nullptr;
                bool wrapped = w && w->first && attrs_wrapped(w->first->bits);
                value = c->value + (wrapped ? "" : subscript);
            } else if (kind == 7 && tm_current_mode() == TM_NEW_MODE) {
                value = c->value + (c->value_kind != 0 ? std::string("[1]") : subscript);
            } else {
                value = "@bi(" + c->value + ")" + subscript;
            }
            values += (values.empty() ? "" : ", ") + std::string(kind == 7 ? "v_" : "s_") + gen_bind_name(c->column) +
                      " = " + value;
        }
        if (mode != 0 && counted == 0)
            return 0;
    }
    if (kind != 7) {
        for (const TmColumn *c = rec->key_list; c; c = c->next)
            if (!(c->flags & TM_COL_EXPRESSION))
                where_value(&values, c, c->value, mode, subscript);
        if (kind == 8 && (rec->column_flags & 2))
            for (const TmColumn *c = rec->update_list; c; c = c->next)
                if (c->flags & (TM_COL_VERSION | TM_COL_UPD_WHERE))
                    where_value(&values, c, c->widget, mode, subscript);
        if (kind != 8 && (rec->column_flags & 4))
            for (const TmColumn *c = rec->delete_list; c; c = c->next)
                if (c->flags & (TM_COL_VERSION | TM_COL_DEL_WHERE))
                    where_value(&values, c, c->widget, mode, subscript);
    }
    std::string text = "with cursor " + cursor + " execute";
    if (!values.empty())
        text += " using " + values;
    return sm_tm_dbms(text.c_str());
}

int tm_exec_change_sql(TmTableViewRec *rec, int kind, const std::string &cursor)
{
    try {
        if (kind == 3 || kind == 4 || kind == 9 || kind == 10)
            return gen_declare_change_cursor(rec, statement_of(kind), cursor);
        int occurrence = 0;
        sm_tm_curinfo_get(TM_OCC, nullptr, &occurrence);
        return dm_gen_execute(rec, occurrence, kind, cursor);
    } catch (const std::bad_alloc &) {
        // A statement cut short by want of memory is not run.
        executing = false;
        return SM_MALLOC;
    }
}

bool tm_empty_is_null() { return switches.empty_is_null != 0; }

extern "C" {

static int flip(int *slot, int value)
{
    int previous = *slot;
    *slot = value != 0;
    return previous;
}

int dm_set_regenerate_sql(int on) { return flip(&switches.regenerate, on); }
int dm_set_selective_insert(int on) { return flip(&switches.selective_insert, on); }
int dm_set_selective_update(int on) { return flip(&switches.selective_update, on); }
int dm_set_empty_is_null(int on) { return flip(&switches.empty_is_null, on); }

int sm_tm_set_max_bind_name_len(int length)
{
    int previous = switches.max_name;
    if (length >= 0)
        switches.max_name = length;
    return previous;
}

} // extern "C"

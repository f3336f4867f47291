// Building a table view's lists from its properties: the select list of the columns it fetches,
// the insert and update lists with their excluded, version and where columns, the delete-where
// list and the key list, the relation columns of its link first in the insert list.
#include "tm/lists/tm_lists.h"

#include <cstdio>
#include <cstring>

#include "manager/windows/window_stack.h"
#include "screen/field/field_inquire.h"
#include "screen/field/field_ref.h"
#include "screen/objects/obj_model.h"
#include "tm/props/tm_props.h"
#include "vnt/sm_field.h"

namespace {

const char *kBuild = "mkitso: rd_nonselect_info";

// True for a property with any value at all, even one that says no. The conflict checks use this,
// while set decides whether the property takes effect.
bool present(SmWidget *w, int code) { return tm_widget_tag(w, code, 0) != nullptr; }
bool set(SmWidget *w, int code) { return tm_yes(tm_widget_tag(w, code, 0)); }

// Gives null when memory runs out. The fields not passed in keep the defaults of TmColumn, and the
// caller sets the relation fields itself.
TmColumn *entry(const std::string &column, int flags, const std::string &value, const std::string &widget,
                int type_class)
{
    auto *c = new (std::nothrow) TmColumn;
    if (!c)
        return nullptr;
    c->column = column;
    c->flags = flags;
    c->value = value;
    c->widget = widget;
    c->type_class = type_class;
    return c;
}

void append(TmColumn *&list, TmColumn *c)
{
    // Walking a pointer to the link, rather than to the entry, makes the empty list an ordinary
    // case. Appending keeps the order of the members.
    TmColumn **tail = &list;
    while (*tail)
        tail = &(*tail)->next;
    *tail = c;
}

// "'In Update Where', 'Version Column'": the names of the properties present, in order.
std::string named(std::initializer_list<std::pair<bool, const char *>> properties)
{
    std::string out;
    for (const auto &[on, name] : properties)
        if (on)
            out += (out.empty() ? "" : ", ") + std::string(name);
    return out;
}

// Reports a property conflict by proposing a status and a message text through the transaction
// manager, where the other errors of the build call sm_tm_command_msgset. The -1 goes back through
// fail, so bi_state is restored as well.
int refuse(const std::string &text)
{
    sm_tm_iset(TM_PROPOSE_STATUS, -1);
    sm_tm_pset(TM_PROPOSE_MSG_TEXT, text.c_str());
    return -1;
}

// Owns the lists while they are being built, so that every early return frees them. On success the
// pointers are moved to the record and cleared here; otherwise the destructor would free what the
// record holds.
struct Lists {
    TmColumn *select = nullptr, *insert = nullptr, *update = nullptr, *del = nullptr, *key = nullptr;
    ~Lists()
    {
        for (TmColumn **list : {&select, &insert, &update, &del, &key})
            tm_column_list_free(*list);
    }
};

// Shared by both version functions: each successful call overwrites the text of the one before.
// The callers in this file copy it into a string at once.
char vcv_buffer[80];

// Writes the starting value of a version column or the expression that raises it. For an integer
// column ver these are "1" and "ver + 1"; for a floating-point one, "1.0" and "ver + 1.0". The
// result is 0 or an error code, and text is left untouched on an error.
int version_value(char **text, const char *widget_name, bool incremental)
{
    int field = tm_field_number(widget_name);
    SmWidget *widget = field > 0 && sm_cur_screen ? screen_widget_of_field(sm_cur_screen, field) : nullptr;
    if (!widget)
        return DM_TM_ERR_VC_FIELD;
    int type_class = tm_type_class(widget);
    // Only numeric fields can be counted up, so class 256 is refused.
    if (type_class != 3 && type_class != 8)
        return DM_TM_ERR_VC_TYPE;
    const char *column = tm_widget_tag(widget, DM_COLUMN, 0);
    const char *one = type_class == 3 ? "1" : "1.0";
    if (incremental)
        std::snprintf(vcv_buffer, sizeof vcv_buffer, "%.40s + %s", column ? column : "", one);
    else
        std::snprintf(vcv_buffer, sizeof vcv_buffer, "%s", one);
    if (text)
        *text = vcv_buffer;
    return 0;
}

} // namespace

// Only an upper-case "Y" makes a table view updatable; "y" leaves it view only.
bool tm_view_updatable(SmTableView *view)
{
    const char *text = tm_view_tag(view, DM_UPDATABLE, 0);
    return text && text[0] == 'Y';
}

// A missing widget, or a field that cannot be read, counts as class 256 rather than as an error.
// Version columns then refuse it, while ordinary columns carry on with it.
int tm_type_class(SmWidget *widget)
{
    if (!widget)
        return 256;
    FieldRef ref;
    fref_init(&ref);
    if (!fref_make_on_screen(&ref, widget->head.owner, nullptr, widget_first_field(widget), 0, 1, FREF_READ))
        return 256;
    // Only the low five bits select the class; higher bits of the format are ignored.
    int format = fref_number_format(&ref, nullptr, nullptr) & 0x1f;
    // Occurrence 1 scrolled out of view is read into a buffer of the reference's own.
    fref_release(&ref, 0);
    switch (format) {
    case 3: case 4: case 5: case 6: case 12: return 3;
    case 7: case 8: case 9: case 10: case 17: return 8;
    default: return 256;
    }
}

// Collects everything in local lists and hands them to the record only at the end, so a failure
// leaves the record's lists as they were. The updatable flag is the exception, being set at the
// start. The select list must be complete before the keys are resolved, and the keys before the
// link's relations are added.
int rd_nonselect_info(const char *view_name, TmTableViewRec *rec, SmWidget *link)
{
    SmTableView *view = tm_find_view_object(view_name);
    // bi_state is set to 2 only for the duration of the build when the view is not updatable. Each
    // way out must restore this value: errors through fail, success in the last lines.
    int remembered = rec->bi_state;
    bool updatable = tm_view_updatable(view);
    rec->updatable = updatable ? 1 : 0;
    if (!updatable)
        rec->bi_state = 2;
    // True also for an updatable view whose record already came in with bi_state 2. Such a record
    // skips the property checks and may have missing keys.
    bool view_only = rec->bi_state == 2;
    auto fail = [&](int code) {
        rec->bi_state = remembered;
        return code;
    };
    const char *table = tm_view_tag(view, DM_TBLNAME, 0);
    if (!table) {
        std::string text = "Table name not specified for tableview " + std::string(view_name);
        sm_tm_command_msgset(kBuild, DM_TM_ERR_TBLNAME, TM_EMSG, text.c_str());
        return fail(DM_TM_ERR_TBLNAME);
    }
    Lists lists;
    int column_flags = 0;
    for (SmWidget *w = tm_first_member(view); w; w = tm_next_member(w)) {
        std::string name = tm_widget_name(w);
        const char *column_tag = tm_widget_tag(w, DM_COLUMN, 0);
        if (!column_tag)
            continue;
        std::string column = column_tag;
        int type_class = tm_type_class(w);
        if (set(w, DM_INSELECT))
            append(lists.select, entry(column, TM_COL_FIELD, name, name, type_class));
        int flags = 0;
        if (!view_only) {
            bool u = present(w, DM_INUPDWHERE), d = present(w, DM_INDELWHERE), vc = present(w, DM_VERCOL);
            bool key = false;
            // The primary key is a property with several values, read by index until null. A
            // column matching any of them is a key column.
            for (int n = 0; const char *k = tm_view_tag(view, DM_PKEY, n); n++)
                key = key || column == k;
            // Presence is enough for the refusal: a key widget whose 'In Update Where' is set to
            // no is refused as well.
            if (key && (u || d || vc))
                return fail(refuse("Primary key widget '" + name + "' must not set the properties " +
                                   named({{u, "'In Update Where'"}, {d, "'In Delete Where'"},
                                          {vc, "'Version Column'"}})));
            // A version column gets its values from the version functions, so expressions or where
            // settings of its own would contradict them. A version property that is present but
            // says no falls to the other branch.
            if (set(w, DM_VERCOL)) {
                bool ie = present(w, DM_INSEXPRESSION), ue = present(w, DM_UPDEXPRESSION);
                if (ie || ue || u || d)
                    return fail(refuse("Version Column setting on widget '" + name +
                                       "' is incompatible with the properties " +
                                       named({{ie, "'Use In Insert->Expression'"}, {ue, "'Use In Update->Expression'"},
                                              {u, "'In Update Where'"}, {d, "'In Delete Where'"}})));
                flags = TM_COL_VERSION;
            } else {
                // These flags stay 0 for a view-only record, so such a record gets no delete-where
                // entries, and its column_flags end as 0.
                flags = (set(w, DM_INUPDWHERE) ? TM_COL_UPD_WHERE : 0) | (set(w, DM_INDELWHERE) ? TM_COL_DEL_WHERE : 0);
            }
        }
        // The insert entry.
        std::string value = name;
        int kind = TM_COL_FIELD;
        char *version = nullptr;
        if (flags & TM_COL_VERSION) {
            if (int code = dm_vcv_initial(&version, name.c_str()))
                return fail(code);
            // Copied now, because the call for the update entry writes to the same buffer.
            value = version;
            kind = TM_COL_EXPRESSION;
        } else if (const char *expression = tm_widget_tag(w, DM_INSEXPRESSION, 0)) {
            value = expression;
            kind = TM_COL_EXPRESSION;
        }
        // column_flags tells which lists hold version or where columns: 1 insert, 2 update, 4
        // delete-where. A version column sets all three, giving 7; a column that is only in the
        // update where gives 3.
        if (flags)
            column_flags |= 1;
        // Every member with a column gets an insert entry. One that is not to be inserted is
        // marked excluded instead of being left out, and the key step below relies on finding it
        // here.
        append(lists.insert, entry(column, kind | flags | (set(w, DM_ININSERT) ? 0 : TM_COL_EXCLUDED), value, name,
                                   type_class));
        // The update entry.
        if (set(w, DM_INUPDATE) || (flags & (TM_COL_VERSION | TM_COL_UPD_WHERE))) {
            // The insert step may have replaced value and kind with an expression, so both start
            // again from the widget.
            value = name;
            kind = TM_COL_FIELD;
            if (flags & TM_COL_VERSION) {
                if (int code = dm_vcv_incremental(&version, name.c_str()))
                    return fail(code);
                value = version;
                kind = TM_COL_EXPRESSION;
            } else if (const char *expression = tm_widget_tag(w, DM_UPDEXPRESSION, 0)) {
                value = expression;
                kind = TM_COL_EXPRESSION;
            }
            if (flags)
                column_flags |= 2;
            append(lists.update, entry(column, kind | flags | (set(w, DM_INUPDATE) ? 0 : TM_COL_EXCLUDED), value,
                                       name, type_class));
        }
        // The delete-where entry.
        if (flags & (TM_COL_VERSION | TM_COL_DEL_WHERE)) {
            append(lists.del, entry(column, flags + TM_COL_EXPRESSION, "", name, type_class));
            column_flags |= 4;
        }
    }
    // The key list.
    int keys = 0;
    // keys counts the key properties of the view, including those a view-only record skips, not
    // the entries made. Zero therefore means that no primary key is specified.
    for (int n = 0; const char *k = tm_view_tag(view, DM_PKEY, n); n++, keys++) {
        std::string key = k;
        TmColumn *made = nullptr;
        // A fetched key takes its value from the selected widget. Any other key must come through
        // a join relation of the link, even when an unselected member has the column.
        if (TmColumn *selected = tm_column_find(0, key, lists.select)) {
            made = entry(key, TM_COL_FIELD, selected->value, selected->value, selected->type_class);
        } else {
            TmTableViewRec *source_view = nullptr;
            std::string captured;
            bool found = false;
            std::string source = link ? tm_resolve_relation_column(key, link, &source_view, &captured, &found) : "";
            if (!found) {
                if (view_only)
                    continue;
                std::string text = "Tableview " + std::string(view_name) +
                                   " is updatable but its primary key is incomplete. A field is required for the "
                                   "primary key column " + key + ".";
                sm_tm_command_msgset(kBuild, DM_TM_ERR_COL_NOT_FOUND, TM_EMSG, text.c_str());
                return fail(DM_TM_ERR_COL_NOT_FOUND);
            }
            made = entry(key, TM_COL_FIELD | TM_COL_RELATION, source, source, 256);
            if (!made)
                return fail(DM_TM_ERR_MALLOC);
            made->source = source_view;
            if (source_view) {
                // The value kind is 0 when the source view has the same server view as this
                // record, 1 when it has another, and 2 below for a source outside the
                // transaction's views.
                made->value_kind = source_view->server_view == rec->server_view ? 0 : 1;
                made->captured = !captured.empty() ? captured : tm_field_text(source, source_view->current_occurrence);
            } else {
                // Without a source view the source text itself serves as an expression, so the
                // field flag and the widget name are dropped.
                made->flags = TM_COL_EXPRESSION | TM_COL_RELATION;
                made->value_kind = 2;
                made->captured = source;
                made->widget.clear();
            }
        }
        if (!made)
            return fail(DM_TM_ERR_MALLOC);
        append(lists.key, made);
        // Selected keys are already in the insert list, so this adds keys that come from the link
        // and have no member. Each goes to the front: k1 and then k2 end up as k2, k1.
        if (!tm_column_find(0, key, lists.insert)) {
            TmColumn *insert = entry(key, made->flags, made->value, "", made->type_class);
            if (!insert)
                return fail(DM_TM_ERR_MALLOC);
            insert->has_widget = false;
            if (made->flags & TM_COL_RELATION)
                insert->value_kind = made->value_kind;
            insert->next = lists.insert;
            lists.insert = insert;
        }
    }
    if (keys == 0 && !view_only) {
        const char *code_text = tm_error_text(DM_TM_ERR_PRIMARY_KEY);
        std::string text = std::string(code_text ? code_text : "") + " " + view_name;
        sm_tm_command_msgset(kBuild, DM_TM_ERR_PRIMARY_KEY, TM_EMSG, text.c_str());
        return fail(DM_TM_ERR_PRIMARY_KEY);
    }
    // Runs after the key list is complete, so that key columns are not added a second time. The
    // relations are read from the record's own link, whereas the keys above were resolved through
    // the link parameter.
    if (rec->link) {
        int code = 0;
        TmColumn *relations = get_relation_cols(rec, lists.select, lists.key, &code, view_only);
        if (code)
            return fail(code);
        // Their order kept, at the head of the insert list.
        if (relations) {
            // The last relation is tied to the old head, which gives the final order: relation
            // columns, keys supplied by the link, then the members.
            TmColumn *last = relations;
            while (last->next)
                last = last->next;
            last->next = lists.insert;
            lists.insert = relations;
        }
    }
    // Nothing can fail from here on. The old list pointers are overwritten without being freed,
    // which is why the record's lists must be empty on entry.
    rec->view = view;
    rec->has_table = true;
    rec->table = table;
    rec->select_list = lists.select;
    rec->insert_list = lists.insert;
    rec->update_list = lists.update;
    rec->delete_list = lists.del;
    rec->key_list = lists.key;
    lists.select = lists.insert = lists.update = lists.del = lists.key = nullptr;
    rec->column_flags = column_flags;
    rec->bi_state = remembered;
    return 0;
}

std::string tm_lists_dump(const TmTableViewRec *rec)
{
    std::string out = "table " + rec->table + " updatable " + std::to_string(rec->updatable) + " flags " +
                      std::to_string(rec->column_flags) + "\n";
    const std::pair<const char *, TmColumn *> lists[] = {{"select", rec->select_list}, {"insert", rec->insert_list},
                                                         {"update", rec->update_list}, {"delete", rec->delete_list},
                                                         {"key", rec->key_list}};
    for (const auto &[name, list] : lists)
        for (const TmColumn *c = list; c; c = c->next) {
            char flags[8];
            std::snprintf(flags, sizeof flags, "0x%02x", c->flags);
            out += std::string(name) + " " + c->column + " " + flags + " value=" + c->value + " widget=" + c->widget;
            // The kind and captured text are printed only for relation entries, the ones for which
            // the build sets them.
            if (c->flags & TM_COL_RELATION)
                out += " kind=" + std::to_string(c->value_kind) + " captured=" + c->captured;
            out += " class=" + std::to_string(c->type_class) + "\n";
        }
    return out;
}

extern "C" {

int dm_vcv_initial(char **text, const char *widget) { return version_value(text, widget, false); }
int dm_vcv_incremental(char **text, const char *widget) { return version_value(text, widget, true); }

} // extern "C"

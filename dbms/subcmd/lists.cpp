// The lists a cursor's delivery consults: TYPE (engine types of result columns), ALIAS and
// SELECT_ALIASES (result columns to targets), FORMAT (number formats), COLUMN_NAMES (where the
// column names go after an execution) and DESCRIBE (a description the script supplies). Each
// handler builds its new list apart and replaces the cursor's only when the whole text was
// good: on any error the cursor is left without that list.
#include <cstdlib>
#include <cstring>

#include "dbms/engine/dm_engine_internal.h"
#include "dbms/statement/dm_statement_internal.h"
#include "dbms/subcmd/dm_subcmd.h"
#include "screen/field/field_ref.h"
#include "screen/field/field_text.h"
#include "screen/field/field_wrap.h"
#include "vnt/sm_ksl.h"

namespace {

using namespace dm_words;

// In DBI4-compatible mode ALIAS and SELECT_ALIASES write this one list for the whole process, so
// it is not tied to the life of a cursor.
std::vector<DmAliasEntry> shared_aliases;

// Finds the delivery record of the current cursor. *status tells the two null results apart:
// DM_NO_CURSOR without a current engine or cursor, SM_MALLOC when dm_delivery yields nothing. A
// zero status therefore guarantees a usable record, and the callers test only the status.
DmDelivery *current_delivery(int *status)
{
    DmEngine *e = dm_current_engine();
    DmCursor *cursor = e ? e->cur_cursor : nullptr;
    *status = 0;
    if (!cursor) {
        *status = DM_NO_CURSOR;
        return nullptr;
    }
    DmDelivery *d = dm_delivery(cursor);
    if (!d)
        *status = SM_MALLOC;
    return d;
}

// One item of an ALIAS element: a quoted text (at most 80 characters) or a name as written.
bool alias_item(const char **cursor, std::string *out)
{
    const char *p = skip(*cursor);
    if (*p == '\'' || *p == '"' || *p == '`') {
        if (!quoted(&p, out) || out->size() > 80)
            return false;
    } else {
        *out = word(&p);
        if (out->empty())
            return false;
    }
    *cursor = p;
    return true;
}

// Each element between commas holds up to two items. One item is tied to a column by position and
// stored with its number and an empty name; two items are tied by name and stored with number 0.
// The text "a, -, id key" gives {1, "", "a"} and {0, "id", "key"}.
int parse_alias_list(const char *rest, std::vector<DmAliasEntry> *out)
{
    out->clear();
    const char *p = skip(rest);
    if (!*p)
        return 0;
    // The number counts elements rather than stored entries, so a "-" or an empty element still
    // uses up a column: "a,,b" yields entries for columns 1 and 3.
    for (int number = 1;; number++) {
        p = skip(p);
        std::vector<std::string> items;
        while (*p && *p != ',') {
            std::string item;
            // Two items already collected means this one is a third, which no element may have.
            if (!alias_item(&p, &item) || items.size() == 2)
                return DM_BAD_ARGS;
            items.push_back(item);
            p = skip(p);
        }
        if (items.size() == 1 && items[0] != "-")
            out->push_back({number, "", items[0]});
        else if (items.size() == 2)
            out->push_back({0, items[0], items[1]});
        if (*p != ',')
            break;
        p++;
    }
    return 0;
}

int alias_statement(int code, const char *rest)
{
    std::vector<DmAliasEntry> list;
    int status = 0;
    // FORMAT stays with the cursor in either mode. The shared list needs no cursor, so ALIAS in
    // DBI4-compatible mode works without a current one.
    bool shared = code != KW_FORMAT && dm_dbi4_mode();
    DmDelivery *d = shared ? nullptr : current_delivery(&status);
    if (status)
        return status;
    // When the list is shared d is null, so that case has to be decided before d is touched.
    std::vector<DmAliasEntry> &target = shared ? shared_aliases : (code == KW_FORMAT ? d->formats
                                                                                     : d->aliases);
    target.clear();
    if (int bad = parse_alias_list(rest, &list))
        return bad;
    target = std::move(list);
    return 0;
}

// Reads pairs of column and type, with commas counting as blanks, and lets the engine translate
// each type text through DM_REQ_TYPE. A column without a type is DM_BAD_ARGS.
int type_statement(const char *rest)
{
    int status = 0;
    DmDelivery *d = current_delivery(&status);
    if (status)
        return status;
    std::vector<DmTypeEntry> list;
    DmEngine *e = dm_current_engine();
    const char *p = skip(rest, true);
    while (*p) {
        DmTypeEntry entry;
        entry.column = word(&p);
        if (entry.column.size() > 31)
            entry.column.resize(31);
        p = skip(p, true);
        if (!*p)
            return DM_BAD_ARGS;
        if (*p == '\'' || *p == '"' || *p == '`') {
            if (!quoted(&p, &entry.text))
                return DM_BAD_ARGS;
        } else {
            entry.text = word(&p);
        }
        if (entry.text.size() > 80)
            entry.text.resize(80);
        // The engine gets a writable copy, because the text is read back from this buffer after
        // the call and may have been changed there.
        char buffer[256];
        std::snprintf(buffer, sizeof buffer, "%s", entry.text.c_str());
        e->req_arg = buffer;
        e->req_length = 0;
        int answer = dm_callsup(DM_REQ_TYPE);
        // The buffer lives only for this pass of the loop, so the engine must not keep a pointer
        // to it.
        e->req_arg = nullptr;
        if (answer)
            return answer;
        // req_length carries the answer here: it was set to 0 before the call and now holds the
        // type code.
        entry.code = e->req_length;
        entry.text = buffer;
        list.push_back(entry);
        p = skip(p, true);
    }
    // The old types are replaced only at this point, so an error in an earlier pair leaves them in
    // force.
    d->types = std::move(list);
    return 0;
}

// An empty text just clears the targets. Otherwise position matters: the n-th name receives the
// n-th column name, and an empty element, as in "a,,b", is kept as an empty name so that b still
// gets the third column.
int column_names_statement(const char *rest)
{
    int status = 0;
    DmDelivery *d = current_delivery(&status);
    if (status)
        return status;
    d->column_names.clear();
    std::vector<std::string> list;
    const char *p = skip(rest);
    if (!*p)
        return 0;
    for (;;) {
        p = skip(p);
        std::string name;
        if (*p == '\'' || *p == '"' || *p == '`') {
            if (!quoted(&p, &name))
                return DM_BAD_ARGS;
        } else {
            name = word(&p);
            // Only unquoted names are held to 31 characters.
            if (name.size() > 31)
                return DM_BAD_ARGS;
        }
        p = skip(p);
        if (*p && *p != ',')
            return DM_BAD_ARGS;
        list.push_back(name);
        if (!*p)
            break;
        p++;
    }
    d->column_names = std::move(list);
    return 0;
}

// Entries have the form "name type [length]", separated by commas, as in "id int, title char 40".
// A comma after the last entry is accepted, while an empty entry between two commas is refused.
int describe_statement(const char *rest)
{
    int status = 0;
    DmDelivery *d = current_delivery(&status);
    if (status)
        return status;
    d->describe.clear();
    std::vector<DmDescribeEntry> list;
    const char *p = skip(rest);
    while (*p) {
        DmDescribeEntry entry;
        entry.name = word(&p);
        p = skip(p);
        // A comma may only follow the length; an entry needs its type.
        if (*p == ',' || !*p || entry.name.size() > 255)
            return DM_BAD_ARGS;
        entry.type = word(&p);
        p = skip(p);
        if (*p == ',' || entry.type.size() > 255)
            return DM_BAD_ARGS;
        if (*p) {
            std::string length = word(&p);
            int value = 0;
            // A length is either positive or exactly -1; 0 and other negative numbers are refused.
            if (!dm_read_whole_int(length, &value) || (value < 1 && value != -1))
                return DM_BAD_ARGS;
            entry.length = value;
        }
        list.push_back(entry);
        p = skip(p);
        if (*p == ',')
            p = skip(p + 1);
        else if (*p)
            return DM_BAD_ARGS;
    }
    d->describe = std::move(list);
    return 0;
}

} // namespace

const std::vector<DmAliasEntry> &dm_alias_list(DmCursor *cursor)
{
    // Static because the function returns a reference, which must stay valid after the call for a
    // cursor without a delivery record.
    static const std::vector<DmAliasEntry> none;
    if (dm_dbi4_mode())
        return shared_aliases;
    auto *d = cursor ? static_cast<DmDelivery *>(cursor->delivery) : nullptr;
    return d ? d->aliases : none;
}

void dm_subcmd_forget() { shared_aliases.clear(); }

// Walks the targets and the result columns side by side. Targets beyond the last column receive an
// empty text, so no name from an earlier execution remains in them; columns beyond the last target
// are ignored.
void dm_write_column_names(DmCursor *cursor)
{
    auto *d = static_cast<DmDelivery *>(cursor->delivery);
    if (!d)
        return;
    const DmColumn *c = cursor->columns;
    for (const std::string &name : d->column_names) {
        const char *text = c ? c->name : "";
        // The column advances before the checks below, so a skipped target still uses up its
        // column.
        if (c)
            c = c->next;
        if (name.empty())
            continue;
        FieldRef *ref = nullptr;
        // A target that cannot be resolved is passed over and the rest are still written.
        if (dm_target_ref(name, &ref) != 0)
            continue;
        if (fref_is_element(ref) && attrs_wrapped(ref->attrs))
            fref_ww_put(ref, text);
        else
            fref_put_text(ref, text);
        // dm_target_ref allocated the reference and handed it over, so it is released and deleted
        // here on each pass.
        fref_release(ref, 0);
        delete ref;
    }
}

int dm_list_statement(int code, const char *rest)
{
    switch (code) {
    case KW_ALIAS: case KW_SELECT_ALIASES: case KW_FORMAT: return alias_statement(code, rest);
    case KW_TYPE: return type_statement(rest);
    case KW_COLUMN_NAMES: return column_names_statement(rest);
    case KW_DESCRIBE: return describe_statement(rest);
    default: return DM_BAD_CMD;
    }
}

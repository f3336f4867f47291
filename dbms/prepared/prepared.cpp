// DECLARE CURSOR and EXECUTE. A cursor declared again under its name is reset first (the
// engine lets go of its statement), so one statement at a time is held per cursor. A text
// that calls a remote procedure ("RPC ...") reaches the engine exactly as written.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbms/engine/dm_engine_internal.h"
#include "dbms/fetch/dm_fetch.h"
#include "dbms/outerjoin/dm_outer_join.h"
#include "dbms/prepared/dm_prepared.h"
#include "screen/field/field_array.h"
#include "screen/field/field_ref.h"
#include "screen/field/field_text.h"
#include "vnt/sm_messages.h"

namespace {

DmRowDelivery row_delivery = dm_deliver_result;

bool is_default_name(const char *name) { return !*name || std::strcmp(name, "default_cursor") == 0; }

std::string first_word(const char *text)
{
    const char *p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
        p++;
    std::string word;
    while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_')
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(*p++)));
    return word;
}

// The engine's statement-kind word the text begins with (a whole word, any case), or null.
const DmStatementWord *statement_word(const DmEngine *e, const char *text)
{
    if (e->stmt_word_count <= 0 || !e->stmt_words)
        return nullptr;
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r')
        text++;
    for (int i = 0; i < e->stmt_word_count; i++) {
        const char *word = e->stmt_words[i].word;
        size_t n = word ? std::strlen(word) : 0;
        if (n == 0)
            continue;
        size_t k = 0;
        while (k < n && text[k] &&
               std::toupper(static_cast<unsigned char>(text[k])) ==
                   std::toupper(static_cast<unsigned char>(word[k])))
            k++;
        unsigned char after = static_cast<unsigned char>(text[n]);
        if (k == n && !std::isalnum(after) && after != '_')
            return &e->stmt_words[i];
    }
    return nullptr;
}

// Drops the first word and the blanks after it from a working text.
void drop_first_word(std::string *text, size_t length)
{
    size_t start = text->find_first_not_of(" \t\n\r");
    if (start == std::string::npos)
        return;
    size_t end = text->find_first_not_of(" \t\n\r", start + length);
    text->erase(start, (end == std::string::npos ? text->size() : end) - start);
}

// The cursor of a declaration: an existing one of that name (reset), else a new one.
int cursor_for(DmEngine *e, const char *name, DmCursor **out)
{
    DmConnection *conn = e->cur_conn;
    DmCursor *c = is_default_name(name) ? conn->default_cursor : dm_cursor_find(name);
    if (c) {
        if (c->conn != conn)
            return DM_BAD_ARGS;
        e->cur_cursor = c;
        *out = c;
        return dm_reset_cursor();
    }
    int status = is_default_name(name) ? dm_new_default_cursor() : dm_new_named_cursor(name);
    if (status == 0)
        *out = e->cur_cursor;
    return status;
}

// Writes the values of one return value into the field or variable of its name, from
// occurrence 1.
void write_return_value(DmEngine *e, const std::string &name, bool null_value, bool clear_first)
{
    FieldRef ref;
    fref_init(&ref);
    if (!fref_make(&ref, name.c_str(), 0, 0, 1, FREF_WRITE))
        return;
    if (clear_first)
        fref_clear(&ref, 0);
    int rows = e->row_count > 0 ? static_cast<int>(e->row_count) : 1;
    int width = e->req_width > 0 ? e->req_width : 0;
    const char *values = static_cast<const char *>(e->req_arg);
    const int *indicators = static_cast<const int *>(e->req_indicator);
    for (int k = 0; k < rows; k++) {
        if (k > 0 && !fref_set_occ(&ref, k + 1, FREF_WRITE))
            break;
        std::string text;
        bool null_here = null_value || (indicators && indicators[k] < 0);
        if (!null_here && values) {
            const char *value = values + static_cast<size_t>(k) * static_cast<size_t>(width);
            text.assign(value, width > 0 ? strnlen(value, static_cast<size_t>(width)) : std::strlen(value));
        }
        fref_put_text(&ref, text.c_str());
    }
    fref_release(&ref, 0);
}

// Return values (requests 49 and 48): each written into its target from occurrence 1.
int collect_return_values(DmEngine *e, DmCursor *c)
{
    e->req_index = 0;
    if (int status = dm_callsup(DM_REQ_RETURN_COUNT))
        return status;
    int count = e->req_index;
    bool clear_first = (c->flags & DM_CURSOR_OUT_BINDS) != 0;
    for (int i = 1; i <= count; i++) {
        char *buffer = dm_statement_buffer();
        buffer[0] = '\0';
        e->req_index = i;
        e->req_length = 31;
        e->req_text = buffer;
        e->row_count = 1;
        e->req_indicator = nullptr;
        e->req_arg = nullptr;
        if (int status = dm_callsup(DM_REQ_DESCRIBE_RETURN))
            return status;
        if (e->req_length <= 0)
            break;
        std::string name(e->req_text ? e->req_text : "", static_cast<size_t>(e->req_length));
        name.resize(strnlen(name.c_str(), name.size()));
        // A value the engine gives neither an indicator nor a column is NULL.
        bool null_value = !e->req_indicator && e->req_index == 0;
        write_return_value(e, name, null_value, clear_first);
    }
    e->req_indicator = nullptr;
    e->req_arg = nullptr;
    return 0;
}

} // namespace

int dm_deliver_return_values(DmCursor *cursor)
{
    DmEngine *e = dm_current_engine();
    return e && cursor ? collect_return_values(e, cursor) : 0;
}

void dm_set_row_delivery(DmRowDelivery delivery) { row_delivery = delivery; }

int dm_declare_cursor(const char *name, const char *text)
{
    DmEngine *e = dm_current_engine();
    if (!e)
        return DM_NODATABASE;
    if (!e->cur_conn)
        return DM_NOCONNECTION;
    DmCursor *c = nullptr;
    if (int status = cursor_for(e, name ? name : "", &c))
        return status;
    e->cur_cursor = c;
    // DECLARE CURSOR without FOR names the cursor only; a statement comes with a later one.
    while (text && (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r'))
        text++;
    if (!text || !*text)
        return 0;
    // Outer-join clauses become the engine's syntax before the bind variables are found, so
    // that their positions are those of the text the engine gets; a remote procedure call
    // goes as declared.
    char *copy = static_cast<char *>(std::malloc(std::strlen(text) + 1));
    if (!copy)
        return SM_MALLOC;
    std::strcpy(copy, text);
    std::free(c->sql_text);
    c->sql_text = copy;
    std::string word = first_word(text);
    std::string rewritten = text;
    if (word != "RPC")
        if (int joined = dm_rewrite_outer_joins(e, e->cur_conn, &rewritten))
            return joined;
    int status = dm_scan_binds(rewritten.data());
    if (status != 0)
        return status;
    for (DmBindVar *b = c->binds; b; b = b->next)
        if (b->type & DM_BIND_OUTPUT)
            c->flags |= DM_CURSOR_OUT_BINDS;
    // A statement-kind word of the engine leaves the text; the statement is then classed by the
    // word after it, and the kind word's flags are added last so that a class cannot clear them.
    int kind_flags = 0;
    size_t kind_length = 0;
    if (const DmStatementWord *kind = statement_word(e, text)) {
        size_t length = kind_length = std::strlen(kind->word);
        kind_flags = kind->flags;
        if (const DmStatementWord *again = statement_word(e, rewritten.c_str()); again == kind)
            drop_first_word(&rewritten, length);
        const char *after = text;
        while (*after == ' ' || *after == '\t' || *after == '\n' || *after == '\r')
            after++;
        word = first_word(after + length);
    }
    c->flags &= ~(DM_CURSOR_RESULT_SET | DM_CURSOR_RPC);
    if (word == "RPC") {
        c->flags |= DM_CURSOR_RPC;
        rewritten = text;
        if (kind_length)
            drop_first_word(&rewritten, kind_length);
    } else if (word == "SELECT") {
        c->flags |= DM_CURSOR_RESULT_SET;
    }
    c->flags |= kind_flags;
    e->req_index = c->number;
    e->req_arg = rewritten.data();
    status = dm_callsup(DM_REQ_DECLARE_CURSOR);
    e->req_arg = nullptr;
    if (status != 0) {
        c->flags &= ~DM_CURSOR_HELD; // declared, not prepared
        return status;
    }
    c->flags |= DM_CURSOR_HELD;
    c->flags &= ~DM_CURSOR_DELIVERED;
    DmConnection *conn = c->conn;
    if (conn->buffer_default > 0 && c->buffer_rows == 0) {
        char rows[16];
        std::snprintf(rows, sizeof rows, "%d", conn->buffer_default);
        e->req_arg = rows;
        if (dm_callsup(DM_REQ_SET_BUFFER) == 0)
            c->buffer_rows = conn->buffer_default;
        e->req_arg = nullptr;
    }
    return 0;
}

int dm_execute_cursor(const char *values)
{
    DmEngine *e = dm_current_engine();
    DmCursor *c = e ? e->cur_cursor : nullptr;
    if (!c)
        return DM_NO_CURSOR;
    c->flags &= ~DM_CURSOR_NO_MORE_ROWS;
    if (int status = dm_bind_using(values))
        return status;
    int last = 0;
    bool autocommit = false;
    for (;;) {
        // The engine marks more results afresh each time, so an engine that never clears
        // the mark cannot keep the loop going.
        c->flags &= ~DM_CURSOR_MORE_RESULTS;
        int status = dm_callsup(DM_REQ_EXECUTE);
        if (status == DM_END_OF_PROC) {
            last = (c->flags & DM_CURSOR_NO_MORE_ROWS) ? DM_NO_MORE_ROWS : DM_END_OF_PROC;
            break;
        }
        if (status != 0)
            return status;
        last = 0;
        if (c->flags & DM_CURSOR_RESULT_SET) {
            int fetched = row_delivery ? row_delivery(c) : 0;
            c->flags |= DM_CURSOR_DELIVERED;
            if (fetched != 0 && fetched != DM_NO_MORE_ROWS)
                return fetched;
            if (c->exec_mode != DM_EXEC_ALL && fetched == 0) {
                if (int rv = collect_return_values(e, c))
                    return rv;
                return fetched;
            }
            last = fetched;
        }
        if (int rv = collect_return_values(e, c))
            return rv;
        autocommit = e->autocommit != 0;
        if (c->exec_mode == DM_EXEC_SINGLE_STEP)
            return last;
        if (!(c->flags & DM_CURSOR_MORE_RESULTS))
            break;
    }
    if (int rv = collect_return_values(e, c))
        return rv;
    if (last == 0 && (autocommit || e->autocommit))
        return dm_callsup(DM_REQ_AUTO_COMMIT);
    return last;
}

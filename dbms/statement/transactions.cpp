// BEGIN, COMMIT, SAVE, ROLLBACK, PREPARE_COMMIT and TRANSACTION, and DECLARE TRANSACTION. A
// statement naming a declared transaction runs on that transaction's engine (the prefix's
// restore puts the previous engine back afterwards); any other word is sent to the current
// engine as the transaction's name, with a second word naming a cursor.
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbms/engine/dm_engine_internal.h"
#include "dbms/statement/dm_statement_internal.h"
#include "dbms/status/dm_status.h"
#include "vnt/sm_messages.h"

namespace {

// Turns a transaction keyword into an engine request, and declares the named transactions that
// such statements can use. A statement looks up its whole text as a transaction name, settles the
// engine's current and default transaction, and then calls the engine with the named or the
// unnamed request. Declared transactions are heap objects linked into their engine's list, with
// one option slot per entry of that engine's option table. Arguments travel in the engine's
// request fields, so these are filled before dm_callsup.
struct TransactionRequests {
    int code, named, unnamed;
};

// KW_TRANSACTION has no row, because dm_transaction_statement answers it before it searches this
// table.
const TransactionRequests kRequests[] = {
    {KW_BEGIN, DM_REQ_BEGIN_NAMED, DM_REQ_BEGIN},
    {KW_COMMIT, DM_REQ_COMMIT_NAMED, DM_REQ_COMMIT},
    {KW_SAVE, DM_REQ_SAVEPOINT_NAMED, DM_REQ_SAVEPOINT},
    {KW_ROLLBACK, DM_REQ_ROLLBACK_NAMED, DM_REQ_ROLLBACK},
    {KW_PREPARE_COMMIT, DM_REQ_PREPARE_COMMIT_NAMED, DM_REQ_PREPARE_COMMIT},
};

// The name buffer of an unnamed request, kept while the engine reads it.
char unnamed_argument[260];

void drop_trailing_white(std::string &text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' ||
                             text.back() == '\r'))
        text.pop_back();
}

// Reads a quoted or plain option value of at most 257 characters.
std::string read_value(const char **cursor)
{
    const char *p = dm_skip_white(*cursor);
    std::string value;
    if (*p == '\'' || *p == '"') {
        char quote = *p++;
        // Only the quote that opened the value closes it; without a closing quote the value runs
        // to the end of the text.
        while (*p && *p != quote)
            value += *p++;
        if (*p == quote)
            p++;
    } else {
        while (*p && *p != ' ' && *p != '\t')
            value += *p++;
    }
    // The cut comes after the whole value has been read, so the excess is dropped and not taken
    // for the next option.
    if (value.size() > 257)
        value.resize(257);
    *cursor = dm_skip_white(p);
    return value;
}

} // namespace

int dm_transaction_statement(int code, const char *rest)
{
    DmStatementState &st = dm_statement();
    std::string text = dm_skip_white(rest);
    drop_trailing_white(text);
    DmTransaction *named = nullptr;
    // The whole trimmed text is the key, so "t1 c1" does not find a transaction named t1.
    if (!text.empty())
        named = dm_trans_find(text.c_str());
    DmEngine *e = dm_current_engine();
    if (!named)
        e->cur_trans = nullptr;
    if (code == KW_TRANSACTION) {
        if (!named)
            return DM_NO_TRANSACTION;
        e->default_trans = e->cur_trans;
        return 0;
    }
    const TransactionRequests *r = nullptr;
    for (const TransactionRequests &row : kRequests)
        if (row.code == code)
            r = &row;
    if (!r)
        return DM_BAD_CMD;
    // An unnamed BEGIN has a null cur_trans here and so clears the default.
    if (code == KW_BEGIN)
        e->default_trans = e->cur_trans;
    if (code == KW_COMMIT && e->default_trans == e->cur_trans)
        e->default_trans = nullptr;
    if (named)
        return dm_callsup(r->named);
    const char *p = text.c_str();
    char first[32];
    dm_read_word(&p, first);
    // In "t1 c1" the second word selects cursor c1. With a cursor prefix the cursor is already
    // chosen and the word is ignored; with an engine prefix it is an error.
    if (*p && !(st.prefix_flags & DM_PREFIX_CURSOR)) {
        if (st.prefix_flags & DM_PREFIX_ENGINE)
            return DM_KEYWORD;
        char cursor_name[32];
        dm_read_word(&p, cursor_name);
        if (!dm_select_cursor(cursor_name))
            return DM_NO_CURSOR;
        // Selecting a cursor can change the current engine, and the request must go to the
        // cursor's engine.
        e = dm_current_engine();
    }
    std::strcpy(unnamed_argument, first);
    e->req_arg = unnamed_argument;
    return dm_callsup(r->unnamed);
}

int dm_declare_transaction(const char *name, const char *rest)
{
    DmEngine *e = dm_current_engine();
    const char *p = dm_skip_white(rest);
    if (*p && dm_token_lookup(&p, kDmFor, 1) != 0)
        return DM_KEYWORD;
    if (std::strlen(name) >= 32)
        return DM_BAD_ARGS;
    // Names are unique across all engines, since dm_trans_find is given a name and no engine.
    for (DmEngine *other = dm_engine_list(); other; other = other->next)
        for (DmTransaction *t = other->transactions; t; t = t->next)
            if (std::strcmp(t->name, name) == 0)
                return DM_BAD_ARGS;
    // The zeroed memory leaves options null, which discard relies on when the engine takes no
    // options.
    auto *t = static_cast<DmTransaction *>(std::calloc(1, sizeof(DmTransaction)));
    if (!t)
        return SM_MALLOC;
    std::strcpy(t->name, name);
    t->engine = e;
    if (e->trans_opt_count > 0) {
        t->options = static_cast<char **>(std::calloc(static_cast<size_t>(e->trans_opt_count), sizeof(char *)));
        if (!t->options) {
            std::free(t);
            return SM_MALLOC;
        }
    }
    auto discard = [e, t]() {
        if (t->options)
            for (int i = 0; i < e->trans_opt_count; i++)
                std::free(t->options[i]);
        std::free(t->options);
        std::free(t);
    };
    if (e->trans_opt_count > 0 && e->trans_opt_table) {
        while (*p) {
            int option = dm_token_lookup(&p, e->trans_opt_table, e->trans_opt_count);
            if (option < 0 || option >= e->trans_opt_count) {
                discard();
                return DM_BAD_ARGS;
            }
            // An option followed by another option name or by the end of the text has no value.
            // The look-ahead uses a copy of the pointer, so the next turn still reads that name.
            const char *peek = p;
            if (!*p || dm_token_lookup(&peek, e->trans_opt_table, e->trans_opt_count) >= 0)
                continue;
            std::string value = read_value(&p);
            // For a repeated option the last value wins, and an empty quoted value leaves the slot
            // null.
            std::free(t->options[option]);
            t->options[option] = nullptr;
            if (!value.empty()) {
                t->options[option] = static_cast<char *>(std::malloc(value.size() + 1));
                if (!t->options[option]) {
                    discard();
                    return SM_MALLOC;
                }
                std::strcpy(t->options[option], value.c_str());
            }
        }
    }
    // The transaction is linked and made current before the call, so the engine can reach it while
    // handling the request. The text left over goes along in req_text for the length of the call
    // only.
    t->next = e->transactions;
    e->transactions = t;
    e->cur_trans = t;
    e->last_trans = t;
    e->req_text = const_cast<char *>(p);
    int status = dm_callsup(DM_REQ_DECLARE_TRANS);
    e->req_text = nullptr;
    if (status != 0) {
        // A declaration the engine refused leaves no transaction behind.
        e->transactions = t->next;
        if (e->cur_trans == t)
            e->cur_trans = nullptr;
        if (e->last_trans == t)
            e->last_trans = nullptr;
        discard();
    }
    return status;
}

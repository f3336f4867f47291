// DECLARE CONNECTION, the connect sequence, CLOSE CONNECTION and the close of all connections.
// The option text is read in one pass into a plain record before anything is made, so a bad
// option leaves nothing behind. User and password live only as long as the connect request:
// their copies in the statement buffer are wiped once the engine has read them, and the
// password never stays readable in the statement text that handlers and traces receive.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbms/engine/dm_engine_internal.h"
#include "dbms/statement/dm_statement_internal.h"
#include "dbms/status/dm_status.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_screen_event.h"

namespace {

// Sorted by name, searched like the keyword table.
const DmOptionName kStdOptions[DM_CONN_STD_OPTIONS] = {
    {"CURSORS", DM_CONN_OPT_CURSORS},       {"DATABASE", DM_CONN_OPT_DATABASE},
    {"DICTIONARY", DM_CONN_OPT_DICTIONARY}, {"INTERFACES", DM_CONN_OPT_INTERFACES},
    {"PASSWORD", DM_CONN_OPT_PASSWORD},     {"SERVER", DM_CONN_OPT_SERVER},
    {"TIMEOUT", DM_CONN_OPT_TIMEOUT},       {"USER", DM_CONN_OPT_USER}};
const DmOptionName kWithFor[2] = {{"FOR", 1}, {"WITH", 0}};
constexpr int kEngineOption = 8;
constexpr size_t kMaxValue = 257;

struct Option {
    int number = -1; // standard number, or kEngineOption
    int code = 0;    // the engine option's code
};

struct ParsedOptions {
    bool any = false;
    std::string std_values[DM_CONN_STD_OPTIONS];
    std::vector<std::string> engine_values;
    int password_pos = -1, password_length = 0;
};

bool same_word(const char *upper_word, const char *name)
{
    for (; *upper_word && *name; upper_word++, name++)
        if (*upper_word != std::toupper(static_cast<unsigned char>(*name)))
            return false;
    return *upper_word == *name;
}

// An option keyword at *p (standard first, then the engine's own); false, *p unchanged, when
// the word is none.
bool read_option(const char **p, const DmEngine *e, Option *out)
{
    int n = dm_token_lookup(p, kStdOptions, DM_CONN_STD_OPTIONS);
    if (n >= 0) {
        out->number = n;
        return true;
    }
    if (!e || !e->conn_opt_table)
        return false;
    const char *q = *p;
    const char *word = dm_token_get(&q, nullptr);
    for (int i = 0; word[0] && i < e->conn_opt_count; i++)
        if (e->conn_opt_table[i].name && same_word(word, e->conn_opt_table[i].name)) {
            out->number = kEngineOption;
            out->code = e->conn_opt_table[i].code;
            *p = q;
            return true;
        }
    return false;
}

// A value, quoted or plain (plain ends at white space, and at a comma in the WITH form).
// Not strict, an unterminated quote runs to the end of the text.
int read_value(const char **cursor, bool with_form, std::string *value, const char **start,
               bool strict)
{
    const char *p = dm_skip_white(*cursor);
    if (*p == '\'' || *p == '"') {
        char quote = *p++;
        const char *end = std::strchr(p, quote);
        if (!end && strict)
            return DM_BAD_ARGS;
        if (!end) {
            *start = p;
            value->assign(p);
            *cursor = p + value->size();
            return 0;
        }
        *start = p;
        value->assign(p, static_cast<size_t>(end - p));
        p = end + 1;
    } else {
        *start = p;
        const char *q = p;
        while (*q && !std::isspace(static_cast<unsigned char>(*q)) && !(with_form && *q == ','))
            q++;
        value->assign(p, static_cast<size_t>(q - p));
        p = q;
    }
    if (strict && value->size() > kMaxValue)
        return DM_BAD_ARGS;
    *cursor = dm_skip_white(p);
    return 0;
}

int store_value(const DmEngine *e, const Option &o, const std::string &value, ParsedOptions *out)
{
    if (value.empty())
        return 0;
    if (o.number == kEngineOption) {
        if (o.code < 0 || o.code >= e->conn_opt_count)
            return DM_BAD_ARGS;
        out->engine_values[static_cast<size_t>(o.code)] = value;
        return 0;
    }
    if (o.number == DM_CONN_OPT_CURSORS && value != "1" && value != "2")
        return DM_BAD_ARGS;
    int timeout = 0;
    if (o.number == DM_CONN_OPT_TIMEOUT && !dm_read_whole_int(value, &timeout))
        return DM_BAD_ARGS;
    out->std_values[o.number] = value;
    return 0;
}

// Reads "WITH option = value, ..." or "FOR option value ..." (text after the name). Not strict,
// it only looks for the password: unknown or refused options are passed over, never an error.
int parse_options(const DmEngine *e, const char *text, ParsedOptions *out, bool strict = true)
{
    const char *p = dm_skip_white(text ? text : "");
    if (!*p)
        return 0;
    int form = dm_token_lookup(&p, kWithFor, 2);
    if (form < 0)
        return DM_KEYWORD;
    const bool with_form = form == 0;
    out->any = true;
    if (e)
        out->engine_values.assign(static_cast<size_t>(e->conn_opt_count), std::string());
    Option o;
    bool have_option = false;
    while (*p || have_option) {
        if (!have_option && !read_option(&p, e, &o)) {
            if (strict)
                return DM_BAD_ARGS;
            const char *before = p;
            dm_token_get(&p, nullptr);
            if (p == before)
                p++;
            o.number = kEngineOption;
            o.code = -1;
        }
        have_option = false;
        if (strict && o.number < kEngineOption && (!e || !(e->conn_opt_mask & (1 << o.number))))
            return DM_BAD_ARGS;
        std::string value;
        const char *start = p;
        if (with_form) {
            p = dm_skip_white(p);
            if (*p != '=') {
                if (strict)
                    return DM_BAD_ARGS;
                continue;
            }
            if (int status = read_value(&++p, true, &value, &start, strict))
                return status;
            if (*p == ',')
                p = dm_skip_white(p + 1);
            else if (*p && strict)
                return DM_BAD_ARGS;
        } else if (*p) {
            Option next;
            if (read_option(&p, e, &next)) {
                o = next; // no value: the word is the next option
                have_option = true;
                continue;
            }
            if (int status = read_value(&p, false, &value, &start, strict))
                return status;
        }
        if (o.number == DM_CONN_OPT_PASSWORD && !value.empty()) {
            out->password_pos = static_cast<int>(start - text);
            out->password_length = static_cast<int>(value.size());
        }
        if (!strict)
            continue;
        if (int status = store_value(e, o, value, out))
            return status;
    }
    return 0;
}

char *copy_or_null(const std::string &s)
{
    if (s.empty())
        return nullptr;
    char *c = static_cast<char *>(std::malloc(s.size() + 1));
    if (c)
        std::memcpy(c, s.c_str(), s.size() + 1);
    return c;
}

// Copies the options into the new record; false when memory runs out.
bool apply_options(DmConnection *conn, const ParsedOptions &o)
{
    DmEngine *e = conn->engine;
    if (o.any) {
        conn->std_options = static_cast<char **>(std::calloc(DM_CONN_STD_OPTIONS, sizeof(char *)));
        if (!conn->std_options)
            return false;
        for (int i = 0; i < DM_CONN_STD_OPTIONS; i++)
            if (!o.std_values[i].empty() && !(conn->std_options[i] = copy_or_null(o.std_values[i])))
                return false;
    }
    if (e->conn_opt_count > 0 && e->conn_opt_table) {
        conn->engine_options =
            static_cast<char **>(std::calloc(static_cast<size_t>(e->conn_opt_count), sizeof(char *)));
        if (!conn->engine_options)
            return false;
        for (size_t i = 0; i < o.engine_values.size(); i++)
            if (!o.engine_values[i].empty() &&
                !(conn->engine_options[i] = copy_or_null(o.engine_values[i])))
                return false;
    }
    const std::string *v = o.std_values;
    if (v[DM_CONN_OPT_CURSORS] == "2")
        conn->flags |= DM_CONN_CURSORS_2;
    struct { int number; char **field; } copies[] = {
        {DM_CONN_OPT_DATABASE, &conn->database}, {DM_CONN_OPT_DICTIONARY, &conn->dictionary},
        {DM_CONN_OPT_INTERFACES, &conn->interfaces}, {DM_CONN_OPT_SERVER, &conn->server}};
    for (auto &c : copies)
        if (!v[c.number].empty() && !(*c.field = copy_or_null(v[c.number])))
            return false;
    if (!v[DM_CONN_OPT_TIMEOUT].empty())
        dm_read_whole_int(v[DM_CONN_OPT_TIMEOUT], &conn->timeout); // a number, checked as read
    return true;
}

void wipe(char *text, size_t length)
{
    volatile char *p = text;
    for (size_t i = 0; i < length; i++)
        p[i] = '\0';
}

// Makes the connection current on its engine with its default cursor, sends the request, and
// puts back what was current (no current connection when it was this one).
int request_on(DmConnection *conn, int request)
{
    DmEngine *e = conn->engine;
    DmEngine *previous = dm_current_engine();
    DmConnection *previous_conn = e->cur_conn;
    dm_set_current_engine(e);
    e->cur_conn = conn;
    e->cur_cursor = conn->default_cursor;
    int status = dm_callsup(request);
    e->cur_conn = previous_conn == conn ? nullptr : previous_conn;
    dm_set_current_engine(previous);
    return status;
}

void move_to_head(DmConnection *conn)
{
    DmEngine *e = conn->engine;
    for (DmConnection **link = &e->conns; *link; link = &(*link)->next)
        if (*link == conn) {
            *link = conn->next;
            break;
        }
    conn->next = e->conns;
    e->conns = conn;
}

int close_one(DmConnection *conn, bool pooling);

// Closes the oldest parked connections until fewer than `size` are parked.
void trim_pool(int size)
{
    DmConnPool &pool = dm_conn_pool();
    while (pool.parked > 0 && pool.parked >= size) {
        DmConnection *oldest = nullptr;
        for (DmEngine *e = dm_engine_list(); e; e = e->next)
            for (DmConnection *c = e->conns; c; c = c->next)
                if ((c->flags & DM_CONN_PARKED) && (!oldest || c->pool_seq < oldest->pool_seq))
                    oldest = c;
        if (!oldest)
            break;
        close_one(oldest, false);
    }
}

// Parks a connected connection: the engine is told (request 102) and the connection keeps
// its session under a name no statement can give, "0x<identity>_<old name>".
void park(DmConnection *conn)
{
    DmEngine *e = conn->engine;
    DmConnPool &pool = dm_conn_pool();
    request_on(conn, DM_REQ_POOL_CONN);
    std::string name = conn->name;
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "0x%08x_",
                  static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(conn)));
    if (char *renamed = copy_or_null(prefix + name)) {
        std::free(conn->name);
        conn->name = renamed;
    }
    move_to_head(conn);
    conn->flags |= DM_CONN_PARKED;
    conn->pool_seq = pool.sequence++;
    pool.parked++;
    if (e->cur_conn == conn)
        e->cur_conn = nullptr;
    if (e->default_conn == conn)
        e->default_conn = nullptr;
}

// Closes one connection: parked when pooling is allowed and the pool has room, else request 3
// when connected, then the record is freed.
int close_one(DmConnection *conn, bool pooling)
{
    DmConnPool &pool = dm_conn_pool();
    if (pooling && (conn->flags & DM_CONN_CONNECTED) && !(conn->flags & DM_CONN_PARKED)) {
        trim_pool(pool.size);
        if (pool.parked < pool.size) {
            park(conn);
            return 0;
        }
    }
    int status = 0;
    if (conn->flags & DM_CONN_CONNECTED)
        status = request_on(conn, DM_REQ_DISCONNECT);
    dm_conn_free(conn);
    return status;
}

bool same_text(const char *a, const char *b)
{
    if (!a || !b)
        return a == b;
    return std::strcmp(a, b) == 0;
}

bool same_options(char **a, char **b, int count)
{
    for (int i = 0; i < count; i++)
        if (!same_text(a ? a[i] : nullptr, b ? b[i] : nullptr))
            return false;
    return true;
}

// A parked connection of the engine with exactly the new connection's options.
DmConnection *parked_match(const DmConnection *fresh)
{
    DmEngine *e = fresh->engine;
    for (DmConnection *c = e->conns; c; c = c->next)
        if ((c->flags & DM_CONN_PARKED) &&
            same_options(c->std_options, fresh->std_options, DM_CONN_STD_OPTIONS) &&
            same_options(c->engine_options, fresh->engine_options,
                         fresh->engine_options || c->engine_options ? e->conn_opt_count : 0))
            return c;
    return nullptr;
}

int declare_parsed(DmEngine *e, const char *name, bool named, ParsedOptions &parsed);

} // namespace

void dm_conn_mask_password(const char *options, int offset)
{
    ParsedOptions parsed;
    parse_options(dm_current_engine(), options, &parsed, false);
    if (parsed.password_pos < 0)
        return;
    DmStatementState &st = dm_statement();
    size_t at = static_cast<size_t>(offset + parsed.password_pos);
    size_t n = static_cast<size_t>(parsed.password_length);
    if (at + n > st.full_text.size() ||
        st.full_text.compare(at, n, options + parsed.password_pos, n) != 0)
        return;
    st.full_text.replace(at, n, n, '*');
}

int dm_connect(const char *user_and_password)
{
    DmEngine *e = dm_current_engine();
    if (!e)
        return DM_NODATABASE;
    DmConnection *conn = e->cur_conn;
    if (!conn)
        return DM_NOCONNECTION;
    if ((e->connected_count > 0 && !(e->caps & DM_CAP_LOGON_WHILE_CONNECTED)) ||
        (conn->flags & DM_CONN_CONNECTED))
        return DM_ALREADY_ON;
    DmCursor *cursor = dm_default_cursor(conn);
    if (!cursor)
        return SM_MALLOC;
    e->cur_cursor = cursor;
    dm_parse_args(user_and_password);
    int status = dm_callsup(DM_REQ_CONNECT);
    // The words of user and password were copied for the engine: gone once it has read them.
    for (int i = 0; i < e->arg_count && e->arg_vector; i++)
        wipe(e->arg_vector[i], std::strlen(e->arg_vector[i]));
    e->arg_count = 0;
    if (e->arg_vector)
        e->arg_vector[0] = nullptr;
    e->req_arg = nullptr;
    if (status != 0)
        return status;
    conn->flags |= DM_CONN_CONNECTED;
    e->connected_count++;
    e->req_arg = conn->server;
    if ((status = dm_callsup(DM_REQ_OPEN_SERVER)) != 0)
        return status;
    conn->flags |= DM_CONN_SERVER_OPEN;
    e->req_arg = conn->database;
    if ((status = dm_callsup(DM_REQ_OPEN_DATABASE)) != 0)
        return status;
    conn->flags |= DM_CONN_DATABASE_OPEN;
    sm_screen_event(SM_EVENT_CONNECTION_OPENED, 0, 0, 0, conn->name);
    return 0;
}

int dm_declare_connection(const char *options)
{
    DmEngine *e = dm_current_engine();
    if (!e)
        return DM_NODATABASE;
    ParsedOptions parsed;
    const char *p = dm_skip_white(options ? options : "");
    if (*p) {
        const char *q = p;
        if (dm_token_lookup(&q, kWithFor, 2) < 0)
            return DM_KEYWORD;
    }
    if (!(e->caps & DM_CAP_MULTI_CONNECTION) && e->conns)
        return DM_ALREADY_ON;
    const bool named = dm_statement().name[0] != '\0';
    const char *name = named ? dm_statement().name : "default_conn";
    if (dm_conn_find(name))
        return dm_dbi4_mode() ? 0 : DM_ALREADY_ON;
    if (int status = parse_options(e, p, &parsed))
        return status;
    return declare_parsed(e, name, named, parsed);
}

namespace {

// Makes the connection of the options read and connects it; on failure nothing is left.
int declare_parsed(DmEngine *e, const char *name, bool named, ParsedOptions &parsed)
{
    DmConnection *previous_cur = e->cur_conn, *previous_default = e->default_conn;
    DmConnection *conn = dm_conn_create(e, name);
    if (!conn)
        return SM_MALLOC;
    e->cur_conn = conn;
    if (!named)
        e->default_conn = conn;
    int status = apply_options(conn, parsed) ? 0 : SM_MALLOC;
    DmConnection *parked = status == 0 && dm_conn_pool().parked > 0 ? parked_match(conn) : nullptr;
    if (parked) {
        // The parked session is taken up again under the new name; the new record goes.
        std::free(parked->name);
        parked->name = conn->name;
        conn->name = nullptr;
        dm_conn_free(conn);
        parked->flags &= ~DM_CONN_PARKED;
        dm_conn_pool().parked--;
        move_to_head(parked);
        e->cur_conn = parked;
        if (!e->default_conn || !named)
            e->default_conn = parked;
        for (std::string &v : parsed.std_values)
            wipe(v.data(), v.size());
        DmCursor *cursor = dm_default_cursor(parked);
        if (!cursor)
            return SM_MALLOC;
        e->cur_cursor = cursor;
        return 0;
    }
    if (status == 0) {
        // "%s %s" of user and password in the second half of the statement buffer.
        char *buffer = dm_statement_buffer() + kDmStatementBufferSize / 2;
        const std::string &user = parsed.std_values[DM_CONN_OPT_USER];
        const std::string &password = parsed.std_values[DM_CONN_OPT_PASSWORD];
        std::memcpy(buffer, user.c_str(), user.size());
        buffer[user.size()] = ' ';
        std::memcpy(buffer + user.size() + 1, password.c_str(), password.size() + 1);
        status = dm_connect(buffer);
        wipe(buffer, user.size() + 1 + password.size());
    }
    for (std::string &v : parsed.std_values)
        wipe(v.data(), v.size());
    if (status != 0) {
        close_one(conn, false);
        e->cur_conn = previous_cur;
        e->default_conn = previous_default;
    }
    return status;
}

} // namespace

int dm_declare_connection_values(const char *name, const DmConnOptionValue *options, int count)
{
    DmEngine *e = dm_current_engine();
    if (!e)
        return DM_NODATABASE;
    if (!name || !*name || std::strlen(name) >= sizeof dm_statement().name || count < 0 || (count && !options))
        return DM_BAD_ARGS;
    if (!(e->caps & DM_CAP_MULTI_CONNECTION) && e->conns)
        return DM_ALREADY_ON;
    if (dm_conn_find(name))
        return dm_dbi4_mode() ? 0 : DM_ALREADY_ON;
    ParsedOptions parsed;
    parsed.any = true;
    parsed.engine_values.assign(static_cast<size_t>(e->conn_opt_count > 0 ? e->conn_opt_count : 0), std::string());
    int status = 0;
    for (int i = 0; i < count && status == 0; i++) {
        const char *option_name = options[i].name ? options[i].name : "";
        const char *value = options[i].value ? options[i].value : "";
        // The option's name is matched as a whole word: standard options first, then the
        // engine's own. The value goes into the record as it is, quotes and blanks included.
        std::string upper;
        for (const char *c = option_name; *c; ++c)
            upper += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
        Option o;
        const char *cursor = upper.c_str();
        if (upper.empty() || !read_option(&cursor, e, &o) || *dm_skip_white(cursor))
            status = DM_BAD_ARGS;
        else if (o.number < kEngineOption && !(e->conn_opt_mask & (1 << o.number)))
            status = DM_BAD_ARGS;
        else if (std::strlen(value) > kMaxValue)
            status = DM_BAD_ARGS;
        else
            status = store_value(e, o, value, &parsed);
    }
    if (status == 0)
        return declare_parsed(e, name, true, parsed);
    for (std::string &v : parsed.std_values)
        wipe(v.data(), v.size());
    return status;
}

int dm_close_connection(const char *name)
{
    DmEngine *e = dm_current_engine();
    if (!e)
        return DM_NODATABASE;
    if (e->transactions)
        return DM_TRAN_PEND;
    DmConnection *conn = name && *name ? dm_conn_find(name) : e->cur_conn;
    if (!conn)
        return DM_BAD_ARGS;
    std::string closed = conn->name;
    while (conn->cursors)
        dm_free_cursor_held(conn->cursors);
    if (conn->default_cursor)
        dm_free_cursor_held(conn->default_cursor);
    int status = close_one(conn, true);
    sm_screen_event(SM_EVENT_CONNECTION_CLOSED, 0, 0, 0, const_cast<char *>(closed.c_str()));
    return status;
}

int dm_close_all_connections(void)
{
    DmEngine *e = dm_current_engine();
    if (!e)
        return DM_NODATABASE;
    if (e->transactions)
        return DM_TRAN_PEND;
    int result = 0;
    while (e->conns)
        if (int status = close_one(e->conns, false))
            result = status;
    return result;
}

int dm_close_connection_statement(const char *rest)
{
    char name[32];
    const char *p = rest;
    dm_read_word(&p, name);
    if (*p)
        return DM_BAD_ARGS;
    return dm_close_connection(name);
}

const char *dm_conn_option_value(DmConnection *conn, const char *keyword)
{
    if (!conn || !conn->std_options || !keyword)
        return nullptr;
    const char *p = keyword;
    int n = dm_token_lookup(&p, kStdOptions, DM_CONN_STD_OPTIONS);
    if (n < 0 || n == DM_CONN_OPT_PASSWORD)
        return nullptr;
    return conn->std_options[n];
}

const char *dm_conn_engine_option_value(DmConnection *conn, const char *keyword)
{
    if (!conn || !conn->engine_options || !keyword)
        return nullptr;
    const char *p = keyword;
    Option o;
    if (!read_option(&p, conn->engine, &o) || o.number != kEngineOption || o.code < 0 ||
        o.code >= conn->engine->conn_opt_count)
        return nullptr;
    return conn->engine_options[o.code];
}

int dm_set_conn_pool_size(int size)
{
    DmConnPool &pool = dm_conn_pool();
    if (size >= 0) {
        trim_pool(size + 1);
        pool.size = size;
    }
    return pool.size;
}

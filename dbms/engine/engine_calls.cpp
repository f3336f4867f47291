// Calls of the current engine's support routine, and the engine argument string.
//
// A support routine answers 0, -1 or a message number; -1 is turned into the message of the
// request that failed, so every caller sees a number it can show. Texts the engine answers in
// req_text stay the engine's until dm_callsup_str copies them for the caller.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "dbms/engine/dm_engine_internal.h"
#include "dbms/status/dm_status.h"
#include "vnt/sm_messages.h"

namespace {

int failure_message(int request)
{
    switch (request) {
    case DM_REQ_CONNECT: return DM_LOGON_DENIED;
    case DM_REQ_DATE_TO_LITERAL:
    case DM_REQ_DATE_TO_VALUE:
    case DM_REQ_VALUE_TO_DATE: return DM_INVALID_DATE;
    case DM_REQ_COMMIT: return DM_COMMIT;
    case DM_REQ_ROLLBACK: return DM_ROLLBACK;
    case DM_REQ_DECLARE_CURSOR: return DM_PARSE_ERROR;
    case DM_REQ_BIND_COUNT: return DM_BIND_COUNT;
    case DM_REQ_BIND: return DM_BIND_VAR;
    case 31: case 32: case 33: case 34: return DM_DESC_COL;
    case DM_REQ_FETCH: return DM_FETCH;
    case 87: case 89: case 90: case 91: case 92: case 93: case 94: return DM_TM_OJ_UNSUPPORTED;
    default: return DM_ABORTED;
    }
}

bool is_white(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

} // namespace

int dm_callsup(int request)
{
    dm_reset_posting_counters();
    DmEngine *e = dm_current_engine();
    if (!e || !e->support)
        return DM_NODATABASE;
    if (request == DM_REQ_DATE_TO_LITERAL || request == DM_REQ_DATE_TO_VALUE)
        dm_reset_status();
    int result = e->support(request);
    return result == -1 ? failure_message(request) : result;
}

int dm_callsup_str(int request, void *argument, char **text)
{
    DmEngine *e = dm_current_engine();
    if (!e)
        return DM_NODATABASE;
    e->req_arg = argument;
    int status = dm_callsup(request);
    if (status != 0) {
        *text = nullptr;
        return status;
    }
    const char *answer = e->req_text ? e->req_text : "";
    char *copy = static_cast<char *>(std::malloc(std::strlen(answer) + 1));
    if (!copy) {
        *text = nullptr;
        return SM_MALLOC;
    }
    std::strcpy(copy, answer);
    *text = copy;
    std::free(e->req_text);
    e->req_text = nullptr;
    return 0;
}

// Splits the argument string into the current engine's words. A quote opening a word is
// dropped and ends it, but does not protect blanks or commas: 'b c' gives b and c' (kept so, as
// engines registered with such strings rely on the words they get).
int dm_parse_args(const char *args)
{
    DmEngine *e = dm_current_engine();
    if (!e)
        return 0;
    e->req_arg = const_cast<char *>(args);
    e->arg_count = 0;
    if (e->arg_vector)
        e->arg_vector[0] = nullptr;
    if (!args || !*args || !e->arg_vector)
        return 0;
    char *buffer = dm_statement_buffer();
    if (!buffer)
        return 0;
    const int half = kDmStatementBufferSize / 2;
    int used = 0;
    const char *p = args;
    while (e->arg_count < DM_MAX_ARGS) {
        while (*p && is_white(*p))
            p++;
        if (!*p)
            break;
        char quote = 0;
        if (*p == '\'' || *p == '"' || *p == '`')
            quote = *p++;
        const char *start = p;
        while (*p && *p != ',' && !is_white(*p) && (!quote || *p != quote))
            p++;
        int length = static_cast<int>(p - start);
        if (used + length + 1 > half)
            break;
        std::memcpy(buffer + used, start, static_cast<size_t>(length));
        buffer[used + length] = '\0';
        e->arg_vector[e->arg_count++] = buffer + used;
        used += length + 1;
        if (*p)
            p++;
    }
    e->arg_vector[e->arg_count] = nullptr;
    return e->arg_count;
}

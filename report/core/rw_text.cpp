// The report writer's memory and text helpers. Memory comes from the runtime's allocator, so
// that blocks can be handed to any module of the runtime; running out of it is reported once,
// through the error channel, at the place that asked.
#include "report/core/rw_core.h"


#include "report/errors/rw_errors.h"
#include "vnt/sm_memory.h"

void *rw_alloc(long size)
{
    if (size <= 0)
        return nullptr;
    void *block = sm_zalloc(static_cast<std::size_t>(size));
    if (!block)
        rw_error(RW_ERR_NO_MEMORY);
    return block;
}

void rw_free(void *block) { sm_ffree(block); }

char *rw_strndup(const char *text, long n)
{
    // The runtime's copy takes a buffer size: n characters and the terminator.
    return n < 0 ? sm_strdup(text) : sm_strndup(text, static_cast<std::size_t>(n) + 1);
}

const char *rw_scan_unquoted(const char *text, int ch)
{
    if (!text)
        return nullptr;
    char quote = '\0';
    const char *p = text;
    for (; *p; p++) {
        if (*p == '\\') {
            // A backslash at the very end escapes nothing: the scan stops at the terminator.
            if (!p[1])
                return p + 1;
            p++;
            continue;
        }
        // Inside a stretch only its own quote ends it: the other one is a character of the
        // text, as the apostrophe of "O'Brien" is.
        if (*p == '\'' || *p == '"') {
            if (!quote)
                quote = *p;
            else if (*p == quote)
                quote = '\0';
            continue;
        }
        if (!quote && *p == static_cast<char>(ch))
            return p;
    }
    return p;
}

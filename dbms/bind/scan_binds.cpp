// The scan of a cursor's SQL text for bind variables. Quoted strings of the engine are
// skipped; a colon that follows a word character or a quote is no marker ("a:b", "'x':y").
// Each marker becomes the engine's parameter marker, its name kept, blanked, or, past the
// name limit, replaced by "zz_<n>" padded to the old length so positions stay where they were.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dbms/bind/dm_bind.h"
#include "vnt/sm_messages.h"

namespace {

// Walks the SQL text once from left to right, editing it in place and building a list of DmBindVar
// records in marker order. dm_scan_binds measures each name with name_length, has new_bind copy it
// before the text is overwritten, and peeks past it with output_word. The cursor gets the new list
// only after the whole text was read; until then a failure frees just that list. dm_bind_reset
// clears bound values and keeps the records, while dm_free_binds drops both.
bool name_char(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '$' || c == '.' || c == '_';
}

// The name after a marker: identifier characters, then an occurrence in brackets.
int name_length(const char *p)
{
    // For "id[3] OUT" n stops at 2, the bracket search ends at index 4 and the result is 5. A "["
    // without "]" gives -1, and text that starts with no name character gives 0.
    int n = 0;
    while (name_char(p[n]))
        n++;
    if (n > 0 && p[n] == '[') {
        int k = n + 1;
        while (p[k] && p[k] != ']')
            k++;
        if (!p[k])
            return -1;
        n = k + 1;
    }
    return n;
}

DmBindVar *new_bind(const char *name, int length, int position)
{
    auto *b = static_cast<DmBindVar *>(std::calloc(1, sizeof(DmBindVar)));
    if (!b)
        return nullptr;
    b->orig_name = static_cast<char *>(std::malloc(static_cast<size_t>(length) + 1));
    if (!b->orig_name) {
        std::free(b);
        return nullptr;
    }
    std::memcpy(b->orig_name, name, static_cast<size_t>(length));
    b->orig_name[length] = '\0';
    b->type = 2;
    b->text_pos = position;
    return b;
}

// OUT or OUTPUT after the name (not consumed).
bool output_word(const char *p)
{
    while (*p == ' ' || *p == '\t')
        p++;
    // Seven letters are read though OUTPUT has six, so "OUTPUTS" fails the comparison; the check
    // after the loop turns down "OUT1" and "OUT_X".
    char word[8] = {};
    int n = 0;
    while (n < 7 && std::isalpha(static_cast<unsigned char>(p[n]))) {
        word[n] = static_cast<char>(std::toupper(static_cast<unsigned char>(p[n])));
        n++;
    }
    if (std::isalnum(static_cast<unsigned char>(p[n])) || p[n] == '_')
        return false;
    return std::strcmp(word, "OUT") == 0 || std::strcmp(word, "OUTPUT") == 0;
}

} // namespace

int dm_scan_binds(char *text)
{
    DmEngine *e = dm_current_engine();
    if (!e || !e->cur_cursor || !text)
        return DM_NO_CURSOR;
    DmCursor *cursor = e->cur_cursor;
    int limit = cursor->conn && cursor->conn->max_bind_name ? cursor->conn->max_bind_name
                                                            : e->max_bind_name;
    const char *quotes = e->quote_chars ? e->quote_chars : "";
    char escape = e->escape_char;
    // An escape that is itself a quote character is switched off. A doubled quote then needs no
    // special case: in 'it''s' the second quote closes the string and the third opens a new one.
    if (escape && std::strchr(quotes, escape))
        escape = 0;
    char marker = e->param_marker ? e->param_marker : ':';
    DmBindVar *head = nullptr, **tail = &head;
    int count = 0;
    auto fail = [&](int code) {
        dm_free_binds(head);
        return code;
    };
    for (char *p = text; *p; p++) {
        if (*quotes && std::strchr(quotes, *p)) {
            char quote = *p;
            // p ends on the closing quote, which the outer loop then steps over, or on the
            // terminator when the quote is never closed. The scan must stop there, since the outer
            // p++ would run past the end.
            for (p++; *p && *p != quote; p++)
                if (escape && *p == escape && !*++p)
                    break;
            if (!*p)
                break;
            continue;
        }
        bool colon = *p == ':';
        if (colon) {
            char before = p > text ? p[-1] : ' ';
            if (std::isalnum(static_cast<unsigned char>(before)) || before == '_' ||
                before == '"' || before == '\'')
                continue;
            if (p[1] && !name_char(p[1]))
                continue;
        } else if (*p != marker) {
            continue;
        }
        int position = static_cast<int>(p - text);
        char *name = p + 1;
        int length = name_length(name);
        if (length < 0 || ((colon || e->bind_names_kept) && length == 0))
            return fail(DM_BAD_ARGS);
        DmBindVar *b = new_bind(name, length, position);
        if (!b)
            return fail(SM_MALLOC);
        if (length > 0 && output_word(name + length))
            b->type |= DM_BIND_OUTPUT;
        *p = marker;
        if (e->bind_names_kept && limit > 0 && length > limit) {
            char replaced[16];
            // With a limit of 8, a 12-character name in the third marker becomes "zz_2" and eight
            // blanks, as count is still the number of earlier markers.
            int n = std::snprintf(replaced, sizeof replaced, "zz_%d", count);
            std::memset(name, ' ', static_cast<size_t>(length));
            std::memcpy(name, replaced, static_cast<size_t>(n < length ? n : length));
            std::snprintf(b->sql_name, sizeof b->sql_name, "%s", replaced);
        } else if (!e->bind_names_kept) {
            std::memset(name, ' ', static_cast<size_t>(length));
        } else {
            std::snprintf(b->sql_name, sizeof b->sql_name, "%.*s", length, name);
        }
        *tail = b;
        tail = &b->next;
        count++;
        // Leaves p on the last character of the name, so the loop's p++ goes on right after it;
        // with length 0 that is the marker itself.
        p = name + length - 1;
    }
    dm_free_binds(cursor->binds);
    cursor->binds = head;
    cursor->bind_count = count;
    return 0;
}

void dm_free_binds(DmBindVar *binds)
{
    dm_bind_reset(binds);
    while (DmBindVar *b = binds) {
        binds = b->next;
        std::free(b->orig_name);
        std::free(b);
    }
}

void dm_bind_reset(DmBindVar *binds)
{
    for (DmBindVar *b = binds; b; b = b->next) {
        if (b->owned)
            std::free(b->value);
        b->value = nullptr;
        b->owned = 0;
        b->bound = 0;
        b->length = 0;
        b->occurs = 0;
        b->ref_kind = 0;
        // Only the output flag survives, because it came from the SQL text and not from a bound
        // value.
        b->type = 2 | (b->type & DM_BIND_OUTPUT);
    }
}

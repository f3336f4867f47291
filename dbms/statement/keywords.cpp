// The keyword table of the DBMS statements, the small word tables, the word reader and the
// engine's keyword support. Words are matched after upper-casing and cut to 31 characters, so
// a longer keyword is read whole but found nowhere.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <vector>

#include "dbms/engine/dm_engine_internal.h"
#include "dbms/statement/dm_statement_internal.h"

namespace {

// The order is that of strcmp, because dm_token_lookup halves this table and would miss an entry
// out of place. The underscore sorts after the capital letters, and a shorter name comes before
// its extensions, as SET before SET_BUFFER. The codes are written as numbers and must agree with
// DmKeyword. Codes 48 to 53, the two-word kinds, have no entry here.
const DmOptionName kKeywords[] = {
    {"ALIAS", 17}, {"AUTOCOMMIT", 10}, {"BEGIN", 11}, {"BINARY", 32}, {"BROWSE", 42},
    {"BUFFER_DEFAULT", 79}, {"CANCEL", 34}, {"CATQUERY", 25}, {"CHECKPT_INTERVAL", 66},
    {"CLOSE", 30}, {"CLOSE_ALL_CONNECTIONS", 60}, {"CLOSE_ALL_TRANSACTIONS", 71},
    {"COLUMN_NAMES", 16}, {"COMMIT", 12}, {"CONNECT", 38}, {"CONTINUE", 31},
    {"CONTINUE_BOT", 63}, {"CONTINUE_BOTTOM", 57}, {"CONTINUE_DOWN", 55}, {"CONTINUE_TOP", 56},
    {"CONTINUE_UP", 54}, {"COUNT", 20}, {"CREATE_PROC", 44}, {"CREATE_TRIGGER", 45},
    {"DECLARE", 28}, {"DESCRIBE", 77}, {"DISCONNECT", 67}, {"DROP_PROC", 46},
    {"DROP_TRIGGER", 47}, {"ERROR", 7}, {"ERROR_CONTINUE", 8}, {"EXEC", 41}, {"EXECUTE", 29},
    {"FLUSH", 61}, {"FORMAT", 19}, {"LOCKLEVEL", 68}, {"LOCKTIMEOUT", 69}, {"LOGOFF", 1},
    {"LOGON", 2}, {"NEXT", 33}, {"OCCUR", 24}, {"ONENTRY", 64}, {"ONERROR", 3}, {"ONEXIT", 65},
    {"PREPARE_COMMIT", 15}, {"PRINT", 27}, {"PROC", 39}, {"QUERY", 80}, {"REDIRECT", 26},
    {"RETURN", 5}, {"RETVAR", 4}, {"ROLLBACK", 14}, {"RUN", 81}, {"SAVE", 13},
    {"SAVEPOINT", 70}, {"SELECT_ALIASES", 18}, {"SERIAL", 62}, {"SET", 35}, {"SET_BUFFER", 36},
    {"SET_NULL", 76}, {"SQL", 78}, {"START", 21}, {"STORE", 58}, {"SUPREPS", 22},
    {"TRANSACTION", 59}, {"TYPE", 37}, {"UNIQUE", 23}, {"UPDATE", 43}, {"USE", 40}, {"WARN", 9},
};
// Catches an entry lost or added, but not one out of order. DmKeyword holds 76 codes, and the six
// two-word kinds taken away leave 70.
static_assert(sizeof kKeywords / sizeof kKeywords[0] == 70, "seventy keywords");

// Indexed by code minus KW_DECLARE_CONNECTION, so the order must follow codes 48 to 53:
// KW_CLOSE_CURSOR is 52 and takes index 4.
const char *const kKindLabels[] = {"DECLARE CONNECTION", "DECLARE CURSOR", "DECLARE TRANSACTION",
                                   "CLOSE CONNECTION", "CLOSE CURSOR", "CLOSE TRANSACTION"};

bool word_char(char c)
{
    // The cast matters for bytes above 127: a negative char handed to isalnum is undefined.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

bool white(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

} // namespace

const DmOptionName kDmOnOff[2] = {{"OFF", 0}, {"ON", 1}};
const DmOptionName kDmKindCursor[1] = {{"CURSOR", 0}};
const DmOptionName kDmKindConnection[1] = {{"CONNECTION", 0}};
const DmOptionName kDmKindTransaction[1] = {{"TRANSACTION", 0}};
const DmOptionName kDmFor[1] = {{"FOR", 0}};
const DmOptionName kDmUsing[1] = {{"USING", 0}};
const DmOptionName kDmSchema[1] = {{"SCHEMA", 0}};
// Sorted by name for the lookup, not by code. The codes are the case labels in dm_read_prefix.
const DmOptionName kDmPrefixWords[3] = {{"CONNECTION", 2}, {"CURSOR", 1}, {"ENGINE", 0}};

const DmOptionName *dm_keyword_table(int *count)
{
    if (count)
        *count = static_cast<int>(sizeof kKeywords / sizeof kKeywords[0]);
    return kKeywords;
}

const char *dm_keyword_name(int code)
{
    // The two-word kinds are answered first, since the search below cannot find them.
    if (code >= KW_DECLARE_CONNECTION && code <= KW_CLOSE_TRANSACTION)
        return kKindLabels[code - KW_DECLARE_CONNECTION];
    // A plain scan, because the table is ordered by name and not by code.
    for (const DmOptionName &k : kKeywords)
        if (k.code == code)
            return k.name;
    return nullptr;
}

const char *dm_skip_white(const char *p)
{
    while (p && *p && white(*p))
        p++;
    return p;
}

// Unlike dm_token_get it keeps the case and takes any character up to white space, so punctuation
// belongs to the name. The cursor passes the whole word even when the copy is cut.
bool dm_read_word(const char **cursor, char out[32])
{
    const char *p = dm_skip_white(*cursor);
    const char *start = p;
    while (*p && !white(*p))
        p++;
    size_t n = static_cast<size_t>(p - start);
    if (n > DM_NAME_MAX)
        n = DM_NAME_MAX;
    std::memcpy(out, start, n);
    out[n] = '\0';
    *cursor = dm_skip_white(p);
    return n > 0;
}

bool dm_read_int(std::string_view text, int *out, std::size_t *used)
{
    std::size_t at = 0;
    bool minus = false;
    // The sign is taken here because from_chars accepts no plus, and no minus for an unsigned
    // type. A second sign therefore fails as a missing digit.
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        minus = text[at++] == '-';
    // Read as a magnitude, so that the sign is checked against the int's range once.
    unsigned long long magnitude = 0;
    const char *first = text.data() + at, *last = text.data() + text.size();
    auto [end, error] = std::from_chars(first, last, magnitude);
    if (error != std::errc() || end == first)
        return false;
    // The negative side reaches one further: -2147483648 is accepted, 2147483648 is refused.
    const unsigned long long most = minus ? 2147483648ULL : 2147483647ULL;
    if (magnitude > most)
        return false;
    *out = minus ? static_cast<int>(-static_cast<long long>(magnitude)) : static_cast<int>(magnitude);
    // The count includes the sign, so "-12 rows" gives 3.
    if (used)
        *used = static_cast<std::size_t>(end - text.data());
    return true;
}

bool dm_read_whole_int(std::string_view text, int *out)
{
    std::size_t used = 0;
    int value = 0;
    // "12x" reads as 12 with 2 of 3 characters used and is refused, leaving *out untouched.
    if (!dm_read_int(text, &value, &used) || used != text.size())
        return false;
    *out = value;
    return true;
}

// The result lives in one static buffer that the next call overwrites, calls through
// dm_token_lookup included, so a caller that needs the word longer must copy it.
const char *dm_token_get(const char **cursor, int *length)
{
    static char word[32];
    const char *p = dm_skip_white(*cursor);
    int kept = 0;
    while (*p && word_char(*p)) {
        if (kept < DM_NAME_MAX)
            word[kept++] = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
        p++;
    }
    word[kept] = '\0';
    *cursor = dm_skip_white(p);
    if (length)
        *length = kept;
    return word;
}

// On a miss the cursor goes back to where it stood, so the caller can read the same text as a name
// instead. The table must be sorted. ON in kDmOnOff is compared with OFF first, sorts after it,
// and is found at index 1.
int dm_token_lookup(const char **cursor, const DmOptionName *table, int count)
{
    const char *start = *cursor;
    const char *word = dm_token_get(cursor, nullptr);
    int low = 0, high = count - 1;
    while (word[0] && low <= high) {
        int middle = (low + high) / 2;
        int order = std::strcmp(word, table[middle].name);
        if (order == 0)
            return table[middle].code;
        if (order < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    *cursor = start;
    return -1;
}

int dm_keyword_supported(int code)
{
    DmEngine *e = dm_current_engine();
    if (!e || code < 1 || code > 128)
        return 1;
    // Bits run from the highest down: code 10 is byte 1, mask 0x40. With no engine, or a code
    // outside 1 to 128, the keyword counts as supported, whereas the setter below returns -1.
    return (e->keyword_mask[(code - 1) / 8] & (0x80 >> ((code - 1) % 8))) != 0;
}

int dm_set_keyword_supported(int code, int on)
{
    DmEngine *e = dm_current_engine();
    if (!e || code < 1 || code > 128)
        return -1;
    unsigned char bit = static_cast<unsigned char>(0x80 >> ((code - 1) % 8));
    unsigned char &byte = e->keyword_mask[(code - 1) / 8];
    byte = static_cast<unsigned char>(on ? (byte | bit) : (byte & ~bit));
    return 0;
}

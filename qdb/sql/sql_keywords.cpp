// The SQL keyword table: every word the lexer turns into a keyword token, sorted so that a
// word is found by binary search without regard to case. Many of the words are reserved only:
// no statement uses them, so a statement that takes one as a name fails to parse.
#include "qdb/sql/sql_lex.h"

#include <cstring>
#include <iterator>

namespace {

// Maps a word to its keyword kind by binary search over a constant table. The search repeatedly
// compares the caller's word with a table entry, folding only the caller's side to lower case. The
// word comes with a length and needs no terminator, so the lexer can pass a stretch of the
// statement text directly. Nothing here is modified at run time, and the lookup is correct only
// while the table stays in order.
struct Keyword {
    const char *word;
    int kind;
};

// Sorted by word (lower case, byte order).
constexpr Keyword keyword_table[] = {
    {"all", QDB_KW_ALL}, {"and", QDB_KW_AND}, {"any", QDB_KW_ANY}, {"as", QDB_KW_AS},
    {"asc", QDB_KW_ASC}, {"authorization", QDB_KW_AUTHORIZATION}, {"avg", QDB_KW_AVG},
    {"begin", QDB_KW_BEGIN}, {"between", QDB_KW_BETWEEN}, {"by", QDB_KW_BY},
    {"char", QDB_KW_CHAR}, {"character", QDB_KW_CHAR}, {"check", QDB_KW_CHECK},
    {"close", QDB_KW_CLOSE}, {"cobol", QDB_KW_COBOL}, {"commit", QDB_KW_COMMIT},
    {"continue", QDB_KW_CONTINUE}, {"count", QDB_KW_COUNT}, {"create", QDB_KW_CREATE},
    {"current", QDB_KW_CURRENT}, {"cursor", QDB_KW_CURSOR}, {"database", QDB_KW_DATABASE},
    {"datetime", QDB_KW_DATETIME}, {"dec", QDB_KW_DEC}, {"decimal", QDB_KW_DEC},
    {"declare", QDB_KW_DECLARE}, {"default", QDB_KW_DEFAULT}, {"delete", QDB_KW_DELETE},
    {"desc", QDB_KW_DESC}, {"distinct", QDB_KW_DISTINCT}, {"double", QDB_KW_DOUBLE},
    {"drop", QDB_KW_DROP}, {"end", QDB_KW_END}, {"escape", QDB_KW_ESCAPE},
    {"exec", QDB_KW_EXEC}, {"exists", QDB_KW_EXISTS}, {"fetch", QDB_KW_FETCH},
    {"float", QDB_KW_FLOAT}, {"for", QDB_KW_FOR}, {"foreign", QDB_KW_FOREIGN},
    {"fortran", QDB_KW_FORTRAN}, {"found", QDB_KW_FOUND}, {"from", QDB_KW_FROM},
    {"go", QDB_KW_GO}, {"goto", QDB_KW_GOTO}, {"grant", QDB_KW_GRANT}, {"group", QDB_KW_GROUP},
    {"having", QDB_KW_HAVING}, {"in", QDB_KW_IN}, {"indicator", QDB_KW_INDICATOR},
    {"insert", QDB_KW_INSERT}, {"int", QDB_KW_INT}, {"integer", QDB_KW_INT},
    {"into", QDB_KW_INTO}, {"is", QDB_KW_IS}, {"key", QDB_KW_KEY},
    {"language", QDB_KW_LANGUAGE}, {"like", QDB_KW_LIKE}, {"long", QDB_KW_LONG},
    {"max", QDB_KW_MAX}, {"min", QDB_KW_MIN}, {"module", QDB_KW_MODULE}, {"not", QDB_KW_NOT},
    {"null", QDB_KW_NULL}, {"numeric", QDB_KW_NUMERIC}, {"of", QDB_KW_OF}, {"on", QDB_KW_ON},
    {"open", QDB_KW_OPEN}, {"option", QDB_KW_OPTION}, {"or", QDB_KW_OR},
    {"order", QDB_KW_ORDER}, {"pascal", QDB_KW_PASCAL}, {"pli", QDB_KW_PLI},
    {"precision", QDB_KW_PRECISION}, {"primary", QDB_KW_PRIMARY},
    {"privileges", QDB_KW_PRIVILEGES}, {"procedure", QDB_KW_PROCEDURE},
    {"public", QDB_KW_PUBLIC}, {"real", QDB_KW_REAL}, {"references", QDB_KW_REFERENCES},
    {"rollback", QDB_KW_ROLLBACK}, {"schema", QDB_KW_SCHEMA}, {"section", QDB_KW_SECTION},
    {"select", QDB_KW_SELECT}, {"set", QDB_KW_SET}, {"smallint", QDB_KW_SMALLINT},
    {"some", QDB_KW_SOME}, {"sql", QDB_KW_SQL}, {"sqlcode", QDB_KW_SQLCODE},
    {"sqlerror", QDB_KW_SQLERROR}, {"sum", QDB_KW_SUM}, {"table", QDB_KW_TABLE},
    {"to", QDB_KW_TO}, {"union", QDB_KW_UNION}, {"unique", QDB_KW_UNIQUE},
    {"update", QDB_KW_UPDATE}, {"user", QDB_KW_USER}, {"values", QDB_KW_VALUES},
    {"view", QDB_KW_VIEW}, {"whenever", QDB_KW_WHENEVER}, {"where", QDB_KW_WHERE},
    {"with", QDB_KW_WITH}, {"work", QDB_KW_WORK},
};
// Adding or removing a word means changing this number too. It checks the count only: a word put
// in the wrong place still compiles, but the search may miss it.
static_assert(std::size(keyword_table) == 103);

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Compares a word of any case with a lower-case table word.
int compare_word(const char *word, size_t length, const char *table_word)
{
    // Bytes are compared as unsigned, the order in which the table is sorted.
    for (size_t i = 0; i < length; i++) {
        unsigned char a = static_cast<unsigned char>(lower(word[i]));
        unsigned char b = static_cast<unsigned char>(table_word[i]);
        // A table word that ends first sorts lower, so "integer" against "int" gives 1 at index 3.
        // Stopping there also keeps the loop from reading past the table word's terminator.
        if (b == 0 || a != b)
            return b == 0 ? 1 : (a < b ? -1 : 1);
    }
    // All characters matched, but the table word may go on: "in" against "int" gives -1.
    return table_word[length] == 0 ? 0 : -1;
}

} // namespace

int qdb_keyword_kind(const char *word, size_t length)
{
    // The candidates are the entries from low up to but not including high. For "in" the search
    // probes 51 "int", 25 "declare", 38 "for", 45 "grant" and then 48 "in".
    size_t low = 0, high = std::size(keyword_table);
    while (low < high) {
        size_t mid = (low + high) / 2;
        int order = compare_word(word, length, keyword_table[mid].word);
        if (order == 0)
            return keyword_table[mid].kind;
        if (order < 0)
            high = mid;
        else
            low = mid + 1;
    }
    // Zero cannot be mistaken for a keyword, as their kinds start at 300; the lexer then makes the
    // word an identifier.
    return 0;
}

int qdb_keyword_count()
{
    return static_cast<int>(std::size(keyword_table));
}

// Fuzz target for the SQL lexer and parser of the built-in engine.
//
// The first byte chooses how the rest is read and how much memory the parse may have:
//   bit 0 clear: the rest is the statement text itself;
//   bit 0 set:   each further byte picks one word of a vocabulary of SQL words, operators,
//                names and literals, joined by blanks, so that the parser meets statements
//                that nearly parse and reaches its checks;
//   bits 1-7:    0 for unlimited memory, else the number of engine allocations that succeed
//                (times two) before memory runs short.
// Whatever the input, the parse answers accepted or an error, never touches memory outside
// its own, and leaves no engine block behind once the statement's pool is freed; a failed
// parse has freed the pool itself.
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>

#include "qdb/qdb_alloc.h"
#include "qdb/qdb_error.h"
#include "qdb/sql/sql_parse.h"
#include "vnt/sm_memory.h"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

const char *const vocabulary[] = {
    "select", "distinct", "all", "*", "from", "where", "group", "by", "having", "order", "asc", "desc",
    "union", "insert", "into", "values", "update", "set", "delete", "create", "drop", "table", "database",
    "view", "as", "current", "of", "primary", "key", "unique", "foreign", "references", "check", "not",
    "null", "int", "char", "float", "double", "long", "datetime", "smallint", "and", "or", "between",
    "not between", "like", "not like", "escape", "is", "in", "not in", "exists", "any", "some", "count",
    "count(*)", "avg", "max", "min", "sum", "(", ")", ",", ".", "=", "<>", "<", ">", "<=", ">=", "+", "-",
    "/", ";", "t", "u", "a", "b", "c", "x", "1", "0", "2.5", "'s'", "'it''s'", ":p", ":q", "--", "!",
};

size_t allocations_left;
bool limited;

void *short_alloc(size_t size)
{
    if (limited) {
        if (allocations_left == 0)
            return nullptr;
        allocations_left--;
    }
    return sm_fmalloc(size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    std::string text;
    if (data[0] & 1) {
        for (size_t i = 1; i < size; i++)
            text += std::string(i > 1 ? " " : "") + vocabulary[data[i] % std::size(vocabulary)];
    } else {
        text.assign(reinterpret_cast<const char *>(data + 1), size - 1);
    }
    limited = (data[0] >> 1) != 0;
    allocations_left = static_cast<size_t>(data[0] >> 1) * 2;

    size_t before = qdb_alloc_in_use();
    qdb_set_alloc_hooks(short_alloc, nullptr);
    QdbStatement statement{};
    int result = qdb_parse(&statement, text.c_str());
    qdb_set_alloc_hooks(nullptr, nullptr);
    if (result == 0) {
        require(statement.parsed != nullptr && qdb_error() == 0);
        require(!qdb_sql_tree_text(&statement).empty());
        qdb_free_pool(&statement.pool);
    } else {
        require(statement.parsed == nullptr && statement.pool.head == nullptr && qdb_error() != 0);
        require(limited || qdb_error() != QDB_ENOMEM);
    }
    require(qdb_alloc_in_use() == before);
    return 0;
}

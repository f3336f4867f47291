// The SQL lexer: token kinds and values of short texts, the composite tokens, numbers and what
// may follow them, strings, comments, the token length limit and the out-of-memory token.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qdb/sql/sql_lex.h"

namespace {

// Runs short texts through the SQL lexer and compares the tokens, written as strings, with
// expected ones. The lexer is started with a text and an allocator that takes its blocks from an
// arena, then called until it reports the end. Each token becomes a short string such as "id:a" or
// "int:7", and these are joined with spaces so that a whole text can be checked in one comparison.
// The arena frees its blocks when it goes out of scope, and it can refuse requests after a set
// number to imitate memory running out.
struct Arena {
    std::vector<void *> blocks;
    int fail_after = -1; // allocations allowed before failing, -1 for never
    ~Arena()
    {
        for (void *block : blocks)
            std::free(block);
    }
    static void *alloc(void *context, size_t size)
    {
        Arena *arena = static_cast<Arena *>(context);
        // Zero is never reset, so every request after the first refusal is refused too. A value of
        // -1 passes both tests and is not counted down.
        if (arena->fail_after == 0)
            return nullptr;
        if (arena->fail_after > 0)
            arena->fail_after--;
        arena->blocks.push_back(std::malloc(size));
        return arena->blocks.back();
    }
};

// The tokens of a text, written one per entry: kind names, with values for those that have one.
std::vector<std::string> tokens(const char *text, Arena *arena = nullptr)
{
    // This arena dies on return, which is harmless because token texts are copied into the result
    // strings.
    Arena local;
    if (!arena)
        arena = &local;
    QdbLexer lexer;
    qdb_lex_start(&lexer, text, Arena::alloc, arena);
    std::vector<std::string> out;
    // The bound turns a lexer that never reaches its end into a test failure instead of an endless
    // loop. It leaves room for 99 tokens and the end.
    for (int guard = 0; guard < 100; guard++) {
        QdbToken token;
        int kind = qdb_lex(&lexer, &token);
        // The kind is delivered twice, as the return value and in the token, and the two must
        // agree.
        EXPECT_EQ(kind, token.kind);
        switch (kind) {
        case QDB_TK_END:
            return out;
        case QDB_TK_NE: out.push_back("<>"); break;
        case QDB_TK_LE: out.push_back("<="); break;
        case QDB_TK_GE: out.push_back(">="); break;
        case QDB_TK_NOT_BETWEEN: out.push_back("not-between"); break;
        case QDB_TK_NOT_LIKE: out.push_back("not-like"); break;
        case QDB_TK_NOT_IN: out.push_back("not-in"); break;
        case QDB_TK_COUNT_STAR: out.push_back("count-star"); break;
        case QDB_TK_IDENTIFIER: out.push_back("id:" + std::string(token.text)); break;
        case QDB_TK_BIND: out.push_back("bind:" + std::string(token.text)); break;
        case QDB_TK_INTEGER: out.push_back("int:" + std::to_string(token.integer)); break;
        case QDB_TK_REAL: out.push_back("real:" + std::to_string(token.real)); break;
        case QDB_TK_STRING: out.push_back("str:" + std::string(token.text)); break;
        case QDB_TK_INVALID: out.push_back("invalid"); break;
        case QDB_TK_NO_MEMORY: out.push_back("no-memory"); break;
        default:
            // Kinds below 256 are the character itself, such as ')'. Keywords are written as their
            // distance from QDB_KW_ALL, so that "all" gives "kw0".
            if (kind < 256)
                out.push_back(std::string(1, static_cast<char>(kind)));
            else
                out.push_back("kw" + std::to_string(kind - QDB_KW_ALL));
        }
    }
    ADD_FAILURE() << "no end of input";
    return out;
}

std::string joined(const char *text)
{
    std::string out;
    for (const std::string &token : tokens(text))
        out += (out.empty() ? "" : " ") + token;
    return out;
}

// Must build the same string as the default branch of tokens(), as expected texts are put together
// with it.
std::string kw(int kind)
{
    return "kw" + std::to_string(kind - QDB_KW_ALL);
}

struct LexCase {
    const char *text;
    std::string expected;
};

TEST(SqlLex, TokensOfShortTexts)
{
    // A number directly followed by a letter or quote is not a number: in "12abc" both digits are
    // invalid, then abc is a name. In "1.5e" the 1 stands before a point and survives, but the 5
    // before the e does not. 4294967297 is 2^32 + 1 and yields 1. The composite tokens accept
    // white space between their parts but need whole words, so "not inner" stays a keyword and a
    // name.
    const LexCase cases[] = {
        {"a--b c", "id:a"},
        {"a--b\nc", "id:a id:c"},
        {"a - -b", "id:a - - id:b"},
        {"12abc", "invalid invalid id:abc"},
        {"12.", "int:12 ."},
        {"12.x", "int:12 . id:x"},
        {"12.5", "real:12.500000"},
        {".5", "real:0.500000"},
        {"1e3 2E-1 3.5e+2", "real:1000.000000 real:0.200000 real:350.000000"},
        {"1e", "invalid id:e"},
        {"1.5e", "int:1 . invalid id:e"},
        {"12'x'", "invalid invalid str:x"},
        {"7)", "int:7 )"},
        {"4294967297", "int:1"},
        {"count ( * )", "count-star"},
        {"COUNT(\n*\t)", "count-star"},
        {"count(a)", kw(QDB_KW_COUNT) + " ( id:a )"},
        {"counter(*)", "id:counter ( * )"},
        {"NoT  BeTwEeN", "not-between"},
        {"not\tlike", "not-like"},
        {"not\r\nin", "not-in"},
        {"notin", "id:notin"},
        {"not inner", kw(QDB_KW_NOT) + " id:inner"},
        {"not(", kw(QDB_KW_NOT) + " ("},
        {"a != b", "id:a invalid = id:b"},
        {"a || b", "id:a invalid invalid id:b"},
        {"<> <= >= < = >", "<> <= >= < = >"},
        {"=< /* ** += ==", "invalid invalid invalid invalid invalid"},
        {"+- *-", "+ - * -"},
        {"a=-1", "id:a = - int:1"},
        {"'it''s'", "str:it's"},
        {"''", "str:"},
        {"'abc", "invalid id:abc"},
        {"select;", kw(QDB_KW_SELECT) + " ;"},
        {":Name_1 :x", "bind:Name_1 bind:x"},
        {": x", "invalid id:x"},
        {":1", "invalid int:1"},
        {"MyTable", "id:mytable"},
        {"_a", "invalid id:a"},
        {"a?[\"", "id:a invalid invalid invalid"},
        {"Character INTEGER decimal", kw(QDB_KW_CHAR) + " " + kw(QDB_KW_INT) + " " + kw(QDB_KW_DEC)},
        {"\xc3\xa9", "invalid invalid"},
        {"", ""},
    };
    for (const LexCase &c : cases)
        EXPECT_EQ(joined(c.text), c.expected) << "text: " << c.text;
}

TEST(SqlLex, KeywordTableHas103WordsFoundInAnyCase)
{
    // Lookup needs the full word: "sel" is too short and "selects" too long, and both give 0.
    // "character" shares its kind with "char". The last two words sort before "all" and after
    // "work".
    EXPECT_EQ(qdb_keyword_count(), 103);
    EXPECT_EQ(qdb_keyword_kind("SeLeCt", 6), QDB_KW_SELECT);
    EXPECT_EQ(qdb_keyword_kind("all", 3), QDB_KW_ALL);
    EXPECT_EQ(qdb_keyword_kind("work", 4), QDB_KW_WORK);
    EXPECT_EQ(qdb_keyword_kind("character", 9), QDB_KW_CHAR);
    EXPECT_EQ(qdb_keyword_kind("selects", 7), 0);
    EXPECT_EQ(qdb_keyword_kind("sel", 3), 0);
    EXPECT_EQ(qdb_keyword_kind("a", 1), 0);
    EXPECT_EQ(qdb_keyword_kind("zzz", 3), 0);
}

TEST(SqlLex, TokensLongerThan80CharactersEndTheInput)
{
    // One name exactly at the limit and one just past it. The second ends the input at once, so
    // the x behind it is not delivered either.
    std::string name80(80, 'a'), name81(81, 'b');
    EXPECT_EQ(joined(("drop table " + name80).c_str()), kw(QDB_KW_DROP) + " " + kw(QDB_KW_TABLE) + " id:" + name80);
    EXPECT_EQ(joined(("drop table " + name81 + " x").c_str()), kw(QDB_KW_DROP) + " " + kw(QDB_KW_TABLE));
    // The colon counts: with 80 letters the bind is 81 characters long. The number on the next
    // line reaches 81 with its leading 1.
    EXPECT_EQ(joined((":" + name80 + " x").c_str()), "");
    EXPECT_EQ(joined(("1" + std::string(80, '0') + " x").c_str()), "");
    // Strings and comments are not limited.
    std::string long_text(200, 's');
    EXPECT_EQ(joined(("'" + long_text + "' x").c_str()), "str:" + long_text + " id:x");
    EXPECT_EQ(joined(("x --" + long_text + "\ny").c_str()), "id:x id:y");
    // White space inside a composite token counts as well: 3 + 80 + 2 makes 85 characters.
    EXPECT_EQ(joined(("not" + std::string(80, ' ') + "in").c_str()), "");
}

TEST(SqlLex, MemoryShortGivesTheOutOfMemoryToken)
{
    Arena arena;
    // The name a uses the one allowed block, so the string and the bind fail. The integer needs no
    // memory and still comes through, which shows that the lexer goes on after a failure.
    arena.fail_after = 1;
    EXPECT_EQ(tokens("a 'b' :c 1", &arena), (std::vector<std::string>{"id:a", "no-memory", "no-memory", "int:1"}));
}

} // namespace

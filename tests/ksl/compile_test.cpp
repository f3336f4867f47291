// The KSL compiler: statement shapes, keywords, comments, continuation lines, procedure headers
// and the compile errors with the line where compilation stopped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ksl/modules/ksl_module.h"
#include "ksl/source/ksl_script.h"
#include "vnt/sm_ksl.h"

namespace {

struct Compiled {
    int status = 0;
    int line = 0;
    std::string offending;
    KslProc *procs = nullptr;
    ~Compiled() { ksl_free_procs(procs); }
};

void compile(const std::string &source, Compiled *c)
{
    c->status = ksl_compile(&c->procs, &c->line, ksl_text_line_reader(source), &c->offending);
}

// "type:text" of every statement of a procedure, joined with " | ".
std::string statements(const KslProc *proc)
{
    std::string out;
    for (const KslStmt *s = proc ? proc->statements : nullptr; s; s = s->next)
        out += (out.empty() ? "" : " | ") + std::to_string(s->type) + ":" + s->text;
    return out;
}

TEST(KslCompiler, StatementsGetTheirTypeAndText)
{
    struct Case {
        const char *source;
        const char *expected;
    } cases[] = {
        {"x = 1", "16:x = 1"},
        {"x = 1;", "16:x = 1"},
        {"math total = a + b", "16:total = a + b"},
        {"IF x > 1\ny = 2", "6:x > 1 | 16:y = 2"},
        {"sql select * from t;", "29:select * from t;"},
        {"dbms close all;", "30:close all;"},
        {"for i = 1 while i < 3 step 2\ny = i", "1:i = 1 | 3:2 | 2:i < 3 | 16:y = i"},
        {"for i = 1 WHILE i < 3\ny = i", "1:i = 1 | 3:1 | 2:i < 3 | 16:y = i"},
        // "while" and "step" count only as whole words, not inside a name
        {"for awhile = 1 while awhile < maxstep step 2\ny = 1", "1:awhile = 1 | 3:2 | 2:awhile < maxstep | 16:y = 1"},
        {"if a\nb = 1\nelse if c\nd = 1\nelse\ne = 1", "6:a | 16:b = 1 | 8:c | 16:d = 1 | 7: | 16:e = 1"},
        {"break 2", "4:2"},
        {"break", "4:"},
        {"msg emsg \"hello\"", "23:\"hello\""},
        {"parms a b", "18:a b"},
        {"parms deref a", "45:a"},
        {"{\n}\n{}\n{ }", "31: | 32: | 36: | 36:"},
        {"call f \"a // b\" // a comment", "11:f \"a // b\""},
        {"call f /* a comment */", "11:f"},
        {"call f \\\n   more", "11:f    more"},
        {"call f \\\\", "11:f \\"},
        {"# a comment line\ncall g", "11:g"},
        {"/* several\nlines */\ncall g", "11:g"},
        {"return", "17:"},
        {"include other", "40:other"},
    };
    for (const Case &c : cases) {
        Compiled result;
        compile(c.source, &result);
        SCOPED_TRACE(c.source);
        ASSERT_EQ(result.status, 0) << result.line << " " << result.offending;
        ASSERT_NE(result.procs, nullptr);
        EXPECT_FALSE(result.procs->named);
        EXPECT_EQ(statements(result.procs), c.expected);
    }
}

TEST(KslCompiler, LinesAndColonsAreNoted)
{
    Compiled c;
    compile("\n// comment\ncall f :a :b\n\nx = \\\n 1\ncall g", &c);
    ASSERT_EQ(c.status, 0);
    const KslStmt *call = c.procs->statements;
    EXPECT_EQ(call->line, 3);
    EXPECT_EQ(call->colon_count, 2);
    EXPECT_EQ(call->last_colon, 5);
    EXPECT_EQ(call->next->line, 5);
    EXPECT_EQ(call->next->colon_count, 0);
    EXPECT_EQ(call->next->next->line, 7);
}

TEST(KslCompiler, HeadersSplitTheSourceIntoProcedures)
{
    Compiled c;
    compile("x = 1\nproc add(a, b(5))\nreturn a + b\nstring proc name\nreturn \"n\"\nDOUBLE PROC half\n"
            "return 0.5\nproc words\nparms w",
            &c);
    ASSERT_EQ(c.status, 0) << c.offending;
    const KslProc *p = c.procs;
    EXPECT_FALSE(p->named);
    EXPECT_EQ(statements(p), "16:x = 1");
    p = p->next;
    EXPECT_EQ(p->name, "add(a, b(5))");
    EXPECT_EQ(ksl_proc_bare_name(p), "add");
    EXPECT_EQ(p->kind, KSL_PROC_HAS_PARMS);
    EXPECT_EQ(statements(p), "45:a, b(5) | 17:a + b");
    p = p->next;
    EXPECT_EQ(p->name, "name");
    EXPECT_EQ(p->kind, KSL_PROC_STRING);
    p = p->next;
    EXPECT_EQ(p->name, "half");
    EXPECT_EQ(p->kind, KSL_PROC_DOUBLE);
    p = p->next;
    EXPECT_EQ(p->kind, KSL_PROC_HAS_PARMS);
    EXPECT_EQ(p->next, nullptr);

    Compiled header_first;
    compile("proc only\nreturn 1", &header_first);
    ASSERT_EQ(header_first.status, 0);
    EXPECT_TRUE(header_first.procs->named);
    EXPECT_EQ(header_first.procs->next, nullptr);
}

TEST(KslCompiler, ErrorsNameTheMessageAndTheLine)
{
    struct Case {
        const char *source;
        int status;
        int line;
    } cases[] = {
        {"call f\nfoo bar", SM_EQUALS, 2},
        {"math total", SM_EQUALS, 1},
        {"\nfor i = 1 until i > 3", SM_FOR, 2},
        {"if x\nelse\ny = 1", SM_ILLELSE, 2},
        {"else if\n", SM_NOARGS, 1},
        {"if x\ny = 1\nelse y = 2", SM_EXCESS, 3},
        {"call f\n/* open\nnever closed", SM_UNCLOSED_COMM, 3},
        {"call f\n  */", SM_ILLCLOSE_COMM, 2},
        {"/* done */ x = 1", SM_EXCESS, 1},
        {"call f /* done */ more", SM_EXCESS, 1},
        {"break two", SM_NUMBER, 1},
        {"next 1", SM_EXCESS, 1},
        {"flush now", SM_EXCESS, 1},
        {"}", SM_RCURLY, 1},
        {"{ x", SM_EXCESS, 1},
        {"call", SM_NOARGS, 1},
        {"proc", SM_NOARGS, 1},
        {"string name", SM_VERB_UNKNOWN, 1},
        {"proc f(a, b\nx = 1", SM_MISSPARENS, 1},
        {"msg loud \"x\"", SM_VERB_UNKNOWN, 1},
        {"msg emsg", SM_NOARGS, 1},
        {"x = 1\nif x", SM_EOT, 2},
        {"while x\n\n", SM_EOT, 2},
        {"{\nx = 1", SM_EOT, 2},
        {"call f \\", SM_EOT, 1},
    };
    for (const Case &c : cases) {
        Compiled result;
        compile(c.source, &result);
        SCOPED_TRACE(c.source);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.line, c.line);
        EXPECT_EQ(result.procs, nullptr);
    }
}

TEST(KslCompiler, TheOffendingStatementIsHandedBack)
{
    Compiled c;
    compile("call f\nnot an assignment", &c);
    EXPECT_EQ(c.status, SM_EQUALS);
    EXPECT_EQ(c.offending, "not an assignment");
}

TEST(KslCompiler, KeywordNamesForMessages)
{
    EXPECT_STREQ(ksl_stmt_keyword(6), "if");
    EXPECT_STREQ(ksl_stmt_keyword(8), "else if");
    EXPECT_STREQ(ksl_stmt_keyword(23), "emsg");
    EXPECT_STREQ(ksl_stmt_keyword(45), "deref");
    EXPECT_STREQ(ksl_stmt_keyword(42), "");
    EXPECT_STREQ(ksl_stmt_keyword(49), "");
}

TEST(KslScanners, NumbersIdentifiersAndWords)
{
    EXPECT_EQ(ksl_number_len("12"), 2);
    EXPECT_EQ(ksl_number_len("-1.5)"), 4);
    EXPECT_EQ(ksl_number_len("0x1f,"), 4);
    EXPECT_EQ(ksl_number_len("12a"), 0);
    EXPECT_EQ(ksl_number_len("-"), 0);
    EXPECT_EQ(ksl_ident_len("name.part$x+1"), 11);
    EXPECT_EQ(ksl_ident_len("9lives"), 0);
    const char *p = "  -42.7 rest";
    EXPECT_EQ(scan_int(&p), -42);
    EXPECT_STREQ(p, " rest");
    char word[4];
    EXPECT_EQ(scan_word("abcdef ghi", word, sizeof word), 6);
    EXPECT_STREQ(word, "abc");
    std::string value;
    EXPECT_EQ(scan_text_value("'it\\'s' more", &value), 7);
    EXPECT_EQ(value, "it's");
    EXPECT_EQ(scan_text_value("\"open", &value), -1);
    EXPECT_EQ(scan_text_value("name", &value), -1);
}

TEST(KslScanners, OccurrenceTokens)
{
    struct Case {
        const char *text;
        int base;
        int result;
        const char *token;
    } cases[] = {
        {"#3", 0, 3, "#3"}, {"#+2 x", 5, 7, "#+2"}, {"#-9", 5, -1, ""}, {"#0", 0, -1, ""},
        {"*", 0, 0, "*"},   {"@total", 0, -2, "@total"}, {"name", 0, 0, "name"}, {"#4x", 0, -1, ""},
    };
    for (const Case &c : cases) {
        const char *p = c.text;
        std::string token;
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_occurrence_token(&p, c.base, &token), c.result);
        if (c.result != -1) {
            EXPECT_EQ(token, c.token);
        }
    }
}

} // namespace

namespace {

TEST(KslScanners, SignedIntegerLists)
{
    long values[4] = {};
    int relative[4] = {};
    const char *p = "(+1, -2 ,3) rest";
    EXPECT_EQ(parse_signed_int_list(&p, values, relative, 4), 3);
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(relative[0], 1);
    EXPECT_EQ(values[1], 2);
    EXPECT_EQ(relative[1], -1);
    EXPECT_EQ(values[2], 3);
    EXPECT_EQ(relative[2], 0);
    EXPECT_STREQ(p, " rest");
    p = "(1, 2";
    EXPECT_EQ(parse_signed_int_list(&p, values, relative, 4), -1);
    p = "7,8,9";
    EXPECT_EQ(parse_signed_int_list(&p, values, relative, 2), 2);
    p = "nosuchname";
    EXPECT_EQ(scan_int_or_ref(&p), -1);
}

} // namespace

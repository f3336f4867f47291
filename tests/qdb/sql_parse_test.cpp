// The SQL parser: which statements are accepted and as what kind, which are refused and with
// which error, the trees of conditions and expressions, column specs shared per scope, the
// key checks of CREATE TABLE, deep nesting, and the pool given back after a failed parse.
#include <cstdint>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "qdb/qdb_alloc.h"
#include "qdb/qdb_error.h"
#include "qdb/sql/sql_parse.h"
#include "vnt/sm_memory.h"

namespace {

// A statement with its own pool, freed with it.
struct Parsed {
    // Zeroed before the parse, so the pool starts empty and parsed is null.
    QdbStatement statement{};
    int result = 0;
    // Parsing happens during construction, so a test looks at result before it follows any pointer
    // into the tree.
    explicit Parsed(const std::string &text) { result = qdb_parse(&statement, text.c_str()); }
    // Nodes of the tree live in this pool, so pointers taken from the statement are valid only
    // while this object exists.
    ~Parsed() { qdb_free_pool(&statement.pool); }
    // parsed points at the integer kind that heads the statement's struct, which is why the tests
    // can cast the same pointer to the struct itself. Without a parsed statement the kind is 0.
    int kind() const { return statement.parsed ? *statement.parsed : 0; }
    std::string tree() const { return qdb_sql_tree_text(&statement); }
};

// The statement kind of an accepted text, or minus the error code of a refused one.
int outcome(const std::string &text)
{
    // Success gives a positive kind and refusal a negative code, so one integer tells both apart:
    // 430 for an accepted select, -10 for a syntax error.
    Parsed parsed(text);
    if (parsed.result == 0) {
        // A refusal from an earlier case must not linger in the error state once a parse succeeds.
        EXPECT_EQ(qdb_error(), 0) << text;
        return parsed.kind();
    }
    // A refused parse must hand back neither a tree nor pool blocks. This is checked before the
    // destructor could free anything.
    EXPECT_EQ(parsed.statement.parsed, nullptr) << text;
    EXPECT_EQ(parsed.statement.pool.head, nullptr) << text;
    return -qdb_error();
}

std::string tree(const std::string &text)
{
    Parsed parsed(text);
    EXPECT_EQ(parsed.result, 0) << text << " error " << qdb_error();
    // The text is returned as a string of its own, so it stays valid after the pool is freed on
    // return.
    return parsed.tree();
}

struct OutcomeCase {
    const char *text;
    int expected; // statement kind, or minus the error code
};

void expect_outcomes(const OutcomeCase *cases, size_t n)
{
    // Each case is parsed with a fresh statement, and a mismatch is reported with its text without
    // stopping the rest.
    for (size_t i = 0; i < n; i++)
        EXPECT_EQ(outcome(cases[i].text), cases[i].expected) << cases[i].text;
}

TEST(SqlParse, EveryProductionIsAcceptedAsItsKind)
{
    // The cases show the number of each statement: 393 and 394 create a database and a table, 402
    // and 403 drop them, 398 deletes, 410 inserts, 430 selects and 442 updates. Names are not
    // looked up at this stage: no table t or u exists, yet statements about them are accepted.
    const OutcomeCase cases[] = {
        {"create database shop", 393},
        {"create database 'c:\\data\\shop.db'", 393},
        {"drop database shop", 402},
        {"drop database 'shop'", 402},
        {"create table t (a int, b char(10), c float, d double, e long, f datetime)", 394},
        {"create table t (a integer not null, b character(3) not null unique, primary key (a))", 394},
        {"create table t (a int not null primary key, b int references u (x))", 394},
        {"create table t (a int not null, b int not null, unique (a, b), foreign key (a, b) references u (x, y))", 394},
        {"drop table t", 403},
        {"delete from t", 398},
        {"delete from t where a = 1", 398},
        {"insert into t values (1, -2, +3.5, 'x', :b, null)", 410},
        {"insert into t (a, b) values (1, 2)", 410},
        {"insert into t select * from u", 410},
        {"insert into t (a) select b from u where c > 0", 410},
        {"update t set a = 1", 442},
        {"update t set a = a + 1, b = null where c = :k", 442},
        {"select * from t", 430},
        {"select all a, b from t", 430},
        {"select distinct a from t, u x", 430},
        {"select a from t where a = 1 or b <> 2 and not c > 3", 430},
        {"select a from t where a < 1 and b <= 2 and c >= 3", 430},
        {"select a from t where a between 1 and 2 and b not between 3 and 4", 430},
        {"select a from t where a like 'x%' and b not like :p escape '!'", 430},
        {"select a from t where a is null and b is not null", 430},
        {"select a from t where a in (1, -2, 'x', :b) and b not in (select c from u)", 430},
        {"select a from t where a in (select c from u)", 430},
        {"select a from t where a = any (select c from u) and b > all (select c from u)", 430},
        {"select a from t where a < some (select c from u)", 430},
        {"select a from t where exists (select * from u where u.c = t.a)", 430},
        {"select a from t where a = (select max(c) from u)", 430},
        {"select count(*), count(a), avg(all b), sum(distinct c), min(d), max(e) from t", 430},
        {"select a, count(*) from t group by a, t.b having count(*) > 1", 430},
        {"select -a, +b, (a + b) * c / 2 - 1.5e3, :x from t", 430},
        {"select a from t union select b from u", 430},
        {"select a from t union all (select b from u union select c from v)", 430},
        {"(select a from t)", 430},
        {"select a, b from t order by 1, b desc, t.a asc", 430},
        {"select a from t where (a = 1 or b = 2) and ((c = 3))", 430},
        {"select a from t where (a + 1) * 2 = b and ((a)) = 1", 430},
        {"select a from t where not (a = 1)", 430},
        {"SELECT A FROM T -- trailing comment", 430},
    };
    expect_outcomes(cases, std::size(cases));
}

TEST(SqlParse, RefusedFormsAreSyntaxErrors)
{
    // Most cases sit close to an accepted form. "a = null" is refused while "a is null" beside it
    // passes, and a subquery may stand to the right of a comparison but not to its left. A check
    // on a column is a plain syntax error, whereas one at table level gets its own code, 14. A
    // trailing semicolon is refused as well, since the statement must end with the text.
    const OutcomeCase cases[] = {
        {"select * from t;", -10},
        {"select a from t where a = null", -10},
        {"select a from t where a is null", 430},
        {"select a b from t", -10},
        {"select a as b from t", -10},
        {"select t.* from t", -10},
        {"select (select a from u) from t", -10},
        {"select a from t where a in (b, c)", -10},
        {"select a from t where a + 1 like 'x'", -10},
        {"select a from t where (a) is null", -10},
        {"select a from t where a != 1", -10},
        {"select a || b from t", -10},
        {"create table t (a smallint)", -10},
        {"create table t (a decimal)", -10},
        {"create table t (a real)", -10},
        {"create table t (a numeric)", -10},
        {"create table t (a char)", -10},
        {"create table t (a char(0))", -10},
        {"create table t (a int check (a > 0))", -10},
        {"create table t (a int, check (a > 0))", -14},
        {"create table t (a int references u)", -10},
        {"create table t (a int, foreign key (a) references u)", -10},
        {"create view v as select a from t", -10},
        {"create view v (x) as select a from t", -10},
        {"drop view v", -10},
        {"delete from t where current of c", -10},
        {"update t set a = 1 where current of c", -10},
        {"select a from t order by 0", -10},
        {"select a from t where a = (select b from u union select c from v)", -10},
        {"select a from t where a = ((select b from u))", -10},
        {"select a from t where (select b from u) = a", -10},
        {"select a from t where a = all (1)", -10},
        {"insert into t values (- 'x')", -10},
        {"insert into t values (a)", -10},
        {"insert into t values (1 + 2)", -10},
        {"select user from t", -10},
        {"select a from t where a = 1 !", -10},
        {"", -10},
        {"select", -10},
        {"drop", -10},
        {"create", -10},
        {"select a from t t2 x", -10},
    };
    expect_outcomes(cases, std::size(cases));
}

TEST(SqlParse, ColumnConstraintsFollowTheGrammar)
{
    // "primary key" and "unique" are accepted on a column only after "not null", and nothing may
    // follow them there. A column without constraints is fine.
    const OutcomeCase cases[] = {
        {"create table t (a integer, b character(3))", 394},
        {"create table t (a int not null primary key)", 394},
        {"create table t (a int not null unique)", 394},
        {"create table t (a int primary key)", -10},
        {"create table t (a int unique)", -10},
        {"create table t (a int not null not null)", -10},
        {"create table t (a int not null unique not null)", -10},
    };
    expect_outcomes(cases, std::size(cases));
    // Keys declared on a column end up in the same lists as those declared for the table: a's
    // "primary key" becomes (primary (a)) after the columns. The second number of a column is its
    // length, 4 for the int and 3 for char(3).
    EXPECT_EQ(tree("create table t (a int not null primary key, b char(3) not null unique, c int references u (x))"),
              "(create-table t (a 102 4 not-null) (b 106 3 not-null) (c 102 4) (primary (a)) (unique (b))"
              " (foreign (c) u (x)))");
}

TEST(SqlParse, KeyChecksOfCreateTable)
{
    // Code 42 is a key over a column that may be null, 43 a second primary key, and 44 a key over
    // the same set of columns in any order, so (a, b) and (b, a) clash while (a) and (a, b) do
    // not. Code 8 is an unknown column, 35 unequal column counts and 16 a difference in type or
    // length. A reference to the table being created is checked against its own columns, one to
    // another table is not. The last case names a column before it is declared, so keys can be
    // checked only after the whole list is read.
    const OutcomeCase cases[] = {
        {"create table t (a int, primary key (a))", -42},
        {"create table t (a int, unique (a))", -42},
        {"create table t (a int not null, b int not null, primary key (a), primary key (b))", -43},
        {"create table t (a int not null primary key, b int not null, primary key (b))", -43},
        {"create table t (a int not null, b int not null, primary key (a, b), unique (b, a))", -44},
        {"create table t (a int not null, unique (a), unique (a))", -44},
        {"create table t (a int not null, b int not null, primary key (a), unique (a, b))", 394},
        {"create table t (a int not null, primary key (a, a))", -32},
        {"create table t (a int not null, primary key (b))", -8},
        {"create table t (a int, foreign key (b) references u (x))", -8},
        {"create table t (a int, b int, foreign key (a, b) references u (x))", -35},
        {"create table t (a int, b int, foreign key (a) references t (b))", 394},
        {"create table t (a int, b int, foreign key (a) references t (c))", -8},
        {"create table t (a int, b char(4), foreign key (a) references t (b))", -16},
        {"create table t (a char(3), b char(4), foreign key (a) references t (b))", -16},
        {"create table t (a int, foreign key (a) references t (a))", -32},
        {"create table t (primary key (a), a int not null)", 394},
    };
    expect_outcomes(cases, std::size(cases));
}

TEST(SqlParse, QueryChecks)
{
    // Code 2 is a repeated table name, where an alias counts as the name: "t, t x" passes and "t
    // x, u x" does not. One block may hold a single distinct, even over the same column, but
    // max(distinct a) does not use it up and a subquery has its own. Code 9 is a delete or update
    // that reads its target in a subquery, at any depth. Code 34 compares the values with the
    // column list, so without a list there is nothing to compare.
    const OutcomeCase cases[] = {
        {"select a from t, t", -2},
        {"select a from t x, u x", -2},
        {"select a from t, t x", 430},
        {"select a from t where a in (select b from t)", 430},
        {"select count(distinct a), count(distinct b) from t", -10},
        {"select count(distinct a), count(distinct a) from t", -10},
        {"select distinct count(distinct a) from t", -10},
        {"select distinct max(distinct a) from t", 430},
        {"select distinct a from t where a in (select distinct b from u)", 430},
        {"select count(distinct a) from t where b in (select count(distinct c) from u)", 430},
        {"delete from t where a in (select b from t)", -9},
        {"delete from t where exists (select * from u where u.a in (select a from t))", -9},
        {"update t set a = 1 where a = (select max(b) from t)", -9},
        {"delete from t where a in (select b from u)", 398},
        {"insert into t (a, b) values (1)", -34},
        {"insert into t (a) values (1, 2)", -34},
        {"insert into t values (1, 2)", 410},
    };
    expect_outcomes(cases, std::size(cases));
}

TEST(SqlParse, ConditionAndExpressionTrees)
{
    // Precedence shows in the nesting: "a = 1 or b = 2 and c = 3" groups the "and" first, and
    // "not" binds tighter than both. Negated forms are wrapped in a plain not, and "not in" over a
    // subquery becomes not (= any ...). A missing escape appears as ''. The distinct of max is
    // dropped, as repeats cannot change a maximum. Unions group from the left, a sort column
    // without a direction is asc, and the r in 2.5r marks a real.
    struct TreeCase {
        const char *text;
        const char *expected;
    } cases[] = {
        {"select * from t where a = 1 or b = 2 and c = 3", "(select * from t where (or (= a 1) (and (= b 2) (= c 3))))"},
        {"select * from t where not a = 1 and b = 2", "(select * from t where (and (not (= a 1)) (= b 2)))"},
        {"select - - 1 from t", "(select (neg (neg 1)) from t)"},
        {"select a - -b from t", "(select (- a (neg b)) from t)"},
        {"select -a * b + c / d - e from t", "(select (- (+ (* (neg a) b) (/ c d)) e) from t)"},
        {"select * from t where (a + 1) * 2 = b", "(select * from t where (= (* (+ a 1) 2) b))"},
        {"select * from t where a not between 1 and 2", "(select * from t where (not (between a 1 2)))"},
        {"select * from t where a like 'x'", "(select * from t where (like a 'x' ''))"},
        {"select * from t where a not like 'x' escape '\\'", "(select * from t where (not (like a 'x' '\\')))"},
        {"select * from t where a is not null", "(select * from t where (not (is-null a)))"},
        {"select * from t where a in (1, -2, +2.5)", "(select * from t where (in a (1 -2 2.5r)))"},
        {"select * from t where a not in (select b from u)", "(select * from t where (not (= any a (select b from u))))"},
        {"select * from t where a >= all (select b from u)", "(select * from t where (>= all a (select b from u)))"},
        {"select * from t where a = (select max(b) from u)", "(select * from t where (= a (select (max b) from u)))"},
        {"select * from t where exists (select * from u)", "(select * from t where (exists (select * from u)))"},
        {"select count(*), count(distinct a), max(distinct b) from t x", "(select (count*) (count distinct a) (max b) from x=t)"},
        {"select a from t union select a from u union all select a from v",
         "(union-all (union (select a from t) (select a from u)) (select a from v))"},
        {"select a from t order by 1 desc, t.a", "(select a from t) order (1 desc) (t.a asc)"},
        {"insert into t (a, b) values (-5, null)", "(insert t (a b) (values -5 null))"},
        {"update t set a = :v, b = null where c = 'it''s'", "(update t set (a :v) (b null) where (= c 'it's'))"},
        {"delete from t where a < 2", "(delete t where (< a 2))"},
    };
    for (const TreeCase &c : cases)
        EXPECT_EQ(tree(c.text), c.expected) << c.text;
}

TEST(SqlParse, SignsOfValueListsAreFoldedIntoTheLiteral)
{
    // 2147483648 is one more than the largest 32-bit integer, so this is the boundary where the
    // digits fit only together with their sign.
    Parsed parsed("insert into t values (-2147483648, -1.5)");
    ASSERT_EQ(parsed.result, 0);
    // The cast is valid because the parsed pointer is the start of the insert struct. The
    // assertion above keeps a refused text from reaching it.
    auto *insert = reinterpret_cast<QdbInsertStmt *>(parsed.statement.parsed);
    const QdbExpr *first = insert->values->first;
    // The body is an untyped pointer whose meaning depends on the node's code, so the code is
    // asserted before the casts. A sign kept as a separate negation node would stop the test here.
    ASSERT_EQ(first->code, QDB_NODE_LITERAL);
    EXPECT_EQ(static_cast<QdbValue *>(first->body)->integer, INT32_MIN);
    EXPECT_EQ(static_cast<QdbValue *>(first->next->body)->real, -1.5);
}

TEST(SqlParse, LiteralsAndBindsCarryTheirValues)
{
    Parsed parsed("select 'abc', 7, 2.5, :First, :first from t");
    ASSERT_EQ(parsed.result, 0);
    auto *select = reinterpret_cast<QdbSelectStmt *>(parsed.statement.parsed);
    const QdbExpr *item = select->query->block->select.first;
    // Applies to the three literals alone; the bind nodes after them are checked through the
    // statement's bind list.
    auto value = [](const QdbExpr *node) { return static_cast<QdbValue *>(node->body); };
    EXPECT_EQ(value(item)->type, QDB_CHAR);
    // The length of a text includes its terminating zero: three letters give 4.
    EXPECT_EQ(value(item)->length, 4);
    EXPECT_EQ(value(item->next)->type, QDB_INTEGER);
    EXPECT_EQ(value(item->next)->length, 4);
    EXPECT_EQ(value(item->next->next)->type, QDB_DOUBLE);
    EXPECT_EQ(value(item->next->next)->length, 8);
    // Binds in order of appearance; names keep their case, so these are two binds.
    ASSERT_EQ(parsed.statement.binds.count, 2);
    // Bind names are compared with their case, unlike table and column names, which are folded to
    // lower case.
    EXPECT_STREQ(parsed.statement.binds.first->name, "First");
    EXPECT_STREQ(parsed.statement.binds.last->name, "first");
    // Five items give five result columns, although the binds have no value yet.
    EXPECT_EQ(select->query->block->result.count, 5);
}

TEST(SqlParse, ColumnSpecsAreSharedPerNameAndQualifierInOneScope)
{
    // "t.a" and "a" differ because one has a qualifier, while T.A folds to "t.a". The unqualified
    // a in the where clause belongs to the same scope, so it adds no third spec.
    Parsed parsed("select t.a, t.a, a, T.A from t where a in (select a from u)");
    ASSERT_EQ(parsed.result, 0);
    auto *select = reinterpret_cast<QdbSelectStmt *>(parsed.statement.parsed);
    QdbQuerySpec *block = select->query->block;
    const QdbExpr *one = block->select.first;
    const QdbExpr *two = one->next;
    const QdbExpr *three = two->next;
    // Comparing body pointers tests for the same spec object, not merely for equal names.
    EXPECT_EQ(one->body, two->body);
    EXPECT_NE(one->body, three->body);
    EXPECT_EQ(one->body, three->next->body);
    // Two specs for the outer block, "t.a" and "a"; the one in the subquery is not counted here.
    EXPECT_EQ(block->scope->specs.count, 2);
    // The subquery's "a" is a column reference of its own scope.
    auto *in = static_cast<QdbQuantified *>(block->table.where->body);
    // An "in" over a subquery is stored as a quantified comparison, which is how the inner block
    // is reached. Its column has the same spelling as the outer a but must be a separate spec.
    EXPECT_NE(in->subquery->select.first->body, three->body);
    // The inner scope points to the outer one, the link that a name of an outer table would be
    // followed through.
    EXPECT_EQ(in->subquery->scope->enclosing, block->scope);
}

TEST(SqlParse, GroupByMarksGroupingColumns)
{
    Parsed parsed("select a, b from t group by a");
    ASSERT_EQ(parsed.result, 0);
    auto *select = reinterpret_cast<QdbSelectStmt *>(parsed.statement.parsed);
    const QdbExpr *a = select->query->block->select.first;
    // The mark is set through "group by", yet it is read here from the select list. That works
    // because both mentions of a share one spec; b is not grouped and keeps 0.
    EXPECT_EQ(static_cast<QdbColumnSpec *>(a->body)->grouping, 1);
    EXPECT_EQ(static_cast<QdbColumnSpec *>(a->next->body)->grouping, 0);
}

TEST(SqlParse, NamesAreCutTo32Characters)
{
    // Names that differ only in their 33rd character become the same name after the cut.
    std::string name32(32, 'n');
    Parsed parsed("select " + name32 + "x, " + name32 + "y from " + name32 + "t, " + name32 + "u");
    // The texts have two column names and two table names that collapse. Repeated columns are
    // allowed, so the refusal comes from the tables.
    EXPECT_EQ(parsed.result, 1);
    EXPECT_EQ(qdb_error(), QDB_EDUPTABLE); // both tables are the same 32-character name
    // With a single table the parse succeeds, and the two columns can be seen to share one spec.
    Parsed columns("select " + name32 + "x, " + name32 + "y from t");
    ASSERT_EQ(columns.result, 0);
    auto *select = reinterpret_cast<QdbSelectStmt *>(columns.statement.parsed);
    const QdbExpr *first = select->query->block->select.first;
    EXPECT_EQ(first->body, first->next->body);
    EXPECT_EQ(std::string(static_cast<QdbColumnSpec *>(first->body)->name), name32);
}

TEST(SqlParse, UpperAndLowerCaseGiveTheSameTree)
{
    // The lower-case text is the reference for the comparison. The literal tree at the end of the
    // test fixes its value too, so that two equally wrong trees would not pass.
    std::string lower = tree("select * from orders where qty > 1");
    EXPECT_EQ(tree("SELECT * FROM Orders WHERE QTY > 1"), lower);
    EXPECT_EQ(lower, "(select * from orders where (> qty 1))");
}

TEST(SqlParse, LongNamesEndTheInput)
{
    // With 80 letters the name is still a token and the statement is a drop table. With 81 the
    // lexer ends the input, so the parser meets "drop table" with no name and reports a syntax
    // error, not a name that is too long.
    EXPECT_EQ(outcome("drop table " + std::string(80, 't')), 403);
    EXPECT_EQ(outcome("drop table " + std::string(81, 't')), -10);
}

TEST(SqlParse, DeepNestingIsRefusedWithoutExhaustingTheStack)
{
    // Each text below drives a different recursion of the parser to this depth: bracketed
    // conditions, not, signs, bracketed expressions and subqueries. A parser that followed them
    // without a limit could overflow the stack and end the whole test program, so getting any
    // result back matters as much as the code.
    const int levels = 10000;
    // These brackets are balanced and the condition is valid, so the refusal comes from the depth
    // alone.
    std::string brackets = "select a from t where " + std::string(levels, '(') + "a = 1" + std::string(levels, ')');
    EXPECT_EQ(outcome(brackets), -10);
    std::string nots = "select a from t where ";
    for (int i = 0; i < levels; i++)
        nots += "not ";
    EXPECT_EQ(outcome(nots + "a = 1"), -10);
    // The spaces are needed: two adjacent minus signs would begin a comment and hide the rest of
    // the text.
    std::string signs = "select ";
    for (int i = 0; i < levels; i++)
        signs += "- ";
    EXPECT_EQ(outcome(signs + "1 from t"), -10);
    // Brackets in the select list go through the expression rules, not through the conditions
    // tested above.
    std::string expression = "select " + std::string(levels, '(') + "1" + std::string(levels, ')') + " from t";
    EXPECT_EQ(outcome(expression), -10);
    // Each level opens a complete select inside the previous one, so whole query blocks nest, not
    // just operators.
    std::string subqueries = "select a from t where exists ";
    for (int i = 0; i < levels; i++)
        subqueries += "(select a from t where exists ";
    EXPECT_EQ(outcome(subqueries + "x"), -10);
    // Moderate nesting stays accepted.
    EXPECT_EQ(outcome("select a from t where " + std::string(50, '(') + "a = 1" + std::string(50, ')')), 430);
}

TEST(SqlParse, FailedParsesGiveBackEveryBlock)
{
    // Taken before the loop and compared after every text, so a leak shows at the text that caused
    // it.
    size_t before = qdb_alloc_in_use();
    // The texts fail at different stages: a repeated table, a syntax error, a key check, a second
    // distinct and a count of values. Blocks taken before each of these points must be returned.
    for (const char *text : {"select a from t, t", "select a from t where a = null", "create table t (a int, unique (a))",
                             "select distinct count(distinct a) from t", "insert into t (a) values (1, 2)"}) {
        // A bare statement is used instead of Parsed, whose destructor would free the pool and
        // could hide blocks left behind.
        QdbStatement statement{};
        EXPECT_EQ(qdb_parse(&statement, text), 1) << text;
        EXPECT_EQ(statement.pool.head, nullptr) << text;
        EXPECT_EQ(qdb_alloc_in_use(), before) << text;
    }
}

// Memory running short at every allocation of a parse in turn: error 1, nothing kept.
size_t allocations_left;
void *counting_alloc(size_t size)
{
    // The counter stays at 0 after the first refusal, so later requests in the same parse are
    // refused too.
    if (allocations_left == 0)
        return nullptr;
    allocations_left--;
    return sm_fmalloc(size);
}

TEST(SqlParse, MemoryShortAtAnyPointIsError1AndLeavesNothing)
{
    // The statement combines distinct, an alias, a subquery, like, grouping, a bind and ordering,
    // so that running short is tried while many kinds of node are being built.
    const char *text = "select distinct a, count(*) from t x where a in (select b from u) and c like 'p' "
                       "group by a having count(*) > :n order by 1";
    size_t before = qdb_alloc_in_use();
    bool completed = false;
    // A limit of 0 refuses the first allocation, 1 the second, and so on until a parse has enough.
    // The cap of 500 ends the loop if that never happens.
    for (size_t limit = 0; limit < 500 && !completed; limit++) {
        // Reset on each round, since the previous parse has used up the count.
        allocations_left = limit;
        qdb_set_alloc_hooks(counting_alloc, nullptr);
        QdbStatement statement{};
        int result = qdb_parse(&statement, text);
        // The default hooks return before the results are examined, so the limit applies to the
        // parse alone.
        qdb_set_alloc_hooks(nullptr, nullptr);
        if (result == 0) {
            completed = true;
            // A successful parse keeps its pool, so it has to be freed here for the count below to
            // match.
            qdb_free_pool(&statement.pool);
        } else {
            EXPECT_EQ(qdb_error(), QDB_ENOMEM) << "limit " << limit;
            EXPECT_EQ(statement.pool.head, nullptr);
        }
        // Checked after each round, whether it failed or succeeded, against the count from before
        // the loop.
        EXPECT_EQ(qdb_alloc_in_use(), before);
    }
    // Without this the test could pass with every parse failing. Success proves that the loop went
    // past the last allocation and so tried each one before it.
    EXPECT_TRUE(completed);
}

} // namespace

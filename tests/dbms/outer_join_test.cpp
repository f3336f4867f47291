// Outer-join clauses rewritten into a connection's own syntax when a cursor is declared: the
// descriptor chosen by the connection's bits (sides swapped when only the other direction
// exists), conditions merged into the WHERE clause ahead of ORDER BY, GROUP BY and HAVING,
// clauses inside quotes left alone, and the refusals.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/dbms/dm_support.h"

namespace dm_test {
namespace {

// Each test declares cursor c1 from SQL holding an outer-join clause, then checks what reached the
// recording engine or which status came back. The rewrite is steered by two settings made in the
// test body: the bits under 0x7000 in the connection's flags, and the engine record's left or
// right syntax pointer. Those pointers refer to members of this fixture, so the descriptors last
// as long as the test that uses them.
class DmOuterJoin : public DmTest {
protected:
    // The text request 24 received, or the declaration's failure.
    std::string declared(recording::Engine &e, const std::string &sql, int *status = nullptr)
    {
        // Empties the log first, so the search below cannot match a request left over from
        // connecting or from an earlier case.
        e.take_log();
        dm_dbms_noexp(("DECLARE CURSOR c1 FOR " + sql).c_str());
        if (status)
            *status = std::atoi(at_var("@dmretcode").c_str());
        std::string log = e.take_log();
        std::size_t at = log.find("24 arg=");
        if (at == std::string::npos)
            return "<not declared>";
        std::size_t end = log.find(" conn=", at);
        // The 7 is the length of "24 arg=", so the result starts just after that mark and stops
        // before " conn=".
        return log.substr(at + 7, end - at - 7);
    }

    // Oracle-like: conditions in the WHERE clause with "(+)" after them.
    DmOuterJoinSyntax where_plus_{"", ",", "", "", "", "=", "(+)"};
    // ANSI-like: the conditions in the FROM part.
    DmOuterJoinSyntax ansi_left_{"", " left outer join", "on ", "", " = ", nullptr, nullptr};
    // The two null members mark the difference from where_plus_: there the fifth member is empty
    // and the last two hold "=" and "(+)", giving p.id=d.pid(+) in the WHERE clause, while here
    // the fifth holds " = " and the condition stays beside the tables.
    DmOuterJoinSyntax ansi_right_{"", " right outer join", "on ", "", " = ", nullptr, nullptr};
};

TEST_F(DmOuterJoin, ClausesBecomeTheConnectionsSyntax)
{
    recording::Engine &e = connected("rec");
    DmConnection *conn = e.record->default_conn;
    // Both descriptors are in place for every case, so the flag bits alone decide which one is
    // used.
    e.record->oj_syntax_left = &ansi_left_;
    e.record->oj_syntax_right = &ansi_right_;
    struct Case {
        int bits;
        const char *sql;
        const char *expected;
    } cases[] = {
        {0x1000, "select * from :{outerjoin pat p LEFT OUTER JOIN doc d ON p.id = d.pid}",
         "select * from  pat p  left outer join doc d on p.id = d.pid"},
        // Only the right-join syntax: the tables change sides.
        {0x2000, "select * from :{outerjoin pat p LEFT OUTER JOIN doc d ON p.id = d.pid}",
         "select * from  doc d  right outer join pat p on d.pid = p.id"},
        {0x1000, "select ':{outerjoin' from t", "select ':{outerjoin' from t"},
        {0x1000, "select x from :{other} t", "select x from :{other} t"},
    };
    for (const Case &c : cases) {
        // The old bits must go before the new ones are set. Otherwise the 0x2000 case would run
        // with 0x3000, the left form would still be on offer, and nothing would force the tables
        // to change sides.
        conn->flags = (conn->flags & ~0x7000) | c.bits;
        // Starts at -1 so that a zero can only have come from the declaration's own return code.
        int status = -1;
        EXPECT_EQ(declared(e, c.sql, &status), c.expected) << c.sql;
        EXPECT_EQ(status, 0) << c.sql;
    }
}

TEST_F(DmOuterJoin, WhereConditionsMergeAheadOfTheClausesThatFollow)
{
    recording::Engine &e = connected("rec");
    e.record->default_conn->flags |= 0x1000;
    e.record->oj_syntax_left = &where_plus_;
    // Two conditions joined by "and", to show that each gets its own "(+)". An existing WHERE
    // condition is put in parentheses after them, so (p.a = 1) becomes ((p.a = 1)).
    const char *clause = ":{outerjoin pat p LEFT OUTER JOIN doc d ON p.id = d.pid and p.x = d.x}";
    struct Case {
        std::string rest;
        std::string expected;
    } cases[] = {
        {" where (p.a = 1) order by p.id",
         " where p.id=d.pid(+) and p.x=d.x(+) and ((p.a = 1)) order by p.id"},
        {" order by p.id", " where p.id=d.pid(+) and p.x=d.x(+) order by p.id"},
        {" group by p.id having count(*) > 1",
         " where p.id=d.pid(+) and p.x=d.x(+) group by p.id having count(*) > 1"},
        {"", " where p.id=d.pid(+) and p.x=d.x(+) "},
        {" where name = 'order by' ", " where p.id=d.pid(+) and p.x=d.x(+) and (name = 'order by') "},
    };
    // The comparison is exact, blanks included: with nothing after the clause the text still ends
    // in a blank, and the quoted 'order by' must not be taken for the start of a clause.
    for (const Case &c : cases)
        EXPECT_EQ(declared(e, std::string("select * from ") + clause + c.rest),
                  "select * from  pat p , doc d " + c.expected)
            << c.rest;
}

TEST_F(DmOuterJoin, Refusals)
{
    recording::Engine &e = connected("rec");
    DmConnection *conn = e.record->default_conn;
    // Only the left descriptor is set. The case with no bits is still refused, so a descriptor
    // without its bit is not enough, and a FULL join is not served by the left form.
    e.record->oj_syntax_left = &ansi_left_;
    struct Case {
        int bits;
        const char *sql;
        int expected;
    } cases[] = {
        {0, "select * from :{outerjoin a LEFT OUTER JOIN b ON a.x = b.x}", DM_TM_OJ_UNSUPPORTED},
        {0x1000, "select * from :{outerjoin a LEFT OUTER JOIN b ON a.x = b.x", DM_OUTER_JOIN_SYNTAX},
        {0x1000, "select * from :{outerjoin a LEFT JOIN b ON a.x = b.x}", DM_OUTER_JOIN_SYNTAX},
        {0x1000, "select * from :{outerjoin a LEFT OUTER JOIN b ON a.x b.x}", DM_OUTER_JOIN_SYNTAX},
        {0x1000, "select * from :{outerjoin a b c OUTER JOIN d ON a.x = d.x}", DM_OUTER_JOIN_SYNTAX},
        {0x1000, "select * from :{outerjoin a FULL OUTER JOIN b ON a.x = b.x}", DM_TM_OJ_UNSUPPORTED},
        {0x1000,
         "select * from :{outerjoin a LEFT OUTER JOIN b ON a.x = b.x}, :{outerjoin a LEFT OUTER "
         "JOIN c ON a.y = c.y}",
         DM_OUTER_JOIN_MULTIPLE_TABLE},
        {0x1000, "select * from :{outerjoin a LEFT OUTER JOIN a ON a.x = a.y}",
         DM_OUTER_JOIN_MULTIPLE_TABLE},
    };
    for (const Case &c : cases) {
        conn->flags = (conn->flags & ~0x7000) | c.bits;
        int status = 0;
        // Checks that request 24 was never logged as well as the status, so a refusal has to
        // happen before the engine is asked to declare.
        EXPECT_EQ(declared(e, c.sql, &status), "<not declared>") << c.sql;
        EXPECT_EQ(status, c.expected) << c.sql;
    }
}

// Bind variables are found in the rewritten text: their positions are those the engine sees.
TEST_F(DmOuterJoin, BindVariablesLieWhereTheEngineSeesThem)
{
    recording::Engine &e = connected("rec");
    e.record->default_conn->flags |= 0x1000;
    e.record->oj_syntax_left = &ansi_left_;
    std::string seen;
    recording::Answer declare;
    // Copies the text while the engine is handling the request, so the later checks do not depend
    // on how long req_arg stays valid.
    declare.effect = [&seen](DmEngine *engine) { seen = static_cast<const char *>(engine->req_arg); };
    e.script(DM_REQ_DECLARE_CURSOR, declare);
    dm_dbms_noexp("DECLARE CURSOR c1 FOR select * from :{outerjoin a LEFT OUTER JOIN bb ON a.x = "
                  "bb.x} where a.k = :key");
    DmCursor *c = dm_find_cursor("c1");
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->binds, nullptr);
    // Guards the substr below, which throws when the position lies past the end of the text.
    ASSERT_LT(static_cast<std::size_t>(c->binds->text_pos), seen.size()) << seen;
    // The rewrite shortens the text: ":key" stands at offset 74 of the statement as written but at
    // 63 of the text sent, so a position taken before the rewrite would miss it.
    EXPECT_EQ(seen.substr(c->binds->text_pos, 4), ":key") << seen;
}

TEST_F(DmOuterJoin, TheEngineMayAnswerAPiece)
{
    recording::Engine &e = connected("rec");
    e.record->default_conn->flags |= 0x1000;
    // The descriptor is still needed, because the engine answers just the opening and closing
    // pieces and the join words and condition between them come from here.
    e.record->oj_syntax_left = &ansi_left_;
    recording::Answer first;
    first.effect = [](DmEngine *engine) {
        auto *clause = static_cast<DmOuterJoinClause *>(engine->req_arg);
        std::snprintf(engine->req_text, 64, "{oj %s", clause->table1);
    };
    // The answer to request 87 replaces the first table together with the blanks around it, hence
    // "{oj a left" with single blanks in the expected text. The answer to 91 lands after the last
    // condition.
    e.script(87, first);
    recording::Answer closing;
    closing.effect = [](DmEngine *engine) { std::strcpy(engine->req_text, "}"); };
    e.script(91, closing);
    EXPECT_EQ(declared(e, "select * from :{outerjoin a LEFT OUTER JOIN b ON a.x = b.x}"),
              "select * from {oj a left outer join b on a.x = b.x}");
}

} // namespace
} // namespace dm_test

// The SELECT of a server view as DBMS statements: field values as named parameters with the
// field and occurrence in EXECUTE USING, operators outside the offered ones refused, colons of
// property texts doubled, the aggregate test, and the checks of assembly.
#include "screen/objects/obj_model.h"
#include "tests/support/recording_rows.h"
#include "tests/tm/tm_support.h"
#include "tm/sqlgen/tm_sqlgen.h"
#include "vnt/sm_field.h"

namespace tm_test {
namespace {

class TmSqlGen : public TmTest {
protected:
    void SetUp() override
    {
        TmTest::SetUp();
        open("tmtree");
        start("main");
        ASSERT_EQ(sm_tm_curinfo_store(TM_TV_NAME_CREATE, "patient", 0), 0);
        sm_tm_curinfo_store(TM_OCC, nullptr, 1);
    }

    static SmWidget *widget(const char *name)
    {
        return screen_widget_of_field(sm_cur_screen, tm_field_number(name));
    }

    // Generation and assembly: the result codes, then the statements one a line.
    static std::string generate()
    {
        std::string out = std::to_string(dm_gen_sql_info(1, "")) + " ";
        out += std::to_string(dm_exec_sql(11, "c_p"));
        for (const std::string &s : tm_sql_statements())
            out += "\n" + s;
        return out;
    }
};

TEST_F(TmSqlGen, FieldValuesBecomeParameters)
{
    ASSERT_EQ(tm_tag_set(widget("pat_name"), DM_INWHERE, "y", 0), 0);
    ASSERT_EQ(tm_tag_set(tm_find_view_object("patient"), DM_SORT, "pat_id desc", 0), 0);
    ASSERT_EQ(sm_n_putfield("pat_name", "O'Brien"), 0);
    EXPECT_EQ(generate(), "0 0\n"
                          "dbms declare c_p cursor for select patient.id, patient.name from patients patient "
                          "where ((patient.name like ::w0)) order by 1 desc\n"
                          "dbms with cursor c_p alias pat_id, pat_name\n"
                          "dbms with cursor c_p execute using w0 = pat_name[1] ## '%'");
    // Empty fields: no condition, unless nulls are included.
    ASSERT_EQ(sm_n_putfield("pat_name", ""), 0);
    struct Case {
        const char *op, *where;
    } cases[] = {{"=", "patient.name is null"}, {"<>", "patient.name is not null"},
                 {"not like%", "patient.name is not null"}};
    ASSERT_EQ(tm_tag_set(widget("pat_name"), DM_INCLIFNULL, "Y", 0), 0);
    for (const Case &c : cases) {
        ASSERT_EQ(tm_tag_set(widget("pat_name"), DM_WHERE, c.op, 0), 0);
        EXPECT_NE(generate().find("where ((" + std::string(c.where) + "))"), std::string::npos) << c.op;
    }
    ASSERT_EQ(sm_n_putfield("pat_name", "x"), 0);
    EXPECT_NE(generate().find("where ((patient.name not like ::w0)) order by 1 desc\n"), std::string::npos);
}

TEST_F(TmSqlGen, OperatorsOutsideTheOfferedOnesAreRefused)
{
    ASSERT_EQ(tm_tag_set(widget("pat_name"), DM_INWHERE, "y", 0), 0);
    ASSERT_EQ(sm_n_putfield("pat_name", "x"), 0);
    for (const char *op : {"= 1 or 1 = 1 --", "qbe", ";", "like ::w0 or"}) {
        ASSERT_EQ(tm_tag_set(widget("pat_name"), DM_WHERE, op, 0), 0);
        EXPECT_EQ(dm_gen_sql_info(1, ""), DM_TM_ERR_ARGS) << op;
        // What was made before the refusal holds no trace of the operator.
        EXPECT_EQ(dm_exec_sql(11, "c_p"), 0);
        ASSERT_FALSE(tm_sql_statements().empty());
        EXPECT_EQ(tm_sql_statements()[0].find(" where "), std::string::npos) << tm_sql_statements()[0];
    }
}

TEST_F(TmSqlGen, PropertyTextsKeepTheirColons)
{
    // A bind marker and a literal with a colon come back unchanged from colon expansion.
    ASSERT_EQ(tm_tag_set(widget("pat_id"), DM_SELEXPRESSION, "nvl(:x, 'A:B')", 0), 0);
    ASSERT_EQ(tm_tag_set(widget("pat_name"), DM_HAVING, "count(*) > :n", 0), 0);
    ASSERT_EQ(dm_gen_sql_info(1, ""), 0);
    ASSERT_EQ(dm_gen_set_select_suffix("for update of :y"), 0);
    EXPECT_EQ(dm_exec_sql(11, "c_p"), 0);
    ASSERT_FALSE(tm_sql_statements().empty());
    EXPECT_EQ(tm_sql_statements()[0],
              "dbms declare c_p cursor for select nvl(::x, 'A::B'), patient.name from patients patient "
              "group by patient.name having ((count(*) > ::n)) for update of ::y");
}

TEST_F(TmSqlGen, AssemblyChecks)
{
    // No select column: refused when assembling, not when generating.
    ASSERT_EQ(tm_tag_set(widget("pat_id"), DM_INSELECT, "n", 0), 0);
    ASSERT_EQ(tm_tag_set(widget("pat_name"), DM_INSELECT, "n", 0), 0);
    EXPECT_EQ(generate(), "0 -15");
    // A sort widget outside the select list is reported and left out.
    ASSERT_EQ(tm_tag_set(widget("pat_name"), DM_INSELECT, "y", 0), 0);
    ASSERT_EQ(tm_tag_set(tm_find_view_object("patient"), DM_SORT, "pat_id", 0), 0);
    EXPECT_EQ(generate(), "0 0\n"
                          "dbms declare c_p cursor for select patient.name from patients patient\n"
                          "dbms with cursor c_p alias pat_name\n"
                          "dbms with cursor c_p execute");
    EXPECT_STREQ(dm_gen_get_tv_alias("scr.orders"), "orders");
}

TEST_F(TmSqlGen, AggregatesAreFoundAtTheirOwnLevel)
{
    struct Case {
        const char *expression;
        bool aggregate;
    } cases[] = {{"COUNT (amount)", true}, {"sum(x)", true},    {"counter(x)", false},
                 {"'sum(' || x", false},   {"nvl(sum(x), 0)", false}, {"max(\"a\")", true},
                 {"'open", false}};
    for (const Case &c : cases)
        EXPECT_EQ(tm_calls_aggregate(c.expression), c.aggregate) << c.expression;
    // An aggregate beside a bare column groups by the column.
    ASSERT_EQ(tm_tag_set(widget("pat_id"), DM_SELEXPRESSION, "count(*)", 0), 0);
    EXPECT_NE(generate().find("select count(*), patient.name from patients patient group by patient.name\n"),
              std::string::npos);
}

} // namespace
} // namespace tm_test

namespace tm_test {
namespace {

TEST_F(TmSqlGen, TheEngineGetsBindMarkersAndValues)
{
    recording::Engine &e = connected("rec");
    recording::ResultSet set;
    set.columns = {{"id", 2, 8, 8}, {"name", 2, 20, 20}};
    set.rows = {{"7", "Smith"}};
    set.install(e);
    ASSERT_EQ(tm_tag_set(widget("pat_name"), DM_INWHERE, "y", 0), 0);
    ASSERT_EQ(tm_tag_set(widget("pat_name"), DM_WHERE, "=", 0), 0);
    ASSERT_EQ(sm_n_putfield("pat_name", "x' or '1' = '1"), 0);
    ASSERT_EQ(dm_gen_sql_info(1, ""), 0);
    ASSERT_EQ(dm_exec_sql(11, "c_p"), 0);
    EXPECT_EQ(dm_exec_sql(12, "c_p"), 0);
    // The field's text is bound, never part of the statement; the row arrives in the fields.
    std::string log = e.take_log();
    EXPECT_EQ(log.rfind("rec:24 arg=select patient.id, patient.name from patients patient "
                        "where ((patient.name = :w0)) conn",
                        0),
              0u)
        << log;
    EXPECT_EQ(log.find("or '1'"), std::string::npos);
    char id[16] = "";
    sm_n_getfield(id, "pat_id");
    EXPECT_STREQ(id, "7");
    // A colon in a select expression stays a bind marker the statement has no value for.
    ASSERT_EQ(tm_tag_set(widget("pat_id"), DM_SELEXPRESSION, "nvl(:x, 'A:B')", 0), 0);
    ASSERT_EQ(dm_gen_sql_info(1, ""), 0);
    ASSERT_EQ(dm_exec_sql(11, "c_p"), 0);
    EXPECT_EQ(dm_exec_sql(12, "c_p"), DM_TM_ERR_DBI);
    EXPECT_NE(e.take_log().find("arg=select nvl(:x, 'A:B'), patient.name"), std::string::npos);
}

} // namespace
} // namespace tm_test

namespace tm_test {
namespace {

TEST_F(TmSqlGen, EditorsChangeThePartsBeforeAssembly)
{
    ASSERT_EQ(dm_gen_change_select_where("patient", "x", 1), -1) << "no parts yet";
    ASSERT_EQ(dm_gen_sql_info(1, ""), 0);
    EXPECT_EQ(dm_gen_change_select_where("", "patient.id > :w0", 4), -2);
    EXPECT_EQ(dm_gen_change_select_where("", "patient.id > :w0", 2), 0);
    EXPECT_EQ(dm_gen_change_execute_using("", "w0", "pat_id", 0, 2, 2), 0);
    EXPECT_EQ(dm_gen_change_execute_using("", "l0", "7", 0, 1, 2), 0);
    EXPECT_EQ(dm_gen_change_execute_using("", "l0", "pat_id", 0, 3, 2), -2);
    EXPECT_EQ(dm_gen_change_select_list("", "upper(patient.name)", "pat_name", 3), 0);
    EXPECT_EQ(dm_gen_change_select_order_by("", "pat_id", 2, 2), 0);
    EXPECT_EQ(dm_gen_change_select_order_by("", "pat_name", 1, 2), 0);
    EXPECT_EQ(dm_gen_change_select_order_by("", "pat_id", 3, 2), 0) << "taken out again";
    EXPECT_EQ(dm_exec_sql(11, "c_p"), 0);
    EXPECT_EQ(ksl_test::joined(tm_sql_statements()),
              "dbms declare c_p cursor for select upper(patient.name), patient.id, patient.name from patients "
              "patient where ((patient.id > ::w0)) order by 1 asc|"
              "dbms with cursor c_p alias pat_name, pat_id, pat_name|"
              "dbms with cursor c_p execute using l0 = 7, w0 = pat_id[1]");
    // Replacing the child parameters empties the parent ones too.
    EXPECT_EQ(dm_gen_change_execute_using("", "w1", "pat_id", 0, 0, 1), 0);
    EXPECT_EQ(dm_exec_sql(11, "c_p"), 0);
    EXPECT_EQ(tm_sql_statements().back(), "dbms with cursor c_p execute using w1 = pat_id");
    // An outer-join escape given as a table is written as it stands, without an alias.
    EXPECT_EQ(dm_gen_change_select_from("", ":{outerjoin visits v left outer join drugs d on v.k = d.k}", "x", 1), 0);
    EXPECT_EQ(dm_exec_sql(11, "c_p"), 0);
    EXPECT_NE(tm_sql_statements().front().find(" from ::{outerjoin visits v left outer join drugs d on v.k = d.k}"),
              std::string::npos)
        << tm_sql_statements().front();
    // Without parts an adder says so.
    EXPECT_EQ(gen_add_to_select_where(nullptr, "x", 2), DM_TM_INTERNAL);
}

// Scripts name the modes, sort kinds and occurrence kinds by their constants: each has the value
// the editors take.
TEST_F(TmSqlGen, ScriptsChangeThePartsByTheirConstants)
{
    ASSERT_EQ(dm_dbi6_init(), 0);
    ASSERT_EQ(dm_gen_sql_info(1, ""), 0);
    module("gen", "proc main\n"
                  "call emit(dm_gen_change_select_where(\"\", \"patient.id > 5\", DM_GEN_REPLACE_ALL))\n"
                  "call emit(dm_gen_change_execute_using(\"\", \"w0\", \"pat_id\", 0, DM_GEN_RELATIVE_TO_CHILD, DM_GEN_APPEND))\n"
                  "call emit(dm_gen_change_execute_using(\"\", \"l0\", \"7\", 0, DM_GEN_ABSOLUTE_OCCUR, DM_GEN_PREPEND))\n"
                  "call emit(dm_gen_change_select_order_by(\"\", \"pat_id\", DM_GEN_DESC_SORTED, DM_GEN_APPEND))\n"
                  "call emit(dm_gen_change_select_order_by(\"\", \"pat_name\", DM_GEN_ASC_SORTED, DM_GEN_PREPEND))\n"
                  "call emit(dm_gen_change_select_order_by(\"\", \"pat_id\", DM_GEN_UNSORTED, DM_GEN_APPEND))\n");
    ASSERT_EQ(make_public("gen"), 0);
    SmMsgErrorHook previous = sm_set_msg_hook(ksl_test::record_message);
    ksl_test::shown().clear();
    EXPECT_EQ(sm_kslcall("main"), 0) << ksl_test::joined(ksl_test::shown());
    sm_set_msg_hook(previous);
    EXPECT_EQ(out(), "0|0|0|0|0|0");
    EXPECT_EQ(dm_exec_sql(11, "c_p"), 0);
    const std::string statements = ksl_test::joined(tm_sql_statements());
    EXPECT_NE(statements.find("where ((patient.id > 5)) order by 2 asc|"), std::string::npos) << statements;
    EXPECT_NE(statements.find("execute using l0 = 7, w0 = pat_id[1]"), std::string::npos) << statements;
}

} // namespace
} // namespace tm_test

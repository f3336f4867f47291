// DBMS statements written in KSL procedures and in control strings, through the
// database-interface hook that the start-up installs.
#include "manager/control/qel_mode.h"
#include "tests/dbms/dm_support.h"

namespace dm_test {
namespace {

class DmScript : public DmTest {};

TEST_F(DmScript, AProcedureCommits)
{
    recording::Engine &e = connected("rec");
    module("commit", "proc main\ndbms commit\ncall emit(@dmretcode)\n");
    ASSERT_EQ(make_public("commit"), 0);
    EXPECT_EQ(sm_kslcall("main"), 0);
    EXPECT_EQ(e.take_log(), "rec:10 arg=- conn=default_conn cursor=default_cursor1");
    EXPECT_EQ(out(), "0");
}

TEST_F(DmScript, AFailureFillsTheStatusVariables)
{
    recording::Engine &e = connected("rec");
    recording::Answer fail;
    fail.result = -1;
    e.script(DM_REQ_COMMIT, fail);
    // A failed statement ends the procedure; the status variables keep its outcome.
    module("failing", "proc main\ndbms commit\ncall emit(\"never\")\n"
                      "proc quiet\nvars rc\ndbms retvar rc\ndbms commit\n");
    ASSERT_EQ(make_public("failing"), 0);
    sm_kslcall("main");
    EXPECT_EQ(out(), "");
    EXPECT_EQ(at_var("@dmretcode"), std::to_string(DM_COMMIT));
    EXPECT_EQ(at_var("@dmretmsg"), sm_msg_get(DM_COMMIT));
    EXPECT_NE(messages().find("Error executing statement"), std::string::npos) << messages();
    ksl_test::shown().clear();
    sm_kslcall("quiet");
    EXPECT_EQ(messages(), "") << "RETVAR keeps the error off the screen";
    EXPECT_EQ(at_var("@dmretcode"), std::to_string(DM_COMMIT));
}

TEST_F(DmScript, ColonVariablesExpandInTheStatement)
{
    recording::Engine &e = connected("rec");
    module("colons", "proc main\nvars name = \"sp2\"\ndbms save :name\n");
    ASSERT_EQ(make_public("colons"), 0);
    sm_kslcall("main");
    EXPECT_EQ(e.take_log(), "rec:13 arg=sp2 conn=default_conn cursor=default_cursor1");
}

TEST_F(DmScript, AControlStringRunsTheProcedure)
{
    recording::Engine &e = connected("rec");
    module("ctrl", "proc dbcommit\ndbms commit\ncall emit(@dmretcode)\n");
    ASSERT_EQ(make_public("ctrl"), 0);
    qm_exec_ctrl("^dbcommit");
    EXPECT_EQ(e.take_log(), "rec:10 arg=- conn=default_conn cursor=default_cursor1");
    EXPECT_EQ(out(), "0");
}

} // namespace
} // namespace dm_test

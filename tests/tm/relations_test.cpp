// What links give the generated SELECT: relations as conditions against parent parameters,
// server links as join conditions, outer joins as the escape the database manager rewrites,
// operands that cannot be read, and the lookup select of a validation link.
#include "screen/objects/obj_model.h"
#include "tests/tm/tm_support.h"
#include "tm/commands/tm_commands.h"
#include "tm/sqlgen/tm_sqlgen.h"
#include "vnt/sm_field.h"
#include "vnt/sm_rules.h"

namespace tm_test {
namespace {

class TmRelations : public TmTest {
protected:
    void SetUp() override
    {
        TmTest::SetUp();
        open("tmtree");
        start("main");
        // The patient's record first: parent columns resolve through it.
        ASSERT_EQ(sm_tm_curinfo_store(TM_TV_NAME_CREATE, "patient", 0), 0);
    }

    // Makes a table view current, reached through a link, at parent occurrence 1.
    static void current(const char *view, const char *link)
    {
        ASSERT_EQ(sm_tm_curinfo_store(TM_TV_NAME_CREATE, view, 0), 0);
        ASSERT_NE(sm_tm_set_cur_link(tm_find_link(link)), nullptr);
        sm_tm_curinfo_store(TM_OCC, nullptr, 1);
        sm_tm_curinfo_store(TM_PARENT_OCC, nullptr, 1);
        forget_failure();
    }

    // The status and message of an earlier failure, so that the next is kept.
    static void forget_failure()
    {
        sm_tm_curinfo_store(TM_STATUS, nullptr, 0);
        sm_tm_pset(TM_MSG_TEXT, "");
    }

    // Generation (kind) and assembly (kind + 10) results, then the statements one a line.
    static std::string generate(int kind = 1)
    {
        std::string out = std::to_string(dm_gen_sql_info(kind, "")) + " ";
        out += std::to_string(dm_exec_sql(kind == 1 ? 11 : 14, "c"));
        for (const std::string &s : tm_sql_statements())
            out += "\n" + s;
        return out;
    }

    static void relations(const char *link, std::initializer_list<const char *> texts)
    {
        SmWidget *w = tm_find_link(link);
        while (tm_tag_count(w->head.ext, DM_RELATIONS) > 0)
            ASSERT_EQ(tm_tag_set(w, DM_RELATIONS, "", 0), 0);
        for (const char *t : texts)
            ASSERT_GE(tm_tag_add(w, DM_RELATIONS, t), 0);
    }
};

TEST_F(TmRelations, SequentialAndServerLinksWithAnOuterJoin)
{
    current("visit", "pat_visit");
    relations("pat_visit", {"id patient_id join", "'A' code join", "::pat_name[+1] name join", "7 age lookup"});
    EXPECT_EQ(generate(), "0 0\n"
                          "dbms declare c cursor for select visit.visit_date, doctor.doctor, ward.ward from visits "
                          "visit, ::{outerjoin doctors doctor left outer join wards ward on doctor.ward_id = "
                          "ward.ward_id} where ((visit.patient_id = ::l0) and (visit.code = ::l1) and "
                          "(visit.name = ::l2)) and ((visit.doctor_id = doctor.doctor_id))\n"
                          "dbms with cursor c alias visit_date, doctor_name, ward_name\n"
                          "dbms with cursor c execute using l0 = pat_id[1], l1 = 'A', l2 = pat_name[2]");
}

TEST_F(TmRelations, OuterJoinsTakeLiteralsAsParameters)
{
    current("visit", "pat_visit");
    relations("pat_visit", {"id patient_id join"});
    relations("doctor_ward", {"'A' code join", "'B' kind join"});
    std::string out = generate();
    EXPECT_NE(out.find("left outer join wards ward on ward.code = ::l1 and ward.kind = ::l2}"), std::string::npos)
        << out;
    EXPECT_NE(out.find("using l0 = pat_id[1], l1 = 'A', l2 = 'B'"), std::string::npos) << out;
    // A left join below the inner side of a full join is refused; and so is any outer join
    // below a table that another outer join already holds (the escape writes two tables).
    relations("doctor_ward", {"ward_id ward_id join"});
    for (const char *type : {"full", "right"}) {
        ASSERT_EQ(tm_tag_set(tm_find_link("visit_doctor"), DM_JTYPE, type, 0), 0);
        EXPECT_EQ(dm_gen_sql_info(1, ""), sm_tm_sqlgen_check(DM_TM_OJ_ILLEGAL)) << type;
    }
    ASSERT_EQ(tm_tag_set(tm_find_link("visit_doctor"), DM_JTYPE, "inner", 0), 0);
    EXPECT_NE(generate().find("from visits visit, ::{outerjoin doctors doctor left outer join wards ward on "
                              "doctor.ward_id = ward.ward_id} where"),
              std::string::npos);
}

TEST_F(TmRelations, OperandsThatCannotBeRead)
{
    current("visit", "pat_visit");
    struct Case {
        const char *relation;
        int code;
        const char *message;
    } cases[] = {
        {"id 'A' join", DM_BAD_ARGS,
         "Bad argument in relation 'id 'A' join' specified in link pat_visit; literal not permitted on the child "
         "side of a link : 'A' join"},
        {":pat_id patient_id join", DM_BAD_ARGS, "two colons required, not just one"},
        {"::pat_id[x] patient_id join", DM_BAD_ARGS, "field occurrence not an integer"},
        {"::pat_id[1 patient_id join", DM_BAD_ARGS, "missing closing ] from field occurrence"},
        {"id ::pat_id join", DM_BAD_ARGS, "field reference not permitted on the child side of a link"},
        {"'open patient_id join", DM_BAD_ARGS, "error parsing literal"},
        {"nosuch patient_id join", DM_TM_COL_NOT_FOUND,
         "Column nosuch not found in tableview patient specified in link pat_visit"},
    };
    for (const Case &c : cases) {
        relations("pat_visit", {c.relation});
        forget_failure();
        EXPECT_EQ(dm_gen_sql_info(1, ""), sm_tm_sqlgen_check(c.code)) << c.relation;
        EXPECT_NE(std::string(sm_tm_pinquire(TM_MSG_TEXT)).find(c.message), std::string::npos)
            << c.relation << ": " << sm_tm_pinquire(TM_MSG_TEXT);
    }
    // A relative field on a server link; an absolute one is taken.
    current("doctor", "visit_doctor");
    relations("visit_doctor", {"::visit_date[+1] doctor_id join"});
    ASSERT_EQ(tm_tag_set(tm_find_link("visit_doctor"), DM_LTYPE, "srv", 0), 0);
    current("visit", "pat_visit");
    relations("pat_visit", {"id patient_id join"});
    forget_failure();
    EXPECT_EQ(dm_gen_sql_info(1, ""), sm_tm_sqlgen_check(DM_BAD_ARGS));
    EXPECT_NE(std::string(sm_tm_pinquire(TM_MSG_TEXT)).find("relative field reference not permitted for server link"),
              std::string::npos);
    relations("visit_doctor", {"::visit_date[2] doctor_id join"});
    EXPECT_NE(generate().find("(doctor.doctor_id = ::l1)"), std::string::npos);
}

// A server view's SELECT fetches one row into the parent occurrence only while a key is being
// validated, and only through a link that is not sequential; otherwise it fetches every row.
TEST_F(TmRelations, OneRowOnlyWhileValidatingThroughALinkNotSequential)
{
    ASSERT_EQ(tm_tag_set(tm_find_link("drug_check"), DM_CHTABLE, "ward", 0), 0);
    const struct {
        const char *ltype; // "" leaves the link without a type
        bool validating;
        bool one_row;
    } cases[] = {
        {"", true, true},   {"srv", true, true},   {"SEQ", true, false}, {"seq", true, false},
        {"", false, false}, {"srv", false, false}, {"seq", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.ltype) + (c.validating ? " validating" : " not validating"));
        ASSERT_EQ(tm_tag_set(tm_find_link("drug_check"), DM_LTYPE, c.ltype, 0), 0);
        current("ward", "drug_check");
        sm_tm_curinfo_store(TM_PARENT_OCC, nullptr, 2);
        tm_set_key_validation(c.validating);
        std::string out = generate();
        tm_set_key_validation(false);
        EXPECT_EQ(out.find("\ndbms with cursor c occur 2 max 1\n") != std::string::npos, c.one_row) << out;
    }
}

TEST_F(TmRelations, LookupOfAValidationLink)
{
    ASSERT_EQ(sm_tm_curinfo_store(TM_TV_NAME_CREATE, "drug", 0), 0);
    ASSERT_EQ(tm_tag_set(tm_find_view_object("ward"), DM_TBLNAME, "drug_list", 0), 0);
    ASSERT_EQ(tm_tag_set(tm_find_link("drug_check"), DM_CHTABLE, "ward", 0), 0);
    current("ward", "drug_check");
    relations("drug_check", {"drug name lookup", "::drug_name code join"});
    ASSERT_EQ(sm_n_putfield("drug_name", "Aspirin"), 0);
    EXPECT_EQ(generate(13), "0 0\n"
                            "dbms declare c cursor for select ward.name from drug_list ward where ((ward.code = "
                            "::l0))\n"
                            "dbms with cursor c alias drug_name\n"
                            "dbms with cursor c occur 1 max 1\n"
                            "dbms with cursor c execute using l0 = drug_name");
    // Freed, a one-row lookup puts its cursor's OCCUR back; the count of its fetch stays.
    connected("rec");
    dm_stvar_ltofield(DM_SV_ROWCOUNT, 1, 1);
    tm_dbms_log_clear();
    EXPECT_EQ(dm_free_sql_info(13), 0);
    ASSERT_EQ(tm_dbms_log().size(), 1u);
    EXPECT_EQ(tm_dbms_log().back(), "with cursor c occur ");
    EXPECT_EQ(dm_stvar_lngval(DM_SV_ROWCOUNT, 1), 1);
    // An empty parent value needed by a relative reference: no lookup at all.
    relations("drug_check", {"::drug_name[0] code join"});
    ASSERT_EQ(sm_n_putfield("drug_name", ""), 0);
    EXPECT_EQ(dm_gen_sql_info(13, ""), DM_TM_ERR_INCOMPLETE_KEY);
    EXPECT_EQ(dm_exec_sql(14, "c"), sm_tm_sqlgen_check(DM_BAD_ARGS)) << "no parts to assemble";
    // Nothing selected: "1" into @dmtmp, one row or many.
    ASSERT_EQ(sm_n_putfield("drug_name", "x"), 0);
    EXPECT_EQ(generate(13), "0 0\n"
                            "dbms declare c cursor for select 1 from drug_list ward where ((ward.code = ::l0))\n"
                            "dbms with cursor c alias @dmtmp\n"
                            "dbms with cursor c execute using l0 = drug_name[1]");
    dm_val_relative();
    EXPECT_EQ(sm_n_bitop("drug_name", BIT_TST, SM_NBIT_VALIDED), 1);
    EXPECT_EQ(dm_free_sql_info(13), 0);
}

} // namespace
} // namespace tm_test

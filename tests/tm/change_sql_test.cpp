// The INSERT, UPDATE and DELETE of a table view as the statements run for them: declarations
// with named parameters, executions with field and before-image values, regeneration for each
// row, parameter names made safe and numbered when long, and a view without insertable column.
#include "tests/tm/tm_support.h"
#include "tm/lists/tm_lists.h"
#include "tm/sqlgen/tm_sqlgen.h"
#include "vnt/sm_field.h"

namespace tm_test {
namespace {

class TmChangeSql : public TmTest {
protected:
    void SetUp() override
    {
        TmTest::SetUp();
        open("tmtree");
        for (const char *w : {"pat_id", "pat_name"})
            ASSERT_EQ(tm_tag_set(widget(w), DM_ININSERT, "Y", 0), 0);
        start("main");
        connected("rec");
    }
    void TearDown() override
    {
        dm_set_regenerate_sql(0);
        dm_set_selective_update(0);
        dm_set_selective_insert(0);
        sm_tm_set_max_bind_name_len(0);
        TmTest::TearDown();
    }

    static SmWidget *widget(const char *name) { return screen_widget_of_field(sm_cur_screen, tm_field_number(name)); }

    // The lists of the patient view, made current at an occurrence.
    static void current(int occurrence)
    {
        ASSERT_EQ(sm_tm_curinfo_store(TM_TV_NAME_CREATE, "patient", 0), 0);
        TmTableViewRec *rec = tm_find_view("patient");
        tm_view_rec_contents_free(rec);
        ASSERT_EQ(rd_nonselect_info("patient", rec, nullptr), 0);
        sm_tm_curinfo_store(TM_OCC, nullptr, occurrence);
    }

    // The statements that the kinds ran, one a line.
    static std::string run(std::initializer_list<std::pair<int, const char *>> kinds)
    {
        tm_dbms_log_clear();
        for (const auto &[kind, cursor] : kinds)
            dm_exec_sql(kind, cursor);
        std::string out;
        for (const std::string &s : tm_dbms_log())
            out += s + "\n";
        return out;
    }
};

TEST_F(TmChangeSql, DeclarationsAndExecutions)
{
    current(3);
    EXPECT_EQ(run({{4, "u1"}, {8, "u1"}, {3, "i1"}, {7, "i1"}, {10, "d1"}, {6, "d1"}}),
              "declare u1 cursor for update patients set name = ::s_name where id = ::w_id\n"
              "with cursor u1 execute using s_name = pat_name[3], w_id = @bi(pat_id)[3]\n"
              "declare i1 cursor for insert into patients (id, name) values (::v_id, ::v_name)\n"
              "with cursor i1 execute using v_id = pat_id[3], v_name = pat_name[3]\n"
              "declare d1 cursor for delete from patients where id = ::w_id\n"
              "with cursor d1 execute using w_id = @bi(pat_id)[3]\n");
    // A removed row names its image by its negative number.
    sm_tm_curinfo_store(TM_OCC, nullptr, -2);
    EXPECT_EQ(run({{9, "d1"}, {5, "d1"}}), "declare d1 cursor for delete from patients where id = ::w_id\n"
                                           "with cursor d1 execute using w_id = @bi(pat_id)[-2]\n");
    // Selective update alone changes nothing without regeneration.
    dm_set_selective_update(1);
    sm_tm_curinfo_store(TM_OCC, nullptr, 1);
    EXPECT_EQ(run({{4, "u1"}}), "declare u1 cursor for update patients set name = ::s_name where id = ::w_id\n");
}

TEST_F(TmChangeSql, ParameterNames)
{
    ASSERT_EQ(tm_tag_set(widget("pat_name"), DM_COLUMN, "unit-price", 0), 0);
    current(1);
    EXPECT_EQ(run({{4, "u1"}}), "declare u1 cursor for update patients set unit-price = ::s_unit_price where id = "
                                "::w_id\n");
    EXPECT_EQ(sm_tm_set_max_bind_name_len(6), 0);
    EXPECT_EQ(run({{4, "u1"}, {8, "u1"}}),
              "declare u1 cursor for update patients set unit-price = ::s_0 where id = ::w_id\n"
              "with cursor u1 execute using s_0 = pat_name[1], w_id = @bi(pat_id)[1]\n");
    EXPECT_EQ(sm_tm_set_max_bind_name_len(-1), 6) << "a negative length only reads";
}

TEST_F(TmChangeSql, RegenerationForEachRow)
{
    ASSERT_EQ(tm_tag_set(tm_find_view_object("patient"), DM_REGENERATE_UPD_SQL, "Y", 0), 0);
    ASSERT_EQ(tm_tag_set(tm_find_view_object("patient"), DM_REGENERATE_INS_SQL, "Y", 0), 0);
    current(1);
    // An unchanged row sets its first column to itself; an empty row inserts a null.
    ASSERT_EQ(sm_n_putfield("pat_id", "7"), 0);
    EXPECT_EQ(run({{4, "u1"}, {8, "u1"}}),
              "declare u1 cursor \n"
              "declare u1 cursor for update patients set name = name where id = ::w_id\n"
              "with cursor u1 execute using w_id = @bi(pat_id)[1]\n");
    ASSERT_EQ(sm_n_putfield("pat_id", ""), 0);
    EXPECT_EQ(run({{3, "i1"}, {7, "i1"}}),
              "declare i1 cursor \n"
              "declare i1 cursor for insert into patients (id) values (NULL)\n"
              "with cursor i1 execute\n");
    // Only filled fields are inserted.
    ASSERT_EQ(sm_n_putfield("pat_name", "Doe"), 0);
    EXPECT_EQ(run({{7, "i1"}}), "declare i1 cursor for insert into patients (name) values (::v_name)\n"
                                "with cursor i1 execute using v_name = pat_name[1]\n");
    // "y" in lower case is no regeneration; "-default-" defers to the switch.
    ASSERT_EQ(tm_tag_set(tm_find_view_object("patient"), DM_REGENERATE_INS_SQL, "y", 0), 0);
    EXPECT_EQ(run({{3, "i1"}}), "declare i1 cursor for insert into patients (id, name) values (::v_id, ::v_name)\n");
    ASSERT_EQ(tm_tag_set(tm_find_view_object("patient"), DM_REGENERATE_INS_SQL, "-default-", 0), 0);
    EXPECT_EQ(dm_set_regenerate_sql(5), 0);
    EXPECT_EQ(run({{3, "i1"}}), "declare i1 cursor \n");
}

TEST_F(TmChangeSql, AViewWithoutInsertableColumnsInsertsNothing)
{
    for (const char *w : {"pat_id", "pat_name"})
        ASSERT_EQ(tm_tag_set(widget(w), DM_ININSERT, "N", 0), 0);
    current(1);
    tm_dbms_log_clear();
    EXPECT_EQ(dm_exec_sql(3, "i1"), sm_tm_sqlgen_check(DM_TM_INTERNAL));
    EXPECT_TRUE(tm_dbms_log().empty()) << "nothing reaches the engine";
}

// A word-wrapped note is one value: a row above the first inserts its whole text even though the
// text sits in the note's first line.
TEST_F(TmChangeSql, AWrappedFieldIsInsertedWholeFromAnyRow)
{
    close_screens();
    open("tmwrap");
    start("notes");
    ASSERT_GT(sm_n_pwrap("vnote", "seen twice"), 0) << "the note fills its first line only";
    ASSERT_EQ(sm_i_putfield("vid", 2, "17"), 0);
    ASSERT_EQ(sm_tm_curinfo_store(TM_TV_NAME_CREATE, "visits", 0), 0);
    TmTableViewRec *rec = tm_find_view("visits");
    ASSERT_EQ(rd_nonselect_info("visits", rec, nullptr), 0);
    sm_tm_curinfo_store(TM_OCC, nullptr, 2);
    EXPECT_EQ(run({{7, "i1"}}), "declare i1 cursor for insert into visit (vid, note) values (::v_vid, ::v_note)\n"
                                "with cursor i1 execute using v_vid = vid[2], v_note = vnote\n");
}

} // namespace
} // namespace tm_test

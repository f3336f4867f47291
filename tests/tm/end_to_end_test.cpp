// A list of patients saved through the transaction manager on the built-in engine: SELECT,
// a changed row, a new row, a deleted row and SAVE, then the table as a fresh SELECT finds it;
// a number already used is refused by the engine's model and nothing is written.
#include <cstdlib>
#include <vector>

#include "tests/foundation/test_support.h"
#include "tests/tm/tm_support.h"
#include "tm/events/tm_events.h"
#include "tm/images/tm_images.h"
#include "tm/model/tm_model.h"
#include "manager/windows/zoom.h"
#include "vnt/sm_ldb.h"
#include "vnt/sm_mouse.h"
#include "vnt/dm_bi.h"
#include "vnt/dm_qdb.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_array.h"
#include "vnt/sm_field.h"
#include "vnt/sm_install.h"
#include "vnt/sm_motion.h"
#include "vnt/sm_rules.h"
#include "vnt/sm_screen_event.h"

namespace tm_test {
namespace {

class TmEndToEnd : public TmTest {
protected:
    test_support::TempDir dir;
    void SetUp() override
    {
        TmTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(make_clinic(dir.path(), {"1, 'Adams'", "2, 'Brown'", "3, 'Clark'"}));
        ASSERT_EQ(dm_dbi6_init(), 0);
        open("tmlist");
        ASSERT_EQ(tm_tag_set(tm_find_view_object("plist"), DM_SORT, "num", 0), 0);
        ASSERT_EQ(sm_tm_command("START main plist"), 0);
    }
    void TearDown() override
    {
        sm_tm_command("FINISH");
        TmTest::TearDown();
    }

    // The statements run and the engine's last message, for failures.
    static std::string log()
    {
        std::string out;
        for (const std::string &s : tm_dbms_log())
            out += "\n" + s;
        return out + "\n" + dm_stvar_fptr(DM_SV_ENGERRMSG, 1) + " / " + dm_stvar_fptr(DM_SV_RETMSG, 1);
    }

    static std::string rows()
    {
        std::string out;
        for (int o = 1; o <= sm_n_num_occurs("num"); ++o)
            out += tm_field_text("num", o) + " " + tm_field_text("family", o) + "|";
        return out;
    }
};

TEST_F(TmEndToEnd, ChangesAreSavedAndComeBack)
{
    ASSERT_EQ(sm_tm_command("SELECT"), 0) << sm_tm_pinquire(TM_MSG_TEXT) << log();
    EXPECT_EQ(tm_current_mode(), TM_UPDATE_MODE);
    EXPECT_EQ(rows(), "1 Adams|2 Brown|3 Clark|");
    ASSERT_EQ(sm_i_putfield("family", 2, "Baker"), 0);
    ASSERT_EQ(sm_i_putfield("num", 4, "4"), 0);
    ASSERT_EQ(sm_i_putfield("family", 4, "Dunn"), 0);
    ASSERT_EQ(sm_i_doccur("num", 1, 1), 1);
    EXPECT_EQ(rows(), "2 Baker|3 Clark|4 Dunn|");
    ASSERT_EQ(sm_tm_command("SAVE"), 0) << sm_tm_pinquire(TM_MSG_TEXT);
    ASSERT_EQ(sm_tm_command("CLOSE"), 0);
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    EXPECT_EQ(rows(), "2 Baker|3 Clark|4 Dunn|");
}

// A hook function that takes POST_SAVE over and commits by itself: the common model never sees
// the event.
int committing_hook(int event)
{
    if (event != TM_POST_SAVE)
        return TM_PROCEED;
    dm_dbms("commit");
    return TM_OK;
}

// Whoever handled POST_SAVE, the rows it saved are not written again by the next SAVE.
TEST_F(TmEndToEnd, RowsSavedUnderAHooksPostSaveAreNotWrittenAgain)
{
    install({"committing_hook(i)", SM_FUNC(committing_hook), SM_LANG_C, 0, 0, 0});
    ASSERT_EQ(tm_tag_set(tm_find_view_object("plist"), DM_HOOK_FN, "committing_hook", 0), 0);
    ASSERT_EQ(sm_tm_command("FINISH"), 0);
    ASSERT_EQ(sm_tm_command("START main plist"), 0);
    ASSERT_EQ(sm_tm_command("SELECT"), 0) << log();
    ASSERT_EQ(sm_i_doccur("num", 1, 1), 1);
    ASSERT_EQ(sm_tm_command("SAVE"), 0) << sm_tm_pinquire(TM_MSG_TEXT) << log();
    EXPECT_EQ(tm_find_view("plist")->deleted_count, 0);
    EXPECT_TRUE(tm_find_view("plist")->images.empty());
    tm_dbms_log_clear();
    ASSERT_EQ(sm_tm_command("SAVE"), 0) << sm_tm_pinquire(TM_MSG_TEXT);
    for (const std::string &statement : tm_dbms_log())
        EXPECT_EQ(statement.find(" execute"), std::string::npos) << statement;
}

TEST_F(TmEndToEnd, AUsedNumberIsRefused)
{
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    ASSERT_EQ(sm_i_putfield("num", 4, "2"), 0);
    ASSERT_EQ(sm_i_putfield("family", 4, "Twice"), 0);
    EXPECT_NE(sm_tm_command("SAVE"), 0);
    EXPECT_EQ(rows(), "1 Adams|2 Brown|3 Clark|2 Twice|") << "the row stays for correction";
    // The row not saved makes the close ask; without a presentation layer the default button,
    // Cancel, keeps it.
    ASSERT_EQ(sm_tm_command("CLOSE"), 0);
    EXPECT_EQ(tm_current_mode(), TM_UPDATE_MODE);
    ASSERT_EQ(sm_tm_command("FORCE_CLOSE"), 0);
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    EXPECT_EQ(rows(), "1 Adams|2 Brown|3 Clark|") << "nothing written";
}

// A family name the form refuses when the field is left ("Bad"), as a field function of the
// application would.
int refuse_bad_family(int field_no, const char *text, int, int)
{
    SmWidget *family = sm_cur_screen->elements[sm_n_fldno("family") - 1]->widget;
    bool in_family = field_no > 0 && sm_cur_screen->elements[field_no - 1]->widget == family;
    return in_family && std::string(text).rfind("Bad", 0) == 0 ? -2 : 0;
}

struct DefaultFieldFunction {
    explicit DefaultFieldFunction(SmFunc f) { sm_install_one(SM_HOOK_FIELD_DEFAULT, f); }
    ~DefaultFieldFunction() { sm_install_one(SM_HOOK_FIELD_DEFAULT, nullptr); }
};

// A save checks each row it would write as the form checks a field when it is left, and a new
// row must have its key: a row that fails stops the save before anything is written, the cursor
// goes to its field and every row stays for correction; corrected, the same save goes through.
TEST_F(TmEndToEnd, ASaveWritesNothingWhileARowFailsItsChecks)
{
    DefaultFieldFunction installed(SM_FUNC(refuse_bad_family));
    struct Case {
        const char *what;
        void (*change)();
        const char *field; // where the cursor goes
        int occurrence;
        void (*correct)();
    } cases[] = {
        {"a changed row the field refuses",
         [] { ASSERT_EQ(sm_i_putfield("family", 2, "Bad name"), 0); }, "family", 2,
         [] { ASSERT_EQ(sm_i_putfield("family", 2, "Baker"), 0); }},
        {"a new row the field refuses",
         [] {
             ASSERT_EQ(sm_i_putfield("num", 4, "4"), 0);
             ASSERT_EQ(sm_i_putfield("family", 4, "Bad"), 0);
         },
         "family", 4, [] { ASSERT_EQ(sm_i_putfield("family", 4, "Dunn"), 0); }},
        {"a new row without its key", // after the four rows the cases before saved
         [] { ASSERT_EQ(sm_i_putfield("family", 5, "Nokey"), 0); }, "num", 5,
         [] { ASSERT_EQ(sm_i_putfield("num", 5, "5"), 0); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_tm_command("SELECT"), 0) << log();
        const std::string before = rows();
        c.change();
        const std::string typed = rows();
        ASSERT_EQ(sm_gofield(sm_n_fldno("family")), 0); // the cursor elsewhere
        tm_dbms_log_clear();
        EXPECT_NE(sm_tm_command("SAVE"), 0);
        for (const std::string &statement : tm_dbms_log())
            EXPECT_EQ(statement.find(" execute"), std::string::npos) << statement;
        EXPECT_EQ(sm_tm_inquire(TM_SAVE_COUNT), 0);
        EXPECT_EQ(rows(), typed) << "the rows stay for correction";
        ASSERT_NE(sm_cur_screen->current_element, nullptr);
        EXPECT_EQ(sm_cur_screen->current_element->widget, sm_cur_screen->elements[sm_n_fldno(c.field) - 1]->widget);
        EXPECT_EQ(sm_occur_no(), c.occurrence);
        c.correct();
        ASSERT_EQ(sm_tm_command("SAVE"), 0) << sm_tm_pinquire(TM_MSG_TEXT) << log();
        EXPECT_EQ(sm_tm_inquire(TM_SAVE_COUNT), 1) << log();
        const std::string saved = rows();
        ASSERT_EQ(sm_tm_command("CLOSE"), 0);
        ASSERT_EQ(sm_tm_command("SELECT"), 0);
        EXPECT_EQ(rows(), saved) << "was " << before;
        ASSERT_EQ(sm_tm_command("CLOSE"), 0);
    }
}

// The rows a SELECT fetched in UPDATE mode are recorded and styled as old occurrences: the key
// of a fetched row is visited but not typed over, a new row's is; the other columns of every row
// are open. The save then writes exactly the changed row, found by its before-image.
TEST_F(TmEndToEnd, FetchedRowsCarryTheOldOccurrenceStyleAndOnlyTheChangedRowIsWritten)
{
    ASSERT_EQ(sm_tm_command("SELECT"), 0) << log();
    auto protected_at = [](const char *field, int occurrence) {
        return sm_o_bitop(sm_n_fldno(field), occurrence, BIT_TST, SM_NBIT_EPROTECT) == 1;
    };
    for (int o = 1; o <= 3; ++o) {
        EXPECT_TRUE(protected_at("num", o)) << o;
        EXPECT_FALSE(protected_at("family", o)) << o;
    }
    EXPECT_FALSE(protected_at("num", 4)) << "a new row takes a number";
    EXPECT_EQ(tm_find_view("plist")->ranges.size(), 1u);
    ASSERT_EQ(sm_i_putfield("family", 2, "Baker"), 0);
    tm_dbms_log_clear();
    ASSERT_EQ(sm_tm_command("SAVE"), 0) << sm_tm_pinquire(TM_MSG_TEXT);
    std::string statements;
    for (const std::string &statement : tm_dbms_log())
        if (statement.find(" execute") != std::string::npos)
            statements += statement + "\n";
    EXPECT_EQ(statements.find("insert"), std::string::npos) << log();
    int executions = 0;
    for (std::size_t at = statements.find(" execute"); at != std::string::npos; at = statements.find(" execute", at + 1))
        ++executions;
    EXPECT_EQ(executions, 1) << statements;
    EXPECT_NE(statements.find("@bi(num)[2]"), std::string::npos) << "the row is found by its old key: " << statements;
    EXPECT_EQ(sm_tm_inquire(TM_SAVE_COUNT), 1);
    // Refreshed, the styles of the fetched rows come back over the mode's.
    ASSERT_EQ(sm_tm_command("REFRESH"), 0);
    EXPECT_TRUE(protected_at("num", 2));
}

// With element protection on, a fetched row's style protects the array as a whole rather than
// each fetched occurrence: a new row's key is protected too.
TEST_F(TmEndToEnd, ElementProtectionStylesTheWholeArray)
{
    EXPECT_EQ(dm_set_tm_protect_elements(1), 1);
    ASSERT_EQ(sm_tm_command("SELECT"), 0) << log();
    EXPECT_EQ(sm_o_bitop(sm_n_fldno("num"), 4, BIT_TST, SM_NBIT_EPROTECT), 1);
    dm_set_tm_protect_elements(0);
}

// FETCH brings more rows of the table view's server view from its cursor: they are recorded as
// fetched and styled as old occurrences like a SELECT's, and a change saves as one UPDATE.
TEST_F(TmEndToEnd, FetchedRowsAreRecordedAndStyledAndSaveAsTheyChanged)
{
    for (int n = 4; n <= 22; ++n)
        ASSERT_EQ(dbms("SQL INSERT INTO patient VALUES (" + std::to_string(n) + ", 'P" + std::to_string(n) + "')"), 0);
    ASSERT_EQ(dbms("COMMIT"), 0);
    ASSERT_EQ(tm_tag_set(tm_find_view_object("plist"), DM_FETCH_DIRECTIONS, "1", 0), 0); // continuation allowed
    ASSERT_EQ(sm_tm_command("SELECT"), 0) << log();
    ASSERT_EQ(sm_n_num_occurs("num"), 20) << "as many rows as the arrays hold";
    // Two rows taken out make room for the rows the cursor still has.
    ASSERT_EQ(sm_i_doccur("num", 1, 2), 2);
    sm_tm_curinfo_store(TM_TV_NAME, "plist", 0);
    sm_tm_curinfo_store(TM_OCC, nullptr, 19);
    sm_tm_curinfo_store(TM_OCC_COUNT, nullptr, 0);
    ASSERT_EQ(sm_tm_command("FETCH plist FETCH_SPECIAL"), 0) << sm_tm_pinquire(TM_MSG_TEXT) << log();
    EXPECT_EQ(tm_field_text("num", 19), "21");
    EXPECT_EQ(tm_field_text("num", 20), "22") << "the select fills from the first row, whatever FETCH did";
    std::string ranges;
    for (const TmFetchedRange &r : tm_find_view("plist")->ranges)
        ranges += std::to_string(r.first) + "-" + std::to_string(r.last) + " ";
    EXPECT_EQ(ranges, "1-18 19-20 ");
    EXPECT_EQ(sm_o_bitop(sm_n_fldno("num"), 20, BIT_TST, SM_NBIT_EPROTECT), 1) << "the fetched row's key";
    ASSERT_EQ(sm_i_putfield("family", 20, "Zed"), 0);
    ASSERT_EQ(sm_tm_command("SAVE"), 0) << sm_tm_pinquire(TM_MSG_TEXT);
    EXPECT_EQ(sm_tm_inquire(TM_SAVE_COUNT), 3) << "two deleted rows and one updated" << log();
    ASSERT_EQ(sm_tm_command("CLOSE"), 0);
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    EXPECT_EQ(tm_field_text("num", 1), "3");
    EXPECT_EQ(tm_field_text("num", 20), "22") << "the select fills from the first row, whatever FETCH did";
    EXPECT_EQ(tm_field_text("family", 20), "Zed");
}

// A list whose arrays hold fewer rows than its table (twenty of forty-five): the select brings the
// first twenty and its count select the table's count; a FETCH into the occurrences after those
// held, the arrays grown to take them (as a script does with sm_tm_iset and sm_n_sc_max), adds
// the next rows in order, until one brings fewer than it asked for. Every row is reached once;
// a row changed before the fetches and one of the last save as one UPDATE each.
TEST_F(TmEndToEnd, FetchesIntoTheOccurrencesAfterTheRowsHeldReachEveryRow)
{
    for (int n = 4; n <= 45; ++n)
        ASSERT_EQ(dbms("SQL INSERT INTO patient VALUES (" + std::to_string(n) + ", 'P" + std::to_string(n) + "')"), 0);
    ASSERT_EQ(dbms("COMMIT"), 0);
    SmTableView *plist = tm_find_view_object("plist");
    ASSERT_EQ(tm_tag_set(plist, DM_COUNT_SELECT, "Y", 0), 0);
    ASSERT_EQ(sm_tm_command("SELECT"), 0) << log();
    EXPECT_STREQ(tm_view_tag(plist, DM_COUNT_RESULT, 0), "45") << log();
    int held = sm_n_num_occurs("num");
    ASSERT_EQ(held, 20) << "as many rows as the arrays hold";
    ASSERT_EQ(sm_i_putfield("family", 3, "Changed"), 0); // before the rows after it come
    std::vector<int> fetched;
    for (int guard = 0; guard < 10; ++guard) {
        ASSERT_EQ(sm_n_sc_max("num", held + 20), held + 20);
        ASSERT_EQ(sm_tm_iset(TM_OCC, held + 1), 0);
        ASSERT_EQ(sm_tm_iset(TM_OCC_COUNT, 20), 0);
        ASSERT_EQ(sm_tm_command("FETCH plist FETCH_SPECIAL"), 0) << sm_tm_pinquire(TM_MSG_TEXT) << log();
        int rows = sm_tm_inquire(TM_OCC_COUNT);
        fetched.push_back(rows);
        held += rows;
        if (rows < 20)
            break;
    }
    EXPECT_EQ(fetched, (std::vector<int>{20, 5}));
    ASSERT_EQ(sm_n_num_occurs("num"), 45);
    for (int o = 1; o <= 45; ++o)
        ASSERT_EQ(tm_field_text("num", o), std::to_string(o)) << "occurrence " << o;
    EXPECT_EQ(sm_o_bitop(sm_n_fldno("num"), 45, BIT_TST, SM_NBIT_EPROTECT), 1) << "a fetched row's key";
    // The list scrolled to its end, as a user leaves it: the first rows out of view while it saves.
    ASSERT_GE(sm_ascroll(sm_n_fldno("num"), 40), 0);
    ASSERT_EQ(sm_i_putfield("family", 45, "Last"), 0);
    ASSERT_EQ(sm_tm_command("SAVE"), 0) << sm_tm_pinquire(TM_MSG_TEXT);
    EXPECT_EQ(sm_tm_inquire(TM_SAVE_COUNT), 2) << log();
    ASSERT_EQ(sm_tm_command("CLOSE"), 0);
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    EXPECT_EQ(tm_field_text("family", 3), "Changed");
    EXPECT_EQ(tm_field_text("family", 45), "Last") << "the grown arrays take every row at once";
}

// A server view that finds no rows clears what an earlier select left in its columns.
TEST_F(TmEndToEnd, ASelectThatFindsNothingClearsTheRows)
{
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    ASSERT_EQ(sm_tm_command("CLOSE"), 0);
    EXPECT_EQ(rows(), "1 Adams|2 Brown|3 Clark|") << "closing leaves them";
    ASSERT_EQ(dbms("SQL DELETE FROM patient"), 0);
    ASSERT_EQ(dbms("COMMIT"), 0);
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    EXPECT_EQ(rows(), "");
}

// A count select first: a count above the threshold asks (the default answer, No, with no one to
// ask here) and the rows are not selected; a count within it selects them; nothing to count
// selects nothing.
TEST_F(TmEndToEnd, ACountAboveTheThresholdStopsTheSelect)
{
    SmTableView *plist = tm_find_view_object("plist");
    ASSERT_EQ(tm_tag_set(plist, DM_COUNT_SELECT, "Y", 0), 0);
    ASSERT_EQ(tm_tag_set(plist, DM_COUNT_WARNING, "Y", 0), 0);
    ASSERT_EQ(tm_tag_set(plist, DM_COUNT_THRESHOLD, "2", 0), 0);
    ASSERT_EQ(sm_tm_command("SELECT"), 0) << log();
    EXPECT_STREQ(tm_view_tag(plist, DM_COUNT_RESULT, 0), "3") << log();
    EXPECT_EQ(rows(), "") << "three rows are more than two: not selected";
    ASSERT_EQ(sm_tm_command("CLOSE"), 0);
    ASSERT_EQ(tm_tag_set(plist, DM_COUNT_THRESHOLD, "3", 0), 0);
    ASSERT_EQ(sm_tm_command("SELECT"), 0) << log();
    EXPECT_EQ(rows(), "1 Adams|2 Brown|3 Clark|");
    ASSERT_EQ(sm_tm_command("CLOSE"), 0);
    ASSERT_EQ(dbms("SQL DELETE FROM patient"), 0);
    ASSERT_EQ(dbms("COMMIT"), 0);
    tm_dbms_log_clear();
    ASSERT_EQ(sm_tm_command("SELECT"), 0) << log();
    EXPECT_STREQ(tm_view_tag(plist, DM_COUNT_RESULT, 0), "0");
    int selects = 0;
    for (const std::string &statement : tm_dbms_log())
        selects += statement.find("select ") != std::string::npos ? 1 : 0;
    EXPECT_EQ(selects, 1) << "only the count ran" << log();
}

// The primary key's sort comes before the sort widgets in the generated ORDER BY.
TEST_F(TmEndToEnd, ThePrimaryKeySortOrdersTheRowsFirst)
{
    ASSERT_EQ(dbms("SQL INSERT INTO patient VALUES (0, 'Clark')"), 0);
    ASSERT_EQ(dbms("COMMIT"), 0);
    SmTableView *plist = tm_find_view_object("plist");
    ASSERT_EQ(tm_tag_set(plist, DM_SORT, "family desc", 0), 0);
    ASSERT_EQ(sm_tm_command("SELECT"), 0) << log();
    EXPECT_EQ(rows(), "0 Clark|3 Clark|2 Brown|1 Adams|");
    ASSERT_EQ(sm_tm_command("CLOSE"), 0);
    ASSERT_EQ(tm_tag_set(plist, DM_PKEYSORT, "desc", 0), 0);
    ASSERT_EQ(sm_tm_command("SELECT"), 0) << log();
    EXPECT_EQ(rows(), "3 Clark|2 Brown|1 Adams|0 Clark|");
}

// With empty-is-null on (the default) an empty field of the where clause sets no condition; off,
// it is compared as an empty text.
TEST_F(TmEndToEnd, AnEmptyWhereFieldIsMissingOnlyWhileEmptyIsNull)
{
    SmWidget *family = screen_widget_of_field(sm_cur_screen, sm_n_fldno("family"));
    ASSERT_EQ(tm_tag_set(family, DM_INWHERE, "Y", 0), 0);
    ASSERT_EQ(sm_tm_command("SELECT"), 0) << log();
    EXPECT_EQ(rows(), "1 Adams|2 Brown|3 Clark|");
    ASSERT_EQ(sm_tm_command("CLOSE"), 0);
    ASSERT_EQ(sm_tm_command("CLEAR"), 0);
    EXPECT_EQ(dm_set_empty_is_null(0), 1);
    ASSERT_EQ(sm_tm_command("SELECT"), 0) << log();
    EXPECT_EQ(rows(), "") << "no family is the empty text";
    dm_set_empty_is_null(1);
}

} // namespace
} // namespace tm_test

namespace tm_test {
namespace {

// A transaction keeps records of its screen's table views: closing the screen finishes it, so
// that no later command reads table views that went with the screen.
TEST_F(TmEndToEnd, ClosingTheScreenFinishesItsTransactions)
{
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    ASSERT_NE(tm_first_transaction(), nullptr);
    ASSERT_EQ(sm_close_screen(), 0);
    EXPECT_EQ(tm_first_transaction(), nullptr);
    EXPECT_EQ(tm_current_transaction(), nullptr);
}

} // namespace
} // namespace tm_test

namespace tm_test {
namespace {

// The transaction manager's reader of the columns' properties is the one fetches use: a column
// marked DM_SETVALID has its fetched values marked valid, the others not.
TEST_F(TmEndToEnd, FetchedValuesTakeTheirColumnsSetValidProperty)
{
    SmWidget *family = screen_widget_of_field(sm_cur_screen, sm_n_fldno("family"));
    ASSERT_EQ(tm_tag_set(family, DM_SETVALID, "Y", 0), 0);
    ASSERT_EQ(sm_tm_command("SELECT"), 0) << log();
    for (int o = 1; o <= 3; ++o) {
        EXPECT_NE(sm_i_bitop("family", o, BIT_TST, SM_NBIT_VALIDED), 0) << o;
        EXPECT_EQ(sm_i_bitop("num", o, BIT_TST, SM_NBIT_VALIDED), 0) << o;
    }
}

// A zoom window over the list stands for the list: a field entered there makes the row current,
// and a command run there runs on the list's transaction, with the zoom window back afterwards.
TEST_F(TmEndToEnd, InAZoomWindowNoticesAndCommandsAreTheListsBelow)
{
    ASSERT_EQ(sm_tm_command("SELECT"), 0) << log();
    SmScreen *list = sm_cur_screen;
    SmWidget *family = screen_widget_of_field(list, sm_n_fldno("family"));
    ASSERT_EQ(sm_zoom(sm_n_fldno("family"), 1), 1);
    SmScreen *zoom = sm_cur_screen;
    ASSERT_NE(zoom, list);
    ASSERT_TRUE(zoom->flags & SCR_ZOOM_WINDOW);
    SmWidget *shown = sm_zoom_view_widget(family);
    ASSERT_NE(shown, nullptr);
    int field = 0;
    for (int i = 0; i < zoom->element_count && !field; ++i)
        if (zoom->elements[i] && zoom->elements[i]->widget == shown)
            field = zoom->elements[i]->field_no;
    ASSERT_GT(field, 0);
    sm_screen_event(SM_EVENT_FIELD_ENTRY, K_ENTRY, field, 3, nullptr);
    EXPECT_EQ(sm_tm_inquire(TM_CURRENT_OCC), 3) << "the list's row 3 is current";
    ASSERT_EQ(sm_o_putfield(field, 2, "Baker"), 0);
    ASSERT_EQ(sm_tm_command("SAVE"), 0) << sm_tm_pinquire(TM_MSG_TEXT) << log();
    EXPECT_EQ(sm_tm_inquire(TM_SAVE_COUNT), 1);
    EXPECT_EQ(sm_cur_screen, zoom) << "the zoom window is back over the list";
    EXPECT_EQ(sm_tm_command("REFRESH"), 0) << "and a second command from it runs as well";
    EXPECT_EQ(sm_cur_screen, zoom);
    sm_zoom_close_all();
    ASSERT_EQ(sm_cur_screen, list);
    ASSERT_EQ(sm_tm_command("CLOSE"), 0);
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    EXPECT_EQ(rows(), "1 Adams|2 Baker|3 Clark|");
}

// Run from a screen's entry or exit processing, while its fields are bound to the local data
// block, a command first copies the block into the screen: it works on the values the screen
// will show.
TEST_F(TmEndToEnd, ACommandDuringEntryProcessingTakesTheBlocksValuesFirst)
{
    ASSERT_EQ(sm_i_putfield("family", 1, "Old"), 0);
    int block = sm_ldb_load("tmlist");
    ASSERT_GT(block, 0);
    ASSERT_EQ(sm_ldb_h_state_set(block, LDB_ACTIVE, 1), 0);
    ASSERT_EQ(sm_i_ldb_putfield("family", 1, "tmlist", "Zed"), 0);
    sm_cur_screen->flags |= SCR_IN_ENTRY_EXIT;
    EXPECT_EQ(sm_tm_command("REFRESH"), 0);
    sm_cur_screen->flags &= ~SCR_IN_ENTRY_EXIT;
    EXPECT_EQ(tm_field_text("family", 1), "Zed");
    // Outside that processing the screen keeps its own values.
    ASSERT_EQ(sm_i_putfield("family", 1, "Old"), 0);
    EXPECT_EQ(sm_tm_command("REFRESH"), 0);
    EXPECT_EQ(tm_field_text("family", 1), "Old");
    sm_ldb_h_unload(block);
}

} // namespace
} // namespace tm_test

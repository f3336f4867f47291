// The SQL listing: an installed callback sees every statement the transaction manager runs and
// may hold one back; a screen opened meanwhile runs its own transaction once through (START,
// SELECT, SAVE, FINISH) with its entry processing held back, then the screen and the
// application close and the callback is gone. On the built-in engine over a list of patients.
#include <cstdlib>
#include <cstring>

#include "tests/foundation/test_support.h"
#include "tests/tm/tm_support.h"
#include "tm/images/tm_images.h"
#include "tm/model/tm_model.h"
#include "vnt/dm_bi.h"
#include "vnt/dm_qdb.h"
#include "manager/term/sm_keys.h"
#include "vnt/sm_screen_event.h"

namespace tm_test {
namespace {

struct Listing {
    std::vector<std::string> statements;
    std::string refused_word; // statements holding it are held back
};

int list_statement(const char *statement, void *data)
{
    auto *listing = static_cast<Listing *>(data);
    listing->statements.emplace_back(statement);
    if (!listing->refused_word.empty() && std::string(statement).find(listing->refused_word) != std::string::npos)
        return DM_TM_CANNOT_EXEC_SQL;
    return 0;
}

std::vector<std::string> commands; // the command lines the debugger hook saw

std::string joined(const std::vector<std::string> &lines)
{
    std::string out;
    for (const std::string &line : lines)
        out += line + "\n";
    return out;
}

class TmListingRun : public TmTest {
protected:
    test_support::TempDir dir;
    void SetUp() override
    {
        TmTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(make_clinic(dir.path(), {"1, 'Adams'", "2, 'Brown'"}));
        ASSERT_EQ(dm_dbi6_init(), 0);
        previous_ = sm_set_msg_hook(ksl_test::record_message);
        ksl_test::shown().clear();
        commands.clear();
        sm_tm_set_debug_hook([](int, int step, const char *text) {
            // Commands only: the chain's levels report "... event NAME ..." the same way.
            if (step == TM_DBG_ENTER && text && !std::strstr(text, " event "))
                commands.emplace_back(text);
            return 0;
        });
        ASSERT_NO_FATAL_FAILURE(open_library());
    }
    void TearDown() override
    {
        dm_tm_set_listing_sql(nullptr, nullptr);
        qel_state().pending_key = 0;
        sm_set_msg_hook(previous_);
        close_screens();
        TmTest::TearDown();
    }

    static int transactions()
    {
        int n = 0;
        for (TmTransaction *t = tm_first_transaction(); t; t = t->next)
            n++;
        return n;
    }
    static bool any_holds(const std::vector<std::string> &lines, const char *word)
    {
        for (const std::string &line : lines)
            if (line.find(word) != std::string::npos)
                return true;
        return false;
    }
    static std::string rows_in_table()
    {
        dbms("DECLARE CURSOR chk FOR SELECT num, family FROM patient ORDER BY num");
        dbms("WITH CURSOR chk EXECUTE");
        std::string out = dm_stvar_fptr(DM_SV_ROWCOUNT, 1);
        dbms("CLOSE CURSOR chk");
        return out;
    }

    SmMsgErrorHook previous_ = nullptr;
};

TEST_F(TmListingRun, AnOpenedScreenRunsItsTransactionOnceThenClosesWithTheApplication)
{
    Listing listing;
    EXPECT_EQ(dm_tm_listing_sql(), 0);
    EXPECT_EQ(sm_screen_event(SM_EVENT_SCREEN_ENTRY, 0, 0, 0, nullptr), 0) << "entry runs without a listing";
    dm_tm_set_listing_sql(list_statement, &listing);
    EXPECT_EQ(dm_tm_listing_sql(), 1);
    EXPECT_NE(sm_screen_event(SM_EVENT_SCREEN_ENTRY, 0, 0, 0, nullptr), 0) << "a listing holds entry back";

    ASSERT_EQ(sm_l_form(library_, "tmlist"), 0);
    ASSERT_EQ(commands.size(), 4u) << joined(commands);
    EXPECT_EQ(commands[0].rfind("start ", 0), 0u) << commands[0];
    EXPECT_EQ(commands[1], "SELECT");
    EXPECT_EQ(commands[2], "SAVE");
    EXPECT_EQ(commands[3], "FINISH");
    // The select ran through the listing; the save found nothing changed; FINISH closed the cursor.
    // The select cursor is named first and given no store (this list does not continue).
    EXPECT_EQ(joined(listing.statements), "declare cursor dm_common_0\n"
                                          "with cursor dm_common_0 store \n"
                                          "declare dm_common_0 cursor for select plist.num, plist.family from patient plist\n"
                                          "with cursor dm_common_0 occur 1\n"
                                          "with cursor dm_common_0 alias num, family\n"
                                          "with cursor dm_common_0 execute\n"
                                          "with cursor dm_common_0 close cursor\n");
    EXPECT_EQ(ksl_test::joined(ksl_test::shown()), "");
    // The screen and its transaction are gone, the application is told to close, the slot is
    // empty again, and the database holds what it held.
    EXPECT_EQ(sm_top_window, nullptr);
    EXPECT_EQ(sm_cur_screen, nullptr);
    EXPECT_EQ(transactions(), 0);
    EXPECT_EQ(qel_state().pending_key, SM_KEY_CLOSE_PENDING);
    EXPECT_EQ(dm_tm_listing_sql(), 0);
    EXPECT_EQ(rows_in_table(), "2");

    // The next screen opens as usual: its transaction starts and stays.
    listing.statements.clear();
    ASSERT_EQ(sm_l_form(library_, "tmlist"), 0);
    ASSERT_NE(sm_cur_screen, nullptr);
    EXPECT_EQ(transactions(), 1);
    EXPECT_TRUE(listing.statements.empty());
}

// A statement the listing holds back fails the command it belongs to: the select stops, no
// save runs, yet the transaction finishes and the screen closes as after any listing run.
TEST_F(TmListingRun, AStatementHeldBackStopsTheRunButTheScreenStillCloses)
{
    Listing listing;
    listing.refused_word = "select";
    dm_tm_set_listing_sql(list_statement, &listing);
    ASSERT_EQ(sm_l_form(library_, "tmlist"), 0);
    ASSERT_EQ(commands.size(), 3u) << joined(commands);
    EXPECT_EQ(commands[1], "SELECT");
    EXPECT_EQ(commands[2], "FINISH");
    EXPECT_TRUE(any_holds(listing.statements, "select")) << joined(listing.statements);
    EXPECT_EQ(sm_top_window, nullptr);
    EXPECT_EQ(transactions(), 0);
    EXPECT_EQ(dm_tm_listing_sql(), 0);
    EXPECT_EQ(rows_in_table(), "2");
}

// A screen whose transaction cannot start (two roots) must not finish the transaction of the
// screen under it, which is current at that moment.
TEST_F(TmListingRun, AStartThatFailsFinishesNoOtherScreensTransaction)
{
    ASSERT_EQ(sm_l_form(library_, "tmlist"), 0);
    SmScreen *list = sm_cur_screen;
    ASSERT_EQ(transactions(), 1);
    TmTransaction *own = tm_current_transaction();
    ASSERT_NE(own, nullptr);
    Listing listing;
    dm_tm_set_listing_sql(list_statement, &listing);
    commands.clear();
    ASSERT_EQ(sm_r_window("tmtwo", 1, 1), 0);
    EXPECT_EQ(commands.size(), 1u) << joined(commands);
    EXPECT_NE(ksl_test::joined(ksl_test::shown()).find(sm_msg_get(DM_TM_NO_ROOT)), std::string::npos)
        << ksl_test::joined(ksl_test::shown());
    EXPECT_EQ(sm_cur_screen, list) << "the window closed, the list is current again";
    ASSERT_EQ(transactions(), 1);
    EXPECT_EQ(tm_current_transaction(), own);
    EXPECT_EQ(qel_state().pending_key, SM_KEY_CLOSE_PENDING);
    EXPECT_EQ(dm_tm_listing_sql(), 0);
}

// The listing on its own, over the recording engine: a statement it lets through reaches the
// engine; one it holds back never does, and its answer is the statement's result.
class TmListing : public TmTest {
protected:
    void TearDown() override
    {
        dm_tm_set_listing_sql(nullptr, nullptr);
        TmTest::TearDown();
    }
};

TEST_F(TmListing, AHeldBackStatementNeverReachesTheEngine)
{
    recording::Engine &engine = connected("rec");
    Listing listing;
    listing.refused_word = "hold";
    dm_tm_set_listing_sql(list_statement, &listing);
    EXPECT_EQ(sm_tm_dbms("SQL delete from patient where family = 'hold'"), DM_TM_CANNOT_EXEC_SQL);
    EXPECT_EQ(engine.take_log(), "") << "held back";
    EXPECT_EQ(sm_tm_dbms("SQL delete from patient where num = 3"), 0);
    EXPECT_NE(engine.take_log(), "") << "let through";
    EXPECT_EQ(joined(listing.statements),
              "SQL delete from patient where family = 'hold'\nSQL delete from patient where num = 3\n");
    // Removed, it sees nothing more.
    dm_tm_set_listing_sql(nullptr, &listing);
    EXPECT_EQ(dm_tm_listing_sql(), 0);
    EXPECT_EQ(sm_tm_dbms("SQL delete from patient where family = 'hold'"), 0);
    EXPECT_EQ(listing.statements.size(), 2u);
}

} // namespace
} // namespace tm_test

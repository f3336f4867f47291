// Closing with unsaved changes asks the user (discard, or stay), synchronised scrolling joins a
// table view's arrays before the first SELECT or refuses arrays that cannot scroll together,
// and continuation fetches the rows after the first ones only where the fetch directions allow
// it; all on the built-in engine through the common model.
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "foundation/hooks/pi_hooks.h"
#include "screen/arrays/array_scroll.h"
#include "manager/term/sm_keys.h"
#include "qdb/store/qdb_store.h"
#include "tests/foundation/test_support.h"
#include "tests/ksl/ksl_support.h"
#include "tests/tm/tm_support.h"
#include "tm/commands/tm_commands.h"
#include "tm/images/tm_images.h"
#include "tm/model/tm_model.h"
#include "tm/walks/tm_walks.h"
#include "vnt/dm_bi.h"
#include "vnt/dm_qdb.h"
#include "tm/events/tm_events.h"
#include "vnt/pi_driver.h"
#include "vnt/sm_field.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_screen_event.h"

namespace tm_test {
namespace {

// Runs table view commands against a real database in a temporary directory and checks the mode,
// the rows on the screen, the messages and what was stored. TmDatabase builds the table, opens the
// screen and installs hooks, and the fixtures derived from it add their own tags and START. User
// input is simulated: a test puts keys in this queue before a command that may open a message box,
// and the box hook counts the boxes. Queue, counter and disk budget are globals, so they are set
// again for each test that uses them.
std::deque<int> keys;
int boxes_shown = 0;

// Returns 0 without taking a key when asked not to wait or when the script has run out, so a test
// with too few keys does not block here.
int scripted_keys(int wait)
{
    if (wait == 0 || keys.empty())
        return 0;
    int key = keys.front();
    keys.pop_front();
    return key;
}

// The presentation layer's message box: counted; the scripted key chooses the button.
int box_control(int request, long, void *)
{
    if (request == 1536)
        boxes_shown++;
    return 0;
}

// A database made through the built-in engine with the rows given, and the transaction
// manager started on a fixture screen.
class TmDatabase : public TmTest {
protected:
    test_support::TempDir dir;

    // Each row is the text between the parentheses of VALUES: "1, 'Adams'" runs as INSERT INTO
    // patient VALUES (1, 'Adams'). An empty list leaves the table empty for the caller to fill.
    void start_on(const char *screen, const char *create, std::initializer_list<std::string> rows,
                  const char *table)
    {
        TmTest::SetUp();
        // The helper has fatal checks of its own, which would only leave the helper; this wrapper
        // stops here too.
        ASSERT_NO_FATAL_FAILURE(make_clinic_database(dir.path()));
        ASSERT_EQ(dbms(std::string("SQL ") + create), 0);
        for (const std::string &row : rows)
            ASSERT_EQ(dbms("SQL INSERT INTO " + std::string(table) + " VALUES (" + row + ")"), 0);
        ASSERT_EQ(dbms("COMMIT"), 0);
        ASSERT_EQ(dm_dbi6_init(), 0);
        open(screen);
        // These outlive a test, so keys left unused by the one before must not answer this one's
        // boxes.
        keys.clear();
        boxes_shown = 0;
        sm_key_reset();
        sm_key_device(scripted_keys);
        pi_set_control_hook(box_control);
        previous_msg_ = sm_set_msg_hook(ksl_test::record_message);
        // Drops messages from the preparation, so shown() holds only what the test causes.
        ksl_test::shown().clear();
    }
    void TearDown() override
    {
        // First, while the hooks and the model are still in place; the hooks are removed next, the
        // module states reset, and the base class comes last.
        sm_tm_command("FINISH");
        sm_set_msg_hook(previous_msg_);
        pi_set_control_hook(nullptr);
        sm_key_device(nullptr);
        sm_screen_event_hook = nullptr;
        dm_set_bi_value_hooks(nullptr);
        tm_images_reset();
        tm_model_reset();
        tm_qdb_model_reset();
        tm_commands_reset();
        TmTest::TearDown();
    }

    // The messages shown, one a line.
    static std::string shown()
    {
        std::string out;
        for (const std::string &m : ksl_test::shown())
            out += m + "\n";
        return out;
    }

    // Text for failure output: the statements run so far, then the engine's message and the
    // returned message.
    static std::string log()
    {
        std::string out;
        for (const std::string &s : tm_dbms_log())
            out += "\n" + s;
        return out + "\n" + dm_stvar_fptr(DM_SV_ENGERRMSG, 1) + " / " + dm_stvar_fptr(DM_SV_RETMSG, 1);
    }

    SmMsgErrorHook previous_msg_ = nullptr;

    // Joins two fields row by row, as in "1 Adams|2 Brown|". The number of rows is taken from the
    // first field alone.
    static std::string rows(const char *a, const char *b)
    {
        std::string out;
        for (int o = 1; o <= sm_n_num_occurs(a); ++o)
            out += tm_field_text(a, o) + " " + tm_field_text(b, o) + "|";
        return out;
    }
};

// Each test begins in update mode with two rows selected. The sort tag fixes their order, which
// the compared row strings depend on.
class TmClose : public TmDatabase {
protected:
    void SetUp() override
    {
        start_on("tmlist", "CREATE TABLE patient (num INT, family CHAR(20))", {"1, 'Adams'", "2, 'Brown'"},
                 "patient");
        ASSERT_EQ(tm_tag_set(tm_find_view_object("plist"), DM_SORT, "num", 0), 0);
        ASSERT_EQ(sm_tm_command("START main plist"), 0);
        ASSERT_EQ(sm_tm_command("SELECT"), 0) << sm_tm_pinquire(TM_MSG_TEXT);
    }
};

TEST_F(TmClose, WithoutChangesNothingIsAsked)
{
    EXPECT_EQ(sm_tm_command("CLOSE"), 0);
    EXPECT_EQ(boxes_shown, 0);
    EXPECT_EQ(tm_current_mode(), TM_INITIAL_MODE);
}

TEST_F(TmClose, UnsavedChangesAskAndTheAnswerDecides)
{
    struct Case {
        // A null pointer stands for deleting the first row instead of editing.
        const char *change; // family of occurrence 2, or a deleted first row
        int key;            // the button chosen
        int mode;           // after the CLOSE
        const char *shown;  // the rows on the screen after the CLOSE
    };
    const Case cases[] = {
        {"Baker", '2', TM_UPDATE_MODE, "1 Adams|2 Baker|"}, // Cancel: the close stops, the change stays
        {"Baker", '1', TM_INITIAL_MODE, "1 Adams|2 Baker|"}, // OK: the change is dropped
        {nullptr, '2', TM_UPDATE_MODE, "2 Brown|"},          // a deleted row counts as a change
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.change ? c.change : "deleted");
        // SetUp has already selected for the first case; later rounds arrive here after a CLOSE
        // and need their own SELECT.
        if (tm_current_mode() != TM_UPDATE_MODE) {
            ASSERT_EQ(sm_tm_command("SELECT"), 0);
        }
        if (c.change)
            ASSERT_EQ(sm_i_putfield("family", 2, c.change), 0);
        else
            ASSERT_EQ(sm_i_doccur("num", 1, 1), 1);
        boxes_shown = 0;
        // Exactly one key for the one box expected; assigning replaces whatever was left in the
        // queue.
        keys = {c.key};
        EXPECT_EQ(sm_tm_command("CLOSE"), 0) << sm_tm_pinquire(TM_MSG_TEXT);
        EXPECT_EQ(boxes_shown, 1);
        EXPECT_EQ(tm_current_mode(), c.mode);
        // After OK the screen still shows "2 Baker": the close drops the change as pending work
        // but does not put the old text back. Only the fresh SELECT below shows what the database
        // holds.
        EXPECT_EQ(rows("num", "family"), c.shown);
        // Whatever was answered, nothing reached the database.
        if (tm_current_mode() != TM_UPDATE_MODE) {
            ASSERT_EQ(sm_tm_command("SELECT"), 0);
            EXPECT_EQ(rows("num", "family"), "1 Adams|2 Brown|");
        }
        // Not checked, because the state differs by case: after Cancel the change is still
        // pending, after OK the rows have just been selected again. The SELECT and the CLOSE that
        // follow, with an OK key ready, bring the cases together before the next round.
        sm_tm_command("CLOSE");
        ASSERT_EQ(sm_tm_command("SELECT"), 0);
        keys = {'1'};
        ASSERT_EQ(sm_tm_command("CLOSE"), 0);
    }
}

class TmSync : public TmDatabase {
protected:
    void SetUp() override
    {
        start_on("tmsync", "CREATE TABLE visit (vdate CHAR(10), doctor CHAR(20), ward CHAR(12))",
                 {"'2026-01-02', 'Ames', 'North'", "'2026-01-03', 'Bell', 'South'"}, "visit");
        ASSERT_EQ(sm_tm_command("START visits visits"), 0);
        // Clears what START logged, so an empty log after a refused SELECT means the SELECT sent
        // nothing.
        tm_dbms_log_clear();
    }

    // Null when the field has no widget, does not scroll or is not joined; two joined fields give
    // the same pointer.
    static SyncGroup *group_of(const char *name)
    {
        SmWidget *w = screen_widget_of_field(sm_cur_screen, sm_n_fldno(name));
        return w && w->scroll ? w->scroll->sync : nullptr;
    }
};

// With all three arrays taking part the SELECT fails before any statement is sent, and the view
// stays in its initial mode. The next test shows that leaving out ward is enough to make it pass.
TEST_F(TmSync, ArraysThatCannotScrollTogetherRefuseTheSelect)
{
    EXPECT_EQ(sm_tm_command("SELECT"), -1);
    EXPECT_NE(shown().find(": visits"), std::string::npos) << shown();
    EXPECT_TRUE(tm_dbms_log().empty()) << "nothing reaches the engine";
    EXPECT_EQ(group_of("vdate"), nullptr);
    EXPECT_EQ(tm_current_mode(), TM_INITIAL_MODE);
}

TEST_F(TmSync, TheSelectJoinsTheArraysThatTakePart)
{
    ASSERT_EQ(tm_tag_set(screen_widget_of_field(sm_cur_screen, sm_n_fldno("ward")), DM_SYNC, "N", 0), 0);
    ASSERT_EQ(sm_tm_command("SELECT"), 0) << sm_tm_pinquire(TM_MSG_TEXT);
    ASSERT_NE(group_of("vdate"), nullptr);
    EXPECT_EQ(group_of("doctor"), group_of("vdate"));
    EXPECT_EQ(group_of("ward"), nullptr);
    EXPECT_EQ(rows("vdate", "doctor"), "2026-01-02 Ames|2026-01-03 Bell|");
}

TEST_F(TmSync, WithoutSynchronisationOrOnlyViewingNothingIsRefused)
{
    // The call returns the setting in force: -1 reads it as 1, and 0 turns it off and returns 0.
    EXPECT_EQ(sm_tm_synchronization(-1), 1);
    EXPECT_EQ(sm_tm_synchronization(0), 0);
    EXPECT_EQ(sm_tm_command("SELECT"), 0) << sm_tm_pinquire(TM_MSG_TEXT);
    EXPECT_EQ(group_of("vdate"), nullptr);
    ASSERT_EQ(sm_tm_command("CLOSE"), 0);
    // Turned on again, so that the VIEW below passes because the view is not updatable and not
    // because the switch is off.
    sm_tm_synchronization(1);
    // A view that cannot be changed keeps its rows apart without harm: the arrays stay unjoined.
    ASSERT_EQ(tm_tag_set(tm_find_view_object("visits"), DM_UPDATABLE, "N", 0), 0);
    EXPECT_EQ(sm_tm_command("VIEW"), 0) << sm_tm_pinquire(TM_MSG_TEXT);
    EXPECT_EQ(group_of("vdate"), nullptr);
}

// The table gets 25 rows, more than the 20 that the first fetch brings to the screen, so five are
// left for a continuation.
class TmContinue : public TmDatabase {
protected:
    void SetUp() override
    {
        start_on("tmlist", "CREATE TABLE patient (num INT, family CHAR(20))", {}, "patient");
        for (int n = 1; n <= 25; ++n)
            ASSERT_EQ(dbms("SQL INSERT INTO patient VALUES (" + std::to_string(n) + ", 'P" + std::to_string(n) +
                           "')"),
                      0);
        ASSERT_EQ(dbms("COMMIT"), 0);
        ASSERT_EQ(tm_tag_set(tm_find_view_object("plist"), DM_SORT, "num", 0), 0);
        ASSERT_EQ(sm_tm_command("START main plist"), 0);
    }
};

TEST_F(TmContinue, TheFetchDirectionsDecide)
{
    // Expected results are 0 where continuation is allowed and -1 where it is not. "Up/Down-view
    // mode" is the case that tells the modes apart: 0 after VIEW, -1 after SELECT.
    const struct {
        const char *directions;
        int view_result, select_result;
    } cases[] = {{nullptr, -1, -1},
                 {"Up/Down-all modes", 0, 0},
                 {"Up/Down-view mode", 0, -1},
                 {"-none-", -1, -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.directions ? c.directions : "none");
        tm_tag_set(tm_find_view_object("plist"), DM_FETCH_DIRECTIONS, c.directions ? c.directions : "", 0);
        ASSERT_EQ(sm_tm_command("VIEW"), 0);
        EXPECT_EQ(sm_tm_continuation_validity(0), c.view_result);
        ASSERT_EQ(sm_tm_command("CLOSE"), 0);
        ASSERT_EQ(sm_tm_command("SELECT"), 0);
        EXPECT_EQ(sm_tm_continuation_validity(0), c.select_result);
        keys = {'1'};
        ASSERT_EQ(sm_tm_command("CLOSE"), 0);
    }
}

TEST_F(TmContinue, ContinuedRowsAreTheOnesASaveComparesWith)
{
    ASSERT_EQ(tm_tag_set(tm_find_view_object("plist"), DM_FETCH_DIRECTIONS, "Up/Down-all modes", 0), 0);
    ASSERT_EQ(sm_tm_command("SELECT"), 0) << sm_tm_pinquire(TM_MSG_TEXT);
    ASSERT_EQ(sm_n_num_occurs("num"), 20);
    ASSERT_EQ(sm_tm_command("CONTINUE_DOWN"), 0) << sm_tm_pinquire(TM_MSG_TEXT);
    ASSERT_GE(sm_n_num_occurs("num"), 1);
    // The test does not fix which row comes first after continuing, only that it is not row 1. The
    // value is kept to recognise the same row after selecting again.
    std::string first = tm_field_text("num", 1);
    EXPECT_NE(first, "1") << "the next rows are shown";
    ASSERT_EQ(sm_i_putfield("family", 1, "Changed"), 0);
    ASSERT_EQ(sm_tm_command("SAVE"), 0) << sm_tm_pinquire(TM_MSG_TEXT);
    // One row was edited, so one is saved: the other continued rows must compare as unchanged.
    EXPECT_EQ(sm_tm_inquire(TM_SAVE_COUNT), 1);
    ASSERT_EQ(sm_tm_command("CLOSE"), 0);
    EXPECT_EQ(boxes_shown, 0) << "nothing left unsaved";
    // The same two commands lead back to the same rows, now read from the database, which proves
    // that the edit went to the row shown and not to one of the first 20.
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    ASSERT_EQ(sm_tm_command("CONTINUE_DOWN"), 0);
    EXPECT_EQ(tm_field_text("num", 1), first);
    EXPECT_EQ(tm_field_text("family", 1), "Changed");
}

// The fixture sets no fetch directions, so the SELECT works but the continuation is refused, with
// a message that names the command.
TEST_F(TmContinue, ADirectionIsRefusedWhereContinuationIsNot)
{
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    EXPECT_NE(sm_tm_command("CONTINUE_DOWN"), 0);
    EXPECT_NE(shown().find("CONTINUE_DOWN"), std::string::npos) << shown();
}

} // namespace
} // namespace tm_test

namespace tm_test {
namespace {

// Adds a version column to the table, with different start values (1 and 4) so that a version
// taken from the wrong row would show.
class TmVersion : public TmDatabase {
protected:
    void SetUp() override
    {
        start_on("tmver", "CREATE TABLE patient (num INT, family CHAR(20), ver INT)",
                 {"1, 'Adams', 1", "2, 'Brown', 4"}, "patient");
        ASSERT_EQ(sm_tm_command("START main plist"), 0);
        ASSERT_EQ(sm_tm_command("SELECT"), 0) << sm_tm_pinquire(TM_MSG_TEXT);
    }
    static std::string versions()
    {
        std::string out;
        for (int o = 1; o <= sm_n_num_occurs("num"); ++o)
            out += tm_field_text("num", o) + " " + tm_field_text("family", o) + " " + tm_field_text("ver", o) + "|";
        return out;
    }
};

// The screen shows after a save the versions the save wrote, so the next save of the same row
// still finds it by its version.
TEST_F(TmVersion, ASaveBringsTheScreenToTheVersionsItWrote)
{
    ASSERT_EQ(versions(), "1 Adams 1|2 Brown 4|");
    ASSERT_EQ(sm_i_putfield("family", 2, "Baker"), 0);
    // Occurrence 3 lies past the two selected rows, so filling it makes a new row for the save to
    // insert.
    ASSERT_EQ(sm_i_putfield("num", 3, "3"), 0);
    ASSERT_EQ(sm_i_putfield("family", 3, "Clark"), 0);
    ASSERT_EQ(sm_tm_command("SAVE"), 0) << log();
    // The edited row goes from 4 to 5, the inserted one starts at 1 and the untouched one keeps
    // its 1.
    EXPECT_EQ(versions(), "1 Adams 1|2 Baker 5|3 Clark 1|");
    ASSERT_EQ(sm_i_putfield("family", 2, "Bates"), 0);
    ASSERT_EQ(sm_i_putfield("family", 3, "Cole"), 0);
    ASSERT_EQ(sm_tm_command("SAVE"), 0) << sm_tm_pinquire(TM_MSG_TEXT);
    // Both rows are found again by the versions just shown, 5 and 1, and move to 6 and 2. With
    // stale versions on the screen this second save would not match them.
    EXPECT_EQ(sm_tm_inquire(TM_SAVE_COUNT), 2);
    EXPECT_EQ(versions(), "1 Adams 1|2 Bates 6|3 Cole 2|");
    ASSERT_EQ(sm_tm_command("CLOSE"), 0);
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    EXPECT_EQ(versions(), "1 Adams 1|2 Bates 6|3 Cole 2|");
}

} // namespace
} // namespace tm_test

namespace tm_test {
namespace {

// The clinic database on a disk that fills up: writes fail once the byte budget is spent.
struct FullDisk {
    // Must stay the first member: the opener hands out a pointer to it, and the operations below
    // cast that pointer back to FullDisk.
    KFILE head;
    KFILE *inner;
};
// One budget shared by all files opened through full_disk_opener. 1L << 30 is 1,073,741,824 bytes,
// in effect no limit for these tests; 0 refuses every write that has data.
long bytes_left = 1L << 30;

const KFILE_OPS &full_disk_ops()
{
    // The entries are matched by position, so their order must follow KFILE_OPS. The table is
    // static because open files keep using it after this function returns.
    static const KFILE_OPS table = {
        [](KFILE *, int) { return -1; },
        [](KFILE *f) { return kw_mode(reinterpret_cast<FullDisk *>(f)->inner); },
        [](KFILE *f, void *b, long n) { return kw_read(reinterpret_cast<FullDisk *>(f)->inner, b, n); },
        [](KFILE *f, const void *b, long n) -> long {
            // A write that does not fit is refused whole: with 10 bytes left, a write of 12 stores
            // nothing and leaves the 10 for a smaller one.
            if (bytes_left < n) {
                f->error = 28; // ENOSPC
                return -1;
            }
            bytes_left -= n;
            return kw_write(reinterpret_cast<FullDisk *>(f)->inner, b, n);
        },
        [](KFILE *f, long o, int w) { return kw_seek(reinterpret_cast<FullDisk *>(f)->inner, o, w); },
        [](KFILE *f) { return kw_size(reinterpret_cast<FullDisk *>(f)->inner); },
        [](KFILE *, int) { return 0; },
        [](KFILE *f) { return kw_disk_commit(reinterpret_cast<FullDisk *>(f)->inner); },
        [](KFILE *f, int remove) { kw_close(reinterpret_cast<FullDisk *>(f)->inner, remove); },
        [](KFILE *, char *buffer) {
            std::snprintf(buffer, KW_NAME_MAX + 1, "%s", "*FULL-DISK*");
            return buffer;
        },
        [](KFILE *f, long length) { return kw_truncate(reinterpret_cast<FullDisk *>(f)->inner, length); },
        [](KFILE *, KFILE *) { return 0; },
    };
    return table;
}

KFILE *full_disk_opener(const char *path, int how)
{
    // Reading needs no flag, writing needs KF_WRITE, and any other mode also creates the file.
    int flags = how == QDB_OPEN_READ ? 0 : how == QDB_OPEN_WRITE ? KF_WRITE : KF_WRITE | KF_CREATE;
    KFILE *inner = kw_disk_open(path, flags);
    // No wrapper is allocated when the real file cannot be opened, so the caller gets a plain
    // null.
    if (!inner)
        return nullptr;
    auto *file = static_cast<FullDisk *>(sm_zalloc(sizeof(FullDisk)));
    kw_file_init(&file->head, &full_disk_ops(), 10);
    file->inner = inner;
    return &file->head;
}

class TmFullDisk : public TmDatabase {
protected:
    void SetUp() override
    {
        start_on("tmlist", "CREATE TABLE patient (num INT, family CHAR(20))", {"1, 'Adams'", "2, 'Brown'"},
                 "patient");
        // The table was made through the ordinary opener. The connection is closed and declared
        // again so that the database files are opened anew through the limited disk.
        ASSERT_EQ(dbms("CLOSE CONNECTION c"), 0);
        previous_opener_ = qdb_set_file_opener(full_disk_opener);
        bytes_left = 1L << 30;
        ASSERT_EQ(dbms("DECLARE CONNECTION c WITH DATABASE = 'clinic'"), 0);
        ASSERT_EQ(tm_tag_set(tm_find_view_object("plist"), DM_SORT, "num", 0), 0);
        ASSERT_EQ(sm_tm_command("START main plist"), 0);
        ASSERT_EQ(sm_tm_command("SELECT"), 0) << sm_tm_pinquire(TM_MSG_TEXT);
    }
    void TearDown() override
    {
        // Room is given back first, as the FINISH and the resets below may still write. The opener
        // is restored last, after dm_reset; a test that has already restored it loses nothing.
        bytes_left = 1L << 30;
        TmDatabase::TearDown();
        dm_reset(nullptr);
        qdb_set_file_opener(previous_opener_);
    }
    QdbFileOpener previous_opener_ = nullptr;
};

// A commit that fails is reported with the database manager's own text and rolled back: the
// screen keeps the user's changes, the database holds none of them, and the same connection
// saves them once the disk has room.
TEST_F(TmFullDisk, AFailedCommitRollsBackAndKeepsTheChanges)
{
    ASSERT_EQ(sm_i_putfield("family", 2, "Baker"), 0);
    ASSERT_EQ(sm_i_putfield("num", 3, "3"), 0);
    ASSERT_EQ(sm_i_putfield("family", 3, "Clark"), 0);
    // The budget is zero only around this SAVE, so the failure belongs to its writes and the
    // rollback checks below run with room again.
    bytes_left = 0;
    EXPECT_NE(sm_tm_command("SAVE"), 0);
    bytes_left = 1L << 30;
    const char *commit_failed = sm_msg_get(DM_COMMIT);
    // Checked before use, since searching a string for a null pointer is undefined.
    ASSERT_NE(commit_failed, nullptr);
    EXPECT_NE(shown().find(commit_failed), std::string::npos) << shown() << log();
    EXPECT_EQ(shown().find("Reported by engine"), std::string::npos) << shown();
    // The screen still holds the edit and the new row, and the mode is still update, so the user
    // could simply save again.
    EXPECT_EQ(rows("num", "family"), "1 Adams|2 Baker|3 Clark|");
    EXPECT_EQ(tm_current_mode(), TM_UPDATE_MODE);
    // Nothing of the failed save is in the database, what was committed before is.
    ASSERT_EQ(sm_tm_command("FORCE_CLOSE"), 0);
    ASSERT_EQ(sm_tm_command("SELECT"), 0) << shown() << log();
    EXPECT_EQ(rows("num", "family"), "1 Adams|2 Brown|");
    // The same edits as before, on the same connection: the failed commit must not have left it
    // unusable.
    ASSERT_EQ(sm_i_putfield("family", 2, "Baker"), 0);
    ASSERT_EQ(sm_i_putfield("num", 3, "3"), 0);
    ASSERT_EQ(sm_i_putfield("family", 3, "Clark"), 0);
    ASSERT_EQ(sm_tm_command("SAVE"), 0) << shown() << log();
    ASSERT_EQ(sm_tm_command("FORCE_CLOSE"), 0);
    EXPECT_EQ(dbms("CLOSE CONNECTION c"), 0) << log();
    // The database as a new connection on a sound disk finds the second save.
    qdb_set_file_opener(previous_opener_);
    ASSERT_EQ(dbms("DECLARE CONNECTION d WITH DATABASE = 'clinic'"), 0) << log();
    ASSERT_EQ(sm_tm_command("SELECT"), 0) << shown() << log();
    EXPECT_EQ(rows("num", "family"), "1 Adams|2 Baker|3 Clark|");
}

} // namespace
} // namespace tm_test

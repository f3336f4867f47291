// The sample application worked through the control loop as a user works it: a form opened by
// the loop has its cursor in its first field, typed text goes into the field and shows at once,
// TAB and BACK move between fields (the protected name field is never a stop), a window opened
// over the form gets its own first field and, closed again, gives the form back its field. A
// probe bound to F11 records the current field, the cursor, the field values and the display.
#include "tests/manager/qel_support.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "dbms/status/dm_status.h"
#include "tests/foundation/test_support.h"
#include "tests/qdb/qdb_session.h"
#include "vnt/dm.h"
#include "vnt/dm_qdb.h"

#include "vnt/sm_field.h"
#include "vnt/sm_qel.h"
#include "vnt/sm_rules.h"

using qel_test::QelFixture;

namespace {

struct Seen {
    std::string screen;
    std::string field; // the current field's name, "#n" without one, "" without a field
    int row = -1, col = -1; // the cursor on the display
    std::string patient, address1, address2;
    std::vector<std::string> lines;
};
std::vector<Seen> seen;

std::string value(const char *name, int occurrence = 1)
{
    char text[256] = "";
    if (sm_i_getfield(text, name, occurrence) < 0)
        return "?";
    return text;
}

int probe(const char *)
{
    Seen s;
    SmScreen *screen = sm_cur_screen;
    if (screen) {
        s.screen = screen->name ? screen->name : "";
        if (screen->current_element) {
            const char *name = sm_name(screen->current_element->field_no);
            s.field = name && *name ? name : "#" + std::to_string(screen->current_element->field_no);
        }
    }
    sm_flush();
    if (screen) {
        s.row = screen->cursor_row + screen->display_row_offset;
        s.col = screen->cursor_col + screen->display_col_offset;
    }
    if (screen && screen->name == std::string("vnmain")) {
        s.patient = value("patient_name");
        s.address1 = value("address", 1);
        s.address2 = value("address", 2);
    }
    for (int line = 0; line < 24; line++)
        s.lines.push_back(sm_display_shown_text(line));
    seen.push_back(s);
    return 0;
}

// The sample's clinic database made from its SQL text in dir, as the build makes it for `make run`.
void make_clinic(const std::string &dir)
{
    setenv("QDBDIR", (dir + "/").c_str(), 1);
    const auto run = [](QdbDatabase *on, const std::string &sql) {
        return qdb_test::QdbSession::run_on(on, sql);
    };
    QdbDatabase *system = nullptr;
    ASSERT_EQ(qdb_open(&system, QDB_SYSTEM_NAME), 0);
    ASSERT_EQ(run(system, "CREATE DATABASE 'vnclinic'"), 0);
    qdb_close(system);
    QdbDatabase *db = nullptr;
    ASSERT_EQ(qdb_open(&db, "vnclinic"), 0);
    std::ifstream in(std::string(VNT_SOURCE_DIR) + "/data/sample/vnclinic.sql");
    std::stringstream sql;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("--", 0) != 0)
            sql << line << ' ';
    std::string text = sql.str(), statement;
    for (char c : text) {
        if (c != ';') {
            statement += c;
            continue;
        }
        EXPECT_EQ(run(db, statement), 0) << statement;
        statement.clear();
    }
    EXPECT_EQ(qdb_commit(db), 0);
    qdb_close(db);
}

struct Typing : QelFixture {
    // The database manager and the built-in engine as vntrun32 starts them: the find window
    // looks its name up when the name is left.
    test_support::TempDir databases;
    void SetUp() override
    {
        QelFixture::SetUp();
        make_clinic(databases.path());
        ASSERT_EQ(dm_dbi_init(), 0);
        ASSERT_EQ(dm_register_engines(dm_engine_table()), 0);
        ASSERT_EQ(dm_dbi_init_2(), 0);
        seen.clear();
        FuncEntry entry{"probe", SM_FUNC(probe), SM_LANG_C, 0, 0, 0};
        int count = 1;
        sm_install(SM_LIST_PROTO, &entry, &count);
        ASSERT_EQ(sm_putqctrl(SM_PF(11), "^probe", 1), 0);
    }
    void TearDown() override
    {
        dm_reset(nullptr);
        dm_status_forget_all();
        unsetenv("QDBDIR");
        QelFixture::TearDown();
    }
};

} // namespace

TEST_F(Typing, TheLoopsFormTakesTypedTextAndTabMovesBetweenItsFields)
{
    using namespace qel_test;
    press({kF11,                      // 0: as opened
           kFera, "Jones", kF11,       // 1: the name erased and typed again
           "\t", kF11,                 // 2: TAB to the address
           kFera, "1 Mill Lane", "\t", kF11, // 3: its first line typed, TAB to the second
           kBack, kF11,                // 4: BACK to the first line
           kBack, kBack, kF11,         // 5: BACK twice: name, then (wrapping) the last field
           "\t", "\t", kF11});         // 6: TAB from the last field wraps past the protected one
    EXPECT_EQ(sm_qtop("vnmain"), 0);
    ASSERT_EQ(seen.size(), 7u);

    struct Expected {
        const char *field;
        int row, col;
    } expected[] = {
        {"patient_name", 3, 14}, {"patient_name", 3, 19}, {"address", 5, 14}, {"address", 6, 14},
        {"address", 5, 14},      {"find", 15, 14},        {"address", 5, 14},
    };
    for (std::size_t i = 0; i < seen.size(); i++) {
        SCOPED_TRACE("probe " + std::to_string(i));
        EXPECT_EQ(seen[i].screen, "vnmain");
        EXPECT_EQ(seen[i].field, expected[i].field);
        EXPECT_EQ(seen[i].row, expected[i].row);
        EXPECT_EQ(seen[i].col, expected[i].col);
    }
    EXPECT_EQ(seen[0].patient, "Smith");
    EXPECT_EQ(seen[1].patient, "Jones");
    EXPECT_EQ(seen[3].address1, "1 Mill Lane");
    EXPECT_EQ(seen[3].address2, "");
    // What was typed shows at once, before the cursor leaves the field.
    EXPECT_EQ(seen[1].lines[3].substr(0, 25), "| Name:       Jones      ");
    EXPECT_EQ(seen[3].lines[5].substr(0, 28), "| Address:    1 Mill Lane   ");
    // The name the form was opened under stays as it was: its field is never entered.
    EXPECT_NE(seen[6].lines[1].find("Form: vnmain"), std::string::npos) << seen[6].lines[1];
    // The input ended; the typed values were kept to the end.
    EXPECT_EQ(seen.back().patient, "Jones");
}

TEST_F(Typing, AWindowOpenedByTheLoopGetsItsFirstFieldAndClosedGivesTheFormItsFieldBack)
{
    using namespace qel_test;
    press({"\t", kF2, kF11,        // 0: the find window over the form, from the address line
           "Smi", kF11,            // 1: typed into its name
           "\t", "42", kF11,       // 2: TAB to its number, typed
           kEsc, kF11,             // 3: Esc closes it: the form's address again
           kF3, kF11,              // 4: the notes form: its notes, not its protected name
           kFera, "Seen today.", kF11, // 5
           kEsc, kF11});           // 6: back to the patient form
    EXPECT_EQ(sm_qtop("vnmain"), 0);
    ASSERT_EQ(seen.size(), 7u);
    struct Expected {
        const char *screen, *field;
    } expected[] = {
        {"vnfind", "find_name"}, {"vnfind", "find_name"}, {"vnfind", "find_number"}, {"vnmain", "address"},
        {"vnnotes", "notes"},    {"vnnotes", "notes"},    {"vnmain", "patient_name"},
    };
    for (std::size_t i = 0; i < seen.size(); i++) {
        SCOPED_TRACE("probe " + std::to_string(i));
        EXPECT_EQ(seen[i].screen, expected[i].screen);
        EXPECT_EQ(seen[i].field, expected[i].field);
    }
    // The window sits below the cursor's line; its cursor starts in its first field.
    EXPECT_NE(seen[0].lines[6].find("Find patient"), std::string::npos) << seen[0].lines[6];
    EXPECT_EQ(seen[0].row, 7);
    EXPECT_EQ(seen[0].col, 26);
    EXPECT_NE(seen[1].lines[7].find("Name:      Smi "), std::string::npos) << seen[1].lines[7];
    EXPECT_NE(seen[2].lines[9].find("Number:    42 "), std::string::npos) << seen[2].lines[9];
    // Leaving the name looked it up in the sample's clinic database.
    // The list starts a row below its titles (the row of its scroll marks).
    EXPECT_NE(seen[2].lines[13].find("Smith                 1020    1983-12-14"), std::string::npos) << seen[2].lines[13];
    EXPECT_NE(seen[2].lines[14].find("Smithers"), std::string::npos) << seen[2].lines[14];
    EXPECT_EQ(seen[2].lines[15].find("Jones"), std::string::npos) << seen[2].lines[15];
    EXPECT_EQ(seen[3].row, 5);
    EXPECT_EQ(seen[3].col, 14);
    EXPECT_EQ(seen[4].row, 3);
    EXPECT_EQ(seen[4].col, 2);
    EXPECT_NE(seen[5].lines[3].find("| Seen today."), std::string::npos) << seen[5].lines[3];
}

TEST_F(Typing, SpaceSelectsARadioButtonAndTogglesACheckBoxOnTheScreen)
{
    using namespace qel_test;
    press({kBack, kBack, kF11,   // 0: BACK from the name wraps to the button, then the check box
           " ", kF11,            // 1: space checks it; the cursor stays in its group
           kBack, kF11,          // 2: back to the second radio button
           " ", kF11,            // 3: space selects it; the cursor stays in the group
           kBack, " ", kF11});   // 4: the first one again
    EXPECT_EQ(sm_qtop("vnmain"), 0);
    ASSERT_EQ(seen.size(), 5u);
    const char *fields[] = {"patient_insured", "patient_insured", "sex_male", "sex_male", "sex_female"};
    const char *sex[] = {"(x) female  ( ) male", "(x) female  ( ) male", "(x) female  ( ) male",
                         "( ) female  (x) male", "(x) female  ( ) male"};
    const char *insured[] = {"[ ] insured", "[X] insured", "[X] insured", "[X] insured", "[X] insured"};
    for (std::size_t i = 0; i < seen.size(); i++) {
        SCOPED_TRACE("probe " + std::to_string(i));
        EXPECT_EQ(seen[i].field, fields[i]);
        EXPECT_NE(seen[i].lines[11].find(sex[i]), std::string::npos) << seen[i].lines[11];
        EXPECT_NE(seen[i].lines[13].find(insured[i]), std::string::npos) << seen[i].lines[13];
    }
}

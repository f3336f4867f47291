// The sample application as a user meets it, in a real terminal (tmux, 80x24): what is typed on
// the patient form survives a visit to the notes form, empty fields give empty results, each
// check says what is wrong, the help items of the menus and the help key open a help screen on
// every form, and after a shell command any key goes on. Then the program's first contact: no
// arguments, and a terminal type the key and video files do not know.
#include "sample_tmux.h"

#include <cstdlib>
#include <fstream>

#include "vnt/qdb.h"

namespace {

const std::string &kSampleBuild = sample_tmux::kBuild;

class SampleTmux : public sample_tmux::SampleTmux {
protected:
    struct Step {
        std::vector<std::string> keys; // a leading "-l" sends the rest as text
        int line;                      // the pane line that shows afterwards (-1: any)
        std::string text;              // what
    };
    // Sends keys in order; "-l" before a word sends that word as text.
    void send(const std::vector<std::string> &words)
    {
        std::vector<std::string> named;
        for (std::size_t i = 0; i < words.size(); i++) {
            if (words[i] != "-l" || i + 1 == words.size()) {
                named.push_back(words[i]);
                continue;
            }
            keys(named);
            named.clear();
            keys({"-l", words[++i]});
        }
        keys(named);
    }
    void play(const std::vector<Step> &steps)
    {
        for (const Step &step : steps) {
            SCOPED_TRACE(step.text);
            send(step.keys);
            ASSERT_TRUE(step.line < 0 ? wait_for(step.text) : wait_for_line(step.line, step.text)) << pane();
        }
    }
    void end_with_esc(const std::string &status)
    {
        keys({"Escape"});
        ASSERT_TRUE(wait_for_file(status)) << pane();
        EXPECT_EQ(test_support::read_file(status), "0\n");
    }
};

TEST_F(SampleTmux, ThePatientFormKeepsWhatWasTypedAcrossTheNotesForm)
{
    const std::string status = dir.file("status");
    start(status, "80", "24");
    ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    play({
        {{"C-k", "-l", "Jones"}, 4, "Name:       Jones"},
        {{"Tab", "Tab", "Tab", "Tab", "-l", "5551234567"}, 8, "Phone:  (555) 123-4567"},
        {{"-l", "1961-04-23"}, 23, "Weight in kg"},
        {{"-l", "80", "Tab"}, 23, "Height in cm"},
        {{"-l", "180"}, 14, "BMI:    24.7"},
        {{"Tab", "Space"}, 12, "( ) female  (x) male"},
        {{"Tab", "Space"}, 14, "[X] insured"},
        {{"F3"}, 2, "Patient:  Jones"},
        {{"Escape"}, 4, "Name:       Jones"},
    });
    EXPECT_TRUE(wait_for_line(8, "Phone:  (555) 123-4567")) << pane();
    EXPECT_TRUE(wait_for_line(10, "Born:       1961-04-23    Weight: 80  kg    Height: 180 cm")) << pane();
    EXPECT_TRUE(wait_for_line(12, "( ) female  (x) male")) << pane();
    EXPECT_TRUE(wait_for_line(14, "[X] insured                     BMI:    24.7")) << pane();
    end_with_esc(status);
}

TEST_F(SampleTmux, TheLabResultsGridScrollsAndKeepsATypedValue)
{
    const std::string status = dir.file("status");
    start(status, "80", "24");
    ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    play({
        {{"F3"}, 2, "Patient:"},
        {{"F8"}, 4, "2026-11-02\u2502Haemoglobin   \u250213.8"},
    });
    // Only the values take typing: the cursor starts on the first one, Tab goes on to the next.
    ASSERT_TRUE(wait_for_cursor("28,4")) << cursor();
    keys({"Tab"});
    ASSERT_TRUE(wait_for_cursor("28,5")) << cursor();
    keys({"BTab"});
    ASSERT_TRUE(wait_for_cursor("28,4")) << cursor();
    play({
        // No result is dropped or made here: Ctrl-Y and Ctrl-O are refused, and what is typed
        // next goes into the first result still.
        {{"C-y", "C-o", "C-u"}, 4, "2026-11-02\u2502Haemoglobin   \u250213.8"},
        {{"-l", "5."}, 4, "2026-11-02\u2502Haemoglobin   \u25025.13.8  \u2502g/dL"},
        {{"Down", "Down", "Down", "Down", "Down", "Down"}, 9, "2026-12-01\u2502Haemoglobin   \u250213.1"},
        {{"Escape"}, 2, "Patient:"},
        {{"Escape"}, 4, "Name:       Smith"},
    });
    end_with_esc(status);
}

// Ctrl-U clears what was typed on a form, not the labels of its button and tab cards.
TEST_F(SampleTmux, ClearingAFormKeepsTheLabelsOfItsButtonAndCards)
{
    const std::string status = dir.file("status");
    start(status, "80", "24");
    ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    play({
        {{"C-u"}, 4, "Name:" + std::string(40, ' ')},
        {{}, 16, "\u2502              Find   "},
        {{"F3"}, 4, "First visit."},
        {{"C-u"}, 4, "\u2502" + std::string(40, ' ')},
        {{}, 10, "\u250c Visits \u2500 Billing \u2500"},
        {{"Escape"}, 4, "Name:"},
    });
    end_with_esc(status);
}

TEST_F(SampleTmux, EmptyFieldsGiveEmptyResultsAndEachCheckSaysWhatIsWrong)
{
    const std::string status = dir.file("status");
    start(status, "80", "24");
    ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    play({
        // Through the empty date of birth, weight and height: nothing is worked out, no error.
        {{"Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab"}, 23, "Height in cm"},
        {{"Tab"}, 23, ""},
        {{"C-x"}, 23, "Every field checks."}, // the whole form checks without an error, and says so
    });
    EXPECT_TRUE(wait_for_line(12, "Age:" + std::string(20, ' '))) << pane();
    EXPECT_TRUE(wait_for_line(14, "BMI:" + std::string(20, ' '))) << pane();
    EXPECT_EQ(pane().find("Division by zero"), std::string::npos) << pane();
    EXPECT_EQ(pane().find("ERROR"), std::string::npos) << pane();
    play({
        {{"BTab", "BTab", "BTab", "BTab"}, 23, "Phone number"},
        {{"-l", "1239", "Tab"}, 23, "The field must be filled."}, // a phone not typed whole
        {{"Space", "C-k", "BSpace", "BSpace", "BSpace", "BSpace"}, 23, "Phone number"},
        {{"Tab"}, 23, "Date of birth"}, // an empty phone is fine
        // A refused value keeps the cursor where typing stopped: after the phone's "9" above
        // (the backspaces take the digits away), on the last place of the full date here.
        {{"-l", "2999-01-01"}, 23, "The date of birth is after today."},
        {{"Space", "BTab", "C-k", "-l", "1961-04-23"}, 23, "Weight in kg"},
        {{"-l", "300"}, 23, "Height in cm"},
        {{"-l", "50", "Tab"}, 14, "BMI:    1200.0"}, // the widest BMI the ranges allow, whole
        // A fee that is not a number is refused with words, not changed silently.
        {{"F3"}, 2, "Patient:"},
        {{"C-PgDn"}, 12, "Visit fee:"},
        {{"Tab", "-l", "abc"}, 23, "Only a number may be typed here."},
    });
    keys({"Space"});
    ASSERT_TRUE(wait_for_line(23, "The fees of the tests")) << pane();
    play({
        {{"C-k"}, 23, "The fees of the tests"},
        {{"-H", "2d"}, 13, "Tests:       -"}, // a minus sign, sent as its byte
        {{"-l", "45", "Tab"}, 23, "Value out of range."}, // no fee below 0
        {{"Space"}, 23, "The fees of the tests"},
    });
    EXPECT_TRUE(wait_for_line(15, "Total:       45.00")) << pane();
    keys({"Escape"});
    ASSERT_TRUE(wait_for_line(4, "Name:")) << pane();
    end_with_esc(status);
}

TEST_F(SampleTmux, TheHelpItemsOfTheMenusAndTheHelpKeyOpenAHelpScreenOnEveryForm)
{
    const std::string status = dir.file("status");
    start(status, "80", "24");
    ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    const std::string patient_help = "Tab and Shift-Tab move between the fields";
    keys({"C-n"}); // the menu bar, at its system menu (its pull-down may open first)
    ASSERT_TRUE(wait_for("The patient's family name", false)) << pane();
    bool on_help = false;
    for (int tries = 0; tries < 3 && !on_help; tries++) {
        keys({"Left"});
        on_help = wait_for_line(23, "The help of the form or field", 40);
    }
    ASSERT_TRUE(on_help) << pane();
    play({
        {{"Enter"}, -1, patient_help},
        {{"Escape"}, 23, "The patient's family name"},
    });
    keys({"C-n"});
    ASSERT_TRUE(wait_for("The patient's family name", false)) << pane();
    play({
        {{"Right", "Down", "Down"}, 23, "The help of the form or field"}, // Options, Keys
        {{"Enter"}, -1, patient_help},
        {{"Escape"}, 23, "The patient's family name"},
        {{"F2"}, -1, "Find patient"},
        {{"C-g"}, -1, "Finds patients in the clinic's list."}, // the find window's own
        {{"Escape"}, -1, "Find patient"},
        {{"Escape", "F3"}, 2, "Patient:"},
        {{"C-g"}, -1, "The notes of the patient named on the patient form."},
        {{"Escape"}, 2, "Patient:"},
        {{"F8"}, 1, "Lab results"},
        {{"C-g"}, -1, "The lab results of the patient, ten in six rows."},
        {{"Escape"}, -1, "Esc back"},
        {{"Escape"}, 2, "Patient:"},
        {{"Escape"}, 4, "Name:"},
    });
    EXPECT_EQ(pane().find("Next"), std::string::npos);
    end_with_esc(status);
}

// The find window and the patients list read the same clinic database (a fresh copy in the
// test's folder): a patient found by name or number is the one the list shows; the list has its
// help screen, and lets the database go when it closes. Letters are refused in the list's
// number (they were saved as 0), the date of birth must be a date and the phone digits (they
// were saved as typed), insured takes yes or no in any case, and its counts show in a field of the
// form: the fields' status texts stay readable and nothing is left on the patient form. A number
// read from the database is not typed over.
TEST_F(SampleTmux, TheFindWindowAndThePatientsListShowTheSameClinicPatients)
{
    auto make_clinic = [this] {
        return test_support::run_program(kSampleBuild + "/tools/qdbload",
                                         {"--replace", dir.path(), "vnclinic", std::string(VNT_SOURCE_DIR) + "/data/sample/vnclinic.sql"},
                                         {}, dir.file("qdbload.out"), dir.file("qdbload.err"));
    };
    ASSERT_EQ(make_clinic(), 0) << test_support::read_file(dir.file("qdbload.err"));
    const std::string status = dir.file("status");
    start(status, "80", "24", "vnmain", "QDBDIR=" + dir.path() + "/");
    ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    play({
        {{"F2"}, -1, "Find patient"},
        {{"-l", "Smi", "Tab"}, -1, "Smithers              1021    1990-05-25"},
        {{}, -1, "Smith                 1020    1983-12-14"},
        {{"-l", "1011", "Tab"}, -1, "Jones                 1011    2000-03-27"},
        // A search that finds nobody says so.
        {{"C-k", "-l", "Zzz", "Tab"}, 23, "No patient's family name begins with Zzz."},
        {{"C-k", "-l", "9999", "Tab"}, 23, "No patient has the number 9999."},
        {{"Escape"}, 23, "The patient's family name"},
        {{"F7"}, 2, "Patients: 30. F10 saves the changes."},
        {{}, 23, "The patient's number, digits only, unique"},
        {{"C-g"}, -1, "The patients of the clinic, by family name."},
        {{"Escape"}, 23, "The patient's number, digits only, unique"},
        // A number read from the database is the row's key: it is not typed over.
        {{"-l", "9"}, 4, "1001    Adams "},
        {{"Tab", "C-k", "-l", "Adamson", "Tab"}, 23, "The given name"},
        // The date of birth is checked as a date, the phone takes digits only.
        {{"Tab", "C-k", "-l", "19x0-01-01"}, 23, "The date of birth is year-month-day, e.g. 1961-04-23."},
        {{"Space", "BTab", "C-k", "-l", "1930-02-30"}, 23, "There is no such day: 1930-02-30."},
        {{"Space", "BTab", "C-k", "-l", "1930-01-02"}, 23, "The phone number, digits only"},
        {{"-l", "x"}, 23, "Only digits may be typed here."},
        {{"Space", "Tab", "-l", "x", "Tab"}, 23, "Type yes or no."}, // insured: "xno"
        // In any case: YES is kept as yes.
        {{"Space", "BSpace", "C-k", "-l", "YES"}, 23, "The patient's number, digits only, unique"},
        {{"F10"}, 2, "Saved: 1 row(s) written."},
    });
    EXPECT_TRUE(wait_for_line(4, "1001    Adamson")) << pane();
    EXPECT_TRUE(wait_for_line(4, "0631415926    yes")) << pane();
    play({
        {{"Escape"}, 4, "Name:       Smith"},
        {{}, 23, "The patient's family name"},
        {{"F7"}, 4, "1001    Adamson               Anna            1930-01-02"}, // saved as typed
        {{"Escape"}, 4, "Name:       Smith"},
    });
    // Closed, the list has let the database go: it can be made again while the program runs.
    ASSERT_EQ(make_clinic(), 0) << test_support::read_file(dir.file("qdbload.err"));
    play({
        {{"F7"}, 4, "1001    Adams "},
        {{"Escape"}, 4, "Name:       Smith"},
    });
    end_with_esc(status);
}

// A number already used, typed into a new row of the patients list, is refused at F10 in words a
// receptionist reads (the row and the number), with the cursor on that row's number; nothing is
// saved and no row is lost from the screen: corrected, the rows save.
TEST_F(SampleTmux, ADuplicateNumberIsShownOnItsRowAndTheRowsStay)
{
    ASSERT_EQ(test_support::run_program(kSampleBuild + "/tools/qdbload",
                                        {dir.path(), "vnclinic", std::string(VNT_SOURCE_DIR) + "/data/sample/vnclinic.sql"},
                                        {}, dir.file("qdbload.out"), dir.file("qdbload.err")),
              0);
    const std::string status = dir.file("status");
    start(status, "80", "24", "vnmain", "QDBDIR=" + dir.path() + "/");
    ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    play({
        {{"F7"}, 2, "Patients: 30. F10 saves the changes."},
        {{"C-o", "-l", "1001", "Tab", "-l", "Dup"}, 4, "1001    Dup"},
        // A row changed besides: it must not be lost when the save is refused.
        {{"Down", "Tab", "C-k", "-l", "Anne"}, 5, "1001    Adams                 Anne"},
        {{"F10"}, -1, "Row 1: the key 1001 is already used. Nothing was saved."},
        {{"Space"}, 23, "The patient's number, digits only, unique"},
    });
    EXPECT_TRUE(wait_for_cursor("2,4")) << cursor();
    EXPECT_TRUE(wait_for_line(4, "1001    Dup")) << pane();
    EXPECT_TRUE(wait_for_line(5, "1001    Adams                 Anne")) << pane();
    play({
        {{"C-k", "-l", "1098"}, 4, "1098    Dup"},
        {{"F10"}, 2, "Saved: 2 row(s) written."},
        {{"Escape"}, 4, "Name:       Smith"},
        {{"F7"}, 2, "Patients: 31. F10 saves the changes."},
    });
    EXPECT_TRUE(wait_for_line(4, "1001    Adams                 Anne")) << pane();
    keys({"Escape"});
    ASSERT_TRUE(wait_for_line(4, "Name:       Smith")) << pane();
    end_with_esc(status);
}

// Transaction, Close in the patients list ends the work on the rows: they are cleared and take no
// typing, a save says in words that no transaction is open, and Transaction, Select fetches the
// rows again for changing.
TEST_F(SampleTmux, AfterTransactionCloseThePatientsListTakesNoEditsUntilSelectedAgain)
{
    ASSERT_EQ(test_support::run_program(kSampleBuild + "/tools/qdbload",
                                        {dir.path(), "vnclinic", std::string(VNT_SOURCE_DIR) + "/data/sample/vnclinic.sql"},
                                        {}, dir.file("qdbload.out"), dir.file("qdbload.err")),
              0);
    const std::string status = dir.file("status");
    start(status, "80", "24", "vnmain", "QDBDIR=" + dir.path() + "/");
    ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    play({
        {{"F7"}, 2, "Patients: 30. F10 saves the changes."},
        {{"C-n", "Right", "Right", "Right"}, -1, "Continue"}, // the Transaction menu
        {{"Up", "Enter"}, 2, "Closed: Transaction, Select fetches the rows again."},
    });
    EXPECT_TRUE(wait_for("1001", false)) << pane();
    keys({"-l", "1"});
    play({{{"F10"}, 23, "Save is not possible now: there is no open transaction."}});
    EXPECT_EQ(line(4).find('1'), std::string::npos) << pane(); // the typing was refused
    EXPECT_EQ(pane().find("MODE"), std::string::npos) << pane();
    play({
        {{"Space", "C-n", "Right", "Right", "Right"}, -1, "Continue"},
        {{"Down", "Enter"}, 4, "1001    Adams"},
        {{"Tab", "C-k", "-l", "Adamson"}, 4, "1001    Adamson"},
        {{"F10"}, 2, "Saved: 1 row(s) written."},
        {{"Escape"}, 4, "Name:       Smith"},
    });
    end_with_esc(status);
}

// Without the clinic database the patients list does not open: one message says why and the
// patient form stays as it was; once the database is there, the list opens.
TEST_F(SampleTmux, WithoutTheClinicDatabaseThePatientsListSaysSoOnceAndStaysClosed)
{
    const std::string status = dir.file("status");
    start(status, "80", "24", "vnmain", "QDBDIR=" + dir.path() + "/");
    ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    play({
        {{"C-k", "-l", "Jones"}, 4, "Name:       Jones"},
        {{"F7"}, 23, "The clinic database cannot be opened:"},
    });
    EXPECT_EQ(pane().find("DATABASE ERROR"), std::string::npos) << pane();
    EXPECT_TRUE(wait_for_line(2, "Form: vnmain")) << pane();
    EXPECT_TRUE(wait_for_line(4, "Name:       Jones")) << pane();
    // The cursor is still in the name, after what was typed.
    EXPECT_TRUE(wait_for_cursor("19,4")) << cursor();
    ASSERT_EQ(test_support::run_program(kSampleBuild + "/tools/qdbload",
                                        {dir.path(), "vnclinic", std::string(VNT_SOURCE_DIR) + "/data/sample/vnclinic.sql"},
                                        {}, dir.file("qdbload.out"), dir.file("qdbload.err")),
              0);
    play({
        {{"Space"}, 23, "The patient's family name"}, // the message is acknowledged
        {{"F7"}, 2, "Patients: 30. F10 saves the changes."},
        {{"Escape"}, 4, "Name:       Jones"},
    });
    end_with_esc(status);
}

// The clinic's loader names a failing statement with the engine's code, and with its message
// where the message file is given.
TEST_F(SampleTmux, TheDatabaseLoaderSaysWhatTheEngineRefused)
{
    {
        std::ofstream sql(dir.file("bad.sql"));
        sql << "CREATE TABLE a (x INT);\nSELECT y FROM a;\n";
    }
    const struct {
        std::vector<std::string> environment;
        const char *said;
    } rows[] = {{{}, "engine error 8\n"},
                {{"SMMSGS=" + kSampleBuild + "/data/msg/vntmsg.bin"}, "engine error 8: Unknown column or name.\n"}};
    for (const auto &row : rows) {
        EXPECT_EQ(test_support::run_program(kSampleBuild + "/tools/qdbload", {dir.path(), "bad", dir.file("bad.sql")},
                                            row.environment, dir.file("qdbload.out"), dir.file("qdbload.err")),
                  1);
        std::string said = test_support::read_file(dir.file("qdbload.err"));
        EXPECT_NE(said.find(row.said), std::string::npos) << said;
        EXPECT_NE(said.find("in:  SELECT y FROM a"), std::string::npos) << said;
    }
}

TEST_F(SampleTmux, AfterAShellCommandAnyKeyGoesOnAndThePromptIsTakenAway)
{
    const std::string status = dir.file("status");
    start(status, "80", "24");
    ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    play({
        {{"F4"}, -1, "System command"},
        // Output down to the terminal's bottom line, its last line without a newline.
        {{"-l", "seq 30; printf 'shell said hello'"}, -1, "seq 30; printf 'shell said hello'"},
        {{"C-x"}, -1, "Press space to go on."},
    });
    EXPECT_TRUE(wait_for_line(22, "shell said hello")) << pane();
    play({{{"x"}, 4, "Name:       Smith"}}); // not Space: any key, and it types nothing
    keys({"Escape"});
    ASSERT_TRUE(wait_for_file(status)) << pane();
    EXPECT_EQ(test_support::read_file(status), "0\n");
    EXPECT_TRUE(wait_for("Press space", false)) << pane();
}

// The system-command window is a one-line prompt: Enter runs the command as Ctrl-X does; a blank
// command runs nothing and the form comes back at once.
TEST_F(SampleTmux, EnterRunsTheSystemCommandAndABlankOneRunsNothing)
{
    const std::string status = dir.file("status");
    start(status, "80", "24");
    ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    play({
        {{"F4"}, -1, "Enter or Ctrl-X runs it"},
        {{"-l", "echo ran > $HOME/ran; printf 'enter ran'"}, -1, "printf 'enter ran'"},
        {{"Enter"}, -1, "Press space to go on."},
    });
    EXPECT_TRUE(wait_for("enter ran")) << pane();
    EXPECT_EQ(test_support::read_file(dir.file("ran")), "ran\n");
    play({{{"Space"}, 4, "Name:       Smith"}});
    // Blank, by Enter and by Ctrl-X: the window closes and the form takes keys at once (a shell
    // run would wait for a key after it).
    for (const char *key : {"Enter", "C-x"}) {
        play({{{"F4"}, -1, "Enter or Ctrl-X runs it"}});
        keys({"-l", "   "});
        keys({key});
        EXPECT_TRUE(wait_for("System command", false)) << key << pane();
        play({{{"F3"}, -1, "Notes"}, {{"Escape"}, 4, "Name:       Smith"}});
        EXPECT_EQ(pane().find("Press space"), std::string::npos) << key << pane();
    }
    end_with_esc(status);
}

// Without --app the program starts at the start screen; where the setup's libraries and SMPATH
// do not hold it, it says so with the usage and ends with status 2 (it did nothing and ended 0).
TEST_F(SampleTmux, WithoutArgumentsTheProgramSaysWhatItNeeds)
{
    const std::string status = dir.file("status");
    start_command("SMBASE=/nonexistent-vnt SMVARS=" + kSampleBuild + "/data/setup/smvars.bin SMPATH='" + kSampleBuild +
                  "/data/msg;" + kSampleBuild + "/data/term;" + kSampleBuild + "/data/system;" + kSampleBuild +
                  "/data/report' " + kSampleBuild + "/vntrun32; echo $? > " + status + "; sleep 60",
                  "160", "80");
    ASSERT_TRUE(wait_for_file(status)) << pane();
    EXPECT_EQ(test_support::read_file(status), "2\n");
    EXPECT_TRUE(wait_for("the start screen kvn_start_screen is in none of the setup's libraries")) << pane();
    EXPECT_TRUE(wait_for("Usage: vntrun32")) << pane();
}

// A terminal type that the key and video files do not know: the question names it in plain
// text (no escape sequences), and Enter without an answer ends the program with a message.
TEST_F(SampleTmux, AnUnknownTerminalTypeIsAskedForInPlainText)
{
    const std::string status = dir.file("status");
    start_command("TERM=dumb SMBASE=/nonexistent-vnt SMVARS=" + kSampleBuild + "/data/setup/smvars.bin SMPATH='" + kSampleBuild +
                  "/data/msg;" + kSampleBuild + "/data/term;" + kSampleBuild + "/data/report' " + kSampleBuild +
                  "/vntrun32 --lib " + kSampleBuild +
                  "/data/system/vntrun4.lib --lib " + kSampleBuild + "/data/sample/sample.lib --app vnmain; echo $? > " +
                  status + "; sleep 60");
    ASSERT_TRUE(wait_for("The terminal type dumb is not known to the key and video files.")) << pane();
    ASSERT_TRUE(wait_for("Please enter terminal type")) << pane();
    // Shown as it is: no bold, no blink.
    ASSERT_EQ(run({"capture-pane", "-p", "-e", "-t", "app"}), 0);
    const std::string shown = test_support::read_file(dir.file("tmux.out"));
    EXPECT_EQ(shown.find("\x1b[1m"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("\x1b[5m"), std::string::npos) << shown;
    keys({"Enter"});
    ASSERT_TRUE(wait_for("No terminal type was given; the program ends.")) << pane();
    ASSERT_TRUE(wait_for_file(status)) << pane();
    EXPECT_EQ(test_support::read_file(status), "2\n");
}

// The loader makes a database only where none of that name is: pointed at one that exists it
// refuses and changes nothing, unless --replace asks for it made new; a database another program
// has open is refused even then.
TEST_F(SampleTmux, TheDatabaseLoaderReplacesADatabaseOnlyWhenAskedAndNotInUse)
{
    {
        std::ofstream sql(dir.file("one.sql"));
        sql << "CREATE TABLE a (x INT);\nINSERT INTO a VALUES (1);\n";
    }
    auto load = [this](std::vector<std::string> arguments) {
        return test_support::run_program(kSampleBuild + "/tools/qdbload", arguments, {}, dir.file("qdbload.out"),
                                         dir.file("qdbload.err"));
    };
    auto said = [this] { return test_support::read_file(dir.file("qdbload.err")); };
    ASSERT_EQ(load({dir.path(), "one", dir.file("one.sql")}), 0) << said();
    EXPECT_EQ(load({dir.path(), "one", dir.file("one.sql")}), 1);
    EXPECT_NE(said().find("qdbload: one: a database of that name exists in " + dir.path() + "; --replace"),
              std::string::npos)
        << said();
    EXPECT_EQ(load({"--replace", dir.path(), "one", dir.file("one.sql")}), 0) << said();
    // Held open here, the database is another program's for the loader.
    setenv("QDBDIR", (dir.path() + "/").c_str(), 1);
    QdbDatabase *held = nullptr;
    ASSERT_EQ(qdb_open(&held, "one"), 0);
    EXPECT_EQ(load({"--replace", dir.path(), "one", dir.file("one.sql")}), 1);
    EXPECT_NE(said().find("another program has the database open"), std::string::npos) << said();
    QdbStatement *count = nullptr;
    ASSERT_EQ(qdb_new_statement(held, &count, ""), 0);
    EXPECT_EQ(qdb_prepare(count, "SELECT x FROM a"), 0) << "the table is still there";
    qdb_free_statement(count);
    qdb_close(held);
    unsetenv("QDBDIR");
}

} // namespace

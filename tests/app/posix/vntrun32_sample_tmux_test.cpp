// The sample application as a user meets it, in a real terminal (tmux, 80x24): what is typed on
// the patient form survives a visit to the notes form, empty fields give empty results, each
// check says what is wrong, the help items of the menus and the help key open a help screen on
// every form, and after a shell command any key goes on. Then the program's first contact: no
// arguments, and a terminal type the key and video files do not know.
#include "sample_tmux.h"
#include "support/golden.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>

#include "vnt/qdb.h"

namespace {

const std::string &kSampleBuild = sample_tmux::kBuild;

class SampleTmux : public sample_tmux::SampleTmux {
protected:
    // The mouse: a press and a release where a user clicks (column and line of the pane from
    // 0), as the terminal reports them (SGR mode).
    void click(int column, int line)
    {
        const std::string at = std::to_string(column + 1) + ";" + std::to_string(line + 1);
        keys({"-l", "\x1b[<0;" + at + "M"});
        keys({"-l", "\x1b[<0;" + at + "m"});
    }
    // The sample on a fresh copy of the clinic database, in the test's folder, its first form up.
    void start_with_clinic(const std::string &status)
    {
        ASSERT_EQ(test_support::run_program(kSampleBuild + "/tools/qdbload",
                                            {dir.path(), "vnclinic", std::string(VNT_SOURCE_DIR) + "/data/sample/vnclinic.sql"},
                                            {}, dir.file("qdbload.out"), dir.file("qdbload.err")),
                  0)
            << test_support::read_file(dir.file("qdbload.err"));
        start(status, "80", "24", "vnmain", "QDBDIR=" + dir.path() + "/");
        ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    }
    void end_with_esc(const std::string &status)
    {
        ASSERT_TRUE(leave(status)) << pane();
        EXPECT_EQ(test_support::read_file(status), "0\n");
    }
};

// The phone field: entered by Tab or Shift-Tab it shows its number selected and a number typed
// replaces it; End and Backspace take one digit at a time, the last one first; a number typed
// after Ctrl-X has said the field must be filled replaces what was there.
TEST_F(SampleTmux, APhoneNumberTypedIntoThePhoneFieldIsThatNumber)
{
    const std::string status = dir.file("status");
    start(status, "80", "24");
    ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    play({
        {{"Tab", "Tab", "Tab", "Tab", "-l", "0631415926"}, 8, "Phone:  (063) 141-5926"},
        {{"BTab", "-l", "5551234567"}, 8, "Phone:  (555) 123-4567"},
        {{"BTab", "End", "BSpace"}, 8, "Phone:  (555) 123-456 "},
        {{"BSpace", "BSpace", "BSpace"}, 8, "Phone:  (555) 123-    "},
    });
    send({"BSpace", "BSpace", "BSpace", "BSpace", "BSpace", "BSpace"});
    play({
        {{}, 8, "Phone:  (   )    -    "},
        {{"-l", "123", "C-x"}, 23, "The field must be filled."},
        {{"-l", "0631415926"}, 8, "Phone:  (063) 141-5926"},
    });
    EXPECT_EQ(pane().find("left out"), std::string::npos) << pane();
    ASSERT_TRUE(leave(status)) << pane();
}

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

// Every way out of the sample asks, as Esc does, once something was typed on the patient form:
// Options, Exit and the window menu's Close (they ended it at once), Ctrl-C (the terminal's
// interrupt ended it), also from the notes form, the find window and the patients list. No keeps
// everything; Yes ends the sample.
TEST_F(SampleTmux, EveryWayOutAsksWhenThePatientRecordWasTyped)
{
    const std::string status = dir.file("status");
    start_with_clinic(status);
    if (HasFatalFailure())
        return;
    play({{{"C-k", "-l", "Jones"}, 4, "Name:       Jones"}});
    const struct {
        const char *what;
        std::vector<std::string> keys;
        std::string shown; // after No
        std::vector<std::string> back;
    } ways[] = {
        {"Options, Exit", {"C-n", "Right", "-l", "x"}, "Form: vnmain", {}},
        {"the window menu's Close", {"C-n", "-l", "C"}, "Form: vnmain", {}},
        {"Ctrl-C", {"C-c"}, "Form: vnmain", {}},
        {"Ctrl-C on the notes form", {"F3", "C-c"}, "Form: vnnotes", {"Escape"}},
        {"Ctrl-C in the find window", {"F2", "C-c"}, "Form: vnmain", {}},
        {"Ctrl-C on the patients list", {"F7", "C-c"}, "Patients: 30.", {"Escape"}},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.what);
        play({
            {way.keys, -1, "End the sample? The patient record typed"},
            {{"n"}, -1, way.shown},
        });
        EXPECT_EQ(pane().find("End the sample?"), std::string::npos) << pane();
        EXPECT_FALSE(std::filesystem::exists(status)) << "the sample ended";
        play({{way.back, 4, "Name:       Jones"}});
    }
    play({{{"C-c"}, -1, "End the sample?"}});
    keys({"y"});
    ASSERT_TRUE(wait_for_file(status)) << pane();
    EXPECT_EQ(test_support::read_file(status), "0\n");
}

// The report viewer follows the terminal when it is resized: from 100x30 to 80x24 the window is
// laid out to the smaller display as when it was opened there (it kept its size, clipped, with
// the marks ^ v < > of a larger window on its border that Ctrl-L did not clear), and back.
TEST_F(SampleTmux, TheReportViewerFitsTheTerminalWhenItIsResized)
{
    ASSERT_EQ(test_support::run_program(kSampleBuild + "/tools/qdbload",
                                        {dir.path(), "vnclinic", std::string(VNT_SOURCE_DIR) + "/data/sample/vnclinic.sql"},
                                        {}, dir.file("qdbload.out"), dir.file("qdbload.err")),
              0);
    const std::string status = dir.file("status");
    start(status, "100", "30", "vnmain", "QDBDIR=" + dir.path() + "/");
    ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    play({
        {{"F7"}, 2, "Patients: 30. F10 saves the changes."},
        {{"F9"}, 29, "Page 1 of 2"},
    });
    std::string frame;
    for (int i = 0; i < 84; i++)
        frame += "\xe2\x94\x80";
    EXPECT_TRUE(wait_for_line(28, "\xe2\x94\x94" + frame + "\xe2\x94\x80\xe2\x94\x98")) << pane();
    std::string bottom = "\xe2\x94\x94";
    for (int i = 0; i < 78; i++)
        bottom += "\xe2\x94\x80";
    bottom += "\xe2\x94\x98";
    ASSERT_EQ(run({"resize-window", "-t", "app", "-x", "80", "-y", "24"}), 0);
    EXPECT_TRUE(wait_for_line(22, bottom)) << pane();
    EXPECT_TRUE(wait_for_line(2, "Page 1   \xe2\x94\x82")) << pane(); // not "^" on the border
    EXPECT_TRUE(wait_for_line(23, "Page 1 of 2")) << pane();
    ASSERT_EQ(run({"resize-window", "-t", "app", "-x", "100", "-y", "30"}), 0);
    EXPECT_TRUE(wait_for_line(28, "\xe2\x94\x94" + frame + "\xe2\x94\x80\xe2\x94\x98")) << pane();
    play({
        {{"Escape"}, 2, "Patients: 30."},
        {{"Escape"}, 4, "Name:       Smith"},
    });
    end_with_esc(status);
}

// The Documents form in a terminal: Tab goes from the document field to Letter and Edit picture
// and round, never into the controls that show nothing here (it stopped on both, the word
// processor's at row 9, column 50), and each button says on the message line that it needs
// Windows (Edit picture seemed to do nothing).
TEST_F(SampleTmux, TheDocumentsFormTabsOverWhatATerminalCannotShowAndSaysWhatNeedsWindows)
{
    const std::string status = dir.file("status");
    start(status, "80", "24");
    ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    play({{{"F5"}, -1, "The document tree shows on Windows only."}});
    for (const char *at : {"14,4", "50,6", "62,6", "14,4"}) {
        EXPECT_TRUE(wait_for_cursor(at)) << at << " " << cursor();
        keys({"Tab"});
    }
    EXPECT_TRUE(wait_for_cursor("50,6")) << cursor();
    play({
        {{"Tab", "Enter"}, 23, "Edit picture needs Windows"},
        {{"BTab", "Enter"}, 23, "Letter needs Windows"},
        {{"Escape"}, 4, "Name:       Smith"},
    });
    end_with_esc(status);
}

// The billing total follows the fees however the notes form is left or cleared: a fee typed and
// the form left at once with Esc (the total was worked out only when the fee was left), and the
// form cleared with Ctrl-U (the fees went, the total stayed).
TEST_F(SampleTmux, TheBillingTotalFollowsTheFeesHoweverTheFormIsLeftOrCleared)
{
    const std::string status = dir.file("status");
    start(status, "80", "24");
    ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    play({
        {{"F3"}, 2, "Form: vnnotes"},
        {{"C-PageDown"}, 15, "Total:       45.00"},
        {{"-l", "99"}, 12, "Visit fee:   99"},
        {{"Escape"}, 4, "Name:       Smith"},
        {{"F3"}, 2, "Form: vnnotes"},
        {{"C-PageDown"}, 15, "Total:       99.00"},
        {{"C-u", "y"}, 12, "Visit fee:" + std::string(19, ' ') + "\xe2\x94\x8c"},
        {{}, 15, "Total:" + std::string(23, ' ') + "\xe2\x94\x82"},
        {{"-l", "12", "Tab"}, 15, "Total:       12.00"},
        {{"Escape"}, 4, "Name:       Smith"},
    });
    end_with_esc(status);
}

// A field entered by Tab (or Shift-Tab, an arrow, or a click) shows its text selected, and
// what is typed replaces it; after a refused value the wrong text shows selected again, and is
// replaced the same way. Home first keeps the text and types into it.
TEST_F(SampleTmux, AFieldEnteredByTabHasItsTextReplacedByTyping)
{
    const std::string status = dir.file("status");
    start(status, "80", "24");
    ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    play({
        {{"Tab", "-l", "Flat 2"}, 6, "Address:    Flat 2" + std::string(30, ' ')},
        {{"BTab", "BTab", "-l", "Jones"}, 4, "Name:       Jones" + std::string(30, ' ')},
        {{"Home", "-l", "Dr "}, 4, "Name:       Dr Jones"},
        // A weight out of range: the message, then the wrong value is replaced by what is typed.
        {{"Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "-l", "400"}, 23, "Value out of range."},
        {{"Space", "-l", "72", "Tab"}, 10, "Weight: 72  kg"},
    });
    end_with_esc(status);
}

// The key hints of the sample's forms and its help are made from the display's key labels when
// they open (on Windows they name F1 and Alt): in a terminal they name the terminal's keys, and
// the patients list's differ from the text its screen holds.
TEST_F(SampleTmux, TheKeyHintsNameTheTerminalsKeys)
{
    ASSERT_EQ(test_support::run_program(kSampleBuild + "/tools/qdbload",
                                        {"--replace", dir.path(), "vnclinic",
                                         std::string(VNT_SOURCE_DIR) + "/data/sample/vnclinic.sql"},
                                        {}, dir.file("qdbload.out"), dir.file("qdbload.err")),
              0)
        << test_support::read_file(dir.file("qdbload.err"));
    const std::string status = dir.file("status");
    start(status, "80", "24", "vnmain", "QDBDIR=" + dir.path() + "/");
    ASSERT_TRUE(wait_for("F2 find  F3 notes  F4 shell  Ctrl-G help  Ctrl-N menu  Ctrl-X check  Esc exit")) << pane();
    play({{{"C-g"}, -1, "Ctrl-N menu bar, F4 command, Ctrl-U clears (it asks)."}});
    keys({"Escape"});
    ASSERT_TRUE(wait_for("menu bar, F4 command", false)) << pane();
    play({
        {{"F3"}, -1, "F2 find  F8 labs  arrows: cards, items, visits  Ctrl-N menu  Esc back"},
        {{"Escape"}, -1, "F2 find  F3 notes  F4 shell"},
        {{"F7"}, -1, "F10 save  Ctrl-O new row  Ctrl-Y remove row  PgDn/PgUp  Esc close"},
        {{"Escape"}, -1, "F2 find  F3 notes  F4 shell"},
    });
    end_with_esc(status);
}

// The Documents form (F5) holds the document tree control, which only the Windows build hosts:
// in a terminal the form opens without it, says so, and Esc goes back.
TEST_F(SampleTmux, TheDocumentsFormSaysItsTreeIsForWindowsAndEscGoesBack)
{
    const std::string status = dir.file("status");
    start_with_clinic(status);
    play({
        {{"F5"}, -1, "The document tree shows on Windows only."},
        {{"Escape"}, -1, "F2 find  F3 notes  F4 shell"},
    });
    end_with_esc(status);
}

TEST_F(SampleTmux, TheLabResultsGridScrollsAndKeepsATypedValue)
{
    const std::string status = dir.file("status");
    start(status, "80", "24");
    ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    play({
        {{"F3"}, 2, "Patient:"},
        {{"F8"}, 6, "2026-11-02\u2502Haemoglobin   \u250213.8"}, // a window over the notes
    });
    // Only the values take typing: the cursor starts on the first one, Tab goes on to the next.
    ASSERT_TRUE(wait_for_cursor("37,6")) << cursor();
    keys({"Tab"});
    ASSERT_TRUE(wait_for_cursor("37,7")) << cursor();
    keys({"BTab"});
    ASSERT_TRUE(wait_for_cursor("37,6")) << cursor();
    play({
        // No result is dropped or made here: Ctrl-Y and Ctrl-O are refused, and what is typed
        // next goes into the first result still, in place of the value shown selected.
        {{"C-y", "C-o", "C-u"}, 6, "2026-11-02\u2502Haemoglobin   \u250213.8"},
        {{"-l", "5."}, 6, "2026-11-02\u2502Haemoglobin   \u25025.      \u2502g/dL"},
        {{"Down", "Down", "Down", "Down", "Down", "Down"}, 11, "2026-12-01\u2502Haemoglobin   \u250213.1"},
        {{"Escape"}, 4, "First visit."},
        {{"Escape"}, 4, "Name:       Smith"},
    });
    end_with_esc(status);
}

// Ctrl-U clears what was typed on a form (once the user says yes), not the labels of its button
// and tab cards.
TEST_F(SampleTmux, ClearingAFormKeepsTheLabelsOfItsButtonAndCards)
{
    const std::string status = dir.file("status");
    start(status, "80", "24");
    ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    play({
        {{"C-u"}, -1, "Clear every field of the patient form?"},
        {{"-l", "y"}, 4, "Name:" + std::string(40, ' ')},
        {{}, 16, "\u2502              Find   "},
        {{"F3"}, 4, "First visit."},
        {{"C-u"}, -1, "Clear every field of the notes form?"},
        {{"-l", "y"}, 4, "\u2502" + std::string(40, ' ')},
        {{}, 10, "\u250c Visits \u2500 Billing \u2500"},
        {{"Escape"}, 4, "Name:"},
    });
    end_with_esc(status);
}

// What the notes form shows survives a window opened over it: the lab results (F8) then Esc
// leave the notes, the visit type and the billing as they were typed.
TEST_F(SampleTmux, TheNotesFormKeepsWhatItShowsAcrossTheLabResults)
{
    const std::string status = dir.file("status");
    start(status, "80", "24");
    ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    play({
        {{"F3"}, 4, "First visit."},
        {{"-l", "Allergic to penicillin. "}, 4, "Allergic to penicillin. First visit."},
        {{"Tab", "Tab", "Down"}, 12, "Visit type:  Follow-up"},
        {{"C-PgDn", "Tab", "-l", "30", "Tab"}, 15, "Total:       75.00"},
        {{"F8"}, 3, "Lab results"},
        {{"Escape"}, 4, "Allergic to penicillin. First visit."},
    });
    EXPECT_TRUE(wait_for_line(13, "Tests:       30")) << pane();
    EXPECT_TRUE(wait_for_line(15, "Total:       75.00")) << pane();
    play({{{"C-PgUp"}, 12, "Visit type:  Follow-up"}});
    play({{{"Escape"}, 4, "Name:       Smith"}});
    end_with_esc(status);
}

// The notes are one text that wraps whole words; a paste goes in whole while it fits, and one
// that does not fit rings once and says how much was left out.
TEST_F(SampleTmux, TheNotesWrapWholeWordsAndAPasteThatDoesNotFitSaysSo)
{
    const std::string status = dir.file("status");
    start(status, "80", "24");
    ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    play({
        {{"F3"}, 4, "First visit."},
        {{"End", "-l", " Patient reports headaches, advised to keep a diary and to come back."},
         5, "\u2502 diary and to come back."},
    });
    EXPECT_TRUE(wait_for_line(4, "\u2502 First visit. Patient reports headaches, advised to keep a ")) << pane();
    EXPECT_TRUE(wait_for_line(6, "\u2502 Blood pressure normal.")) << pane();
    // 5,400 characters fit: all of them are kept, down to the last word.
    std::string text;
    for (int i = 0; text.size() < 5394; i++)
        text += "word" + std::to_string(i % 10) + " ";
    text.resize(5394);
    text += " zulu.";
    std::ofstream(dir.file("paste.txt"), std::ios::binary) << text;
    ASSERT_EQ(run({"load-buffer", "-b", "p", dir.file("paste.txt")}), 0);
    ASSERT_EQ(run({"paste-buffer", "-b", "p", "-t", "app"}), 0);
    ASSERT_TRUE(wait_for("zulu.")) << pane();
    EXPECT_EQ(pane().find("left out"), std::string::npos) << pane();
    // A thousand more do not: they are refused and the message line says so.
    std::ofstream(dir.file("more.txt"), std::ios::binary) << std::string(1000, 'x');
    ASSERT_EQ(run({"load-buffer", "-b", "q", dir.file("more.txt")}), 0);
    ASSERT_EQ(run({"paste-buffer", "-b", "q", "-t", "app"}), 0);
    ASSERT_TRUE(wait_for_line(23, "characters typed together were left out.")) << pane();
    play({{{"C-Home"}, 23, "The patient's notes"}}); // the next key takes the message away
    EXPECT_TRUE(wait_for_line(4, "\u2502 First visit. Patient reports headaches,")) << pane();
    play({{{"Escape"}, 4, "Name:       Smith"}});
    end_with_esc(status);
}

// Ctrl-U asks before it clears the patient form; cleared, the age and the BMI go with the date
// of birth, the weight and the height they were worked out from.
TEST_F(SampleTmux, CtrlUAsksAndTheWorkedOutFieldsFollowTheClearedOnes)
{
    const std::string status = dir.file("status");
    start(status, "80", "24");
    ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    play({
        {{"Tab", "Tab", "Tab", "Tab", "Tab", "-l", "1961-04-23"}, 23, "Weight in kg"},
        {{"-l", "80", "Tab", "-l", "180"}, 14, "BMI:    24.7"},
        {{"C-u"}, -1, "Clear every field of the patient form?"},
        {{"Escape"}, 14, "BMI:    24.7"}, // No: everything stays
        {{"C-u"}, -1, "Clear every field of the patient form?"},
        {{"-l", "y"}, 4, "Name:" + std::string(40, ' ')},
    });
    EXPECT_TRUE(wait_for_line(10, "Born:" + std::string(21, ' ') + "Weight:     kg    Height:     cm")) << pane();
    EXPECT_TRUE(wait_for_line(12, "Age:" + std::string(20, ' '))) << pane();
    EXPECT_TRUE(wait_for_line(14, "BMI:" + std::string(20, ' '))) << pane();
    end_with_esc(status);
}

// A character a field refuses is told on the message line (the sample's own setup asks for it),
// without a box, and the next key typed takes it away and types.
TEST_F(SampleTmux, ARefusedCharacterIsToldAndTheNextKeyStillTypes)
{
    const std::string status = dir.file("status");
    start(status, "80", "24");
    ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    play({
        {{"Tab", "Tab", "Tab", "Tab"}, 23, "Phone number"},
        {{"-l", "a"}, 23, "ERROR: Only digits may be typed here."},
        {{"-l", "555123"}, 8, "Phone:  (555) 123-"},
        {{"-l", "x"}, 23, "ERROR: Only digits may be typed here."},
        {{"-l", "4"}, 8, "Phone:  (555) 123-4"},
    });
    EXPECT_EQ(pane().find("Press SPACE"), std::string::npos) << pane();
    play({
        {{"-l", "567"}, 23, "Date of birth"},
        {{"F3"}, 2, "Patient:"},
        // An amount: the second point is refused, the 2 typed next goes in (the minus sign sent
        // as its byte).
        {{"C-PgDn", "Tab"}, 23, "The fees of the tests"},
        {{"-H", "2d"}, 13, "Tests:       -"},
        {{"-l", "1.5."}, 23, "ERROR: That character may not be typed at this position."},
        {{"-l", "2"}, 13, "Tests:       -1.52"},
        {{"Home", "C-k", "Escape"}, 4, "Name:"},
    });
    end_with_esc(status);
}

// Home and End: the start and the end of the text; Ctrl-Home and Ctrl-End: of the whole text (or
// the first and the last occurrence); Ctrl-T and Ctrl-E (or Alt-Home and Alt-End): the form's
// first and last field.
TEST_F(SampleTmux, TheEdgeKeysReachTheTextTheOccurrencesAndTheFields)
{
    const std::string status = dir.file("status");
    start(status, "80", "24");
    ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    struct Step {
        std::vector<std::string> keys;
        const char *cursor;
    } steps[] = {
        {{"End"}, "19,4"},  {{"Home"}, "14,4"},   {{"C-e"}, "14,16"}, // the Find button
        {{"C-t"}, "14,4"},  {{"M-End"}, "14,16"}, {{"M-Home"}, "14,4"},
        {{"F3"}, "2,4"},    {{"C-End"}, "24,5"},  {{"C-Home"}, "2,4"}, // the notes
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.cursor);
        keys(step.keys);
        ASSERT_TRUE(wait_for_cursor(step.cursor)) << cursor();
    }
    play({{{"Escape"}, 4, "Name:       Smith"}});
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
        {{"C-k", "BSpace", "BSpace", "BSpace", "BSpace"}, 23, "Phone number"}, // the next key does its work
        {{"Tab"}, 23, "Date of birth"}, // an empty phone is fine
        // A refused value keeps the cursor where typing stopped: after the phone's "9" above
        // (the backspaces take the digits away), on the last place of the full date here.
        {{"-l", "2999-01-01"}, 23, "The date of birth is after today."},
        {{"BTab", "C-k", "-l", "1961-04-23"}, 23, "Weight in kg"},
        {{"-l", "300"}, 23, "Height in cm"},
        {{"-l", "50", "Tab"}, 14, "BMI:    1200.0"}, // the widest BMI the ranges allow, whole
        // A fee that is not a number is refused with words, not changed silently.
        {{"F3"}, 2, "Patient:"},
        {{"C-PgDn"}, 12, "Visit fee:"},
        {{"Tab", "-l", "abc"}, 23, "Only a number may be typed here."},
        // The next key takes the message away and does its own work.
        {{"C-k"}, 23, "The fees of the tests"},
        {{"-H", "2d"}, 13, "Tests:       -"}, // a minus sign, sent as its byte
        {{"-l", "45", "Tab"}, 23, "Value out of range."}, // no fee below 0
        {{"C-k"}, 23, "The fees of the tests"},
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
        {{"F8"}, 3, "Lab results"}, // a window over the notes
        {{"C-g"}, -1, "The lab results of the patient, ten in six rows."},
        {{"Escape"}, -1, "Esc back"},
        {{"Escape"}, 4, "First visit."},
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
        {{"-l", "9"}, 5, "1001    Adams "},
        {{"Tab", "-l", "Adamson", "Tab"}, 23, "The given name"},
        // The date of birth is checked as a date, the phone takes digits only.
        {{"Tab", "-l", "19x0-01-01"}, 23, "The date of birth is year-month-day, e.g. 1961-04-23."},
        {{"BTab", "-l", "1930-02-30"}, 23, "There is no such day: 1930-02-30."},
        {{"BTab", "-l", "1930-01-02"}, 23, "The phone number, digits only"},
        {{"-l", "x"}, 23, "Only digits may be typed here."},
        {{"Tab", "-l", "x", "Tab"}, 23, "Type yes or no."},
        // In any case: YES is kept as yes.
        {{"BSpace", "C-k", "-l", "YES"}, 23, "The patient's number, digits only, unique"},
        {{"F10"}, 2, "Saved: 1 row(s) written."},
    });
    EXPECT_TRUE(wait_for_line(5, "1001    Adamson")) << pane();
    EXPECT_TRUE(wait_for_line(5, "0631415926    yes")) << pane();
    play({
        {{"Escape"}, 4, "Name:       Smith"},
        {{}, 23, "The patient's family name"},
        {{"F7"}, 5, "1001    Adamson               Anna            1930-01-02"}, // saved as typed
        {{"Escape"}, 4, "Name:       Smith"},
    });
    // Closed, the list has let the database go: it can be made again while the program runs.
    ASSERT_EQ(make_clinic(), 0) << test_support::read_file(dir.file("qdbload.err"));
    play({
        {{"F7"}, 5, "1001    Adams "},
        {{"Escape"}, 4, "Name:       Smith"},
    });
    end_with_esc(status);
}

// Typing over a row of the patients list: a name entered by Tab, Shift-Tab or an arrow shows
// selected and what is typed takes its place ("Abernathy" over "Adams", not "AbernathyAdams");
// the rows so changed save.
TEST_F(SampleTmux, TypingOverAPatientsListRowReplacesIt)
{
    const std::string status = dir.file("status");
    start_with_clinic(status);
    if (HasFatalFailure())
        return;
    play({
        {{"F7"}, 2, "Patients: 30. F10 saves the changes."},
        {{"Tab", "-l", "Abernathy"}, 5, "1001    Abernathy             Anna            1930-01-01"},
        {{"Tab", "-l", "Ann"}, 5, "1001    Abernathy             Ann             1930-01-01"},
        {{"Down", "-l", "Benjamin"}, 6, "1002    Baker                 Benjamin        1937-06-12"},
        {{"Tab", "BTab", "BTab", "-l", "Barker"}, 6, "1002    Barker                Benjamin        1937-06-12"},
        {{"F10"}, 2, "Saved: 2 row(s) written."},
        {{"Escape"}, 4, "Name:       Smith"},
        {{"F7"}, 5, "1001    Abernathy             Ann "},
    });
    EXPECT_TRUE(wait_for_line(6, "1002    Barker                Benjamin ")) << pane();
    keys({"Escape"});
    ASSERT_TRUE(wait_for_line(4, "Name:       Smith")) << pane();
    end_with_esc(status);
}

// A number already used, typed into a new row of the patients list, is refused at F10: after the
// runtime's message the sample says it in words a receptionist reads (the row and the number),
// with the cursor on that row's number; nothing is saved and no row is lost from the screen:
// corrected, the rows save.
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
        {{"C-o", "-l", "1001", "Tab", "-l", "Dup"}, 5, "1001    Dup"},
        // A row changed besides: it must not be lost when the save is refused.
        {{"Down", "Tab", "-l", "Anne"}, 6, "1001    Adams                 Anne"},
        // The runtime's own words first, then the sample's, with the cursor on the number.
        {{"F10"}, -1, "Duplicate Key Found in Table View plist When Inserting or Updating"},
        {{"Enter"}, -1, "Row 1: the key 1001 is already used. Nothing was saved."},
        {{"Home"}, 23, "The patient's number, digits only, unique"}, // the next key does its work
    });
    EXPECT_TRUE(wait_for_cursor("2,5")) << cursor();
    EXPECT_TRUE(wait_for_line(5, "1001    Dup")) << pane();
    EXPECT_TRUE(wait_for_line(6, "1001    Adams                 Anne")) << pane();
    play({
        {{"C-k", "-l", "1098"}, 5, "1098    Dup"},
        {{"F10"}, 2, "Saved: 2 row(s) written."},
        {{"Escape"}, 4, "Name:       Smith"},
        {{"F7"}, 2, "Patients: 31. F10 saves the changes."},
    });
    EXPECT_TRUE(wait_for_line(5, "1001    Adams                 Anne")) << pane();
    keys({"Escape"});
    ASSERT_TRUE(wait_for_line(4, "Name:       Smith")) << pane();
    end_with_esc(status);
}

// A row the form refused is not saved by F10 however the cursor left it (Down leaves a field
// without checking it): the save checks every row it would write, says what is wrong, puts the
// cursor on it and writes nothing; nor is a new row without its number saved (it was saved as
// patient 0). Corrected, the rows save.
TEST_F(SampleTmux, TheSaveOfThePatientsListChecksEveryRowItWrites)
{
    const std::string status = dir.file("status");
    start_with_clinic(status);
    if (HasFatalFailure())
        return;
    play({
        {{"F7"}, 2, "Patients: 30. F10 saves the changes."},
        {{"C-o", "-l", "1031", "Tab", "-l", "Test", "Tab", "-l", "Future", "Tab", "-l", "2030-01-01", "Tab"}, 23,
         "The date of birth is after today."},
        {{"Down"}, 23, "The date of birth, year-month-day"},
        {{"F10"}, 23, "The date of birth is after today."},
        {{"Home"}, 2, "Nothing was saved: row 1 needs correcting."}, // the next key does its work
    });
    EXPECT_TRUE(wait_for_cursor("48,5")) << cursor() << pane();
    play({
        {{"C-k", "-l", "1930-01-01", "F10"}, 2, "Saved: 1 row(s) written."},
        {{"Escape"}, 4, "Name:       Smith"},
        {{"F7"}, 2, "Patients: 31. F10 saves the changes."},
        // A new row with no number.
        {{"C-o", "Tab", "Tab", "Tab", "-l", "1950-01-01", "F10"}, 23, "Row 1: a new row needs its key. Nothing was saved."},
        {{"Home"}, 2, "Nothing was saved: row 1 needs correcting."},
    });
    EXPECT_TRUE(wait_for_cursor("2,5")) << cursor() << pane();
    play({
        {{"-l", "1032", "F10"}, 2, "Saved: 1 row(s) written."},
        {{"Escape"}, 4, "Name:       Smith"},
        {{"F7"}, 2, "Patients: 32. F10 saves the changes."},
        {{"Escape"}, 4, "Name:       Smith"},
    });
    end_with_esc(status);
}

// Transaction, Close in the patients list ends the work on the rows: they are cleared and take no
// typing, a save says in words that no transaction is open, and Transaction, Select fetches the
// rows again for changing.
TEST_F(SampleTmux, AfterTransactionCloseThePatientsListTakesNoEditsUntilSelectedAgain)
{
    const std::string status = dir.file("status");
    start_with_clinic(status);
    if (HasFatalFailure())
        return;
    play({
        {{"F7"}, 2, "Patients: 30. F10 saves the changes."},
        {{"C-n", "Right", "Right", "Right"}, -1, "Continue"}, // the Transaction menu
        {{"Up", "Enter"}, 2, "Closed: Transaction, Select fetches the rows again."},
    });
    EXPECT_TRUE(wait_for("1001", false)) << pane();
    keys({"-l", "1"});
    play({{{"F10"}, 23, "Save is not possible now: there is no open transaction."}});
    EXPECT_EQ(line(5).find('1'), std::string::npos) << pane(); // the typing was refused
    EXPECT_EQ(pane().find("MODE"), std::string::npos) << pane();
    play({
        {{"C-n", "Right", "Right", "Right"}, -1, "Continue"},
        {{"Down", "Enter"}, 5, "1001    Adams"},
        {{"Tab", "-l", "Adamson"}, 5, "1001    Adamson"},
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
        {{"Home"}, 23, "The patient's family name"}, // the next key takes the message away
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
        {{"C-x"}, -1, "Press any key to go on."},
    });
    EXPECT_TRUE(wait_for_line(22, "shell said hello")) << pane();
    play({{{"x"}, 4, "Name:       Smith"}}); // not Space: any key, and it types nothing
    ASSERT_TRUE(leave(status)) << pane();
    EXPECT_EQ(test_support::read_file(status), "0\n");
    EXPECT_TRUE(wait_for("Press any key", false)) << pane();
}

// The system-command window is a one-line prompt: Enter runs the command as Ctrl-X does; a blank
// command runs nothing and the form comes back at once.
TEST_F(SampleTmux, EnterRunsTheSystemCommandAndABlankOneRunsNothing)
{
    const std::string status = dir.file("status");
    start(status, "80", "24");
    ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    play({
        {{"F4"}, -1, "Enter runs it, Esc cancels"},
        {{"-l", "echo ran > $HOME/ran; printf 'enter ran'"}, -1, "printf 'enter ran'"},
        {{"Enter"}, -1, "Press any key to go on."},
    });
    EXPECT_TRUE(wait_for("enter ran")) << pane();
    EXPECT_EQ(test_support::read_file(dir.file("ran")), "ran\n");
    play({{{"Space"}, 4, "Name:       Smith"}});
    // Blank, by Enter and by Ctrl-X: the window closes and the form takes keys at once (a shell
    // run would wait for a key after it).
    for (const char *key : {"Enter", "C-x"}) {
        play({{{"F4"}, -1, "Enter runs it, Esc cancels"}});
        keys({"-l", "   "});
        keys({key});
        EXPECT_TRUE(wait_for("System command", false)) << key << pane();
        play({{{"F3"}, -1, "Notes"}, {{"Escape"}, 4, "Name:       Smith"}});
        EXPECT_EQ(pane().find("Press any key"), std::string::npos) << key << pane();
    }
    end_with_esc(status);
}

// A radio button or a check box takes a click anywhere on it: its mark, the bracket, the word
// beside it. A character typed on a radio button that no item of the form stands for stays
// there (it jumped to the field whose data began with it: a date of birth, an address).
TEST_F(SampleTmux, ARadioButtonOrCheckBoxTakesAClickAnywhereOnIt)
{
    const std::string status = dir.file("status");
    start(status, "80", "24");
    ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    struct Click {
        int column, line;
        std::string shown;
    } clicks[] = {
        {28, 12, "( ) female  (x) male"},  // the closing parenthesis of male
        {18, 12, "(x) female  ( ) male"},  // the word female
        {33, 12, "( ) female  (x) male"},  // the last letter of male
        {15, 12, "(x) female  ( ) male"},  // the mark of female
        {24, 14, "[X] insured"},           // the word insured
        {16, 14, "[ ] insured"},           // the closing bracket
    };
    for (const Click &c : clicks) {
        SCOPED_TRACE(c.shown);
        click(c.column, c.line);
        ASSERT_TRUE(wait_for_line(c.line, c.shown)) << pane();
    }
    click(14, 10); // the date of birth
    keys({"-l", "1961-04-23"});
    ASSERT_TRUE(wait_for_line(23, "Weight in kg")) << pane();
    click(15, 12);
    ASSERT_TRUE(wait_for_line(23, "Sex: Space picks female")) << pane();
    ASSERT_TRUE(wait_for_cursor("15,12")) << cursor();
    keys({"1"});
    keys({"-l", "2"});
    EXPECT_FALSE(wait_for_line(23, "Date of birth", 40)) << pane();
    EXPECT_EQ(cursor(), "15,12") << pane();
    EXPECT_TRUE(wait_for_line(10, "Born:       1961-04-23")) << pane();
}

// The patients list: Ctrl-O opens a row with the cursor at its start, whatever the column it was
// on (a number typed there was refused after the blanks); the column titles stay as they are when
// the list is scrolled (its scroll marks have a row of their own); a date of birth after today is
// refused as on the patient form; Enter on the last row goes on to the empty row after it (from
// the name: on a fetched row's number, which is visited but not typed over, Enter moves as the
// down arrow does, and the list holds nothing below).
TEST_F(SampleTmux, ThePatientsListOpensRowsAtTheirStartAndKeepsItsTitles)
{
    auto day = [](long long offset) {
        time_t when = time(nullptr) + static_cast<time_t>(offset * 86400);
        struct tm local {};
        localtime_r(&when, &local);
        char text[16];
        strftime(text, sizeof text, "%Y-%m-%d", &local);
        return std::string(text);
    };
    const std::string titles = "Number  Family name           Given name      Born        Phone         Ins";
    const std::string status = dir.file("status");
    start_with_clinic(status);
    if (HasFatalFailure())
        return;
    play({
        {{"F7"}, 2, "Patients: 30. F10 saves the changes."},
        {{"PageDown"}, 5, "1012    Kelly"},
    });
    EXPECT_TRUE(wait_for_line(3, titles)) << pane();
    EXPECT_TRUE(wait_for_line(4, "^^^^^^  ^^^^^^^^^^^^^^^^^^^^")) << pane();
    play({
        {{"PageDown", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down"}, 16,
         "1028    Zimmer"},
        {{"Tab", "Enter"}, 15, "1028    Zimmer"},
    });
    EXPECT_TRUE(wait_for_cursor("2,16")) << cursor() << pane();
    EXPECT_TRUE(wait_for_line(16, "\u2502" + std::string(78, ' ') + "\u2502")) << pane();
    EXPECT_TRUE(wait_for_line(3, titles)) << pane();
    play({
        {{"PageUp", "PageUp", "PageUp"}, 5, "1001    Adams"},
        {{"Up", "Up", "Up", "Up", "Up", "Up", "Up", "Up", "Up", "Up", "Up"}, 23, "The patient's number"},
    });
    ASSERT_TRUE(wait_for_cursor("2,5")) << cursor();
    play({{{"Right", "Right", "C-o"}, 6, "1001    Adams"}});
    ASSERT_TRUE(wait_for_cursor("2,5")) << cursor();
    play({
        {{"-l", "1041", "Tab"}, 23, "The family name"},
        {{"-l", "Newman", "Tab", "-l", "Ned", "Tab"}, 23, "The date of birth"},
        // A full date moves on by itself, and is checked as it leaves.
        {{"-l", day(1)}, 23, "The date of birth is after today."},
        {{"BTab", "Tab", "-l", "2999-01-01"}, 23, "The date of birth is after today."},
        {{"BTab", "Tab", "-l", day(0)}, 23, "The phone number"},
    });
    EXPECT_TRUE(wait_for_line(5, "1041    Newman                Ned             " + day(0))) << pane();
}

// Find: what is typed is a name, not a pattern: "%" and "_" stand for themselves. Every patient
// found comes into the list, which scrolls, and the message line says how many there are.
TEST_F(SampleTmux, FindTakesTheTypedNameAsItIsAndSaysHowManyMatched)
{
    const std::string status = dir.file("status");
    start_with_clinic(status);
    if (HasFatalFailure())
        return;
    play({
        {{"F2"}, -1, "Find patient"},
        {{"-l", "%", "Tab"}, 23, "No patient's family name begins with %."},
        {{"BTab", "-l", "X_", "Tab"}, 23, "No patient's family name begins with X_."},
        {{"BTab", "-l", "X", "Tab"}, -1, "Xu                    1026    1945-06-24"},
        {{"BTab", "C-k", "Tab"}, 23, "30 patients found: PgDn and PgUp scroll the list."},
        {{}, -1, "Clark                 1004    1951-04-06"},
        {{"PageDown"}, -1, "Davies                1005    1958-09-17"},
    });
    EXPECT_EQ(pane().find("Adams"), std::string::npos) << pane();
    EXPECT_NE(pane().find("^^^^^^"), std::string::npos) << pane(); // more above
    EXPECT_NE(pane().find("vvvvvv"), std::string::npos) << pane(); // and below
}

// The lab grid: PgUp on its first page says so on the message line and takes no key away: the
// PgDn right after it pages at once, by five rows (it moved one).
TEST_F(SampleTmux, TheLabGridPagesAndSaysWhereItEndsWithoutTakingAKey)
{
    const std::string status = dir.file("status");
    start(status, "80", "24");
    ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    play({
        {{"F3"}, 2, "Patient:"},
        {{"F8"}, 6, "2026-11-02\u2502Haemoglobin   \u250213.8"},
        {{"PageUp"}, 23, "No more data."},
        {{"PageDown"}, 6, "2026-11-02\u2502Potassium     \u25024.2"},
        {{}, 11, "2026-12-01\u2502CRP           \u25023"},
    });
    EXPECT_EQ(pane().find("ERROR"), std::string::npos) << pane();
    EXPECT_EQ(pane().find("Press SPACE"), std::string::npos) << pane();
    play({
        {{"PageDown"}, 23, "No more data."},
        {{"PageUp"}, 6, "2026-11-02\u2502Haemoglobin   \u250213.8"},
        {{"Escape"}, 2, "Patient:"},
        {{"Escape"}, 4, "Name:       Smith"},
    });
    end_with_esc(status);
}

// make run: without a terminal the sample runs headless, and says so (it ended without a word);
// in one, Ctrl-Z stops make with the sample, and the first fg brings the sample back (it stayed
// stopped: the terminal had stopped make first, and the sample's hand-back was stopped midway).
TEST(MakeRun, WithoutATerminalItSaysTheSampleRanHeadless)
{
    test_support::TempDir dir;
    const std::string build = sample_tmux::kBuild;
    const int status = test_support::run_program(
        "/bin/sh",
        {std::string(VNT_SOURCE_DIR) + "/scripts/run-sample.sh", build + "/vntrun32", "--lib",
         build + "/data/system/vntrun4.lib", "--lib", build + "/data/sample/sample.lib", "--app", "vnmain"},
        {"PATH=/usr/bin:/bin", "SMBASE=" + dir.path(), "SMVARS=" + build + "/data/setup/smvars.bin",
         "SMPATH=" + build + "/data/msg;" + build + "/data/term;" + build + "/data/report"},
        dir.file("out"), dir.file("err"));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(test_support::read_file(dir.file("err")),
              "make run: no terminal (standard input and output must both be one), so the sample ran headless, "
              "without a display or keys, and ended at once\n");
}

TEST_F(SampleTmux, UnderMakeCtrlZStopsTheSampleAndTheFirstFgBringsItBack)
{
    if (sample_tmux::find_in_path("make").empty() || sample_tmux::find_in_path("bash").empty())
        GTEST_SKIP() << "make or bash is not installed";
    {
        std::ofstream makefile(dir.file("Makefile"));
        makefile << "run:\n\t@SMBASE=/nonexistent-vnt SMVARS=" << kSampleBuild << "/data/setup/smvars.bin SMPATH='"
                 << kSampleBuild << "/data/msg;" << kSampleBuild << "/data/term;" << kSampleBuild
                 << "/data/report' sh " << VNT_SOURCE_DIR
                 << "/scripts/run-sample.sh " << kSampleBuild << "/vntrun32 --lib " << kSampleBuild
                 << "/data/system/vntrun4.lib --lib " << kSampleBuild << "/data/sample/sample.lib --app vnmain\n";
    }
    start_command("cd " + dir.path() + " && PS1='shell> ' exec bash --norc --noprofile -i");
    ASSERT_TRUE(wait_for("shell>")) << pane();
    keys({"-l", "make run"});
    keys({"Enter"});
    ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    keys({"C-z"});
    ASSERT_TRUE(wait_for("Stopped")) << pane();
    ASSERT_TRUE(wait_for("Name:       Smith", false)) << pane();
    keys({"-l", "fg"});
    keys({"Enter"});
    ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    play({{{"C-k", "-l", "Jones"}, 4, "Name:       Jones"}}); // it takes keys again
    keys({"C-z"});
    ASSERT_TRUE(wait_for("Stopped")) << pane();
    keys({"-l", "fg"});
    keys({"Enter"});
    ASSERT_TRUE(wait_for("Name:       Jones")) << pane();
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

// The patients list as a report in the viewer, from the menu bar's Report, Patients list: the
// viewer's key line inside its border, the first rows on page 1 of 2, the next page, a print to a
// file the user names (the text output, the date masked), and the output saved as a ".rwm". F9 on
// the patients list shows the same report, and File, Open in the empty viewer (Report, Viewer)
// shows the saved output again, page for page.
TEST_F(SampleTmux, ThePatientsListReportOpensInTheViewer)
{
    ASSERT_EQ(test_support::run_program(kSampleBuild + "/tools/qdbload",
                                        {dir.path(), "vnclinic", std::string(VNT_SOURCE_DIR) + "/data/sample/vnclinic.sql"},
                                        {}, dir.file("qdbload.out"), dir.file("qdbload.err")),
              0)
        << test_support::read_file(dir.file("qdbload.err"));
    const std::string status = dir.file("status");
    // In the test's folder, so that the files the user names land there.
    start(status, "80", "24", "vnmain", "cd '" + dir.path() + "' && QDBDIR=" + dir.path() + "/");
    ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    const std::vector<std::string> report_menu = {"C-n", "Right", "Right", "Right", "Right", "Right"};
    play({
        {report_menu, -1, "Run a report..."},
        {{"Enter"}, 23, "Page 1 of 2"},
        {{}, -1, "1001  Adams               Anna"},
        {{}, 2, "F5/F6 page  F7/F8 first/last  F9-F12 scroll  F2 print  F3 save  Esc  Page 1"},
    });
    // The page: the lines between the key line and the bottom border.
    const std::string first_page = lines(3, 21);
    play({
        {{"F6"}, 23, "Page 2 of 2"},
        {{}, -1, "1020  Smith"},
    });
    const std::string second_page = lines(3, 21);
    play({
        {{"F5"}, 23, "Page 1 of 2"},
        {{}, -1, "1001  Adams"},
        // File, Print to file: the print dialog with its box ticked, then the file's name; the
        // message line says where the report went, and the next print goes to the printer.
        {{"F2"}, -1, "Printer: Generic Printer"},
        {{"Tab", "Tab", "Tab", "Tab", "Space"}, -1, "[X] Print to file"},
        {{"F10"}, -1, "F10 writes the file"},
        {{"-l", "patients.txt", "F10"}, 23, "Printed to patients.txt"},
        {{"F2"}, -1, "[ ] Print to file"},
    });
    keys({"Escape"});
    ASSERT_TRUE(wait_for("Printer: Generic Printer", false)) << pane();
    std::string text;
    for (int tries = 0; tries < 200 && text.find("Patients listed:") == std::string::npos; tries++) {
        struct timespec pause {0, 25000000};
        nanosleep(&pause, nullptr);
        text = test_support::read_file(dir.file("patients.txt"));
    }
    for (std::size_t at = text.find("Date: "); at != std::string::npos; at = text.find("Date: ", at + 1))
        text.replace(at, 16, "Date: YYYY-MM-DD");
    test_support::expect_golden("app", "patients_report", text);
    // F3 saves the output as a ".rwm" through the file box: the name typed takes the place of the
    // filter the box shows, and the message line says where the output went.
    play({{{"F3"}, -1, "File name: *.rwm"}});
    send({"-l", "patients.rwm", "Enter"});
    ASSERT_TRUE(wait_for("Save output as", false)) << pane();
    EXPECT_TRUE(wait_for_line(23, "File saved: patients.rwm")) << pane();
    EXPECT_EQ(test_support::read_file(dir.file("patients.rwm")).rfind("RW\x06\x03", 0), 0u);
    play({
        {{"Escape"}, -1, "Name:       Smith"},
        // The report's rows leave the patient form as it was (its fields share no names with them).
        {{}, 8, "Phone:  (   )    -"},
        {{}, 14, "[ ] insured"},
        {{"F7"}, -1, "F9 the patients list as a report"},
        {{"F9"}, 23, "Page 1 of 2"},
        {{}, -1, "1001  Adams"},
    });
    EXPECT_EQ(lines(3, 21), first_page) << "F9 on the patients list";
    // Report, Viewer: the third item.
    std::vector<std::string> open_viewer = report_menu;
    open_viewer.insert(open_viewer.end(), {"Down", "Down", "Enter"});
    play({
        {{"Escape"}, -1, "F9 the patients list as a report"},
        {{"Escape"}, -1, "Name:       Smith"},
        {open_viewer, 23, "Empty File"},
        {{"C-n", "Right", "Enter"}, -1, "Open Report Output File"},
        {{"C-k", "-l", "patients.rwm", "Enter"}, 23, "Page 1 of 2"},
        {{}, -1, "1001  Adams"},
    });
    EXPECT_EQ(lines(3, 21), first_page) << "the saved output";
    play({
        {{"F6"}, 23, "Page 2 of 2"},
        {{}, -1, "1020  Smith"},
    });
    EXPECT_EQ(lines(3, 21), second_page) << "the saved output";
    play({{{"Escape"}, -1, "Name:       Smith"}});
    end_with_esc(status);
}

// One report, one page: the browser's print to a file and the viewer's print to a file lay the
// patients report on the page set-up's page (Letter, the Generic Printer's inch at the bottom)
// and give the same file, the page the viewer shows; Page setup shows those settings. F9 (no page
// set-up: the text printer's own 8 x 10 inch page) keeps 60-line pages.
TEST_F(SampleTmux, EveryPrintOfTheViewerLaysTheReportOnThePageItsSetUpShows)
{
    const std::string status = dir.file("status");
    ASSERT_EQ(test_support::run_program(kSampleBuild + "/tools/qdbload",
                                        {dir.path(), "vnclinic", std::string(VNT_SOURCE_DIR) + "/data/sample/vnclinic.sql"},
                                        {}, dir.file("qdbload.out"), dir.file("qdbload.err")),
              0)
        << test_support::read_file(dir.file("qdbload.err"));
    start(status, "80", "24", "vnmain", "cd '" + dir.path() + "' && QDBDIR=" + dir.path() + "/");
    ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    const std::vector<std::string> report_menu = {"C-n", "Right", "Right", "Right", "Right", "Right"};
    std::vector<std::string> run_a_report = report_menu;
    run_a_report.insert(run_a_report.end(), {"Down", "Enter"});
    play({
        {run_a_report, -1, "Report file:"},
        {{"-l", "vnpatlist", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Right", "Right", "Space"}, -1, "(x) Print to file"},
        {{"F10"}, -1, "F10 writes the file"},
        {{"-l", "browser.txt", "F10"}, -1, "Name:       Smith"},
        {{}, 23, "Printed to browser.txt"},
    });
    ASSERT_TRUE(wait_for_file(dir.file("browser.txt"))) << pane();
    std::vector<std::string> patients = report_menu;
    patients.push_back("Enter");
    // File, Page setup: the sixth item of the viewer's File menu.
    const std::vector<std::string> page_setup = {"C-n", "Right", "Down", "Down", "Down", "Down", "Down", "Enter"};
    play({
        {patients, -1, "1001  Adams"},
        {page_setup, -1, "Paper:       Letter"},
        {{}, -1, "Left margin: 0 in        Right margin:  0 in"},
        {{}, -1, "Top margin:  0 in        Bottom margin: 1 in"},
        {{"Escape"}, -1, "1001  Adams"},
        {{"F2"}, -1, "Printer: Generic Printer"},
        {{"Tab", "Tab", "Tab", "Tab", "Space"}, -1, "[X] Print to file"},
        {{"F10"}, -1, "F10 writes the file"},
        {{"-l", "viewer.txt", "F10"}, 23, "Printed to viewer.txt"},
        {{"Escape"}, -1, "Name:       Smith"},
        {{"F9"}, 23, "patients.txt and patients.html"},
    });
    const std::string browser = test_support::read_file(dir.file("browser.txt"));
    EXPECT_EQ(test_support::read_file(dir.file("viewer.txt")), browser);
    auto page_length = [](const std::string &text) {
        const std::size_t feed = text.find('\f');
        return feed == std::string::npos ? -1L : static_cast<long>(std::count(text.begin(), text.begin() + static_cast<long>(feed), '\n'));
    };
    EXPECT_EQ(page_length(browser), 66) << browser;
    EXPECT_EQ(browser.rfind("Patients of the clinic", 0), 0u) << "no top margin, no indent";
    EXPECT_EQ(page_length(test_support::read_file(dir.file("patients.txt"))), 60);
    end_with_esc(status);
}

// A printer other than the Generic Printer prints PostScript: the name typed in the printer
// set-up takes the place of the one it shows, and a print to a file then writes a document that
// ghostscript reads (when it is installed) with the report's rows in it.
TEST_F(SampleTmux, APrinterNamedInThePrinterSetUpPrintsPostScriptToAFile)
{
    ASSERT_EQ(test_support::run_program(kSampleBuild + "/tools/qdbload",
                                        {dir.path(), "vnclinic", std::string(VNT_SOURCE_DIR) + "/data/sample/vnclinic.sql"},
                                        {}, dir.file("qdbload.out"), dir.file("qdbload.err")),
              0)
        << test_support::read_file(dir.file("qdbload.err"));
    const std::string status = dir.file("status");
    start(status, "80", "24", "vnmain", "cd '" + dir.path() + "' && QDBDIR=" + dir.path() + "/");
    ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    const std::vector<std::string> patients_list = {"C-n", "Right", "Right", "Right", "Right", "Right", "Enter"};
    // File, Printer setup: the fifth item of the viewer's File menu.
    const std::vector<std::string> printer_setup = {"C-n", "Right", "Down", "Down", "Down", "Down", "Enter"};
    play({
        {patients_list, 23, "Page 1 of 2"},
        {printer_setup, -1, "Printer:       Generic Printer"},
        {{"-l", "PostScript"}, -1, "Printer:       PostScript  "},
        {{"F10", "F2"}, -1, "Printer: PostScript"},
        {{"Tab", "Tab", "Tab", "Tab", "Space"}, -1, "[X] Print to file"},
        {{"F10"}, -1, "F10 writes the file"},
        {{"-l", "patients.ps", "F10"}, 23, "Printed to patients.ps"},
        {{"Escape"}, -1, "Name:       Smith"},
    });
    const std::string document = test_support::read_file(dir.file("patients.ps"));
    EXPECT_EQ(document.rfind("%!PS-Adobe", 0), 0u) << document.substr(0, 200);
    const std::string gs = sample_tmux::find_in_path("gs");
    if (!gs.empty()) {
        ASSERT_EQ(test_support::run_program(gs, {"-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=txtwrite", "-sOutputFile=" + dir.file("patients.txt"), dir.file("patients.ps")},
                                            {}, dir.file("gs.out"), dir.file("gs.err")),
                  0)
            << test_support::read_file(dir.file("gs.err"));
        const std::string text = test_support::read_file(dir.file("patients.txt"));
        EXPECT_NE(text.find("Adams"), std::string::npos) << text;
        EXPECT_NE(text.find("Young"), std::string::npos) << text;
    }
    end_with_esc(status);
}

// What is typed on the notes form stays while the program runs: the notes, the visit type and
// the fees come back when the form is opened again (the local data block carries them).
TEST_F(SampleTmux, TheNotesFormKeepsWhatWasTypedWhenItIsOpenedAgain)
{
    const std::string status = dir.file("status");
    start(status, "80", "24");
    ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    play({
        {{"F3"}, 4, "First visit."},
        {{"-l", "Allergic to penicillin. "}, 4, "Allergic to penicillin. First visit."},
        {{"Tab", "Tab", "Down"}, 12, "Visit type:  Follow-up"},
        {{"C-PgDn", "Tab", "-l", "30", "Tab"}, 15, "Total:       75.00"},
        {{"Escape"}, 4, "Name:       Smith"},
        {{"F3"}, 4, "Allergic to penicillin. First visit."},
        {{}, 12, "Visit type:  Follow-up"},
        {{"C-PgDn"}, 13, "Tests:       30"},
        {{}, 15, "Total:       75.00"},
        {{"Escape"}, 4, "Name:       Smith"},
    });
    end_with_esc(status);
}

// A word that ends exactly at the end of a line of the notes leaves the next line starting with
// the next word, not with the blank between them.
TEST_F(SampleTmux, AWordEndingAtTheEndOfANotesLineLeavesNoBlankBeforeTheNext)
{
    const std::string status = dir.file("status");
    start(status, "80", "24");
    ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    play({
        {{"F3"}, 4, "First visit."},
        // "First visit." and what is typed after it fill the 60 columns of the first line.
        {{"End", "-l", " Headaches for three weeks, worse since springs."},
         4, "\u2502 First visit. Headaches for three weeks, worse since springs."},
        {{"-l", " Advised a diary."}, 5, "\u2502 Advised a diary."},
    });
    EXPECT_TRUE(wait_for_line(6, "\u2502 Blood pressure normal.")) << pane();
    play({{{"Escape"}, 4, "Name:       Smith"}});
    end_with_esc(status);
}

// After a field's message the next key takes the message away and does its own work: no box
// asks for the space bar and nothing typed is lost.
TEST_F(SampleTmux, TheKeyAfterAFieldsMessageDoesItsOwnWork)
{
    const std::string status = dir.file("status");
    start_with_clinic(status);
    if (HasFatalFailure())
        return;
    play({
        {{"F7"}, 2, "Patients: 30. F10 saves the changes."},
        {{"Tab", "Tab", "Tab", "Tab", "Tab"}, 23, "yes when insured, no when not"},
        // Entered by Tab, the column's "no" is selected and the x typed replaces it.
        {{"-l", "x", "Tab"}, 23, "Type yes or no."},
        {{}, 5, "0631415926    x    "},
        {{"BSpace"}, 23, "yes when insured, no when not"},
        {{}, 5, "0631415926         "},
        {{"-l", "yes", "Tab"}, 23, "The family name"},
    });
    EXPECT_TRUE(wait_for_line(5, "0631415926    yes")) << pane();
    EXPECT_EQ(pane().find("The field is full"), std::string::npos) << pane();
    // Entered by Shift-Tab, what the column holds is replaced whole as well.
    keys({"BTab", "BTab"});
    ASSERT_TRUE(wait_for_cursor("74,5")) << cursor() << pane();
    play({{{"-l", "no", "Tab"}, 5, "0631415926    no   "}});
    keys({"BTab"});
    ASSERT_TRUE(wait_for_cursor("74,5")) << cursor() << pane();
    play({{{"-l", "yes", "Tab"}, 5, "0631415926    yes  "}});
    EXPECT_EQ(pane().find("Press SPACE"), std::string::npos) << pane();
    play({
        {{"F10"}, 2, "Saved: 1 row(s) written."},
        {{"Escape"}, 4, "Name:       Smith"},
    });
    end_with_esc(status);
}

// The viewer in an 80x24 terminal, over the patients list (Report, Patients list): the key line
// and the page field stay in view while the page moves under them; a new view starts at the top
// of page 1; a page reached by a page key or by scrolling past the bottom shows from its top,
// past the top of a page the page before from its bottom, and at the top of page 1 the page
// stays; the page field shows the page and goes to a page typed over it. The page is the Generic
// Printer's, with no top margin: its title is the first line under the key line.
TEST_F(SampleTmux, TheViewerShowsEachPageFromItsTopUnderItsKeyLine)
{
    const std::string status = dir.file("status");
    start_with_clinic(status);
    const std::vector<std::string> report_menu = {"C-n", "Right", "Right", "Right", "Right", "Right", "Enter"};
    const std::string key_line = "F5/F6 page  F7/F8 first/last  F9-F12 scroll  F2 print  F3 save  Esc  Page ";
    play({
        {report_menu, 23, "Page 1 of 2"},
        {{}, 2, key_line + "1"},
        {{}, 3, "Patients of the clinic"},
        {{"F9"}, 4, "1007  Fischer"},
        {{}, 2, key_line + "1"},
        {{"Escape"}, -1, "Name:       Smith"},
        {report_menu, 23, "Page 1 of 2"},
        {{}, 3, "Patients of the clinic"},
        {{}, 2, key_line + "1"},
        {{"F9"}, 4, "1007  Fischer"},
        {{"F9"}, 4, "1013  Lewis"},
    });
    // Down the page to its bottom, then on: page 2 from its top.
    for (int presses = 0; presses < 5 && line(23).find("Page 2 of 2") == std::string::npos; presses++) {
        keys({"F9"});
        wait_for_line(23, "Page 2 of 2", 40);
    }
    play({
        {{}, 23, "Page 2 of 2"},
        {{}, 3, "Patients of the clinic                Date:"},
        {{}, 2, key_line + "2"},
        // Up past its top: page 1 from its bottom; F7 its top, and up from there round to its
        // bottom.
        {{"F10"}, 23, "Page 1 of 2"},
        {{}, -1, "1019  Roberts"},
        {{"F7"}, 3, "Patients of the clinic"},
        {{"F10"}, -1, "1019  Roberts"},
        {{}, 23, "Page 1 of 2"},
        // The last page reached by its key shows from its top, whatever was shown before.
        {{"F9", "F8"}, 23, "Page 2 of 2"},
        {{}, 3, "Patients of the clinic"},
        {{}, 2, key_line + "2"},
        // F8 on the last page and F7 on the first leave the page field showing the page.
        {{"F8"}, 23, "Page 2 of 2"},
        {{}, 2, key_line + "2"},
        // A page number typed over the page field and Enter.
        {{"-l", "1", "Enter"}, 23, "Page 1 of 2"},
        {{}, 2, key_line + "1"},
        {{"F7"}, 23, "Page 1 of 2"},
        {{"F9"}, 4, "1007  Fischer"},
        {{}, 2, key_line + "1"},
        {{"Escape"}, -1, "Name:       Smith"},
    });
    end_with_esc(status);
}

// The terminal's own emphasis: the raised tab card and the button the cursor is on (the default
// of a question box) are not sent blinking. A short confirmation stays until the next key, and
// that key does its work.
TEST_F(SampleTmux, NothingBlinksAndAConfirmationStaysUntilTheNextKey)
{
    const std::string status = dir.file("status");
    start(status, "80", "24");
    ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    // Any SGR sequence that turns blinking on (parameter 5).
    const std::regex blinking("\x1b\\[([0-9]*;)*5(;[0-9]*)*m");
    auto shown_with_attributes = [&] {
        return run({"capture-pane", "-e", "-p", "-t", "app"}) == 0 ? test_support::read_file(dir.file("tmux.out"))
                                                                    : std::string();
    };
    play({
        {{"C-u"}, -1, "Clear every field of the patient form?"},
    });
    EXPECT_FALSE(std::regex_search(shown_with_attributes(), blinking)) << "the question's buttons";
    play({
        {{"Escape"}, 23, "The patient's family name"},
        {{"F3", "Tab"}, 23, "Cards:"},
    });
    EXPECT_FALSE(std::regex_search(shown_with_attributes(), blinking)) << "the raised card, the cursor on it";
    play({{{"BTab"}, 23, "The patient's notes"}});
    EXPECT_FALSE(std::regex_search(shown_with_attributes(), blinking)) << "the raised card";
    play({
        {{"Escape"}, 4, "Name:       Smith"},
        {{"C-x"}, 23, "Every field checks."},
    });
    struct timespec pause {1, 500000000};
    nanosleep(&pause, nullptr);
    EXPECT_TRUE(wait_for_line(23, "Every field checks.", 1)) << "still shown after a second and a half";
    play({{{"Tab"}, 23, "The address"}});
    end_with_esc(status);
}

// The date of birth refuses a letter as it is typed (the digits after it still type); the Java
// window's button says that the Java bridge is not running, without a script error.
TEST_F(SampleTmux, TheBornFieldRefusesLettersAndJavaSaysItsBridgeIsNotRunning)
{
    const std::string status = dir.file("status");
    start(status, "80", "24");
    ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    play({
        {{"Tab", "Tab", "Tab", "Tab", "Tab"}, 23, "Date of birth"},
        {{"-l", "19x"}, 23, "The character does not fit the field's pattern."},
        {{"-l", "61-04-23"}, 23, "Weight in kg"},
    });
    EXPECT_TRUE(wait_for_line(10, "Born:       1961-04-23")) << pane();
    play({
        {{"F6"}, -1, "Java is not running: no greeting."},
        // The name field's hint promises no greeting either.
        {{}, 23, "A name (Java is not running: no greeting)"},
        {{"Tab", "Enter"}, 23, "The Java bridge is not running"},
    });
    EXPECT_EQ(pane().find("out of range"), std::string::npos) << pane();
    // Esc takes the message away and closes the window.
    keys({"Escape"});
    ASSERT_TRUE(wait_for("Java is not running: no greeting.", false)) << pane();
    end_with_esc(status);
}

// A popup menu opened at the cursor (sm_popup_at_cur, the field naming its menu, here one of the
// bar's own submenus) leaves the menu bar drawn on its line while it runs and after it.
TEST_F(SampleTmux, APopupAtTheCursorLeavesTheMenuBarDrawn)
{
    test_support::write_file(dir.file("tpopup.txt"),
                             "screen height=12 width=60 numflds=2 attrib=0x0007 border_attrib=0x0007 border=1 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0\n"
                             "  edit title \"Popup\"\n"
                             "  edit menu_script_file \"vnmenu\"\n"
                             "  edit menu_name \"vn_main_menu\"\n"
                             "field 1 start_row=2 start_column=10 length=20 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0\n"
                             "  edit name \"first\"\n"
                             "  edit menu_name \"vn_report_menu\"\n"
                             "  edit status_line_text \"F2 opens the popup here\"\n"
                             "field 2 start_row=4 start_column=10 length=20 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0\n"
                             "  edit name \"second\"\n"
                             "label start_row=2 start_column=2 attrib=0x0007 text=\"First:\"\n"
                             "control_string key=25089 text=\"^sm_popup_at_cur\"\n");
    ASSERT_EQ(test_support::run_program(kSampleBuild + "/tools/scrc", {dir.file("tpopup.txt"), dir.file("tpopup")}, {},
                                        dir.file("scrc.out"), dir.file("scrc.err")),
              0)
        << test_support::read_file(dir.file("scrc.err"));
    // The screen file is found in the program's folder; the sample's library brings the menus.
    const std::string status = dir.file("status");
    start(status, "80", "24", "tpopup", "cd '" + dir.path() + "' &&");
    ASSERT_TRUE(wait_for_line(0, "Options  Windows")) << pane();
    play({
        {{}, 23, "F2 opens the popup here"},
        {{"F2"}, -1, "Run a report..."},
    });
    EXPECT_TRUE(wait_for_line(0, "Options  Windows", 40)) << "while the popup runs\n" << pane();
    keys({"Escape"});
    ASSERT_TRUE(wait_for("Run a report...", false)) << pane();
    EXPECT_TRUE(wait_for_line(0, "Options  Windows")) << "after it\n" << pane();
    keys({"Escape"});
    ASSERT_TRUE(wait_for_file(status)) << pane();
}

// The patients report opens the clinic database itself and closes what it opened: after F9 (the
// list written to files), after Report, Patients list and after the same report run from the
// browser (Report, Run a report...), the find window opens the database and finds Adams.
TEST_F(SampleTmux, AfterThePatientsReportTheFindWindowStillOpensTheClinic)
{
    const std::string status = dir.file("status");
    ASSERT_EQ(test_support::run_program(kSampleBuild + "/tools/qdbload",
                                        {dir.path(), "vnclinic", std::string(VNT_SOURCE_DIR) + "/data/sample/vnclinic.sql"},
                                        {}, dir.file("qdbload.out"), dir.file("qdbload.err")),
              0);
    start(status, "80", "24", "vnmain", "cd '" + dir.path() + "' && QDBDIR=" + dir.path() + "/");
    ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    const std::vector<std::string> report_menu = {"C-n", "Right", "Right", "Right", "Right", "Right"};
    std::vector<std::string> patients_list = report_menu, browser = report_menu;
    patients_list.push_back("Enter");
    browser.insert(browser.end(), {"Down", "Enter"});
    auto find_adams = [this](const char *after) {
        SCOPED_TRACE(after);
        play({
            {{"F2"}, -1, "Find patient"},
            {{"-l", "Ad", "Tab"}, -1, "Adams                 1001"},
            {{"Escape"}, -1, "Name:       Smith"},
        });
        EXPECT_EQ(pane().find("cannot be opened"), std::string::npos) << pane();
    };
    play({{{"F9"}, 23, "The patients list is written to patients.txt and patients.html."}});
    find_adams("F9");
    play({
        {patients_list, 23, "Page 1 of 2"},
        {{"Escape"}, -1, "Name:       Smith"},
    });
    find_adams("Report, Patients list");
    play({
        {browser, -1, "Report file:"},
        {{"-l", "vnpatlist", "F10"}, 23, "Page 1 of 2"},
        {{}, -1, "1001  Adams"},
        {{"Escape"}, -1, "Name:       Smith"},
    });
    find_adams("the browser");
    end_with_esc(status);
}

} // namespace

// The sample application in a real terminal: vntrun32 --app runs in a tmux pane, keys are sent
// to the pane and what the pane shows is read back. F2 opens the find window over the form, Esc
// closes it, F3 goes to the notes form, Esc goes back, and Esc on the first form ends the
// program with status 0. Typed text lands in the form's fields and shows there, TAB and
// Shift-TAB move between them. Skipped where tmux is not installed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/test_support.h"
#include "sample_tmux.h"

namespace {

// The fixture the sample's other terminal tests use.
using Vntrun32Tmux = sample_tmux::SampleTmux;

} // namespace

TEST_F(Vntrun32Tmux, TheSampleApplicationMovesBetweenFormsAndWindowsAndEndsOnEsc)
{
    const std::string status = dir.file("status");
    start(status);
    ASSERT_TRUE(wait_for("Name:       Smith")) << pane();

    struct Step {
        const char *key;
        const char *text;
        bool shown;
    } steps[] = {
        {"F2", "Find patient", true},
        {"Escape", "Find patient", false},
        {"F3", "First visit.", true},
        {"F2", "Find patient", true},
        {"Escape", "Find patient", false},
        {"Escape", "Name:       Smith", true},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.key);
        ASSERT_EQ(run({"send-keys", "-t", "app", step.key}), 0);
        ASSERT_TRUE(wait_for(step.text, step.shown)) << pane();
    }
    EXPECT_EQ(pane().find("First visit."), std::string::npos);
    ASSERT_TRUE(leave(status)) << pane();
    EXPECT_EQ(test_support::read_file(status), "0\n");
}

TEST_F(Vntrun32Tmux, TypedTextGoesIntoTheFieldsAndTabMovesBetweenThem)
{
    const std::string status = dir.file("status");
    start(status);
    ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    // The cursor starts at the first field the user can enter: the name (the form lies below
    // the menu bar's line).
    ASSERT_TRUE(wait_for_cursor("14,4")) << cursor();

    struct Step {
        std::vector<std::string> keys; // a leading "-l" sends the rest as text
        const char *text;              // shown afterwards
        const char *at;                // the cursor afterwards
    } steps[] = {
        {{"C-k"}, "Name:                ", "14,4"},
        {{"-l", "Jones"}, "Name:       Jones", "19,4"},
        {{"Tab"}, "Address:    12 High Street", "14,6"},
        {{"C-k"}, "Address:                  ", "14,6"},
        {{"-l", "1 Mill Lane"}, "Address:    1 Mill Lane", "25,6"},
        {{"Tab"}, "Address:    1 Mill Lane", "14,7"},
        {{"-l", "Leeds"}, "            Leeds", "19,7"},
        {{"BTab"}, "            Leeds", "14,7"}, // to the start of the field first
        {{"BTab"}, "Address:    1 Mill Lane", "14,6"},
        {{"BTab"}, "Name:       Jones", "14,4"},
        {{"F2"}, "Find patient", "26,6"}, // below the cursor's line, in its first field
        {{"-l", "Smi"}, "Name:      Smi", "29,6"},
        {{"Escape"}, "Name:       Jones", "14,4"},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.keys.back());
        std::vector<std::string> words = {"send-keys", "-t", "app"};
        words.insert(words.end(), step.keys.begin(), step.keys.end());
        ASSERT_EQ(run(words), 0);
        ASSERT_TRUE(wait_for(step.text)) << pane();
        ASSERT_TRUE(wait_for_cursor(step.at)) << cursor() << "\n" << pane();
    }
    EXPECT_EQ(pane().find("Find patient"), std::string::npos);
    ASSERT_TRUE(leave(status)) << pane();
    EXPECT_EQ(test_support::read_file(status), "0\n");
}

// The sample in a standard 80x24 terminal: the form fits whole under the menu bar, the message
// line tells what each field wants, the phone number shows its mask, a weight out of range is
// refused with its message, and the help key opens the help screen.
TEST_F(Vntrun32Tmux, TheSampleShowsStatusTextsMasksRangesAndHelp)
{
    const std::string status = dir.file("status");
    start(status, "80", "24");
    ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    EXPECT_TRUE(wait_for_line(22, "\u2514")) << pane(); // the form's bottom border, above the message line
    EXPECT_TRUE(wait_for_line(23, "The patient's family name")) << pane();
    EXPECT_TRUE(wait_for_line(8, "Phone:  (   )    -")) << pane();
    // The age of someone born on 1961-04-23, today.
    std::time_t now = std::time(nullptr);
    std::tm today = *std::localtime(&now);
    int years = today.tm_year + 1900 - 1961;
    if (today.tm_mon + 1 < 4 || (today.tm_mon + 1 == 4 && today.tm_mday < 23))
        years--;
    const std::string age = "Age:    " + std::to_string(years);
    struct Step {
        std::vector<std::string> keys;
        int line;          // the pane line that shows afterwards (-1: any)
        const char *text;  // what
    } steps[] = {
        {{"Tab", "Tab", "Tab"}, 23, ""}, // the address lines have no status text
        {{"Tab"}, 23, "Phone number: ten digits"},
        {{"-l", "5551234567"}, 8, "Phone:  (555) 123-4567"}, // the mask puts in the rest
        {{}, 23, "Date of birth: year-month-day"},             // and, full, it moves on
        // A full field moves on by itself, and is checked as it is left.
        {{"-l", "1961-13-40"}, 23, "Invalid date or time."},
        // The next key takes the message away and does its own work (the sample's setup): back in
        // the field, the wrong date is taken away.
        {{"C-k", "BSpace", "BSpace", "BSpace", "BSpace", "BSpace", "BSpace", "BSpace", "BSpace", "BSpace"},
         10,
         "Born:                     Weight:"},
        {{"-l", "1961-04-23"}, 23, "Weight in kg, 1 to 300"},
        {{}, 12, age.c_str()}, // worked out by the date's KSL procedure
        {{"-l", "999"}, 23, "Value out of range"},
        // The cursor stays on the last place, yet BKSP takes what was typed there first.
        {{"BSpace", "BSpace", "BSpace"}, 10, "Weight:     kg"},
        {{}, 23, "Weight in kg, 1 to 300"},
        {{"-l", "80"}, 10, "Weight: 80  kg"},
        {{"Tab"}, 23, "Height in cm, 50 to 250"},
        {{"-l", "180"}, 14, "BMI:    24.7"}, // worked out when the height is accepted
        {{"C-g"}, 14, "Tab and Shift-Tab move between the fields"}, // under the cursor's line
        {{"Escape"}, 14, "[ ] insured"},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.text);
        keys(step.keys);
        ASSERT_TRUE(step.line < 0 ? wait_for(step.text) : wait_for_line(step.line, step.text)) << pane();
    }
    EXPECT_EQ(pane().find("Tab and Shift-Tab"), std::string::npos);
    EXPECT_EQ(pane().find("Press SPACE"), std::string::npos);
    ASSERT_TRUE(leave(status)) << pane();
    EXPECT_EQ(test_support::read_file(status), "0\n");
}

// The display follows the terminal: its size at the start, a shrink and a growth back, and
// Ctrl-L draws everything again after something else wrote over it.
TEST_F(Vntrun32Tmux, TheDisplayTakesTheTerminalsSizeAndIsRedrawnWhole)
{
    const std::string status = dir.file("status");
    start(status, "100", "30");
    ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    EXPECT_TRUE(wait_for_line(0, std::string(45, ' ') + "Help")) << line(0); // the bar spans 100 columns
    EXPECT_TRUE(wait_for_line(29, "The patient's family name")) << pane(); // the message line: the last row
    ASSERT_EQ(run({"resize-window", "-t", "app", "-x", "70", "-y", "20"}), 0);
    EXPECT_TRUE(wait_for_line(19, "The patient's family name")) << pane();
    EXPECT_TRUE(wait_for_line(0, std::string(15, ' ') + "Help")) << line(0);
    ASSERT_EQ(run({"resize-window", "-t", "app", "-x", "100", "-y", "30"}), 0);
    EXPECT_TRUE(wait_for_line(29, "The patient's family name")) << pane();
    EXPECT_TRUE(wait_for_line(22, "\u2514")) << pane(); // the whole form again, bottom border too
    EXPECT_TRUE(wait_for_line(2, "Form: vnmain       \u2502")) << pane();
    // Something else writes over the display; the refresh key draws it all again.
    ASSERT_EQ(run({"display-message", "-p", "-t", "app", "#{pane_tty}"}), 0);
    std::string tty = test_support::read_file(dir.file("tmux.out"));
    while (!tty.empty() && (tty.back() == '\n' || tty.back() == '\r'))
        tty.pop_back();
    test_support::write_file(tty, "\x1b[2J\x1b[Hscribbled over");
    ASSERT_TRUE(wait_for("scribbled over")) << pane();
    keys({"C-l"});
    ASSERT_TRUE(wait_for("scribbled over", false)) << pane();
    EXPECT_TRUE(wait_for_line(0, "Options")) << pane();
    EXPECT_TRUE(wait_for("Name:       Smith")) << pane();
    ASSERT_TRUE(leave(status)) << pane();
    EXPECT_EQ(test_support::read_file(status), "0\n");
}

// A terminal smaller than the form scrolls it so that the field being typed in is in view; grown
// again, it shows the whole form from its top left corner.
TEST_F(Vntrun32Tmux, ASmallTerminalKeepsTheCurrentFieldInView)
{
    const std::string status = dir.file("status");
    start(status, "60", "16");
    ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    keys(std::vector<std::string>(11, "Tab")); // to the Find button, the form's row 15
    ASSERT_TRUE(wait_for_line(15, "Enter or Space opens the find window")) << pane();
    const std::string where = cursor();
    ASSERT_NE(where.find(','), std::string::npos) << where;
    const int row = std::stoi(where.substr(where.find(',') + 1));
    EXPECT_LT(row, 15) << where; // on the form, not on the message line
    EXPECT_NE(line(row).find("Find"), std::string::npos) << pane();
    keys({"F2"}); // the find window opens over the scrolled form and closes again
    ASSERT_TRUE(wait_for("Find patient")) << pane();
    keys({"Escape"});
    ASSERT_TRUE(wait_for("Find patient", false)) << pane();
    ASSERT_EQ(run({"resize-window", "-t", "app", "-x", "80", "-y", "24"}), 0);
    EXPECT_TRUE(wait_for_line(2, "\u2502 Vellumcast sample")) << pane();
    EXPECT_TRUE(wait_for_line(22, "\u2514")) << pane();
    ASSERT_TRUE(leave(status)) << pane();
    EXPECT_EQ(test_support::read_file(status), "0\n");
}

// A form left while the terminal was smaller than it comes back whole once the terminal has grown
// (it came back cut to the small terminal's size).
TEST_F(Vntrun32Tmux, AFormLeftInASmallTerminalComesBackWholeInALargerOne)
{
    const std::string status = dir.file("status");
    start(status, "30", "10");
    ASSERT_TRUE(wait_for("Today: ")) << pane(); // scrolled to show the whole name field
    keys({"F3"});
    ASSERT_TRUE(wait_for("Patient:  Smith")) << pane();
    ASSERT_EQ(run({"resize-window", "-t", "app", "-x", "80", "-y", "24"}), 0);
    ASSERT_TRUE(wait_for("Form: vnnotes")) << pane();
    keys({"Escape"});
    EXPECT_TRUE(wait_for_line(2, "Form: vnmain       \u2502")) << pane();
    EXPECT_TRUE(wait_for_line(22, "\u2514")) << pane();
    EXPECT_TRUE(wait_for_line(23, "The patient's family name")) << pane();
    ASSERT_TRUE(leave(status)) << pane();
    EXPECT_EQ(test_support::read_file(status), "0\n");
}

// The menu's Go to form window takes only 0, 1 or 2 for how to open the screen (a letter opened
// it as a form without a word); 1 opens it as a window over the form.
TEST_F(Vntrun32Tmux, GoToFormTakesOnlyTheWaysToOpenAScreen)
{
    const std::string status = dir.file("status");
    start(status, "80", "24");
    ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    struct Step {
        std::vector<std::string> keys;
        int line;
        const char *text;
    } steps[] = {
        {{"C-n"}, 23, "Move the window"},
        {{"Right"}, 23, "Back to the first form"},
        {{"Down"}, 23, "Open a form by name"},
        {{"Enter"}, -1, "Go to form"},
        {{"vnnotes"}, -1, "Screen:  vnnotes"},
        {{"Tab", "x"}, 23, "Only digits may be typed here."},
        {{"9"}, 23, "Value out of range."},
        // The blank takes the message away and is refused in turn; keys typed while a message
        // comes up are dropped, so the next ones wait for it.
        {{"Space"}, 23, "Only digits may be typed here."},
        {{"DC", "1"}, -1, "Open as: 1"},
        {{"C-x"}, -1, "Form: vnnotes"},
        {{"Escape"}, -1, "Form: vnmain"},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.text);
        keys(step.keys);
        ASSERT_TRUE(step.line < 0 ? wait_for(step.text) : wait_for_line(step.line, step.text)) << pane();
    }
    ASSERT_TRUE(wait_for("Form: vnnotes", false)) << pane();
    ASSERT_TRUE(leave(status)) << pane();
    EXPECT_EQ(test_support::read_file(status), "0\n");
}

// A first screen that cannot be opened ends the run at once: the terminal is handed back, the
// reason stands on it in words and the status says it failed.
TEST_F(Vntrun32Tmux, AFirstScreenThatCannotOpenEndsTheRunWithItsReason)
{
    const std::string status = dir.file("status");
    start(status, "80", "24", "nosuch");
    ASSERT_TRUE(wait_for_file(status)) << pane();
    EXPECT_EQ(test_support::read_file(status), "1\n");
    EXPECT_TRUE(wait_for("vntrun32: the first screen nosuch cannot be opened: Screen not found.")) << pane();
}


// The notes form: the patient's name typed on the first form is there through the local data
// block; a deck of two tab cards holds the visits (an option menu and a list that scrolls through
// more rows than it shows) and the billing (whose total the fields' math adds up).
TEST_F(Vntrun32Tmux, TheNotesFormSharesThePatientAndShowsItsCards)
{
    const std::string status = dir.file("status");
    start(status, "80", "24");
    ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    struct Step {
        std::vector<std::string> keys;
        int line;
        const char *text;
    } steps[] = {
        {{"C-k"}, 4, "Name:                "},
        {{"-l", "Jones"}, 4, "Name:       Jones"},
        {{"F3"}, 2, "Patient:  Jones"},
        {{}, 10, "Visits \u2500 Billing"}, // the deck's tabs, Visits on top
        {{"Tab", "Tab"}, 23, "The kind of visit"}, // the notes are one text: Tab leaves them
        {{"Down"}, 12, "Visit type:  Follow-up"},
        {{"Tab"}, 23, "Visits: the arrows scroll"},
        {{"Down", "Down", "Down", "Down", "Down"}, 18, "2025-04-02"}, // scrolled to the last visit
        {{"C-PgDn"}, 12, "Visit fee:   45.00"}, // the billing card
        {{"Tab"}, 23, "The fees of the tests"},
        {{"-l", "12.50"}, 13, "Tests:       12.50"},
        {{"Tab"}, 15, "Total:       57.50"},
        {{"C-PgUp"}, 12, "Visit type:  Follow-up"}, // the visits card again, as it was left
        {{"Escape"}, 4, "Name:       Jones"}, // back on the patient form, the name kept
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.text);
        keys(step.keys);
        ASSERT_TRUE(wait_for_line(step.line, step.text)) << pane();
    }
    ASSERT_TRUE(leave(status)) << pane();
    EXPECT_EQ(test_support::read_file(status), "0\n");
}

// PgDn and PgUp page the visits array of the notes form by its page step (one visit): PgDn on
// toward the later visits, PgUp back; at the first page PgUp says there is no more, and the next
// key is acted on (the message waits for none).
TEST_F(Vntrun32Tmux, PgDnAndPgUpPageTheVisits)
{
    const std::string status = dir.file("status");
    start(status, "80", "24");
    ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    struct Step {
        std::vector<std::string> keys;
        int line;
        const char *text;
    } steps[] = {
        {{"F3"}, 10, "Visits \u2500 Billing"},
        {{"Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab"}, 23, "Visits: the arrows scroll"},
        {{}, 15, "2024-01-10"},
        {{"PageDown"}, 15, "2024-03-02"},
        {{"PageDown"}, 15, "2024-06-18"},
        {{"PageUp"}, 15, "2024-03-02"},
        {{"PageUp"}, 15, "2024-01-10"},
        {{"PageUp"}, 23, "No more data."},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.text);
        keys(step.keys);
        ASSERT_TRUE(wait_for_line(step.line, step.text)) << pane();
    }
    keys({"PageDown"});
    ASSERT_TRUE(wait_for_line(15, "2024-03-02")) << pane();
    ASSERT_TRUE(wait_for_line(23, "Visits: the arrows scroll")) << pane();
    keys({"Escape"});
    ASSERT_TRUE(wait_for_line(4, "Name:")) << pane();
    ASSERT_TRUE(leave(status)) << pane();
    EXPECT_EQ(test_support::read_file(status), "0\n");
}

// The application's key hook is installed with --app: quotes and percent signs typed into a
// field go into it like any other character.
TEST_F(Vntrun32Tmux, QuotesAndPercentSignsAreTypedLikeAnyCharacter)
{
    const std::string status = dir.file("status");
    start(status);
    ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    ASSERT_TRUE(wait_for_cursor("14,4")) << cursor();
    ASSERT_EQ(run({"send-keys", "-t", "app", "C-k"}), 0);
    ASSERT_EQ(run({"send-keys", "-t", "app", "-l", "O'Brien \"Jr\" 5%"}), 0);
    ASSERT_TRUE(wait_for("Name:       O'Brien \"Jr\" 5%")) << pane();
    ASSERT_TRUE(wait_for_cursor("29,4")) << cursor() << "\n" << pane();
    ASSERT_TRUE(leave(status)) << pane();
    EXPECT_EQ(test_support::read_file(status), "0\n");
}

// Keys the key file does not know (a modifier with a cursor or function key, Alt with a digit)
// arrive as whole escape sequences: each is dropped, never taken as Esc (which would end the
// program, or close the window) followed by stray characters typed into the field.
TEST_F(Vntrun32Tmux, KeysTheKeyFileDoesNotKnowAreDroppedNotTakenAsEsc)
{
    const std::string status = dir.file("status");
    start(status);
    ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    struct Step {
        std::vector<std::string> keys;
        int line;
        const char *text;
    } steps[] = {
        {{"C-k"}, 4, "Name:                "},
        {{"-l", "Jones"}, 4, "Name:       Jones"},
        {{"C-IC", "C-Up", "S-Home", "M-1", "C-F1", "S-F5", "C-Down", "M-F3"}, 4, "Name:       Jones"},
        {{"-l", "y"}, 4, "Name:       Jonesy "},
        {{"F2"}, -1, "Find patient"},
        {{"C-Up", "M-2"}, -1, "Find patient"},
        {{"-l", "Smi"}, -1, "Name:      Smi"},
        {{"Escape"}, 4, "Name:       Jonesy "},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.text);
        keys(step.keys);
        ASSERT_TRUE(step.line < 0 ? wait_for(step.text) : wait_for_line(step.line, step.text)) << pane();
    }
    EXPECT_TRUE(wait_for("Find patient", false)) << pane();
    std::error_code error;
    EXPECT_FALSE(std::filesystem::exists(status, error)) << "the program ended";
    ASSERT_TRUE(leave(status)) << pane();
    EXPECT_EQ(test_support::read_file(status), "0\n");
}

// Run with TERM=linux in a terminal that sends xterm's keys, the function keys the Linux key
// file does not know are dropped; they do not end the program.
TEST_F(Vntrun32Tmux, AnotherTerminalsFunctionKeyDoesNotEndTheProgram)
{
    const std::string status = dir.file("status");
    start(status, "80", "25", "vnmain", "TERM=linux");
    ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    keys({"C-k"});
    ASSERT_TRUE(wait_for_line(4, "Name:                ")) << pane();
    keys({"F2", "F1", "F3"});
    keys({"-l", "Ok"});
    ASSERT_TRUE(wait_for_line(4, "Name:       Ok ")) << pane();
    std::error_code error;
    EXPECT_FALSE(std::filesystem::exists(status, error)) << "the program ended";
    ASSERT_TRUE(leave(status)) << pane();
    EXPECT_EQ(test_support::read_file(status), "0\n");
}

// Message dialogs on the window system: prepared from the screen manager's request with copies
// of its own, shown at the end of a synchronisation once no input waits, ended on request; and
// sm_message_box end to end against the recording driver.
#include "present_support.h"

#include "manager/display/sm_display.h"
#include "manager/term/sm_keys.h"
#include "present/input/pi_caret.h"
#include "present/core/pi_control.h"
#include "present/core/pi_globals.h"
#include "present/input/pi_inq.h"
#include "present/menus/pi_msgdlg.h"
#include "present/sync/pi_sync.h"
#include "vnt/pi_driver.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_msgbox.h"

#include <cstring>

namespace {

// A test prepares a dialog through the control hook, runs pi_sync to have it shown, and then looks
// at both the layer's current dialog and the driver's log.
class PiMsgDialogs : public PresentTest {
protected:
    void SetUp() override
    {
        PresentTest::SetUp();
        start_recording();
    }
    // Whether the caret was told to be placed again since it was last asked.
    static bool caret_replaced()
    {
        // Reading the flag also clears it, so a call whose result is dropped serves to forget
        // earlier requests.
        const bool replaced = pi_caret_request().flags & PI_CARQ_REPLACE;
        pi_caret_request().flags &= ~PI_CARQ_REPLACE;
        return replaced;
    }
    // The record's kind stays 0, which marks a plain message whose type letter decides the dialog.
    // The tests for message boxes set kind to 1 and give an icon.
    static PiMessageBoxRecord message(int letter, const char *text)
    {
        PiMessageBoxRecord record{};
        record.type_letter = letter;
        record.text = text;
        return record;
    }
    // Keeps only the names of dialog, bell and event operations, in the order they were logged.
    // The first prefix also lets PI_OP_MSGBOX_END through; other work done by a sync is left out.
    static std::vector<std::string> driver_ops()
    {
        std::vector<std::string> ops;
        for (const std::string &line : pi_record_log())
            if (line.rfind("PI_OP_MSGBOX", 0) == 0 || line.rfind("PI_OP_BELL", 0) == 0 ||
                line.rfind("PI_OP_EVENTS", 0) == 0)
                ops.push_back(line.substr(0, line.find(' ')));
        return ops;
    }
};

TEST_F(PiMsgDialogs, KindsComeFromTheLetterOfAMessageAndTheIconOfABox)
{
    struct Case {
        int letter;
        int kind;
    } letters[] = {{'e', 2}, {'i', 3}, {'w', 4}, {'q', 5}, {'t', 6}, {')', 9}, {'x', 1}, {0, 1}};
    // No sync runs here, so the kind can still be read as it was prepared. An unknown letter and
    // no letter both fall back to kind 1.
    for (const Case &c : letters) {
        SCOPED_TRACE(c.letter);
        PiMessageBoxRecord record = message(c.letter, "text");
        ASSERT_EQ(pi_control_hook(PI_CTL_MSGBOX, 0, &record), 0);
        EXPECT_EQ(pi_msgdlg_current()->kind, c.kind);
        EXPECT_EQ(pi_msgdlg_current()->own_buttons, 0);
    }
    // The struct is used again with an icon in its letter member. The stop, information, warning
    // and question icons give the same kinds as e, i, w and q, but a box has buttons of its own.
    Case icons[] = {{SM_MB_ICONSTOP, 2}, {SM_MB_ICONINFORMATION, 3}, {SM_MB_ICONWARNING, 4},
                    {SM_MB_ICONQUESTION, 5}, {SM_MB_ICONNONE, 1}};
    for (const Case &c : icons) {
        SCOPED_TRACE(c.letter);
        PiMessageBoxRecord record{};
        record.kind = 1;
        record.text = "text";
        record.icon = c.letter;
        ASSERT_EQ(pi_control_hook(PI_CTL_MSGBOX, 0, &record), 0);
        EXPECT_EQ(pi_msgdlg_current()->kind, c.kind);
        EXPECT_EQ(pi_msgdlg_current()->own_buttons, 1);
    }
}

TEST_F(PiMsgDialogs, AMessageEndingInParenthesesGetsWhatTheyHoldAsItsDetails)
{
    struct Case {
        int letter;
        const char *text;
        // The text must end in a closing parenthesis and have an opening one before it; of several
        // pairs the last one counts. Empty parentheses give an empty string, which is not the same
        // as null for no details.
        const char *details; // null: none
    } cases[] = {
        {')', "Error (details)", "details"},
        {')', "Error (first) (second)", "second"},
        {')', "Error ()", ""},
        {')', "Error (details", nullptr},
        {')', "Error details)", nullptr},
        {')', "Error (details) more", nullptr},
        {')', ")", nullptr},
        {'e', "Error (details)", nullptr}, // only kind 9 has details
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        PiMessageBoxRecord record = message(c.letter, c.text);
        ASSERT_EQ(pi_control_hook(PI_CTL_MSGBOX, 0, &record), 0);
        const PiMsgDialog *dialog = pi_msgdlg_current();
        // The details are copied out, not cut off: the text still holds the parentheses.
        EXPECT_STREQ(dialog->text, c.text);
        if (c.details)
            EXPECT_STREQ(dialog->extra, c.details);
        else
            EXPECT_EQ(dialog->extra, nullptr);
    }
}

TEST_F(PiMsgDialogs, ADialogKeepsItsOwnCopiesOfTheCallersTexts)
{
    char text[] = "Save changes?";
    char title[] = "Editor";
    char extra[] = "help.topic";
    PiMessageBoxRecord record{};
    record.kind = 1;
    record.text = text;
    record.title = title;
    record.extra = extra;
    record.style = SM_MB_YESNO | SM_MB_ICONQUESTION;
    record.default_button = 1;
    record.icon = SM_MB_ICONQUESTION;
    const char *labels[] = {"&Yes", "&No"};
    for (int i = 0; i < 2; i++) {
        record.buttons[i].in_use = 1;
        // A button carries the digit character of its result: Yes is 6, so its code is '6', which
        // the driver logs as 6="&Yes".
        record.buttons[i].code_char = '0' + (i == 0 ? SM_IDYES : SM_IDNO);
        record.buttons[i].mnemonic_pos = 1;
        std::strcpy(record.buttons[i].label, labels[i]);
    }
    ASSERT_EQ(pi_control_hook(PI_CTL_MSGBOX, 0, &record), 0);
    // The request is gone before the dialog is shown.
    std::memset(text, 'x', sizeof text - 1);
    // Only the characters are overwritten and the final zero is kept, so a pointer still held to
    // the caller's text would show up as a row of x and not run past the array.
    std::memset(title, 'x', sizeof title - 1);
    std::memset(extra, 'x', sizeof extra - 1);
    std::memset(&record, 0, sizeof record);
    pi_sync();
    const std::vector<std::string> shown = lines_of("PI_OP_MSGBOX");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "PI_OP_MSGBOX 5 text=\"Save changes?\" title=\"Editor\" extra=\"help.topic\" 6=\"&Yes\" "
                        "7=\"&No\"");
    const PiMsgDialog *dialog = pi_msgdlg_current();
    // The kind member has two uses. It is 5 for a question until the sync, which is the argument
    // in the log line, and becomes PI_MSGDLG_SHOWN once the dialog is up.
    EXPECT_EQ(dialog->kind, PI_MSGDLG_SHOWN);
    EXPECT_EQ(dialog->style, SM_MB_YESNO | SM_MB_ICONQUESTION);
    EXPECT_EQ(dialog->default_button, 1);
    EXPECT_EQ(dialog->buttons[1].mnemonic_pos, 1);
    // Two buttons were requested, so the third entry is unused and its label is null.
    EXPECT_EQ(dialog->buttons[2].in_use, 0);
    EXPECT_EQ(dialog->buttons[2].label, nullptr);
}

TEST_F(PiMsgDialogs, TheTypeLetterInFrontOfAMessageIsNotShown)
{
    struct Case {
        int letter;
        const char *text;
        const char *shown;
    } cases[] = {
        {'e', "eERROR: Only digits may be typed here.", "ERROR: Only digits may be typed here."},
        {'q', "qSave changes?", "Save changes?"},
        {'x', "xPlain", "Plain"},
        {'e', "", ""},
        {0, "eText", "eText"},              // no letter: the text as it is
        {')', "(Title)Text", "(Title)Text"}, // a title is no letter
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // The first character is dropped only when it repeats the type letter, so "eERROR" loses
        // its e. With an empty text there is nothing to drop.
        PiMessageBoxRecord record = message(c.letter, c.text);
        ASSERT_EQ(pi_control_hook(PI_CTL_MSGBOX, 0, &record), 0);
        EXPECT_STREQ(pi_msgdlg_current()->text, c.shown);
    }
}

TEST_F(PiMsgDialogs, TextsPassThroughDisplayTableOne)
{
    unsigned char table[256];
    // The table leaves every character as it is except a, so the expected texts show exactly where
    // it was applied.
    for (int i = 0; i < 256; i++)
        table[i] = static_cast<unsigned char>(i == 'a' ? 'A' : i);
    const unsigned char *previous = sm_xlate_table(1, table);
    PiMessageBoxRecord record = message('i', "banana");
    record.title = "data";
    ASSERT_EQ(pi_control_hook(PI_CTL_MSGBOX, 0, &record), 0);
    EXPECT_STREQ(pi_msgdlg_current()->text, "bAnAnA");
    EXPECT_STREQ(pi_msgdlg_current()->title, "dAtA");
    // The table is a local array, so the previous one has to be back in place before this function
    // ends.
    sm_xlate_table(1, previous);
}

TEST_F(PiMsgDialogs, ADialogPreparedWhileInputWaitsIsShownOnlyOnceTheQueueIsEmpty)
{
    PiMessageBoxRecord record = message('e', "Disk full");
    ASSERT_EQ(pi_control_hook(PI_CTL_MSGBOX, 0, &record), 0);
    // One waiting key is enough to hold the dialog back: the sync leaves it prepared, and the
    // modal depth stays 0 because nothing is on the screen yet.
    pi_inq_put('x');
    pi_sync();
    EXPECT_TRUE(lines_of("PI_OP_MSGBOX").empty());
    EXPECT_EQ(pi_globals()->caret->modal_box_depth, 0);

    pi_inq_reset();
    pi_sync();
    EXPECT_EQ(lines_of("PI_OP_MSGBOX"), std::vector<std::string>{"PI_OP_MSGBOX 2 text=\"Disk full\" title=\"\""});
    EXPECT_EQ(pi_globals()->caret->modal_box_depth, 1);
    pi_sync(); // shown once
    EXPECT_EQ(lines_of("PI_OP_MSGBOX").size(), 1u);
}

TEST_F(PiMsgDialogs, EndingADialogTellsTheDriverOnlyWhenItWasShown)
{
    struct Case {
        const char *name;
        bool prepare, show;
        std::vector<std::string> ops;
        bool caret_replaced;
    } cases[] = {
        {"shown", true, true, {"PI_OP_MSGBOX", "PI_OP_MSGBOX_END", "PI_OP_EVENTS"}, true},
        {"prepared only", true, false, {"PI_OP_EVENTS"}, true},
        {"none", false, false, {"PI_OP_EVENTS"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pi_record_clear_log();
        PiMessageBoxRecord record = message('i', "Done");
        if (c.prepare) {
            ASSERT_EQ(pi_control_hook(PI_CTL_MSGBOX, 0, &record), 0);
        }
        // Skipping the show is done through the same rule: with a key in the queue the sync leaves
        // the dialog prepared. The queue is emptied again before the end is requested.
        if (!c.show)
            pi_inq_put('x'); // input waits: nothing is shown
        pi_sync();
        pi_inq_reset();
        // Forgets any request made by the sync, so that the check below sees only what ending the
        // dialog asks for.
        caret_replaced();
        EXPECT_EQ(pi_control_hook(PI_CTL_MSGBOX_END, 0, nullptr), 0);
        // The events operation and the new caret placement come in all three cases, even with no
        // dialog; only PI_OP_MSGBOX_END depends on the dialog having been shown.
        EXPECT_EQ(driver_ops(), c.ops);
        EXPECT_EQ(caret_replaced(), c.caret_replaced);
        EXPECT_EQ(pi_msgdlg_current()->kind, 0);
        EXPECT_EQ(pi_globals()->caret->modal_box_depth, 0);
    }
}

TEST_F(PiMsgDialogs, PreparingASecondDialogEndsTheFirst)
{
    PiMessageBoxRecord first = message('i', "first");
    ASSERT_EQ(pi_control_hook(PI_CTL_MSGBOX, 0, &first), 0);
    pi_sync();
    PiMessageBoxRecord second = message('w', "second");
    ASSERT_EQ(pi_control_hook(PI_CTL_MSGBOX, 0, &second), 0);
    // The first dialog was on the screen, so preparing the second one ends it at the driver and
    // brings the depth back to 0. The second still has its warning kind because no sync has shown
    // it yet.
    EXPECT_EQ(lines_of("PI_OP_MSGBOX_END").size(), 1u);
    EXPECT_EQ(pi_globals()->caret->modal_box_depth, 0);
    EXPECT_STREQ(pi_msgdlg_current()->text, "second");
    EXPECT_EQ(pi_msgdlg_current()->kind, PI_MSGDLG_WARNING);
}

TEST_F(PiMsgDialogs, ABellAskedForWithTheMessageRingsJustBeforeTheDialog)
{
    // The bell is only noted here. The sync that shows the dialog rings it first and clears the
    // request, so it does not ring again later.
    sm_bell_request();
    PiMessageBoxRecord record = message('e', "Wrong");
    ASSERT_EQ(pi_control_hook(PI_CTL_MSGBOX, 0, &record), 0);
    pi_sync();
    EXPECT_EQ(driver_ops(), (std::vector<std::string>{"PI_OP_BELL", "PI_OP_MSGBOX"}));
    EXPECT_EQ(sm_bell_pending(), 0);
}

TEST_F(PiMsgDialogs, TheMessageBoxReturnsTheButtonWhoseKeyTheDriverQueued)
{
    struct Case {
        int style;
        int answer;
    } cases[] = {
        {SM_MB_YESNO, SM_IDYES},
        {SM_MB_YESNO, SM_IDNO},
        {SM_MB_YESNOCANCEL, SM_IDCANCEL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        // Keys left from an earlier case could be taken for the answer to this box, so they are
        // dropped before each case and once more after the last.
        sm_keys_forget();
        pi_record_clear_log();
        // Sets the key that the driver will queue as the user's answer. For Yes that is '0' + 6,
        // the character '6', and sm_message_box turns it back into 6 for its caller.
        pi_record_msgbox_answer('0' + c.answer);
        EXPECT_EQ(sm_message_box("Keep the changes?", "Editor", c.style, nullptr), c.answer);
        EXPECT_EQ(lines_of("PI_OP_MSGBOX").size(), 1u);
        EXPECT_EQ(lines_of("PI_OP_MSGBOX_END").size(), 1u);
        EXPECT_EQ(pi_msgdlg_current()->kind, 0);
    }
    sm_keys_forget();
}

} // namespace

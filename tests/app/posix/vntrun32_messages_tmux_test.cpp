// What the sample says where a user could be misled (tmux, 80x24, the sample's clinic): a list
// that takes no typing or saving says why in words, the find window always counts its matches,
// the viewer says what it cannot show or print, the report browser keeps an argument that is
// no value for mending, a refused value is mended a character at a time, a date column refuses
// what is no date, and F9 asks before replacing either of its files.
#include "sample_tmux.h"

#include <string>
#include <vector>

namespace {

const std::string &kMessagesBuild = sample_tmux::kBuild;
const std::vector<std::string> kMessagesReportMenu = {"C-n", "Right", "Right", "Right", "Right", "Right"};

class MessagesTmux : public sample_tmux::SampleTmux {
protected:
    void start_with_clinic(const std::string &status)
    {
        ASSERT_EQ(test_support::run_program(kMessagesBuild + "/tools/qdbload",
                                            {dir.path(), "vnclinic", std::string(VNT_SOURCE_DIR) + "/data/sample/vnclinic.sql"},
                                            {}, dir.file("qdbload.out"), dir.file("qdbload.err")),
                  0)
            << test_support::read_file(dir.file("qdbload.err"));
        start(status, "80", "24", "vnmain", "cd '" + dir.path() + "' && QDBDIR=" + dir.path() + "/");
        ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    }
    std::vector<std::string> report_item(int downs)
    {
        std::vector<std::string> keys = kMessagesReportMenu;
        keys.insert(keys.end(), static_cast<std::size_t>(downs), "Down");
        keys.push_back("Enter");
        return keys;
    }
};

// The patients list after Transaction, Close takes no typing and says so; in view mode F10
// says that the rows are for viewing, in words.
TEST_F(MessagesTmux, ThePatientsListSaysWhyItTakesNoTypingOrSaving)
{
    const std::string status = dir.file("status");
    start_with_clinic(status);
    if (HasFatalFailure())
        return;
    const std::vector<std::string> transaction = {"C-n", "Right", "Right", "Right"};
    std::vector<std::string> close = transaction, view = transaction;
    close.insert(close.end(), {"Down", "Down", "Down", "Down", "Down", "Down", "Enter"});
    view.insert(view.end(), {"Down", "Down", "Enter"});
    play({
        {{"F7"}, 2, "Patients: 30."},
        {close, 2, "Closed: Transaction, Select fetches the rows again."},
        {{"Tab", "-l", "Jones"}, 23, "This field cannot be changed now."},
        {view, 2, "Patients: 30."},
        {{"F10"}, 23, "Viewing only: Transaction, Select fetches the rows for changing."},
    });
    EXPECT_EQ(pane().find("VIEW_MODE"), std::string::npos) << pane();
    EXPECT_EQ(pane().find("is full"), std::string::npos) << pane();
    play({{{"Escape"}, -1, "Name:       Smith"}});
    ASSERT_TRUE(leave(status)) << pane();
}

TEST_F(MessagesTmux, TheFindWindowCountsEveryLookUp)
{
    const std::string status = dir.file("status");
    start_with_clinic(status);
    if (HasFatalFailure())
        return;
    play({
        {{"F2"}, -1, "Find patient"},
        {{"-l", "Ad", "Tab"}, 23, "1 patient found."},
        {{"BTab", "-l", "B", "Tab"}, 23, "2 patients found."},
        {{"Escape"}, -1, "Name:       Smith"},
    });
    ASSERT_TRUE(leave(status)) << pane();
}

// The empty viewer's F8 leaves its page field empty and Print says there is nothing to print; a
// page typed past the end shows the last and says why.
TEST_F(MessagesTmux, TheViewerSaysWhatItCannotShowOrPrint)
{
    const std::string status = dir.file("status");
    start_with_clinic(status);
    if (HasFatalFailure())
        return;
    play({
        {report_item(2), 23, "Empty File"},
        {{"F8"}, 23, "Empty File"},
    });
    EXPECT_EQ(pane().find("9999"), std::string::npos) << pane();
    play({
        {{"F2"}, 23, "Nothing to print: the viewer shows no report"},
        {{"Escape"}, -1, "Name:       Smith"},
        {report_item(0), 23, "Page 1 of 2"},
        {{"-l", "3", "Enter"}, 23, "Page 2 of 2  There is no page 3: the last is shown."},
        {{"Escape"}, -1, "Name:       Smith"},
    });
    ASSERT_TRUE(leave(status)) << pane();
}

// An argument that is no value stops the run with the report writer's message and brings the
// browser back with what was typed; a report file typed after Ctrl-T replaces the one shown.
TEST_F(MessagesTmux, TheReportBrowserKeepsAnArgumentThatIsNoValue)
{
    const std::string status = dir.file("status");
    start_with_clinic(status);
    if (HasFatalFailure())
        return;
    play({
        {report_item(1), -1, "Report file:"},
        {{"-l", "vnpatlist", "Tab", "Tab", "-l", "abc", "F10"}, -1, "Error occurred in report parameter evaluation."},
        {{"Enter"}, 23, "An argument is no value: text goes in double quotes"},
        {{}, -1, "Arguments:   abc"},
        {{}, -1, "Report file: vnpatlist"},
        {{"C-t", "-l", "nosuchfile", "Tab"}, 23, "Screen not found. (nosuchfile)"},
        {{"Escape"}, -1, "Name:       Smith"},
    });
    ASSERT_TRUE(leave(status)) << pane();
}

// A weight out of range shows selected: Backspace takes its last digit, a new value replaces it.
// The visits' date takes digits and dashes only, saying so. F9 asks before it replaces either
// of its files.
TEST_F(MessagesTmux, FieldsMendARefusedValueAndF9AsksBeforeReplacing)
{
    const std::string status = dir.file("status");
    start_with_clinic(status);
    if (HasFatalFailure())
        return;
    play({
        {{"Tab", "Tab", "Tab", "Tab", "Tab", "Tab"}, 23, "Weight in kg"},
        {{"-l", "999"}, 23, "Value out of range."},
        {{"BSpace"}, 10, "Weight: 99  kg"},
        {{"BSpace", "-l", "0"}, 10, "Weight: 90  kg"},
        {{"F3"}, -1, "Visit type:"},
        {{"Tab", "Tab", "Tab", "-l", "%"}, 23, "The character does not fit the field's pattern."},
        {{"-l", "x"}, 23, "The character does not fit the field's pattern."},
        {{}, 15, "2024-01-10"},
        {{"Escape"}, -1, "Name:       Smith"},
        {{"F9"}, 23, "patients.txt and patients.html"},
    });
    // patients.html alone there: F9 asks first, and No keeps it as it is.
    std::remove(dir.file("patients.txt").c_str());
    test_support::write_file(dir.file("patients.html"), "kept");
    play({
        {{"F9"}, -1, "Replace patients.txt and patients.html"},
        {{"n"}, -1, "Name:       Smith"},
    });
    EXPECT_EQ(test_support::read_file(dir.file("patients.html")), "kept");
    ASSERT_TRUE(leave(status)) << pane();
}

} // namespace

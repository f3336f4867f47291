// Letters beyond ASCII leaving the sample in a UTF-8 terminal (tmux, 80x24): a shell command, a
// file name typed in the viewer and the report files of F9 reach the system as UTF-8, as the user
// typed them, though the runtime keeps its text in Windows-1252 inside.
#include "sample_tmux.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace {

const std::string &kSystemTextBuild = sample_tmux::kBuild;

class SystemTextTmux : public sample_tmux::SampleTmux {
protected:
    // The sample's clinic with one patient more, whose name has an umlaut (the SQL text in the
    // runtime's character set), the sample started in the test's folder.
    void start_with_clinic(const std::string &status)
    {
        const std::string sql = dir.file("clinic.sql");
        {
            std::ofstream out(sql, std::ios::binary);
            out << test_support::read_file(std::string(VNT_SOURCE_DIR) + "/data/sample/vnclinic.sql");
            out << "INSERT INTO patient VALUES (1099, 'M\xfcller', 'J\xf6rg', '1970-01-01', '0631999999', 'yes');\n";
        }
        ASSERT_EQ(test_support::run_program(kSystemTextBuild + "/tools/qdbload", {dir.path(), "vnclinic", sql}, {},
                                            dir.file("qdbload.out"), dir.file("qdbload.err")),
                  0)
            << test_support::read_file(dir.file("qdbload.err"));
        start(status, "80", "24", "vnmain", "cd '" + dir.path() + "' && QDBDIR=" + dir.path() + "/");
        ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    }
};

TEST_F(SystemTextTmux, AShellCommandGetsTheLettersAsTyped)
{
    const std::string status = dir.file("status");
    start(status, "80", "24", "vnmain", "cd '" + dir.path() + "' &&");
    ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    play({
        {{"F4"}, -1, "Command:"},
        {{"-l", "printf %s h\u00e9llo > typed.txt"}, -1, "h\u00e9llo > typed.txt"},
        {{"Enter"}, -1, "Press any key"},
        {{"Space"}, -1, "Name:       Smith"},
    });
    EXPECT_EQ(test_support::read_file(dir.file("typed.txt")), "h\u00e9llo");
    ASSERT_TRUE(leave(status)) << pane();
}

// F9's text file is UTF-8 and its page for a browser names the letter by its number; the viewer
// saves under the name typed, in UTF-8.
TEST_F(SystemTextTmux, ReportFilesAndTheirNamesAreWrittenInTheLocalesSet)
{
    const std::string status = dir.file("status");
    start_with_clinic(status);
    if (HasFatalFailure())
        return;
    play({{{"F9"}, 23, "patients.txt and patients.html"}});
    const std::string text = test_support::read_file(dir.file("patients.txt"));
    EXPECT_NE(text.find("1099  M\u00fcller              J\u00f6rg"), std::string::npos) << text;
    const std::string html = test_support::read_file(dir.file("patients.html"));
    EXPECT_NE(html.find("M&#252;ller"), std::string::npos);
    EXPECT_EQ(html.find("M\xfcller"), std::string::npos);
    play({
        {{"C-n", "Right", "Right", "Right", "Right", "Right", "Enter"}, -1, "1001  Adams"},
        {{"F3"}, -1, "File name: *.rwm"},
    });
    send({"C-k", "-l", "r\u00e9sum\u00e9", "Enter"});
    EXPECT_TRUE(wait_for_line(23, "File saved: r\u00e9sum\u00e9.rwm")) << pane();
    EXPECT_TRUE(std::filesystem::exists(dir.file("r\u00e9sum\u00e9.rwm")));
    // The file box lists it under the name typed.
    play({
        {{"C-n", "Right", "Enter"}, -1, "Open Report Output File"},
        {{}, -1, "r\u00e9sum\u00e9.rwm"},
        {{"Escape"}, -1, "1001  Adams"},
        {{"Escape"}, -1, "Name:       Smith"},
    });
    ASSERT_TRUE(leave(status)) << pane();
}

} // namespace

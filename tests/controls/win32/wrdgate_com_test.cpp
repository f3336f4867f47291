// The word-processor control's operations over automation, against the stand-in word processor
// registered as "Word.Application" in the prefix the wordproc fixture makes: the letter of the
// sample database filled through Wine's odbc32, the calls as the server receives them (its
// journal file), the shown window with the filled text, the container's handle handed to the
// macro, and the server's errors reaching the caller; the ADO road over the stand-in ADO
// registered in the same prefix (its journal file), through the driver manager to the same
// database. Outside that prefix the suites skip.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <thread>

#include "controls/wrdgate/win32/wp_com_dispatch.h"
#include "controls/wrdgate/win32/wrd_services_win32.h"
#include "tests/controls/wrdgate_support.h"

namespace controls_test {
namespace {

class WrdgateCom : public testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("VNT_WORDPROC_SERVER"))
            GTEST_SKIP() << "the stand-in word processor is registered only in the wordproc fixture's prefix";
        CoInitialize(nullptr);
        journal_ = (std::filesystem::temp_directory_path() / ("vnt-wordproc-" + std::to_string(GetCurrentProcessId()) +
                                                              "-" + testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt"))
                       .string();
        std::filesystem::remove(journal_);
        SetEnvironmentVariableA("VNT_WORDPROC_JOURNAL", journal_.c_str());
        SetEnvironmentVariableA("VNT_WORDPROC_FAIL", nullptr);
    }
    void TearDown() override
    {
        if (!journal_.empty())
            std::filesystem::remove(journal_);
        SetEnvironmentVariableA("VNT_WORDPROC_JOURNAL", nullptr);
        SetEnvironmentVariableA("VNT_WORDPROC_FAIL", nullptr);
    }
    std::vector<std::string> journal() const { return journal_file_lines(journal_); }
    bool has(const std::string &line) const
    {
        const auto lines = journal();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    std::string last(const std::string &prefix) const { return last_line_with(journal(), prefix); }

    std::string journal_;
    WpComFactory factory_;
    RecordingWrdServices services_;
};

std::string window_text(HWND window)
{
    char text[1024] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

TEST_F(WrdgateCom, ALetterOfTheSampleDatabaseIsFilledShownAndKeptRunning)
{
    WrdHarness files;
    const std::string templ = files.write_template("letter.dot", letter_template());
    WrdgateControlData control(services_, factory_);
    control.SqlInit(0, "SELECT chart_number, last_name_first_name FROM kvn_patient WHERE chart_number = 1016");
    control.SelectInit(0, "chart_number, name");
    // The container's window, as the client site reports it.
    HWND container = CreateWindowA("STATIC", "container", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    control.wrd_on_set_client_site(true, reinterpret_cast<std::uintptr_t>(container));
    EXPECT_EQ(control.MakeNewDocODBC(templ, "C:\\docs\\new.doc", kDocDsn, "", "", ""), 0);
    EXPECT_TRUE(services_.boxes.empty());

    EXPECT_EQ(last("text main: "), "text main: Dear O'Brien, Paul,\\nchart 1016, born [birth_date].\\n[title] [Title]");
    EXPECT_EQ(last("text header: "), "text header: Patient: O'Brien, Paul");
    EXPECT_TRUE(has("call Find#8 444 method (ref BSTR:[chart_number], ref I2:0, ref I2:0, ref I2:0, ref I2:0, ref I2:0, "
                    "ref I2:1, ref I4:1, ref I2:0, ref BSTR:1016, ref I4:2, ref I2:0, ref I2:0, ref I2:0, ref I2:0)"));
    EXPECT_TRUE(has("call Documents#2 14 method (ref BSTR:" + templ + ", ref I2:0, ref ERROR:0x80020004, ref I2:1)"));
    EXPECT_TRUE(has("call Selection#7 504 method (ref I4:6, ref ERROR:0x80020004)"));
    const std::string run = last("call Application#1 445 method ");
    const std::string handle = "ref I4:" + std::to_string(static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(container)));
    EXPECT_EQ(run.rfind("call Application#1 445 method (BSTR:SetParameters, ref BSTR:Provider=MSDASQL.1;", 0), 0u) << run;
    EXPECT_NE(run.find(", ref BSTR:C:\\docs\\new.doc, " + handle + ", ref ERROR:0x80020004"), std::string::npos) << run;
    EXPECT_TRUE(has("call Application#1 23 put (BOOL:-1)"));
    EXPECT_EQ(last("live"), "live Application#1");

    // The word processor's window, with the filled text.
    HWND frame = FindWindowA(nullptr, "Vellumcast Writer - letter.dot");
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(IsWindowVisible(frame));
    EXPECT_NE(window_text(GetWindow(frame, GW_CHILD)).find("Dear O'Brien, Paul,\r\nchart 1016"), std::string::npos);
    DestroyWindow(container);
}

TEST_F(WrdgateCom, TheServersErrorsReachTheCallerWithTheirText)
{
    WrdHarness files;
    WrdgateControlData control(services_, factory_);
    control.SqlInit(0, "SELECT 1");
    control.SelectInit(0, "x");
    const std::string templ = files.write_template("other.dot", letter_template(false, "=macro Other"));
    try {
        control.MakeNewDocODBC(templ, "", kDocDsn, "", "", "");
        ADD_FAILURE() << "no error";
    } catch (const WpFault &fault) {
        EXPECT_STREQ(fault.what(), "Unable to run the specified macro");
    }
    EXPECT_FALSE(has("call Application#1 23 put (BOOL:-1)"));
    EXPECT_FALSE(has("call Application#1 1105 method (ref ERROR:0x80020004, ref ERROR:0x80020004, ref ERROR:0x80020004)"));
    EXPECT_EQ(FindWindowA(nullptr, "Vellumcast Writer - other.dot"), nullptr);
    EXPECT_EQ(last("live"), "live");

    SetEnvironmentVariableA("VNT_WORDPROC_FAIL", "create");
    EXPECT_EQ(control.MakeNewDocODBC(templ, "", kDocDsn, "", "", ""), 0);
    EXPECT_EQ(services_.boxes, std::vector<std::string>{"Couldn't start Word and get Application object."});
}

// The control's services with ADO for real (the stand-in ADO registered under ADO's class ids
// in the fixture's prefix) and its message boxes recorded.
struct AdoServices : WrdServicesWin32 {
    AdoServices() : WrdServicesWin32(GetModuleHandleA(nullptr)) {}
    void message_box(const std::string &text) override { boxes.push_back(text); }
    std::vector<std::string> boxes;
};

class WrdgateComAdo : public WrdgateCom {
protected:
    void SetUp() override
    {
        WrdgateCom::SetUp();
        if (IsSkipped())
            return;
        ado_journal_ = journal_ + ".ado";
        std::filesystem::remove(ado_journal_);
        SetEnvironmentVariableA("VNT_ADO_JOURNAL", ado_journal_.c_str());
        control_.SetDebugMode(true);
        control_.on_debug_line = [this](const std::string &line) { lines_.push_back(line); };
    }
    void TearDown() override
    {
        SetEnvironmentVariableA("VNT_ADO_JOURNAL", nullptr);
        if (!ado_journal_.empty())
            std::filesystem::remove(ado_journal_);
        WrdgateCom::TearDown();
    }
    long make(const std::string &templ, const std::string &dsn = kDocDsn, const std::string &password = "")
    {
        try {
            return control_.MakeNewDoc(templ, "C:\\docs\\new.doc", dsn, "UPDATE kvn_patient SET x = 1", "", password);
        } catch (const WpFault &fault) {
            ADD_FAILURE() << fault.what();
            return -1;
        }
    }
    std::vector<std::string> ado_journal() const { return journal_file_lines(ado_journal_); }
    // The debug line that begins with a prefix, what follows the prefix ("<none>" when none does).
    std::string after(const std::string &prefix) const
    {
        for (const std::string &line : lines_)
            if (line.rfind(prefix, 0) == 0)
                return line.substr(prefix.size());
        return "<none>";
    }

    std::string ado_journal_;
    AdoServices ado_;
    WrdgateControlData control_{ado_, factory_};
    std::vector<std::string> lines_;
};

// A letter filled over ADO: each statement slot's first row into the placeholders of every
// story (a gap skipped), each recordset closed, the connection closed at the end; the macro gets
// the whole ADO string, the debug lines never the password.
TEST_F(WrdgateComAdo, ALetterIsFilledFromTheStatementsThroughAdo)
{
    WrdHarness files;
    const std::string templ = files.write_template("ado.dot", letter_template());
    control_.SqlInit(0, "SELECT chart_number, last_name_first_name AS name FROM kvn_patient WHERE chart_number = 1016");
    control_.SqlInit(2, "SELECT 'Dr.' AS title");
    EXPECT_EQ(make(templ, kDocDsn, "secret"), 0);
    EXPECT_TRUE(ado_.boxes.empty());

    EXPECT_EQ(last("text main: "), "text main: Dear O'Brien, Paul,\\nchart 1016, born [birth_date].\\nDr. Dr.");
    EXPECT_EQ(last("text header: "), "text header: Patient: O'Brien, Paul");
    EXPECT_EQ(ado_journal(), (std::vector<std::string>{
                                 "connect DSN=vndocs;",
                                 "execute SELECT chart_number, last_name_first_name AS name FROM kvn_patient WHERE "
                                 "chart_number = 1016",
                                 "close recordset",
                                 "execute SELECT 'Dr.' AS title",
                                 "close recordset",
                                 "close connection",
                             }));
    const std::string run = last("call Application#1 445 method ");
    EXPECT_NE(run.find("ref BSTR:Provider=MSDASQL.1;Persist Security Info=False;Data Source=vndocs;User ID=;"
                       "Password=secret, ref BSTR:UPDATE kvn_patient SET x = 1, ref BSTR:C:\\docs\\new.doc"),
              std::string::npos)
        << run;
    EXPECT_TRUE(has("call Application#1 23 put (BOOL:-1)"));
    EXPECT_EQ(lines_.front(), "Connect database: Provider=MSDASQL.1;Persist Security Info=False;Data Source=vndocs;"
                              "User ID=;Password=");
    EXPECT_EQ(lines_.back(), "Set visible");
    for (const std::string &line : lines_)
        EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    if (HWND shown = FindWindowA(nullptr, "Vellumcast Writer - ado.dot"))
        DestroyWindow(shown);
}

// A statement whose result is empty replaces nothing; the recordset is closed all the same and
// the document is shown.
TEST_F(WrdgateComAdo, AnEmptyResultReplacesNothing)
{
    WrdHarness files;
    const std::string templ = files.write_template("empty.dot", letter_template(false));
    control_.SqlInit(0, "SELECT last_name_first_name AS name FROM kvn_patient WHERE chart_number = -1");
    EXPECT_EQ(make(templ), 0);
    EXPECT_TRUE(ado_.boxes.empty());
    EXPECT_EQ(last("text main: "), "text main: Dear [NAME],\\nchart [chart_number], born [birth_date].\\n[title] [Title]");
    const std::vector<std::string> ado = ado_journal();
    ASSERT_GE(ado.size(), 3u);
    EXPECT_EQ(ado[2], "close recordset");
    EXPECT_EQ(lines_.back(), "Set visible");
    if (HWND shown = FindWindowA(nullptr, "Vellumcast Writer - empty.dot"))
        DestroyWindow(shown);
}

// The errors of the ADO road, each with the driver's or ADO's own description: a connection
// that cannot be made ends the call before the word processor starts; a statement that fails and
// a NULL value (which converts to no text) tell the word processor to quit. Each shows its box
// and the call answers 0.
TEST_F(WrdgateComAdo, AdoErrorsEndTheCallWithTheirDescription)
{
    WrdHarness files;
    const std::string templ = files.write_template("errors.dot", letter_template(false));
    const struct Case {
        const char *name;
        const char *dsn;
        const char *statement;
        const char *line;      // the debug line's beginning
        bool word_started;
    } cases[] = {
        {"no such data source", "nosuchdsn", "SELECT 1 AS title", "Failed to connect database", false},
        {"a statement that fails", kDocDsn, "SELECT nothing FROM nowhere", "Quit by exception", true},
        {"a NULL value", kDocDsn, "SELECT NULL AS title", "Quit by exception", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(journal_);
        std::filesystem::remove(ado_journal_);
        lines_.clear();
        ado_.boxes.clear();
        WrdgateControlData control(ado_, factory_);
        control.SetDebugMode(true);
        control.on_debug_line = [this](const std::string &line) { lines_.push_back(line); };
        control.SqlInit(0, c.statement);
        long result = -1;
        try {
            result = control.MakeNewDoc(templ, "C:\\d.doc", c.dsn, "", "", "");
        } catch (const WpFault &fault) {
            ADD_FAILURE() << fault.what();
        }
        EXPECT_EQ(result, 0);
        const std::string description = after(c.line);
        EXPECT_NE(description, "<none>") << testing::PrintToString(lines_);
        EXPECT_FALSE(description.empty());
        EXPECT_EQ(ado_.boxes, std::vector<std::string>{description});
        EXPECT_EQ(lines_.back().rfind(c.line, 0), 0u) << lines_.back();
        EXPECT_EQ(journal().empty(), !c.word_started);
        if (c.word_started) {
            EXPECT_TRUE(has("call Application#1 1105 method (ref ERROR:0x80020004, ref ERROR:0x80020004, "
                            "ref ERROR:0x80020004)"));
        }
        EXPECT_FALSE(has("call Application#1 23 put (BOOL:-1)")) << "never shown";
        EXPECT_EQ(FindWindowA(nullptr, "Vellumcast Writer - errors.dot"), nullptr);
    }
}

} // namespace
} // namespace controls_test

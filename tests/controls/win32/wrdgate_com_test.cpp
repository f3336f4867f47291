// The word-processor control's operations over automation, against the stand-in word processor
// registered as "Word.Application" in the prefix the wordproc fixture makes: the letter of the
// sample database filled through Wine's odbc32, the calls as the server receives them (its
// journal file), the shown window with the filled text, the container's handle handed to the
// macro, and the server's errors reaching the caller. Outside that prefix the suite skips.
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

// The ADO road with Wine's own ADO: what it does is recorded, not pinned. Without an ODBC
// "Default" data source Wine's provider cannot connect: the failure's line and box, result 0,
// no word processor. Should it connect, the run reaches the macro with the whole ADO string.
TEST_F(WrdgateCom, TheAdoRoadGoesAsFarAsThisAdoDoes)
{
    WrdHarness files;
    WrdServicesWin32 services(GetModuleHandleA(nullptr));
    WrdgateControlData control(services, factory_);
    std::vector<std::string> lines;
    control.SetDebugMode(true);
    control.on_debug_line = [&](const std::string &line) { lines.push_back(line); };
    control.SqlInit(0, "SELECT last_name_first_name AS name FROM kvn_patient WHERE chart_number = 1016");
    std::string box;
    std::thread watcher([&] {
        for (int i = 0; i < 600 && box.empty(); i++) {
            HWND found = FindWindowA("#32770", kWrdCaption);
            if (found) {
                char text[512] = "";
                GetDlgItemTextA(found, 0xFFFF, text, sizeof text);
                box = std::string("shown:") + text;
                PostMessageA(found, WM_COMMAND, IDOK, 0);
            }
            Sleep(25);
        }
    });
    const std::string templ = files.write_template("ado.dot", letter_template());
    long result = -1;
    try {
        result = control.MakeNewDoc(templ, "C:\\d.doc", kDocDsn, "", "", "secret");
    } catch (const WpFault &fault) {
        ADD_FAILURE() << fault.what();
    }
    if (box.empty())
        box = "none";
    watcher.join();
    EXPECT_EQ(result, 0);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Connect database: Provider=MSDASQL.1;Persist Security Info=False;Data Source=vndocs;User ID=;Password=");
    for (const std::string &line : lines)
        EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    if (lines.size() == 2 && lines[1].rfind("Failed to connect database", 0) == 0) {
        EXPECT_EQ(box, "shown:" + lines[1].substr(std::strlen("Failed to connect database")));
        EXPECT_TRUE(journal().empty());
    } else {
        EXPECT_EQ(lines.back(), "Set visible") << lines.back();
        EXPECT_NE(last("call Application#1 445 method ").find("Password=secret"), std::string::npos);
    }
    std::printf("ADO under this Wine: %s; box %s\n", lines.back().c_str(), box.c_str());
}

} // namespace
} // namespace controls_test

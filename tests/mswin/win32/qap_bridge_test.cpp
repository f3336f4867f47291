// The bridge to the GUI-testing tool with agent libraries of our own: every class function
// registered in order when the agent has all eleven entry points and starts, none when one is
// missing or it refuses, answers through the agent's Return entry points, and the functions that
// take the tool's integers kept to the addressed window's object.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mswin/core/driver/wc_globals.h"
#include "mswin/win32/mw_qap_win32.h"
#include "vnt/sm_setup.h"

namespace {

struct Agent {
    HMODULE module = nullptr;
    int (*count)() = nullptr;
    const char *(*registration)(int) = nullptr;
    const char *(*routed)() = nullptr;
    int (*terminated)() = nullptr;
    void (*reset)() = nullptr;
    const char *(*call)(const char *, const char *, QapCall *) = nullptr;

    explicit Agent(const char *name)
    {
        module = GetModuleHandleA(name);
        if (!module)
            return;
        count = reinterpret_cast<int (*)()>(reinterpret_cast<void *>(GetProcAddress(module, "AgentRegistrationCount")));
        registration = reinterpret_cast<const char *(*)(int)>(reinterpret_cast<void *>(GetProcAddress(module, "AgentRegistration")));
        routed = reinterpret_cast<const char *(*)()>(reinterpret_cast<void *>(GetProcAddress(module, "AgentRouted")));
        terminated = reinterpret_cast<int (*)()>(reinterpret_cast<void *>(GetProcAddress(module, "AgentTerminated")));
        reset = reinterpret_cast<void (*)()>(reinterpret_cast<void *>(GetProcAddress(module, "AgentReset")));
        call = reinterpret_cast<const char *(*)(const char *, const char *, QapCall *)>(
            reinterpret_cast<void *>(GetProcAddress(module, "AgentCall")));
    }
};

class QapBridge : public ::testing::Test {
protected:
    void TearDown() override
    {
        mw_qap_terminate();
        mw_qap_set_library(nullptr);
        mw_qap_set_windows(nullptr);
    }
};

TEST_F(QapBridge, RegistersEveryClassFunctionInOrder)
{
    mw_qap_set_library("vnttest_assist_full.dll");
    mw_qap_init();
    Agent agent("vnttest_assist_full.dll");
    ASSERT_NE(agent.module, nullptr);
    ASSERT_EQ(agent.count(), 28 * 3 + 24);
    EXPECT_STREQ(agent.routed(), "Control;ChildWin;MainWin;");
    EXPECT_STREQ(agent.registration(0), "Control get_sm_base 19 0");
    EXPECT_STREQ(agent.registration(2), "Control pr_err_msg 17 1 273");
    EXPECT_STREQ(agent.registration(13), "Control prop_set_str 17 2 273 275");
    EXPECT_STREQ(agent.registration(26), "Control pr_set_x_m_dbl 17 5 273 273 273 273 274");
    EXPECT_STREQ(agent.registration(27), "Control pr_set_x_m_dbl 17 5 273 273 273 273 274");
    EXPECT_STREQ(agent.registration(28), "ChildWin get_sm_base 19 0");
    EXPECT_STREQ(agent.registration(56), "MainWin get_sm_base 19 0");
    EXPECT_STREQ(agent.registration(84), "CustomWin get_cell_text 19 2 273 273");
    EXPECT_STREQ(agent.registration(85), "CustomWin get_row_text 147 1 273");
    EXPECT_STREQ(agent.registration(107), "CustomWin prop_col_set_dbl 17 3 273 273 274");

    // Answers through the Return entry points.
    QapCall call{nullptr, 0, 0, nullptr};
    const char *base = sm_smbase();
    EXPECT_EQ(std::string(agent.call("Control", "get_sm_base", &call)), std::string("1 s:") + (base ? base : ""));
    EXPECT_STREQ(agent.call("MainWin", "is_cell_empty", &call), "<not registered>");
    // A grid the window does not show: no columns, no current column, empty texts.
    EXPECT_STREQ(agent.call("CustomWin", "get_column_count", &call), "1 i:0");
    EXPECT_STREQ(agent.call("CustomWin", "get_current_column", &call), "1 i:0");
    EXPECT_STREQ(agent.call("CustomWin", "get_row_text", &call), "1 l:[]");
    QapArg cell[2] = {};
    cell[0].value.integer = 0;
    cell[1].value.integer = 1;
    QapCall cell_call{nullptr, 0, 0, cell};
    EXPECT_STREQ(agent.call("CustomWin", "get_cell_text", &cell_call), "1 s:");
    EXPECT_STREQ(agent.call("CustomWin", "set_cell_text", &cell_call), "1 i:1");

    mw_qap_terminate();
    EXPECT_EQ(agent.terminated(), 1);
}

TEST_F(QapBridge, ToolIntegersCannotNameAnotherObject)
{
    mw_qap_set_library("vnttest_assist_full.dll");
    mw_qap_init();
    Agent agent("vnttest_assist_full.dll");
    ASSERT_NE(agent.module, nullptr);
    // The window has no object behind it: the tool's first integer names the application, which
    // the call must not reach.
    QapArg args[5] = {};
    args[0].value.integer = 2147483647; // the application's id
    args[1].value.integer = 0;
    args[2].value.integer = 1;
    args[3].value.integer = 0;
    args[4].value.integer = 5;
    QapCall call{nullptr, 0, 0, args};
    const std::string got = agent.call("Control", "pr_set_x_m_int", &call);
    EXPECT_EQ(got.substr(0, 4), "1 i:");
    EXPECT_NE(got, "1 i:0") << "answered as if the application's property had been set";
}

TEST_F(QapBridge, IncompleteOrRefusingAgentGetsNothing)
{
    for (const char *name : {"vnttest_assist_missing.dll", "vnttest_assist_refuses.dll"}) {
        SCOPED_TRACE(name);
        mw_qap_set_library(name);
        mw_qap_init();
        Agent agent(name);
        ASSERT_NE(agent.module, nullptr);
        EXPECT_EQ(agent.count(), 0);
        EXPECT_STREQ(agent.routed(), "");
    }
    // No library at all: nothing happens.
    mw_qap_set_library("no_such_agent.dll");
    mw_qap_init();
    mw_qap_terminate();
}

} // namespace

// The grid functions on a real grid window: the test library's grid (tgrid, columns Code, Drug,
// Dose) shown by the grid control, the agent calling them with that window.
#include "tests/manager/display_support.h"

#include "mswin/win32/wc_grid_win32.h"
#include "vnt/sm_libs.h"
#include "vnt/sm_motion.h"
#include "vnt/sm_library.h"

namespace {

LRESULT CALLBACK grid_parent_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return DefWindowProcA(window, message, wparam, lparam);
}

struct QapGrid : display_test::DisplayFixture {
    HWND parent = nullptr, grid = nullptr;
    void SetUp() override
    {
        DisplayFixture::SetUp();
        sm_display_set_size(24, 80);
        sm_display_image_reset();
        kw_lib_install();
        const int library = sm_l_open(VNT_TEST_BINARY_DIR "/data/screens/vnttest.lib");
        ASSERT_GT(library, 0);
        ASSERT_EQ(sm_l_form(library, "tgrid"), 0);
        SmArea *area = nullptr;
        for (SmArea *a = sm_cur_screen->areas; a; a = a->next)
            if (a->flags & AREA_GRID)
                area = a;
        ASSERT_NE(area, nullptr);
        WNDCLASSA wc{};
        wc.lpfnWndProc = grid_parent_proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "qapgridtestparent";
        RegisterClassA(&wc);
        parent = CreateWindowExA(0, "qapgridtestparent", "grid", WS_OVERLAPPEDWINDOW, 0, 0, 640, 400, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(parent, nullptr);
        ASSERT_EQ(wc_grid_create(parent, area, 12, 20, 400, 200, &grid), 0);
        wc_grid_column_setup(grid);
        mw_qap_set_library("vnttest_assist_full.dll");
        mw_qap_init();
    }
    void TearDown() override
    {
        mw_qap_terminate();
        mw_qap_set_library(nullptr);
        if (parent)
            DestroyWindow(parent);
        DisplayFixture::TearDown();
        sm_l_close_all();
    }
    std::string call(const char *name, std::vector<QapArg> args = {})
    {
        Agent agent("vnttest_assist_full.dll");
        QapCall record{grid, 0, 0, args.empty() ? nullptr : args.data()};
        return agent.call("CustomWin", name, &record);
    }
    static QapArg integer(int value)
    {
        QapArg arg{};
        arg.value.integer = value;
        return arg;
    }
    static QapArg text(const char *value)
    {
        QapArg arg{};
        arg.value.text = value;
        return arg;
    }
};

TEST_F(QapGrid, CellsRowsAndColumnsOfTheGridBehindTheWindow)
{
    // Texts as the grid shows them: cells padded to their field's length, titles centred.
    EXPECT_EQ(call("get_column_count"), "1 i:3");
    EXPECT_EQ(call("get_cell_text", {integer(0), integer(1)}), "1 s: Code "); // row 0: the title
    EXPECT_EQ(call("get_column_name", {integer(2)}), "1 s:    Drug    ");
    EXPECT_EQ(call("get_cell_text", {integer(2), integer(2)}), "1 s:codeine     ");
    EXPECT_EQ(call("get_cell_text", {integer(2), integer(9)}), "1 s:"); // no such column
    EXPECT_EQ(call("get_row_text", {integer(3)}), "1 l:[C3    |digoxin     |250ug   |]");
    EXPECT_EQ(call("set_cell_text", {integer(1), integer(3), text("75mg")}), "1 i:0");
    EXPECT_EQ(call("get_cell_text", {integer(1), integer(3)}), "1 s:75mg    ");
    EXPECT_EQ(call("set_cell_text", {integer(1), integer(9), text("x")}), "1 i:1");
}

TEST_F(QapGrid, CurrentColumnOnlyOfTheAddressedGrid)
{
    ASSERT_EQ(sm_gofield(4), 0); // the Drug column
    EXPECT_EQ(call("get_current_column"), "1 i:1");
    // A window that shows no grid: no column is current there, none counted.
    Agent agent("vnttest_assist_full.dll");
    QapCall none{parent, 0, 0, nullptr};
    EXPECT_STREQ(agent.call("CustomWin", "get_current_column", &none), "1 i:0");
    EXPECT_STREQ(agent.call("CustomWin", "get_column_count", &none), "1 i:0");
}

} // namespace

// Picture editing in Paint, the control's side: the command line (a path that would split into
// further arguments refused), the hook library beside a module named wrdgate only, and the steps
// of EditPicture over a scripted platform: what is called in which order, with libraries that
// lack an export, and with a Paint that ends before it shows a window with a menu bar. The real
// Paint stand-in and hook library run in tests/controls/win32/wrdgate_paint_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/wrdgate/wrd_picture.h"

namespace {

TEST(WrdgatePicture, PaintGetsThePathAsOneQuotedArgumentAndAQuoteInItStartsNothing)
{
    const struct {
        std::string path;
        const char *command; // null: refused
    } cases[] = {
        {"C:\\pics\\my pic.bmp", "mspaint.exe \"C:\\pics\\my pic.bmp\""},
        {"", "mspaint.exe \"\""},
        {"C:\\pics\\a\" /pt \"printer", nullptr},
        {std::string("C:\\a.bmp\0\" x", 12), nullptr},
    };
    for (const auto &c : cases) {
        const auto command = wrd_paint_command_line(c.path);
        if (c.command)
            EXPECT_EQ(command.value_or("<refused>"), c.command) << c.path;
        else
            EXPECT_FALSE(command) << c.path;
    }
}

TEST(WrdgatePicture, TheHookLibraryIsFoundBesideAModuleNamedWrdgateOnly)
{
    for (const auto &[module, library] :
         {std::pair{"C:\\App\\WRDGATE.OCX", "c:\\app\\pichook.dll"}, {"c:\\app\\wrdgate.ocx", "c:\\app\\pichook.dll"},
          {"C:\\App\\wrdgate2.ocx", "c:\\app\\wrdgate2.hlp"}, {"C:\\App\\mywrdgate.ocx", "c:\\app\\mypichook.dll"},
          {"C:\\wrdgate.hlp\\wrdgate.ocx", "c:\\pichook.dll\\pichook.dll"}})
        EXPECT_EQ(wrd_hook_library_path(module), library) << module;
    EXPECT_TRUE(wrd_is_paint_title("my pic.bmp - Paint"));
    EXPECT_FALSE(wrd_is_paint_title("untitled - paint"));
}

// A Paint and a hook library as the test scripts them; the calls that change something are
// recorded in order, the polls counted.
class ScriptedPaint : public WrdPaintPlatform {
public:
    bool starts = true;
    int window_at_poll = 0;    // the window shows after this many polls; -1 never
    int menu_at_poll = 0;      // its menu bar after this many; -1 never
    int ends_at_poll = -1;     // Paint ends at this poll; -1 only when waited for
    bool loads = true;
    std::vector<std::string> exports{WRD_PICHOOK_HOOK, WRD_PICHOOK_SET_PARAMS, WRD_PICHOOK_EXIT_VALUE};
    std::uint64_t hook = 99;
    std::int32_t answer = 7;

    std::vector<std::string> calls;
    int polls = 0;

    bool start_paint(const std::string &command_line) override
    {
        calls.push_back("start " + command_line);
        return starts;
    }
    std::uint64_t find_paint_window() override { return window_at_poll >= 0 && polls >= window_at_poll ? 11 : 0; }
    bool has_menu_bar(std::uint64_t window) override
    {
        EXPECT_EQ(window, 11u);
        return menu_at_poll >= 0 && polls >= menu_at_poll;
    }
    bool poll_paint() override
    {
        polls++;
        EXPECT_LT(polls, 1000) << "a poll that never ends";
        return polls != ends_at_poll && polls < 1000;
    }
    void insert_menu_item(std::uint64_t window, const WrdMenuItem &item) override
    {
        calls.push_back("insert " + std::to_string(window) + " " + item.text + " " + std::to_string(item.id) +
                        (item.checked ? " checked" : "") + " at " + std::to_string(item.position));
    }
    bool load_library(const std::string &path) override
    {
        calls.push_back("load " + path);
        return loads;
    }
    bool library_has(const char *name) override
    {
        for (const std::string &e : exports)
            if (e == name)
                return true;
        return false;
    }
    std::uint64_t install_hook() override
    {
        calls.push_back("hook");
        return hook;
    }
    void set_params(std::uint64_t h, std::uint64_t window) override
    {
        calls.push_back("params " + std::to_string(h) + " " + std::to_string(window));
    }
    void wait_paint_end() override { calls.push_back("wait"); }
    std::int32_t exit_value() override
    {
        calls.push_back("exit");
        return answer;
    }
    void remove_hook(std::uint64_t h) override { calls.push_back("unhook " + std::to_string(h)); }
    void unload_library() override { calls.push_back("unload"); }
};

TEST(WrdgatePicture, EditPictureHooksPaintAndCallsOnlyWhatTheLibraryExports)
{
    const std::string start = "start mspaint.exe \"C:\\pics\\my pic.bmp\"", load = "load c:\\app\\pichook.dll",
                      insert = "insert 11 Save to Vellumcast 2805 checked at 3";
    const struct {
        const char *name;
        void (*script)(ScriptedPaint &);
        std::int32_t result;
        std::vector<std::string> calls;
    } cases[] = {
        {"the whole library", [](ScriptedPaint &p) { p.window_at_poll = 2, p.menu_at_poll = 3; }, 7,
         {start, load, insert, "hook", "params 99 11", "wait", "exit", "unhook 99", "unload"}},
        {"no library beside the module", [](ScriptedPaint &p) { p.loads = false; }, 0, {start, load, "wait"}},
        {"no GetExitValue", [](ScriptedPaint &p) { p.exports = {WRD_PICHOOK_HOOK, WRD_PICHOOK_SET_PARAMS}; }, 0,
         {start, load, insert, "hook", "params 99 11", "wait", "unhook 99", "unload"}},
        {"no hook procedure", [](ScriptedPaint &p) { p.exports = {WRD_PICHOOK_SET_PARAMS, WRD_PICHOOK_EXIT_VALUE}; }, 0,
         {start, load, insert, "wait", "unload"}},
        {"no SetParams", [](ScriptedPaint &p) { p.exports = {WRD_PICHOOK_HOOK, WRD_PICHOOK_EXIT_VALUE}; }, 7,
         {start, load, insert, "hook", "wait", "exit", "unhook 99", "unload"}},
        {"the hook refused", [](ScriptedPaint &p) { p.hook = 0; }, 7, {start, load, insert, "hook", "wait", "exit", "unload"}},
        {"Paint ends before its window", [](ScriptedPaint &p) { p.window_at_poll = -1, p.ends_at_poll = 4; }, 0,
         {start, load, "wait", "unload"}},
        {"a window that never gets a menu bar", [](ScriptedPaint &p) { p.menu_at_poll = -1, p.ends_at_poll = 6; }, 0,
         {start, load, "wait", "unload"}},
        {"Paint cannot be started", [](ScriptedPaint &p) { p.starts = false; }, 0, {start}},
    };
    for (const auto &c : cases) {
        ScriptedPaint paint;
        c.script(paint);
        EXPECT_EQ(wrd_edit_picture(paint, "C:\\App\\wrdgate.ocx", "C:\\pics\\my pic.bmp"), c.result) << c.name;
        EXPECT_EQ(paint.calls, c.calls) << c.name;
    }

    ScriptedPaint paint;
    paint.ends_at_poll = 4;
    paint.window_at_poll = -1;
    wrd_edit_picture(paint, "C:\\App\\wrdgate.ocx", "x.bmp");
    EXPECT_EQ(paint.polls, 4) << "the search ends with Paint";
    ScriptedPaint quoted;
    EXPECT_EQ(wrd_edit_picture(quoted, "C:\\App\\wrdgate.ocx", "C:\\a\".bmp"), 0);
    EXPECT_TRUE(quoted.calls.empty()) << "nothing started, nothing loaded";
}

} // namespace

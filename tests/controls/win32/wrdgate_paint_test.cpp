// EditPicture under Wine with the stand-ins of Paint (platform/paint, copied as mspaint.exe into
// this program's folder, where the system's search finds it) and of its hook library
// (platform/pichook, copied as pichook.dll beside a copy of the control). The control is driven
// through its dispatch interface; what Paint and the library saw comes from their journals. These
// run in the paint fixture's prefix on a Wine desktop of its own (VNT_PAINT_DESKTOP); the window
// search and the menu item also run in this process's own windows, anywhere.
#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "controls/wrdgate/win32/wrd_paint_win32.h"
#include "controls/wrdgate/wrd_ids.h"
#include "tests/controls/wrdgate_support.h"

namespace controls_test {
namespace {

namespace fs = std::filesystem;

std::string windows_path(const std::string &unix_path)
{
    std::string path = "Z:" + unix_path;
    for (char &c : path)
        if (c == '/')
            c = '\\';
    return path;
}

// Wine's ntdll exports wine_get_version and Windows' own does not, so finding the export is the
// whole test.
bool running_on_wine()
{
    return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

// The value after "PREFIX " on the journal's first line that has it ("" when none does).
std::string value_of(const std::vector<std::string> &lines, const std::string &prefix)
{
    // Searching backwards from position 0 can match only at the start of the line. The added blank
    // keeps a longer word with the same beginning from matching: "window 65566" gives "65566" for
    // "window", while "windows 1" is passed over.
    for (const std::string &line : lines)
        if (line.rfind(prefix + " ", 0) == 0)
            return line.substr(prefix.size() + 1);
    return "";
}

// Unlike value_of, this also accepts the word standing alone on its line, so events that carry no
// value are found too.
bool has_line(const std::vector<std::string> &lines, const std::string &word)
{
    for (const std::string &line : lines)
        if (line == word || line.rfind(word + " ", 0) == 0)
            return true;
    return false;
}

// Keeps the journal's order and every repeat, so comparing the result with a one-element vector
// also proves that the event happened just once.
std::vector<std::string> lines_with(const std::vector<std::string> &lines, const std::string &prefix)
{
    std::vector<std::string> out;
    for (const std::string &line : lines)
        if (line.rfind(prefix + " ", 0) == 0)
            out.push_back(line.substr(prefix.size() + 1));
    return out;
}

// Handles are read as decimal text. Empty text gives a null handle, and a message posted to that
// would go to the calling thread's own queue, so play_user checks for empty text first.
HWND window_from(const std::string &text)
{
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::strtoull(text.c_str(), nullptr, 10)));
}

// Waits up to `seconds` for a journal line with that first word.
bool wait_line(const std::string &journal, const std::string &prefix, double seconds)
{
    // The whole journal is read again every 50 ms until the time is up. The steady clock keeps a
    // change of the system time from stretching or cutting the wait.
    for (auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
         std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(std::chrono::milliseconds(50)))
        if (has_line(journal_file_lines(journal), prefix))
            return true;
    return false;
}

// The temporary stream closes at the end of the statement, so the file is complete on disk when
// this returns.
void touch(const fs::path &path)
{
    std::ofstream(path.string()) << "x";
}

// One "item" line of Paint's journal. The position counts from 0 and the state holds MFS_ flags.
struct MenuEntry {
    int position = -1;
    unsigned id = 0;
    unsigned state = 0;
    std::string text;
};

// The stub's first menu as it was when it ended.
std::vector<MenuEntry> menu_of(const std::vector<std::string> &journal)
{
    std::vector<MenuEntry> out;
    for (const std::string &line : lines_with(journal, "item")) {
        std::istringstream in(line);
        MenuEntry e;
        in >> e.position >> e.id >> e.state;
        // Skipping the blank first and then taking the rest of the line keeps texts with spaces
        // whole: "3 2805 8 Save to Vellumcast" gives position 3, id 2805, state 8 (MFS_CHECKED)
        // and the full text.
        std::getline(in >> std::ws, e.text);
        out.push_back(e);
    }
    return out;
}

// The pointer leads into the vector passed in, so with a temporary vector it may only be compared
// with null within the same expression.
const MenuEntry *entry_with_id(const std::vector<MenuEntry> &menu, unsigned id)
{
    for (const MenuEntry &e : menu)
        if (e.id == id)
            return &e;
    return nullptr;
}

// Each test gets a temporary folder named after the process id, for the journals, the trigger and
// the copies of the control. The copy of Paint has to lie beside the test program instead, so it
// is removed separately.
class WrdgatePaint : public testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("VNT_PAINT_DESKTOP"))
            GTEST_SKIP() << "runs in the paint fixture's prefix, on a Wine desktop of its own";
        // S_FALSE, for a thread where COM is already initialised, counts as success and also needs
        // its CoUninitialize.
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        initialised_ = true;
        dir_ = fs::temp_directory_path() / ("vnt-paint-" + std::to_string(GetCurrentProcessId()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        char exe[MAX_PATH] = "";
        GetModuleFileNameA(nullptr, exe, sizeof exe);
        host_paint_ = fs::path(exe).parent_path() / "mspaint.exe";
        // A copy left by an interrupted run would be found by the test that expects no Paint at
        // all.
        remove_paint();
        paint_journal_ = (dir_ / "paint.txt").string();
        hook_journal_ = (dir_ / "hook.txt").string();
        trigger_ = dir_ / "trigger";
        SetEnvironmentVariableA("VNT_PAINT_JOURNAL", paint_journal_.c_str());
        SetEnvironmentVariableA("VNT_PICHOOK_JOURNAL", hook_journal_.c_str());
        SetEnvironmentVariableA("VNT_PAINT_TRIGGER", trigger_.string().c_str());
        SetEnvironmentVariableA("VNT_PICHOOK_EXIT", "7");
        // A safety net only: every test ends Paint itself long before.
        SetEnvironmentVariableA("VNT_PAINT_TIMEOUT", "30000");
        // A null value deletes the variable, so a mode set outside or by an earlier test does not
        // reach Paint.
        SetEnvironmentVariableA("VNT_PAINT_MODE", nullptr);
    }
    void TearDown() override
    {
        for (const char *name : {"VNT_PAINT_JOURNAL", "VNT_PICHOOK_JOURNAL", "VNT_PAINT_TRIGGER", "VNT_PICHOOK_EXIT",
                                 "VNT_PAINT_TIMEOUT", "VNT_PAINT_MODE"})
            SetEnvironmentVariableA(name, nullptr);
        // TearDown runs after a skipped or failed SetUp as well. CoUninitialize may only answer a
        // successful CoInitialize, and after a skip the paths are still empty.
        if (!initialised_)
            return;
        remove_paint();
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
        CoUninitialize();
    }

    // The build's paths are Unix paths, reached through Wine's Z: drive. A failed copy throws and
    // so fails the test.
    void install_paint() { fs::copy_file(windows_path(VNT_PAINT_EXE), host_paint_, fs::copy_options::overwrite_existing); }
    void remove_paint()
    {
        // A stub that is still ending holds its file a moment longer.
        std::error_code error;
        // The comma operator drops the result of remove and tests the error alone. A file that is
        // not there is no error, so the loop ends at once; a file still in use is tried again for
        // about 5 seconds.
        for (int i = 0; i < 100 && (fs::remove(host_paint_, error), error); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    // A copy of the control in a folder of its own, under a file name, with a build of the hook
    // library ("" none) beside it as pichook.dll.
    std::string place_control(const std::string &folder, const std::string &name, const std::string &library)
    {
        // A folder used a second time keeps the pichook.dll it already has when no library is
        // named, so each variant needs a new folder.
        const fs::path where = dir_ / folder;
        fs::create_directories(where);
        fs::copy_file(windows_path(VNT_WRDGATE_OCX), where / name, fs::copy_options::overwrite_existing);
        const char *build = library == "pichook"          ? VNT_PICHOOK_DLL
                            : library == "pichook_noexit" ? VNT_PICHOOK_NOEXIT_DLL
                            : library == "pichook_nohook" ? VNT_PICHOOK_NOHOOK_DLL
                                                          : nullptr;
        if (build)
            fs::copy_file(windows_path(build), where / "pichook.dll", fs::copy_options::overwrite_existing);
        return (where / name).string();
    }

    // EditPicture of a control loaded from `module`, while a second thread plays the user: once
    // Paint shows its window (and, when `hooked`, the library has its parameters) it opens
    // Paint's first menu, which the hook sees, and then ends Paint through its trigger file.
    long edit(const std::string &module, const std::string &picture, bool hooked, HRESULT *hr_out = nullptr)
    {
        // Lines left from an earlier run would satisfy the waits and checks of this one, and a
        // trigger file left behind would end the new Paint too early.
        fs::remove(paint_journal_);
        fs::remove(hook_journal_);
        fs::remove(trigger_);
        HMODULE library = LoadLibraryA(module.c_str());
        EXPECT_NE(library, nullptr) << module;
        if (!library)
            return -1;
        // The object comes straight from this module's class factory, not through
        // CoCreateInstance, so the copy just loaded is the one tested, whatever is registered.
        auto get_class = reinterpret_cast<HRESULT(WINAPI *)(REFCLSID, REFIID, void **)>(
            reinterpret_cast<void *>(GetProcAddress(library, "DllGetClassObject")));
        CLSID clsid;
        CLSIDFromString(const_cast<LPOLESTR>(L"" WRD_CLSID_TEXT), &clsid);
        IClassFactory *factory = nullptr;
        IDispatch *control = nullptr;
        EXPECT_EQ(get_class(clsid, IID_IClassFactory, reinterpret_cast<void **>(&factory)), S_OK);
        if (factory) {
            EXPECT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void **>(&control)), S_OK);
            factory->Release();
        }
        long result = -1;
        if (control) {
            // The thread must run before Invoke is called: Invoke comes back only after a started
            // Paint has ended, and this thread is what ends it.
            std::thread user([&] { play_user(hooked); });
            VARIANT arg, out;
            VariantInit(&arg);
            VariantInit(&out);
            arg.vt = VT_BSTR;
            // Widens char by char, which is right for ASCII paths such as those in these tests.
            std::wstring wide_path(picture.begin(), picture.end());
            arg.bstrVal = SysAllocString(wide_path.c_str());
            DISPPARAMS params{&arg, nullptr, 1, 0};
            const HRESULT hr = control->Invoke(WRD_DISPID_EDIT_PICTURE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD,
                                               &params, &out, nullptr, nullptr);
            if (hr_out)
                *hr_out = hr;
            // A result of another type gives -999 and a control that could not be made leaves -1,
            // so neither can pass for the 0 or 7 the tests expect.
            result = out.vt == VT_I4 ? out.lVal : -999;
            VariantClear(&arg);
            VariantClear(&out);
            // The thread must be finished before the next edit() deletes the files it reads and
            // writes; destroying a thread that was not joined would also end the program.
            user.join();
            control->Release();
        }
        // Freed only after the control is released, because the code of its Release lies in this
        // module.
        FreeLibrary(library);
        return result;
    }

    void play_user(bool hooked)
    {
        std::vector<std::string> paint;
        // Polls for about 15 seconds at most. Without a "pid" line it gives up once i passes 60,
        // after some 3 seconds, which is how a run that starts no Paint ends.
        for (int i = 0; i < 300; i++, std::this_thread::sleep_for(std::chrono::milliseconds(50))) {
            paint = journal_file_lines(paint_journal_);
            if (has_line(paint, "window") || has_line(paint, "end") || (!has_line(paint, "pid") && i > 60))
                break;
        }
        const std::string window = value_of(paint, "window");
        if (hooked && !window.empty() && wait_line(hook_journal_, "params", 15)) {
            // This is what Alt+F sends: it opens the menu whose mnemonic is F. The message is
            // posted, not sent, so this thread does not get stuck while the menu is open.
            PostMessageA(window_from(window), WM_SYSCOMMAND, SC_KEYMENU, 'f');
            // Paint must not be ended before the hook has seen the menu. The result is not needed
            // here, as the test itself looks for the "hook" line.
            wait_line(hook_journal_, "hook", 10);
        } else {
            // Time for the control's polls to have done whatever they would do.
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
        }
        // Done on every path, even when an expected line never came, so that a running Paint ends
        // and Invoke can return.
        touch(trigger_);
    }

    std::vector<std::string> paint() const { return journal_file_lines(paint_journal_); }
    std::vector<std::string> hook() const { return journal_file_lines(hook_journal_); }

    bool initialised_ = false;
    fs::path dir_, host_paint_, trigger_;
    std::string paint_journal_, hook_journal_;
};

// The complete good run, with every part present: arguments, window state, hook, parameters, exit
// value, clean-up and menu item.
TEST_F(WrdgatePaint, PaintOpensMaximisedOnTheWholePathHookedUntilItEndsAndTheLibrarysValueComesBack)
{
    install_paint();
    const std::string module = place_control("whole", "wrdgate.ocx", "pichook");
    EXPECT_EQ(edit(module, "C:\\pics\\my pic.bmp", true), 7);

    const auto seen = paint();
    // The path contains a blank and still arrives as one argument, so it was quoted on the command
    // line.
    EXPECT_EQ(lines_with(seen, "arg"), (std::vector<std::string>{"0 mspaint.exe", "1 C:\\pics\\my pic.bmp"}));
    // 3 is SW_SHOWMAXIMIZED, and "zoomed" confirms that the window really became maximised.
    EXPECT_EQ(value_of(seen, "show"), "3");
    EXPECT_EQ(value_of(seen, "zoomed"), "1");
    const auto library = hook();
    std::istringstream params(value_of(library, "params"));
    std::uintptr_t hook_handle = 0, window = 0;
    params >> hook_handle >> window;
    EXPECT_NE(hook_handle, 0u);
    EXPECT_EQ(std::to_string(window), value_of(seen, "window")) << "SetParams gets Paint's window";
    // The hook ran inside Paint's process, on its menu (MSGF_MENU).
    EXPECT_EQ(value_of(library, "hook"), value_of(seen, "pid") + " 2");
    EXPECT_EQ(lines_with(library, "exit"), (std::vector<std::string>{"7"}));
    // Unhooking fails for a handle that is no longer valid, so FALSE shows that the control had
    // already removed the hook.
    EXPECT_FALSE(UnhookWindowsHookEx(reinterpret_cast<HHOOK>(hook_handle))) << "the hook is gone";
    EXPECT_EQ(GetModuleHandleA((dir_ / "whole" / "pichook.dll").string().c_str()), nullptr) << "the library unloaded";

    const auto menu = menu_of(seen);
    ASSERT_GE(menu.size(), 4u);
    if (const MenuEntry *item = entry_with_id(menu, 2805)) {
        EXPECT_EQ(item->position, 3);
        EXPECT_EQ(item->text, "Save to Vellumcast");
        EXPECT_TRUE(item->state & MFS_CHECKED);
    } else {
        // Wine keeps each process's menus to itself: another process's menu takes no item.
        EXPECT_TRUE(running_on_wine()) << "the item is missing from Paint's first menu";
        std::cout << "Wine refused the item in Paint's menu (menus are per process under Wine)\n";
    }
}

TEST_F(WrdgatePaint, APaintOfAnEarlierCallKeepsItsMenuAndTheNewOneIsHooked)
{
    install_paint();
    const std::string old_journal = (dir_ / "old.txt").string(), old_trigger = (dir_ / "old-trigger").string();
    // A process gets its copy of the environment when it starts. The earlier Paint therefore keeps
    // these paths after the variables are set back below, and the two Paints write separate
    // journals.
    SetEnvironmentVariableA("VNT_PAINT_JOURNAL", old_journal.c_str());
    SetEnvironmentVariableA("VNT_PAINT_TRIGGER", old_trigger.c_str());
    std::string command = "\"" + host_paint_.string() + "\" \"C:\\pics\\old.bmp\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION earlier{};
    ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &earlier));
    CloseHandle(earlier.hThread);
    SetEnvironmentVariableA("VNT_PAINT_JOURNAL", paint_journal_.c_str());
    SetEnvironmentVariableA("VNT_PAINT_TRIGGER", trigger_.string().c_str());
    // The earlier window must exist before edit() starts, or the control would have no wrong
    // window to choose.
    ASSERT_TRUE(wait_line(old_journal, "window", 15));

    EXPECT_EQ(edit(place_control("second", "wrdgate.ocx", "pichook"), "C:\\pics\\new.bmp", true), 7);
    const std::string old_window = value_of(journal_file_lines(old_journal), "window");
    const std::string new_window = value_of(paint(), "window");
    EXPECT_NE(old_window, new_window);
    // The "params" line holds the hook handle and then the window, so the part after the first
    // blank is the window.
    EXPECT_EQ(value_of(hook(), "params").substr(value_of(hook(), "params").find(' ') + 1), new_window);
    // The earlier Paint ends only after the control's call is over, so its journalled menu would
    // show an item added by mistake during that call.
    touch(old_trigger);
    EXPECT_EQ(WaitForSingleObject(earlier.hProcess, 20000), WAIT_OBJECT_0);
    CloseHandle(earlier.hProcess);
    EXPECT_EQ(entry_with_id(menu_of(journal_file_lines(old_journal)), 2805), nullptr) << "the earlier Paint's menu";
}

TEST_F(WrdgatePaint, WithoutAUsableLibraryPaintRunsAloneAndOnlyWhatItExportsIsCalled)
{
    install_paint();
    // Every case returns 0, as GetExitValue is never reached. The second shows that a library
    // beside the control goes unused when the control's file has another name, and the fourth that
    // SetParams is not called without a hook procedure.
    const struct {
        const char *name;
        const char *module_name;
        const char *library; // "" none beside the control
        bool params;
        bool exit_called;
    } cases[] = {
        {"no library", "wrdgate.ocx", "", false, false},
        {"the control under another name", "vntletter.ocx", "pichook", false, false},
        {"no GetExitValue", "wrdgate.ocx", "pichook_noexit", true, false},
        {"no hook procedure", "wrdgate.ocx", "pichook_nohook", false, false},
    };
    int n = 0;
    for (const auto &c : cases) {
        const std::string folder = "variant" + std::to_string(n++);
        const std::string module = place_control(folder, c.module_name, c.library);
        // c.params also tells play_user whether a "params" line will come; waiting for one that
        // cannot come would cost 15 seconds a case.
        EXPECT_EQ(edit(module, "C:\\pics\\a.bmp", c.params), 0) << c.name;
        EXPECT_TRUE(has_line(paint(), "window")) << c.name << ": Paint ran";
        EXPECT_EQ(has_line(hook(), "params"), c.params) << c.name;
        EXPECT_EQ(has_line(hook(), "exit"), c.exit_called) << c.name;
        if (c.params) {
            // The conversion stops at the blank, so only the first number of the line, the hook
            // handle, is read.
            const std::uintptr_t hook_handle = std::strtoull(value_of(hook(), "params").c_str(), nullptr, 10);
            EXPECT_FALSE(UnhookWindowsHookEx(reinterpret_cast<HHOOK>(hook_handle))) << c.name << ": the hook is gone";
        }
        EXPECT_EQ(GetModuleHandleA((dir_ / folder / "pichook.dll").string().c_str()), nullptr) << c.name;
    }
}

TEST_F(WrdgatePaint, APaintWithoutAWindowWithAMenuBarEndsTheCallWhenItEnds)
{
    install_paint();
    const std::string module = place_control("early", "wrdgate.ocx", "pichook");
    // Both modes use the same copy of the control, which edit() loads and frees each time, so the
    // second pass also shows that the first left no library loaded.
    for (const char *mode : {"quit", "nomenu"}) {
        SetEnvironmentVariableA("VNT_PAINT_MODE", mode);
        EXPECT_EQ(edit(module, "C:\\pics\\a.bmp", false), 0) << mode;
        EXPECT_TRUE(has_line(paint(), "end")) << mode;
        EXPECT_TRUE(hook().empty()) << mode << ": no hook, no SetParams, no exit value";
        EXPECT_EQ(GetModuleHandleA((dir_ / "early" / "pichook.dll").string().c_str()), nullptr) << mode;
    }
}

TEST_F(WrdgatePaint, AQuotedPathOrNoPaintStartsNothing)
{
    const std::string module = place_control("none", "wrdgate.ocx", "pichook");
    // No Paint where the search looks (this program's folder, Wine's system folders, PATH).
    char found[MAX_PATH] = "";
    // A precondition: if the search found any Paint, the call below would start it and the check
    // for "nothing started" would mean nothing.
    ASSERT_EQ(SearchPathA(nullptr, "mspaint.exe", nullptr, sizeof found, found, nullptr), 0u) << found;
    EXPECT_EQ(edit(module, "C:\\pics\\a.bmp", false), 0);
    EXPECT_FALSE(fs::exists(paint_journal_));
    EXPECT_TRUE(hook().empty());

    install_paint();
    // The quote inside the path would close the quoted argument and turn /p into an argument of
    // its own. Paint is installed by now, so a missing journal can only come from the path being
    // refused.
    EXPECT_EQ(edit(module, "C:\\pics\\a\" /p \"b.bmp", false), 0);
    EXPECT_FALSE(fs::exists(paint_journal_)) << "nothing started";
    EXPECT_TRUE(hook().empty());
}

// The search and the item on this process's own windows.
TEST(WrdgatePaintWindow, TheSearchTakesTheProcesssFirstUnownedWindowTitledPaintAndTheItemGoesThirdChecked)
{
    // None of the four windows has WS_VISIBLE, so the search has to find hidden windows too. This
    // first one lacks the word in its title and serves only as an owner.
    HWND owner = CreateWindowA("STATIC", "owner", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    HWND paint = CreateWindowA("STATIC", "a.bmp - Paint", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                               nullptr, nullptr);
    HWND lower = CreateWindowA("STATIC", "b.bmp - paint", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                               nullptr, nullptr);
    HWND owned = CreateWindowA("STATIC", "owned - Paint", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, owner, nullptr,
                               nullptr, nullptr);
    // Newest windows come first in z-order: only the owned one and the lower-case one are above.
    EXPECT_EQ(wrd_find_paint_window(GetCurrentProcessId()), paint);
    EXPECT_EQ(wrd_find_paint_window(GetCurrentProcessId() + 4), nullptr);

    // Four entries leave one behind the insertion point: the order becomes 101, 102, 103, 2805,
    // 104, with the new item at position 3 counted from 0.
    HMENU bar = CreateMenu(), first = CreatePopupMenu();
    for (UINT id = 101; id <= 104; id++)
        AppendMenuA(first, MF_STRING, id, "entry");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(first), "&File");
    SetMenu(paint, bar);
    WrdPaintWin32 platform;
    EXPECT_TRUE(platform.has_menu_bar(reinterpret_cast<std::uintptr_t>(paint)));
    EXPECT_FALSE(platform.has_menu_bar(reinterpret_cast<std::uintptr_t>(lower)));
    platform.insert_menu_item(reinterpret_cast<std::uintptr_t>(paint), wrd_save_item());
    char text[64] = "";
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID | MIIM_STATE | MIIM_STRING | MIIM_FTYPE;
    info.dwTypeData = text;
    info.cch = sizeof text;
    // TRUE makes 3 a position and not a command id.
    ASSERT_TRUE(GetMenuItemInfoA(first, 3, TRUE, &info));
    EXPECT_STREQ(text, "Save to Vellumcast");
    EXPECT_EQ(info.wID, 2805u);
    EXPECT_EQ(info.fType, static_cast<UINT>(MFT_STRING));
    EXPECT_TRUE(info.fState & MFS_CHECKED);
    EXPECT_EQ(GetMenuItemCount(first), 5);
    // The owned window goes before its owner, since destroying an owner destroys its owned windows
    // and would leave a dead handle in the list. The menu bar goes with its window.
    for (HWND w : {owned, lower, paint, owner})
        DestroyWindow(w);
}

} // namespace
} // namespace controls_test

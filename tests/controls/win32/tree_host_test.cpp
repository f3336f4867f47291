// TOVRA_TreeView hosted under Wine by a real container (Wine's ATL control host): activated in
// place it makes its three child windows with their styles and ids, Init with the sample's data
// source asks the host for its statements through SqlRequest, and the fill the filter button
// starts shows the cabinets in the tree and reports FilterApplied.
#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>
#include <ocidl.h>
#include <commctrl.h>

#include <algorithm>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "controls/tree/tree_ids.h"
#include "tests/controls/controls_support.h"
#include "tools/docdb/docdb_rows.h"
#include "tests/controls/win32/tree_dll_path.h"

namespace controls_test {
namespace {

// Each byte becomes one wide character with no code page conversion, which fits ASCII text. The
// caller owns the string and has to free it, here by way of VariantClear.
BSTR bstr(const std::string &text)
{
    std::wstring w(text.begin(), text.end());
    return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}

// Calls a method by name, as a scripting host does, with the arguments given in reading order.
// After Invoke the arguments are cleared here, so callers build them in place and do not free
// them.
HRESULT call(IDispatch *control, const wchar_t *name, std::vector<VARIANT> args, VARIANT *result = nullptr)
{
    DISPID id = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    HRESULT hr = control->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr))
        return hr;
    // DISPPARAMS expects the last argument first: {150, 2} is passed as {2, 150}.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    hr = control->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result, nullptr, nullptr);
    // The reversed vector holds bitwise copies of the same VARIANTs, so only one of the two
    // vectors may be cleared; clearing both would free each string twice.
    for (VARIANT &v : args)
        VariantClear(&v);
    return hr;
}

VARIANT text_arg(const std::string &text)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = bstr(text);
    return v;
}

VARIANT number_arg(long n)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = n;
    return v;
}

// The host's event sink: it records the events by id and answers SqlRequest with the sample's
// folder statements, as the sample's screen does.
class Sink : public IDispatch {
public:
    // Only IUnknown and IDispatch are offered. A control that asks for its own event interface by
    // id is refused and has to use IDispatch.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        *out = (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) ? this : nullptr;
        return *out ? S_OK : E_NOINTERFACE;
    }
    // The counts are constants because the sink is a member of Hosted and must never delete
    // itself. Its lifetime is Hosted's, which therefore has to unadvise it before it goes.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *n) override
    {
        *n = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS *, VARIANT *, EXCEPINFO *,
                                     UINT *) override
    {
        events.push_back(id);
        // Event 8 is SqlRequest. The statements are handed over from inside the event, so the
        // control is called back before its own firing of the event returns. Each goes in with its
        // index, counted from 0.
        if (id == 8 && control) {
            const std::vector<std::string> statements = docdb_folder_statements();
            for (size_t i = 0; i < statements.size(); i++)
                call(control, L"SqlInit", {number_arg(static_cast<long>(i)), text_arg(statements[i])});
        }
        return S_OK;
    }
    std::vector<DISPID> events;
    // Borrowed without a reference of its own; Hosted holds the one that keeps the control alive.
    IDispatch *control = nullptr;
};

// Each round empties the queue and then sleeps 10 ms, which leaves time for timers and other
// threads to produce more messages. Thus pump(20) takes at least 200 ms.
void pump(int rounds)
{
    for (int i = 0; i < rounds; i++) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(10);
    }
}

// EnumChildWindows visits nested descendants too, so the control's children are found from the
// host window above them. The first match is kept although the walk goes on, and the result is
// null when no window has the id.
HWND child_with_id(HWND parent, int id)
{
    HWND found = nullptr;
    struct Find {
        int id;
        HWND *found;
    } find{id, &found};
    EnumChildWindows(
        parent,
        [](HWND hwnd, LPARAM data) -> BOOL {
            auto *f = reinterpret_cast<Find *>(data);
            if (GetDlgCtrlID(hwnd) == f->id && !*f->found)
                *f->found = hwnd;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&find));
    return found;
}

// The control registered from a library file and hosted by Wine's ATL in a window of its own,
// with the host's event sink advised.
class Hosted {
public:
    // Any step that fails leaves ok_ false and the later members null. Tests must check ok()
    // before they use the object, and the destructor copes with a half-built one.
    explicit Hosted(const std::string &library)
    {
        odbc_ini_dir();
        ok_ = SUCCEEDED(OleInitialize(nullptr));
        module_ = LoadLibraryA(library.c_str());
        if (!ok_ || !module_)
            return;
        unreg_ = reinterpret_cast<Entry>(reinterpret_cast<void *>(GetProcAddress(module_, "DllUnregisterServer")));
        auto reg = reinterpret_cast<Entry>(reinterpret_cast<void *>(GetProcAddress(module_, "DllRegisterServer")));
        HMODULE atl = LoadLibraryA("atl.dll");
        auto init = reinterpret_cast<BOOL(WINAPI *)()>(reinterpret_cast<void *>(GetProcAddress(atl, "AtlAxWinInit")));
        auto get_control = reinterpret_cast<HRESULT(WINAPI *)(HWND, IUnknown **)>(
            reinterpret_cast<void *>(GetProcAddress(atl, "AtlAxGetControl")));
        // A second start finds the host's window class there already and says so.
        ok_ = reg && reg() == S_OK && init && get_control;
        if (ok_)
            init();
        if (!ok_)
            return;
        frame_ = CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 420,
                                 560, nullptr, nullptr, nullptr, nullptr);
        // AtlAxWin takes the window text as the name of the control to create. The ProgID is
        // looked up in the registry, so DllRegisterServer must have run before this.
        host = CreateWindowExA(0, "AtlAxWin", TREE_PROGID, WS_CHILD | WS_VISIBLE, 0, 0, 400, 520, frame_, nullptr,
                               nullptr, nullptr);
        IUnknown *unknown = nullptr;
        // Each step runs only if the ones before it succeeded, so no null pointer is followed.
        // Both pointers obtained here carry a reference that has to be released.
        ok_ = host && get_control(host, &unknown) == S_OK &&
              unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&control)) == S_OK;
        IConnectionPointContainer *points = nullptr;
        IID events{};
        // The empty wide literal in front turns the narrow text of the macro into a wide string
        // when the two are joined.
        IIDFromString(const_cast<LPOLESTR>(L"" TREE_EVENTS_IID_TEXT), &events);
        ok_ = ok_ && unknown->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void **>(&points)) == S_OK &&
              points->FindConnectionPoint(events, &point_) == S_OK;
        // Set before Advise, so that a SqlRequest fired as soon as the sink is connected can
        // already be answered.
        sink.control = control;
        ok_ = ok_ && point_->Advise(&sink, &cookie_) == S_OK;
        if (points)
            points->Release();
        if (unknown)
            unknown->Release();
        UpdateWindow(frame_);
        // The control gets time to activate and make its windows before the tree, child id 2, is
        // looked up.
        pump(20);
        tree = child_with_id(host, 2);
    }
    ~Hosted()
    {
        // The order matters: the sink is disconnected first so that no event reaches it during the
        // teardown, then the control and its windows go. DllUnregisterServer lies in the library,
        // so it has to run before FreeLibrary.
        if (point_) {
            point_->Unadvise(cookie_);
            point_->Release();
        }
        if (control)
            control->Release();
        if (frame_)
            DestroyWindow(frame_);
        pump(5);
        if (unreg_)
            unreg_();
        if (module_)
            FreeLibrary(module_);
        OleUninitialize();
    }
    bool ok() const { return ok_; }
    // Init with the sample's data source and a fill as the filter button starts it.
    bool fill()
    {
        if (call(control, L"Init", {text_arg(kDocDsn), text_arg(""), text_arg(""), text_arg("")}) != S_OK ||
            call(control, L"Requery", {}) != S_OK)
            return false;
        // Waits up to 300 rounds for a sixth item, but five are enough to pass: with five the loop
        // runs to its end and the result is true, with four it is false.
        for (int i = 0; i < 300 && TreeView_GetCount(tree) < 6; i++)
            pump(1);
        return TreeView_GetCount(tree) >= 5;
    }

    HWND host = nullptr;
    HWND tree = nullptr;
    IDispatch *control = nullptr;
    Sink sink;

private:
    using Entry = HRESULT(WINAPI *)();
    bool ok_ = false;
    HMODULE module_ = nullptr;
    Entry unreg_ = nullptr;
    HWND frame_ = nullptr;
    IConnectionPoint *point_ = nullptr;
    DWORD cookie_ = 0;
};

TEST(TreeHosted, AContainerActivatesItAndItsFillShowsTheCabinets)
{
    Hosted h(tree_dll_path());
    ASSERT_TRUE(h.ok());
    HWND edit = child_with_id(h.host, 1);
    HWND button = child_with_id(h.host, 3);
    ASSERT_NE(h.tree, nullptr);
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(button, nullptr);
    // The upper half 0x5081 is WS_CHILD, WS_VISIBLE, WS_BORDER and WS_TABSTOP. The masks leave out
    // the bits this test does not fix: the edit's lower half and the second lowest byte of the
    // tree's style.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(edit, GWL_STYLE)) & 0xFFFF0000u, 0x50810000u);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(button, GWL_STYLE)), 0x50010040u);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(h.tree, GWL_STYLE)) & 0xFFFF00FFu, 0x508100B7u);

    ASSERT_TRUE(h.fill()) << "the cabinets";
    // The first cabinet's picture, yellow in our bitmap, left of its label.
    RECT label{};
    *reinterpret_cast<HTREEITEM *>(&label) = TreeView_GetRoot(h.tree);
    ASSERT_TRUE(SendMessageA(h.tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&label)));
    // Forces the pending paint, since GetPixel reads what is on the screen now. Ten pixels left of
    // the text lies inside the picture, which the tree draws just before the label.
    UpdateWindow(h.tree);
    HDC dc = GetDC(h.tree);
    EXPECT_EQ(GetPixel(dc, label.left - 10, (label.top + label.bottom) / 2), RGB(255, 255, 0));
    ReleaseDC(h.tree, dc);
    const auto &events = h.sink.events;
    EXPECT_NE(std::find(events.begin(), events.end(), 8), events.end()) << "SqlRequest";
    EXPECT_NE(std::find(events.begin(), events.end(), 9), events.end()) << "FilterApplied";
}

// Counts the focus messages a window gets.
LRESULT CALLBACK count_focus(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR count)
{
    // The counter's address comes in as the subclass's reference data. The message is passed on in
    // any case, so counting does not change how the focus moves.
    if (message == WM_SETFOCUS)
        ++*reinterpret_cast<int *>(count);
    return DefSubclassProc(hwnd, message, wparam, lparam);
}

TEST(TreeHosted, TheFocusIsHandedOverOnceAndKeysMoveItBetweenTheChildren)
{
    Hosted h(tree_dll_path());
    ASSERT_TRUE(h.ok());
    HWND edit = child_with_id(h.host, 1);
    HWND button = child_with_id(h.host, 3);
    ASSERT_TRUE(edit && button && h.tree);
    HWND control_window = GetParent(edit);
    int edit_focus = 0, control_focus = 0;
    SetWindowSubclass(edit, count_focus, 77, reinterpret_cast<DWORD_PTR>(&edit_focus));
    SetWindowSubclass(control_window, count_focus, 77, reinterpret_cast<DWORD_PTR>(&control_focus));
    // The control's window must give the focus to the text area once. If the two passed it back
    // and forth, the counts after ten rounds would be above 1.
    SetFocus(control_window);
    pump(10);
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(control_focus, 1);
    EXPECT_EQ(edit_focus, 1) << "one hand-over, then quiet";

    IOleInPlaceActiveObject *active = nullptr;
    // A container offers keystrokes to the active control through this interface. The test does
    // the same by hand: S_OK means the control used the key, S_FALSE that the key is left to
    // normal handling.
    ASSERT_EQ(h.control->QueryInterface(IID_IOleInPlaceActiveObject, reinterpret_cast<void **>(&active)), S_OK);
    const struct {
        WPARAM key;
        HWND from, to;
    } steps[] = {{VK_TAB, edit, button}, {VK_RETURN, button, h.tree}, {VK_LEFT, h.tree, h.tree}};
    for (const auto &step : steps) {
        // Each step sets its own starting focus, so one that fails does not upset the next. The
        // left arrow is the case where the key is used and the focus still stays in the tree.
        SetFocus(step.from);
        MSG msg{step.from, WM_KEYDOWN, step.key, 0, 0, {}};
        EXPECT_EQ(active->TranslateAccelerator(&msg), S_OK) << step.key;
        EXPECT_EQ(GetFocus(), step.to) << step.key;
    }
    MSG other{edit, WM_KEYDOWN, 'A', 0, 0, {}};
    SetFocus(edit);
    EXPECT_EQ(active->TranslateAccelerator(&other), S_FALSE) << "typing stays the text area's";
    active->Release();
    // The counters are locals that go out of scope before h destroys its windows, so the
    // subclasses must be gone by then or a late focus message would write to dead stack memory.
    RemoveWindowSubclass(edit, count_focus, 77);
    RemoveWindowSubclass(control_window, count_focus, 77);
}

TEST(TreeHosted, DebugModeWritesDatedLinesBesideTheLibrary)
{
    // The library at C:\t\TOVRA_TreeView.dll logs to c:\t\tovra_treeview.log.
    CreateDirectoryA("C:\\t", nullptr);
    // An old log is removed so that the lines checked below come from this run.
    DeleteFileA("C:\\t\\tovra_treeview.log");
    ASSERT_TRUE(CopyFileA(tree_dll_path().c_str(), "C:\\t\\TOVRA_TreeView.dll", FALSE));
    {
        // The inner block ends the host and unloads the library before the log is read. Windows
        // does not delete a library file that is still loaded, so the clean-up at the end depends
        // on this too.
        Hosted h("C:\\t\\TOVRA_TreeView.dll");
        ASSERT_TRUE(h.ok());
        // Called before Init, with no cabinets in the tree, it must still answer S_OK.
        EXPECT_EQ(call(h.control, L"ExpandCabinet", {number_arg(150), number_arg(2)}), S_OK);
        DISPID id = 0;
        LPOLESTR names[] = {const_cast<LPOLESTR>(L"DebugMode")};
        h.control->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
        VARIANT on = number_arg(1);
        // A property put must name its value argument DISPID_PROPERTYPUT. The call() helper makes
        // only method calls without named arguments, so Invoke is used directly.
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS params{&on, &named, 1, 1};
        ASSERT_EQ(h.control->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr,
                                    nullptr, nullptr), S_OK);
        ASSERT_TRUE(h.fill());
        // The same call as before, now with debug mode on and the cabinets loaded, so that its
        // query for cabinet 150 lands in the log.
        EXPECT_EQ(call(h.control, L"ExpandCabinet", {number_arg(150), number_arg(2)}), S_OK);
    }
    const std::string log = read_text("C:\\t\\tovra_treeview.log");
    ASSERT_FALSE(log.empty());
    // Every line dated in local time; among them the query that loaded the Inbox's documents.
    const std::regex dated(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d: .+\r?)");
    std::istringstream lines(log);
    std::string line;
    bool query = false;
    while (std::getline(lines, line)) {
        EXPECT_TRUE(std::regex_match(line, dated)) << line;
        // Both pieces must stand on one line, and once such a line is found the flag stays set.
        query = query || (line.find("SELECT DISTINCT") != std::string::npos &&
                          line.find("cabinet_id=150") != std::string::npos);
    }
    EXPECT_TRUE(query) << log;
    DeleteFileA("C:\\t\\TOVRA_TreeView.dll");
}

} // namespace
} // namespace controls_test

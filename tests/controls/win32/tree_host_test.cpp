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

#include <string>
#include <vector>

#include "controls/tree/tree_ids.h"
#include "tests/controls/controls_support.h"
#include "tools/docdb/docdb_rows.h"

namespace controls_test {
namespace {

std::string dll_path()
{
    std::string path = std::string("Z:") + VNT_TREE_DLL;
    for (char &c : path)
        if (c == '/')
            c = '\\';
    return path;
}

BSTR bstr(const std::string &text)
{
    std::wstring w(text.begin(), text.end());
    return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}

HRESULT call(IDispatch *control, const wchar_t *name, std::vector<VARIANT> args, VARIANT *result = nullptr)
{
    DISPID id = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    HRESULT hr = control->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr))
        return hr;
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    hr = control->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result, nullptr, nullptr);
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
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        *out = (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) ? this : nullptr;
        return *out ? S_OK : E_NOINTERFACE;
    }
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
        if (id == 8 && control) {
            const std::vector<std::string> statements = docdb_folder_statements();
            for (size_t i = 0; i < statements.size(); i++)
                call(control, L"SqlInit", {number_arg(static_cast<long>(i)), text_arg(statements[i])});
        }
        return S_OK;
    }
    std::vector<DISPID> events;
    IDispatch *control = nullptr;
};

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

TEST(TreeHosted, AContainerActivatesItAndItsFillShowsTheCabinets)
{
    odbc_ini_dir();
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    HMODULE module = LoadLibraryA(dll_path().c_str());
    ASSERT_NE(module, nullptr);
    using Entry = HRESULT(WINAPI *)();
    auto reg = reinterpret_cast<Entry>(reinterpret_cast<void *>(GetProcAddress(module, "DllRegisterServer")));
    auto unreg = reinterpret_cast<Entry>(reinterpret_cast<void *>(GetProcAddress(module, "DllUnregisterServer")));
    ASSERT_EQ(reg(), S_OK);
    HMODULE atl = LoadLibraryA("atl.dll");
    ASSERT_NE(atl, nullptr);
    auto init = reinterpret_cast<BOOL(WINAPI *)()>(reinterpret_cast<void *>(GetProcAddress(atl, "AtlAxWinInit")));
    auto get_control = reinterpret_cast<HRESULT(WINAPI *)(HWND, IUnknown **)>(
        reinterpret_cast<void *>(GetProcAddress(atl, "AtlAxGetControl")));
    ASSERT_TRUE(init && get_control && init());

    HWND frame = CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 420,
                                 560, nullptr, nullptr, nullptr, nullptr);
    HWND host = CreateWindowExA(0, "AtlAxWin", TREE_PROGID, WS_CHILD | WS_VISIBLE, 0, 0, 400, 520, frame, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(host, nullptr);
    IUnknown *unknown = nullptr;
    ASSERT_EQ(get_control(host, &unknown), S_OK);
    IDispatch *control = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&control)), S_OK);
    IConnectionPointContainer *points = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void **>(&points)), S_OK);
    IConnectionPoint *point = nullptr;
    IID events{};
    IIDFromString(const_cast<LPOLESTR>(L"" TREE_EVENTS_IID_TEXT), &events);
    ASSERT_EQ(points->FindConnectionPoint(events, &point), S_OK);
    Sink sink;
    sink.control = control;
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);

    UpdateWindow(frame);
    pump(20);
    HWND tree = nullptr, edit = nullptr, button = nullptr;
    for (HWND w : {host}) {
        tree = child_with_id(w, 2);
        edit = child_with_id(w, 1);
        button = child_with_id(w, 3);
    }
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(edit, GWL_STYLE)) & 0xFFFF0000u, 0x50810000u);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(button, GWL_STYLE)), 0x50010040u);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(tree, GWL_STYLE)) & 0xFFFF00FFu, 0x508100B7u);

    EXPECT_EQ(call(control, L"Init", {text_arg(kDocDsn), text_arg(""), text_arg(""), text_arg("")}), S_OK);
    EXPECT_EQ(call(control, L"Requery", {}), S_OK);
    for (int i = 0; i < 300 && TreeView_GetCount(tree) < 6; i++)
        pump(1);
    EXPECT_GE(TreeView_GetCount(tree), 5u) << "the cabinets";
    // The first cabinet's picture, yellow in our bitmap, left of its label.
    RECT label{};
    *reinterpret_cast<HTREEITEM *>(&label) = TreeView_GetRoot(tree);
    ASSERT_TRUE(SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&label)));
    UpdateWindow(tree);
    HDC dc = GetDC(tree);
    EXPECT_EQ(GetPixel(dc, label.left - 10, (label.top + label.bottom) / 2), RGB(255, 255, 0));
    ReleaseDC(tree, dc);
    EXPECT_NE(std::find(sink.events.begin(), sink.events.end(), 8), sink.events.end()) << "SqlRequest";
    EXPECT_NE(std::find(sink.events.begin(), sink.events.end(), 9), sink.events.end()) << "FilterApplied";

    point->Unadvise(cookie);
    point->Release();
    points->Release();
    control->Release();
    unknown->Release();
    DestroyWindow(frame);
    pump(5);
    EXPECT_EQ(unreg(), S_OK);
    OleUninitialize();
}

} // namespace
} // namespace controls_test

// wrdgate.ocx under Wine, in the prefix where the stand-in word processor is "Word.Application":
// self-registration and the module's resources and version block, the dispatch members by name,
// a letter made through the control with the container's window from its in-place site (or 0
// without one), the server's errors as automation errors, the message box of a server that
// cannot be created, and the template dialog driven from a second thread as a user would.
#include <windows.h>
#include <commctrl.h>
#include <ole2.h>
#include <olectl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>
#include <variant>

#include "controls/wrdgate/wrd_ids.h"
#include "tests/controls/wrdgate_support.h"

namespace controls_test {
namespace {

// Z: is the drive Wine maps to the host's root by default, so a host path such as /b/w.ocx becomes
// Z:\b\w.ocx.
std::string ocx_path()
{
    std::string path = std::string("Z:") + VNT_WRDGATE_OCX;
    for (char &c : path)
        if (c == '/')
            c = '\\';
    return path;
}

// Widens byte by byte. The step through unsigned char keeps a byte above 0x7F from being
// sign-extended: 0xE9 gives 0x00E9, not 0xFFE9. That suits ASCII and Latin-1 but does not decode
// multi-byte text.
std::wstring wide(const std::string &text)
{
    std::wstring out;
    for (char c : text)
        out += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return out;
}

// A null BSTR gives an empty string, because the loop tests the pointer before asking for its
// length. Characters above 0xFF lose their high byte.
std::string narrow(BSTR text)
{
    std::string out;
    for (UINT i = 0; text && i < SysStringLen(text); i++)
        out += static_cast<char>(text[i]);
    return out;
}

std::string class_value(const std::string &key, const char *name = nullptr)
{
    char value[512] = "";
    DWORD size = sizeof value;
    if (RegGetValueA(HKEY_CLASSES_ROOT, key.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return "<none>";
    return value;
}

// A container's client site, with or without an in-place site reporting `window`, and with or
// without ambient properties (UserMode: the container runs its screens, or is their editor).
enum class Ambient { none, design, running };
// The two constructor settings decide which interfaces QueryInterface admits to, so one class
// plays a plain client site, an in-place container, or a container with ambient properties.
class Site : public IOleClientSite, public IOleInPlaceSite, public IDispatch {
public:
    Site(HWND window, bool in_place, Ambient ambient = Ambient::none)
        : window_(window), in_place_(in_place), ambient_(ambient)
    {
    }
    // IUnknown is answered through the IOleClientSite base, since three bases make a direct
    // conversion ambiguous and COM identity needs the same pointer each time. IOleWindow is served
    // by the in-place base that derives from it. No AddRef is needed here because the counts are
    // constants.
    STDMETHODIMP QueryInterface(REFIID iid, void **out) override
    {
        if (iid == IID_IUnknown || iid == IID_IOleClientSite)
            *out = static_cast<IOleClientSite *>(this);
        else if (in_place_ && (iid == IID_IOleInPlaceSite || iid == IID_IOleWindow))
            *out = static_cast<IOleInPlaceSite *>(this);
        else if (ambient_ != Ambient::none && iid == IID_IDispatch)
            *out = static_cast<IDispatch *>(this);
        else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        return S_OK;
    }
    // The counts are fixed and nothing is deleted on Release: a Site is a local variable of a
    // test, so its lifetime is the enclosing scope's, not its callers'.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker **out) override { *out = nullptr; return E_NOTIMPL; }
    STDMETHODIMP GetContainer(IOleContainer **out) override { *out = nullptr; return E_NOINTERFACE; }
    STDMETHODIMP ShowObject() override { return S_OK; }
    STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
    STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }
    // Reachable only when in_place_ is set, as QueryInterface otherwise refuses both interfaces
    // that carry this method.
    STDMETHODIMP GetWindow(HWND *window) override { *window = window_; return S_OK; }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    // S_FALSE refuses in-place activation, while GetWindow above still reports the window.
    STDMETHODIMP CanInPlaceActivate() override { return S_FALSE; }
    STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
    STDMETHODIMP OnUIActivate() override { return S_OK; }
    STDMETHODIMP GetWindowContext(IOleInPlaceFrame **, IOleInPlaceUIWindow **, LPRECT, LPRECT,
                                  LPOLEINPLACEFRAMEINFO) override { return E_NOTIMPL; }
    STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
    STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
    STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
    STDMETHODIMP DiscardUndoState() override { return S_OK; }
    STDMETHODIMP DeactivateAndUndo() override { return S_OK; }
    STDMETHODIMP OnPosRectChange(LPCRECT) override { return S_OK; }
    STDMETHODIMP GetTypeInfoCount(UINT *count) override { *count = 0; return S_OK; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *) override { return E_NOTIMPL; }
    // Answers the UserMode ambient property alone. The value must be VARIANT_TRUE (-1) or
    // VARIANT_FALSE, as a VT_BOOL is not a C++ bool.
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS *, VARIANT *result, EXCEPINFO *, UINT *) override
    {
        if (id != DISPID_AMBIENT_USERMODE || !result)
            return DISP_E_MEMBERNOTFOUND;
        result->vt = VT_BOOL;
        result->boolVal = ambient_ == Ambient::running ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

private:
    HWND window_;
    bool in_place_;
    Ambient ambient_;
};

// The dialogs of this process with a caption, the newest first found.
HWND find_dialog(const char *caption, bool with_list)
{
    // EnumWindows takes a plain function pointer, so its lambda cannot capture; this local struct
    // carries the criteria in and the result out through the LPARAM.
    struct Search {
        const char *caption;
        bool with_list;
        HWND found = nullptr;
    } search{caption, with_list};
    EnumWindows(
        [](HWND window, LPARAM lparam) -> BOOL {
            auto &s = *reinterpret_cast<Search *>(lparam);
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            char text[128] = "", cls[64] = "";
            GetWindowTextA(window, text, sizeof text);
            GetClassNameA(window, cls, sizeof cls);
            // #32770 is the system's dialog class, used by message boxes too. The template dialog
            // and its warnings even share a caption, so the presence of the template list is what
            // tells them apart.
            if (process == GetCurrentProcessId() && IsWindowVisible(window) && std::string(cls) == "#32770" &&
                std::string(text) == s.caption && (GetDlgItem(window, IDC_WRD_TEMPLATE_LIST) != nullptr) == s.with_list) {
                s.found = window;
                // Stopping early makes EnumWindows itself return FALSE, which is why the result is
                // read from the struct and not from that return value.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Polls 400 times at 25 ms, about ten seconds, then gives null. It is meant for a second thread:
// the call that opens a modal dialog does not return to the test's thread until the dialog is
// closed.
HWND wait_dialog(const char *caption, bool with_list)
{
    for (int i = 0; i < 400; i++) {
        if (HWND found = find_dialog(caption, with_list))
            return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return nullptr;
}

// 0xFFFF is the id of the static control that holds a message box's text. Text beyond 511
// characters would be cut off.
std::string box_text(HWND box)
{
    char text[512] = "";
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    return text;
}

// The list view writes through a pointer to this function's buffer, which works because the dialog
// lives in the same process. SendMessage waits for the dialog's thread to answer, so the buffer is
// filled before it is copied. The zeroed item asks for the first column.
std::vector<std::string> list_items(HWND dialog)
{
    HWND list = GetDlgItem(dialog, IDC_WRD_TEMPLATE_LIST);
    std::vector<std::string> out;
    const int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; i++) {
        char text[MAX_PATH] = "";
        LVITEMA item{};
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        out.push_back(text);
    }
    return out;
}

// Each test loads the module, has it register itself and then creates the control through COM from
// its ProgID, so the registry entries are exercised on the way to every call. The tests reach the
// control through IDispatch by member name, and check what reached the word processor in the
// journal file.
class WrdgateOcx : public testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("VNT_WORDPROC_SERVER"))
            GTEST_SKIP() << "the stand-in word processor is registered only in the wordproc fixture's prefix";
        // SUCCEEDED also accepts S_FALSE, the answer when COM is already initialized on this
        // thread in the same mode.
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        module_ = LoadLibraryA(ocx_path().c_str());
        ASSERT_NE(module_, nullptr) << ocx_path();
        auto entry = reinterpret_cast<HRESULT(WINAPI *)()>(reinterpret_cast<void *>(GetProcAddress(module_, "DllRegisterServer")));
        ASSERT_NE(entry, nullptr);
        // Registering again for each test matters: the unregistering test removes the keys that
        // CLSIDFromProgID and CoCreateInstance below depend on.
        ASSERT_EQ(entry(), S_OK);
        // The name holds the process id but not the test's name, so tests of one process share the
        // path. The file is removed here so that no test reads lines left by an earlier one.
        journal_ = (std::filesystem::temp_directory_path() /
                    ("vnt-wrdgate-ocx-" + std::to_string(GetCurrentProcessId()) + ".txt")).string();
        std::filesystem::remove(journal_);
        SetEnvironmentVariableA("VNT_WORDPROC_JOURNAL", journal_.c_str());
        SetEnvironmentVariableA("VNT_WORDPROC_FAIL", nullptr);
        CLSID clsid;
        ASSERT_EQ(CLSIDFromProgID(wide(WRD_PROGID).c_str(), &clsid), S_OK);
        ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                   reinterpret_cast<void **>(&control_)), S_OK);
    }
    // Runs after a skipped or failed SetUp as well, hence the checks on each member. The control
    // is released before CoUninitialize, since COM objects must not be used after it. A skipped
    // test leaves module_ null and so does not undo a CoInitialize it never made.
    void TearDown() override
    {
        if (control_)
            control_->Release();
        SetEnvironmentVariableA("VNT_WORDPROC_JOURNAL", nullptr);
        SetEnvironmentVariableA("VNT_WORDPROC_FAIL", nullptr);
        if (!journal_.empty())
            std::filesystem::remove(journal_);
        if (module_)
            CoUninitialize();
    }

    // A member by name with arguments in declared order (numbers and texts).
    HRESULT call(const char *name, const std::vector<std::variant<long, std::string>> &args, long *result = nullptr,
                 std::string *error = nullptr)
    {
        // GetIDsOfNames takes non-const text, so the name is kept in a local buffer that outlives
        // the call.
        std::wstring w = wide(name);
        LPOLESTR names[] = {w.data()};
        DISPID id = DISPID_UNKNOWN;
        HRESULT hr = control_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
        // An unknown name returns before result and error are written, so the caller still sees
        // the values it put there.
        if (FAILED(hr))
            return hr;
        std::vector<VARIANT> passed(args.size());
        for (size_t i = 0; i < args.size(); i++) {
            // Automation passes arguments last first: for {3, "x"}, passed[1] holds 3 and
            // passed[0] holds "x".
            VARIANT &v = passed[args.size() - 1 - i];
            VariantInit(&v);
            if (std::holds_alternative<long>(args[i])) {
                v.vt = VT_I4;
                v.lVal = std::get<long>(args[i]);
            } else {
                v.vt = VT_BSTR;
                // The caller owns the BSTRs it passes, so they are freed by VariantClear once
                // Invoke has returned, whether it succeeded or not.
                v.bstrVal = SysAllocString(wide(std::get<std::string>(args[i])).c_str());
            }
        }
        DISPPARAMS params{passed.empty() ? nullptr : passed.data(), nullptr, static_cast<UINT>(passed.size()), 0};
        VARIANT out;
        VariantInit(&out);
        // Zeroed so that after a call without an exception the description is null, which narrow
        // turns into empty text and SysFreeString accepts.
        EXCEPINFO excep{};
        hr = control_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &out, &excep, nullptr);
        for (VARIANT &v : passed)
            VariantClear(&v);
        // -999 marks a result that is not a VT_I4, such as the empty variant left by a failed
        // call, and keeps it apart from the members' own 0 and 1.
        if (result)
            *result = out.vt == VT_I4 ? out.lVal : -999;
        if (error)
            *error = narrow(excep.bstrDescription);
        // The strings in EXCEPINFO belong to the caller of Invoke; they are freed only after the
        // description has been copied above.
        SysFreeString(excep.bstrDescription);
        SysFreeString(excep.bstrSource);
        SysFreeString(excep.bstrHelpFile);
        VariantClear(&out);
        return hr;
    }
    // The template argument may be a file or a folder. With a folder the control opens its
    // template dialog, and this call blocks until another thread answers it. An error shows in hr
    // and error, while the return value is then -999.
    long make(const std::string &templ, std::string *error = nullptr, HRESULT *hr = nullptr)
    {
        long result = -999;
        const HRESULT got = call("MakeNewDocODBC", {templ, std::string("C:\\docs\\new.doc"), std::string(kDocDsn),
                                                    std::string(""), std::string(""), std::string("")},
                                 &result, error);
        if (hr)
            *hr = got;
        return result;
    }
    // A failed ASSERT here leaves only this helper, not the test that called it. The interface
    // obtained for the call is released at once.
    void set_site(Site &site)
    {
        IOleObject *object = nullptr;
        ASSERT_EQ(control_->QueryInterface(IID_IOleObject, reinterpret_cast<void **>(&object)), S_OK);
        object->SetClientSite(&site);
        object->Release();
    }
    std::vector<std::string> journal() const { return journal_file_lines(journal_); }
    std::string last(const std::string &prefix) const { return last_line_with(journal(), prefix); }

    HMODULE module_ = nullptr;
    IDispatch *control_ = nullptr;
    std::string journal_;
};

TEST_F(WrdgateOcx, RegistrationResourcesAndVersionBlockAreThoseOfTheControl)
{
    const std::string clsid = std::string("CLSID\\") + WRD_CLSID_TEXT;
    EXPECT_EQ(class_value(clsid), "Wrdgate Control");
    // This is 0x20491 in decimal (131072 + 1169), the same flags GetMiscStatus must report at the
    // end of this test. Among them is 0x400, OLEMISC_INVISIBLEATRUNTIME, which agrees with the
    // drawing test below.
    EXPECT_EQ(class_value(clsid + "\\MiscStatus\\1"), "132241");
    EXPECT_EQ(class_value(clsid + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(class_value(std::string("CLSID\\") + WRD_PAGE_CLSID_TEXT), "Wrdgate Property Page");
    EXPECT_NE(class_value(std::string("TypeLib\\") + WRD_LIBID_TEXT + "\\1.0"), "<none>");
    // The Insertable key would offer the control in the Insert Object dialogs of other programs,
    // so its absence is checked.
    EXPECT_EQ(class_value(clsid + "\\Insertable"), "<none>");

    char text[128];
    for (const auto &[id, expected] : {std::pair{IDS_WRD_TYPE_NAME, "Wrdgate Control"},
                                       {IDS_WRD_PAGE_TYPE_NAME, "Wrdgate Property Page"}, {IDS_WRD_PAGE_CAPTION, "General"}}) {
        LoadStringA(module_, id, text, sizeof text);
        EXPECT_STREQ(text, expected);
    }
    // Resource type 5 is RT_DIALOG.
    for (int dialog : {IDD_WRD_PAGE, IDD_WRD_TEMPLATES})
        EXPECT_NE(FindResourceA(module_, MAKEINTRESOURCEA(dialog), MAKEINTRESOURCEA(5)), nullptr) << dialog;
    for (const auto &[id, bits] : {std::pair{IDB_WRD_TOOLBOX, 4}, {IDB_WRD_TEMPLATE, 24}}) {
        // LR_CREATEDIBSECTION keeps the depth stored in the resource. Without it the bitmap is
        // converted to the display's format, and bmBitsPixel below would tell of the screen
        // instead of the 4 or 24 bits expected.
        HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(module_, MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
        ASSERT_NE(bitmap, nullptr) << id;
        BITMAP info{};
        GetObjectA(bitmap, sizeof info, &info);
        EXPECT_EQ(info.bmBitsPixel, bits) << id;
        EXPECT_EQ(info.bmWidth, 16);
        EXPECT_EQ(info.bmHeight, 16);
        DeleteObject(bitmap);
    }
    EXPECT_NE(LoadImageA(module_, MAKEINTRESOURCEA(IDI_WRD_ICON), IMAGE_ICON, 16, 16, 0), nullptr);

    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(ocx_path().c_str(), &handle);
    ASSERT_GT(size, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(ocx_path().c_str(), 0, size, block.data()));
    for (const auto &[name, expected] : {std::pair{"FileVersion", "1, 0, 0, 1"}, {"InternalName", "wrdgate"},
                                         {"OriginalFilename", "wrdgate.OCX"},
                                         {"ProductName", "wrdgate ActiveX Control Module"}}) {
        char *value = nullptr;
        UINT length = 0;
        // 040904B0 names the string table for US English (0409) in Unicode (code page 1200, 04B0).
        // The value returned points into block, which must stay alive while it is compared.
        ASSERT_TRUE(VerQueryValueA(block.data(), (std::string("\\StringFileInfo\\040904B0\\") + name).c_str(),
                                   reinterpret_cast<void **>(&value), &length)) << name;
        EXPECT_STREQ(value, expected);
    }
    void *marker = nullptr;
    UINT length = 0;
    // Only the presence of this string matters: it marks a module that can register itself,
    // whatever its text.
    EXPECT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904B0\\OLESelfRegister", &marker, &length));

    IOleObject *object = nullptr;
    ASSERT_EQ(control_->QueryInterface(IID_IOleObject, reinterpret_cast<void **>(&object)), S_OK);
    DWORD status = 0;
    object->GetMiscStatus(DVASPECT_CONTENT, &status);
    EXPECT_EQ(status, 0x20491u);
    object->Release();
}

// The module stays loaded and control_ stays valid, as only registry keys are removed. The next
// test's SetUp puts them back.
TEST_F(WrdgateOcx, UnregisteringLeavesNoneOfItsKeys)
{
    auto entry = reinterpret_cast<HRESULT(WINAPI *)()>(reinterpret_cast<void *>(GetProcAddress(module_, "DllUnregisterServer")));
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry(), S_OK);
    for (const std::string &key : {std::string("CLSID\\") + WRD_CLSID_TEXT, std::string("CLSID\\") + WRD_PAGE_CLSID_TEXT,
                                   std::string(WRD_PROGID) + "\\CLSID", std::string(WRD_PAGE_PROGID) + "\\CLSID",
                                   std::string("TypeLib\\") + WRD_LIBID_TEXT + "\\1.0"})
        EXPECT_EQ(class_value(key), "<none>") << key;
    // The word processor's own registration is not the control's to remove.
    EXPECT_NE(class_value("Word.Application\\CLSID"), "<none>");
}

// The steps share one control, so their order counts. An Init begins a slot and answers 0; an Add
// answers 0 only on a slot already begun. SqlAdd on 3 succeeds after SqlInit on 3, on 4 it gives
// 1, and index -1 is refused. SelectAdd on 1 gives 1 until SelectInit has begun that slot.
TEST_F(WrdgateOcx, TheSlotMembersAnswerByNameAsTheRulesSay)
{
    const struct {
        const char *member;
        long index;
        const char *text;
        long result;
    } steps[] = {
        {"SqlInit", 3, "x", 0}, {"SqlAdd", 3, "y", 0}, {"SqlAdd", 4, "z", 1}, {"SqlInit", -1, "w", 1},
        {"SelectAdd", 1, "a", 1}, {"SelectInit", 1, "a", 0}, {"SelectAdd", 1, "b", 0},
    };
    for (const auto &s : steps) {
        long result = -1;
        ASSERT_EQ(call(s.member, {s.index, std::string(s.text)}, &result), S_OK) << s.member;
        EXPECT_EQ(result, s.result) << s.member << " " << s.index;
    }
    EXPECT_EQ(call("SetDebugMode", {0L}), S_OK);
    // One argument for a member of two is refused by the dispatch layer as an error code, unlike a
    // bad index, which is a successful call answering 1.
    EXPECT_EQ(call("SqlInit", {std::string("x")}), DISP_E_BADPARAMCOUNT);
    // A path no file can have: refused at once, nothing started (Paint runs in WrdgatePaint).
    long picture = -1;
    // A double quote cannot appear in a Windows file name. The refusal shows as a result of 0,
    // with the call itself still S_OK.
    EXPECT_EQ(call("EditPicture", {std::string("C:\\p\".bmp")}, &picture), S_OK);
    EXPECT_EQ(picture, 0);
}

// The statement and field names are set once and serve both passes, which shows that making a
// letter does not use them up.
TEST_F(WrdgateOcx, ALetterGetsTheContainersWindowOrZeroWithoutAnInPlaceSite)
{
    WrdHarness files;
    const std::string templ = files.write_template("letter.dot", letter_template());
    call("SqlInit", {0L, std::string("SELECT last_name_first_name FROM kvn_patient WHERE chart_number = 1016")});
    call("SelectInit", {0L, std::string("name")});
    HWND container = CreateWindowA("STATIC", "container", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    for (const bool in_place : {true, false}) {
        Site site(container, in_place);
        set_site(site);
        EXPECT_EQ(make(templ), 0);
        // The journal writes the handle as a signed 32-bit number. Window handles have only 32
        // significant bits, so the narrowing loses nothing in a 64-bit build either.
        const std::string handle =
            in_place ? std::to_string(static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(container))) : "0";
        EXPECT_NE(last("call Application#1 445 method ").find("ref BSTR:C:\\docs\\new.doc, ref I4:" + handle + ","),
                  std::string::npos) << in_place;
        EXPECT_EQ(last("text header: "), "text header: Patient: O'Brien, Paul");
        EXPECT_EQ(last("live"), "live Application#1");
        HWND frame = FindWindowA(nullptr, "Vellumcast Writer - letter.dot");
        ASSERT_NE(frame, nullptr);
        // The frame must go before the next pass, or FindWindowA could find this one again and
        // pass without a new window. Removing the journal below keeps the passes' lines apart in
        // the same way.
        DestroyWindow(frame);
        std::filesystem::remove(journal_);
    }
    DestroyWindow(container);
}

// Two kinds of failure: an error raised by the running server comes back as DISP_E_EXCEPTION with
// its text, while a server that cannot be created gives a message box and a normal result of 0.
TEST_F(WrdgateOcx, ServerErrorsAreAutomationErrorsAndAServerThatCannotStartIsABox)
{
    WrdHarness files;
    call("SqlInit", {0L, std::string("SELECT 1")});
    call("SelectInit", {0L, std::string("x")});
    std::string error;
    HRESULT hr = S_OK;
    make(files.write_template("t.dot", letter_template(true, "=macro Other")), &error, &hr);
    EXPECT_EQ(hr, DISP_E_EXCEPTION);
    EXPECT_EQ(error, "Unable to run the specified macro");
    // No call to member 23, the put that makes the word processor visible, and the bare "live"
    // line below names no object still held.
    EXPECT_EQ(last("call Application#1 23 "), "");
    EXPECT_EQ(last("live"), "live");

    SetEnvironmentVariableA("VNT_WORDPROC_FAIL", "create");
    std::string shown;
    // Started before make, which blocks inside the message box until this thread dismisses it. If
    // no box appears the wait runs out, shown stays empty and the comparison fails.
    std::thread watcher([&] {
        if (HWND box = wait_dialog("wrdgate", false)) {
            shown = box_text(box);
            PostMessageA(box, WM_COMMAND, IDOK, 0);
        }
    });
    EXPECT_EQ(make(files.write_template("t.dot", letter_template())), 0);
    // The join comes before shown is read, so the two threads never touch the string at once.
    watcher.join();
    EXPECT_EQ(shown, "Couldn't start Word and get Application object.");
}

TEST_F(WrdgateOcx, TheTemplateDialogListsChoosesWarnsAndCancels)
{
    WrdHarness files;
    // The names are picked for the checks below: the upper-case extension must still match, the
    // text file and the subfolder must be left out, and "b" must come before "LETTER", which holds
    // only if case is ignored, since in byte order 'L' (0x4C) precedes 'b' (0x62).
    files.write_template("LETTER.DOT", letter_template());
    files.write_template("b.dot", letter_template());
    std::ofstream((files.dir / "notes.txt").string()) << "x";
    std::filesystem::create_directories(files.dir / "empty");
    const std::string folder = files.dir.string();

    // The folder's templates, sorted; LETTER chosen with OK.
    std::vector<std::string> shown;
    std::thread chooser([&] {
        HWND dialog = wait_dialog("Select Template", true);
        if (!dialog)
            return;
        shown = list_items(dialog);
        HWND list = GetDlgItem(dialog, IDC_WRD_TEMPLATE_LIST);
        LVITEMA item{};
        item.stateMask = item.state = LVIS_SELECTED | LVIS_FOCUSED;
        // Index 1 is LETTER, the second of the sorted items. The selection is sent, not posted, so
        // it is in place before the posted OK is handled.
        SendMessageA(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&item));
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(make(folder + "\\"), 0);
    chooser.join();
    EXPECT_EQ(shown, (std::vector<std::string>{"b", "LETTER"}));
    // The folder went in with a trailing backslash, yet the path has a single separator. The
    // extension is the lower-case .dot, although the file was written as LETTER.DOT.
    EXPECT_NE(last("call Documents#2 14 method ").find("ref BSTR:" + folder + "\\LETTER.dot,"), std::string::npos)
        << last("call Documents#2 14 method ");
    if (HWND frame = FindWindowA(nullptr, "Vellumcast Writer - LETTER.dot"))
        DestroyWindow(frame);
    std::filesystem::remove(journal_);

    // An empty folder: OK and a double click on empty space warn and leave the dialog open;
    // Cancel ends it with nothing made.
    std::vector<std::string> warnings;
    // Starts at a number the empty folder cannot give, so a dialog that never opened is not taken
    // for an empty list.
    size_t items = 99;
    std::thread canceller([&] {
        HWND dialog = wait_dialog("Select Template", true);
        if (!dialog)
            return;
        items = list_items(dialog).size();
        for (int attempt = 0; attempt < 2; attempt++) {
            // The first pass presses OK with nothing selected; the second double-clicks at (40,
            // 120) in the list, which has no items to hit.
            if (attempt == 0)
                PostMessageA(dialog, WM_COMMAND, IDOK, 0);
            else
                PostMessageA(GetDlgItem(dialog, IDC_WRD_TEMPLATE_LIST), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(40, 120));
            // The warning has the dialog's own caption, so false is needed here to find the box
            // and not the dialog behind it.
            if (HWND box = wait_dialog("Select Template", false)) {
                warnings.push_back(box_text(box));
                PostMessageA(box, WM_COMMAND, IDOK, 0);
                // Waits up to two seconds for the box to go. Otherwise the second pass could find
                // the first warning again and record it twice.
                for (int i = 0; i < 200 && IsWindow(box) && IsWindowVisible(box); i++)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        // Cancel is what lets the blocked make call return.
        if (IsWindow(dialog))
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(make((files.dir / "empty").string()), 0);
    canceller.join();
    EXPECT_EQ(items, 0u);
    EXPECT_EQ(warnings, (std::vector<std::string>{"Please select a template.", "Please select a template."}));
    // The journal was removed after the first letter, so an empty one shows that cancelling made
    // no call to the word processor.
    EXPECT_TRUE(journal().empty());
}

// In the container's editor the icon at the top left, the background left as it was; while the
// container runs its screens (or says nothing of it) nothing at all: the control is invisible at
// run time.
TEST_F(WrdgateOcx, DrawingPutsTheIconAtTheTopLeftInDesignModeOnly)
{
    IViewObject *view = nullptr;
    ASSERT_EQ(control_->QueryInterface(IID_IViewObject, reinterpret_cast<void **>(&view)), S_OK);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen's DC on purpose: a new memory DC holds a monochrome bitmap, and one
    // compatible with it could not show the colours tested.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 64, 64);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT all{0, 0, 64, 64};
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    const RECTL bounds{20, 10, 60, 50};
    for (Ambient ambient : {Ambient::design, Ambient::running, Ambient::none}) {
        SCOPED_TRACE(static_cast<int>(ambient));
        Site site(nullptr, false, ambient);
        set_site(site);
        FillRect(dc, &all, green);
        EXPECT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr, 0), S_OK);
        // The page's blue inside the icon's square at the bounds' corner; green everywhere else.
        EXPECT_EQ(GetPixel(dc, 20 + 7, 10 + 4), ambient == Ambient::design ? RGB(32, 96, 224) : RGB(0, 255, 0));
        // One point lies outside the bounds; the others lie inside them, 20 or more pixels from
        // the corner to the right, below or both. They catch a background fill or an icon
        // stretched over the bounds.
        for (const POINT p : {POINT{5, 5}, POINT{20 + 7, 10 + 20}, POINT{40, 40}, POINT{20 + 20, 10 + 4}})
            EXPECT_EQ(GetPixel(dc, p.x, p.y), RGB(0, 255, 0)) << p.x << "," << p.y;
        IOleObject *object = nullptr;
        ASSERT_EQ(control_->QueryInterface(IID_IOleObject, reinterpret_cast<void **>(&object)), S_OK);
        // Detaches the site while it still exists, as it is destroyed at the end of each pass.
        object->SetClientSite(nullptr);
        object->Release();
    }
    // The bitmap has to be selected out of the DC first, since GDI does not delete one that is
    // still selected.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteObject(green);
    DeleteDC(dc);
    view->Release();
}

// Hosted by a real container (Wine's ATL control host): the window of its in-place site reaches
// the template's macro.
TEST_F(WrdgateOcx, HostedByAContainerTheMacroGetsTheContainersWindow)
{
    OleInitialize(nullptr);
    HMODULE atl = LoadLibraryA("atl.dll");
    auto init = reinterpret_cast<BOOL(WINAPI *)()>(reinterpret_cast<void *>(GetProcAddress(atl, "AtlAxWinInit")));
    auto get_control = reinterpret_cast<HRESULT(WINAPI *)(HWND, IUnknown **)>(
        reinterpret_cast<void *>(GetProcAddress(atl, "AtlAxGetControl")));
    ASSERT_TRUE(init && get_control);
    init();
    HWND frame = CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    // The AtlAxWin class exists only after AtlAxWinInit has run. It takes the window's text as the
    // ProgID of the control to create and host.
    HWND host = CreateWindowExA(0, "AtlAxWin", WRD_PROGID, WS_CHILD | WS_VISIBLE, 0, 0, 100, 50, frame, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(host, nullptr);
    IUnknown *unknown = nullptr;
    ASSERT_EQ(get_control(host, &unknown), S_OK);
    IDispatch *hosted = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&hosted)), S_OK);
    unknown->Release();
    // call and make work on control_, so the hosted control takes its place for a while. Swapping
    // back before the Release leaves TearDown with the fixture's own control, and each is released
    // once.
    std::swap(hosted, control_);
    WrdHarness files;
    call("SqlInit", {0L, std::string("SELECT 1")});
    call("SelectInit", {0L, std::string("x")});
    EXPECT_EQ(make(files.write_template("hosted.dot", letter_template())), 0);
    std::swap(hosted, control_);
    hosted->Release();
    // The in-place site's window: the host's own, or its frame, as the container reports it.
    const std::string run = last("call Application#1 445 method ");
    // The closing comma makes the match exact: without it handle 12 would also be found in 123.
    const auto handle = [](HWND w) {
        return "ref I4:" + std::to_string(static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(w))) + ",";
    };
    EXPECT_TRUE(run.find(handle(host)) != std::string::npos || run.find(handle(frame)) != std::string::npos) << run;
    EXPECT_EQ(run.find("ref I4:0,"), std::string::npos) << run;
    if (HWND shown = FindWindowA(nullptr, "Vellumcast Writer - hosted.dot"))
        DestroyWindow(shown);
    // Destroying the frame destroys its child, the host window, as well.
    DestroyWindow(frame);
}

} // namespace
} // namespace controls_test

// TOVRA_TreeView.dll under Wine: self-registration and its undoing, a type library that cannot
// be registered, the dispatch schema as the type library gives it, property defaults of every
// new instance, the refused set of SelectedCount, and the version-only persistence.
#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>
#include <olectl.h>
#include <ocidl.h>

#include <string>
#include <vector>

#include "controls/tree/tree_ids.h"
#include "tests/controls/win32/tree_dll_path.h"

namespace {

// Widens byte by byte, which is right for the plain ASCII names and ids used here. The cast
// through unsigned char keeps a byte above 127 from turning into a negative value.
std::wstring wide(const char *text)
{
    std::wstring out;
    for (; *text; text++)
        out += static_cast<wchar_t>(static_cast<unsigned char>(*text));
    return out;
}

// A default value under HKEY_CLASSES_ROOT ("<none>" when the key is missing).
std::string class_value(const std::string &key, const char *name = nullptr)
{
    char value[512] = "";
    DWORD size = sizeof value;
    if (RegGetValueA(HKEY_CLASSES_ROOT, key.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return "<none>";
    return value;
}

// Asks for the key itself: a key left behind without a default value would pass for missing in
// class_value.
bool class_key_exists(const std::string &key)
{
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    RegCloseKey(handle);
    return true;
}

using EntryPoint = HRESULT(WINAPI *)();

// Holds the module loaded and COM initialised for one test. The exported entry points are called
// directly through module_, while controls are made through COM, which finds the library in the
// registry; tests that make a control therefore register first, and unregister at their end so
// that the next test starts without the classes.
class TreeDll : public testing::Test {
protected:
    void SetUp() override
    {
        // S_FALSE, COM already initialised on this thread, counts as success and is still balanced
        // by the CoUninitialize in TearDown.
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        module_ = LoadLibraryA(tree_dll_path().c_str());
        ASSERT_NE(module_, nullptr) << tree_dll_path();
    }
    void TearDown() override
    {
        if (module_)
            FreeLibrary(module_);
        CoUninitialize();
    }
    HRESULT call(HMODULE module, const char *name)
    {
        // The step through void * keeps compilers from warning about a cast between unlike
        // function types. An export that is missing gives E_FAIL, which fails the caller's
        // comparison with S_OK.
        auto entry = reinterpret_cast<EntryPoint>(reinterpret_cast<void *>(GetProcAddress(module, name)));
        return entry ? entry() : E_FAIL;
    }
    // A new control by its program id, as a host makes it.
    IDispatch *make_control()
    {
        // Needs the registration: the program id is looked up in the registry. The caller owns the
        // reference and gets null when either step fails.
        CLSID clsid;
        if (FAILED(CLSIDFromProgID(wide(TREE_PROGID).c_str(), &clsid)))
            return nullptr;
        IDispatch *control = nullptr;
        if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                    reinterpret_cast<void **>(&control))))
            return nullptr;
        return control;
    }
    DISPID id_of(IDispatch *control, const char *name)
    {
        std::wstring w = wide(name);
        LPOLESTR names[] = {w.data()};
        // Stays -1, the id COM uses for an unknown name, when the lookup fails, so a misspelt name
        // shows up in the comparison or as a failing Invoke.
        DISPID id = -1;
        control->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
        return id;
    }
    HRESULT get(IDispatch *control, const char *name, VARIANT *value, EXCEPINFO *excep = nullptr)
    {
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        // Initialised before the call, so the caller can look at the type even after a failure. A
        // text that comes back belongs to the caller, who clears it.
        VariantInit(value);
        return control->Invoke(id_of(control, name), IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                               value, excep, nullptr);
    }
    HRESULT put(IDispatch *control, const char *name, VARIANT value, EXCEPINFO *excep = nullptr)
    {
        // COM wants the new value of a property as an argument named DISPID_PROPERTYPUT. The
        // VARIANT is passed as a plain copy of the struct, so the caller keeps and frees the BSTR.
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS params{&value, &named, 1, 1};
        return control->Invoke(id_of(control, name), IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params,
                               nullptr, excep, nullptr);
    }
    std::string text_of(IDispatch *control, const char *name)
    {
        VARIANT v;
        // "<failed>" keeps a failed read, or one of another type, apart from a property that is
        // truly empty.
        if (FAILED(get(control, name, &v)) || v.vt != VT_BSTR)
            return "<failed>";
        std::string out;
        for (UINT i = 0; i < SysStringLen(v.bstrVal); i++)
            out += static_cast<char>(v.bstrVal[i]);
        VariantClear(&v);
        return out;
    }
    long long_of(IDispatch *control, const char *name)
    {
        VARIANT v;
        // -999 stands for a failure or a value that is not VT_I4; 0 could not, as several expected
        // values are 0.
        if (FAILED(get(control, name, &v)) || v.vt != VT_I4)
            return -999;
        return v.lVal;
    }

    HMODULE module_ = nullptr;
};

TEST_F(TreeDll, RegistersItsClassesAndTypeLibraryAndUnregisteringLeavesNothing)
{
    ASSERT_EQ(call(module_, "DllRegisterServer"), S_OK);
    const std::string clsid = std::string("CLSID\\") + TREE_CLSID_TEXT;
    EXPECT_EQ(class_value(clsid), "TOVRA_TreeView Control");
    EXPECT_EQ(class_value(clsid + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(class_value(clsid + "\\MiscStatus\\1"), "131473");
    EXPECT_EQ(class_value(clsid + "\\TypeLib"), TREE_LIBID_TEXT);
    EXPECT_EQ(class_value(clsid + "\\Version"), "1.0");
    EXPECT_EQ(class_value(std::string("CLSID\\") + TREE_PAGE_CLSID_TEXT), "TOVRA_TreeView Property Page");
    EXPECT_NE(class_value(std::string("TypeLib\\") + TREE_LIBID_TEXT + "\\1.0"), "<none>");
    // Goes from the program id through COM's own lookup back to the class id, as a host would, and
    // not by reading the key.
    CLSID by_progid{};
    ASSERT_EQ(CLSIDFromProgID(wide(TREE_PROGID).c_str(), &by_progid), S_OK);
    CLSID expected{};
    CLSIDFromString(wide(TREE_CLSID_TEXT).data(), &expected);
    EXPECT_TRUE(IsEqualCLSID(by_progid, expected));

    ASSERT_EQ(call(module_, "DllUnregisterServer"), S_OK);
    for (const std::string &key : {clsid, std::string("CLSID\\") + TREE_PAGE_CLSID_TEXT, std::string(TREE_PROGID),
                                   std::string(TREE_PAGE_PROGID), std::string("TypeLib\\") + TREE_LIBID_TEXT})
        EXPECT_FALSE(class_key_exists(key)) << key;
}

TEST_F(TreeDll, ALibraryWhoseTypeLibraryCannotBeLoadedRefusesToRegister)
{
    // A copy whose TYPELIB resource holds no type library.
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    const std::string copy = std::string(temp) + "tree_bad_typelib.dll";
    ASSERT_TRUE(CopyFileA(tree_dll_path().c_str(), copy.c_str(), FALSE));
    std::vector<WORD> languages;
    // Collects the languages under which the type library is stored. UpdateResourceA replaces an
    // entry only when type, name and language agree; under another language the garbage would be
    // added beside the real type library, which could still be loaded.
    EnumResourceLanguagesA(
        module_, "TYPELIB", MAKEINTRESOURCEA(1),
        [](HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR list) -> BOOL {
            reinterpret_cast<std::vector<WORD> *>(list)->push_back(language);
            return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&languages));
    // Without a language the loop below would change nothing and the test would prove nothing.
    ASSERT_FALSE(languages.empty());
    HANDLE update = BeginUpdateResourceA(copy.c_str(), FALSE);
    ASSERT_NE(update, nullptr);
    char garbage[] = "not a type library, not at all";
    for (WORD language : languages)
        ASSERT_TRUE(UpdateResourceA(update, "TYPELIB", MAKEINTRESOURCEA(1), language, garbage, sizeof garbage));
    ASSERT_TRUE(EndUpdateResourceA(update, FALSE));
    HMODULE stripped = LoadLibraryA(copy.c_str());
    ASSERT_NE(stripped, nullptr);
    EXPECT_EQ(call(stripped, "DllRegisterServer"), static_cast<HRESULT>(0x80040200));
    // Holds only when the class was absent before, which the unregistering at the end of the other
    // tests provides. The refusal must leave no half-made registration.
    EXPECT_FALSE(class_key_exists(std::string("CLSID\\") + TREE_CLSID_TEXT));
    FreeLibrary(stripped);
    DeleteFileA(copy.c_str());
}

TEST_F(TreeDll, EveryNewControlStartsWithTheDefaultsAndSelectedCountCannotBeSet)
{
    ASSERT_EQ(call(module_, "DllRegisterServer"), S_OK);
    IDispatch *first = make_control();
    ASSERT_NE(first, nullptr);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = 0;
    // The first control is moved away from the defaults in four properties and released. The
    // second must not see them: DocMultiSelect is 0 here and 1 there, DOBFormat "%d.%m.%Y" here
    // and "%m/%d/%Y" there.
    EXPECT_EQ(put(first, "DocMultiSelect", v), S_OK);
    v.lVal = 1;
    EXPECT_EQ(put(first, "DebugMode", v), S_OK);
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(L"%d.%m.%Y");
    EXPECT_EQ(put(first, "DOBFormat", text), S_OK);
    EXPECT_EQ(put(first, "DocFilter", text), S_OK);
    EXPECT_EQ(text_of(first, "DOBFormat"), "%d.%m.%Y");
    VariantClear(&text);
    EXPECT_EQ(long_of(first, "DocMultiSelect"), 0);
    first->Release();

    IDispatch *second = make_control();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(long_of(second, "DocMultiSelect"), 1);
    EXPECT_EQ(text_of(second, "DefaultExpand"), "1");
    EXPECT_EQ(text_of(second, "DOBFormat"), "%m/%d/%Y");
    EXPECT_EQ(long_of(second, "DebugMode"), 0);
    for (const char *empty : {"DocFilter", "DocTooltipFields", "LoginID", "ServerType", "Filter"})
        EXPECT_EQ(text_of(second, empty), "") << empty;
    EXPECT_EQ(long_of(second, "SelectedCount"), 0);
    EXPECT_EQ(text_of(second, "GetSelectedDocIds"), "");

    // Zeroed, because the strings are freed below whether or not the control filled them in, and
    // SysFreeString accepts null.
    EXCEPINFO excep{};
    v.lVal = 3;
    // Invoke itself reports only DISP_E_EXCEPTION; the reason for the refusal is in scode.
    EXPECT_EQ(put(second, "SelectedCount", v, &excep), DISP_E_EXCEPTION);
    EXPECT_EQ(excep.scode, CTL_E_SETNOTSUPPORTED);
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrHelpFile);

    // The version alone is saved: 1.0 as four bytes; a short stream does not load.
    IPersistStreamInit *persist = nullptr;
    ASSERT_EQ(second->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void **>(&persist)), S_OK);
    IStream *stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    EXPECT_EQ(persist->Save(stream, TRUE), S_OK);
    STATSTG stat{};
    stream->Stat(&stat, STATFLAG_NONAME);
    EXPECT_EQ(stat.cbSize.QuadPart, 4u);
    // Saving left the position behind the four bytes. The stream goes back to the start, the first
    // Load uses up the four bytes and the second finds none.
    LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(persist->Load(stream), S_OK);
    EXPECT_NE(persist->Load(stream), S_OK) << "nothing left to read";
    stream->Release();
    persist->Release();
    second->Release();
    EXPECT_EQ(call(module_, "DllUnregisterServer"), S_OK);
}

TEST_F(TreeDll, ThePropertyPageIsTheGeneralDialogTheControlNames)
{
    ASSERT_EQ(call(module_, "DllRegisterServer"), S_OK);
    IDispatch *control = make_control();
    ASSERT_NE(control, nullptr);
    ISpecifyPropertyPages *specify = nullptr;
    ASSERT_EQ(control->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void **>(&specify)), S_OK);
    // GetPages allocates the array and the caller frees it, after the class id in it has been used
    // to make the page.
    CAUUID pages{};
    ASSERT_EQ(specify->GetPages(&pages), S_OK);
    ASSERT_EQ(pages.cElems, 1u);
    IPropertyPage *page = nullptr;
    ASSERT_EQ(CoCreateInstance(pages.pElems[0], nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                               reinterpret_cast<void **>(&page)), S_OK);
    CoTaskMemFree(pages.pElems);
    PROPPAGEINFO info{};
    ASSERT_EQ(page->GetPageInfo(&info), S_OK);
    EXPECT_EQ(std::wstring(info.pszTitle ? info.pszTitle : L""), L"General");
    EXPECT_GT(info.size.cx, info.size.cy);
    CoTaskMemFree(info.pszTitle);
    HWND parent = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 500, 200, nullptr, nullptr, nullptr, nullptr);
    RECT area{0, 0, 400, 120};
    ASSERT_EQ(page->Activate(parent, &area, TRUE), S_OK);
    // The parent was empty, so its first child is the page's dialog; the dialog's first child is
    // its text.
    HWND dialog = GetWindow(parent, GW_CHILD);
    ASSERT_NE(dialog, nullptr);
    char text[200] = "";
    GetWindowTextA(GetWindow(dialog, GW_CHILD), text, sizeof text);
    EXPECT_EQ(std::string(text), "TODO: Place controls to manipulate properties of TOVRA_TreeView Control on this dialog.");
    EXPECT_EQ(page->IsPageDirty(), S_FALSE);
    // From the inside out: Deactivate takes the dialog away before the page and then the parent
    // window go.
    page->Deactivate();
    page->Release();
    DestroyWindow(parent);
    specify->Release();
    control->Release();
    EXPECT_EQ(call(module_, "DllUnregisterServer"), S_OK);
}

TEST_F(TreeDll, TheTypeLibraryGivesTheDispatchSchema)
{
    ASSERT_EQ(call(module_, "DllRegisterServer"), S_OK);
    IDispatch *control = make_control();
    ASSERT_NE(control, nullptr);
    // Asks the control for ids by name. Hosts may keep the numbers in compiled code, so a changed
    // id breaks them even when the name is still there.
    const struct {
        const char *name;
        DISPID id;
    } ids[] = {{"Init", 1}, {"document_id", 2}, {"SaveSelectedDocs", 4}, {"SetMenu", 5}, {"Filter", 6},
               {"Requery", 7}, {"SelectedCount", 8}, {"ExpandCabinet", 9}, {"DocMultiSelect", 10},
               {"GetSelectedDocIds", 13}, {"SqlInit", 14}, {"SqlAdd", 15}, {"DOBFormat", 16},
               {"GetCurrentObject", 22}, {"RefreshSelectedNode", 24}, {"LoginID", 25}, {"DebugMode", 30}};
    for (const auto &c : ids)
        EXPECT_EQ(id_of(control, c.name), c.id) << c.name;

    ITypeInfo *info = nullptr;
    ASSERT_EQ(control->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info), S_OK);
    UINT index = 0;
    BSTR help = nullptr;
    // Init: four texts; SqlInit: a number and a text, giving a number.
    FUNCDESC *desc = nullptr;
    bool seen_init = false, seen_sql = false;
    TYPEATTR *attr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    for (index = 0; index < attr->cFuncs; index++) {
        if (FAILED(info->GetFuncDesc(index, &desc)))
            continue;
        if (desc->memid == 1) {
            seen_init = true;
            ASSERT_EQ(desc->cParams, 4);
            for (int i = 0; i < 4; i++)
                EXPECT_EQ(desc->lprgelemdescParam[i].tdesc.vt, VT_BSTR);
            info->GetDocumentation(desc->memid, nullptr, &help, nullptr, nullptr);
            EXPECT_EQ(std::wstring(help ? help : L""), L"method Init");
            SysFreeString(help);
        }
        if (desc->memid == 14) {
            seen_sql = true;
            ASSERT_EQ(desc->cParams, 2);
            EXPECT_EQ(desc->lprgelemdescParam[0].tdesc.vt, VT_I4);
            EXPECT_EQ(desc->lprgelemdescParam[1].tdesc.vt, VT_BSTR);
            EXPECT_EQ(desc->elemdescFunc.tdesc.vt, VT_I4);
        }
        info->ReleaseFuncDesc(desc);
    }
    info->ReleaseTypeAttr(attr);
    // Without these two the test would pass when the loop met neither id.
    EXPECT_TRUE(seen_init);
    EXPECT_TRUE(seen_sql);
    info->Release();
    control->Release();
    EXPECT_EQ(call(module_, "DllUnregisterServer"), S_OK);
}

// The type library as LoadTypeLib reads it from the library: every property of the dispatch
// interface a dispinterface property with its id, its type and the help string "property " and
// its name; every method and event "method " and its name (SqlRequest's "method
// StatementRequest").
TEST_F(TreeDll, TheTypeLibraryGivesEveryMemberItsHelpString)
{
    ITypeLib *library = nullptr;
    // Reads the library from the file by its full path, so this test needs no registration.
    ASSERT_EQ(LoadTypeLib(wide(tree_dll_path().c_str()).c_str(), &library), S_OK);
    BSTR text = nullptr;
    ASSERT_EQ(library->GetDocumentation(-1, nullptr, &text, nullptr, nullptr), S_OK);
    EXPECT_EQ(std::wstring(text ? text : L""), L"Vellumcast_TreeView ActiveX Control module");
    SysFreeString(text);

    // The caller releases the result, which is null when the id is missing. The check inside is an
    // EXPECT, as an ASSERT returns without a value and cannot stand in a lambda that returns one;
    // the callers assert instead.
    const auto info_of = [&](const char *iid_text) {
        IID iid{};
        CLSIDFromString(wide(iid_text).data(), &iid);
        ITypeInfo *info = nullptr;
        EXPECT_EQ(library->GetTypeInfoOfGuid(iid, &info), S_OK) << iid_text;
        return info;
    };
    const auto help_of = [](ITypeInfo *info, MEMBERID id) {
        BSTR help = nullptr;
        info->GetDocumentation(id, nullptr, &help, nullptr, nullptr);
        std::wstring out = help ? help : L"";
        SysFreeString(help);
        return out;
    };

    ITypeInfo *dispatch = info_of(TREE_DISPATCH_IID_TEXT);
    ASSERT_NE(dispatch, nullptr);
    // In the order of the type library: row k is compared with variable k, so a property added in
    // the middle of the library needs its row at the same place.
    const struct Property {
        const wchar_t *name;
        MEMBERID id;
        VARTYPE type;
    } properties[] = {{L"document_id", 2, VT_I4},    {L"Filter", 6, VT_BSTR},        {L"SelectedCount", 8, VT_I4},
                      {L"DocMultiSelect", 10, VT_I4}, {L"DocFilter", 11, VT_BSTR},    {L"DocTooltipFields", 12, VT_BSTR},
                      {L"DOBFormat", 16, VT_BSTR},    {L"LoginID", 25, VT_BSTR},      {L"Security", 26, VT_I4},
                      {L"IsAdmin", 27, VT_I4},        {L"DefaultExpand", 28, VT_BSTR}, {L"ServerType", 29, VT_BSTR},
                      {L"DebugMode", 30, VT_I4}};
    TYPEATTR *attr = nullptr;
    ASSERT_EQ(dispatch->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->typekind, TKIND_DISPATCH);
    // Guards the loop: with more variables than rows, properties[k] would run past the table.
    ASSERT_EQ(attr->cVars, static_cast<WORD>(std::size(properties)));
    for (UINT k = 0; k < attr->cVars; k++) {
        VARDESC *var = nullptr;
        ASSERT_EQ(dispatch->GetVarDesc(k, &var), S_OK);
        const Property &p = properties[k];
        SCOPED_TRACE(k);
        EXPECT_EQ(var->varkind, VAR_DISPATCH);
        EXPECT_EQ(var->memid, p.id);
        EXPECT_EQ(var->elemdescVar.tdesc.vt, p.type);
        BSTR name = nullptr;
        dispatch->GetDocumentation(var->memid, &name, nullptr, nullptr, nullptr);
        EXPECT_EQ(std::wstring(name ? name : L""), p.name);
        SysFreeString(name);
        EXPECT_EQ(help_of(dispatch, var->memid), std::wstring(L"property ") + p.name);
        dispatch->ReleaseVarDesc(var);
    }
    // The dispatch interface's own methods; IDispatch's, restricted, come with every dispinterface.
    const auto own = [](const FUNCDESC *function) { return !(function->wFuncFlags & FUNCFLAG_FRESTRICTED); };
    int methods = 0;
    for (UINT k = 0; k < attr->cFuncs; k++) {
        FUNCDESC *function = nullptr;
        ASSERT_EQ(dispatch->GetFuncDesc(k, &function), S_OK);
        EXPECT_EQ(function->funckind, FUNC_DISPATCH);
        if (!own(function)) {
            dispatch->ReleaseFuncDesc(function);
            continue;
        }
        methods++;
        BSTR name = nullptr;
        dispatch->GetDocumentation(function->memid, &name, nullptr, nullptr, nullptr);
        EXPECT_EQ(help_of(dispatch, function->memid), std::wstring(L"method ") + (name ? name : L""));
        SysFreeString(name);
        dispatch->ReleaseFuncDesc(function);
    }
    // Catches a method added or lost, which the loop does not notice, since it compares each
    // function with its own name.
    EXPECT_EQ(methods, 16);
    dispatch->ReleaseTypeAttr(attr);
    dispatch->Release();

    ITypeInfo *events = info_of(TREE_EVENTS_IID_TEXT);
    ASSERT_NE(events, nullptr);
    ASSERT_EQ(events->GetTypeAttr(&attr), S_OK);
    int events_seen = 0;
    for (UINT k = 0; k < attr->cFuncs; k++) {
        FUNCDESC *function = nullptr;
        ASSERT_EQ(events->GetFuncDesc(k, &function), S_OK);
        if (!own(function)) {
            events->ReleaseFuncDesc(function);
            continue;
        }
        events_seen++;
        BSTR name = nullptr;
        events->GetDocumentation(function->memid, &name, nullptr, nullptr, nullptr);
        const std::wstring named = name ? name : L"";
        SysFreeString(name);
        EXPECT_EQ(help_of(events, function->memid),
                  std::wstring(L"method ") + (named == L"SqlRequest" ? L"StatementRequest" : named));
        events->ReleaseFuncDesc(function);
    }
    EXPECT_EQ(events_seen, 9);
    events->ReleaseTypeAttr(attr);
    events->Release();

    // The control class: the dispatch interface by default, the events its default source.
    ITypeInfo *control = info_of(TREE_CLSID_TEXT);
    ASSERT_NE(control, nullptr);
    ASSERT_EQ(control->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->typekind, TKIND_COCLASS);
    EXPECT_TRUE(attr->wTypeFlags & TYPEFLAG_FCONTROL);
    ASSERT_EQ(attr->cImplTypes, 2);
    control->ReleaseTypeAttr(attr);
    INT flags = 0;
    // Index 1 is the second of the two interfaces. The flags are compared as a whole: default and
    // source, and no other bit such as restricted.
    ASSERT_EQ(control->GetImplTypeFlags(1, &flags), S_OK);
    EXPECT_EQ(flags, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE);
    // The class holds only a reference to its event interface: the index gives a handle, the
    // handle a type info, and its guid must be that of the events.
    HREFTYPE ref = 0;
    ITypeInfo *source = nullptr;
    ASSERT_EQ(control->GetRefTypeOfImplType(1, &ref), S_OK);
    ASSERT_EQ(control->GetRefTypeInfo(ref, &source), S_OK);
    ASSERT_EQ(source->GetTypeAttr(&attr), S_OK);
    IID events_iid{};
    CLSIDFromString(wide(TREE_EVENTS_IID_TEXT).data(), &events_iid);
    EXPECT_TRUE(IsEqualIID(attr->guid, events_iid));
    source->ReleaseTypeAttr(attr);
    source->Release();
    control->Release();
    library->Release();
}

// A host's event sink that answers nothing: only advised and listed.
class QuietSink : public IDispatch {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        *out = nullptr;
        // Answers for the two interfaces it has and refuses the event interface's own id, so a
        // connection point must be content with IDispatch or IUnknown.
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDispatch))
            return E_NOINTERFACE;
        *out = static_cast<IDispatch *>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
    // Never deletes: the sinks live on the stack of the test, which reads refs to see whether all
    // references came back.
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs); }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS *, VARIANT *, EXCEPINFO *, UINT *) override
    {
        return S_OK;
    }
    // Starts at 1 for the test itself, so 1 again means that nobody else holds the sink.
    long refs = 1;
};

// Hosts that enumerate: the one connection point (the event interface's), and its connections
// as advised now, each sink with its cookie; an enumeration keeps what it had when it was made.
TEST_F(TreeDll, HostsListTheEventPointAndItsConnections)
{
    ASSERT_EQ(call(module_, "DllRegisterServer"), S_OK);
    IDispatch *control = make_control();
    ASSERT_NE(control, nullptr);
    IConnectionPointContainer *container = nullptr;
    ASSERT_EQ(control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void **>(&container)), S_OK);

    IEnumConnectionPoints *points = nullptr;
    ASSERT_EQ(container->EnumConnectionPoints(&points), S_OK);
    IConnectionPoint *listed[2] = {};
    ULONG fetched = 0;
    // Two are asked for and one is there: S_FALSE with the true count in fetched, and a reference
    // in listed[0] for the caller to release.
    EXPECT_EQ(points->Next(2, listed, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 1u);
    IID iid{};
    EXPECT_EQ(listed[0]->GetConnectionInterface(&iid), S_OK);
    IID events{};
    ASSERT_EQ(IIDFromString(wide(TREE_EVENTS_IID_TEXT).c_str(), &events), S_OK);
    EXPECT_TRUE(IsEqualIID(iid, events));
    // The count may be null when one item is asked for, but not for two, as the E_POINTER below
    // shows. Writing to listed + 1 keeps the first entry, which is still needed.
    EXPECT_EQ(points->Next(1, listed + 1, nullptr), S_FALSE) << "none left";
    EXPECT_EQ(points->Reset(), S_OK);
    EXPECT_EQ(points->Skip(2), S_FALSE);
    EXPECT_EQ(points->Next(2, listed + 1, nullptr), E_POINTER) << "more than one needs a count";
    points->Release();

    // Takes over the reference from the enumeration; it is released at the end of the test.
    IConnectionPoint *point = listed[0];
    QuietSink first, second;
    DWORD cookie_first = 0, cookie_second = 0;
    ASSERT_EQ(point->Advise(&first, &cookie_first), S_OK);
    ASSERT_EQ(point->Advise(&second, &cookie_second), S_OK);
    IEnumConnections *before = nullptr;
    ASSERT_EQ(point->EnumConnections(&before), S_OK);
    // The enumeration must hold references of its own, so that first stays reachable after its
    // connection is gone.
    ASSERT_EQ(point->Unadvise(cookie_first), S_OK);

    CONNECTDATA data[3] = {};
    fetched = 0;
    EXPECT_EQ(before->Next(3, data, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u) << "made before the unadvise";
    EXPECT_EQ(data[0].dwCookie, cookie_first);
    EXPECT_EQ(data[1].dwCookie, cookie_second);
    // Next hands out a reference with each entry; without these releases the counts checked at the
    // end would not be 1.
    for (ULONG i = 0; i < fetched; i++)
        data[i].pUnk->Release();
    IEnumConnections *clone = nullptr;
    ASSERT_EQ(before->Reset(), S_OK);
    // Skips first, so the position is 1 when the clone is made. The clone must give second next,
    // and go on working after before has been released.
    ASSERT_EQ(before->Skip(1), S_OK);
    ASSERT_EQ(before->Clone(&clone), S_OK);
    before->Release();
    EXPECT_EQ(clone->Next(1, data, nullptr), S_OK);
    EXPECT_EQ(data[0].dwCookie, cookie_second) << "the clone goes on where it was";
    data[0].pUnk->Release();
    clone->Release();

    IEnumConnections *after = nullptr;
    ASSERT_EQ(point->EnumConnections(&after), S_OK);
    EXPECT_EQ(after->Next(3, data, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 1u);
    EXPECT_EQ(data[0].pUnk, static_cast<IUnknown *>(&second));
    data[0].pUnk->Release();
    after->Release();

    // Checked after both before and its clone are released, as each may hold a reference to first
    // until then.
    EXPECT_EQ(first.refs, 1) << "every reference an enumeration took is given back";
    // The connection holds a reference as well, so second gets back to 1 only after this.
    ASSERT_EQ(point->Unadvise(cookie_second), S_OK);
    EXPECT_EQ(second.refs, 1);
    point->Release();
    container->Release();
    control->Release();
    EXPECT_EQ(call(module_, "DllUnregisterServer"), S_OK);
}

} // namespace

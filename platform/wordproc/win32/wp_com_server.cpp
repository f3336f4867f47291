// The stand-in word processor as an in-process automation server (vntwordproc.dll), registered
// under the word processor's program id "Word.Application" in the test prefixes. Each object of
// the model is an IDispatch that hands its calls, arguments in declared order, to the model
// (wp_server.h); GetIDsOfNames answers the model's member names. Each created application has a
// model of its own.
//
// Set up from the environment at creation: VNT_WORDPROC_JOURNAL names a file every journal line
// is appended to (opened and closed per line, so a test reads it while the server runs);
// VNT_WORDPROC_FAIL holds failure switches ("create", "add"). When the application is made
// visible a window titled "Vellumcast Writer - " and the template's name shows the main text.
#include <windows.h>
#include <ole2.h>
#include <oaidl.h>
#include <olectl.h>

#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "platform/wordproc/win32/wp_variant.h"
#include "platform/wordproc/wp_server.h"

namespace {

// The stand-in's own class id; only its program id is the word processor's.
const CLSID CLSID_VntWordproc = {0xE1123DA1, 0x5D88, 0x4720, {0xA6, 0x39, 0x46, 0xC2, 0xD2, 0xB6, 0xFE, 0x02}};
const wchar_t kFrameClass[] = L"VntWordprocFrame";

HMODULE module;
// One count for living WordObjects and LockServer calls together; the DLL may be unloaded only
// when it is 0.
LONG locks;

// One application's model with its window.
struct Session {
    WpServer server;
    HWND frame = nullptr;
    HWND text = nullptr;
    std::string title;

    explicit Session(WpSwitches switches) : server(switches) {}
    ~Session()
    {
        // Destroying the frame destroys its child edit control too, so text needs no call of its
        // own. Windows lets only the thread that created a window destroy it, so the last
        // reference has to go on that thread.
        if (frame)
            DestroyWindow(frame);
    }
};

// The stand-in runs in its host's thread, so the host's own window takes the focus back when the
// call that activated the word processor returns (a word processor of its own process keeps the
// front): the raise is posted, to come after that.
constexpr UINT kRaiseFrame = WM_APP + 1;

LRESULT CALLBACK frame_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == kRaiseFrame) {
        SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        SetForegroundWindow(window);
        return 0;
    }
    if (message == WM_SIZE) {
        // The edit control is the frame's one child and is stretched over the whole client area. A
        // size message can come before the control exists, hence the test.
        HWND child = GetWindow(window, GW_CHILD);
        if (child)
            MoveWindow(child, 0, 0, LOWORD(lparam), HIWORD(lparam), TRUE);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

void show_text(Session &session, const std::string &text)
{
    // The main text can change before the window was ever shown. Nothing is lost by returning,
    // because show_window loads the whole story when it creates the control.
    if (!session.text)
        return;
    std::string shown;
    for (char c : text) {
        // A multiline edit control breaks lines at CR LF, so "a\nb" is shown as "a\r\nb".
        if (c == '\n')
            shown += '\r';
        shown += c;
    }
    SetWindowTextW(session.text, wp_widen(shown).c_str());
}

void show_window(Session &session, bool visible)
{
    // The window is created at the first show and then kept: hiding only hides it. The title is
    // therefore settled at that first show and does not follow documents added later.
    if (visible && !session.frame) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = frame_proc;
        wc.hInstance = module;
        wc.lpszClassName = kFrameClass;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        RegisterClassW(&wc); // a second registration fails harmlessly
        std::string name = "Document1";
        if (!session.server.documents().empty()) {
            // The last document in the list names the window, by the part of its template path
            // after the last slash of either kind: "forms\letter.dot" gives "letter.dot". Without
            // a document the name stays "Document1".
            name = session.server.documents().back().template_path;
            const size_t slash = name.find_last_of("\\/");
            if (slash != std::string::npos)
                name.erase(0, slash + 1);
        }
        session.title = "Vellumcast Writer - " + name;
        session.frame = CreateWindowExW(0, kFrameClass, wp_widen(session.title).c_str(), WS_OVERLAPPEDWINDOW,
                                        40, 40, 560, 380, nullptr, nullptr, module, nullptr);
        session.text = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                                       WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY, 0, 0, 560,
                                       380, session.frame, nullptr, module, nullptr);
        show_text(session, session.server.story_text(kWpMainStory));
    }
    if (session.frame) {
        ShowWindow(session.frame, visible ? SW_SHOW : SW_HIDE);
        if (visible)
            UpdateWindow(session.frame);
    }
}

void append_journal(const std::string &path, const std::string &line)
{
    // Binary append mode keeps the line end a bare "\n". If the file cannot be opened the line is
    // dropped and the automation call goes on.
    FILE *file = std::fopen(path.c_str(), "ab");
    if (!file)
        return;
    std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
}

// A COM reference to one object of the model, known by its number in the session's server. Every
// WordObject shares ownership of the session, so the model and its window live until the last
// object is released, even if the application object went first.
class WordObject : public IDispatch {
public:
    WordObject(std::shared_ptr<Session> session, std::uint32_t object) : session_(std::move(session)), object_(object)
    {
        InterlockedIncrement(&locks);
    }

    STDMETHODIMP QueryInterface(REFIID iid, void **out) override
    {
        if (iid == IID_IUnknown || iid == IID_IDispatch) {
            *out = static_cast<IDispatch *>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
    STDMETHODIMP_(ULONG) Release() override
    {
        const LONG left = InterlockedDecrement(&refs_);
        // The model's object is released while session_ is still held, since deleting this may
        // destroy the session with its window. The count returned afterwards is a local copy, so
        // no member is touched after the delete.
        if (left == 0) {
            session_->server.release(object_);
            InterlockedDecrement(&locks);
            delete this;
        }
        return static_cast<ULONG>(left);
    }
    STDMETHODIMP GetTypeInfoCount(UINT *count) override
    {
        *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo **info) override
    {
        *info = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR *names, UINT count, LCID, DISPID *ids) override
    {
        HRESULT hr = S_OK;
        for (UINT i = 0; i < count; i++) {
            // Only the first name is a member; the names after it would be argument names, which
            // are not supported. Asking for any makes the whole call return DISP_E_UNKNOWNNAME,
            // though ids[0] still holds the member's id if it was found.
            ids[i] = i == 0 ? session_->server.dispid_of(object_, wp_narrow(names[i])) : DISPID_UNKNOWN;
            if (ids[i] == DISPID_UNKNOWN)
                hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
    }
    STDMETHODIMP Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS *params, VARIANT *result,
                        EXCEPINFO *exception, UINT *) override
    {
        // Automation passes arguments last first, so they are read from the end: for a call with
        // (a, b), rgvarg holds b, a, and args becomes a, b.
        std::vector<WpValue> args;
        if (params)
            for (UINT i = params->cArgs; i > 0; i--)
                args.push_back(wp_from_variant(params->rgvarg[i - 1]));
        // Callers by name send a property get with the method flag as well.
        int kind = kWpMethod;
        // A put flag decides before the others. Get and method together are ambiguous and are
        // settled by the member itself; with no get or put flag the call is a method.
        if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF))
            kind = kWpPropertyPut;
        else if ((flags & DISPATCH_PROPERTYGET) && (flags & DISPATCH_METHOD))
            kind = is_property(member) ? kWpPropertyGet : kWpMethod;
        else if (flags & DISPATCH_PROPERTYGET)
            kind = kWpPropertyGet;
        try {
            const WpValue value = session_->server.invoke(object_, member, kind, args);
            if (!result)
                return S_OK;
            VariantInit(result);
            // An object result goes out as a new WordObject on the same session. Its starting
            // count of 1 is the caller's reference, so no AddRef is needed.
            if (value.vt == kWpDispatch) {
                result->vt = VT_DISPATCH;
                result->pdispVal = new (std::nothrow) WordObject(session_, value.object);
                // No WordObject exists to release the model's object later, so it is released
                // here. The result is set back to empty so that it does not claim to hold an
                // object.
                if (!result->pdispVal) {
                    session_->server.release(value.object);
                    result->vt = VT_EMPTY;
                    return E_OUTOFMEMORY;
                }
            } else {
                wp_to_variant(value, result);
            }
            return S_OK;
        } catch (const WpFault &fault) {
            // Faults with a code of their own are returned as that code. Only kWpException becomes
            // DISP_E_EXCEPTION with a source and description, whose strings the caller must free.
            if (fault.hresult() != kWpException)
                return fault.hresult();
            if (exception) {
                ZeroMemory(exception, sizeof *exception);
                exception->bstrSource = SysAllocString(L"Vellumcast Writer");
                exception->bstrDescription = SysAllocString(wp_widen(fault.what()).c_str());
                exception->scode = fault.hresult();
            }
            return DISP_E_EXCEPTION;
        } catch (const std::bad_alloc &) {
            return E_OUTOFMEMORY;
        }
    }

private:
    bool is_property(DISPID member) const
    {
        // Used only when a call carries both flags. Quit, activate and run are methods on every
        // kind of object; the home-key id is a method only on a Selection, and on other kinds the
        // same number counts as a property.
        const WpServer::Kind kind = session_->server.kind_of(object_);
        return member != wp_dispid::kAppQuit && member != wp_dispid::kAppActivate && member != wp_dispid::kAppRun &&
               !(kind == WpServer::Kind::Selection && member == wp_dispid::kSelectionHomeKey);
    }

    // Private, so that outside code cannot delete an object and Release remains the way it ends.
    virtual ~WordObject() = default;
    std::shared_ptr<Session> session_;
    std::uint32_t object_;
    LONG refs_ = 1;
};

// The process's environment itself: a run time of the host's own may hold another copy.
std::string environment(const char *name)
{
    char value[1024];
    const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    // A value that does not fit makes the call return the size needed, which is at least the
    // buffer's size. Values over 1023 characters thus read as empty, the same as a variable that
    // is not set.
    return length && length < sizeof value ? std::string(value, length) : std::string();
}

// The one factory is a static object, so its reference counts are fixed numbers and it is never
// deleted. Holding it does not raise locks; a client that wants the DLL kept loaded calls
// LockServer.
class Factory : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void **out) override
    {
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *out = static_cast<IClassFactory *>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CreateInstance(IUnknown *outer, REFIID iid, void **out) override
    {
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        try {
            // The environment is read anew for each application, so a changed switch or journal
            // name takes effect at the next creation.
            auto session = std::make_shared<Session>(wp_switches_parse(environment("VNT_WORDPROC_FAIL")));
            const std::string journal = environment("VNT_WORDPROC_JOURNAL");
            if (!journal.empty())
                session->server.on_journal_line = [journal](const std::string &line) { append_journal(journal, line); };
            // The callbacks are stored in the server, which is part of the session. A shared
            // pointer in them would make the session own itself and never end; the raw pointer is
            // enough, as the server does not outlive the session.
            Session *raw = session.get();
            session->server.on_visible = [raw](bool visible) { show_window(*raw, visible); };
            session->server.on_main_text = [raw](const std::string &text) { show_text(*raw, text); };
            session->server.on_activate = [raw] {
                // Until the application has been made visible there is no frame, and activating
                // does nothing.
                if (raw->frame) {
                    PostMessageW(raw->frame, kRaiseFrame, 0, 0);
                    SetForegroundWindow(raw->frame);
                    BringWindowToTop(raw->frame);
                }
            };
            std::uint32_t app = 0;
            try {
                app = session->server.create_application();
            } catch (const WpFault &) {
                return CO_E_SERVER_EXEC_FAILURE;
            }
            // The object starts with the creator's reference, QueryInterface adds the caller's,
            // and Release drops the first. If the interface is not supported that Release is the
            // last one, and it deletes the object and with it the session.
            WordObject *object = new WordObject(session, app);
            const HRESULT hr = object->QueryInterface(iid, out);
            object->Release();
            return hr;
        } catch (const std::bad_alloc &) {
            return E_OUTOFMEMORY;
        }
    }
    STDMETHODIMP LockServer(BOOL lock) override
    {
        if (lock)
            InterlockedIncrement(&locks);
        else
            InterlockedDecrement(&locks);
        return S_OK;
    }
};

Factory factory;

std::wstring guid_text(REFGUID guid)
{
    wchar_t text[64];
    // The text form with its braces takes 38 characters and a terminating null, so 64 is enough.
    StringFromGUID2(guid, text, 64);
    return text;
}

// Creates the key if needed and writes one string value; a null name writes the key's default
// value.
bool set_value(const std::wstring &key, const wchar_t *name, const std::wstring &value)
{
    HKEY handle;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr) !=
        ERROR_SUCCESS)
        return false;
    // The size is in bytes and includes the terminating null: "Apartment" has 9 characters, so 10
    // times 2 makes 20 bytes.
    const LONG rc = RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(handle);
    return rc == ERROR_SUCCESS;
}

} // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    // The DLL's own handle is needed later to register the window class, to create the windows and
    // to find the path for registration.
    if (reason == DLL_PROCESS_ATTACH)
        module = instance;
    return TRUE;
}

HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void **out)
{
    if (clsid == CLSID_VntWordproc)
        return factory.QueryInterface(iid, out);
    *out = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT STDAPICALLTYPE DllCanUnloadNow(void)
{
    return locks == 0 ? S_OK : S_FALSE;
}

HRESULT STDAPICALLTYPE DllRegisterServer(void)
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(module, path, MAX_PATH);
    const std::wstring clsid = L"CLSID\\" + guid_text(CLSID_VntWordproc);
    // The writes stop at the first failure, and keys already written stay. The program id leads to
    // the class id, and the class id to this DLL's path. The "Apartment" model keeps calls on the
    // thread that created the object, which the window code depends on.
    const bool done = set_value(clsid, nullptr, L"Vellumcast Writer (stand-in word processor)") &&
                      set_value(clsid + L"\\InprocServer32", nullptr, path) &&
                      set_value(clsid + L"\\InprocServer32", L"ThreadingModel", L"Apartment") &&
                      set_value(clsid + L"\\ProgID", nullptr, L"Word.Application") &&
                      set_value(L"Word.Application\\CLSID", nullptr, guid_text(CLSID_VntWordproc));
    return done ? S_OK : SELFREG_E_CLASS;
}

HRESULT STDAPICALLTYPE DllUnregisterServer(void)
{
    // Both trees go with all their subkeys. The results are not looked at, so unregistering what
    // was never registered also succeeds.
    RegDeleteTreeW(HKEY_CLASSES_ROOT, (L"CLSID\\" + guid_text(CLSID_VntWordproc)).c_str());
    RegDeleteTreeW(HKEY_CLASSES_ROOT, L"Word.Application");
    return S_OK;
}

} // extern "C"

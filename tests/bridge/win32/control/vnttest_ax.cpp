// The ActiveX test control of the container's Windows tests: an in-place control whose type
// library (vnttest_ax.idl, compiled by widl) is embedded as TYPELIB 1.
//
// Four classes of one control differ in persistence and in OLEMISC_SETCLIENTSITEFIRST:
// VntAxBag ("Vellumcast.TestAx.Bag", a property bag, site first), VntAxStream (IPersistStreamInit
// only, site after), VntAxStorage (IPersistStorage only), VntAxFailLoad (a property bag whose
// Load fails, site first), VntAxFaultLoad (a property bag whose stored Fault, "access" or
// "divide", makes its Load fault), VntAxFaultyAccess and VntAxFaultyDivide (whose making faults).
// Fault(kind) faults in a method (1 an access violation, 2 a divide by zero). Each paints its window in its BackColor and holds a child edit
// window in its lower half; a click in its upper half fires Clicked(x, y). It keeps one
// reference to its in-place site on purpose, never given back, as careless controls do.
//
// A journal of what the container did to it, one line each: "ambient DISPID vt:value", "put
// DISPID vt:value", "read NAME vt:value", "client-site set|null", "load", "init-new",
// "freeze 1|0", "verb N", "ui-deactivate", "inplace-deactivate", "frame-activate 1|0",
// "ambient-change DISPID", "event N" (or "event N frozen"). The tests read it through the
// exported vnttest_ax_journal; when the environment names VNT_AX_JOURNAL, each line is also
// appended to that file (the end-to-end runs, where the control lives in vntrun32).
// vnttest_ax_live answers the controls alive.
#include <windows.h>
#include <ole2.h>
#include <oaidl.h>
#include <ocidl.h>
#include <olectl.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

namespace {

// These ids must match those in the type library, because type_info_of looks descriptions up by
// them. With a wrong IID_IVntAxControl the control would have no type information and
// GetIDsOfNames would know no name.
const IID IID_IVntAxControl = {0x7B1E2C40, 0x3D5A, 0x4F6B, {0x8E, 0x21, 0x5C, 0x4D, 0x3B, 0x2A, 0x02, 0x01}};
const IID DIID_DVntAxEvents = {0x7B1E2C40, 0x3D5A, 0x4F6B, {0x8E, 0x21, 0x5C, 0x4D, 0x3B, 0x2A, 0x02, 0x02}};
// Indexed by Persistence: kProgIds, factories and the enum keep this same order, and a control
// finds its own class id as kClasses[kind_].
const CLSID kClasses[] = {
    {0x7B1E2C40, 0x3D5A, 0x4F6B, {0x8E, 0x21, 0x5C, 0x4D, 0x3B, 0x2A, 0x02, 0x10}},
    {0x7B1E2C40, 0x3D5A, 0x4F6B, {0x8E, 0x21, 0x5C, 0x4D, 0x3B, 0x2A, 0x02, 0x11}},
    {0x7B1E2C40, 0x3D5A, 0x4F6B, {0x8E, 0x21, 0x5C, 0x4D, 0x3B, 0x2A, 0x02, 0x12}},
    {0x7B1E2C40, 0x3D5A, 0x4F6B, {0x8E, 0x21, 0x5C, 0x4D, 0x3B, 0x2A, 0x02, 0x13}},
    {0x7B1E2C40, 0x3D5A, 0x4F6B, {0x8E, 0x21, 0x5C, 0x4D, 0x3B, 0x2A, 0x02, 0x14}},
    {0x7B1E2C40, 0x3D5A, 0x4F6B, {0x8E, 0x21, 0x5C, 0x4D, 0x3B, 0x2A, 0x02, 0x15}},
    {0x7B1E2C40, 0x3D5A, 0x4F6B, {0x8E, 0x21, 0x5C, 0x4D, 0x3B, 0x2A, 0x02, 0x16}},
};
const wchar_t *const kProgIds[] = {L"Vellumcast.TestAx.Bag",       L"Vellumcast.TestAx.Stream",
                                   L"Vellumcast.TestAx.Storage",   L"Vellumcast.TestAx.FailLoad",
                                   L"Vellumcast.TestAx.FaultLoad", L"Vellumcast.TestAx.FaultyAccess",
                                   L"Vellumcast.TestAx.FaultyDivide"};
constexpr int kClassCount = sizeof kClasses / sizeof kClasses[0];
// Says how a control is loaded or how it faults, and is also the index into the class tables, so a
// new kind goes at the same place in each of them.
enum Persistence { BAG, STREAM, STORAGE, FAIL_LOAD, FAULT_LOAD, FAULTY_ACCESS, FAULTY_DIVIDE };

// GetIDsOfNames takes its ids from the type library and Invoke switches on these constants, so the
// two must agree. -501 is the standard id of a BackColor property.
constexpr DISPID kBackColor = -501, kCaption = 1, kSince = 2, kTicked = 3, kA = 4, kB = 5, kRename = 6, kClick = 7,
                 kFault = 8;
// An id of the event interface, so it does not clash with kCaption, which is also 1 but belongs to
// the control's own interface.
constexpr DISPID kClicked = 1;
const char kWindowClass[] = "VntTestAxControl";

// Set by DllMain. Used to find the file that holds the type library and as the owner of the window
// class.
HMODULE module;
LONG live_controls;
std::string journal;
// Loaded by the first type_info_of that succeeds and then kept for as long as the module is
// loaded.
ITypeLib *type_library;

// The pointer and the two numbers are volatile so that the compiler cannot work out the result
// beforehand and drop or replace the operation that has to fault.
int *volatile nowhere = nullptr;
volatile int zero_divisor = 0;
volatile int dividend = 7; // not 1: 1 / x needs no division

// Returns a reference the caller must release, or null. A failed load is not remembered, so the
// next call tries again.
ITypeInfo *type_info_of(REFGUID guid)
{
    if (!type_library) {
        // The type library is read from the module's own file, and REGKIND_NONE keeps the load
        // from registering it.
        wchar_t path[MAX_PATH];
        GetModuleFileNameW(module, path, MAX_PATH);
        if (FAILED(LoadTypeLibEx(path, REGKIND_NONE, &type_library)))
            return nullptr;
    }
    ITypeInfo *info = nullptr;
    if (FAILED(type_library->GetTypeInfoOfGuid(guid, &info)))
        return nullptr;
    return info;
}

// Characters from 128 up become "?" and a null text becomes an empty string, so journal lines are
// plain ASCII.
std::string narrow(const wchar_t *text)
{
    std::string out;
    for (; text && *text; text++)
        out += *text < 128 ? static_cast<char>(*text) : '?';
    return out;
}

// Writes a value as its type number, a colon and its text: a 32-bit integer 42 becomes "3:42". A
// value that cannot be turned into text leaves just the "3:" part.
std::string value_text(const VARIANT &v)
{
    char head[16];
    std::snprintf(head, sizeof head, "%d:", v.vt);
    std::string out = head;
    // Interfaces are written as "object" or "null" before any conversion is tried, since
    // converting an object to text would call its default property. The two pointer types share
    // their storage in the VARIANT, so one test serves both.
    if (v.vt == VT_DISPATCH || v.vt == VT_UNKNOWN)
        return out + (v.punkVal ? "object" : "null");
    if (v.vt == VT_BOOL) // as the number it is: 1 and -1 are both true
        return out + std::to_string(v.boolVal);
    VARIANT copy;
    VariantInit(&copy);
    // Dates in a fixed form, so that what the journal says does not follow the locale.
    if (v.vt == VT_DATE) {
        // The time of day is dropped: a date comes out as "7:2001-02-03", year first.
        SYSTEMTIME time{};
        VariantTimeToSystemTime(v.date, &time);
        char date[16];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", time.wYear, time.wMonth, time.wDay);
        return out + date;
    }
    if (SUCCEEDED(VariantChangeType(&copy, const_cast<VARIANT *>(&v), 0, VT_BSTR)))
        out += narrow(copy.bstrVal);
    // Also right after a failed conversion, because copy was initialised and is then still empty.
    VariantClear(&copy);
    return out;
}

// Adds the line to the journal in memory, then to the file if the environment names one. The file
// is opened and closed for each line, so a line is already written if the control faults right
// after it.
void note(const std::string &line)
{
    journal += line + "\n";
    char path[MAX_PATH];
    DWORD got = GetEnvironmentVariableA("VNT_AX_JOURNAL", path, sizeof path);
    // The call answers 0 when the variable is not set and the size needed when the path does not
    // fit; in both cases the memory journal alone is kept.
    if (got == 0 || got >= sizeof path)
        return;
    if (FILE *file = std::fopen(path, "a")) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}

std::string number(long value) { return std::to_string(value); }

// Faults as a careless control does, after saying so in the journal: 1 a write through a null
// pointer, 2 an integer divided by zero.
void fault(long kind, const char *where)
{
    // Noted before the fault, since control may not come back here. Any kind other than 1 or 2
    // leaves just this line and returns.
    note(std::string("fault ") + where + " " + number(kind));
    if (kind == 1)
        *nowhere = 1;
    else if (kind == 2)
        note(number(dividend / zero_divisor));
}

class Control;
LRESULT CALLBACK control_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Registers once for the module. The flag is set by a successful registration, so after a failure
// the next activation tries again.
void register_window_class()
{
    static bool done = false;
    if (done)
        return;
    WNDCLASSA wc{};
    wc.lpfnWndProc = control_wndproc;
    wc.hInstance = module;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kWindowClass;
    done = RegisterClassA(&wc) != 0;
}

// One control: every interface is a base class, so that QueryInterface answers by cast.
class Control : public IDispatch,
                public IOleObject,
                public IOleInPlaceObject,
                public IOleInPlaceActiveObject,
                public IOleControl,
                public IProvideClassInfo,
                public IConnectionPointContainer,
                public IConnectionPoint,
                public IPersistPropertyBag,
                public IPersistStreamInit,
                public IPersistStorage {
public:
    // Starts with one reference, held by whoever made it. info_ may be null, and the methods that
    // use it test for that.
    explicit Control(Persistence kind) : kind_(kind), info_(type_info_of(IID_IVntAxControl))
    {
        caption_ = SysAllocString(L"");
        InterlockedIncrement(&live_controls);
    }
    // The window goes first, while the members are still valid. The site and the sink are released
    // if still set; kept_site_ is left out, as the control means to keep it.
    virtual ~Control()
    {
        destroy_window();
        if (sink_)
            sink_->Release();
        if (site_)
            site_->Release();
        SysFreeString(caption_);
        if (info_)
            info_->Release();
        InterlockedDecrement(&live_controls);
    }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        *out = nullptr;
        // IUnknown is always answered through the IDispatch base. Each base has an IUnknown of its
        // own, and COM compares those pointers to tell whether two interfaces belong to one
        // object.
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IVntAxControl)
            *out = static_cast<IDispatch *>(this);
        else if (iid == IID_IOleObject)
            *out = static_cast<IOleObject *>(this);
        else if (iid == IID_IOleInPlaceObject || iid == IID_IOleWindow)
            *out = static_cast<IOleInPlaceObject *>(this);
        else if (iid == IID_IOleInPlaceActiveObject)
            *out = static_cast<IOleInPlaceActiveObject *>(this);
        else if (iid == IID_IOleControl)
            *out = static_cast<IOleControl *>(this);
        else if (iid == IID_IProvideClassInfo)
            *out = static_cast<IProvideClassInfo *>(this);
        else if (iid == IID_IConnectionPointContainer)
            *out = static_cast<IConnectionPointContainer *>(this);
        else if (iid == IID_IConnectionPoint)
            *out = static_cast<IConnectionPoint *>(this);
        else if (iid == IID_IPersistPropertyBag && (kind_ == BAG || kind_ == FAIL_LOAD || kind_ == FAULT_LOAD))
            *out = static_cast<IPersistPropertyBag *>(this);
        else if (iid == IID_IPersistStreamInit && kind_ == STREAM)
            *out = static_cast<IPersistStreamInit *>(this);
        else if (iid == IID_IPersistStorage && kind_ == STORAGE)
            *out = static_cast<IPersistStorage *>(this);
        // Persistence interfaces that do not fit the control's kind end here too, so a container
        // sees one way of loading it, or none for the two faulty kinds.
        if (!*out)
            return E_NOINTERFACE;
        // One count serves all the interfaces.
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The new count is kept in a local because references_ is gone once the object is deleted.
        LONG left = InterlockedDecrement(&references_);
        if (left == 0)
            delete this;
        return left;
    }

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *count) override
    {
        *count = info_ ? 1 : 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo **out) override
    {
        *out = nullptr;
        if (!info_ || index != 0)
            return DISP_E_BADINDEX;
        info_->AddRef();
        *out = info_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *names, UINT count, LCID, DISPID *ids) override
    {
        // Names and ids come from the type library, so without one no member can be found by name.
        return info_ ? DispGetIDsOfNames(info_, names, count, ids) : DISP_E_UNKNOWNNAME;
    }
    // Puts are handled first. Everything else is chosen by id alone, so a get and a method call of
    // the same id do the same.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS *params, VARIANT *result,
                                     EXCEPINFO *, UINT *) override
    {
        const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
        if (put) {
            if (!params || params->cArgs != 1)
                return DISP_E_BADPARAMCOUNT;
            VARIANT value;
            VariantInit(&value);
            // Noted before the conversion, so the journal shows the type the container sent: a
            // caption put as the integer 42 reads "put 1 3:42".
            note("put " + number(id) + " " + value_text(params->rgvarg[0]));
            // Each property is stored in one type. Ids without a case of their own are converted
            // as integers first and refused by the switch afterwards.
            VARTYPE type = id == kCaption ? VT_BSTR : id == kSince ? VT_DATE : id == kTicked ? VT_BOOL : VT_I4;
            HRESULT hr = VariantChangeType(&value, &params->rgvarg[0], 0, type);
            if (FAILED(hr))
                return DISP_E_TYPEMISMATCH;
            switch (id) {
            case kBackColor:
                back_color_ = value.lVal;
                repaint();
                break;
            case kCaption:
                SysFreeString(caption_);
                // The string moves into caption_. Marking the VARIANT empty stops the VariantClear
                // below from freeing it a second time.
                caption_ = value.bstrVal;
                value.vt = VT_EMPTY;
                break;
            case kSince:
                since_ = value.date;
                break;
            case kTicked:
                ticked_ = value.boolVal;
                break;
            case kA:
                a_ = value.lVal;
                break;
            case kB:
                b_ = value.lVal;
                break;
            default:
                VariantClear(&value);
                return DISP_E_MEMBERNOTFOUND;
            }
            VariantClear(&value);
            return S_OK;
        }
        VARIANT local;
        // A caller may want no result. The local one lets each case write without testing, and is
        // cleared at the end so that a string made for it is freed.
        if (!result)
            result = &local;
        VariantInit(result);
        switch (id) {
        case kBackColor:
            result->vt = VT_I4;
            result->lVal = back_color_;
            break;
        case kCaption:
            result->vt = VT_BSTR;
            // A copy, since the caller frees what it gets while the control keeps its own.
            result->bstrVal = SysAllocString(caption_);
            break;
        case kSince:
            result->vt = VT_DATE;
            result->date = since_;
            break;
        case kTicked:
            result->vt = VT_BOOL;
            result->boolVal = ticked_;
            break;
        case kA:
            result->vt = VT_I4;
            result->lVal = a_;
            break;
        case kB:
            result->vt = VT_I4;
            result->lVal = b_;
            break;
        case kRename: {
            // The control changes its own caption, as a user typing into it would.
            if (!params || params->cArgs != 1)
                return DISP_E_BADPARAMCOUNT;
            VARIANT text;
            VariantInit(&text);
            if (FAILED(VariantChangeType(&text, &params->rgvarg[0], 0, VT_BSTR)))
                return DISP_E_TYPEMISMATCH;
            SysFreeString(caption_);
            // The converted string now belongs to the control, so text is not cleared. No "put"
            // line is written: the container learns the new caption by asking for it.
            caption_ = text.bstrVal;
            break;
        }
        case kFault: {
            if (!params || params->cArgs != 1)
                return DISP_E_BADPARAMCOUNT;
            VARIANT kind;
            VariantInit(&kind);
            if (FAILED(VariantChangeType(&kind, &params->rgvarg[0], 0, VT_I4)))
                return DISP_E_TYPEMISMATCH;
            fault(kind.lVal, "method");
            break;
        }
        case kClick: {
            if (!params || params->cArgs != 2)
                return DISP_E_BADPARAMCOUNT;
            // Automation passes arguments last first. For Click(3, 4), rgvarg[0] holds 4 and
            // rgvarg[1] holds 3, so x is read from index 1.
            VARIANT x, y;
            VariantInit(&x);
            VariantInit(&y);
            VariantChangeType(&x, &params->rgvarg[1], 0, VT_I4);
            VariantChangeType(&y, &params->rgvarg[0], 0, VT_I4);
            fire_clicked(x.lVal, y.lVal);
            break;
        }
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
        if (result == &local)
            VariantClear(&local);
        return S_OK;
    }

    // IOleObject
    HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite *site) override
    {
        note(site ? "client-site set" : "client-site null");
        if (site_)
            site_->Release();
        site_ = site;
        // A null site, as a container gives on closing, ends here: there are no ambient properties
        // to read.
        if (!site_)
            return S_OK;
        site_->AddRef();
        // The reference kept on purpose (never released).
        IOleInPlaceSite *kept = nullptr;
        // Taken from the first site that offers the interface and not replaced when another site
        // is set.
        if (!kept_site_ && SUCCEEDED(site_->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void **>(&kept))))
            kept_site_ = kept;
        // Read as soon as the site arrives. For a class that wants its site first this comes
        // before Load, for the others after loading or initialising.
        read_ambients();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite **out) override
    {
        *out = site_;
        if (site_)
            site_->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Close(DWORD) override
    {
        InPlaceDeactivate();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InitFromData(IDataObject *, BOOL, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject **) override { return E_NOTIMPL; }
    // Activates the control: takes the window context from the site, then creates the control's
    // window with the edit window in it. The three accepted verbs do the same, and each call is
    // noted, even one that is refused.
    HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, LPMSG, IOleClientSite *site, LONG, HWND parent, LPCRECT rect) override
    {
        note("verb " + number(verb));
        if (verb != OLEIVERB_INPLACEACTIVATE && verb != OLEIVERB_SHOW && verb != OLEIVERB_UIACTIVATE)
            return OLEOBJ_S_INVALIDVERB;
        // A caller may leave the site out; the one from SetClientSite is then used.
        if (!site)
            site = site_;
        // Already active: a further verb moves the window at most and never makes a second one.
        if (window_) {
            if (rect)
                SetObjectRects(rect, rect);
            return S_OK;
        }
        IOleInPlaceSite *inplace = nullptr;
        if (!site || FAILED(site->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void **>(&inplace))))
            return E_UNEXPECTED;
        // Compared with S_OK and not tested with FAILED, because a site refuses with S_FALSE,
        // which counts as success.
        if (inplace->CanInPlaceActivate() != S_OK) {
            inplace->Release();
            return E_FAIL;
        }
        inplace->OnInPlaceActivate();
        IOleInPlaceFrame *frame = nullptr;
        IOleInPlaceUIWindow *document = nullptr;
        RECT position{}, clip{};
        OLEINPLACEFRAMEINFO info{};
        // The caller fills in the size, by which the site knows which version of the structure it
        // may write.
        info.cb = sizeof info;
        HRESULT hr = inplace->GetWindowContext(&frame, &document, &position, &clip, &info);
        note("window-context " + number(SUCCEEDED(hr)) + " mdi " + number(info.fMDIApp) + " accel " +
             number(static_cast<long>(info.cAccelEntries)) + " frame " + number(frame != nullptr));
        // The frame and the document window are wanted for the journal alone, so the references
        // the site gave are returned at once.
        if (frame)
            frame->Release();
        if (document)
            document->Release();
        // The caller's parent and rectangle come first; what the site answers is the fallback for
        // either.
        HWND host = parent;
        if (!host)
            inplace->GetWindow(&host);
        inplace->Release();
        RECT at = rect ? *rect : position;
        register_window_class();
        // The control passes itself as the creation parameter. control_wndproc stores it on
        // WM_NCCREATE, so messages sent before this call returns already reach the control.
        window_ = CreateWindowExA(0, kWindowClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, at.left, at.top,
                                  at.right - at.left, at.bottom - at.top, host, nullptr, module, this);
        if (!window_)
            return E_FAIL;
        // The size of 10 by 10 is a placeholder that place_edit replaces at once.
        edit_ = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 0, 0, 10, 10,
                                window_, nullptr, module, nullptr);
        place_edit();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Update() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID *out) override
    {
        *out = kClasses[kind_];
        return S_OK;
    }
    // Tells the caller to take the type's name from the registry.
    HRESULT STDMETHODCALLTYPE GetUserType(DWORD, LPOLESTR *) override { return OLE_S_USEREG; }
    HRESULT STDMETHODCALLTYPE SetExtent(DWORD, SIZEL *size) override
    {
        if (size)
            extent_ = *size;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD, SIZEL *size) override
    {
        *size = extent_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Advise(IAdviseSink *, DWORD *) override { return E_NOTIMPL; }
    // Unadvise(DWORD) is the connection point's (below): both interfaces name it alike.
    HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD, DWORD *status) override
    {
        *status = OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_INSIDEOUT | OLEMISC_RECOMPOSEONRESIZE;
        // Asks the container to set the site before Load. The ambient colour is then read first
        // and a BackColor from the bag replaces it; back_color_set_ covers the other order.
        if (kind_ == BAG || kind_ == FAIL_LOAD || kind_ == FAULT_LOAD)
            *status |= OLEMISC_SETCLIENTSITEFIRST;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE *) override { return E_NOTIMPL; }

    // IOleWindow and IOleInPlaceObject (IOleInPlaceActiveObject shares GetWindow)
    HRESULT STDMETHODCALLTYPE GetWindow(HWND *out) override
    {
        *out = window_;
        return window_ ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override
    {
        // Removes the window but keeps caption, colour and the other values, so a later verb can
        // activate the control again with them.
        note("inplace-deactivate");
        destroy_window();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UIDeactivate() override
    {
        note("ui-deactivate");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT position, LPCRECT) override
    {
        if (window_ && position)
            MoveWindow(window_, position->left, position->top, position->right - position->left,
                       position->bottom - position->top, TRUE);
        // The edit window's place follows from the control's height, so it is worked out again
        // after each move.
        place_edit();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { return E_NOTIMPL; }

    // IOleInPlaceActiveObject
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG msg) override
    {
        // Ctrl+Q is the control's own key: translated, and the runtime never sees it.
        if (msg && msg->message == WM_KEYDOWN && msg->wParam == 'Q' && (GetKeyState(VK_CONTROL) & 0x8000)) {
            note("accelerator ctrl-q");
            return S_OK;
        }
        // S_FALSE says that the key was not used here and is left to the container.
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL active) override
    {
        note("frame-activate " + number(active ? 1 : 0));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow *, BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }

    // IOleControl
    HRESULT STDMETHODCALLTYPE GetControlInfo(CONTROLINFO *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnMnemonic(MSG *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnAmbientPropertyChange(DISPID id) override
    {
        note("ambient-change " + number(id));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE FreezeEvents(BOOL freeze) override
    {
        // A depth and not a flag, since freezes may nest: after two freezes and one thaw the
        // events are still held back.
        frozen_ += freeze ? 1 : -1;
        note("freeze " + number(freeze ? 1 : 0));
        return S_OK;
    }

    // IProvideClassInfo
    HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo **out) override
    {
        *out = type_info_of(kClasses[kind_]);
        return *out ? S_OK : E_FAIL;
    }

    // IConnectionPointContainer
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint **out) override
    {
        *out = nullptr;
        // The control offers one connection point, for its event interface, and that point is the
        // control itself.
        if (iid != DIID_DVntAxEvents)
            return CONNECT_E_NOCONNECTION;
        *out = static_cast<IConnectionPoint *>(this);
        AddRef();
        return S_OK;
    }
    // IConnectionPoint: one sink at a time
    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID *iid) override
    {
        *iid = DIID_DVntAxEvents;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer **out) override
    {
        *out = static_cast<IConnectionPointContainer *>(this);
        AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Advise(IUnknown *sink, DWORD *cookie) override
    {
        // There is room for one sink; a second one is refused until Unadvise clears sink_.
        if (sink_)
            return CONNECT_E_ADVISELIMIT;
        // The reference from QueryInterface is the one the control holds on the sink. Unadvise
        // gives it back, or the destructor does.
        if (FAILED(sink->QueryInterface(DIID_DVntAxEvents, reinterpret_cast<void **>(&sink_))))
            return CONNECT_E_CANNOTCONNECT;
        *cookie = 1;
        note("advise");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override
    {
        // The cookie is not looked at, as there is at most one connection.
        if (sink_)
            sink_->Release();
        sink_ = nullptr;
        note("unadvise");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections **) override { return E_NOTIMPL; }

    // IPersist and its three kinds
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID *out) override
    {
        *out = kClasses[kind_];
        return S_OK;
    }
    // The property bag and the stream interfaces both declare this method with the same signature,
    // so this one body answers for both.
    HRESULT STDMETHODCALLTYPE InitNew() override
    {
        note("init-new");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Load(IPropertyBag *bag, IErrorLog *) override
    {
        note("load");
        // Fails before anything is read, so the journal shows "load" with no "read" lines after
        // it.
        if (kind_ == FAIL_LOAD)
            return E_FAIL;
        if (kind_ == FAULT_LOAD) {
            VARIANT how;
            VariantInit(&how);
            how.vt = VT_BSTR;
            // The stored text picks the fault: "access" gives 1, "divide" gives 2. Any other text
            // gives 0, which writes its line and lets the load go on.
            if (SUCCEEDED(bag->Read(L"Fault", &how, nullptr)) && how.bstrVal)
                fault(!lstrcmpW(how.bstrVal, L"access") ? 1 : !lstrcmpW(how.bstrVal, L"divide") ? 2 : 0, "load");
            VariantClear(&how);
        }
        read_from(bag, L"Caption", VT_BSTR);
        read_from(bag, L"BackColor", VT_I4);
        // VT_EMPTY leaves the type to the bag, so the journal shows what the container really
        // stored; the other three name the type they want.
        read_from(bag, L"Ticked", VT_EMPTY);
        read_from(bag, L"Since", VT_DATE);
        // A property missing from the bag does not fail the load: read_from notes it as absent and
        // the default stays.
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Save(IPropertyBag *, BOOL, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsDirty() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE Load(LPSTREAM) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Save(LPSTREAM, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InitNew(IStorage *storage) override
    {
        note(storage ? "init-new storage" : "init-new no-storage");
        return storage ? S_OK : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE Load(IStorage *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Save(IStorage *, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SaveCompleted(IStorage *) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE HandsOffStorage() override { return S_OK; }

    // The window's side.
    void paint(HWND window)
    {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        // Black if the translation fails. BackColor may name a system colour instead of an RGB
        // value, so it is translated before use.
        COLORREF color = 0;
        OleTranslateColor(static_cast<OLE_COLOR>(back_color_), nullptr, &color);
        HBRUSH brush = CreateSolidBrush(color);
        RECT client;
        GetClientRect(window, &client);
        // Fills the whole client area, because WM_ERASEBKGND is answered without erasing anything.
        FillRect(dc, &client, brush);
        DeleteObject(brush);
        EndPaint(window, &ps);
    }
    void clicked(int x, int y) { fire_clicked(x, y); }
    // For a window destroyed from outside, for example along with its parent. The edit window is
    // its child and goes with it, so both handles are dropped.
    void window_gone() { window_ = edit_ = nullptr; }

private:
    void read_ambients()
    {
        IDispatch *ambient = nullptr;
        // A site without IDispatch has no ambient properties, and the journal then gets no
        // "ambient" lines.
        if (FAILED(site_->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&ambient))))
            return;
        for (DISPID id : {DISPID_AMBIENT_USERMODE, DISPID_AMBIENT_LOCALEID, DISPID_AMBIENT_BACKCOLOR,
                          DISPID_AMBIENT_UIDEAD, DISPID_AMBIENT_AUTOCLIP, DISPID_AMBIENT_FONT}) {
            DISPPARAMS none{nullptr, nullptr, 0, 0};
            VARIANT value;
            VariantInit(&value);
            HRESULT hr = ambient->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr);
            note("ambient " + number(id) + " " + (SUCCEEDED(hr) ? value_text(value) : "failed"));
            // Applied when no BackColor has been loaded from a bag, so a stored colour wins
            // whichever arrives first.
            if (id == DISPID_AMBIENT_BACKCOLOR && SUCCEEDED(hr) && value.vt == VT_I4 && !back_color_set_)
                back_color_ = value.lVal;
            // Needed for values that own something, such as the font, which comes as an object.
            VariantClear(&value);
        }
        ambient->Release();
    }

    // Reads one property, notes it and stores it. A value of another type than its member needs is
    // still noted but not stored.
    void read_from(IPropertyBag *bag, const wchar_t *name, VARTYPE type)
    {
        VARIANT value;
        VariantInit(&value);
        value.vt = type;
        HRESULT hr = bag->Read(name, &value, nullptr);
        note("read " + narrow(name) + " " + (SUCCEEDED(hr) ? value_text(value) : "absent"));
        if (SUCCEEDED(hr)) {
            if (!lstrcmpW(name, L"Caption") && value.vt == VT_BSTR) {
                SysFreeString(caption_);
                // Copied, since the VariantClear below frees the bag's string.
                caption_ = SysAllocString(value.bstrVal);
            } else if (!lstrcmpW(name, L"BackColor") && value.vt == VT_I4) {
                back_color_ = value.lVal;
                back_color_set_ = true;
            } else if (!lstrcmpW(name, L"Ticked") && value.vt == VT_BOOL) {
                ticked_ = value.boolVal;
            } else if (!lstrcmpW(name, L"Since") && value.vt == VT_DATE) {
                since_ = value.date;
            }
        }
        VariantClear(&value);
    }

    void fire_clicked(long x, long y)
    {
        // Frozen is tested before the sink, so a frozen control without a sink is noted as
        // "frozen", not "unheard". The event is dropped, not kept for the thaw.
        if (frozen_ > 0 || !sink_) {
            note("event " + number(kClicked) + (frozen_ > 0 ? " frozen" : " unheard"));
            return;
        }
        note("event " + number(kClicked));
        VARIANT args[2];
        VariantInit(&args[0]);
        VariantInit(&args[1]);
        args[0].vt = VT_I4; // the last argument first
        args[0].lVal = y;
        args[1].vt = VT_I4;
        args[1].lVal = x;
        DISPPARAMS params{args, nullptr, 2, 0};
        AddRef(); // the handler may release the control's last holder
        sink_->Invoke(kClicked, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
        // May delete the control if the handler let go of the last other reference, so no member
        // may be touched after this line.
        Release();
    }

    // Gives the edit window the lower half and leaves the upper half bare for clicks. The odd
    // pixel goes to the edit window: a height of 101 gives a half of 50 and an edit height of 51.
    void place_edit()
    {
        if (!window_ || !edit_)
            return;
        RECT client;
        GetClientRect(window_, &client);
        const int half = (client.bottom - client.top) / 2;
        MoveWindow(edit_, 0, half, client.right - client.left, client.bottom - client.top - half, TRUE);
    }

    void repaint()
    {
        if (window_)
            InvalidateRect(window_, nullptr, TRUE);
    }

    // Called by InPlaceDeactivate and the destructor. The window's pointer to the control is
    // cleared first, so messages sent during DestroyWindow find no control to call.
    void destroy_window()
    {
        if (window_) {
            SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
            DestroyWindow(window_);
        }
        window_ = edit_ = nullptr;
    }

    // The first reference belongs to the factory, which drops it once the caller has its own.
    LONG references_ = 1;
    Persistence kind_;
    ITypeInfo *info_;
    IOleClientSite *site_ = nullptr;
    IOleInPlaceSite *kept_site_ = nullptr;
    IDispatch *sink_ = nullptr;
    HWND window_ = nullptr;
    HWND edit_ = nullptr;
    // One inch each way, in the hundredths of a millimetre that OLE uses for extents.
    SIZEL extent_{2540, 2540};
    long back_color_ = 0xFFFFFF;
    bool back_color_set_ = false;
    BSTR caption_;
    DATE since_ = 0;
    // Kept as the raw VARIANT_BOOL, so a get answers the number that was put.
    VARIANT_BOOL ticked_ = 0;
    long a_ = 0, b_ = 0;
    int frozen_ = 0;
};

LRESULT CALLBACK control_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // The first point at which the pointer from CreateWindowExA can be stored. Before this, and
    // after destroy_window has cleared it, control is null, so each use below tests it.
    if (message == WM_NCCREATE) {
        auto *create = reinterpret_cast<CREATESTRUCTA *>(lparam);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto *control = reinterpret_cast<Control *>(GetWindowLongPtrA(window, GWLP_USERDATA));
    switch (message) {
    case WM_PAINT:
        if (control) {
            control->paint(window);
            return 0;
        }
        break;
    case WM_ERASEBKGND:
        // Reports the background as erased; painting covers it all and this avoids a flicker.
        return 1;
    case WM_LBUTTONDOWN:
        SetFocus(window);
        // The casts through short keep the sign of each coordinate: a low word of 0xFFFF is -1,
        // not 65535. Clicks on the lower half go to the edit window and do not arrive here.
        if (control)
            control->clicked(static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam)));
        return 0;
    case WM_NCDESTROY:
        if (control)
            control->window_gone();
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

// Makes controls of one kind. The factories are static objects, so AddRef and Release answer fixed
// numbers and nothing is ever deleted.
class Factory : public IClassFactory {
public:
    explicit Factory(Persistence kind) : kind_(kind) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *out = static_cast<IClassFactory *>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown *outer, REFIID iid, void **out) override
    {
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        // Faults before a control exists, so the count of live controls is unchanged by a failed
        // making.
        if (kind_ == FAULTY_ACCESS || kind_ == FAULTY_DIVIDE)
            fault(kind_ == FAULTY_ACCESS ? 1 : 2, "create");
        // Running out of memory becomes a status, since an exception must not cross a COM call.
        auto *control = new (std::nothrow) Control(kind_);
        if (!control)
            return E_OUTOFMEMORY;
        HRESULT hr = static_cast<IDispatch *>(control)->QueryInterface(iid, out);
        // Drops the factory's own reference. If QueryInterface failed this was the last one and
        // the control is deleted here; otherwise the caller's reference keeps it.
        static_cast<IDispatch *>(control)->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    Persistence kind_;
};

// In the order of kClasses, because DllGetClassObject uses one index for both.
Factory factories[] = {Factory(BAG),        Factory(STREAM),        Factory(STORAGE),      Factory(FAIL_LOAD),
                       Factory(FAULT_LOAD), Factory(FAULTY_ACCESS), Factory(FAULTY_DIVIDE)};

// Creates the key if it is missing and writes a text value; a null name writes the key's default
// value.
bool set_value(const std::wstring &key, const wchar_t *name, const std::wstring &value)
{
    HKEY made;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &made, nullptr) !=
        ERROR_SUCCESS)
        return false;
    // The size is in bytes and includes the closing zero: "Apartment" has 9 characters, so (9 + 1)
    // * 2 = 20 bytes.
    LONG rc = RegSetValueExW(made, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                             static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(made);
    return rc == ERROR_SUCCESS;
}

std::wstring text_of(REFCLSID clsid)
{
    // A class id in braces takes 38 characters and a closing zero, which fits in 40.
    wchar_t text[40];
    StringFromGUID2(clsid, text, 40);
    return text;
}

} // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    // Done on load, before any other export can run, since the type library, the window class and
    // the registration all need the handle.
    if (reason == DLL_PROCESS_ATTACH)
        module = instance;
    return TRUE;
}

__declspec(dllexport) HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void **out)
{
    // An id not in the table falls through to the error below with the caller's pointer set to
    // null.
    for (int i = 0; i < kClassCount; i++)
        if (clsid == kClasses[i])
            return factories[i].QueryInterface(iid, out);
    *out = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}

// COM is told never to unload the module, so the journal, the live count and the window procedure
// outlast the last control.
__declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow(void) { return S_FALSE; }

// Writes each class's keys: its name, the path of this module, the threading model, the mark of a
// control, and the program id in both directions.
__declspec(dllexport) HRESULT STDAPICALLTYPE DllRegisterServer(void)
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(module, path, MAX_PATH);
    bool done = true;
    for (int i = 0; i < kClassCount; i++) {
        const std::wstring key = L"CLSID\\" + text_of(kClasses[i]);
        // Starting with done makes the chain stop at the first failed write: nothing more is
        // written for this class or the ones after it, and the result is SELFREG_E_CLASS.
        done = done && set_value(key, nullptr, std::wstring(L"Vellumcast Test Control ") + kProgIds[i]) &&
               set_value(key + L"\\InprocServer32", nullptr, path) &&
               set_value(key + L"\\InprocServer32", L"ThreadingModel", L"Apartment") &&
               set_value(key + L"\\Control", nullptr, L"") && set_value(key + L"\\ProgID", nullptr, kProgIds[i]) &&
               set_value(std::wstring(kProgIds[i]) + L"\\CLSID", nullptr, text_of(kClasses[i]));
    }
    return done ? S_OK : SELFREG_E_CLASS;
}

__declspec(dllexport) HRESULT STDAPICALLTYPE DllUnregisterServer(void) { return S_OK; }

// The pointer leads into the live journal and holds until the next line is noted or the journal is
// cleared, so a caller copies the text first.
__declspec(dllexport) const char *vnttest_ax_journal(void) { return journal.c_str(); }
__declspec(dllexport) void vnttest_ax_journal_clear(void) { journal.clear(); }
__declspec(dllexport) long vnttest_ax_live(void) { return live_controls; }

} // extern "C"

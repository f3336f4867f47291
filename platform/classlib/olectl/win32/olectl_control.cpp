// The control base's automation object: dispatch through the type library's names, one
// connection point for the event interface, and the version-only persistence.
#include "platform/classlib/olectl/win32/olectl_control.h"

#include "platform/classlib/olectl/olectl_persist.h"
#include "platform/classlib/olectl/win32/olectl_enum.h"
#include "platform/classlib/olectl/win32/olectl_module.h"

namespace {

// Implements the shared COM side of a control: identity and lifetime, late-bound calls, event
// sinks and a saved version. Names resolve through the type library's dispatch interface, and
// Invoke reorders the arguments before handing the call to invoke_member. The nested EventPoint
// works on the owner's sink list, which fire_event walks to deliver events. Both persistence forms
// write the control's own version but load into loaded_version_. The olectl_ helpers at the end
// convert arguments and results for member implementations.
std::wstring wide(const std::string &text)
{
    const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

// Takes an explicit length, so embedded nulls survive and no terminator is counted. The first call
// measures, the second fills; empty or failed input measures 0 and gives an empty string.
std::string narrow(const wchar_t *text, size_t length)
{
    const int n = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), out.data(), n, nullptr, nullptr);
    return out;
}

} // namespace

// The loaded version starts as the control's own, so a new control, or one whose property bag has
// no usable version, reports the current one.
OlectlControl::OlectlControl(const CLSID &clsid, const IID &dispatch_iid, const IID &events_iid, WORD major,
                             WORD minor)
    : clsid_(clsid), dispatch_iid_(dispatch_iid), events_iid_(events_iid), major_(major), minor_(minor),
      loaded_version_(olectl_version_word(major, minor))
{
    olectl_object_live(true);
}

// Deactivation and dropping the site come first, while the held interfaces are still there. The
// live-object count taken in the constructor is given back last, after every release.
OlectlControl::~OlectlControl()
{
    InPlaceDeactivate();
    SetClientSite(nullptr);
    if (advise_holder_)
        advise_holder_->Release();
    if (view_sink_)
        view_sink_->Release();
    // Slots emptied by Unadvise stay in the list as null, so each one is tested.
    for (IDispatch *sink : sinks_)
        if (sink)
            sink->Release();
    if (dispatch_info_)
        dispatch_info_->Release();
    olectl_object_live(false);
}

HRESULT STDMETHODCALLTYPE OlectlControl::QueryInterface(REFIID iid, void **out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // Each interface is a different base with its own pointer value, hence the casts. IUnknown is
    // answered through the IDispatch base every time, because COM compares IUnknown pointers to
    // decide whether two interfaces belong to one object.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, dispatch_iid_))
        *out = static_cast<IDispatch *>(this);
    else if (IsEqualIID(iid, IID_IProvideClassInfo))
        *out = static_cast<IProvideClassInfo *>(this);
    else if (IsEqualIID(iid, IID_IConnectionPointContainer))
        *out = static_cast<IConnectionPointContainer *>(this);
    else if (IsEqualIID(iid, IID_IPersist) || IsEqualIID(iid, IID_IPersistStreamInit))
        *out = static_cast<IPersistStreamInit *>(this);
    else if (IsEqualIID(iid, IID_IPersistPropertyBag))
        *out = static_cast<IPersistPropertyBag *>(this);
    else if (IsEqualIID(iid, IID_IOleObject))
        *out = static_cast<IOleObject *>(this);
    else if (IsEqualIID(iid, IID_IOleWindow) || IsEqualIID(iid, IID_IOleInPlaceObject))
        *out = static_cast<IOleInPlaceObject *>(this);
    else if (IsEqualIID(iid, IID_IOleInPlaceActiveObject))
        *out = static_cast<IOleInPlaceActiveObject *>(this);
    else if (IsEqualIID(iid, IID_IOleControl))
        *out = static_cast<IOleControl *>(this);
    else if (IsEqualIID(iid, IID_IViewObject) || IsEqualIID(iid, IID_IViewObject2))
        *out = static_cast<IViewObject2 *>(this);
    else if (IsEqualIID(iid, IID_ISpecifyPropertyPages))
        *out = static_cast<ISpecifyPropertyPages *>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE OlectlControl::AddRef()
{
    return static_cast<ULONG>(++refs_);
}

ULONG STDMETHODCALLTYPE OlectlControl::Release()
{
    // The count is copied before the delete, since refs_ no longer exists when the value is
    // returned.
    const long left = --refs_;
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

// Looks the interface up once and keeps it until the destructor. The pointer returned is borrowed,
// so a caller that passes it on must add a reference, as GetTypeInfo does. A failed lookup is not
// remembered and is tried again on the next call.
ITypeInfo *OlectlControl::dispatch_type_info()
{
    if (!dispatch_info_)
        if (ITypeLib *lib = olectl_type_library())
            if (FAILED(lib->GetTypeInfoOfGuid(dispatch_iid_, &dispatch_info_)))
                dispatch_info_ = nullptr;
    return dispatch_info_;
}

HRESULT STDMETHODCALLTYPE OlectlControl::GetTypeInfoCount(UINT *count)
{
    if (!count)
        return E_POINTER;
    *count = 1;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OlectlControl::GetTypeInfo(UINT index, LCID, ITypeInfo **info)
{
    if (!info)
        return E_POINTER;
    *info = nullptr;
    if (index != 0)
        return DISP_E_BADINDEX;
    ITypeInfo *ti = dispatch_type_info();
    if (!ti)
        return TYPE_E_CANTLOADLIBRARY;
    ti->AddRef();
    *info = ti;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OlectlControl::GetIDsOfNames(REFIID, LPOLESTR *names, UINT count, LCID, DISPID *ids)
{
    ITypeInfo *ti = dispatch_type_info();
    if (!ti)
        return TYPE_E_CANTLOADLIBRARY;
    return ti->GetIDsOfNames(names, count, ids);
}

// The copied VARIANTs are shallow: strings and objects in them still belong to the caller, so
// invoke_member must not clear them. After the reordering args[0] is the first argument, and a
// property put's value comes last.
HRESULT STDMETHODCALLTYPE OlectlControl::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS *params,
                                                VARIANT *result, EXCEPINFO *excep, UINT *)
{
    std::vector<VARIANT> args;
    if (params) {
        // DISPPARAMS hold the arguments last first; a put's value is the named DISPID_PROPERTYPUT.
        for (UINT i = params->cArgs; i > 0; i--)
            args.push_back(params->rgvarg[i - 1]);
    }
    // Put and put-by-reference become one flag, so members handle a single kind of put. A call
    // marked as both method and get keeps both bits, as some callers cannot tell the two apart.
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF))
        flags = DISPATCH_PROPERTYPUT;
    else if ((flags & DISPATCH_METHOD) && (flags & DISPATCH_PROPERTYGET))
        flags = DISPATCH_METHOD | DISPATCH_PROPERTYGET;
    // A member that sets nothing thus returns an empty value, and the result helpers can overwrite
    // the VARIANT without clearing it.
    if (result)
        VariantInit(result);
    return invoke_member(id, flags, args, result, excep);
}

// Looks up the class itself by its CLSID, unlike dispatch_type_info, which finds the dispatch
// interface. Nothing is cached, and the reference obtained belongs to the caller.
HRESULT STDMETHODCALLTYPE OlectlControl::GetClassInfo(ITypeInfo **info)
{
    if (!info)
        return E_POINTER;
    *info = nullptr;
    ITypeLib *lib = olectl_type_library();
    return lib ? lib->GetTypeInfoOfGuid(clsid_, info) : TYPE_E_CANTLOADLIBRARY;
}

HRESULT STDMETHODCALLTYPE OlectlControl::EnumConnectionPoints(IEnumConnectionPoints **out)
{
    if (!out)
        return E_POINTER;
    *out = olectl_enum_points_new({&event_point_});
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT STDMETHODCALLTYPE OlectlControl::FindConnectionPoint(REFIID iid, IConnectionPoint **out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // There is a single event interface, so any other id has no connection point. The point is a
    // member of the control, and the reference is therefore counted on the control.
    if (!IsEqualIID(iid, events_iid_))
        return CONNECT_E_NOCONNECTION;
    *out = &event_point_;
    AddRef();
    return S_OK;
}

// The connection point has an identity apart from the control's: IUnknown gives the point itself,
// and the control's interfaces are not reachable from here.
HRESULT STDMETHODCALLTYPE OlectlControl::EventPoint::QueryInterface(REFIID iid, void **out)
{
    if (!out)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IConnectionPoint)) {
        *out = this;
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE OlectlControl::EventPoint::GetConnectionInterface(IID *iid)
{
    if (!iid)
        return E_POINTER;
    *iid = owner_.events_iid_;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OlectlControl::EventPoint::GetConnectionPointContainer(IConnectionPointContainer **out)
{
    if (!out)
        return E_POINTER;
    *out = static_cast<IConnectionPointContainer *>(&owner_);
    AddRef();
    return S_OK;
}

// The successful QueryInterface already added the reference that sinks_ keeps until Unadvise or
// the destructor. The cookie is the slot number plus one, so 0 is never a valid cookie.
HRESULT STDMETHODCALLTYPE OlectlControl::EventPoint::Advise(IUnknown *sink, DWORD *cookie)
{
    std::vector<IDispatch *> &sinks_ = owner_.sinks_;
    const IID &events_iid_ = owner_.events_iid_;
    if (!sink || !cookie)
        return E_POINTER;
    IDispatch *dispatch = nullptr;
    // Containers' sinks answer for the event interface, or at least for IDispatch.
    if (FAILED(sink->QueryInterface(events_iid_, reinterpret_cast<void **>(&dispatch))) &&
        FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&dispatch))))
        return CONNECT_E_CANNOTCONNECT;
    sinks_.push_back(dispatch);
    *cookie = static_cast<DWORD>(sinks_.size());
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OlectlControl::EventPoint::Unadvise(DWORD cookie)
{
    std::vector<IDispatch *> &sinks_ = owner_.sinks_;
    if (cookie == 0 || cookie > sinks_.size() || !sinks_[cookie - 1])
        return CONNECT_E_NOCONNECTION;
    sinks_[cookie - 1]->Release();
    // The slot is emptied, not erased, because erasing would shift later sinks and break their
    // cookies. After cookie 2 of 3 is withdrawn, cookie 3 still finds slot 2 and the next Advise
    // gives 4.
    sinks_[cookie - 1] = nullptr;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OlectlControl::EventPoint::EnumConnections(IEnumConnections **out)
{
    if (!out)
        return E_POINTER;
    // The sinks advised now, each with the cookie Advise gave it.
    std::vector<CONNECTDATA> connections;
    for (size_t i = 0; i < owner_.sinks_.size(); i++)
        if (IDispatch *sink = owner_.sinks_[i])
            connections.push_back({sink, static_cast<DWORD>(i + 1)});
    *out = olectl_enum_connections_new(connections);
    return *out ? S_OK : E_OUTOFMEMORY;
}

// Builds one argument array for all sinks, calls each in the order it was advised and ignores what
// it returns, so a failing sink does not stop the others.
void OlectlControl::fire_event(DISPID id, const std::vector<OlectlEventArg> &args)
{
    // A container that froze the events does not want them.
    if (freeze_ > 0)
        return;
    std::vector<VARIANT> values(args.size());
    // Last argument first, as DISPPARAMS want them.
    for (size_t i = 0; i < args.size(); i++) {
        // With three arguments, args[0] lands in values[2] and args[2] in values[0].
        VARIANT &v = values[args.size() - 1 - i];
        VariantInit(&v);
        if (args[i].text) {
            const std::wstring text = wide(args[i].string);
            v.vt = VT_BSTR;
            v.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        } else {
            v.vt = VT_I4;
            v.lVal = args[i].number;
        }
    }
    DISPPARAMS params{values.data(), nullptr, static_cast<UINT>(values.size()), 0};
    // A sink may unadvise while it handles the event: walk a copy.
    std::vector<IDispatch *> sinks;
    for (IDispatch *sink : sinks_)
        if (sink) {
            // The extra reference keeps a sink alive if it is unadvised before its turn; it is
            // still called for this event.
            sink->AddRef();
            sinks.push_back(sink);
        }
    // A sink may drop the container's last reference to the control, so the control holds one on
    // itself until the values are cleared. The Release below can delete it, so no member may be
    // touched afterwards.
    AddRef();
    for (IDispatch *sink : sinks) {
        sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
        sink->Release();
    }
    // Frees the strings allocated above; the sinks only borrowed them for the call.
    for (VARIANT &v : values)
        VariantClear(&v);
    Release();
}

HRESULT STDMETHODCALLTYPE OlectlControl::GetClassID(CLSID *clsid)
{
    if (!clsid)
        return E_POINTER;
    *clsid = clsid_;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OlectlControl::IsDirty()
{
    return dirty_ ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE OlectlControl::Load(IStream *stream)
{
    if (!stream)
        return E_POINTER;
    std::uint8_t bytes[4];
    ULONG read = 0;
    if (FAILED(stream->Read(bytes, sizeof bytes, &read)))
        return STG_E_READFAULT;
    std::uint32_t version = 0;
    // A stream can end early and still report success, so the byte count read is what decides.
    // With fewer than four bytes loaded_version_ keeps its value.
    if (!olectl_version_read(bytes, read, &version))
        return STG_E_READFAULT;
    loaded_version_ = version;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OlectlControl::Save(IStream *stream, BOOL clear_dirty)
{
    if (!stream)
        return E_POINTER;
    // The version written is the control's own, not the loaded one, so saving an older control
    // again marks it as current.
    const auto bytes = olectl_version_bytes(olectl_version_word(major_, minor_));
    ULONG written = 0;
    // A short write counts as a failure even when the stream reports success, and the control then
    // stays dirty.
    if (FAILED(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written)) || written != bytes.size())
        return STG_E_WRITEFAULT;
    if (clear_dirty)
        dirty_ = false;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OlectlControl::GetSizeMax(ULARGE_INTEGER *size)
{
    if (!size)
        return E_POINTER;
    // Must match the four bytes that Save writes to the stream.
    size->QuadPart = 4;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OlectlControl::InitNew()
{
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OlectlControl::Load(IPropertyBag *bag, IErrorLog *log)
{
    if (!bag)
        return E_POINTER;
    VARIANT value;
    VariantInit(&value);
    // A bag without the version holds a control saved by a host that keeps none: defaults.
    if (FAILED(bag->Read(L"_Version", &value, log)))
        return S_OK;
    std::uint32_t version = 0;
    bool ok = false;
    // Text goes through the strict parser instead of VariantChangeType, which would also accept
    // signs or spaces. Text that fails is not tried another way: the earlier version stays and the
    // load still succeeds.
    if (value.vt == VT_BSTR && value.bstrVal)
        ok = olectl_version_parse(narrow(value.bstrVal, SysStringLen(value.bstrVal)), &version);
    else if (SUCCEEDED(VariantChangeType(&value, &value, 0, VT_UI4))) {
        version = value.ulVal;
        ok = true;
    }
    VariantClear(&value);
    if (ok)
        loaded_version_ = version;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OlectlControl::Save(IPropertyBag *bag, BOOL clear_dirty, BOOL)
{
    if (!bag)
        return E_POINTER;
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_I4;
    // Stored as a signed number, but the bits are the same as in the stream form: version 1.0 is
    // 65536.
    value.lVal = static_cast<LONG>(olectl_version_word(major_, minor_));
    const HRESULT hr = bag->Write(L"_Version", &value);
    if (SUCCEEDED(hr) && clear_dirty)
        dirty_ = false;
    return hr;
}

// With an EXCEPINFO the error travels inside it and the return value only says to look there;
// without one the code itself is returned. The description string is the caller's to free.
HRESULT olectl_set_not_supported(EXCEPINFO *excep)
{
    if (excep) {
        ZeroMemory(excep, sizeof *excep);
        excep->scode = CTL_E_SETNOTSUPPORTED;
        excep->bstrDescription = SysAllocString(L"Property is read-only");
        return DISP_E_EXCEPTION;
    }
    return CTL_E_SETNOTSUPPORTED;
}

// Converts into a copy, so the caller's argument keeps its type despite the const_cast. On failure
// `out` is untouched, and a VT_I4 copy owns nothing that needs clearing.
bool olectl_arg_long(const VARIANT &arg, long *out)
{
    VARIANT copy;
    VariantInit(&copy);
    if (FAILED(VariantChangeType(&copy, const_cast<VARIANT *>(&arg), 0, VT_I4)))
        return false;
    *out = copy.lVal;
    return true;
}

bool olectl_arg_text(const VARIANT &arg, std::string *out)
{
    VARIANT copy;
    VariantInit(&copy);
    if (FAILED(VariantChangeType(&copy, const_cast<VARIANT *>(&arg), 0, VT_BSTR)))
        return false;
    *out = copy.bstrVal ? narrow(copy.bstrVal, SysStringLen(copy.bstrVal)) : std::string();
    // Unlike the long form, the converted copy owns a string and has to be cleared.
    VariantClear(&copy);
    return true;
}

// A null result means the caller wants no value. The string allocated here passes to the caller,
// and the old content is overwritten without being freed, so the VARIANT has to arrive
// initialised, as Invoke ensures.
void olectl_result_text(VARIANT *result, const std::string &text)
{
    if (!result)
        return;
    const std::wstring w = wide(text);
    result->vt = VT_BSTR;
    result->bstrVal = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}

void olectl_result_long(VARIANT *result, long value)
{
    if (!result)
        return;
    result->vt = VT_I4;
    result->lVal = value;
}

// The COM test server of the object bridges' Windows tests: an in-process automation server
// whose type library (vnttest_com.idl, compiled by widl) is embedded as TYPELIB 1.
//
// VntThing ("Vellumcast.TestThing", described as "Vellumcast Test Thing"): IDispatch over the
// type library, IOleObject (fixed answers), IOleControl (counting FreezeEvents),
// IProvideClassInfo and one connection point for DVntThingEvents. VntBare
// ("Vellumcast.TestBare"): the same object without IOleObject and without type information
// (GetTypeInfo fails). Parts (IVntPart) come from Item(n). Some of it faults on purpose, as a
// careless server does: Fault(kind) (1 an access violation, 2 an integer divided by zero, 3 a C++
// exception of another compiler's run time escaping, 4 an exception code of the server's own, 5
// the code of another language's run time), GetIDsOfNames of the name LookupCrash, the making of
// VntFaultyAccess ("Vellumcast.TestFaulty.Access") and VntFaultyDivide
// ("Vellumcast.TestFaulty.Divide"), and the binding of the name BindCrash through the type
// information of a VntFaultyBind ("Vellumcast.TestFaulty.Bind", a thing otherwise).
//
// Every Invoke is written to a journal the tests read through the exported vnttest_com_journal:
// "dispid flags vt:value vt:value ..." per line, the arguments in declared order; events fired
// write "event dispid" (or "event dispid frozen" while FreezeEvents holds them, when nothing is
// sent). vnttest_com_live answers the objects alive.
#include <windows.h>
#include <ole2.h>
#include <oaidl.h>
#include <ocidl.h>
#include <olectl.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <new>
#include <string>
#include <vector>

namespace {

// The ids of vnttest_com.idl.
const IID IID_IVntPart = {0x6A0F6E10, 0x52C1, 0x4B3E, {0x9C, 0x51, 0x7D, 0x3E, 0x5B, 0x2A, 0x01, 0x01}};
// type_info_of looks descriptions up by these ids, so they have to match the ones in the embedded
// type library. An id the library does not hold gives a null type information.
const IID IID_IVntThing = {0x6A0F6E10, 0x52C1, 0x4B3E, {0x9C, 0x51, 0x7D, 0x3E, 0x5B, 0x2A, 0x01, 0x02}};
const IID DIID_DVntThingEvents = {0x6A0F6E10, 0x52C1, 0x4B3E, {0x9C, 0x51, 0x7D, 0x3E, 0x5B, 0x2A, 0x01, 0x03}};
const CLSID CLSID_VntThing = {0x6A0F6E10, 0x52C1, 0x4B3E, {0x9C, 0x51, 0x7D, 0x3E, 0x5B, 0x2A, 0x01, 0x10}};
const CLSID CLSID_VntBare = {0x6A0F6E10, 0x52C1, 0x4B3E, {0x9C, 0x51, 0x7D, 0x3E, 0x5B, 0x2A, 0x01, 0x11}};
const CLSID CLSID_VntFaultyAccess = {0x6A0F6E10, 0x52C1, 0x4B3E, {0x9C, 0x51, 0x7D, 0x3E, 0x5B, 0x2A, 0x01, 0x12}};
const CLSID CLSID_VntFaultyDivide = {0x6A0F6E10, 0x52C1, 0x4B3E, {0x9C, 0x51, 0x7D, 0x3E, 0x5B, 0x2A, 0x01, 0x13}};
const CLSID CLSID_VntFaultyBind = {0x6A0F6E10, 0x52C1, 0x4B3E, {0x9C, 0x51, 0x7D, 0x3E, 0x5B, 0x2A, 0x01, 0x14}};

// Doubles as a case label in Thing::Invoke, among the plain numbers 1 to 13 there, so its value
// must stay clear of theirs.
constexpr DISPID kFail = 7;
// Numbered within the event interface, so sharing the value 1 with the Name property is no clash.
// The journal lines in Thing::fire spell the 1 out and have to change along with it.
constexpr DISPID kChange = 1;
constexpr long kBrokenTextEvent = -13;

// Set by DllMain on process attach. With a null handle GetModuleFileNameW would answer the path of
// the host program, and both the type library load and the registration would use the wrong file.
HMODULE module;
// Raised and lowered by the constructors and destructors of Thing and Part. Factories, event
// points and the Faulty wrappers are not counted.
LONG live_objects;
std::string journal;
// Loaded by the first type_info_of that needs it and then kept, so later lookups skip the load.
ITypeLib *type_library;

enum FaultKind {
    NO_FAULT = 0,
    FAULT_ACCESS = 1,
    FAULT_DIVIDE = 2,
    FAULT_FOREIGN_CXX = 3,
    FAULT_OWN_CODE = 4,    // a server's own exception code, continuable
    FAULT_RUN_TIME = 5,    // the code another language's run time raises, not continuable
};
// Raised without the noncontinuable flag: a handler may resume execution, and then RaiseException
// returns, fault returns and the Invoke that called it ends normally with S_OK.
constexpr DWORD kOwnCode = 0xE0001234;
constexpr DWORD kRunTimeCode = 0x0EEDFADE;
// The pointer itself is volatile, so the compiler has to load it at run time and cannot reason
// from a known null that the store is unreachable.
int *volatile nowhere = nullptr;
// Volatile keeps the compiler from folding the division or rejecting it as a constant one; the
// zero is met when the instruction runs.
volatile int zero_divisor = 0;
volatile int dividend = 7; // not 1: 1 / x needs no division

// Kinds outside 1 to 5 match no branch and return quietly. Factory::CreateInstance depends on this
// when it passes NO_FAULT, and Fault(0) through Invoke simply succeeds.
void fault(long kind)
{
    // The quotient in the divide branch goes into the journal so that the result is used and the
    // division has to be carried out.
    if (kind == FAULT_ACCESS)
        *nowhere = 1;
    else if (kind == FAULT_DIVIDE)
        journal += std::to_string(dividend / zero_divisor);
    else if (kind == FAULT_FOREIGN_CXX)
        RaiseException(0xE06D7363, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    else if (kind == FAULT_OWN_CODE)
        RaiseException(kOwnCode, 0, 0, nullptr);
    else if (kind == FAULT_RUN_TIME)
        RaiseException(kRunTimeCode, EXCEPTION_NONCONTINUABLE, 0, nullptr);
}

// A null name matches nothing. The comparison is case-sensitive, so "bindcrash" is not caught and
// goes on to the type library like any other name.
bool named(const wchar_t *name, const wchar_t *wanted) { return name && std::wcscmp(name, wanted) == 0; }

// The type information of a thing whose binding faults on the name BindCrash: every call is the
// type library's own, save its ITypeComp's Bind of that name.
class FaultyComp : public ITypeComp {
    // Starts at 1: the reference belongs to whoever called new, so GetTypeComp hands the object
    // out without a further AddRef.
    LONG references_ = 1;
    ITypeComp *inner_;

public:
    // Takes over the caller's reference to inner instead of adding one; the destructor gives it
    // back.
    explicit FaultyComp(ITypeComp *inner) : inner_(inner) {}
    virtual ~FaultyComp() { inner_->Release(); }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        // Answers for itself and does not ask inner_. Passing the question on would hand out the
        // unwrapped object, and a Bind through that would miss the check for BindCrash.
        if (iid == IID_IUnknown || iid == IID_ITypeComp) {
            *out = static_cast<ITypeComp *>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local because the object, and references_ with it, may be gone by
        // the time it is returned.
        LONG left = InterlockedDecrement(&references_);
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }
    HRESULT STDMETHODCALLTYPE Bind(LPOLESTR name, ULONG hash, WORD flags, ITypeInfo **info, DESCKIND *kind,
                                   BINDPTR *bound) override
    {
        // Tested before forwarding, so the fault arises in this module's code and the type library
        // does not see the name.
        if (named(name, L"BindCrash"))
            fault(FAULT_ACCESS);
        return inner_->Bind(name, hash, flags, info, kind, bound);
    }
    HRESULT STDMETHODCALLTYPE BindType(LPOLESTR name, ULONG hash, ITypeInfo **info, ITypeComp **comp) override
    {
        return inner_->BindType(name, hash, info, comp);
    }
};

// Wraps a type information so that GetTypeComp hands out a FaultyComp. The other ITypeInfo methods
// forward their arguments unchanged, so answers and error codes are those of the wrapped object.
class FaultyInfo : public ITypeInfo {
    LONG references_ = 1;
    ITypeInfo *inner_;

public:
    // Owns the reference it is given, as FaultyComp does; faulty_info relies on that.
    explicit FaultyInfo(ITypeInfo *inner) : inner_(inner) {}
    virtual ~FaultyInfo() { inner_->Release(); }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        // An interface beyond these two, such as ITypeInfo2, is refused even where inner_ has it,
        // which keeps callers on the wrapper.
        if (iid == IID_IUnknown || iid == IID_ITypeInfo) {
            *out = static_cast<ITypeInfo *>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        LONG left = InterlockedDecrement(&references_);
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }
    HRESULT STDMETHODCALLTYPE GetTypeComp(ITypeComp **out) override
    {
        // Received in a local first, because the caller must get the wrapper and not this pointer.
        // Each call builds a new FaultyComp.
        ITypeComp *inner = nullptr;
        HRESULT hr = inner_->GetTypeComp(&inner);
        *out = nullptr;
        // *out is already null here, so a failing inner call leaves the caller nothing to release.
        if (FAILED(hr))
            return hr;
        *out = new (std::nothrow) FaultyComp(inner);
        // FaultyComp would have taken over the reference to inner. With no wrapper made, it has to
        // be released here.
        if (!*out) {
            inner->Release();
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeAttr(TYPEATTR **attr) override { return inner_->GetTypeAttr(attr); }
    HRESULT STDMETHODCALLTYPE GetFuncDesc(UINT index, FUNCDESC **desc) override
    {
        return inner_->GetFuncDesc(index, desc);
    }
    HRESULT STDMETHODCALLTYPE GetVarDesc(UINT index, VARDESC **desc) override { return inner_->GetVarDesc(index, desc); }
    HRESULT STDMETHODCALLTYPE GetNames(MEMBERID id, BSTR *names, UINT most, UINT *count) override
    {
        return inner_->GetNames(id, names, most, count);
    }
    HRESULT STDMETHODCALLTYPE GetRefTypeOfImplType(UINT index, HREFTYPE *type) override
    {
        return inner_->GetRefTypeOfImplType(index, type);
    }
    HRESULT STDMETHODCALLTYPE GetImplTypeFlags(UINT index, INT *flags) override
    {
        return inner_->GetImplTypeFlags(index, flags);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(LPOLESTR *names, UINT count, MEMBERID *ids) override
    {
        return inner_->GetIDsOfNames(names, count, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(PVOID instance, MEMBERID id, WORD flags, DISPPARAMS *params, VARIANT *result,
                                     EXCEPINFO *exception, UINT *bad) override
    {
        return inner_->Invoke(instance, id, flags, params, result, exception, bad);
    }
    HRESULT STDMETHODCALLTYPE GetDocumentation(MEMBERID id, BSTR *name, BSTR *doc, DWORD *context, BSTR *file) override
    {
        return inner_->GetDocumentation(id, name, doc, context, file);
    }
    HRESULT STDMETHODCALLTYPE GetDllEntry(MEMBERID id, INVOKEKIND kind, BSTR *dll, BSTR *name, WORD *ordinal) override
    {
        return inner_->GetDllEntry(id, kind, dll, name, ordinal);
    }
    // The information answered here is the library's own, unwrapped, so binding BindCrash through
    // a referenced type does not fault.
    HRESULT STDMETHODCALLTYPE GetRefTypeInfo(HREFTYPE type, ITypeInfo **info) override
    {
        return inner_->GetRefTypeInfo(type, info);
    }
    HRESULT STDMETHODCALLTYPE AddressOfMember(MEMBERID id, INVOKEKIND kind, PVOID *at) override
    {
        return inner_->AddressOfMember(id, kind, at);
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown *outer, REFIID iid, PVOID *out) override
    {
        return inner_->CreateInstance(outer, iid, out);
    }
    HRESULT STDMETHODCALLTYPE GetMops(MEMBERID id, BSTR *mops) override { return inner_->GetMops(id, mops); }
    HRESULT STDMETHODCALLTYPE GetContainingTypeLib(ITypeLib **library, UINT *index) override
    {
        return inner_->GetContainingTypeLib(library, index);
    }
    // The descriptors came from inner_ through the matching Get methods, so they have to go back
    // to inner_, whose allocation they are.
    void STDMETHODCALLTYPE ReleaseTypeAttr(TYPEATTR *attr) override { inner_->ReleaseTypeAttr(attr); }
    void STDMETHODCALLTYPE ReleaseFuncDesc(FUNCDESC *desc) override { inner_->ReleaseFuncDesc(desc); }
    void STDMETHODCALLTYPE ReleaseVarDesc(VARDESC *desc) override { inner_->ReleaseVarDesc(desc); }
};

// Consumes the reference to inner in every outcome: the wrapper owns it, or it is released when
// the allocation fails. Null passes through as null, so the result of type_info_of can be fed in
// directly.
ITypeInfo *faulty_info(ITypeInfo *inner)
{
    if (!inner)
        return nullptr;
    ITypeInfo *made = new (std::nothrow) FaultyInfo(inner);
    if (!made)
        inner->Release();
    return made;
}

// The caller owns the reference answered. Null means that the library did not load or holds no
// such id, and callers have to allow for it.
ITypeInfo *type_info_of(REFGUID guid)
{
    if (!type_library) {
        wchar_t path[MAX_PATH];
        // The type library is a resource of this very DLL, so the DLL's own path is what gets
        // loaded. REGKIND_NONE loads it without writing it to the registry.
        GetModuleFileNameW(module, path, MAX_PATH);
        if (FAILED(LoadTypeLibEx(path, REGKIND_NONE, &type_library)))
            return nullptr;
    }
    ITypeInfo *info = nullptr;
    if (FAILED(type_library->GetTypeInfoOfGuid(guid, &info)))
        return nullptr;
    return info;
}

// Each UTF-16 unit of 128 or more becomes one '?', so a character outside the basic plane shows as
// two. Null gives an empty string, and a BSTR with an embedded null is cut there.
std::string narrow(const wchar_t *text)
{
    std::string out;
    for (; text && *text; text++)
        out += *text < 128 ? static_cast<char>(*text) : '?';
    return out;
}

// Writes the type number, a colon and the value: a VT_I4 of 5 gives "3:5", the BSTR "ab" gives
// "8:ab", an omitted argument gives "10:80020004" and an empty variant gives "0:".
std::string value_text(const VARIANT &v)
{
    VARIANT copy;
    VariantInit(&copy);
    const VARIANT *shown = &v;
    // Looks through one reference, so a variant passed by reference shows the type of what it
    // holds. A null pointer inside leaves the outer variant to be shown.
    if (v.vt == (VT_BYREF | VT_VARIANT) && v.pvarVal)
        shown = v.pvarVal;
    char head[16];
    std::snprintf(head, sizeof head, "%d:", shown->vt);
    std::string out = head;
    // Error values have no conversion to text, so the code is written as eight hexadecimal digits
    // instead.
    if (shown->vt == VT_ERROR) {
        char code[16];
        std::snprintf(code, sizeof code, "%08lx", static_cast<unsigned long>(shown->scode));
        return out + code;
    }
    // Objects and arrays show their type number alone. Converting an object to text would read its
    // default member, and that call could run code and add journal lines in the middle of this
    // one.
    if ((shown->vt & VT_TYPEMASK) == VT_DISPATCH || (shown->vt & VT_ARRAY))
        return out;
    // A value that will not convert leaves just its type number, as VT_NULL does with "1:". The
    // conversion writes to copy, so the caller's argument stays unchanged despite the cast.
    if (SUCCEEDED(VariantChangeType(&copy, const_cast<VARIANT *>(shown), 0, VT_BSTR)))
        out += narrow(copy.bstrVal);
    VariantClear(&copy);
    return out;
}

// Add(2, "x") called as a method gives the line "5 1 3:2 8:x", and reading Name with the
// property-get flag alone gives "1 2".
void note_invoke(DISPID id, WORD flags, const DISPPARAMS *params)
{
    char head[32];
    std::snprintf(head, sizeof head, "%ld %u", static_cast<long>(id), flags);
    journal += head;
    // The test compares i before lowering it, so with two arguments the body sees 1 and then 0,
    // and the unsigned i is not used after it wraps. Null params write no values.
    for (UINT i = params ? params->cArgs : 0; i-- > 0;) // declared order: the array's last first
        journal += " " + value_text(params->rgvarg[i]);
    journal += "\n";
}

// IDispatch over a type information, journalled; a null type information refuses it.
template <typename Interface> class Dispatched : public Interface {
protected:
    // An owned reference, or null for an object that offers no type information. The constructor
    // takes it over and the destructor releases it.
    ITypeInfo *info_;
    explicit Dispatched(ITypeInfo *info) : info_(info) {}
    virtual ~Dispatched()
    {
        if (info_)
            info_->Release();
    }

public:
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *count) override
    {
        *count = info_ ? 1 : 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo **out) override
    {
        *out = nullptr;
        // Without type information every index gets E_NOTIMPL; with it, any index but 0 gets
        // DISP_E_BADINDEX.
        if (!info_ || index != 0)
            return info_ ? DISP_E_BADINDEX : E_NOTIMPL;
        // The caller releases what it gets, so the object has to keep a reference of its own
        // besides.
        info_->AddRef();
        *out = info_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *names, UINT count, LCID, DISPID *ids) override
    {
        // Comes before the branch on info_, so a VntBare faults on this name too. Only the first
        // name is tested: it is the member, and the names after it are its parameters.
        if (count > 0 && named(names[0], L"LookupCrash"))
            fault(FAULT_ACCESS);
        if (info_)
            return DispGetIDsOfNames(info_, names, count, ids);
        // Without type information the names are still known, by the same table.
        ITypeInfo *info = type_info_of(IID_IVntThing);
        if (!info)
            return DISP_E_UNKNOWNNAME;
        HRESULT hr = DispGetIDsOfNames(info, names, count, ids);
        // type_info_of handed over a reference for this one lookup; the object keeps none, so
        // GetTypeInfo goes on refusing.
        info->Release();
        return hr;
    }
};

class Part : public Dispatched<IDispatch> {
    LONG references_ = 1;
    long index_;

public:
    // Begins with one reference, which Item passes to its caller through the result variant.
    explicit Part(long index) : Dispatched(type_info_of(IID_IVntPart)), index_(index) { InterlockedIncrement(&live_objects); }
    ~Part() override { InterlockedDecrement(&live_objects); }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        // All three ids get the same pointer, whose methods are those of IDispatch and no more.
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IVntPart) {
            *out = static_cast<IDispatch *>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        LONG left = InterlockedDecrement(&references_);
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS *params, VARIANT *result,
                                     EXCEPINFO *, UINT *) override
    {
        // Written before the call is judged, so refused calls appear in the journal as well.
        note_invoke(id, flags, params);
        // Both members are read-only: a call without the property-get flag, or without a place for
        // the answer, is refused whatever its id.
        if (!(flags & DISPATCH_PROPERTYGET) || !result)
            return DISP_E_MEMBERNOTFOUND;
        VariantInit(result);
        if (id == 1) {
            // Item admits indexes 1 to 3, so this gives "part 1" to "part 3", well within the 32
            // characters.
            wchar_t name[32];
            std::swprintf(name, 32, L"part %ld", index_);
            result->vt = VT_BSTR;
            result->bstrVal = SysAllocString(name);
            return S_OK;
        }
        if (id == 2) {
            result->vt = VT_I4;
            result->lVal = index_;
            return S_OK;
        }
        return DISP_E_MEMBERNOTFOUND;
    }
};

class Thing;

// The one connection point of a thing: DVntThingEvents, as many sinks as advise.
class EventPoint : public IConnectionPoint {
    // Not counted: the point is a member of its thing, and a reference back to it would keep the
    // thing from ever reaching zero.
    Thing *owner_;

public:
    std::vector<IDispatch *> sinks; // by cookie - 1; null where unadvised
    explicit EventPoint(Thing *owner) : owner_(owner) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID *iid) override
    {
        *iid = DIID_DVntThingEvents;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer **out) override;
    HRESULT STDMETHODCALLTYPE Advise(IUnknown *sink, DWORD *cookie) override
    {
        IDispatch *dispatch = nullptr;
        // A successful QueryInterface leaves a reference that the sinks vector owns until Unadvise
        // or the thing's destructor. A sink that does not answer to the event interface's own id
        // is turned away.
        if (!sink || FAILED(sink->QueryInterface(DIID_DVntThingEvents, reinterpret_cast<void **>(&dispatch))))
            return CONNECT_E_CANNOTCONNECT;
        // The cookie is the size after the push, so the first sink gets 1 and 0 stays free to mean
        // none. Slots are not reused: after sink 1 of two leaves, the next one gets 3.
        sinks.push_back(dispatch);
        *cookie = static_cast<DWORD>(sinks.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override
    {
        // Zero has to be ruled out before cookie - 1 is used as an index. A cookie already given
        // back finds a null slot and is refused, so a sink is not released twice.
        if (cookie == 0 || cookie > sinks.size() || !sinks[cookie - 1])
            return CONNECT_E_NOCONNECTION;
        sinks[cookie - 1]->Release();
        // The slot is emptied, not erased, because erasing would shift the sinks behind it away
        // from their cookies.
        sinks[cookie - 1] = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections **out) override
    {
        *out = nullptr;
        return E_NOTIMPL;
    }
};

// One AddRef and Release pair serves all the bases. The connection point is a separate member
// object because IOleObject and IConnectionPoint both declare Unadvise(DWORD), which one class
// could not tell apart.
class Thing : public Dispatched<IDispatch>,
              public IOleObject,
              public IOleControl,
              public IProvideClassInfo,
              public IConnectionPointContainer {
    LONG references_ = 1;
    // False for VntBare. It goes with a null info_ from the constructor and makes QueryInterface
    // refuse IOleObject and IProvideClassInfo.
    bool ole_;
    std::wstring name_ = L"thing";
    // An owned reference or null: added when Other is put, released when it is replaced or the
    // thing dies.
    IDispatch *other_ = nullptr;
    long fire_again_ = 0;
    // A nesting depth, not a flag: after two freezes and one thaw it is 1, and fire still holds
    // events back.
    int frozen_ = 0;
    EventPoint point_{this};

public:
    // A thing without OLE gets no type information whatever faulty_bind says. The nested call
    // leaks nothing, since faulty_info takes over the reference that type_info_of answers.
    Thing(bool ole, bool faulty_bind)
        : Dispatched(!ole           ? nullptr
                     : faulty_bind ? faulty_info(type_info_of(IID_IVntThing))
                                   : type_info_of(IID_IVntThing)),
          ole_(ole)
    {
        InterlockedIncrement(&live_objects);
    }
    ~Thing() override
    {
        // The vector holds raw pointers, so sinks that did not unadvise have to be released by
        // hand; slots emptied by Unadvise are skipped.
        for (IDispatch *sink : point_.sinks)
            if (sink)
                sink->Release();
        if (other_)
            other_->Release();
        InterlockedDecrement(&live_objects);
    }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        *out = nullptr;
        // The casts give different addresses, one for each base. IUnknown has to answer the same
        // pointer every time, since COM compares it to tell objects apart, so it goes through
        // IDispatch.
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IVntThing)
            *out = static_cast<IDispatch *>(this);
        else if (ole_ && iid == IID_IOleObject)
            *out = static_cast<IOleObject *>(this);
        else if (iid == IID_IOleControl)
            *out = static_cast<IOleControl *>(this);
        else if (ole_ && iid == IID_IProvideClassInfo)
            *out = static_cast<IProvideClassInfo *>(this);
        else if (iid == IID_IConnectionPointContainer)
            *out = static_cast<IConnectionPointContainer *>(this);
        if (!*out)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        LONG left = InterlockedDecrement(&references_);
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }

    // IDispatch: the members of IVntThing by their DISPIDs.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS *params, VARIANT *result,
                                     EXCEPINFO *exception, UINT *) override;

    void fire(long number, BSTR text);

    // IOleObject: fixed answers; the bridge only asks for the interface.
    HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite *) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite **site) override
    {
        *site = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Close(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker **moniker) override
    {
        *moniker = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE InitFromData(IDataObject *, BOOL, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject **data) override
    {
        *data = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DoVerb(LONG, LPMSG, IOleClientSite *, LONG, HWND, LPCRECT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB **verbs) override
    {
        *verbs = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Update() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID *clsid) override
    {
        *clsid = CLSID_VntThing;
        return S_OK;
    }
    // OLE_S_USEREG tells the caller to look the type's name up in the registry, so no string is
    // allocated here.
    HRESULT STDMETHODCALLTYPE GetUserType(DWORD, LPOLESTR *type) override
    {
        *type = nullptr;
        return OLE_S_USEREG;
    }
    HRESULT STDMETHODCALLTYPE SetExtent(DWORD, SIZEL *) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD, SIZEL *size) override
    {
        // Extents are in hundredths of a millimetre, so this is 25.4 mm by 12.7 mm.
        size->cx = 2540;
        size->cy = 1270;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Advise(IAdviseSink *, DWORD *connection) override
    {
        *connection = 0;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA **advise) override
    {
        *advise = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD, DWORD *status) override
    {
        *status = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE *) override { return E_NOTIMPL; }

    // IOleControl: FreezeEvents counts.
    HRESULT STDMETHODCALLTYPE GetControlInfo(CONTROLINFO *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnMnemonic(MSG *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnAmbientPropertyChange(DISPID) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE FreezeEvents(BOOL freeze) override
    {
        // Callers have to pair each freeze with a thaw. Both are journalled, so their place among
        // the events and calls can be checked.
        frozen_ += freeze ? 1 : -1;
        journal += freeze ? "freeze\n" : "thaw\n";
        return S_OK;
    }

    // IProvideClassInfo
    HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo **out) override
    {
        *out = type_info_of(CLSID_VntThing);
        // Fails when the type library cannot be loaded or lacks the class.
        return *out ? S_OK : E_FAIL;
    }

    // IConnectionPointContainer
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints **out) override
    {
        *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint **out) override
    {
        *out = nullptr;
        // Any other event interface is refused, with *out already null.
        if (iid != DIID_DVntThingEvents)
            return CONNECT_E_NOCONNECTION;
        *out = &point_;
        // This counts on the thing itself, so a client holding the connection point keeps the
        // thing alive.
        point_.AddRef();
        return S_OK;
    }
};

// Defined after Thing because the methods below call into it and need its full declaration. The
// point answers for itself alone; its container is reached through GetConnectionPointContainer.
HRESULT STDMETHODCALLTYPE EventPoint::QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IUnknown || iid == IID_IConnectionPoint) {
        *out = static_cast<IConnectionPoint *>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}
// The point lives inside the thing, so it has no count of its own: its references are the thing's,
// and its last Release can destroy both.
ULONG STDMETHODCALLTYPE EventPoint::AddRef() { return static_cast<IDispatch *>(owner_)->AddRef(); }
ULONG STDMETHODCALLTYPE EventPoint::Release() { return static_cast<IDispatch *>(owner_)->Release(); }
HRESULT STDMETHODCALLTYPE EventPoint::GetConnectionPointContainer(IConnectionPointContainer **out)
{
    *out = static_cast<IConnectionPointContainer *>(owner_);
    (*out)->AddRef();
    return S_OK;
}

// The value of argument i (declared order) of n, as a type: an error when it does not convert.
HRESULT argument(DISPPARAMS *params, UINT i, VARTYPE type, VARIANT *out)
{
    // Comes before any check, so the caller may clear out after a failure too. It frees nothing,
    // so out must not hold a value that still needs clearing.
    VariantInit(out);
    if (!params || i >= params->cArgs)
        return DISP_E_BADPARAMCOUNT;
    // rgvarg runs backwards: of two arguments, argument 0 is rgvarg[1] and argument 1 is
    // rgvarg[0]. The check above keeps the unsigned subtraction from wrapping.
    VARIANT &given = params->rgvarg[params->cArgs - 1 - i];
    // VT_VARIANT asks for the value as it came. VariantCopyInd also follows references, so the
    // caller gets a value and not a pointer into the arguments.
    if (type == VT_VARIANT)
        return VariantCopyInd(out, &given);
    // Coerces as automation does: the text "5" asked for as VT_I4 becomes the number 5, while
    // "abc" gives an error.
    return VariantChangeType(out, &given, 0, type);
}

void Thing::fire(long number, BSTR text)
{
    // A held event is dropped, not queued; thawing does not send it later.
    if (frozen_ > 0) {
        journal += "event 1 frozen\n";
        return;
    }
    journal += "event 1\n";
    // Goes by index and reads the size again each round, because a sink may call Advise from its
    // handler and make the vector move its storage. A sink added that way is still reached by this
    // firing.
    for (std::size_t i = 0; i < point_.sinks.size(); i++) {
        IDispatch *sink = point_.sinks[i];
        if (!sink)
            continue;
        // Filled anew for every sink, so each gets a string of its own.
        VARIANT args[2]; // the last argument first
        VariantInit(&args[0]);
        VariantInit(&args[1]);
        // Number -13 sends a text that points nowhere, as a server with a freed string would.
        const bool broken = number == kBrokenTextEvent;
        args[0].vt = VT_BSTR;
        args[0].bstrVal = broken ? reinterpret_cast<BSTR>(static_cast<std::uintptr_t>(0x10))
                                 : SysAllocString(text ? text : L"");
        args[1].vt = VT_I4;
        args[1].lVal = number;
        // Two positional arguments and no named ones: args[1] is the number, declared first, and
        // args[0] the text.
        DISPPARAMS params{args, nullptr, 2, 0};
        const HRESULT answered = sink->Invoke(kChange, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
        // A failing sink is noted and the loop goes on, so one sink's error does not keep the
        // event from the others.
        if (FAILED(answered)) {
            char line[48];
            std::snprintf(line, sizeof line, "sink answered %08lx\n", static_cast<unsigned long>(answered));
            journal += line;
        }
        // The broken text was not allocated here, and freeing it would fault in this function. The
        // other strings belong to this function and are freed once the sink has returned.
        if (!broken)
            VariantClear(&args[0]);
    }
}

HRESULT STDMETHODCALLTYPE Thing::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS *params, VARIANT *result,
                                        EXCEPINFO *exception, UINT *)
{
    // Comes first so that the line is in the journal even when the call is refused or faults.
    note_invoke(id, flags, params);
    // Both are cleared at the end of the function, so cases normally leave by break. The direct
    // returns occur where a and b are empty or hold a plain number; a case with a string or object
    // in them must break.
    VARIANT a, b;
    VariantInit(&a);
    VariantInit(&b);
    // The caller may pass an uninitialised variant, so it is initialised, not cleared. A null
    // result means that the caller does not want the answer.
    if (result)
        VariantInit(result);
    // The flags are tested as bits because a caller may set several at once, such as method
    // together with property get.
    bool get = (flags & DISPATCH_PROPERTYGET) != 0;
    bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    bool method = (flags & DISPATCH_METHOD) != 0;
    HRESULT hr = S_OK;
    switch (id) {
    case 1: // Name
        if (put) {
            if (FAILED(hr = argument(params, 0, VT_BSTR, &a)))
                break;
            // A null BSTR is a valid empty string in automation, but a std::wstring cannot be
            // assigned from a null pointer.
            name_ = a.bstrVal ? a.bstrVal : L"";
        } else if (get && result) {
            result->vt = VT_BSTR;
            result->bstrVal = SysAllocString(name_.c_str());
        }
        break;
    case 2: // Count
        if (!result)
            return DISP_E_MEMBERNOTFOUND;
        result->vt = VT_I4;
        // Has to agree with the range that Item accepts, 1 to 3.
        result->lVal = 3;
        break;
    case 3: { // Item(n)
        if (!result)
            return DISP_E_MEMBERNOTFOUND;
        if (FAILED(hr = argument(params, 0, VT_I4, &a)))
            break;
        // Returning directly is fine here: a holds a VT_I4, which owns nothing.
        if (a.lVal < 1 || a.lVal > 3)
            return DISP_E_BADINDEX;
        result->vt = VT_DISPATCH;
        result->pdispVal = new (std::nothrow) Part(a.lVal);
        // The type is put back to VT_EMPTY so that the caller does not find an object type with no
        // object behind it.
        if (!result->pdispVal) {
            result->vt = VT_EMPTY;
            return E_OUTOFMEMORY;
        }
        break;
    }
    case 4: // Other
        if (put) {
            // Nothing is converted: the variant must be exactly VT_DISPATCH, so one passed by
            // reference is refused. The value being put stands in rgvarg[0].
            if (!params || params->cArgs < 1 || params->rgvarg[0].vt != VT_DISPATCH)
                return DISP_E_TYPEMISMATCH;
            if (other_)
                other_->Release();
            // The caller keeps ownership of its arguments, so the thing needs a reference of its
            // own. A null object is accepted and empties Other.
            other_ = params->rgvarg[0].pdispVal;
            if (other_)
                other_->AddRef();
        } else if (result) {
            // An unset Other is answered as VT_DISPATCH with a null pointer, which callers can
            // tell from an empty value.
            result->vt = VT_DISPATCH;
            result->pdispVal = other_;
            if (other_)
                other_->AddRef();
        }
        break;
    case 5: { // Add(a, [b]): numbers add, anything else joins as text
        if (FAILED(hr = argument(params, 0, VT_VARIANT, &a)))
            break;
        // Callers leave an optional argument out in two ways: by passing fewer arguments, or by
        // sending an error variant with DISP_E_PARAMNOTFOUND in its place. With both present, b is
        // rgvarg[0].
        bool omitted = !params || params->cArgs < 2 ||
                       (params->rgvarg[0].vt == VT_ERROR && params->rgvarg[0].scode == DISP_E_PARAMNOTFOUND);
        if (!omitted && FAILED(hr = argument(params, 1, VT_VARIANT, &b)))
            break;
        if (result) {
            // Add(2) answers 2 unchanged. With two values VarAdd decides: 2 and 3 make 5, "a" and
            // "b" make "ab", and "2" with the number 3 makes 5.
            if (omitted)
                hr = VariantCopy(result, &a);
            else
                hr = VarAdd(&a, &b, result);
        }
        break;
    }
    case 6: { // Twice(value, [out] doubled)
        if (!params || params->cArgs != 2)
            return DISP_E_BADPARAMCOUNT;
        if (FAILED(hr = argument(params, 0, VT_I4, &a)))
            break;
        // The second declared argument, so it comes first in the array. Its variant must be a
        // reference of one of three kinds, and the answer is written through the pointer: 21 puts
        // 42 there.
        VARIANT &out = params->rgvarg[0];
        if (out.vt == (VT_BYREF | VT_I4))
            *out.plVal = a.lVal * 2;
        else if (out.vt == (VT_BYREF | VT_VARIANT)) {
            // The old content is released before the new type and value overwrite it; a string
            // left in there would otherwise leak.
            VariantClear(out.pvarVal);
            out.pvarVal->vt = VT_I4;
            out.pvarVal->lVal = a.lVal * 2;
        } else if (out.vt == (VT_BYREF | VT_BSTR)) {
            wchar_t text[16];
            std::swprintf(text, 16, L"%ld", a.lVal * 2);
            // The server replaces the caller's string, so it frees the old one first;
            // SysFreeString accepts null.
            SysFreeString(*out.pbstrVal);
            *out.pbstrVal = SysAllocString(text);
        } else {
            return DISP_E_TYPEMISMATCH;
        }
        break;
    }
    case kFail: // Fail(description, scode): an exception with both
        // Both arguments are converted before anything is filled in, so a bad one comes back as
        // its own conversion error and not as the requested exception.
        if (FAILED(hr = argument(params, 0, VT_BSTR, &a)) || FAILED(hr = argument(params, 1, VT_I4, &b)))
            break;
        if (exception) {
            // Zeroing clears the fields not set below, such as the deferred fill-in pointer that a
            // caller would call if it were not null. The strings then belong to the caller.
            ZeroMemory(exception, sizeof *exception);
            exception->bstrSource = SysAllocString(L"VntThing");
            exception->bstrDescription = SysAllocString(a.bstrVal ? a.bstrVal : L"");
            exception->scode = b.lVal;
        }
        hr = DISP_E_EXCEPTION;
        break;
    case 8: // Self
        // The reference added here belongs to the caller, who drops it by clearing the result.
        if (result) {
            result->vt = VT_DISPATCH;
            result->pdispVal = static_cast<IDispatch *>(this);
            AddRef();
        }
        break;
    case 9: // Fire(number, text): Change to every sink; a handler that calls Fire again meets frozen events
        if (FAILED(hr = argument(params, 0, VT_I4, &a)) || FAILED(hr = argument(params, 1, VT_BSTR, &b)))
            break;
        // Sinks are called before this returns, and their failures show in the journal but not in
        // hr.
        fire(a.lVal, b.bstrVal);
        break;
    case 10: // FireAgain: a plain long property a handler may set
        if (put) {
            if (FAILED(hr = argument(params, 0, VT_I4, &a)))
                break;
            fire_again_ = a.lVal;
        } else if (result) {
            result->vt = VT_I4;
            result->lVal = fire_again_;
        }
        break;
    case 11: // the 32-character name
    case 12: // the 33-character name
        if (result) {
            result->vt = VT_I4;
            // Each member answers a different number, so a caller can tell which of the two its
            // name was resolved to.
            result->lVal = static_cast<LONG>(id == 11 ? 32 : 33);
        }
        break;
    case 13: // Fault(kind)
        if (FAILED(hr = argument(params, 0, VT_I4, &a)))
            break;
        fault(a.lVal);
        break;
    default:
        // Sets hr and falls out of the switch, so an unknown id still passes through the clearing
        // below.
        hr = DISP_E_MEMBERNOTFOUND;
    }
    (void)method;
    VariantClear(&a);
    VariantClear(&b);
    return hr;
}

class Factory : public IClassFactory {
    bool ole_;
    long fault_;
    bool faulty_bind_;

public:
    explicit Factory(bool ole, long fault_kind = NO_FAULT, bool faulty_bind = false)
        : ole_(ole), fault_(fault_kind), faulty_bind_(faulty_bind)
    {
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        // No AddRef is needed: the factories are globals, and their count is a fixed pretence.
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *out = static_cast<IClassFactory *>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The constant answers keep callers content; nothing is counted and nothing deletes a factory.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown *outer, REFIID iid, void **out) override
    {
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        // Happens before a Thing exists, so the count of live objects is unchanged by it.
        fault(fault_);
        auto *thing = new (std::nothrow) Thing(ole_, faulty_bind_);
        if (!thing)
            return E_OUTOFMEMORY;
        // The new thing starts at 1. When the interface is found the count goes to 2 and the
        // Release leaves the caller's 1; when it is not, the Release destroys the thing and out
        // stays null.
        HRESULT hr = static_cast<IDispatch *>(thing)->QueryInterface(iid, out);
        static_cast<IDispatch *>(thing)->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

// Built when the module loads and shared by all callers of DllGetClassObject.
Factory thing_factory(true);
Factory bare_factory(false);
Factory faulty_access_factory(true, FAULT_ACCESS);
Factory faulty_divide_factory(true, FAULT_DIVIDE);
Factory faulty_bind_factory(true, NO_FAULT, true);

bool set_value(HKEY root, const std::wstring &key, const wchar_t *name, const std::wstring &value)
{
    HKEY made;
    // Opens the key when it exists and creates it, with any missing parents, when it does not. A
    // null name below sets the key's default value.
    if (RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &made, nullptr) != ERROR_SUCCESS)
        return false;
    // The size is in bytes and includes the closing null: "Apartment" has 9 characters, so (9 + 1)
    // * 2 = 20.
    LONG rc = RegSetValueExW(made, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                             static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(made);
    return rc == ERROR_SUCCESS;
}

std::wstring text_of(REFCLSID clsid)
{
    // A GUID written with braces takes 38 characters and the closing null, 39 in all.
    wchar_t text[40];
    StringFromGUID2(clsid, text, 40);
    return text;
}

} // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        module = instance;
    return TRUE;
}

__declspec(dllexport) HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void **out)
{
    if (clsid == CLSID_VntThing)
        return thing_factory.QueryInterface(iid, out);
    if (clsid == CLSID_VntBare)
        return bare_factory.QueryInterface(iid, out);
    if (clsid == CLSID_VntFaultyAccess)
        return faulty_access_factory.QueryInterface(iid, out);
    if (clsid == CLSID_VntFaultyDivide)
        return faulty_divide_factory.QueryInterface(iid, out);
    if (clsid == CLSID_VntFaultyBind)
        return faulty_bind_factory.QueryInterface(iid, out);
    *out = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}

// Keeps COM from unloading the module, which holds the factories, the cached type library and the
// journal text handed out to tests.
__declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow(void) { return S_FALSE; }

// VntThing: its program ids and a description; VntBare: a program id with its CLSID key.
__declspec(dllexport) HRESULT STDAPICALLTYPE DllRegisterServer(void)
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(module, path, MAX_PATH);
    const std::wstring thing = L"CLSID\\" + text_of(CLSID_VntThing);
    const std::wstring bare = L"CLSID\\" + text_of(CLSID_VntBare);
    // The chain stops at the first key that cannot be written; those before it stay in the
    // registry. "Apartment" has COM make the objects in a single-threaded apartment, where calls
    // arrive on one thread.
    bool done = set_value(HKEY_CLASSES_ROOT, thing, nullptr, L"Vellumcast Test Thing") &&
                set_value(HKEY_CLASSES_ROOT, thing + L"\\InprocServer32", nullptr, path) &&
                set_value(HKEY_CLASSES_ROOT, thing + L"\\InprocServer32", L"ThreadingModel", L"Apartment") &&
                set_value(HKEY_CLASSES_ROOT, thing + L"\\ProgID", nullptr, L"Vellumcast.TestThing.1") &&
                set_value(HKEY_CLASSES_ROOT, thing + L"\\VersionIndependentProgID", nullptr, L"Vellumcast.TestThing") &&
                set_value(HKEY_CLASSES_ROOT, L"Vellumcast.TestThing\\CLSID", nullptr, text_of(CLSID_VntThing)) &&
                set_value(HKEY_CLASSES_ROOT, bare, nullptr, L"Vellumcast Test Bare") &&
                set_value(HKEY_CLASSES_ROOT, bare + L"\\InprocServer32", nullptr, path) &&
                set_value(HKEY_CLASSES_ROOT, bare + L"\\InprocServer32", L"ThreadingModel", L"Apartment") &&
                set_value(HKEY_CLASSES_ROOT, L"Vellumcast.TestBare\\CLSID", nullptr, text_of(CLSID_VntBare));
    const struct {
        const CLSID *clsid;
        const wchar_t *progid;
    } faulty[] = {{&CLSID_VntFaultyAccess, L"Vellumcast.TestFaulty.Access"},
                  {&CLSID_VntFaultyDivide, L"Vellumcast.TestFaulty.Divide"},
                  {&CLSID_VntFaultyBind, L"Vellumcast.TestFaulty.Bind"}};
    for (const auto &made : faulty) {
        const std::wstring key = L"CLSID\\" + text_of(*made.clsid);
        // Once done is false, no further keys are written for the remaining classes. The program
        // id serves as the class description too.
        done = done && set_value(HKEY_CLASSES_ROOT, key, nullptr, made.progid) &&
               set_value(HKEY_CLASSES_ROOT, key + L"\\InprocServer32", nullptr, path) &&
               set_value(HKEY_CLASSES_ROOT, key + L"\\InprocServer32", L"ThreadingModel", L"Apartment") &&
               set_value(HKEY_CLASSES_ROOT, std::wstring(made.progid) + L"\\CLSID", nullptr, text_of(*made.clsid));
    }
    return done ? S_OK : SELFREG_E_CLASS;
}

__declspec(dllexport) HRESULT STDAPICALLTYPE DllUnregisterServer(void) { return S_OK; }

// The journal so far, and forgetting it.
__declspec(dllexport) const char *vnttest_com_journal(void) { return journal.c_str(); }
// A pointer from vnttest_com_journal points into this string, so a caller has to copy the text
// before clearing it or making calls that write more.
__declspec(dllexport) void vnttest_com_journal_clear(void) { journal.clear(); }
// Objects (things and parts) alive.
__declspec(dllexport) long vnttest_com_live(void) { return live_objects; }

} // extern "C"

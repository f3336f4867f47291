// OlectlControl: the control base's automation object. It answers IDispatch through the module's
// type library (names and type information; the members themselves through `invoke_member`),
// tells its class through IProvideClassInfo, fires events to the sinks of its one connection
// point, and persists its version through IPersistStreamInit and IPersistPropertyBag. A
// control derives from it and gives its class and interface ids and its members.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <ocidl.h>
#include <olectl.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// One event argument.
struct OlectlEventArg {
    bool text = false;
    long number = 0;
    std::string string;
};

class OlectlControl : public IDispatch,
                      public IProvideClassInfo,
                      public IConnectionPointContainer,
                      public IConnectionPoint,
                      public IPersistStreamInit,
                      public IPersistPropertyBag {
public:
    OlectlControl(const CLSID &clsid, const IID &dispatch_iid, const IID &events_iid, WORD major, WORD minor);
    virtual ~OlectlControl();

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo **info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR *names, UINT count, LCID lcid, DISPID *ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS *params,
                                     VARIANT *result, EXCEPINFO *excep, UINT *arg_err) override;
    // IProvideClassInfo
    HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo **info) override;
    // IConnectionPointContainer
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints **out) override;
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint **out) override;
    // IConnectionPoint
    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID *iid) override;
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer **out) override;
    HRESULT STDMETHODCALLTYPE Advise(IUnknown *sink, DWORD *cookie) override;
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override;
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections **out) override;
    // IPersist, IPersistStreamInit, IPersistPropertyBag
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID *clsid) override;
    HRESULT STDMETHODCALLTYPE IsDirty() override;
    HRESULT STDMETHODCALLTYPE Load(IStream *stream) override;
    HRESULT STDMETHODCALLTYPE Save(IStream *stream, BOOL clear_dirty) override;
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER *size) override;
    HRESULT STDMETHODCALLTYPE InitNew() override;
    HRESULT STDMETHODCALLTYPE Load(IPropertyBag *bag, IErrorLog *log) override;
    HRESULT STDMETHODCALLTYPE Save(IPropertyBag *bag, BOOL clear_dirty, BOOL save_all) override;

    // The version the last load found (the control's own before any load).
    std::uint32_t loaded_version() const { return loaded_version_; }
    void set_modified() { dirty_ = true; }

protected:
    // A member of the dispatch interface: DISPATCH_METHOD, DISPATCH_PROPERTYGET or
    // DISPATCH_PROPERTYPUT in `flags`; arguments in call order. DISP_E_MEMBERNOTFOUND for an
    // unknown id; olectl_set_not_supported for a property that cannot be set.
    virtual HRESULT invoke_member(DISPID id, WORD flags, const std::vector<VARIANT> &args, VARIANT *result,
                                  EXCEPINFO *excep) = 0;
    // Fires an event to every advised sink.
    void fire_event(DISPID id, const std::vector<OlectlEventArg> &args);
    ITypeInfo *dispatch_type_info();

private:
    std::atomic<long> refs_{1};
    CLSID clsid_;
    IID dispatch_iid_, events_iid_;
    WORD major_, minor_;
    std::uint32_t loaded_version_;
    bool dirty_ = false;
    ITypeInfo *dispatch_info_ = nullptr;
    std::vector<IDispatch *> sinks_; // by cookie - 1; null once unadvised
};

// The class library's error for setting a property that cannot be set: CTL_E_SETNOTSUPPORTED
// with its description.
HRESULT olectl_set_not_supported(EXCEPINFO *excep);
// Argument conversions; false when the argument cannot be had as that type.
bool olectl_arg_long(const VARIANT &arg, long *out);
bool olectl_arg_text(const VARIANT &arg, std::string *out);
void olectl_result_text(VARIANT *result, const std::string &text);
void olectl_result_long(VARIANT *result, long value);

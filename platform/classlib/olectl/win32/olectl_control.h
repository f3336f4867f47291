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
                      public IPersistStreamInit,
                      public IPersistPropertyBag,
                      public IOleObject,
                      public IOleInPlaceObject,
                      public IOleInPlaceActiveObject,
                      public IOleControl,
                      public IViewObject2,
                      public ISpecifyPropertyPages {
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
    // IPersist, IPersistStreamInit, IPersistPropertyBag
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID *clsid) override;
    HRESULT STDMETHODCALLTYPE IsDirty() override;
    HRESULT STDMETHODCALLTYPE Load(IStream *stream) override;
    HRESULT STDMETHODCALLTYPE Save(IStream *stream, BOOL clear_dirty) override;
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER *size) override;
    HRESULT STDMETHODCALLTYPE InitNew() override;
    HRESULT STDMETHODCALLTYPE Load(IPropertyBag *bag, IErrorLog *log) override;
    HRESULT STDMETHODCALLTYPE Save(IPropertyBag *bag, BOOL clear_dirty, BOOL save_all) override;

    // IOleObject
    HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite *site) override;
    HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite **site) override;
    HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Close(DWORD) override;
    HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker **out) override;
    HRESULT STDMETHODCALLTYPE InitFromData(IDataObject *, BOOL, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject **out) override;
    HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, LPMSG, IOleClientSite *site, LONG, HWND parent, LPCRECT area) override;
    HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB **out) override;
    HRESULT STDMETHODCALLTYPE Update() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID *clsid) override { return GetClassID(clsid); }
    HRESULT STDMETHODCALLTYPE GetUserType(DWORD form, LPOLESTR *type) override;
    HRESULT STDMETHODCALLTYPE SetExtent(DWORD aspect, SIZEL *size) override;
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, SIZEL *size) override;
    HRESULT STDMETHODCALLTYPE Advise(IAdviseSink *sink, DWORD *cookie) override;
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override;
    HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA **out) override;
    HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD aspect, DWORD *status) override;
    HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE *) override { return E_NOTIMPL; }
    // IOleWindow, IOleInPlaceObject, IOleInPlaceActiveObject
    HRESULT STDMETHODCALLTYPE GetWindow(HWND *window) override;
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override;
    HRESULT STDMETHODCALLTYPE UIDeactivate() override;
    HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT position, LPCRECT clip) override;
    HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG msg) override;
    HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow *, BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
    // IOleControl
    HRESULT STDMETHODCALLTYPE GetControlInfo(CONTROLINFO *info) override;
    HRESULT STDMETHODCALLTYPE OnMnemonic(MSG *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnAmbientPropertyChange(DISPID id) override;
    HRESULT STDMETHODCALLTYPE FreezeEvents(BOOL freeze) override;
    // IViewObject2
    HRESULT STDMETHODCALLTYPE Draw(DWORD aspect, LONG, void *, DVTARGETDEVICE *, HDC, HDC dc, LPCRECTL bounds,
                                   LPCRECTL, BOOL(STDMETHODCALLTYPE *)(ULONG_PTR), ULONG_PTR) override;
    HRESULT STDMETHODCALLTYPE GetColorSet(DWORD, LONG, void *, DVTARGETDEVICE *, HDC, LOGPALETTE **) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Freeze(DWORD, LONG, void *, DWORD *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unfreeze(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetAdvise(DWORD aspects, DWORD flags, IAdviseSink *sink) override;
    HRESULT STDMETHODCALLTYPE GetAdvise(DWORD *aspects, DWORD *flags, IAdviseSink **sink) override;
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, LONG, DVTARGETDEVICE *, LPSIZEL size) override;
    // ISpecifyPropertyPages
    HRESULT STDMETHODCALLTYPE GetPages(CAUUID *pages) override;

    HWND control_window() const { return window_; }
    // The container's ambient background colour, or the window colour without one.
    COLORREF ambient_back_colour();
    // The container runs its screens (not its editor): the ambient UserMode, true when the
    // container does not say.
    bool ambient_user_mode();
    // A control registered as invisible at run time shows nothing while its container runs.
    bool hidden_at_run_time();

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
    // What the control adds: its drawing (with the bounds it is drawn in; `window` when it draws
    // into its own window), its window's messages (false: default handling), the keys it takes
    // before its container (TranslateAccelerator), and its property page.
    virtual void on_draw(HDC dc, const RECT &bounds, bool window) = 0;
    virtual bool on_message(UINT message, WPARAM wparam, LPARAM lparam, LRESULT *result) = 0;
    virtual bool on_pre_translate(const MSG &msg) = 0;
    virtual const CLSID *property_page() const = 0;
    virtual DWORD misc_status() const = 0;
    // The control window is going; children go with it.
    virtual void on_window_destroyed() {}
    // Gives the focus to the control and makes it its container's active object.
    void activate_ui();
    bool events_frozen() const { return freeze_ > 0; }

private:
    // The connection point of the event interface: a part of the control (its references are
    // the control's), apart because IOleObject has an Unadvise of the same form.
    class EventPoint : public IConnectionPoint {
    public:
        explicit EventPoint(OlectlControl &owner) : owner_(owner) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override;
        ULONG STDMETHODCALLTYPE AddRef() override { return owner_.AddRef(); }
        ULONG STDMETHODCALLTYPE Release() override { return owner_.Release(); }
        HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID *iid) override;
        HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer **out) override;
        HRESULT STDMETHODCALLTYPE Advise(IUnknown *sink, DWORD *cookie) override;
        HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override;
        HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections **out) override;

    private:
        OlectlControl &owner_;
    };
    EventPoint event_point_{*this};

    static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    HRESULT activate_in_place(bool ui, HWND parent_hint, LPCRECT area_hint);

    IOleClientSite *site_ = nullptr;
    IOleInPlaceSite *in_place_site_ = nullptr;
    IOleAdviseHolder *advise_holder_ = nullptr;
    IAdviseSink *view_sink_ = nullptr;
    DWORD view_aspects_ = 0, view_flags_ = 0;
    HWND window_ = nullptr;
    bool ui_active_ = false;
    SIZEL extent_{2540, 2540};
    int freeze_ = 0;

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

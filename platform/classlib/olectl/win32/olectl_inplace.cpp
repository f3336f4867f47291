// The control base's life inside a container: the client site, in-place activation with the
// control's own window, drawing for the container, the extent, advise sinks, the Properties
// verb with the control's page, and keys offered to the control before its container.
#include <olectl.h>

#include "platform/classlib/olectl/win32/olectl_control.h"
#include "platform/classlib/olectl/win32/olectl_module.h"

namespace {

const char kWindowClass[] = "VntOlectlControl";

// Registers the class on first use. A class that already exists counts as success; after any other
// failure done stays false and the next activation tries again.
void register_window_class()
{
    static bool done = false;
    if (done)
        return;
    WNDCLASSA cls{};
    cls.style = CS_DBLCLKS;
    cls.hInstance = olectl_module_instance();
    cls.hCursor = LoadCursor(nullptr, IDC_ARROW);
    cls.lpszClassName = kWindowClass;
    cls.lpfnWndProc = DefWindowProcA; // replaced per window below
    done = RegisterClassA(&cls) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// Takes the pointer by reference and nulls it, so releasing the same member twice does nothing the
// second time.
template <typename T> void release(T *&p)
{
    if (p) {
        p->Release();
        p = nullptr;
    }
}

} // namespace

HRESULT STDMETHODCALLTYPE OlectlControl::SetClientSite(IOleClientSite *site)
{
    // The new site gets its reference before the old one loses its own, so setting the same site
    // again cannot drop its last reference. A null site just clears the member.
    if (site)
        site->AddRef();
    release(site_);
    site_ = site;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OlectlControl::GetClientSite(IOleClientSite **site)
{
    if (!site)
        return E_POINTER;
    *site = site_;
    // The caller owns this reference. Without a site the answer is still S_OK, with a null
    // pointer.
    if (site_)
        site_->AddRef();
    return S_OK;
}

// Ends the in-place state whatever save option is passed; site_ and the advise holder are left as
// they are.
HRESULT STDMETHODCALLTYPE OlectlControl::Close(DWORD)
{
    InPlaceDeactivate();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OlectlControl::GetMoniker(DWORD, DWORD, IMoniker **out)
{
    if (out)
        *out = nullptr;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE OlectlControl::GetClipboardData(DWORD, IDataObject **out)
{
    if (out)
        *out = nullptr;
    return E_NOTIMPL;
}

// Works in two stages: the first makes the window if there is none, the second makes the control
// UI active if asked and not yet so. OLEIVERB_SHOW followed by OLEIVERB_UIACTIVATE therefore runs
// only the second stage on the second call. The hints matter only while the window is being made.
HRESULT OlectlControl::activate_in_place(bool ui, HWND parent_hint, LPCRECT area_hint)
{
    if (!window_) {
        if (!site_ || FAILED(site_->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void **>(&in_place_site_))))
            return E_NOINTERFACE;
        // Compared with S_OK because a site refuses with S_FALSE, which SUCCEEDED would let
        // through.
        if (in_place_site_->CanInPlaceActivate() != S_OK) {
            release(in_place_site_);
            return E_FAIL;
        }
        in_place_site_->OnInPlaceActivate();
        HWND parent = parent_hint;
        // The site's own window replaces the hint, which is the fallback if the site sets none.
        in_place_site_->GetWindow(&parent);
        IOleInPlaceFrame *frame = nullptr;
        IOleInPlaceUIWindow *document = nullptr;
        RECT position = area_hint ? *area_hint : RECT{0, 0, 100, 100};
        RECT clip = position;
        OLEINPLACEFRAMEINFO info{};
        info.cb = sizeof info;
        // Only position is used below. The frame and document pointers come with references, so
        // they are given back at once.
        in_place_site_->GetWindowContext(&frame, &document, &position, &clip, &info);
        release(frame);
        release(document);
        register_window_class();
        // Invisible at run time: the window exists (the container may ask for it) but is not shown.
        const DWORD shown = hidden_at_run_time() ? 0 : WS_VISIBLE;
        // The rectangle holds edges while the call wants a size: left 10, top 20, right 110,
        // bottom 70 makes a window 100 wide and 50 high.
        window_ = CreateWindowExA(0, kWindowClass, "", WS_CHILD | shown | WS_CLIPCHILDREN, position.left,
                                  position.top, position.right - position.left, position.bottom - position.top,
                                  parent, nullptr, olectl_module_instance(), nullptr);
        if (!window_)
            return E_FAIL;
        // The object pointer must be in place before window_proc is, as window_proc finds the
        // control through it. Messages sent during creation, such as WM_CREATE, have gone to
        // DefWindowProcA and do not reach on_message.
        SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(window_proc));
        // Asks for a full repaint now that window_proc is installed, so that on_draw paints the
        // whole client area.
        InvalidateRect(window_, nullptr, TRUE);
    }
    if (ui && !ui_active_) {
        // Set before the container is called, so a nested activation from within these calls does
        // not announce the control a second time.
        ui_active_ = true;
        in_place_site_->OnUIActivate();
        IOleInPlaceFrame *frame = nullptr;
        IOleInPlaceUIWindow *document = nullptr;
        RECT position{}, clip{};
        OLEINPLACEFRAMEINFO info{};
        info.cb = sizeof info;
        if (SUCCEEDED(in_place_site_->GetWindowContext(&frame, &document, &position, &clip, &info))) {
            // Being the active object is what lets the container offer keys through
            // TranslateAccelerator. Either pointer may be null, for instance the document when it
            // shares the frame's window.
            if (frame)
                frame->SetActiveObject(static_cast<IOleInPlaceActiveObject *>(this), nullptr);
            if (document)
                document->SetActiveObject(static_cast<IOleInPlaceActiveObject *>(this), nullptr);
        }
        release(frame);
        release(document);
    }
    return S_OK;
}

// Does nothing without a window. The null hints are harmless because an existing window skips the
// stage that reads them.
void OlectlControl::activate_ui()
{
    if (window_ && !ui_active_)
        activate_in_place(true, nullptr, nullptr);
    // The focus is left alone when a child window has it, so a click into a child does not lose
    // the focus to its parent.
    if (window_ && GetFocus() != window_ && !IsChild(window_, GetFocus()))
        SetFocus(window_);
}

HRESULT STDMETHODCALLTYPE OlectlControl::DoVerb(LONG verb, LPMSG, IOleClientSite *site, LONG, HWND parent,
                                                LPCRECT area)
{
    // A site passed with the verb is adopted only when none was set; it does not replace an
    // existing one.
    if (site && !site_)
        SetClientSite(site);
    switch (verb) {
    case OLEIVERB_PRIMARY:
    case OLEIVERB_SHOW:
    case OLEIVERB_INPLACEACTIVATE:
        return activate_in_place(false, parent, area);
    case OLEIVERB_UIACTIVATE:
        return activate_in_place(true, parent, area);
    // Hiding destroys the window and leaves the in-place site; a later OLEIVERB_SHOW builds a new
    // window.
    case OLEIVERB_HIDE:
        return InPlaceDeactivate();
    case OLEIVERB_PROPERTIES: {
        // The Properties verb shows the control's page over the container's window.
        const CLSID *page = property_page();
        if (!page)
            return E_NOTIMPL;
        // The class inherits IUnknown through many bases, so the cast has to go through one of
        // them to be unambiguous.
        IUnknown *self = static_cast<IDispatch *>(this);
        CLSID pages[] = {*page};
        return OleCreatePropertyFrame(parent ? parent : window_, 0, 0, L"", 1, &self, 1, pages,
                                      LOCALE_USER_DEFAULT, 0, nullptr);
    }
    default:
        // This is a success code, so a container has to compare for it; FAILED does not catch it.
        return OLEOBJ_S_INVALIDVERB;
    }
}

// The verbs come from the registry under the control's class id, so they depend on how the class
// was registered.
HRESULT STDMETHODCALLTYPE OlectlControl::EnumVerbs(IEnumOLEVERB **out)
{
    CLSID clsid;
    GetClassID(&clsid);
    return OleRegEnumVerbs(clsid, out);
}

HRESULT STDMETHODCALLTYPE OlectlControl::GetUserType(DWORD form, LPOLESTR *type)
{
    CLSID clsid;
    GetClassID(&clsid);
    return OleRegGetUserType(clsid, form, type);
}

HRESULT STDMETHODCALLTYPE OlectlControl::SetExtent(DWORD aspect, SIZEL *size)
{
    if (aspect != DVASPECT_CONTENT || !size)
        return E_INVALIDARG;
    // Extents are in HIMETRIC units of 0.01 mm, so the initial 2540 by 2540 is one inch square.
    // Only the value is stored here; the window is sized by SetObjectRects.
    extent_ = *size;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OlectlControl::GetExtent(DWORD aspect, SIZEL *size)
{
    if (aspect != DVASPECT_CONTENT || !size)
        return E_INVALIDARG;
    *size = extent_;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OlectlControl::Advise(IAdviseSink *sink, DWORD *cookie)
{
    // The holder is made on the first Advise; until then Unadvise and EnumAdvise answer that there
    // is no connection or fail.
    if (!advise_holder_ && FAILED(CreateOleAdviseHolder(&advise_holder_)))
        return E_OUTOFMEMORY;
    return advise_holder_->Advise(sink, cookie);
}

HRESULT STDMETHODCALLTYPE OlectlControl::Unadvise(DWORD cookie)
{
    return advise_holder_ ? advise_holder_->Unadvise(cookie) : OLE_E_NOCONNECTION;
}

HRESULT STDMETHODCALLTYPE OlectlControl::EnumAdvise(IEnumSTATDATA **out)
{
    if (!advise_holder_) {
        if (out)
            *out = nullptr;
        return E_FAIL;
    }
    return advise_holder_->EnumAdvise(out);
}

HRESULT STDMETHODCALLTYPE OlectlControl::GetMiscStatus(DWORD, DWORD *status)
{
    if (!status)
        return E_POINTER;
    *status = misc_status();
    return S_OK;
}

// Fails with a null window until activation has made one. A control hidden at run time still has a
// window and reports it.
HRESULT STDMETHODCALLTYPE OlectlControl::GetWindow(HWND *window)
{
    if (!window)
        return E_POINTER;
    *window = window_;
    return window_ ? S_OK : E_FAIL;
}

// The order matters: UIDeactivate needs in_place_site_, on_window_destroyed runs while the window
// and its children still exist, and the site is told last, before its reference goes. A second
// call finds both members null and does nothing.
HRESULT STDMETHODCALLTYPE OlectlControl::InPlaceDeactivate()
{
    UIDeactivate();
    if (window_) {
        on_window_destroyed();
        // WM_DESTROY is delivered inside this call, so on_message can still run here, with window_
        // not yet null.
        DestroyWindow(window_);
        window_ = nullptr;
    }
    if (in_place_site_) {
        in_place_site_->OnInPlaceDeactivate();
        release(in_place_site_);
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OlectlControl::UIDeactivate()
{
    if (ui_active_ && in_place_site_) {
        // Cleared before the site is called, so a nested call does not report the deactivation
        // twice.
        ui_active_ = false;
        in_place_site_->OnUIDeactivate(FALSE);
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OlectlControl::SetObjectRects(LPCRECT position, LPCRECT)
{
    if (!position)
        return E_POINTER;
    // Without a window the rectangle is not remembered; activation asks the site for the position
    // instead. The clip rectangle is ignored.
    if (window_)
        MoveWindow(window_, position->left, position->top, position->right - position->left,
                   position->bottom - position->top, TRUE);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OlectlControl::TranslateAccelerator(LPMSG msg)
{
    // S_FALSE tells the container that the control did not take the key and that it may translate
    // the message itself.
    return msg && on_pre_translate(*msg) ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE OlectlControl::GetControlInfo(CONTROLINFO *info)
{
    if (!info)
        return E_POINTER;
    info->cb = sizeof *info;
    info->hAccel = nullptr;
    info->cAccel = 0;
    info->dwFlags = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OlectlControl::FreezeEvents(BOOL freeze)
{
    // Freezes nest: two freezes and one unfreeze leave the count at 1, with events_frozen still
    // true. An extra unfreeze at 0 stays at 0.
    freeze_ += freeze ? 1 : (freeze_ > 0 ? -1 : 0);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OlectlControl::Draw(DWORD aspect, LONG, void *, DVTARGETDEVICE *, HDC, HDC dc,
                                              LPCRECTL bounds, LPCRECTL, BOOL(STDMETHODCALLTYPE *)(ULONG_PTR),
                                              ULONG_PTR)
{
    if (aspect != DVASPECT_CONTENT || !dc)
        return DV_E_DVASPECT;
    RECT area{0, 0, 100, 100};
    if (bounds)
        area = {bounds->left, bounds->top, bounds->right, bounds->bottom};
    // A hidden control still answers S_OK, so the container sees a successful draw that left
    // nothing on the device context.
    if (!hidden_at_run_time())
        on_draw(dc, area, false);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OlectlControl::OnAmbientPropertyChange(DISPID id)
{
    // A container switching between its editor and running shows or hides such a control.
    if (window_ && (id == DISPID_AMBIENT_USERMODE || id == DISPID_UNKNOWN) && (misc_status() & OLEMISC_INVISIBLEATRUNTIME))
        ShowWindow(window_, hidden_at_run_time() ? SW_HIDE : SW_SHOWNA);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OlectlControl::SetAdvise(DWORD aspects, DWORD flags, IAdviseSink *sink)
{
    // There is one view sink at a time and a new one replaces it. Its reference is taken first, in
    // case the same sink is set again.
    if (sink)
        sink->AddRef();
    release(view_sink_);
    view_sink_ = sink;
    view_aspects_ = aspects;
    view_flags_ = flags;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OlectlControl::GetAdvise(DWORD *aspects, DWORD *flags, IAdviseSink **sink)
{
    // Each out pointer is optional; a sink handed out carries a reference for the caller.
    if (aspects)
        *aspects = view_aspects_;
    if (flags)
        *flags = view_flags_;
    if (sink) {
        *sink = view_sink_;
        if (view_sink_)
            view_sink_->AddRef();
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OlectlControl::GetExtent(DWORD aspect, LONG, DVTARGETDEVICE *, LPSIZEL size)
{
    // The IViewObject2 form shares the IOleObject one, so both report the same extent whatever
    // target device is given.
    return GetExtent(aspect, size);
}

HRESULT STDMETHODCALLTYPE OlectlControl::GetPages(CAUUID *pages)
{
    if (!pages)
        return E_POINTER;
    const CLSID *page = property_page();
    // The list is made empty first, so having no page or no memory leaves a count of 0 and a null
    // pointer. The array comes from the COM allocator because the caller frees it with
    // CoTaskMemFree.
    pages->cElems = 0;
    pages->pElems = nullptr;
    if (!page)
        return S_OK;
    pages->pElems = static_cast<GUID *>(CoTaskMemAlloc(sizeof(GUID)));
    if (!pages->pElems)
        return E_OUTOFMEMORY;
    pages->pElems[0] = *page;
    pages->cElems = 1;
    return S_OK;
}

COLORREF OlectlControl::ambient_back_colour()
{
    // This default stands when there is no site, when the site has no IDispatch, or when the
    // property cannot be read or converted.
    COLORREF colour = GetSysColor(COLOR_WINDOW);
    IDispatch *ambient = nullptr;
    if (site_ && SUCCEEDED(site_->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&ambient)))) {
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        VARIANT value;
        VariantInit(&value);
        if (SUCCEEDED(ambient->Invoke(DISPID_AMBIENT_BACKCOLOR, IID_NULL, LOCALE_USER_DEFAULT,
                                      DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr)) &&
            SUCCEEDED(VariantChangeType(&value, &value, 0, VT_I4)))
            OleTranslateColor(static_cast<OLE_COLOR>(value.lVal), nullptr, &colour);
        VariantClear(&value);
        ambient->Release();
    }
    return colour;
}

bool OlectlControl::ambient_user_mode()
{
    bool user_mode = true;
    IDispatch *ambient = nullptr;
    if (site_ && SUCCEEDED(site_->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&ambient)))) {
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        VARIANT value;
        VariantInit(&value);
        if (SUCCEEDED(ambient->Invoke(DISPID_AMBIENT_USERMODE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET,
                                      &none, &value, nullptr, nullptr)) &&
            SUCCEEDED(VariantChangeType(&value, &value, 0, VT_BOOL)))
            user_mode = value.boolVal != VARIANT_FALSE;
        VariantClear(&value);
        ambient->Release();
    }
    return user_mode;
}

// The class flag is tested first, so the container is asked for its mode only when the control has
// that flag.
bool OlectlControl::hidden_at_run_time() { return (misc_status() & OLEMISC_INVISIBLEATRUNTIME) && ambient_user_mode(); }

LRESULT CALLBACK OlectlControl::window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto *self = reinterpret_cast<OlectlControl *>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!self)
        return DefWindowProcA(hwnd, message, wparam, lparam);
    // Painting and WM_MOUSEACTIVATE are handled here and do not reach on_message. BeginPaint also
    // validates the update region; without it Windows would keep sending WM_PAINT.
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        RECT client;
        GetClientRect(hwnd, &client);
        self->on_draw(dc, client, true);
        EndPaint(hwnd, &paint);
        return 0;
    }
    if (message == WM_MOUSEACTIVATE) {
        // The control becomes UI active before the click itself arrives; MA_ACTIVATE lets that
        // click through as a normal mouse message.
        self->activate_ui();
        return MA_ACTIVATE;
    }
    LRESULT result = 0;
    // The result counts only when on_message returns true; otherwise the default procedure gives
    // the answer.
    if (self->on_message(message, wparam, lparam, &result))
        return result;
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

// The OLE site interfaces of the ActiveX container (ax_site_win32.h): client site, in-place
// site (laid out as IOleInPlaceSiteWindowless, handed out for IOleInPlaceSite), in-place frame,
// container, control site and the ambient IDispatch, each a tear-off made on first request.
// Most methods give fixed answers; the window context, TransformCoords and the ambient
// properties have behaviour.
#include "bridge/win32/ax_site_win32.h"

#include "bridge/activex/ax_ambient.h"
#include "bridge/activex/ax_geometry.h"
#include "mswin/win32/wc_win32.h"
#include "present/core/pi_screens.h"

#include <new>

namespace {

// The loop relies on SmTearOff::Release returning the count that is left and deleting the object
// at zero. With the site's reference and two held by a control it runs three times, and it stops
// at zero so the freed object is not called again.
template <class T> void release_until_gone(T *&tear_off)
{
    // The site's own reference and any a control forgot: the tear-off goes with the site.
    if (tear_off)
        while (tear_off->Release() != 0) {
        }
    tear_off = nullptr;
}

// What a control gets as its client site. From here it reaches the container; saving, monikers and
// a new layout are refused with E_NOTIMPL, while the show notices are accepted and nothing is
// done.
class SmOleClientSite : public SmTearOff<IOleClientSite> {
public:
    using SmTearOff::SmTearOff;
    HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer **out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // GetInterface adds the reference the caller must release. It is virtual, so a derived
        // site's override is asked first.
        return owner_ ? owner_->GetInterface(IID_IOleContainer, reinterpret_cast<void **>(out)) : E_UNEXPECTED;
    }
    HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }
};

// IOleInPlaceSiteWindowless extends IOleInPlaceSiteEx, which extends IOleInPlaceSite, so this one
// object has the vtable of all three. SmOleSite::GetInterface gives it out for
// IID_IOleInPlaceSite.
class SmOleInPlaceSite : public SmTearOff<IOleInPlaceSiteWindowless> {
public:
    using SmTearOff::SmTearOff;
    // IOleWindow
    HRESULT STDMETHODCALLTYPE GetWindow(HWND *out) override
    {
        if (!out)
            return E_POINTER;
        *out = owner_ ? owner_->window : nullptr;
        // The answer is S_OK even while the site has no window yet; the handle is then null.
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    // IOleInPlaceSite
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
    // Tells an activating control where it sits and which frame serves it. Each output may be null
    // and is then skipped.
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame **frame, IOleInPlaceUIWindow **document, RECT *position,
                                               RECT *clip, OLEINPLACEFRAMEINFO *info) override
    {
        if (frame)
            *frame = nullptr;
        // By OLE convention a null document window means that the frame and the document are the
        // same window.
        if (document)
            *document = nullptr;
        // The interface outputs are cleared before this test, so a control that gets the failure
        // does not release a stray pointer.
        if (!owner_)
            return E_UNEXPECTED;
        // The reference taken here belongs to the control, which releases the frame when it is
        // done.
        if (frame)
            owner_->GetInterface(IID_IOleInPlaceFrame, reinterpret_cast<void **>(frame));
        // Position and clip both get the container window's whole client area: a client area of
        // 300 by 200 gives {0, 0, 300, 200} for each. Without a window both are empty rectangles.
        RECT client{};
        if (owner_->window)
            GetClientRect(owner_->window, &client);
        if (position)
            *position = client;
        if (clip)
            *clip = client;
        if (info) {
            // The size field stays as the control set it.
            info->fMDIApp = TRUE;
            info->hwndFrame = wc_frame_hwnd();
            info->haccel = reinterpret_cast<HACCEL>(wc_globals()->accelerators);
            // OLE reads this as the number of entries in haccel, so it has to change together with
            // the accelerator table.
            info->cAccelEntries = 3;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT) override { return S_OK; }
    // IOleInPlaceSiteEx
    HRESULT STDMETHODCALLTYPE OnInPlaceActivateEx(BOOL *no_redraw, DWORD) override
    {
        if (no_redraw)
            *no_redraw = FALSE;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivateEx(BOOL) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE RequestUIActivate() override { return S_FALSE; }
    // IOleInPlaceSiteWindowless: the container hosts windowed controls only.
    HRESULT STDMETHODCALLTYPE CanWindowlessActivate() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE GetCapture() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE SetCapture(BOOL) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE GetFocus() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE SetFocus(BOOL) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE GetDC(LPCRECT, DWORD, HDC *dc) override
    {
        // S_FALSE counts as success for a caller testing with SUCCEEDED, so the handle is cleared
        // rather than left unset.
        if (dc)
            *dc = nullptr;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE ReleaseDC(HDC) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE InvalidateRect(LPCRECT, BOOL) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE InvalidateRgn(HRGN, BOOL) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE ScrollRect(INT, INT, LPCRECT, LPCRECT) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE AdjustRect(LPRECT) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE OnDefWindowMessage(UINT, WPARAM, LPARAM, LRESULT *result) override
    {
        if (result)
            *result = 0;
        return S_FALSE;
    }
};

// The frame as the control sees it. GetWindow gives the site's own container window, the same one
// the in-place site gives, while GetWindowContext reports wc_frame_hwnd() as hwndFrame. Border
// space, menus and status text are refused, so a control gets no room outside its window;
// SetActiveObject is accepted but the object is not kept.
class SmOleInPlaceFrame : public SmTearOff<IOleInPlaceFrame> {
public:
    using SmTearOff::SmTearOff;
    HRESULT STDMETHODCALLTYPE GetWindow(HWND *out) override
    {
        if (!out)
            return E_POINTER;
        *out = owner_ ? owner_->window : nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject *, LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override { return E_NOTIMPL; }
};

// Answers the request for a container without offering its contents: a control cannot enumerate
// its neighbours through it or lock it.
class SmOleContainer : public SmTearOff<IOleContainer> {
public:
    using SmTearOff::SmTearOff;
    HRESULT STDMETHODCALLTYPE ParseDisplayName(IBindCtx *, LPOLESTR, ULONG *, IMoniker **) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE EnumObjects(DWORD, IEnumUnknown **out) override
    {
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE LockContainer(BOOL) override { return E_NOTIMPL; }
};

class SmOleControlSite : public SmTearOff<IOleControlSite> {
public:
    using SmTearOff::SmTearOff;
    HRESULT STDMETHODCALLTYPE OnControlInfoChanged() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LockInPlaceActive(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetExtendedControl(IDispatch **out) override
    {
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE TransformCoords(POINTL *himetric, POINTF *container, DWORD flags) override
    {
        if (!himetric || !container)
            return E_POINTER;
        // device_dpi gives the two axes separately, because a device may have a different
        // resolution in each direction.
        int dpix = 0, dpiy = 0;
        if (owner_)
            owner_->device_dpi(&dpix, &dpiy);
        // This one bit picks the direction. When it is set, himetric is read and container is
        // written; otherwise, for example with XFORMCOORDS_POSITION alone, container is read and
        // himetric is written. The position and size flags make no difference to the result.
        if (flags & XFORMCOORDS_HIMETRICTOCONTAINER) {
            AxPointContainer out = ax_himetric_to_container({himetric->x, himetric->y}, dpix, dpiy);
            container->x = out.x;
            container->y = out.y;
        } else {
            AxPointHimetric out = ax_container_to_himetric({container->x, container->y}, dpix, dpiy);
            himetric->x = out.x;
            himetric->y = out.y;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG *, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnFocus(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ShowPropertyFrame() override { return E_NOTIMPL; }
};

// The ambient properties, answered by DISPID alone: there is no type information and names are not
// resolved, so a control has to call Invoke with the standard ids.
class SmAmbientDispatch : public SmTearOff<IDispatch> {
public:
    using SmTearOff::SmTearOff;
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *count) override
    {
        if (count)
            *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo **out) override
    {
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *ids) override
    {
        if (ids)
            ids[0] = 0;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS *, VARIANT *result, EXCEPINFO *,
                                     UINT *) override
    {
        VARIANT local;
        // A caller may pass no result. The answer then goes into the local variant, so the code
        // below needs no null tests, and VariantClear at the end drops a font reference it may
        // hold.
        if (!result)
            result = &local;
        // VariantInit does not free what the variant held, so the caller's result is taken as
        // uninitialised. It is then set to a false boolean, which is what remains when the owner
        // is missing or the answer is AX_AMBIENT_NONE.
        VariantInit(result);
        result->vt = VT_BOOL;
        result->boolVal = 0;
        if (!owner_)
            return DISP_E_MEMBERNOTFOUND;
        const AxAmbientState state{owner_->back_color, owner_->fore_color, owner_->user_mode};
        // The choice of value and status is made in ax_ambient_answer from this copy of the site's
        // state; the switch just packs the value into the variant.
        AxAmbientAnswer answer = ax_ambient_answer(id, flags, state);
        switch (answer.kind) {
        case AX_AMBIENT_I4:
            result->vt = VT_I4;
            result->lVal = answer.value;
            break;
        case AX_AMBIENT_BOOL:
            // 1 for true: controls written against this container compare with 1.
            result->boolVal = static_cast<VARIANT_BOOL>(answer.value);
            break;
        case AX_AMBIENT_FONT_DISPATCH: {
            IDispatch *font = nullptr;
            // IFontDisp derives from IDispatch, so the pointer can go straight into pdispVal, and
            // the reference GetInterface added passes to the variant. Without a font the variant
            // is VT_DISPATCH holding null, and the status is still the one from ax_ambient_answer.
            owner_->GetInterface(IID_IFontDisp, reinterpret_cast<void **>(&font));
            result->vt = VT_DISPATCH;
            result->pdispVal = font;
            break;
        }
        case AX_AMBIENT_NONE:
            break;
        }
        if (result == &local)
            VariantClear(&local);
        return answer.status;
    }
};

// Makes the tear-off on first request (the site keeps one reference) and hands out another.
template <class Concrete, class Interface> HRESULT tear_off(SmOleSite *site, Interface *&slot, void **out)
{
    // A new tear-off starts with a count of 0. The AddRef inside this block is the site's and the
    // one after it is the caller's, so the count is 2 after the first request and 3 after a second
    // one if nothing was released.
    if (!slot) {
        auto *made = new (std::nothrow) Concrete(site);
        if (!made)
            return E_OUTOFMEMORY;
        slot = made;
        slot->AddRef();
    }
    slot->AddRef();
    *out = slot;
    return S_OK;
}

} // namespace

template <class Interface> HRESULT STDMETHODCALLTYPE SmTearOff<Interface>::QueryInterface(REFIID iid, void **out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // IUnknown is answered here because SmOleSite::GetInterface has no case for it. Each tear-off
    // is thus its own IUnknown, and asking it again gives the same pointer.
    if (IsEqualIID(iid, IID_IUnknown)) {
        *out = static_cast<Interface *>(this);
        AddRef();
        return S_OK;
    }
    // A request for the tear-off's own interface also goes through the owner, which finds the
    // filled slot and returns this same object.
    return owner_ ? owner_->GetInterface(iid, out) : E_NOINTERFACE;
}

SmOleSite::SmOleSite(WcFieldRec *field_record, SmScreen *screen, int hidden) : field(field_record)
{
    // The condition groups as (screen && in editor), so a null screen counts as running and gives
    // user_mode 1.
    user_mode = screen && pi_screen_in_editor(screen) ? 0 : 1;
    // Reads user_mode, so it must come after it. The hidden flag counts at run time alone: hidden
    // = 1 gives shown 0 when running but 1 in the editor.
    shown = user_mode ? (hidden ? 0 : 1) : 1;
}

// Maps an interface id to its tear-off slot. On success the caller owns one reference; on failure
// *out is null.
HRESULT SmOleSite::GetInterface(REFIID iid, void **out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (IsEqualIID(iid, IID_IOleClientSite))
        return tear_off<SmOleClientSite>(this, client_site, out);
    if (IsEqualIID(iid, IID_IOleInPlaceSite)) {
        HRESULT hr = tear_off<SmOleInPlaceSite>(this, inplace_site, out);
        // tear_off stored the pointer as IOleInPlaceSiteWindowless; the cast makes it the base
        // interface that was asked for.
        if (SUCCEEDED(hr))
            *out = static_cast<IOleInPlaceSite *>(inplace_site);
        return hr;
    }
    // IOleInPlaceFrame derives from IOleInPlaceUIWindow and that from IOleWindow, so the frame can
    // answer for all three.
    if (IsEqualIID(iid, IID_IOleInPlaceFrame) || IsEqualIID(iid, IID_IOleInPlaceUIWindow) ||
        IsEqualIID(iid, IID_IOleWindow))
        return tear_off<SmOleInPlaceFrame>(this, inplace_frame, out);
    if (IsEqualIID(iid, IID_IOleContainer))
        return tear_off<SmOleContainer>(this, container, out);
    if (IsEqualIID(iid, IID_IOleControlSite))
        return tear_off<SmOleControlSite>(this, control_site, out);
    if (IsEqualIID(iid, IID_IDispatch))
        return tear_off<SmAmbientDispatch>(this, ambient_dispatch, out);
    // The font is an OLE object with its own count, not a tear-off. Until make_ambient_font has
    // succeeded the request falls through to E_NOINTERFACE.
    if (IsEqualIID(iid, IID_IFontDisp) && font) {
        font->AddRef();
        *out = font;
        return S_OK;
    }
    return E_NOINTERFACE;
}

SmOleSite::~SmOleSite()
{
    release_until_gone(client_site);
    release_until_gone(inplace_site);
    release_until_gone(inplace_frame);
    release_until_gone(container);
    release_until_gone(control_site);
    release_until_gone(ambient_dispatch);
    // One Release, not a loop as for the tear-offs: the font does not point back to the site, so
    // it may live on while a control holds it.
    if (font)
        font->Release();
    font = nullptr;
    ax_install_message_callback(false);
}

// Both values are set to 96 first, so the caller gets usable numbers when there is no window or no
// device context.
void SmOleSite::device_dpi(int *dpix, int *dpiy) const
{
    *dpix = *dpiy = 96;
    HDC dc = window ? ::GetDC(window) : nullptr;
    if (!dc)
        return;
    *dpix = GetDeviceCaps(dc, LOGPIXELSX);
    *dpiy = GetDeviceCaps(dc, LOGPIXELSY);
    ::ReleaseDC(window, dc);
}

void SmOleSite::read_ambient_colors()
{
    HDC dc = window ? ::GetDC(window) : nullptr;
    if (!dc)
        return;
    // The parent is asked as for a message box's colours and is expected to set them in dc.
    HWND parent = GetParent(window);
    LRESULT brush = parent ? SendMessageA(parent, WM_CTLCOLORMSGBOX, reinterpret_cast<WPARAM>(dc),
                                          reinterpret_cast<LPARAM>(window))
                           : 0;
    // The brush serves as a yes or no; the colours are read from dc, where the parent set them.
    // With no parent or a zero answer the current colours stay, at first 0xC0C0C0 and 0.
    if (brush) {
        fore_color = wc_palette_map_color(GetTextColor(dc));
        back_color = wc_palette_map_color(GetBkColor(dc));
        ::InvalidateRect(window, nullptr, TRUE);
    }
    ::ReleaseDC(window, dc);
}

// Builds the OLE font from the widget's font: the face name comes from its LOGFONT, the size and
// style from the metrics measured on a device. An early return leaves the previous ambient font in
// place.
void SmOleSite::make_ambient_font()
{
    HFONT handle = field ? mw_get_widget_font(WC_FONT_KIND_FIELD, field->object) : nullptr;
    LOGFONTA logfont{};
    if (!handle || !GetObjectA(handle, sizeof logfont, &logfont))
        return;
    HDC dc = reinterpret_cast<HDC>(wc_globals()->display_ic);
    // Remembers who owns the device context: the shared one in wc_globals() must stay open, while
    // one taken here has to be released.
    bool own_dc = !dc;
    if (own_dc)
        dc = ::GetDC(nullptr);
    if (!dc)
        return;
    HGDIOBJ previous = SelectObject(dc, handle);
    TEXTMETRICA metrics{};
    BOOL measured = GetTextMetricsA(dc, &metrics);
    int dpiy = GetDeviceCaps(dc, LOGPIXELSY);
    // The old font goes back before the context is released or left to its other users, so the
    // widget's font does not stay selected in it.
    SelectObject(dc, previous);
    if (own_dc)
        ::ReleaseDC(nullptr, dc);
    if (!measured)
        return;
    WCHAR face[LF_FACESIZE];
    MultiByteToWideChar(CP_ACP, 0, logfont.lfFaceName, -1, face, LF_FACESIZE);
    // MultiByteToWideChar writes no terminator when the text does not fit, so the last element is
    // set to zero by hand.
    face[LF_FACESIZE - 1] = 0;
    FONTDESC description{};
    description.cbSizeofstruct = sizeof(FONTDESC);
    description.lpstrName = face;
    // cySize is a CY, which counts ten-thousandths, here of a point: 12 points are 120000.
    description.cySize.int64 = ax_font_height_cy(metrics.tmHeight, metrics.tmInternalLeading, dpiy);
    description.sWeight = static_cast<SHORT>(metrics.tmWeight);
    description.sCharset = metrics.tmCharSet;
    description.fItalic = metrics.tmItalic != 0;
    description.fUnderline = metrics.tmUnderlined != 0;
    description.fStrikethrough = metrics.tmStruckOut != 0;
    // The old font is dropped once the measuring has succeeded. The pointer is cleared as well, so
    // a failed creation leaves no font rather than a released one.
    if (font)
        font->Release();
    font = nullptr;
    if (FAILED(OleCreateFontIndirect(&description, IID_IFontDisp, reinterpret_cast<void **>(&font))))
        font = nullptr;
    // Repaints the container with its background erased, also when the creation failed.
    if (window)
        ::InvalidateRect(window, nullptr, TRUE);
}

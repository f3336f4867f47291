// A property page shown from a dialog resource of the module.
#include "platform/classlib/olectl/win32/olectl_page.h"

#include <string>

#include "platform/classlib/olectl/win32/olectl_module.h"

namespace {

// Shows a dialog resource of the module as a COM property page. The container reads title and size
// through GetPageInfo, then Activate creates the dialog inside the container's window, and Move
// and Show act on it until Deactivate destroys it. The dialog handle is the shared state: while it
// is null, Move and Show succeed without effect. The procedure here leaves messages to the dialog
// manager and lets it set the first focus.
INT_PTR CALLBACK page_proc(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

LPOLESTR task_string(const std::string &text)
{
    // The title passes to the caller of GetPageInfo, who frees it with CoTaskMemFree, hence this
    // allocator. There is one wide character per byte and one for the terminator.
    auto *out = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
    if (!out)
        return nullptr;
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, out, static_cast<int>(text.size() + 1));
    return out;
}

} // namespace

OlectlPropertyPage::OlectlPropertyPage(UINT dialog_id, UINT caption_id) : dialog_id_(dialog_id), caption_id_(caption_id)
{
    olectl_object_live(true);
}

OlectlPropertyPage::~OlectlPropertyPage()
{
    // Destroys a dialog still open and releases the site, in case the container did neither.
    Deactivate();
    SetPageSite(nullptr);
    olectl_object_live(false);
}

HRESULT STDMETHODCALLTYPE OlectlPropertyPage::QueryInterface(REFIID iid, void **out)
{
    if (!out)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPropertyPage)) {
        *out = static_cast<IPropertyPage *>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE OlectlPropertyPage::AddRef()
{
    return static_cast<ULONG>(++refs_);
}

ULONG STDMETHODCALLTYPE OlectlPropertyPage::Release()
{
    const long left = --refs_;
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

HRESULT STDMETHODCALLTYPE OlectlPropertyPage::SetPageSite(IPropertyPageSite *site)
{
    // The new site is referenced before the old one is released, so setting the same site again
    // cannot drop its last reference in between.
    if (site)
        site->AddRef();
    if (site_)
        site_->Release();
    site_ = site;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OlectlPropertyPage::Activate(HWND parent, LPCRECT area, BOOL)
{
    // A second call keeps the existing dialog and does not move it.
    if (dialog_)
        return S_OK;
    dialog_ = CreateDialogParamA(olectl_module_instance(), MAKEINTRESOURCEA(dialog_id_), parent, page_proc, 0);
    if (!dialog_)
        return E_FAIL;
    if (area)
        Move(area);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OlectlPropertyPage::Deactivate()
{
    if (dialog_) {
        DestroyWindow(dialog_);
        // Cleared so that a repeated call, such as the destructor's, finds nothing to destroy.
        dialog_ = nullptr;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OlectlPropertyPage::GetPageInfo(PROPPAGEINFO *info)
{
    if (!info)
        return E_POINTER;
    // The dialog's size in pixels: its template's dialog units through the system font's.
    SIZE size{250, 62};
    if (HRSRC found = FindResourceA(olectl_module_instance(), MAKEINTRESOURCEA(dialog_id_), MAKEINTRESOURCEA(5)))
        if (const auto *tmpl = static_cast<const DLGTEMPLATE *>(LockResource(LoadResource(olectl_module_instance(), found))))
            size = {tmpl->cx, tmpl->cy};
    const LONG units = GetDialogBaseUnits();
    info->cb = sizeof *info;
    info->pszTitle = task_string(olectl_load_string(caption_id_));
    // A horizontal dialog unit is a quarter of the base width, a vertical one an eighth of the
    // base height. With a base of 8 by 16, the fallback 250 by 62 becomes 500 by 124 pixels.
    info->size = {MulDiv(size.cx, LOWORD(units), 4), MulDiv(size.cy, HIWORD(units), 8)};
    info->pszDocString = nullptr;
    info->pszHelpFile = nullptr;
    info->dwHelpContext = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OlectlPropertyPage::SetObjects(ULONG count, IUnknown **)
{
    // The page exchanges no data: the objects are only counted.
    object_count_ = count;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OlectlPropertyPage::Show(UINT show)
{
    if (dialog_)
        ShowWindow(dialog_, static_cast<int>(show));
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OlectlPropertyPage::Move(LPCRECT area)
{
    if (!area)
        return E_POINTER;
    // MoveWindow wants a size, not a corner: left 10 and right 210 give a width of 200.
    if (dialog_)
        MoveWindow(dialog_, area->left, area->top, area->right - area->left, area->bottom - area->top, TRUE);
    return S_OK;
}

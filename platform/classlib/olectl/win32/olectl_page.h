// OlectlPropertyPage: a control's property page on a dialog resource of the module, with its
// caption from a string resource. A page that exchanges no data: it shows its dialog inside
// the frame the container makes (the Properties verb) and is never dirty.
#pragma once

#include <windows.h>
#include <ocidl.h>
#include <olectl.h>

#include <atomic>

class OlectlPropertyPage : public IPropertyPage {
public:
    OlectlPropertyPage(UINT dialog_id, UINT caption_id);
    virtual ~OlectlPropertyPage();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE SetPageSite(IPropertyPageSite *site) override;
    HRESULT STDMETHODCALLTYPE Activate(HWND parent, LPCRECT area, BOOL modal) override;
    HRESULT STDMETHODCALLTYPE Deactivate() override;
    HRESULT STDMETHODCALLTYPE GetPageInfo(PROPPAGEINFO *info) override;
    HRESULT STDMETHODCALLTYPE SetObjects(ULONG count, IUnknown **objects) override;
    HRESULT STDMETHODCALLTYPE Show(UINT show) override;
    HRESULT STDMETHODCALLTYPE Move(LPCRECT area) override;
    HRESULT STDMETHODCALLTYPE IsPageDirty() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE Apply() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Help(LPCOLESTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG *) override { return S_FALSE; }

    HWND dialog() const { return dialog_; }

private:
    std::atomic<long> refs_{1};
    UINT dialog_id_, caption_id_;
    IPropertyPageSite *site_ = nullptr;
    HWND dialog_ = nullptr;
    ULONG object_count_ = 0;
};

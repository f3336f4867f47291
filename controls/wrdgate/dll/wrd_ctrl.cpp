// CWrdgateCtrl: the word-processor control on the control base. Its dispatch members go to the
// data side (wrd_control.h) with the Win32 services and the automation drivers; EditPicture
// opens Paint with the hook library beside the module (win32/wrd_paint_win32.h). The window of
// the container's in-place site is taken when the client site is set; in design mode it draws
// its icon. Errors of the word processor and of the database classes leave a member as an
// automation error carrying their text.
#include "controls/wrdgate/dll/wrd_ctrl.h"

#include <new>

#include "controls/common/odbc_errors.h"
#include "controls/wrdgate/dll/wrd_guids.h"
#include "controls/wrdgate/win32/wp_com_dispatch.h"
#include "controls/wrdgate/win32/wrd_paint_win32.h"
#include "controls/wrdgate/win32/wrd_services_win32.h"
#include "controls/wrdgate/wrd_control.h"
#include "controls/wrdgate/wrd_ids.h"
#include "platform/classlib/olectl/win32/olectl_control.h"
#include "platform/classlib/olectl/win32/olectl_module.h"

// Offers the word-processor control to automation clients and OLE containers. wrd_ctrl_create
// makes the object; member calls arrive at invoke_member, which checks and converts all arguments
// before it calls data_ or starts the picture editor. Faults thrown during a call are turned into
// result codes there. SetClientSite tells data_ about the container's window before the base class
// takes the site.
extern CLSID wrd_page_clsid;

namespace {

// With no excep to fill, the bare code goes back. Otherwise the code and text go into it and the
// result is DISP_E_EXCEPTION, which tells the caller to look there; the caller frees the two
// strings.
HRESULT automation_error(EXCEPINFO *excep, HRESULT code, const std::string &text)
{
    if (!excep)
        return code;
    ZeroMemory(excep, sizeof *excep);
    excep->scode = code;
    excep->bstrSource = SysAllocString(L"Wrdgate");
    // The first conversion counts the wide characters and the second writes them. The length is
    // given explicitly, so no terminator is counted; SysAllocStringLen adds its own.
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    excep->bstrDescription = SysAllocStringLen(nullptr, static_cast<UINT>(length));
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), excep->bstrDescription, length);
    return DISP_E_EXCEPTION;
}

// Paint on the picture, with the hook library beside this module; blocks until Paint ends.
long edit_picture(const std::string &picture_path)
{
    WrdPaintWin32 platform;
    return wrd_edit_picture(platform, olectl_module_path(), picture_path);
}

class WrdCtrl : public OlectlControl {
public:
    WrdCtrl()
        : OlectlControl(CLSID_Wrdgate, DIID__DWrdgate, DIID__DWrdgateEvents, WRD_VERSION_MAJOR, WRD_VERSION_MINOR),
          services_(olectl_module_instance())
    {
        // Loaded without LR_SHARED, so the icon belongs to this object and the destructor destroys
        // it. If loading fails, on_draw draws nothing.
        icon_ = static_cast<HICON>(LoadImageA(olectl_module_instance(), MAKEINTRESOURCEA(IDI_WRD_ICON), IMAGE_ICON, 16,
                                              16, LR_DEFAULTCOLOR));
        data_.set_module_path(olectl_module_path());
    }
    ~WrdCtrl() override
    {
        if (icon_)
            DestroyIcon(icon_);
    }

    HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite *site) override
    {
        // A null site, given when the container lets go of the control, skips data_ and goes
        // straight to the base class.
        if (site) {
            IOleInPlaceSite *in_place = nullptr;
            if (SUCCEEDED(site->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void **>(&in_place))) && in_place) {
                // Stays null if GetWindow fails. data_ then gets 0, which is distinct from the
                // nullopt passed when the site has no in-place interface.
                HWND window = nullptr;
                in_place->GetWindow(&window);
                data_.wrd_on_set_client_site(true, reinterpret_cast<std::uintptr_t>(window));
                // Gives back the reference that QueryInterface added.
                in_place->Release();
            } else {
                data_.wrd_on_set_client_site(true, std::nullopt);
            }
        }
        return OlectlControl::SetClientSite(site);
    }

protected:
    HRESULT invoke_member(DISPID id, WORD flags, const std::vector<VARIANT> &args, VARIANT *result,
                          EXCEPINFO *excep) override;
    void on_draw(HDC dc, const RECT &bounds, bool) override
    {
        // The icon alone at the top left; the background stays the container's.
        if (icon_)
            DrawIconEx(dc, bounds.left, bounds.top, icon_, 16, 16, 0, nullptr, DI_NORMAL);
    }
    bool on_message(UINT, WPARAM, LPARAM, LRESULT *) override { return false; }
    bool on_pre_translate(const MSG &) override { return false; }
    const CLSID *property_page() const override { return &wrd_page_clsid; }
    DWORD misc_status() const override { return WRD_MISC_STATUS; }

private:
    WrdServicesWin32 services_;
    WpComFactory factory_;
    // Built from the two members above, so it must stay declared after them: members are
    // constructed in order of declaration and destroyed in reverse.
    WrdgateControlData data_{services_, factory_};
    HICON icon_ = nullptr;
};

// Members can be called as methods alone; a pure property read or write is answered with
// DISP_E_MEMBERNOTFOUND. Arguments are checked before any work starts, so a bad call changes
// nothing in data_.
HRESULT WrdCtrl::invoke_member(DISPID id, WORD flags, const std::vector<VARIANT> &args, VARIANT *result,
                               EXCEPINFO *excep)
{
    if (!(flags & DISPATCH_METHOD))
        return DISP_E_MEMBERNOTFOUND;
    // Both lists are as long as args, and each argument fills the slot at its own position in one
    // of them: "nt" fills numbers[0] and texts[1].
    std::vector<long> numbers(args.size());
    std::vector<std::string> texts(args.size());
    // Takes one letter per argument, 'n' for a number and any other for text. The count is
    // compared first, which keeps the loop inside args: "nt" with three arguments gives
    // DISP_E_BADPARAMCOUNT, and a first argument that is no number gives DISP_E_TYPEMISMATCH.
    const auto want = [&](const char *kinds) -> HRESULT {
        if (args.size() != std::char_traits<char>::length(kinds))
            return DISP_E_BADPARAMCOUNT;
        for (size_t i = 0; kinds[i]; i++) {
            const bool ok = kinds[i] == 'n' ? olectl_arg_long(args[i], &numbers[i]) : olectl_arg_text(args[i], &texts[i]);
            if (!ok)
                return DISP_E_TYPEMISMATCH;
        }
        return S_OK;
    };
    HRESULT hr = S_OK;
    try {
        switch (id) {
        case WRD_DISPID_SQL_INIT:
        case WRD_DISPID_SQL_ADD:
        case WRD_DISPID_SELECT_INIT:
        case WRD_DISPID_SELECT_ADD: {
            if (FAILED(hr = want("nt")))
                return hr;
            const int index = static_cast<int>(numbers[0]);
            // The four members take the same arguments and return a long, so they share the check
            // and differ in the call alone.
            const long done = id == WRD_DISPID_SQL_INIT    ? data_.SqlInit(index, texts[1])
                              : id == WRD_DISPID_SQL_ADD   ? data_.SqlAdd(index, texts[1])
                              : id == WRD_DISPID_SELECT_INIT ? data_.SelectInit(index, texts[1])
                                                             : data_.SelectAdd(index, texts[1]);
            olectl_result_long(result, done);
            return S_OK;
        }
        case WRD_DISPID_SET_DEBUG_MODE:
            if (FAILED(hr = want("n")))
                return hr;
            // Any nonzero number turns the mode on. No result is written.
            data_.SetDebugMode(numbers[0] != 0);
            return S_OK;
        case WRD_DISPID_MAKE_NEW_DOC:
        case WRD_DISPID_MAKE_NEW_DOC_ODBC:
            if (FAILED(hr = want("tttttt")))
                return hr;
            // Both members take six texts in the same order; the id decides which one runs.
            olectl_result_long(result, id == WRD_DISPID_MAKE_NEW_DOC
                                           ? data_.MakeNewDoc(texts[0], texts[1], texts[2], texts[3], texts[4], texts[5])
                                           : data_.MakeNewDocODBC(texts[0], texts[1], texts[2], texts[3], texts[4],
                                                                  texts[5]));
            return S_OK;
        case WRD_DISPID_EDIT_PICTURE:
            if (FAILED(hr = want("t")))
                return hr;
            olectl_result_long(result, edit_picture(texts[0]));
            return S_OK;
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    } catch (const WpFault &fault) {
        // A word-processor fault brings its own HRESULT, which ends up in the scode or, without
        // excep, as the return value.
        return automation_error(excep, fault.hresult(), fault.what());
    } catch (const OdbcError &error) {
        // For database errors just the text is passed on, so the code is the general E_FAIL.
        return automation_error(excep, E_FAIL, error.what());
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    }
}

} // namespace

HRESULT wrd_ctrl_create(REFIID iid, void **out)
{
    WrdCtrl *ctrl = new (std::nothrow) WrdCtrl;
    if (!ctrl)
        return E_OUTOFMEMORY;
    // On success the caller holds its own reference, and Release drops the one from creation. If
    // the interface is not supported, that Release gives up the last reference and the object goes
    // away.
    const HRESULT hr = ctrl->QueryInterface(iid, out);
    ctrl->Release();
    return hr;
}

// The wrdgate.ocx library's entry points: its two classes (the control and its property page) in
// the control base's module, self-registration and the class objects.
#include <windows.h>
#include <ole2.h>
#include <olectl.h>

#include <new>

#include "controls/wrdgate/dll/wrd_ctrl.h"
#include "controls/wrdgate/dll/wrd_guids.h"
#include "controls/wrdgate/wrd_ids.h"
#include "controls/wrdgate/wrd_module.h"
#include "platform/classlib/olectl/olectl_registry.h"
#include "platform/classlib/olectl/win32/olectl_module.h"
#include "platform/classlib/olectl/win32/olectl_page.h"

// Serves as the COM front of the library: at process attach DllMain hands the module layer a table
// of two classes, and the four exports then pass their calls on to that layer. Each table row
// joins a class id with a function that creates the object, one that builds its registry values,
// and its program id. The property page's row points at this variable, which stays zero until
// DllMain fills it.
CLSID wrd_page_clsid;

namespace {

std::vector<OleRegValue> control_keys(const std::string &module_path)
{
    return olectl_control_keys(wrd_control_registration(module_path, olectl_load_string(IDS_WRD_TYPE_NAME)));
}

std::vector<OleRegValue> page_keys(const std::string &module_path)
{
    return olectl_class_keys(wrd_page_registration(module_path, olectl_load_string(IDS_WRD_PAGE_TYPE_NAME)));
}

// CWrdgatePropPage: dialog 200 with caption string 200; it edits nothing.
HRESULT page_create(REFIID iid, void **out)
{
    auto *page = new (std::nothrow) OlectlPropertyPage(IDD_WRD_PAGE, IDS_WRD_PAGE_CAPTION);
    if (!page)
        return E_OUTOFMEMORY;
    const HRESULT hr = page->QueryInterface(iid, out);
    // Drops the creating reference: after a successful QueryInterface the caller holds the only
    // one, after a failed one this frees the page.
    page->Release();
    return hr;
}

const OlectlClass wrd_classes[] = {
    {&CLSID_Wrdgate, wrd_ctrl_create, control_keys, WRD_PROGID},
    {&wrd_page_clsid, page_create, page_keys, WRD_PAGE_PROGID},
};

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        // The empty wide literal in front makes the joined text wide. Parsing comes before
        // olectl_module_set, so the table's pointer leads to a filled id when the module layer
        // receives it.
        CLSIDFromString(const_cast<LPOLESTR>(L"" WRD_PAGE_CLSID_TEXT), &wrd_page_clsid);
        olectl_module_set(instance, wrd_classes, sizeof wrd_classes / sizeof wrd_classes[0]);
    }
    return TRUE;
}

extern "C" HRESULT WINAPI DllRegisterServer()
{
    return olectl_register_server();
}

extern "C" HRESULT WINAPI DllUnregisterServer()
{
    return olectl_unregister_server(LIBID_WRDGATELib, WRD_VERSION_MAJOR, WRD_VERSION_MINOR);
}

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void **out)
{
    return olectl_get_class_object(clsid, iid, out);
}

extern "C" HRESULT WINAPI DllCanUnloadNow()
{
    return olectl_can_unload_now();
}

// The TOVRA_TreeView library's entry points: its two classes (the control and its property
// page) in the control base's module, self-registration and the class objects.
#include <windows.h>
#include <ole2.h>
#include <olectl.h>

#include "controls/tree/tree_ids.h"
#include "controls/tree/tree_module.h"
#include "controls/tree/dll/tree_guids.h"
#include "controls/tree/dll/tree_ctrl.h"
#include "platform/classlib/olectl/olectl_registry.h"
#include "platform/classlib/olectl/win32/olectl_module.h"
#include "platform/classlib/olectl/win32/olectl_page.h"

#include <new>

namespace {

// Offers two COM classes, the control and its property page, through the control base. On process
// attach, DllMain fills in the page's class id and hands the base a table that pairs each class id
// with a create function, a registry-key builder and a ProgID. The exported entry points then
// forward to the base, so the attach step has to come first.
CLSID page_clsid;

std::vector<OleRegValue> control_keys(const std::string &module_path)
{
    return olectl_control_keys(tree_control_registration(module_path, olectl_load_string(IDS_TREE_TYPE_NAME)));
}

std::vector<OleRegValue> page_keys(const std::string &module_path)
{
    return olectl_class_keys(tree_page_registration(module_path, olectl_load_string(IDS_TREE_PAGE_TYPE_NAME)));
}

// CTOVRA_TreeViewPropPage: dialog 200 with caption string 200; it exchanges no data.
HRESULT page_create(REFIID iid, void **out)
{
    auto *page = new (std::nothrow) OlectlPropertyPage(IDD_TREE_PAGE, IDS_TREE_PAGE_CAPTION);
    if (!page)
        return E_OUTOFMEMORY;
    // The page is taken to start with one reference. QueryInterface adds the caller's own on
    // success and Release drops the first, so a refused interface destroys the page here.
    const HRESULT hr = page->QueryInterface(iid, out);
    page->Release();
    return hr;
}

// The rows hold the address of page_clsid, not its value, so the table can be built before DllMain
// parses the id.
const OlectlClass tree_classes[] = {
    {&CLSID_TOVRA_TreeView, tree_ctrl_create, control_keys, TREE_PROGID},
    {&page_clsid, page_create, page_keys, TREE_PAGE_PROGID},
};

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        CLSIDFromString(const_cast<LPOLESTR>(L"" TREE_PAGE_CLSID_TEXT), &page_clsid);
        olectl_module_set(instance, tree_classes, sizeof tree_classes / sizeof tree_classes[0]);
    }
    return TRUE;
}

extern "C" HRESULT WINAPI DllRegisterServer()
{
    return olectl_register_server();
}

extern "C" HRESULT WINAPI DllUnregisterServer()
{
    return olectl_unregister_server(LIBID_TOVRA_TREEVIEWLib, TREE_VERSION_MAJOR, TREE_VERSION_MINOR);
}

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void **out)
{
    return olectl_get_class_object(clsid, iid, out);
}

extern "C" HRESULT WINAPI DllCanUnloadNow()
{
    return olectl_can_unload_now();
}

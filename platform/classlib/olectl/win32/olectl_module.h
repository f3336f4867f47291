// The control base's module: the classes a control library serves, their class factories, the
// count of live objects and locks that decides whether the library may unload, and self-
// registration of the classes and of the type library the library carries as its TYPELIB
// resource 1. A control library fills one table of its classes and calls these from its four
// exports.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <string>
#include <vector>

#include "platform/classlib/olectl/olectl_registry.h"

struct OlectlClass {
    const CLSID *clsid;
    // Makes a new object and asks it for `iid`; the object counts itself live.
    HRESULT (*create)(REFIID iid, void **out);
    // The keys to write when registering; the module path is filled in.
    std::vector<OleRegValue> (*keys)(const std::string &module_path);
    const char *progid;
};

void olectl_module_set(HINSTANCE instance, const OlectlClass *classes, size_t count);
HINSTANCE olectl_module_instance();
// The library's own file.
std::string olectl_module_path();
std::string olectl_load_string(UINT id);

void olectl_object_live(bool created);
HRESULT olectl_get_class_object(REFCLSID clsid, REFIID iid, void **out);
HRESULT olectl_can_unload_now();

// Self-registration: SELFREG_E_TYPELIB when the type library cannot be (un)registered,
// SELFREG_E_CLASS when a class cannot; S_OK otherwise.
HRESULT olectl_register_server();
HRESULT olectl_unregister_server(const GUID &libid, WORD major, WORD minor);

// The type library of the module, loaded once; null when it cannot be.
ITypeLib *olectl_type_library();
std::string olectl_guid_text(const GUID &guid);

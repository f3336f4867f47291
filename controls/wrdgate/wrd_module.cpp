// Registration data of the word-processor control.
#include "controls/wrdgate/wrd_module.h"

#include "controls/wrdgate/wrd_ids.h"

// Builds the registration records of the control and its property page from the fixed identifiers,
// with the module path and the type name supplied by the caller. Both functions only return data;
// they register nothing themselves.
OleControlRegistration wrd_control_registration(const std::string &module_path, const std::string &type_name)
{
    OleControlRegistration reg;
    reg.clsid = WRD_CLSID_TEXT;
    reg.progid = WRD_PROGID;
    reg.type_name = type_name;
    reg.module_path = module_path;
    reg.toolbox_bitmap = IDB_WRD_TOOLBOX;
    reg.misc_status = WRD_MISC_STATUS;
    reg.typelib = WRD_LIBID_TEXT;
    reg.version_major = WRD_VERSION_MAJOR;
    reg.version_minor = WRD_VERSION_MINOR;
    return reg;
}

OleClassRegistration wrd_page_registration(const std::string &module_path, const std::string &type_name)
{
    return {WRD_PAGE_CLSID_TEXT, WRD_PAGE_PROGID, type_name, module_path};
}

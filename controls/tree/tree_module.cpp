// Registration data and the debug log of the document-tree control.
#include "controls/tree/tree_module.h"

#include "controls/common/debug_log.h"
#include "controls/tree/tree_ids.h"

// Fills the two registration records from the tree's constants, taking only the module path and
// type name from the caller, and hands the log's path and lines to the shared control_debug_log
// functions. Nothing is kept between calls, so the caller passes the log path to each write.
OleControlRegistration tree_control_registration(const std::string &module_path, const std::string &type_name)
{
    OleControlRegistration reg;
    reg.clsid = TREE_CLSID_TEXT;
    reg.progid = TREE_PROGID;
    reg.type_name = type_name;
    reg.module_path = module_path;
    reg.toolbox_bitmap = IDB_TREE_TOOLBOX;
    reg.misc_status = TREE_MISC_STATUS;
    reg.typelib = TREE_LIBID_TEXT;
    reg.version_major = TREE_VERSION_MAJOR;
    reg.version_minor = TREE_VERSION_MINOR;
    return reg;
}

OleClassRegistration tree_page_registration(const std::string &module_path, const std::string &type_name)
{
    // The braces fill the record by position, so these four values must stay in this order.
    return {TREE_PAGE_CLSID_TEXT, TREE_PAGE_PROGID, type_name, module_path};
}

std::string tree_debug_log_path(const std::string &module_path)
{
    return control_debug_log_path(module_path);
}

void tree_debug_log_write(const std::string &log_path, const std::string &text, std::time_t when)
{
    control_debug_log_write(log_path, text, when);
}

// Registration data and the debug log of the document-tree control.
#include "controls/tree/tree_module.h"

#include <cstdio>

#include "controls/tree/tree_ids.h"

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
    return {TREE_PAGE_CLSID_TEXT, TREE_PAGE_PROGID, type_name, module_path};
}

std::string tree_debug_log_path(const std::string &module_path)
{
    std::string path = module_path;
    const size_t slash = path.find_last_of("\\/");
    const size_t dot = path.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        path.erase(dot);
    path += ".HLP";
    // ASCII lower case: a path's other bytes stay as the file system has them.
    for (char &c : path)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    for (size_t at = path.find("hlp"); at != std::string::npos; at = path.find("hlp", at + 3))
        path.replace(at, 3, "log");
    return path;
}

void tree_debug_log_write(const std::string &log_path, const std::string &text, std::time_t when)
{
    std::FILE *file = std::fopen(log_path.c_str(), "a");
    if (!file)
        return;
    char stamp[32] = "";
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &when);
#else
    localtime_r(&when, &local);
#endif
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::fprintf(file, "%s: %s\n", stamp, text.c_str());
    std::fclose(file);
}

// The document controls' debug log.
#include "controls/common/debug_log.h"

#include <cstdio>

// Derives a log path from a module path by way of the help-file path, and appends time-stamped
// lines to such a file, opening and closing it for each line.
std::string control_help_path(const std::string &module_path)
{
    std::string path = module_path;
    const size_t slash = path.find_last_of("\\/");
    const size_t dot = path.rfind('.');
    // A dot before the last separator belongs to a folder: "C:\app.v2\ctl" loses nothing and
    // becomes "C:\app.v2\ctl.HLP".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        path.erase(dot);
    return path + ".HLP";
}

std::string control_debug_log_path(const std::string &module_path)
{
    std::string path = control_help_path(module_path);
    // ASCII lower case: a path's other bytes stay as the file system has them.
    for (char &c : path)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    // Needs the lower-casing above, since control_help_path appends ".HLP" in capitals and this
    // search would miss it.
    for (size_t at = path.find("hlp"); at != std::string::npos; at = path.find("hlp", at + 3))
        path.replace(at, 3, "log");
    return path;
}

void control_debug_log_write(const std::string &log_path, const std::string &text, std::time_t when)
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

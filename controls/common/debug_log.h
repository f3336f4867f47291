// The document controls' debug log beside their module: where it goes and how a line is written.
#pragma once

#include <ctime>
#include <string>

// The module's help-file path: its own path with the extension ".HLP" in place of its own.
std::string control_help_path(const std::string &module_path);
// The help-file path in lower case, with every "hlp" in it made "log", a folder's name as well.
std::string control_debug_log_path(const std::string &module_path);
// Appends "YYYY-MM-DD hh:mm:ss: text" and a line feed, the time local; a file that cannot be
// opened drops the line.
void control_debug_log_write(const std::string &log_path, const std::string &text, std::time_t when);

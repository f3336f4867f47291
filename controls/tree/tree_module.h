// The document-tree control's module data that does not need Windows: its two class
// registrations (the control and its property page) and the debug log's file and line. The
// Windows module (win32/) registers exactly these and writes its log lines through
// tree_debug_log_write.
#pragma once

#include <ctime>
#include <string>

#include "platform/classlib/olectl/olectl_registry.h"

OleControlRegistration tree_control_registration(const std::string &module_path, const std::string &type_name);
OleClassRegistration tree_page_registration(const std::string &module_path, const std::string &type_name);

// The log beside the module: its help-file path (the module's path with the extension ".HLP")
// in lower case, with every "hlp" in it made "log", a folder's name as well.
std::string tree_debug_log_path(const std::string &module_path);
// Appends "YYYY-MM-DD hh:mm:ss: text" and a line feed, the time local; a file that cannot be
// opened drops the line.
void tree_debug_log_write(const std::string &log_path, const std::string &text, std::time_t when);

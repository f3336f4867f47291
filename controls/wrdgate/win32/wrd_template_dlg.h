// CTemplateSelectDlg: the modal dialog (resource 201 of the control's module) that lists a
// folder's "*.dot" templates by name, sorted, and gives back the one chosen with OK or a double
// click; "" when cancelled.
#pragma once

#include <windows.h>

#include <string>

std::string wrd_template_dialog_run(HINSTANCE module, const std::string &folder, HWND owner);

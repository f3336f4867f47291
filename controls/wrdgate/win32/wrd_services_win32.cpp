// Win32 services of the word-processor control.
#include "controls/wrdgate/win32/wrd_services_win32.h"

#include "controls/wrdgate/win32/wrd_template_dlg.h"

// Shows message boxes, tests file paths and runs the template dialog, the one call here that needs
// the module handle.
const char kWrdCaption[] = "wrdgate";

void WrdServicesWin32::message_box(const std::string &text)
{
    // GetActiveWindow gives null when the calling thread has no active window; the box then has no
    // owner.
    MessageBoxA(GetActiveWindow(), text.c_str(), kWrdCaption, MB_OK);
}

bool WrdServicesWin32::is_file(const std::string &path)
{
    if (path.empty())
        return false;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string WrdServicesWin32::choose_template(const std::string &folder)
{
    return wrd_template_dialog_run(module_, folder, nullptr);
}

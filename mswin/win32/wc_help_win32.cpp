// Help on Windows: WinHelp on the help file the ini file names (the index, the contents, a
// context number or a keyword), and the HTML documentation of the installation opened in the
// shell.
#include "mswin/win32/wc_win32.h"

#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "mswin/core/frame/wc_help.h"
#include "present/core/pi_screens.h"
#include "vnt/pi_driver.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_os.h"
#include "vnt/sm_setup.h"

namespace {

WcWinHelpFn winhelp = nullptr;
WcShellOpenFn shell_open = nullptr;
WcHelpRecords help_records;

BOOL system_winhelp(HWND window, const char *file, UINT command, ULONG_PTR data)
{
    return WinHelpA(window, file, command, data);
}

void system_shell_open(HWND owner, const char *file)
{
    ShellExecuteA(owner, nullptr, file, nullptr, nullptr, SW_SHOWDEFAULT);
}

} // namespace

extern "C" void wc_help_set_calls(WcWinHelpFn help, WcShellOpenFn open)
{
    winhelp = help;
    shell_open = open;
}

extern "C" int sm_mw_winhelp_hook(const char *text)
{
    const char *file = wc_globals()->help_file_path;
    if (!file)
        return -1;
    int32_t context = 0;
    UINT command = HELP_PARTIALKEY;
    ULONG_PTR data = reinterpret_cast<ULONG_PTR>(text);
    switch (wc_winhelp_kind(text, &context)) {
    case WC_WINHELP_INDEX:
        command = HELP_INDEX;
        data = 0;
        break;
    case WC_WINHELP_CONTENTS:
        command = HELP_CONTENTS;
        data = 0;
        break;
    case WC_WINHELP_CONTEXT:
        command = HELP_CONTEXT;
        data = static_cast<ULONG_PTR>(context);
        break;
    default:
        break;
    }
    return (winhelp ? winhelp : system_winhelp)(wc_frame_hwnd(), file, command, data) ? 0 : -1;
}

extern "C" void wc_help_set_records(const WcHelpRecords *records)
{
    help_records = records ? *records : WcHelpRecords{};
}

extern "C" int wc_help_request(void *form_record, int field, const char *text)
{
    if (!text && form_record) {
        if (field > 0 && help_records.field_help)
            text = help_records.field_help(form_record, field);
        if (!text && help_records.screen_of)
            if (SmScreen *screen = static_cast<SmScreen *>(help_records.screen_of(form_record)))
                text = reinterpret_cast<const char *>(pi_screen_help_edit(screen));
    }
    if (!text && !form_record)
        return 0;
    return sm_mw_winhelp_hook(text); // no text: the help index
}

extern "C" int mw_msgfilter_help(const MSG *message, int code)
{
    if (code != MSGF_MENU && code != WC_MSGF_HELP_KEYS)
        return 0;
    const bool f1 = message->message == WM_KEYDOWN && message->wParam == VK_F1;
    if (!f1)
        return 0;
    // In a menu the frame gives help on the highlighted entry.
    if (code == MSGF_MENU)
        PostMessageA(wc_frame_hwnd(), WC_MSG_MENU_HELP, 2, 0);
    if (!wc_globals()->help_file_path)
        return 0;
    // Shift+F1 asks for the help cursor elsewhere: not inside a menu or dialog.
    return GetKeyState(VK_SHIFT) < 0 && GetKeyState(VK_CONTROL) >= 0 ? 1 : 0;
}

extern "C" int mw_html_help(void *data)
{
    const auto *request = static_cast<const PiHelpRequest *>(data);
    // The presentation layer's signal to close its viewer: the shell's viewer stays the user's.
    if (request && request->topic && std::strcmp(request->topic, "SM_RESERVED_QUIT_TAG") == 0)
        return 0;
    const char *base = sm_smbase();
    const std::string file = std::string(base ? base : "") + "\\docs\\index.htm";
    if (FILE *found = sm_fopen(file.c_str(), SM_FM_R)) {
        std::fclose(found);
        (shell_open ? shell_open : system_shell_open)(wc_frame_hwnd(), file.c_str());
    } else {
        sm_emsg("Help files not installed.");
    }
    return 0;
}

// The system menu of a form window, trimmed to what its style flags allow.
#include "mswin/win32/wc_win32.h"

extern "C" void wc_form_trim_sysmenu(HWND window, uint32_t style_flags, int dialog)
{
    HMENU menu = window ? GetSystemMenu(window, FALSE) : nullptr;
    if (!menu)
        return;
    for (int position = GetMenuItemCount(menu) - 1; position >= 0; position--) {
        const UINT id = GetMenuItemID(menu, position);
        if (id == SC_MOVE) {
            if (style_flags & 0x20)
                DeleteMenu(menu, position, MF_BYPOSITION);
        } else if (id == SC_CLOSE) {
            if (style_flags & 0x10) {
                DeleteMenu(menu, position, MF_BYPOSITION);
                DeleteMenu(menu, position, MF_BYPOSITION); // and what then stands there
            }
        } else if (dialog) {
            DeleteMenu(menu, position, MF_BYPOSITION);
        }
    }
    DrawMenuBar(window);
}

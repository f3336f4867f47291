// The frame window's menu time-out and WM_MENUCHAR keys, apart from the window procedure so
// that they are tested on every host.
#include "mswin/core/frame/wc_frame_rules.h"

int32_t wc_menu_timeout_due(int32_t timeout_seconds, uint32_t last_tick, uint32_t tick)
{
    if (timeout_seconds < 0)
        return 0;
    const uint32_t limit = (static_cast<uint32_t>(timeout_seconds) & 0xffffu) * 1000u;
    return tick - last_tick >= limit ? 1 : 0;
}

int32_t wc_menuchar_key(uint32_t def_answer, uint32_t character, int32_t is_letter)
{
    if (def_answer >= WC_MENUCHAR_CLOSE || !is_letter)
        return 0;
    return static_cast<int32_t>(((character & 0x5fu) << 8) + 3u);
}

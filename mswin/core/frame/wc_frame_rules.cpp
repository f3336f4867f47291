// The frame window's menu time-out and WM_MENUCHAR keys, apart from the window procedure so
// that they are tested on every host.
#include "mswin/core/frame/wc_frame_rules.h"

#include <cstring>
#include <string>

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

int32_t wc_shell_command_line(const char *interpreter, const char *text, int32_t wait, char *out, size_t size)
{
    std::string line = "\"";
    line += interpreter && *interpreter ? interpreter : "cmd.exe";
    line += "\" /s /c \"";
    line += text ? text : "";
    if (wait)
        line += " & pause";
    line += "\"";
    if (!out || line.size() + 1 > size)
        return -1;
    std::memcpy(out, line.c_str(), line.size() + 1);
    return 0;
}

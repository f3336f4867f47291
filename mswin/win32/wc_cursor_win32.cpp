// The override cursors: the hourglass while the application is busy and the help cursor while
// the user picks something to get help on; the help cursor shows over the hourglass, and with
// neither the windows keep their own cursors.
#include "mswin/win32/wc_win32.h"

namespace {

HCURSOR slot(uintptr_t value) { return reinterpret_cast<HCURSOR>(value); }

// The cursor that shows now: help over wait; null when neither is on.
HCURSOR override_cursor()
{
    const WcGlobals *g = wc_globals();
    return g->help_cursor ? slot(g->help_cursor) : slot(g->wait_cursor);
}

void apply()
{
    HCURSOR cursor = override_cursor();
    SetCursor(cursor ? cursor : slot(wc_globals()->arrow_cursor));
}

} // namespace

extern "C" HCURSOR wc_load_cursor_by_name(const char *name)
{
    // (The script libraries' cursors join when the libraries' resources come.)
    if (!name || !*name)
        return nullptr;
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(wc_globals()->resource_instance);
    return LoadCursorA(instance ? instance : GetModuleHandleA(nullptr), name);
}

extern "C" int wc_cursor_set_wait(intptr_t state)
{
    WcGlobals *g = wc_globals();
    const int previous = (g->flags & WC_FLAG_WAIT_CURSOR) ? 1 : 0;
    if ((state != 0 && state != 1) || state == previous)
        return previous;
    g->wait_cursor = state ? reinterpret_cast<uintptr_t>(LoadCursorA(nullptr, IDC_WAIT)) : 0;
    if (state)
        g->flags |= WC_FLAG_WAIT_CURSOR;
    else
        g->flags &= ~WC_FLAG_WAIT_CURSOR;
    apply();
    return previous;
}

extern "C" int wc_cursor_set_help(intptr_t flag)
{
    WcGlobals *g = wc_globals();
    HCURSOR help = nullptr;
    if (flag) {
        help = wc_load_cursor_by_name("vnthelp");
        // A program without its own help cursor still shows that help is being asked for.
        if (!help)
            help = LoadCursorA(nullptr, IDC_HELP);
    }
    g->help_cursor = reinterpret_cast<uintptr_t>(help);
    apply();
    return 0;
}

extern "C" int wc_cursor_apply_override(void)
{
    HCURSOR cursor = override_cursor();
    if (!cursor)
        return 0;
    SetCursor(cursor);
    return 1;
}

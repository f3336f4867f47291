// The override cursors: the hourglass while the application is busy and the help cursor while
// the user picks something to get help on; the help cursor shows over the hourglass, and with
// neither the windows keep their own cursors.
#include "mswin/win32/wc_win32.h"

#include <utility>

#include "vnt/sm_install.h"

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

// The first loaded library of script functions, newest first, that has a cursor of the name.
void *cursor_in_library(const char *, void *module, int, void *data)
{
    auto *search = static_cast<std::pair<const char *, HCURSOR> *>(data);
    if (!module)
        return nullptr;
    search->second = LoadCursorA(static_cast<HMODULE>(module), search->first);
    return search->second ? search : nullptr;
}

} // namespace

extern "C" HCURSOR wc_load_cursor_by_name(const char *name)
{
    if (!name || !*name)
        return nullptr;
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(wc_globals()->resource_instance);
    if (HCURSOR cursor = LoadCursorA(instance ? instance : GetModuleHandleA(nullptr), name))
        return cursor;
    std::pair<const char *, HCURSOR> search{name, nullptr};
    return sm_slib_each(cursor_in_library, &search) ? search.second : nullptr;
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
    if (flag)
        help = wc_load_cursor_by_name("vnthelp");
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

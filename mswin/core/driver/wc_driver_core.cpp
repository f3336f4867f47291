// The driver routines that need no window system: they are in the slot table from the start,
// and the Win32 glue fills the rest.
#include "mswin/core/driver/wc_driver.h"

#include <cstdint>
#include <vector>

#include "mswin/core/paint/mw_font_logfont.h"
#include "mswin/core/paint/wc_color.h"
#include "mswin/core/driver/wc_globals.h"
#include "mswin/core/driver/wc_ini.h"
#include "mswin/core/input/wc_keys.h"

namespace {

int request_quit() { return wc_request_quit(); }

// Charts need no start of their own on this system.
int chart_init() { return 0; }

int window_system_id() { return PI_SYSTEM_MSWINDOWS; }

int color_name_valid(void *text) { return wc_color_name_valid(static_cast<const char *>(text)); }

// The presentation layer sorts the rows it is given where they lie: it gets a copy of the
// built-in table that is its to sort, made once.
int hand_out_rows(int (*table)(const PiKeyRow **), std::vector<PiKeyRow> &copy, void *out)
{
    const PiKeyRow *rows = nullptr;
    const int count = table(&rows);
    if (copy.empty() && count > 0)
        copy.assign(rows, rows + count);
    if (out)
        *static_cast<PiKeyRow **>(out) = copy.data();
    return static_cast<int>(copy.size());
}

int key_names(void *out)
{
    static std::vector<PiKeyRow> copy;
    return hand_out_rows(wc_key_name_table, copy, out);
}

int key_names_wordwrap(void *out)
{
    static std::vector<PiKeyRow> copy;
    return hand_out_rows(wc_key_name_table_extra, copy, out);
}

// The application timer runs on the window system's timer once the glue has given one.
int app_timer_set(intptr_t tenths)
{
    WcGlobals *g = wc_globals();
    if (!g->timer || !g->timer_ops)
        return -1;
    if (tenths > INT32_MAX)
        return -2;
    return wc_app_timer_set(g->timer, g->timer_ops, tenths < INT32_MIN ? -1 : static_cast<int32_t>(tenths));
}

} // namespace

void wc_driver_fill_core(WcDriverRoutines *r)
{
    r->mw_request_quit = request_quit;
    r->wc_chart_init = chart_init;
    r->mw_window_system_id = window_system_id;
    r->wc_color_name_valid = color_name_valid;
    r->wc_key_name_table = key_names;
    r->wc_key_name_table_extra = key_names_wordwrap;
    r->wc_alias_section_open = wc_alias_section_open;
    r->wc_alias_section_next = wc_alias_section_next;
    r->wc_alias_entry_free = wc_alias_entry_free;
    r->wc_alias_section_close = wc_alias_section_close;
    r->wc_read_window_options = wc_read_window_options;
    r->wc_read_basic_colors = wc_read_basic_colors;
    r->wc_palette_rgb16 = wc_basic_rgb16;
    r->mw_intro_pixmap_name = mw_intro_pixmap_name;
    r->wc_font_normalize = wc_font_normalize;
    r->wc_app_timer_set = app_timer_set;
}

// Opening screens as windows (see window_open.h).
//
// A screen is read whole into a new record before anything on the stack changes, so a screen
// that is missing or damaged leaves every open window as it was; only then is it opened as a
// form (closing every window first) or as a window over the current one.
#include "manager/windows/window_open.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "manager/display/sm_display_draw.h"
#include "manager/display/sm_display_image.h"
#include "manager/libraries/screen_lib_internal.h"
#include "manager/windows/window_close.h"
#include "manager/windows/window_stack.h"
#include "manager/windows/window_viewport.h"
#include "manager/windows/zoom.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_model.h"
#include "screen/rules/rules.h"
#include "manager/windows/kept_screens.h"
#include "screen/screenfile/screen_file.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_library.h"
#include "vnt/sm_ldb.h"
#include "vnt/sm_libs.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_menu.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_msgbox.h"
#include "vnt/sm_options.h"
#include "vnt/sm_os.h"
#include "vnt/sm_screen_event.h"

namespace {

constexpr int kMessageNoForm = 32782;
constexpr int kMessageMenuScript = 32829;  // SM_MNSCR_LOAD
constexpr int kMessageMenuInstall = 32830; // SM_MENU_INSTALL
// Screens from this format on name their menu bar (edit 25) beside the menu script; older ones
// named only the script, under a key the reader has already moved to the newer one.
constexpr int kFirstMenuFormat = 1537;
constexpr int kDesignMode = 0x8; // the screen editor's bit of I_INXFORM
constexpr int kMessageTooNew = 33135; // SM_TOO_NEW_WARNING
constexpr int kTooNewStyle = 305;     // OK and Cancel, Cancel the default, a warning
constexpr long kImageSize = 65520;
constexpr int kContextExposeExit = 272;
constexpr int kContextExposeOther = 261;

const char *opening_name;
int submenu_count;
int submenu_state = -1;

// A quiet message: its text, and "(name)" after it when there is a name.
void quiet_message(int message, const char *name)
{
    const char *text = sm_msg_get(message);
    std::string shown = text ? text : "";
    if (name && *name)
        shown += std::string(" (") + name + ")";
    sm_quiet_err(shown.c_str());
}

// Failures of an opening that its caller reports itself, or that nobody may see.
bool failures_quiet = false;

void report_open_failure(int message)
{
    if (!failures_quiet)
        quiet_message(message, opening_name);
}

// A screen that could not be read: the name with the library that holds it, so that the user
// knows which file is damaged.
void report_damage_or_memory(int message)
{
    if (failures_quiet)
        return;
    std::string where = opening_name ? opening_name : "";
    const std::string library = screen_lib_holder_name(opening_name, KW_KIND_SCREEN);
    if (!where.empty() && !library.empty())
        where += " in library " + library;
    quiet_message(message, where.c_str());
}

// Opening name saved and restored around every open, and the window-open block's one-shot
// requests cleared after it, whatever the outcome.
struct OpeningScope {
    const char *saved;
    explicit OpeningScope(const char *name) : saved(opening_name) { opening_name = name; }
    ~OpeningScope()
    {
        opening_name = saved;
        open_params_take();
        open_params_clear();
    }
};

// A record that could not be opened is freed, unless it is a kept record still open in a
// window (a form opening reuses the record of a window that shows the screen).
void discard(SmScreen *screen)
{
    for (SmScreen *w = sm_top_window; w; w = w->below)
        if (w == screen)
            return;
    screen_free(screen);
}

// A new record's rectangle is cleared on the terminal and only what it shows is drawn; a
// reused record (a kept screen) is drawn whole, its objects carrying no marks of their own.
void show_opened(SmScreen *screen, bool reuse)
{
    if (reuse)
        screen->flags |= SCR_REDRAW_ALL;
    else
        sm_win_clear_defer(screen);
}

int screen_open_form(SmScreen *screen, bool reuse = false)
{
    while (sm_top_window) {
        SmScreen *before = sm_top_window;
        if (sm_close_windows(1) < 0 && sm_top_window == before) {
            discard(screen); // a window refused to close: nothing opens over it
            return -1;
        }
    }
    submenu_state = sm_option(OP_SUBMENU, SM_OPTION_QUERY);
    if (screen_setup_window(screen, screen, 0, 0, reuse) != 0) {
        discard(screen);
        return -5;
    }
    show_opened(screen, reuse);
    return 0;
}

int screen_open_window(SmScreen *screen, int row, int column, bool reuse = false)
{
    if (!window_internal_open_active() && sm_cur_screen) {
        sm_zoom_window_change(nullptr); // a window opened over a zoom closes the zoom first
    }
    if (!window_internal_open_active() && sm_cur_screen) {
        WindowOpenBlock *kept = open_params_save();
        open_params_take();
        open_params_clear();
        open_params_defer_finish(false); // an opening run by the exit processing finishes itself
        SmScreen *below = sm_cur_screen;
        window_leave_field_and_group(kContextExposeOther);
        if (sm_cur_screen != below) { // the exit processing took the window away
            open_params_restore(kept);
            discard(screen);
            return -3;
        }
        // The block keeps the values of the window going under, unless that window has not
        // been filled from it yet.
        if (!(sm_cur_screen->flags & SCR_IN_ENTRY_EXIT))
            sm_lstore();
        sm_screen_event(SM_EVENT_WINDOW, kContextExposeExit, 0, 0, sm_cur_screen->name);
        if (sm_option(EXPHIDE_OPTION, SM_OPTION_QUERY) == 1)
            screen_entry_exit(kContextExposeExit);
        open_params_restore(kept);
    }
    if (screen_setup_window(screen, screen, row, column, reuse) != 0) {
        discard(screen);
        return -3;
    }
    show_opened(screen, reuse);
    return 0;
}

} // namespace

int screen_header_open(SmScreen *screen, int row, int column, bool reuse)
{
    int result;
    if (sm_top_window && row >= 0) {
        result = screen_open_window(screen, row, column, reuse);
    } else {
        if (row >= 0 && column >= 0)
            open_params_set(row, column, 0, 0, 0, 0);
        result = screen_open_form(screen, reuse);
    }
    if (result != 0)
        return result;
    // After the opening, not before: a form closes every window first, and each close offers
    // the item for the window that comes back.
    sm_vp_resize_item_update(screen);
    if (screen->style & 0x80)
        screen->flags |= SCR_REDRAW_ALL;
    return 0;
}

int screen_menu_setup(SmScreen *screen, int format)
{
    if (!screen || (sm_inquire(I_INXFORM) & kDesignMode) || (screen->flags & SCR_SYSTEM_WINDOW))
        return 0;
    const char *named = edit_text_raw(screen->head.ext, MENU_SCR_NAME);
    std::string script = named ? named : "";
    std::string menu;
    if (format >= kFirstMenuFormat) {
        const char *menu_named = edit_text_raw(screen->head.ext, MENU_NAME);
        menu = menu_named ? menu_named : "";
    }
    if (script.empty() && menu.empty())
        return 0;
    if (sm_menu_ext_make(screen) != MNERR_OK)
        return 0;
    if (!script.empty() && sm_mnscript_load(MNL_SCREEN, script.c_str()) != MNERR_OK) {
        quiet_message(kMessageMenuScript, script.c_str());
        if (menu.empty())
            return 0;
        script.clear();
    }
    const char *script_name = script.empty() ? nullptr : script.c_str();
    const char *menu_name = menu.empty() ? nullptr : menu.c_str();
    int installed = sm_menu_install(MNS_SCREEN, MNL_ANY, script_name, menu_name);
    if (installed != MNERR_OK && script_name)
        installed = sm_menu_install(MNS_SCREEN, MNL_ANY, nullptr, menu_name);
    // The screen stays open without its bar: the user is told, nothing more.
    if (installed != MNERR_OK)
        quiet_message(kMessageMenuInstall, menu_name ? menu_name : "first menu");
    return 0;
}

namespace {

// A screen just read is opened by its header's rules, then takes its menus and starts.
int open_loaded(SmScreen *screen, int row, int column, int format)
{
    if (int result = screen_header_open(screen, row, column, false))
        return result;
    if (opening_name && !screen->name)
        screen->name = sm_strdup(opening_name);
    screen_menu_setup(screen, format);
    // A pane form is finished by the splitter once it is linked to its pane.
    if (open_params_finish_deferred())
        return 0;
    screen_fields_start(screen);
    screen_open_finish(0);
    return 0;
}

// The file's version word (its format number), read without moving the file; -1 when it cannot
// be read (the reader then reports what is wrong).
int file_format(KFILE *file)
{
    long start = kw_seek(file, 0, SEEK_CUR);
    BinFileHeader header{};
    bool read = start >= 0 && kw_bin_read_file_header(file, &header) == 0;
    if (start < 0 || kw_seek(file, start, SEEK_SET) != start)
        return -1;
    return read ? header.version : -1;
}

// A screen written by a newer runtime (version word above 7.x) is read only when the user
// agrees; the question's default is not to.
bool newer_file_accepted(int format)
{
    if ((format >> 8) <= 7)
        return true;
    const char *question = sm_msg_get(kMessageTooNew);
    std::string text = question ? question : "";
    if (std::size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, opening_name ? opening_name : "");
    return sm_message_box(text.c_str(), " ", kTooNewStyle, nullptr) == SM_IDOK;
}

int read_and_open(KFILE *file, int row, int column)
{
    const int format = file_format(file);
    if (!newer_file_accepted(format))
        return -1;
    SmScreen *screen = nullptr;
    ScreenLoadStage stage;
    int status = screen_file_load(file, &screen, &stage);
    if (status != 0 || !screen) {
        // A file that is no screen file at all is refused without a word.
        if (stage.header_refused)
            return status != 0 ? status : -1;
        const int code = screen_open_message(status == 0 ? -1 : status);
        // The screen is read whole before it opens, so the windows under it are as they were;
        // a window whose screen record was read answers as one opened and closed again.
        return stage.screen_read && row >= 0 ? -3 : code;
    }
    return open_loaded(screen, row, column, format);
}

} // namespace

int screen_open_message(int code)
{
    constexpr int kMessageFormError = 32783;   // SM_FRMERR
    constexpr int kMessageFileVersion = 32843; // SM_FILVER
    int message = SM_MALLOC;
    switch (code) {
    case -1: message = SM_FRMDATA; break;
    case -2: message = kMessageNoForm; break;
    case -4: message = kMessageFormError; break;
    case -7: message = kMessageFileVersion; break;
    case -6:
        // An edit list that cannot be read is damage, and said so, not a shortage of memory;
        // the code callers know stays that of memory.
        message = SM_FRMDATA;
        code = -5;
        break;
    default: break;
    }
    // A damaged screen is named with the library that holds it, so that the user knows which
    // file it is.
    if (code == -2)
        report_open_failure(message);
    else
        report_damage_or_memory(message);
    return code;
}

extern "C" {

int sm_r_window(const char *name, int row, int column)
{
    if (!name || !*name)
        return -2;
    OpeningScope scope(name);
    // A memory-resident screen opens from the record kept at its last closing; the supplier
    // is asked only for a screen that must be read.
    if (svscreen_in_use(name, row))
        return svscreen_open(name, row, column);
    SmScreenRequest request{name, row, column};
    sm_screen_supply_call(6, nullptr, &request);
    KFILE *file = kw_open_by_kind(name, KW_KIND_SCREEN, 0);
    if (!file)
        return screen_open_message(-2);
    int result = read_and_open(file, row, column);
    kw_close(file, 0);
    return result;
}

int sm_r_form(const char *name) { return sm_r_window(name, -1, -1); }

int sm_r_at_cur(const char *name)
{
    int row = 0, column = 0;
    sm_cursor_open_position(&row, &column);
    return sm_r_window(name, row, column);
}

int sm_d_window(const void *image, int row, int column)
{
    if (!image)
        return -1;
    KFILE *file = kw_mem_open_buffer(image, kImageSize);
    if (!file)
        return -1;
    OpeningScope scope(nullptr);
    int result = read_and_open(file, row, column);
    kw_close(file, 0);
    return result;
}

int sm_d_at_cur(const void *image)
{
    int row = 0, column = 0;
    sm_cursor_open_position(&row, &column);
    return sm_d_window(image, row, column);
}

int sm_window_from_file(KFILE *file, int row, int column, const char *name)
{
    if (!file)
        return -1;
    OpeningScope scope(name);
    return read_and_open(file, row, column);
}

int sm_l_window(int library, const char *name, int row, int column)
{
    if (!name || !*name)
        return -2;
    KLIB *found = kw_lib_by_number(library);
    if (!found || !kw_lib_find(found, name))
        return -2;
    KFILE *member = kw_lib_open_member(found, name, 0, -1);
    if (!member)
        return -6;
    OpeningScope scope(name);
    int result = read_and_open(member, row, column);
    kw_close(member, 0);
    return result;
}

int sm_l_at_cur(int library, const char *name)
{
    int row = 0, column = 0;
    sm_cursor_open_position(&row, &column);
    return sm_l_window(library, name, row, column);
}

int sm_l_form(int library, const char *name) { return sm_l_window(library, name, -1, -1); }

} // extern "C"

int sm_window_open_kept(SmScreen *screen, int row, int column)
{
    if (!screen)
        return -1;
    OpeningScope scope(screen->name);
    if (int result = screen_header_open(screen, row, column, true))
        return result;
    screen->flags |= SCR_NEWLY_OPENED;
    return 0;
}

void sm_cursor_open_position(int *row, int *column)
{
    pi_control(PI_CTL_NEXT_FORM_CENTRED, 0, nullptr);
    *row = *column = 0;
    SmScreen *w = sm_cur_screen;
    if (!w)
        return;
    w->flags |= SCR_RECOMPUTE_CURSOR;
    sm_win_cursor_update(w);
    SmElement *e = w->current_element;
    int r, c;
    if (e && (e->bits[1] & B1_MENU)) {
        if (submenu_count != 0) {
            r = e->row - 1;
            c = e->col + (e->widget ? e->widget->length : 0);
        } else {
            r = e->row + 1;
            c = e->col;
        }
    } else {
        r = w->cursor_row + 1;
        c = w->cursor_col;
    }
    r += w->display_row_offset;
    c += w->display_col_offset;
    *row = r < 0 ? 0 : r;
    *column = c < 0 ? 0 : c;
}

bool window_open_failures_quiet(bool quiet)
{
    bool previous = failures_quiet;
    failures_quiet = quiet;
    return previous;
}

const char *sm_opening_name() { return opening_name; }

int sm_submenu_count() { return submenu_count; }

void window_open_submenu_opened() { submenu_count++; }

int sm_submenu_close(void)
{
    while (submenu_count != 0) {
        if (!sm_top_window || !(sm_top_window->flags & SCR_MENU_WINDOW))
            return submenu_count;
        if (sm_close_top_window(1) != 0)
            return submenu_count;
    }
    submenu_state = sm_option(OP_SUBMENU, SM_OPTION_QUERY);
    return 0;
}

void window_open_submenu_closed()
{
    submenu_state = 1;
    if (submenu_count > 0)
        submenu_count--;
}

void window_open_submenus_recount()
{
    submenu_count = 0;
    for (SmScreen *w = sm_top_window; w && (w->flags & SCR_MENU_WINDOW); w = w->below)
        submenu_count++;
}

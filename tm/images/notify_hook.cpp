// The screen manager's notifications to the transaction manager: field writes and typing take
// before-images, moved and sorted occurrences move them, a screen with table views gets a
// transaction of its own that starts when it opens, becomes current when the screen is active
// again and finishes when it closes (sm_tm_scr_func), field validation checks keys against
// validation links, field entry makes an occurrence the table view's current one, and the codes
// that need no screen (connections, the SQL listing, the Java bridge) are answered at once. A
// notification about a zoom window is taken for the screen under the zooms. While an SQL-listing
// callback is installed, opening a screen runs its transaction once through and closes the
// screen and the application (a listing run); its entry processing is held back meanwhile.
#include "tm/images/tm_images.h"

#include <cstring>
#include <string>

#include "manager/control/qel_mode.h"
#include "manager/windows/window_open.h"
#include "manager/windows/zoom.h"
#include "screen/field/field_ref.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/open_screens.h"
#include "screen/rules/rules.h"
#include "tm/commands/tm_commands.h"
#include "tm/errors/tm_errors.h"
#include "tm/props/tm_props.h"
#include "vnt/sm_field.h"
#include "vnt/sm_jni.h"
#include "vnt/sm_screen_event.h"
#include "vnt/sm_tm_dbi.h"
#include "vnt/sm_tm_styles.h"

namespace {

constexpr int kScreenOpened = 0x80, kScreenClosing = 0x10, kScreenActiveAgain = 0x180;
bool capture_suppressed = false; // between two all-zero notices of an item operation
// Set when a listing run has closed the screen it was told about: the screen the notification
// found current may be gone, so the hook leaves current the one the close made current.
bool keep_screen = false;

bool screen_has_views() { return sm_cur_screen && tm_first_view_object(sm_cur_screen); }

// The element a notification names, when its pointer is one: the screen layer sends other data
// in the same place for some writes (a scrolling store's occurrence), so the pointer is looked
// for among the elements of the field on the screens that are open, the current one first.
SmElement *open_element(int field, void *pointer)
{
    if (!pointer || field <= 0)
        return nullptr;
    auto on = [&](SmScreen *screen) -> SmElement * {
        SmWidget *w = screen && field <= screen->element_count ? screen_widget_of_field(screen, field) : nullptr;
        for (int i = 0; w && w->first && i < w->element_count; ++i)
            if (&w->first[i] == pointer)
                return &w->first[i];
        return nullptr;
    };
    if (SmElement *found = on(sm_cur_screen))
        return found;
    for (SmScreen *screen = sm_top_window; screen; screen = screen->below)
        if (screen != sm_cur_screen)
            if (SmElement *found = on(screen))
                return found;
    return nullptr;
}

constexpr const char *kScrCaller = "mkitso: sm_tm_scr_func";

void scr_func_error(int code) { sm_tm_error(kScrCaller, tm_error_text(code), nullptr, TM_EMSG); }

// The current transaction's name through the state items; false after reporting an error
// other than "no transaction" (which gives an empty name).
bool current_name(std::string *name)
{
    name->clear();
    TmTransaction *t = tm_current_transaction();
    if (!t)
        return true;
    int result = sm_tm_curinfo_get(TM_TRAN_NAME, name, nullptr);
    if (result != 0 && result != DM_TM_ERR_NO_TRANSACTION) {
        scr_func_error(result);
        return false;
    }
    return true;
}

// A transaction of the screen: the one of the name, else the first whose screen it is.
TmTransaction *screen_transaction(SmScreen *screen, std::string *name)
{
    if (TmTransaction *named = sm_tm_find_transaction(name->c_str()))
        return named;
    for (TmTransaction *t = tm_first_transaction(); t; t = t->next)
        if (t->screen == screen) {
            *name = t->name;
            return t;
        }
    return nullptr;
}

bool transaction_exists(TmTransaction *wanted)
{
    for (TmTransaction *t = tm_first_transaction(); t; t = t->next)
        if (t == wanted)
            return true;
    return false;
}

// A closing screen finishes its transactions, the one of the default name first. One that
// will not finish is dropped all the same: its records point into the screen that goes.
void finish_screen_transactions(SmScreen *screen, std::string name)
{
    TmTransaction *previous = tm_current_transaction();
    for (int guard = 0; guard < 1000; ++guard) {
        TmTransaction *t = screen_transaction(screen, &name);
        if (!t)
            break;
        std::string current;
        if (!current_name(&current))
            break;
        if (tm_command_state().in_progress) {
            scr_func_error(DM_TM_ERR_IN_PROGRESS);
            break;
        }
        int changed = 0;
        if (!tm_current_transaction() || current != name)
            changed = sm_tm_command(("change " + name).c_str());
        if (changed == 0 || changed == DM_TM_ERR_NO_TRANSACTION)
            sm_tm_command("finish");
        if (transaction_exists(t)) {
            tm_set_current_transaction(t);
            tm_free_transaction(nullptr, nullptr, nullptr);
        }
        if (previous == t)
            previous = nullptr;
    }
    tm_set_current_transaction(transaction_exists(previous) ? previous : nullptr);
}

} // namespace

extern "C" int sm_tm_scr_func(int flags)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen || !tm_first_view_object(screen))
        return 0;
    std::string name = tm_screen_tran_name(screen);
    // A screen that closes takes its transactions with it, whoever started them: their records
    // point into it.
    if ((flags & 0x190) == kScreenClosing) {
        finish_screen_transactions(screen, name);
        return 0;
    }
    // A screen whose root is "-none-" gets no transaction of its own; its scripts start theirs.
    const char *root = tm_tag_get(screen->head.ext, DM_ROOT, 0);
    if (root && std::strcmp(root, "-none-") == 0)
        return 0;
    switch (flags & 0x190) {
    case kScreenOpened: {
        // Every screen with table views gets a transaction of its own when it opens.
        if (tm_command_state().in_progress) {
            scr_func_error(DM_TM_ERR_IN_PROGRESS);
            return 0;
        }
        int started = sm_tm_command(("start " + name).c_str());
        if (!dm_tm_listing_sql())
            return 0;
        // A listing run: the screen's transaction selects, saves and finishes once, then the
        // screen and the application close. FINISH only after a START of our own: otherwise
        // the current transaction is another screen's.
        if (started == 0) {
            if (sm_tm_command("SELECT") == 0)
                sm_tm_command("SAVE");
            sm_tm_command("FINISH");
        }
        // Its entry processing never ran (the hook held it back), so no exit processing either.
        if (sm_cur_screen == screen) {
            screen->flags &= ~SCR_ENTERED;
            sm_close_screen();
        }
        qm_appclose();
        dm_tm_set_listing_sql(nullptr, nullptr);
        keep_screen = true;
        return 0;
    }
    case kScreenActiveAgain: {
        if (!sm_tm_find_transaction(name.c_str()))
            return 0;
        std::string current;
        if (!current_name(&current) || (tm_current_transaction() && current == name))
            return 0;
        if (tm_command_state().in_progress) {
            scr_func_error(DM_TM_ERR_IN_PROGRESS);
            return 0;
        }
        if (sm_tm_command(("change " + name).c_str()) == 0)
            tm_apply_menu_styles();
        return 0;
    }
    default: return 0;
    }
}

namespace {

// The screen layer reports validation (6) and field entry (8) through its own slot, with the
// field's number where the notification takes the element.
int field_event(int event, int flags, int field, int occurrence, const char *)
{
    SmScreen *screen = sm_cur_screen;
    SmElement *element = nullptr;
    if (screen && field > 0 && field <= screen->element_count)
        element = screen->elements[field - 1];
    return tm_notify_hook(event, flags, field, occurrence, element);
}

} // namespace

int tm_notify_hook(int code, int a2, int a3, int a4, void *a5)
{
    int result = 0;
    switch (code) {
    case SM_EVENT_CONNECTION_OPENED:
    case SM_EVENT_CONNECTION_CLOSED: return dm_dbi_menu_update(code);
    case SM_EVENT_SCREEN_ENTRY: return dm_tm_listing_sql();
    case SM_EVENT_MENU_SHOWN: return tm_apply_menu_styles();
    case SM_EVENT_JAVA_NATIVES: return tm_java_register(static_cast<const SmJniRegistration *>(a5));
    case SM_EVENT_SORT_WRITTEN: tm_set_capture(a2 != 0); return 0;
    case SM_EVENT_SORT_WRITING:
        // The rows a sort writes back are no changes of the user's: the answer gives the
        // capture switch back afterwards.
        result = tm_capture_on() ? 1 : 0;
        tm_set_capture(false);
        break;
    default: break;
    }
    // The notification is about the screen of the element it names, else the current one; a
    // zoom window's fields stand for the fields of the screen under the zooms.
    SmScreen *remembered = sm_cur_screen;
    SmElement *element = nullptr;
    if (code == SM_EVENT_TEXT_SAVED || code == SM_EVENT_OCCURRENCES || code == SM_EVENT_ASK)
        element = open_element(a3, a5);
    SmWidget *sorted = nullptr;
    if (code == SM_EVENT_SORT_WRITING && a5) {
        const auto *sort = static_cast<const SmSortEvent *>(a5);
        SmElement *first = sort->reference ? fref_element(static_cast<FieldRef *>(sort->reference)) : nullptr;
        sorted = first ? first->widget : nullptr;
    }
    SmScreen *screen = element && element->widget ? element->widget->head.owner
                       : sorted                    ? sorted->head.owner
                                                   : sm_cur_screen;
    bool zoomed = screen && (screen->flags & SCR_ZOOM_WINDOW);
    if (zoomed) {
        int field = a3;
        screen = sm_zoom_base_screen(screen, &field, &a4);
        a3 = field;
        if (sorted)
            sorted = sm_zoom_owner_widget(sorted);
        element = nullptr; // the zoom's element is not the field's
    }
    if (screen)
        sm_cur_screen = screen;
    if (!screen_has_views()) {
        sm_cur_screen = remembered;
        return result;
    }
    keep_screen = false; // a listing run ended by a direct call leaves nothing for this one
    switch (code) {
    case SM_EVENT_WINDOW:
        result = sm_tm_scr_func(a2);
        break;
    case SM_EVENT_TEXT_SAVED: {
        // Only writes that name their field and element: an off-screen store sends other values.
        if (!tm_capture_on() || (!zoomed && !element))
            break;
        // A write through the element itself (typing) names no occurrence: the one it shows.
        int occurrence = a4 > 0 ? a4 : element ? element_shown_occurrence(element) : 0;
        if (occurrence <= 0)
            break;
        tm_set_capture(false);
        result = dm_fld_changed(a3, occurrence, 1);
        tm_set_capture(true);
        break;
    }
    case SM_EVENT_FIELD_CHANGING: {
        if (!tm_capture_on())
            break;
        int field = sm_getcurno();
        result = field > 0 ? dm_fld_changed(field, sm_occur_no(), 0) : 0;
        break;
    }
    case SM_EVENT_COUNT_REDUCED:
        // Occurrences above a4 are about to be cut off: each is taken as changed first. A pair
        // of all-zero notices brackets an item operation, which takes nothing meanwhile.
        if (!tm_capture_on())
            break;
        if (a2 == 0 && a3 == 0 && a4 == 0)
            capture_suppressed = !capture_suppressed;
        else if (!capture_suppressed)
            for (int i = 1; i <= a2; i++)
                dm_fld_changed(a3, a4 + i, 0);
        break;
    case SM_EVENT_OCCURRENCES: result = dm_insdel(a2, a3, a4); break;
    case SM_EVENT_VALIDATE: {
        auto *validated = static_cast<SmElement *>(a5);
        if (validated && validated->widget && tm_widget_is_link(validated->widget))
            break;
        result = sm_fkeyval(a3, 0, a4, a2);
        break;
    }
    case SM_EVENT_ASK: {
        TmTransaction *t = tm_current_transaction();
        result = t && t->mode == TM_UPDATE_MODE ? 1 : 0;
        break;
    }
    case SM_EVENT_FIELD_ENTRY: result = dm_set_ptocc(a3, 0, a4, a2); break;
    case SM_EVENT_SORT_WRITING:
        tm_bi_reorder(sorted, a2, a3, a4, static_cast<const SmSortEvent *>(a5));
        break;
    default: break;
    }
    if (keep_screen)
        keep_screen = false;
    else
        sm_cur_screen = remembered;
    return result;
}

void tm_install_notify_hooks()
{
    sm_screen_event_hook = tm_notify_hook;
    rules_set_tm_field_hook(field_event);
}

// The screen manager's notifications to the transaction manager: field writes and typing take
// before-images, moved occurrences move them, a closing screen finishes its transactions, field
// validation checks keys against validation links, field entry makes an occurrence the table
// view's current one, and the codes that need no screen (connections, the SQL listing, the Java
// bridge, sorting) are answered at once.
#include "tm/images/tm_images.h"

#include "screen/field/field_ref.h"
#include "screen/objects/obj_model.h"
#include "screen/rules/rules.h"
#include "tm/commands/tm_commands.h"
#include "tm/props/tm_props.h"
#include "vnt/sm_field.h"
#include "vnt/sm_jni.h"
#include "vnt/sm_screen_event.h"
#include "vnt/sm_tm_dbi.h"
#include "vnt/sm_tm_styles.h"

namespace {

// Whether a pointer is one of the elements of a field's widget.
bool element_of(int field, void *element)
{
    SmWidget *w = sm_cur_screen && field > 0 ? screen_widget_of_field(sm_cur_screen, field) : nullptr;
    for (int i = 0; w && w->first && i < w->element_count; ++i)
        if (&w->first[i] == element)
            return true;
    return false;
}

bool screen_has_views() { return sm_cur_screen && tm_first_view_object(sm_cur_screen); }

void finish_screen_transactions(SmScreen *screen)
{
    TmTransaction *previous = tm_current_transaction();
    for (int guard = 0; guard < 1000; ++guard) {
        TmTransaction *t = tm_first_transaction();
        while (t && t->screen != screen)
            t = t->next;
        if (!t)
            break;
        tm_set_current_transaction(t);
        sm_tm_command("FINISH");
        // A transaction that would not finish is dropped all the same: its screen goes.
        if (tm_current_transaction() == t)
            tm_free_transaction(nullptr, nullptr, nullptr);
        if (previous == t)
            previous = nullptr;
    }
    bool still = false;
    for (TmTransaction *t = tm_first_transaction(); t; t = t->next)
        still = still || t == previous;
    tm_set_current_transaction(still ? previous : nullptr);
}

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
    switch (code) {
    case SM_EVENT_CONNECTION_OPENED:
    case SM_EVENT_CONNECTION_CLOSED: return dm_dbi_menu_update(code);
    case SM_EVENT_SCREEN_ENTRY: return dm_tm_listing_sql();
    case SM_EVENT_MENU_SHOWN: return tm_apply_menu_styles();
    case SM_EVENT_JAVA_NATIVES: return tm_java_register(static_cast<const SmJniRegistration *>(a5));
    case SM_EVENT_SORT_WRITTEN: tm_set_capture(a2 != 0); return 0;
    case SM_EVENT_SORT_WRITING: {
        int previous = tm_capture_on() ? 1 : 0;
        tm_set_capture(false);
        return previous;
    }
    default: break;
    }
    if (!screen_has_views())
        return 0;
    switch (code) {
    case SM_EVENT_WINDOW:
        // A closing screen finishes its transactions: their records point into it.
        if ((a2 & 0x190) == 0x10)
            finish_screen_transactions(sm_cur_screen);
        return 0;
    case SM_EVENT_TEXT_SAVED: {
        // Only writes that name their field and element: an off-screen store sends other values.
        if (!tm_capture_on() || !element_of(a3, a5))
            return 0;
        // A write through the element itself (typing) names no occurrence: the one it shows.
        int occurrence = a4 > 0 ? a4 : element_shown_occurrence(static_cast<SmElement *>(a5));
        tm_set_capture(false);
        int result = dm_fld_changed(a3, occurrence, 1);
        tm_set_capture(true);
        return result;
    }
    case SM_EVENT_FIELD_CHANGING: {
        if (!tm_capture_on())
            return 0;
        int field = sm_getcurno();
        return field > 0 ? dm_fld_changed(field, sm_occur_no(), 0) : 0;
    }
    case SM_EVENT_OCCURRENCES: return dm_insdel(a2, a3, a4);
    case SM_EVENT_VALIDATE: {
        auto *element = static_cast<SmElement *>(a5);
        if (element && element->widget && tm_widget_is_link(element->widget))
            return 0;
        return sm_fkeyval(a3, 0, a4, a2);
    }
    case SM_EVENT_ASK: {
        TmTransaction *t = tm_current_transaction();
        return t && t->mode == TM_UPDATE_MODE ? 1 : 0;
    }
    case SM_EVENT_FIELD_ENTRY: return dm_set_ptocc(a3, 0, a4, a2);
    default: return 0;
    }
}

void tm_install_notify_hooks()
{
    sm_screen_event_hook = tm_notify_hook;
    rules_set_tm_field_hook(field_event);
}

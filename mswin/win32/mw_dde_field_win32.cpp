// The DDE links of field windows. A field's link lives in its window-layer record (WcFieldRec):
// once the field's window is made (at the event loop's next turn) the link is made again, or the
// link saved in "Vantorell Dde" for that screen and field is restored, and it stays until the record goes, when the field's
// client items go with it (they point at the record). A field's text written into its window
// feeds other programs' advise loops on it. The script functions reach a field's record through
// the finder installed here: the first element of the widget of that name on the screen.
#include "mswin/win32/mw_dde_win32.h"

#include <algorithm>
#include <vector>

#include "mswin/core/exchange/mw_dde_fields.h"
#include "mswin/core/forms/wc_form_rec.h"
#include "mswin/core/driver/wc_globals.h"
#include "present/core/pi_access.h"
#include "present/core/pi_screens.h"
#include "present/objects/pi_array.h"
#include "present/objects/pi_form.h"
#include "vnt/sm_field.h"

namespace {

PiObject *dde_field_object(const WcFieldRec *field) { return field ? static_cast<PiObject *>(field->object) : nullptr; }

SmScreen *dde_field_screen(const PiObject *object)
{
    return object && object->array && object->array->form ? object->array->form->screen : nullptr;
}

SmWidget *dde_field_widget(const PiObject *object) { return object && object->element ? qi_elem_descriptor(object->element) : nullptr; }

// The field's name (edit record 1 of its widget), null when it has none: only named fields link.
const char *dde_field_name(const PiObject *object)
{
    SmWidget *widget = dde_field_widget(object);
    const char *name = widget ? qi_attr1_value(widget) : nullptr;
    return name && *name ? name : nullptr;
}

bool dde_first_element(const PiObject *object)
{
    SmWidget *widget = dde_field_widget(object);
    return widget && qi_desc_elem(widget, 1) == object->element;
}

bool dde_running()
{
    const DdeState *dde = mw_dde_state();
    return dde && dde->callback;
}

// Links wait for the event loop: a link's synchronous transactions run a modal loop that would
// dispatch the program's own messages in the middle of the form's creation.
std::vector<WcFieldRec *> pending_links;
UINT_PTR pending_timer = 0;

void dde_link_field(WcFieldRec *field)
{
    PiObject *object = dde_field_object(field);
    const char *name = dde_field_name(object);
    SmScreen *screen = dde_field_screen(object);
    DdeLinkSpec *link = &field->link;
    if (!name || !screen || link->conversations || !dde_running())
        return;
    if (link->application && link->topic && link->item)
        link->conversations = mw_dde_client_link(link, name, screen);
    if (!link->conversations)
        link->conversations = mw_dde_restore_link(link, name, screen);
}

void CALLBACK dde_link_pending(HWND, UINT, UINT_PTR, DWORD)
{
    KillTimer(nullptr, pending_timer);
    pending_timer = 0;
    // One at a time from the live list: a record released meanwhile has left it.
    while (!pending_links.empty()) {
        WcFieldRec *field = pending_links.front();
        pending_links.erase(pending_links.begin());
        dde_link_field(field);
    }
}

void dde_field_created(WcFieldRec *field)
{
    PiObject *object = dde_field_object(field);
    if (!dde_field_name(object) || !dde_field_screen(object) || !dde_first_element(object) || !dde_running() ||
        mw_dde_fields()->in_editor())
        return;
    field->link.link_type = MW_DDE_HOT;
    // A window made again over a record whose link still holds keeps that link.
    if (field->link.conversations)
        return;
    if (std::find(pending_links.begin(), pending_links.end(), field) == pending_links.end())
        pending_links.push_back(field);
    if (!pending_timer)
        pending_timer = SetTimer(nullptr, 0, 0, dde_link_pending);
}

void dde_field_text_written(WcFieldRec *field)
{
    PiObject *object = dde_field_object(field);
    const char *name = dde_field_name(object);
    SmScreen *screen = dde_field_screen(object);
    if (name && screen)
        mw_dde_post_advise(pi_screen_name(screen), name);
}

void dde_field_released(WcFieldRec *field)
{
    pending_links.erase(std::remove(pending_links.begin(), pending_links.end(), field), pending_links.end());
    // After DDE's shutdown (its record gone) only the names are left to free.
    if (!wc_globals()->dde_state) {
        mw_dde_link_spec_clear(&field->link);
        return;
    }
    PiObject *object = dde_field_object(field);
    if (const char *name = dde_field_name(object))
        mw_dde_client_unlink_field(&field->link, name, dde_field_screen(object));
    // Whatever still points at the record (its widget already gone) goes too.
    mw_dde_client_forget_link(&field->link);
}

const WcFieldDdeSlots dde_field_slots = {dde_field_created, dde_field_text_written, dde_field_released};

// The record's link of the first element of the widget named so on the screen.
DdeLinkSpec *dde_field_link_of(void *screen, const char *field, int)
{
    auto *s = static_cast<SmScreen *>(screen);
    PiForm *form = s ? pi_screen_form(s) : nullptr;
    if (!form || !field || !*field)
        return nullptr;
    sm_fake_wselect(s);
    const int number = sm_n_fldno(field);
    sm_fake_wselect(nullptr);
    SmElement *element = number > 0 ? pi_screen_field(s, number) : nullptr;
    SmWidget *widget = element ? qi_elem_descriptor(element) : nullptr;
    SmElement *first = widget ? qi_desc_elem(widget, 1) : nullptr;
    if (!first)
        return nullptr;
    PiObjRef ref{3, form, qi_elem_fldno(first)};
    auto *record = static_cast<WcFieldRec *>(pi_ref_drvobj(&ref));
    return record ? &record->link : nullptr;
}

} // namespace

extern "C" void mw_dde_field_windows_install(int on)
{
    wc_field_set_dde_slots(on ? &dde_field_slots : nullptr);
    mw_dde_set_link_spec_finder(on ? dde_field_link_of : nullptr);
}

// Option menus and selection updates (see pi_optmenu.h).
#include "present/input/pi_optmenu.h"

#include "manager/widgets/option_menu.h"
#include "manager/windows/window_stack.h"
#include "present/objects/pi_array.h"
#include "present/objects/pi_form.h"
#include "present/core/pi_globals.h"
#include "present/input/pi_inq.h"
#include "present/input/pi_keyfilter.h"
#include "present/core/pi_screens.h"
#include "screen/objects/ext_chain.h"
#include "vnt/sm_field.h"
#include "vnt/sm_install.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_memory.h"

#include <iterator>

namespace {

// An object that no longer has an element counts as missing here, so the functions below can test
// one pointer and then use object->element.
PiObject *object_of(SmElement *element)
{
    PiObject *object = pi_obj_of_elem(element);
    return object && object->element ? object : nullptr;
}

PiArray *array_of(PiObject *object) { return object ? object->array : nullptr; }

bool flag(PiObject *object, std::uint32_t bit)
{
    PiArray *array = array_of(object);
    return array && (array->flags & bit);
}

void set_flag(PiArray *array, std::uint32_t bit, bool on)
{
    if (array)
        array->flags = on ? array->flags | bit : array->flags & ~bit;
}

SmScreen *screen_of(PiObject *object)
{
    PiArray *array = array_of(object);
    return array ? pi_form_screen(array->form) : nullptr;
}

// The key filter calls this through the optmenu_release slot. It leads from a field number back to
// the object; a field without one gives 0, because flag reads a null object as having no bits set.
int release_key(SmScreen *screen, int field)
{
    return pi_optmenu_exit_key(object_of(pi_screen_field(screen, field)));
}

} // namespace

int pi_optmenu_show_list(int open, SmElement *element)
{
    PiObject *object = object_of(element);
    if (!object)
        return 0;
    // The bit is set before the driver is called, so the widget already counts as open while the
    // driver opens the list.
    set_flag(object->array, PI_OPTMENU_OPEN, open != 0);
    const int answer = pi_driver_call(PI_OP_OPTMENU_LIST, open ? 1 : 0, object);
    if (open) {
        // A list the driver could not show is not open.
        if (answer == 0)
            set_flag(object->array, PI_OPTMENU_OPEN, false);
        // Opening starts a new choice, so a selection left pending from the last time is dropped.
        // Closing leaves the bit alone.
        set_flag(object->array, PI_OPTMENU_PENDING, false);
    }
    return answer;
}

int pi_optmenu_select(int item, SmElement *element)
{
    PiObject *object = object_of(element);
    if (!object)
        return PI_ERR_MISSING;
    // Items are 1-based here and 0-based for the driver: item 3 goes out as 2.
    return pi_driver_call(PI_OP_OPTMENU_SELECT, item - 1, object);
}

void pi_optmenu_mark_selected(SmElement *element) { set_flag(array_of(object_of(element)), PI_OPTMENU_PENDING, true); }

// A release becomes packet 4138. A press on a closed list becomes packet 4131 followed by the
// OPTDN key, queued as a pair: if the key does not fit, the packet is taken back. A press on an
// open list queues nothing and returns 1.
int pi_optmenu_dropdown(PiObject *object, int pressed)
{
    if (!object || !object->element)
        return PI_ERR_MISSING;
    if (!pressed)
        return pi_put_pkt_4138(object);
    if (flag(object, PI_OPTMENU_OPEN))
        return 1;
    const PiObjRef ref{2, object, 0};
    if (int refused = pi_put_pkt_4131(0, &ref))
        return refused;
    if (pi_inq_put(OPTDN) != 0) {
        pi_inq_unput(6); // the move without the key would only confuse
        return -1;
    }
    return 0;
}

// Queues ACTIVATE once per choice: while the pending bit is set, further calls return 0 and queue
// nothing. The bit is set after the key is in the queue, so a full queue (-1) leaves the state
// open for another try.
int pi_optmenu_selected(PiObject *object)
{
    PiArray *array = array_of(object);
    if (!array || (array->flags & PI_OPTMENU_PENDING))
        return 0;
    if (pi_inq_put(ACTIVATE) != 0)
        return -1;
    array->flags |= PI_OPTMENU_PENDING;
    return 0;
}

// Answers EXIT for a list that is open with nothing chosen. With a selection pending the answer is
// 0, because ACTIVATE already stands for the user's action.
int pi_optmenu_exit_key(PiObject *object)
{
    return flag(object, PI_OPTMENU_OPEN) && !flag(object, PI_OPTMENU_PENDING) ? EXIT : 0;
}

PiOptItemList *pi_optmenu_item_list(PiArray *array, int mode)
{
    if (!array || !array->widget)
        return nullptr;
    const bool valid = (array->flags & PI_OPTMENU_LIST_SENT) != 0;
    OptionList *list = sm_optmnu_build_list(array->widget, mode ? 0 : 1);
    PiOptItemList *out = nullptr;
    if (list && list->count > 0 && !(valid && mode != 0)) {
        // Just the record is allocated. Its items pointer is borrowed from the widget's
        // OptionList, and the zeroed allocation leaves the field zero at 0.
        out = static_cast<PiOptItemList *>(sm_zalloc(sizeof(PiOptItemList)));
        if (out) {
            out->items = list->items;
            out->count = list->count;
        }
    }
    set_flag(array, PI_OPTMENU_LIST_SENT, out != nullptr);
    return out;
}

int pi_optmenu_selection_pending(PiObject *object) { return flag(object, PI_OPTMENU_PENDING) ? 1 : 0; }

int pi_put_pkt_4138(PiObject *object)
{
    SmScreen *screen = screen_of(object);
    // A null object has no screen either, so this test also guards the use of object->element.
    if (!screen || !object->element)
        return PI_ERR_MISSING;
    const std::int32_t id = pi_screen_window_id(screen);
    // The window id travels as two 16-bit words, high half first: 0x00120034 is sent as 0x12 and
    // 0x34.
    return pi_inq_put_words(4, PI_PKT_OPTMENU_RELEASE, static_cast<int>((static_cast<std::uint32_t>(id) >> 16) & 0xffff),
                            static_cast<int>(id & 0xffff), object->element->field_no);
}

void pi_optmenu_install()
{
    pi_key_filter_steps().optmenu_release = release_key;
}

// Returns 0 after a rebuild, -1 when there is no screen, no object or another widget type, and -2
// when the widget carries a filled item list of its own.
extern "C" int sm_upd_select(int field_no)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen)
        return -1;
    SmElement *element = pi_screen_field(screen, sm_base_fldno(field_no));
    PiObject *object = object_of(element);
    if (!object)
        return -1;
    SmWidget *widget = element->widget;
    if (widget->type != WT_OPTION_MENU && widget->type != WT_COMBO_BOX)
        return -1;
    // A list filled another way (by the application) is not the option-menu module's to build.
    auto *list = reinterpret_cast<OptionList *>(ext_find(widget->head.ext, EXT_ITEM_LIST));
    if (list && list->count)
        return -2;
    // The old list is invalidated before the new one is built. Clearing PI_OPTMENU_LIST_SENT then
    // lets pi_optmenu_item_list hand the new list out in its nonzero mode too, which refuses while
    // the bit is set.
    sm_optmnu_list_invalidate(widget, 1);
    sm_optmnu_build_list(widget, 1);
    set_flag(object->array, PI_OPTMENU_LIST_SENT, false);
    return 0;
}

extern "C" int sm_e_upd_select(const char *name, int element)
{
    const int field_no = sm_e_fldno(name, element);
    return field_no > 0 ? sm_upd_select(field_no) : -1;
}

extern "C" int sm_n_upd_select(const char *name) { return sm_e_upd_select(name, 1); }

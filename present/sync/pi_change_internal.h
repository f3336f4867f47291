// What the change-list modules share: the recorders (pi_change_record.cpp) build on the list
// operations and the word-wrap merge (pi_changes.cpp). Not for the rest of the layer.
#pragma once

#include "present/core/pi_access.h"
#include "present/sync/pi_changes.h"
#include "present/core/pi_globals.h"

#include <cstddef>

// Every allocation of the change lists, so that tests can make them fail.
void *pi_change_alloc(std::size_t size);
// The form update's step that flushes a form's lists.
int pi_change_flush_step(void *form);
// Empties the slots pi_changes_install filled, where they still hold its functions.
void pi_changes_uninstall();
// Unlinks and frees an emptied node.
void pi_change_node_release(PiForm *form, PiChangeNode *node);
// Records one word-wrap insert or delete on a list-shown first object, merged with the queued
// ones where they touch.
int pi_wrap_change_add(PiObject *object, int operation, int position, int length);
// 1 when the queued kind-2 changes absorbed the new one.
int pi_wrap_merge(PiChangeNode *node, PiChange *fresh);

namespace pi_change_detail {

inline bool is_row(const PiChange *change) { return change && (change->kind & 0x80); }
inline bool is_row_insert(const PiChange *change) { return is_row(change) && change->value > 0; }
inline bool is_row_delete(const PiChange *change) { return is_row(change) && change->value < 0; }
inline int count_of(const PiChange *change) { return static_cast<int>(change->value); }

inline PiForm *form_of(const PiObject *obj) { return obj && obj->array ? obj->array->form : nullptr; }
inline PiObject *first_of(const PiObject *obj) { return obj ? pi_array_first_obj(obj->array) : nullptr; }
inline bool list_shown(const PiObject *obj) { return pi_obj_shows_array(first_of(obj)) != 0; }
inline bool wrapped(const SmElement *element) { return qi_elem_is_wordwrap(element) != 0; }
inline bool grid_column(const PiObject *obj) { return obj && obj->kind == PI_KIND_GRID_COLUMN; }
inline bool is_tab_card(const SmElement *element)
{
    return element && element->widget && element->widget->type == WT_TAB_CARD;
}

inline int data_length(const SmElement *element)
{
    const int length = qi_elem_length(element);
    return length > 255 ? 255 : length;
}

inline bool register_form(PiForm *form) { return form && pi_reg_add(form, PI_REG_UPDATE) == 0; }

// The object of an element and the first object of its array, which must have its
// window-layer record.
struct Target {
    PiObject *own = nullptr;
    PiObject *first = nullptr;
    int status = 0; // 0, -2 no object, -17 no window-layer record
};

inline Target target_of(const SmElement *element, bool tab_cards_exempt = false)
{
    Target t;
    t.own = pi_obj_of_elem(element);
    if (!t.own || !t.own->element) {
        t.status = PI_ERR_MISSING;
        return t;
    }
    t.first = first_of(t.own);
    if ((!t.first || !t.first->driver_object) && !(tab_cards_exempt && is_tab_card(element)))
        t.status = PI_ERR_NO_WINDOW;
    return t;
}

} // namespace pi_change_detail

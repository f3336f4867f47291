// A screen built in memory whose named fields the database tests bind and expand: a text field,
// a numeric one, a hexadecimal one, one with a null text, a date field, a day without its year and a date
// that may be empty (it has a null text).
#pragma once

#include <cstring>

#include "manager/windows/window_stack.h"
#include "screen/field/field_text.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_field.h"

namespace dm_test {

class FieldScreen {
public:
    FieldScreen()
    {
        screen_ = screen_new("dmform", 24, 80);
        screen_elements_reserve(screen_, 20);
        add(1, "name", 20);
        add(2, "amount", 12)->first->bits[0] = CLASS_NUMERIC;
        edit_set(add(3, "code", 8), FTYPE, "\x0d", 1);
        edit_set(add(4, "maybe", 6), NULLFLD, "nNONE", 5);
        edit_set(add(5, "born", 10), UDATETIME, "n%0d.%0m.%4y", 13);
        edit_set(add(6, "day", 5), UDATETIME, "n%0d.%0m", 9);
        SmWidget *since = add(7, "since", 10);
        edit_set(since, UDATETIME, "n%0d.%0m.%4y", 13);
        edit_set(since, NULLFLD, "n--", 3);
        sm_cur_screen = screen_;
    }
    ~FieldScreen()
    {
        sm_cur_screen = nullptr;
        screen_free(screen_);
    }
    FieldScreen(const FieldScreen &) = delete;
    FieldScreen &operator=(const FieldScreen &) = delete;

    // Writes the field's text as typed (padded to its length).
    static void put(const char *name, const char *text) { sm_n_putfield(name, text); }

private:
    SmWidget *add(int field, const char *name, int length)
    {
        SmWidget *w = widget_new(screen_, field, 1, field, 1, 1, 0, length, 0);
        edit_set_str(w, 1, name);
        return w;
    }
    SmScreen *screen_;
};

} // namespace dm_test

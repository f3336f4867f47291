// Edit records of fields and screens by field number, by name and on the current screen (the
// exported sm_edit_ptr family), and the element helpers that read a widget's edits.
//
// Names resolve on the current screen to a widget or a group; a name may carry an occurrence
// subscript, which an edit lookup ignores (edits belong to the whole widget).
#include "screen/objects/edit_fields.h"
#include "screen/field/field_ref.h"
#include "screen/ldb/ldb.h"

#include "screen/objects/manager_slots.h"
#include "screen/objects/open_screens.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_objects.h"

#include <cstring>
#include <string>

namespace {

// The widget or group a field name names on the current screen.
void *named_field(const char *name)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen || !name || !*name)
        return nullptr;
    std::string bare(name);
    std::size_t bracket = bare.find('[');
    if (bracket != std::string::npos)
        bare.erase(bracket);
    void *object = screen_find_object(bare.c_str(), screen);
    if (!object)
        return nullptr;
    int kind = obj_kind(object);
    return kind == SM_OBJ_WIDGET || kind == SM_OBJ_GROUP ? object : nullptr;
}

int store(void *object, int key, const unsigned char *records)
{
    if (!object)
        return -1;
    int result = edit_set_paired(object, key, records);
    if (result != 0)
        return result;
    if (key == 1 && obj_kind(object) == SM_OBJ_WIDGET) {
        auto *widget = static_cast<SmWidget *>(object);
        screen_name_index_invalidate(widget->head.owner);
        ldb_widget_renamed(widget);
    }
    if (key == 6)
        manager_statline_refresh();
    return 0;
}

} // namespace

int field_edit_set(int field_no, int key, const unsigned char *records)
{
    return store(screen_widget_of_field(sm_cur_screen, field_no), key, records);
}

int field_n_edit_set(const char *name, int key, const unsigned char *records)
{
    return store(named_field(name), key, records);
}

int screen_edit_set(int key, const unsigned char *records)
{
    SmScreen *screen = sm_cur_screen;
    return screen ? store(screen, key, records) : -1;
}

void screen_name_index_invalidate(SmScreen *screen)
{
    screen_drop_name_index(screen); // counts as a change of the index for cached lookups
}

int field_data_start(const SmElement *element, const char *text)
{
    if (!element || !element->widget || !text)
        return -1;
    const SmWidget *widget = element->widget;
    const unsigned char *accel = edit_find_raw(widget->head.ext, 56);
    if (!accel || accel[0] < 3)
        return -2;
    int length = static_cast<int>(std::strlen(text));
    int pos = 0;
    if (widget->type == WT_PUSH_BUTTON || widget->type == WT_TOGGLE_BUTTON)
        while (pos < length && text[pos] == ' ')
            pos++;
    pos += accel[2];
    while (pos < length && text[pos] == ' ')
        pos++;
    return pos < length ? pos : -1;
}

int field_fill_char(const SmElement *element)
{
    if (!element || !element->widget)
        return ' ';
    const unsigned char *fill = edit_find_raw(element->widget->head.ext, 97);
    return fill && fill[0] >= 3 ? fill[2] : ' ';
}

extern "C" const unsigned char *sm_edit_ptr(int field, int key)
{
    SmWidget *widget = screen_widget_of_field(sm_cur_screen, field);
    return widget ? edit_find(widget->head.ext, key) : nullptr;
}

extern "C" const unsigned char *sm_n_edit_ptr(const char *name, int key)
{
    void *object = named_field(name);
    return object ? edit_find(obj_head(object)->ext, key) : nullptr;
}

extern "C" const unsigned char *sm_fedit_ptr(int key)
{
    SmScreen *screen = sm_cur_screen;
    return screen ? edit_find(screen->head.ext, key) : nullptr;
}

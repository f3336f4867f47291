// The widget part of the built-in set (kind 2): eight class rows whose descriptors carry a
// widget-type mask (bit n admits widget type n), and the handlers of this subsystem's widget
// properties that are not the widget property tables' own: colours and attributes, the
// drop-down properties of option menus and combo boxes, C types, id, widget type and card.
// The rows are laid out so that the widget property tables add their descriptors in place.
#include "property/handlers/pr_handlers.h"

#include "property/core/pr_shared.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_field.h"
#include "vnt/sm_memory.h"

#include <cstring>
#include <string>

namespace {

constexpr int kListSourceKey = 87;
constexpr int kItemKey = 26;
constexpr int kScreenNameLimit = 251;
constexpr int kItemTextLimit = 254;
constexpr unsigned kAllTypes = 0xffffffffu;
constexpr unsigned kOptionTypes = (1u << WT_OPTION_MENU) | (1u << WT_COMBO_BOX);
constexpr unsigned kOptionOrField = kOptionTypes | (1u << WT_FIELD);

SmWidget *widget_of(PropRequest *request) { return static_cast<SmWidget *>(request->object); }

int answer_int(PropRequest *request, int value)
{
    request->type = PR_TYPE_INT;
    request->ival = value;
    return 0;
}

// The list-source record {mode, visible items, source screen name}.
struct ListSource {
    bool present = false;
    int mode = 0;
    int size = 0;
    std::string screen;
};

ListSource list_source(SmWidget *widget)
{
    ListSource source;
    int length = 0;
    const unsigned char *data = edit_find_nth(widget->head.ext, kListSourceKey, -1, 1, &length);
    if (!data || length < 2)
        return source;
    source.present = true;
    source.mode = data[0];
    source.size = data[1];
    int n = 0;
    while (2 + n < length && data[2 + n])
        n++;
    source.screen.assign(reinterpret_cast<const char *>(data + 2), static_cast<std::size_t>(n));
    return source;
}

// The option menu's item list goes stale with every change of its source.
void list_stale(SmWidget *widget)
{
    if (ext_find(widget->head.ext, EXT_ITEM_LIST))
        ext_detach(widget, EXT_ITEM_LIST, true);
}

int store_source(SmWidget *widget, const ListSource &source)
{
    unsigned char data[EDIT_RECORD_MAX];
    std::size_t name = source.screen.size() > kScreenNameLimit ? kScreenNameLimit
                                                                 : source.screen.size();
    data[0] = static_cast<unsigned char>(source.mode);
    data[1] = static_cast<unsigned char>(source.size);
    std::memcpy(data + 2, source.screen.data(), name);
    data[2 + name] = 0;
    if (edit_put(widget, kListSourceKey, -1, 0, data, static_cast<int>(name + 3)) < 0)
        return PR_E_MALLOC;
    list_stale(widget);
    return 0;
}

// The text of a constant item (edit record 26 in item order); null when there is none.
const char *constant_item(SmWidget *widget, int item)
{
    int length = 0;
    const unsigned char *data = edit_find_nth(widget->head.ext, kItemKey, -1, item, &length);
    if (!data)
        return nullptr;
    char *text = sm_scratch_buf();
    int n = 0;
    while (n < length && n < SM_SCRATCH_SIZE - 1 && data[n])
        n++;
    std::memcpy(text, data, static_cast<std::size_t>(n));
    text[n] = '\0';
    return text;
}

int get_drop_down_data(PropRequest *r)
{
    if (r->item <= 0)
        return PR_E_PROP_ITEM;
    SmWidget *widget = widget_of(r);
    ListSource source = list_source(widget);
    int force = (r->flags & PR_REQ_SETTING) ? 1 : 0;
    r->type = PR_TYPE_STR;
    // Constant items are the list itself; a list filled from a source screen needs the option
    // menu code, which builds none yet.
    if (!source.present || source.mode != 2)
        return force ? (r->sval = "", 1) : PR_E_ERROR;
    const char *text = constant_item(widget, r->item);
    if (!text)
        return force ? (r->sval = "", 1) : PR_E_PROP_ITEM;
    r->sval = text;
    return force;
}

int set_drop_down_data(PropRequest *r)
{
    if (r->item <= 0)
        return PR_E_PROP_ITEM;
    SmWidget *widget = widget_of(r);
    ListSource source = list_source(widget);
    std::string text = r->sval ? r->sval : "";
    if (source.present) {
        if (source.mode != 2)
            return PR_E_ERROR;
        if (text.size() > kItemTextLimit)
            return PR_E_PROP_VAL;
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        // An empty item keeps its place in the list as an empty record.
        if (edit_put(widget, kItemKey, -1, r->item, text.c_str(), static_cast<int>(text.size()) + 1) < 0)
            return PR_E_MALLOC;
    } else {
        if (!widget->first)
            return PR_E_ERROR;
        SmScreen *previous = screen_set_current(widget->head.owner);
        int answer = sm_o_putfield(widget->first->field_no, r->item, text.c_str());
        screen_set_current(previous);
        if (answer < 0)
            return PR_E_ERROR;
    }
    list_stale(widget);
    return 0;
}

int get_drop_down_index(PropRequest *r)
{
    SmWidget *widget = widget_of(r);
    ListSource source = list_source(widget);
    if (!source.present || source.mode != 2 || !widget->first)
        return PR_E_PROP;
    char value[SM_SCRATCH_SIZE];
    SmScreen *previous = screen_set_current(widget->head.owner);
    int got = sm_o_getfield(value, widget->first->field_no, 1);
    screen_set_current(previous);
    if (got < 0)
        return PR_E_ERROR;
    for (int item = 1;; item++) {
        const char *text = constant_item(widget, item);
        if (!text)
            return answer_int(r, 0);
        if (std::strcmp(text, value) == 0)
            return answer_int(r, item);
    }
}

// Choosing an item needs the option menu's built item list.
int set_drop_down_index(PropRequest *r)
{
    if (!ext_find(widget_of(r)->head.ext, EXT_ITEM_LIST))
        return PR_E_NO_SET;
    return PR_E_PROP;
}

int get_drop_down_setting(PropRequest *r)
{
    ListSource source = list_source(widget_of(r));
    if (!source.present)
        return PR_E_ERROR;
    switch (r->prop) {
    case PR_DROP_DOWN_SIZE: return answer_int(r, source.size);
    case PR_DROP_DOWN_SOURCE:
        return answer_int(r, source.mode == 2 ? PV_CONSTANT_DATA : source.mode <= 1 ? PV_EXTERNAL_SCREEN : 2);
    default: break;
    }
    if (source.mode != 0 && source.mode != 1)
        return PR_E_PROP;
    if (r->prop == PR_DROP_DOWN_INIT)
        return answer_int(r, source.mode == 0 ? PV_FILL_AT_INIT : PV_FILL_AT_POPUP);
    char *text = sm_scratch_buf();
    std::snprintf(text, SM_SCRATCH_SIZE, "%s", source.screen.c_str());
    r->type = PR_TYPE_STR;
    r->sval = text;
    return 0;
}

int set_drop_down_setting(PropRequest *r)
{
    SmWidget *widget = widget_of(r);
    ListSource source = list_source(widget);
    switch (r->prop) {
    case PR_DROP_DOWN_SIZE:
        if (int error = pr_range_check(r, 0, 255))
            return error;
        source.size = r->ival;
        break;
    case PR_DROP_DOWN_SOURCE:
        if (r->ival == PV_CONSTANT_DATA) {
            source.mode = 2;
        } else if (r->ival == PV_EXTERNAL_SCREEN) {
            if (edit_put(widget, kItemKey, -1, 0, nullptr, 0) < 0)
                return PR_E_MALLOC;
            source.mode = 1;
        } else {
            return PR_E_PROP_VAL;
        }
        source.screen.clear();
        break;
    case PR_DROP_DOWN_INIT:
        if (r->ival != PV_FILL_AT_INIT && r->ival != PV_FILL_AT_POPUP)
            return PR_E_PROP_VAL;
        source.mode = r->ival == PV_FILL_AT_INIT ? 0 : 1;
        break;
    case PR_DROP_DOWN_SCREEN: source.screen = r->sval ? r->sval : ""; break;
    default: return PR_E_PROP;
    }
    return store_source(widget, source);
}

int get_ctype(PropRequest *r) { return pr_ctype_get(r, widget_data_length(widget_of(r)) - 1); }
int set_ctype(PropRequest *r) { return pr_ctype_set(r, widget_data_length(widget_of(r)) - 1); }

constexpr PropDescriptor kEnd{0, 0, 0, nullptr, nullptr};

const PropDescriptor edit_text_rows[] = {kEnd};

const PropDescriptor attribute_rows[] = {
    {PR_FG_COLOR_TYPE, 83, kAllTypes, pr_color_type_get, pr_color_type_set},
    {PR_FG_COLOR_NAME, 83, kAllTypes, pr_color_name_get, pr_color_name_set},
    {PR_FG_COLOR_NUM, 0x87, kAllTypes, pr_attr_get, pr_attr_set},
    {PR_BG_COLOR_TYPE, 84, kAllTypes, pr_color_type_get, pr_color_type_set},
    {PR_BG_COLOR_NAME, 84, kAllTypes, pr_color_name_get, pr_color_name_set},
    {PR_BG_COLOR_NUM, 0xC700, kAllTypes, pr_attr_get, pr_attr_set},
    {PR_UNDERLINE, 0x20, kAllTypes, pr_attr_get, pr_attr_set},
    {PR_BLINK, 0x40, kAllTypes, pr_attr_get, pr_attr_set},
    {PR_DIM, 0x1000, kAllTypes, pr_attr_get, pr_attr_set},
    {PR_REVERSE, 0x10, kAllTypes, pr_attr_get, pr_attr_set},
    {PR_ATTRIB, 0xD7FF, kAllTypes, pr_attr_get, pr_attr_set},
    {PR_PASSWORD_FIELD, 0x8, kAllTypes, pr_attr_get, pr_attr_set},
    kEnd,
};

const PropDescriptor geometry_rows[] = {kEnd};

const PropDescriptor behaviour_rows[] = {
    {PR_DROP_DOWN_DATA, 0, kOptionOrField, get_drop_down_data, set_drop_down_data},
    {PR_DROP_DOWN_DATA_INDEX, 0, kOptionTypes, get_drop_down_index, set_drop_down_index},
    {PR_DROP_DOWN_SIZE, 0, kOptionTypes, get_drop_down_setting, set_drop_down_setting},
    {PR_DROP_DOWN_SOURCE, 0, kOptionOrField, get_drop_down_setting, set_drop_down_setting},
    {PR_DROP_DOWN_INIT, 0, kOptionTypes, get_drop_down_setting, set_drop_down_setting},
    {PR_DROP_DOWN_SCREEN, 0, kOptionTypes, get_drop_down_setting, set_drop_down_setting},
    {PR_C_TYPE, 0, kAllTypes, get_ctype, set_ctype},
    {PR_PRECISION, 0, kAllTypes, get_ctype, set_ctype},
    {PR_SIGN, 0, kAllTypes, get_ctype, set_ctype},
    {PR_ID, 0, kAllTypes, pr_id_get, nullptr},
    {PR_WIDGET_TYPE, 0, kAllTypes, pr_widget_type_get, nullptr},
    {PR_CARD, 0, kAllTypes, pr_card_get, pr_card_set},
    kEnd,
};

const PropDescriptor numeric_rows[] = {kEnd};
const PropDescriptor check_digit_rows[] = {kEnd};
const PropDescriptor edit_bit_rows[] = {kEnd};
const PropDescriptor inverted_bit_rows[] = {kEnd};

bool admitted(PropRequest *request)
{
    int type = widget_of(request)->type % 32;
    return request->desc && (request->desc->mask & (1u << type));
}

} // namespace

int pr_widget_class_get(PropRequest *request)
{
    return admitted(request) ? pr_desc_get(request) : PR_E_PROP;
}

int pr_widget_class_set(PropRequest *request)
{
    return admitted(request) ? pr_desc_set(request) : PR_E_PROP;
}

extern const PropClassRow pr_widget_rows[] = {
    {SM_OBJ_WIDGET, edit_text_rows, 12, pr_edit_text_get, pr_edit_text_set},
    {SM_OBJ_WIDGET, attribute_rows, 20, pr_widget_class_get, pr_widget_class_set},
    {SM_OBJ_WIDGET, geometry_rows, 20, pr_widget_class_get, pr_widget_class_set},
    {SM_OBJ_WIDGET, behaviour_rows, 20, pr_widget_class_get, pr_widget_class_set},
    {SM_OBJ_WIDGET, numeric_rows, 8, nullptr, nullptr},
    {SM_OBJ_WIDGET, check_digit_rows, 8, nullptr, nullptr},
    {SM_OBJ_WIDGET, edit_bit_rows, 12, nullptr, nullptr},
    {SM_OBJ_WIDGET, inverted_bit_rows, 12, nullptr, nullptr},
};

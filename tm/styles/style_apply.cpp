// Applying styles: the attributes every base field has at START are saved on its widget (an
// extension record of type 8, freed with the widget), and a style sets what its masks cover and
// gives back the saved state for the rest. Fields of a table view get the style of their class
// for the transaction's mode; the whole array, or one occurrence at a time.
#include <cstdio>
#include <string>

#include "ksl/calls/ksl_call.h"
#include "ksl/calls/ksl_engine.h"
#include "manager/display/sm_display_colours.h"
#include "manager/windows/sm_object_state.h"
#include "screen/objects/obj_ids.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
#include "tm/images/tm_images.h"
#include "tm/props/tm_props.h"
#include "tm/styles/tm_styles.h"
#include "tm/trans/tm_trans.h"
#include "vnt/sm_calc.h"
#include "vnt/sm_field.h"
#include "vnt/sm_options.h"
#include "vnt/sm_prop.h"
#include "vnt/sm_rules.h"
#include "vnt/sm_tm.h"
#include "vnt/sm_tm_styles.h"

namespace {

constexpr int kSavedAttrsType = 8;
constexpr int kFirstProtectBit = SM_NBIT_EPROTECT;  // 4 bits: entry, tab, clearing, validation

struct SavedAttrs {
    ExtRecord head;
    int saved;  // the record was filled
    int attribute;
    int protect;
    int char_class;  // the class bit set, -1 none
    int required;
    int selected;
    // The field's colour edits: their kind (0 none, 1 a colour name, 2 the class default, 3 one
    // that does not resolve) and, for a name, the name.
    int fg_type, bg_type;
    char fg_name[32], bg_name[32];
};

const SavedAttrs kNoSavedAttrs{{}, 0, 0, 0, -1, 0, 0, 0, 0, {}, {}};

constexpr int kForegroundEdit = 83, kBackgroundEdit = 84;

// A colour edit's kind and name for the saved record.
int colour_kind(SmWidget *widget, int edit, char name[32])
{
    const char *found = nullptr;
    int value = sm_field_color_source(widget, edit, &found);
    int kind = value < 0 ? 0 : value & 3;
    std::snprintf(name, 32, "%s", kind == 1 && found ? found : "");
    return kind;
}

// A style that sets a colour part takes the field's own colour edit away (it would paint over
// the style's colour); otherwise the field keeps, or gets back, the colour edit it had at START.
void apply_colour_kind(SmWidget *widget, int type_prop, int name_prop, bool styled, int saved_type,
                       const char *saved_name)
{
    int id = pr_make_id(0, SM_OBJ_WIDGET, widget);
    int wanted = styled ? 0 : saved_type;
    if (wanted == 3)
        return;  // an edit that did not resolve is left as it is
    if (sm_prop_get_int(id, type_prop) != wanted)
        sm_prop_set_int(id, type_prop, wanted);
    if (wanted == 1 && saved_name[0])
        sm_prop_set_str(id, name_prop, saved_name);
}

const SavedAttrs &saved_of(SmWidget *widget)
{
    ExtRecord *record = widget ? ext_find(obj_chain(widget), kSavedAttrsType) : nullptr;
    return record ? *reinterpret_cast<const SavedAttrs *>(record) : kNoSavedAttrs;
}

bool bit(int field, int number) { return sm_bitop(field, BIT_TST, number) == 1; }

enum Aspects { kAttributes = 1, kProtection = 2, kCharClass = 4, kRequired = 8, kSelection = 16 };

int aspects_of(SmWidget *widget)
{
    switch (widget->type) {
    case 0: case PV_DYNAMIC_LABEL: case PV_SINGLE_LINE_TEXT: case PV_MULTILINE_TEXT:
        return kAttributes | kProtection | kCharClass | kRequired;
    case PV_PUSH_BUTTON: case PV_TOGGLE_BUTTON: case PV_RADIO_BUTTON: case PV_CHECK_BOX:
        return kAttributes | kSelection;
    case PV_OPTION_MENU: case PV_LIST_BOX: case PV_HORIZONTAL_SCALE: case PV_VERTICAL_SCALE:
    case PV_COMBO_BOX:
        return kAttributes | kProtection;
    default: return 0;
    }
}

int occurrences_of(int field)
{
    int count = sm_num_occurs(field);
    int maximum = sm_max_occur(field);
    return count > maximum ? count : maximum;
}

void apply_attributes(const TmStyle &style, const SavedAttrs &saved, SmWidget *widget, int field, int occurrence)
{
    if (saved.saved) {
        apply_colour_kind(widget, PR_FG_COLOR_TYPE, PR_FG_COLOR_NAME, (style.attribute_mask & kStyleForeground) != 0,
                          saved.fg_type, saved.fg_name);
        apply_colour_kind(widget, PR_BG_COLOR_TYPE, PR_BG_COLOR_NAME, (style.attribute_mask & kStyleBackAtt) != 0,
                          saved.bg_type, saved.bg_name);
    }
    int attribute = static_cast<int>((static_cast<unsigned>(saved.attribute) & ~style.attribute_mask) |
                                     (style.attribute_value & style.attribute_mask));
    if (occurrence == 0) {
        for (int o = 1, n = occurrences_of(field); o <= n; o++)
            sm_o_achg(field, o, 0);
        sm_chg_attr(field, attribute);
    } else if (style.attribute_mask != 0) {
        sm_o_achg(field, occurrence, attribute);
    }
}

void apply_protection(const TmStyle &style, const SavedAttrs &saved, int field, int occurrence, bool wrap)
{
    unsigned protect = (static_cast<unsigned>(saved.protect) & ~style.protect_mask) |
                       (style.protect_value & style.protect_mask);
    if (occurrence > 0 && !wrap && dm_set_tm_protect_elements(-1) == 0) {
        sm_o_bitop(field, occurrence, BIT_CLR, SM_NBIT_ALLPROTECT);
        for (int i = 0; i < 4; i++)
            if (protect & (1u << i))
                sm_o_bitop(field, occurrence, BIT_SET, kFirstProtectBit + i);
        return;
    }
    if (occurrence > 1)
        return;  // the array's protection was set with occurrence 1
    for (int o = 1, n = occurrences_of(field); o <= n; o++) {
        sm_o_bitop(field, o, BIT_CLR, SM_NBIT_ALLPROTECT);
        sm_o_bitop(field, o, BIT_CLR, SM_NBIT_OPROTECT);
    }
    sm_aunprotect(field, 15);
    if (protect)
        sm_aprotect(field, static_cast<int>(protect));
}

void set_bit(int field, int occurrence, int operation, int number)
{
    if (occurrence == 0)
        sm_bitop(field, operation, number);
    else
        sm_o_bitop(field, occurrence, operation, number);
}

int call_procedure(const TmStyle &style, int mode, int field, int occurrence)
{
    if (style.procedure.empty())
        return 0;
    char text[160];
    std::snprintf(text, sizeof text, "%s '%s' %d %d %d", style.procedure.c_str(), style.name.c_str(), mode,
                  field, occurrence);
    KslResult result;
    int status = ksl_call_by_name(text, &result);
    return status != 0 ? status : static_cast<int>(result.integer);
}

int apply_style(const TmStyle &style, SmWidget *widget, int mode, int field, int occurrence)
{
    int aspects = aspects_of(widget);
    const SavedAttrs &saved = saved_of(widget);
    bool wrap = bit(field, SM_NBIT_WRAP);
    if (wrap)
        occurrence = 0;  // a word-wrap array is always handled whole
    if (aspects & kAttributes)
        apply_attributes(style, saved, widget, field, occurrence);
    if (aspects & kProtection)
        apply_protection(style, saved, field, occurrence, wrap);
    if (aspects & kCharClass) {
        int char_class = style.char_class ? static_cast<int>(style.char_class & 0x7fff) : saved.char_class;
        if (char_class >= 0 && (style.char_class || saved.saved))
            set_bit(field, occurrence, BIT_SET, char_class);
    }
    if (aspects & kRequired) {
        bool required = style.required == 1 || (style.required != 2 && saved.required);
        set_bit(field, occurrence, required ? BIT_SET : BIT_CLR, SM_NBIT_REQD);
    }
    if (aspects & kSelection) {
        int flag = style.selection == 1 ? 0 : style.selection == 2 ? 1 : saved.selected;
        if (occurrence > 0)
            sm_fld_select_occ(tm_screen(), field, occurrence, flag);
        else
            for (int o = 1, n = occurrences_of(field); o <= n; o++)
                sm_fld_select_occ(tm_screen(), field, o, flag);
    }
    return call_procedure(style, mode, field, occurrence);
}

// The base fields of the current screen: the first field of each widget.
template <class Visit> int each_base_field(Visit visit)
{
    SmScreen *screen = tm_screen();
    if (!screen)
        return 0;
    int first_failure = 0;
    for (int n = 1; n <= screen->element_count; n++) {
        SmElement *element = screen->elements[n - 1];
        if (!element_is_first(element))
            continue;
        int result = visit(element->widget, n);
        if (result && !first_failure)
            first_failure = result;
    }
    return first_failure;
}

} // namespace

int tm_apply_mode_styles(int mode) { return tm_apply_mode_screen(mode); }

// A style changes bits and attributes, never what a field holds: the screen manager reports the
// bit changes as stores, which must not capture before-images of every occurrence.
class CaptureOff {
public:
    CaptureOff() : saved_(tm_capture_on()) { tm_set_capture(false); }
    ~CaptureOff() { tm_set_capture(saved_); }

private:
    bool saved_;
};

extern "C" int tm_apply_mode_field(int mode, int field, int first, int count)
{
    if (mode < 0 || mode >= kStyleModes)
        return DM_TM_BAD_MODE;
    CaptureOff capture_off;
    SmWidget *widget = tm_screen() ? screen_widget_of_field(tm_screen(), field) : nullptr;
    if (!widget)
        return 0;
    const TmStyle *style = tm_field_style(tm_widget_place(widget), mode);
    if (!style)
        return 0;
    if (first == 0)
        return apply_style(*style, widget, mode, field, 0);
    int first_failure = 0;
    for (int o = first; o < first + count; o++) {
        int result = apply_style(*style, widget, mode, field, o);
        if (result && !first_failure)
            first_failure = result;
    }
    return first_failure;
}

extern "C" int tm_apply_mode_view(int mode, const char *view_name, int first, int count)
{
    if (!tm_styles_on())
        return 0;
    SmTableView *view = tm_find_view_object(view_name);
    if (!view)
        return 0;
    return each_base_field([&](SmWidget *widget, int field) {
        return tm_member_view(widget) == view ? tm_apply_mode_field(mode, field, first, count) : 0;
    });
}

extern "C" int tm_apply_mode_screen(int mode)
{
    if (!tm_styles_on())
        return 0;
    if (mode < 0 || mode >= kStyleModes)
        return DM_TM_BAD_MODE;
    tm_apply_menu_bar_styles(mode);  // a menu's styles always count as success
    return each_base_field([&](SmWidget *, int field) { return tm_apply_mode_field(mode, field, 0, 0); });
}

extern "C" int tm_save_field_attrs(void)
{
    if (!tm_styles_on())
        return 0;
    return each_base_field([&](SmWidget *widget, int field) {
        if (ext_find(obj_chain(widget), kSavedAttrsType))
            return 0;  // made once per field, kept with the widget
        auto *saved = reinterpret_cast<SavedAttrs *>(ext_get_or_add(widget, kSavedAttrsType, sizeof(SavedAttrs)));
        if (!saved)
            return SM_MALLOC;
        saved->saved = 1;
        saved->attribute = sm_finquire(field, FD_ATTR);
        for (int i = 0; i < 4; i++)
            if (bit(field, kFirstProtectBit + i))
                saved->protect |= 1 << i;
        saved->char_class = -1;
        for (int b : {0, 1, 2, 3, 4, 5, 6, 28})
            if (saved->char_class < 0 && bit(field, b))
                saved->char_class = b;
        saved->required = bit(field, SM_NBIT_REQD);
        saved->selected = bit(field, SM_NBIT_SELECTED);
        saved->fg_type = colour_kind(widget, kForegroundEdit, saved->fg_name);
        saved->bg_type = colour_kind(widget, kBackgroundEdit, saved->bg_name);
        return 0;
    });
}

// The font properties of an object: its font edits (98 name, 99 size in tenths of a point,
// 100 style) are read into a font entry of the font list, one attribute is answered or
// changed, and a changed entry is written back. An object without a name edit uses the
// default font, which font_name answers as "Default" to an interactive request and as "9999"
// otherwise (point_size likewise); setting that same text or the empty text drops the name or
// size again. point_size is a text ("12", "12.5"); bold, italic and underlined are 1 (on), 0
// (off) or 9999 (inherited from the container). After a change the object's effective font is
// recomputed, the presentation interface is told, and what inherits from it is marked for
// refresh.
//
// The application's font properties work on the application default font instead.
#include "manager/display/font_props.h"

#include "manager/display/font_objects.h"
#include "manager/display/sm_display_fonts.h"
#include "manager/display/sm_display_image.h"
#include "manager/display/sm_display_texts.h"
#include "property/core/pr_request.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kDefaultName[] = "Default";
constexpr char kInheritedText[] = "9999";
constexpr int kInherited = 9999;

int style_attribute(int prop)
{
    switch (prop) {
    case PR_BOLD: return FONT_ATTR_BOLD;
    case PR_ITALIC: return FONT_ATTR_ITALIC;
    default: return FONT_ATTR_UNDERLINE;
    }
}

// A size text in points as tenths, rounded as a single-precision number; -1 when it is no
// positive number or one a size edit cannot hold.
int size_tenths(const char *text)
{
    if (!text || !*text)
        return -1;
    char *end = nullptr;
    const float points = std::strtof(text, &end);
    while (end && *end == ' ')
        end++;
    if (!end || *end || !(points > 0) || points > 3276)
        return -1;
    const int tenths = static_cast<int>(points * 10.0f + 0.5f);
    return tenths > 0 ? tenths : -1;
}

// A style field as the property answers it: 1 on, 0 off, 9999 inherited.
int style_value(int field)
{
    return field == FONT_STYLE_ON ? 1 : field == FONT_STYLE_OFF ? 0 : kInherited;
}

// The field a property value sets; -1 for a value that is none of 0, 1 and 9999.
int style_field(int value)
{
    switch (value) {
    case 0: return FONT_STYLE_OFF;
    case 1: return FONT_STYLE_ON;
    case kInherited: return FONT_STYLE_ABSENT;
    default: return -1;
    }
}

// The texts that give a name or size back to inheritance: the empty text, and the text the
// getter answers for an absent one ("Default" to a person, "9999" to a script).
bool is_default(const PropRequest *request, const char *text)
{
    const char *absent = (request->flags & PR_REQ_INTERACTIVE) ? kDefaultName : kInheritedText;
    return !*text || std::strcmp(text, absent) == 0;
}

void mark_redraw(void *object)
{
    switch (obj_kind(object)) {
    case SM_OBJ_WIDGET: sm_fld_mark_dirty(static_cast<SmWidget *>(object)); break;
    case SM_OBJ_AREA: sm_area_mark_dirty(static_cast<SmArea *>(object)); break;
    case SM_OBJ_LABEL: sm_label_mark_dirty(static_cast<SmLabel *>(object)); break;
    case SM_OBJ_SCREEN: sm_win_mark_dirty(static_cast<SmScreen *>(object)); break;
    default: break;
    }
}

// The object's effective font follows the change; what inherits from it is marked.
void apply_font(void *object)
{
    sm_obj_font_apply(object, 1);
    const bool container = obj_kind(object) == SM_OBJ_SCREEN ||
                           (obj_kind(object) == SM_OBJ_AREA && (static_cast<SmArea *>(object)->flags & (AREA_LAYOUT | AREA_GRID)));
    if (container)
        sm_font_apply_down(object);
}

// Answers one font property from a font entry; the name is the attribute given (the requested
// face of an object, the device face of the application's font).
int font_answer(PropRequest *request, int font, int name_attribute)
{
    int value = 0;
    const char *text = nullptr;
    char *buffer = sm_scratch_buf();
    // An absent name or size reads as the word a person sees, or as the number a script sets.
    const char *absent = (request->flags & PR_REQ_INTERACTIVE) ? kDefaultName : kInheritedText;
    switch (request->prop) {
    case PR_FONT_NAME:
        sm_font_get(font, name_attribute, nullptr, &text);
        std::snprintf(buffer, SM_SCRATCH_SIZE, "%s", text && *text ? text : absent);
        break;
    case PR_POINT_SIZE:
        sm_font_get(font, FONT_ATTR_SIZE, &value, nullptr);
        if (value > 0)
            sm_font_size_text(buffer, value);
        else
            std::snprintf(buffer, SM_SCRATCH_SIZE, "%s", absent);
        break;
    case PR_BOLD:
    case PR_ITALIC:
    case PR_UNDERLINED:
        sm_font_get(font, style_attribute(request->prop), &value, nullptr);
        request->type = PR_TYPE_INT;
        request->ival = style_value(value);
        return 0;
    default: return PR_E_PROP;
    }
    request->type = PR_TYPE_STR;
    request->sval = buffer;
    return 0;
}

// Changes one attribute of a font entry; 0, or the property error that refused the value.
int font_change(PropRequest *request, int font, int name_attribute)
{
    const char *text = request->sval ? request->sval : "";
    switch (request->prop) {
    case PR_FONT_NAME:
        if (std::strlen(text) > 250)
            return PR_E_PROP_VAL;
        sm_font_set(font, name_attribute, 0, is_default(request, text) ? nullptr : text);
        return 0;
    case PR_POINT_SIZE: {
        if (!request->sval)
            return PR_E_PROP_VAL;
        const int tenths = is_default(request, text) ? 0 : size_tenths(text);
        if (tenths < 0)
            return PR_E_PROP_VAL;
        sm_font_set(font, FONT_ATTR_SIZE, tenths, nullptr);
        return 0;
    }
    case PR_BOLD:
    case PR_ITALIC:
    case PR_UNDERLINED: {
        const int field = style_field(request->ival);
        if (field < 0)
            return PR_E_PROP_VAL;
        sm_font_set(font, style_attribute(request->prop), field, nullptr);
        return 0;
    }
    default: return PR_E_PROP;
    }
}

int font_get(PropRequest *request)
{
    int font = sm_font_from_edits(request->object);
    if (!font)
        return PR_E_MALLOC;
    int answer = font_answer(request, font, FONT_ATTR_NAME);
    sm_font_free(font);
    return answer;
}

int font_set(PropRequest *request)
{
    int font = sm_font_from_edits(request->object);
    if (!font)
        return PR_E_MALLOC;
    int answer = font_change(request, font, FONT_ATTR_NAME);
    if (answer == 0) {
        mark_redraw(request->object);
        if (sm_font_to_edits(font, request->object) != 0)
            answer = PR_E_MALLOC;
        mark_redraw(request->object);
    }
    if (answer == 0)
        apply_font(request->object);
    sm_font_free(font);
    return answer;
}

} // namespace

int sm_app_font_prop_get(PropRequest *request) { return font_answer(request, sm_app_font(), FONT_ATTR_DEVICE_NAME); }
int sm_app_font_prop_set(PropRequest *request) { return font_change(request, sm_app_font(), FONT_ATTR_DEVICE_NAME); }
int sm_font_prop_get(PropRequest *request) { return font_get(request); }
int sm_font_prop_set(PropRequest *request) { return font_set(request); }
int sm_area_font_prop_get(PropRequest *request) { return font_get(request); }
int sm_area_font_prop_set(PropRequest *request) { return font_set(request); }

// The font properties of an object: its font edits (98 name, 99 size in tenths of a point,
// 100 style) are read into a font entry of the font list, one attribute is answered or
// changed, and a changed entry is written back. An object without a name edit uses the
// default font, which font_name answers as "Default"; setting "Default" or the empty text
// drops the name. The application's own font properties work on the application default
// font, whose name answers the face chosen for the display. point_size is a text ("12", "12.5"); bold, italic and underlined are flags
// (a style field that is absent or off reads as 0).
#include "manager/font_props.h"

#include "manager/sm_display_fonts.h"
#include "manager/sm_display_image.h"
#include "manager/sm_display_texts.h"
#include "property/core/pr_request.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_memory.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kDefaultName[] = "Default";

int style_attribute(int prop)
{
    switch (prop) {
    case PR_BOLD: return FONT_ATTR_BOLD;
    case PR_ITALIC: return FONT_ATTR_ITALIC;
    default: return FONT_ATTR_UNDERLINE;
    }
}

// A size text in points as tenths; -1 when it is no positive number.
int size_tenths(const char *text)
{
    if (!text || !*text)
        return -1;
    char *end = nullptr;
    double points = std::strtod(text, &end);
    while (end && *end == ' ')
        end++;
    if (!end || *end || !(points > 0) || points > 3276)
        return -1;
    return static_cast<int>(std::lround(points * 10));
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

// Answers one attribute of a font entry; the name is read from name_attribute (the
// requested face for objects, the face chosen for the display for the application).
int read_attribute(PropRequest *request, int font, int name_attribute)
{
    int value = 0;
    const char *text = nullptr;
    switch (request->prop) {
    case PR_FONT_NAME: {
        sm_font_get(font, name_attribute, nullptr, &text);
        char *buffer = sm_scratch_buf();
        std::snprintf(buffer, SM_SCRATCH_SIZE, "%s", text && *text ? text : kDefaultName);
        request->type = PR_TYPE_STR;
        request->sval = buffer;
        return 0;
    }
    case PR_POINT_SIZE: {
        sm_font_get(font, FONT_ATTR_SIZE, &value, nullptr);
        char *buffer = sm_scratch_buf();
        if (value > 0)
            sm_font_size_text(buffer, value);
        else
            buffer[0] = '\0';
        request->type = PR_TYPE_STR;
        request->sval = buffer;
        return 0;
    }
    case PR_BOLD:
    case PR_ITALIC:
    case PR_UNDERLINED:
        sm_font_get(font, style_attribute(request->prop), &value, nullptr);
        request->type = PR_TYPE_FLAG;
        request->ival = value == FONT_STYLE_ON ? 1 : 0;
        return 0;
    default: return PR_E_PROP;
    }
}

// Changes one attribute of a font entry from the request's value; 0 or PR_E_PROP_VAL, and
// nothing changes on a refusal. *name_changed tells whether the face name was set.
int change_attribute(PropRequest *request, int font, bool *name_changed)
{
    *name_changed = false;
    switch (request->prop) {
    case PR_FONT_NAME: {
        const char *text = request->sval ? request->sval : "";
        bool unnamed = !*text || std::strcmp(text, kDefaultName) == 0;
        if (std::strlen(text) > 250)
            return PR_E_PROP_VAL;
        sm_font_set(font, FONT_ATTR_NAME, 0, unnamed ? nullptr : text);
        *name_changed = true;
        return 0;
    }
    case PR_POINT_SIZE: {
        const char *text = request->sval ? request->sval : "";
        int tenths = *text ? size_tenths(text) : 0;
        if (tenths < 0)
            return PR_E_PROP_VAL;
        sm_font_set(font, FONT_ATTR_SIZE, tenths, nullptr);
        return 0;
    }
    case PR_BOLD:
    case PR_ITALIC:
    case PR_UNDERLINED:
        sm_font_set(font, style_attribute(request->prop), request->ival ? FONT_STYLE_ON : FONT_STYLE_OFF, nullptr);
        return 0;
    default: return PR_E_PROP;
    }
}

int font_get(PropRequest *request)
{
    int font = sm_font_from_edits(request->object);
    if (!font)
        return PR_E_MALLOC;
    int answer = read_attribute(request, font, FONT_ATTR_NAME);
    sm_font_free(font);
    return answer;
}

int font_set(PropRequest *request)
{
    int font = sm_font_from_edits(request->object);
    if (!font)
        return PR_E_MALLOC;
    bool name_changed = false;
    int answer = change_attribute(request, font, &name_changed);
    if (answer == 0) {
        mark_redraw(request->object);
        if (sm_font_to_edits(font, request->object) != 0)
            answer = PR_E_MALLOC;
        mark_redraw(request->object);
    }
    sm_font_free(font);
    return answer;
}

} // namespace

int sm_font_prop_get(PropRequest *request) { return font_get(request); }
int sm_font_prop_set(PropRequest *request) { return font_set(request); }
int sm_area_font_prop_get(PropRequest *request) { return font_get(request); }
int sm_area_font_prop_set(PropRequest *request) { return font_set(request); }

int sm_app_font_prop_get(PropRequest *request)
{
    int font = sm_app_font();
    const char *device = nullptr;
    sm_font_get(font, FONT_ATTR_DEVICE_NAME, nullptr, &device);
    // A default font the colour map named without choosing a face answers its own name.
    return read_attribute(request, font, device && *device ? FONT_ATTR_DEVICE_NAME : FONT_ATTR_NAME);
}

int sm_app_font_prop_set(PropRequest *request)
{
    int font = sm_app_font();
    bool name_changed = false;
    int answer = change_attribute(request, font, &name_changed);
    if (answer != 0 || !name_changed)
        return answer;
    // The face shown follows the requested one through the colour map; the default font
    // itself keeps what was set, so resolving works on a copy.
    int resolved = sm_font_copy(font);
    if (!resolved)
        return PR_E_MALLOC;
    const char *name = nullptr;
    sm_font_get(resolved, FONT_ATTR_NAME, nullptr, &name);
    if (name && font_map_resolve(resolved, 1) != 2)
        sm_font_get(resolved, FONT_ATTR_DEVICE_NAME, nullptr, &name);
    sm_font_set(font, FONT_ATTR_DEVICE_NAME, 0, name);
    sm_font_free(resolved);
    return 0;
}

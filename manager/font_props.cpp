// The font properties of an object: its font edits (98 name, 99 size in tenths of a point,
// 100 style) are read into a font entry of the font list, one attribute is answered or
// changed, and a changed entry is written back. An object without a name edit uses the
// default font, which font_name answers as "Default"; setting "Default" or the empty text
// drops the name. point_size is a text ("12", "12.5"); bold, italic and underlined are flags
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

int font_get(PropRequest *request)
{
    int font = sm_font_from_edits(request->object);
    if (!font)
        return PR_E_MALLOC;
    int value = 0;
    const char *text = nullptr;
    int answer = 0;
    switch (request->prop) {
    case PR_FONT_NAME: {
        sm_font_get(font, FONT_ATTR_NAME, nullptr, &text);
        char *buffer = sm_scratch_buf();
        std::snprintf(buffer, SM_SCRATCH_SIZE, "%s", text && *text ? text : kDefaultName);
        request->type = PR_TYPE_STR;
        request->sval = buffer;
        break;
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
        break;
    }
    case PR_BOLD:
    case PR_ITALIC:
    case PR_UNDERLINED:
        sm_font_get(font, style_attribute(request->prop), &value, nullptr);
        request->type = PR_TYPE_FLAG;
        request->ival = value == FONT_STYLE_ON ? 1 : 0;
        break;
    default: answer = PR_E_PROP; break;
    }
    sm_font_free(font);
    return answer;
}

int font_set(PropRequest *request)
{
    int font = sm_font_from_edits(request->object);
    if (!font)
        return PR_E_MALLOC;
    int answer = 0;
    switch (request->prop) {
    case PR_FONT_NAME: {
        const char *text = request->sval ? request->sval : "";
        bool unnamed = !*text || std::strcmp(text, kDefaultName) == 0;
        if (std::strlen(text) > 250)
            answer = PR_E_PROP_VAL;
        else
            sm_font_set(font, FONT_ATTR_NAME, 0, unnamed ? nullptr : text);
        break;
    }
    case PR_POINT_SIZE: {
        const char *text = request->sval ? request->sval : "";
        int tenths = *text ? size_tenths(text) : 0;
        if (tenths < 0)
            answer = PR_E_PROP_VAL;
        else
            sm_font_set(font, FONT_ATTR_SIZE, tenths, nullptr);
        break;
    }
    case PR_BOLD:
    case PR_ITALIC:
    case PR_UNDERLINED:
        sm_font_set(font, style_attribute(request->prop), request->ival ? FONT_STYLE_ON : FONT_STYLE_OFF, nullptr);
        break;
    default: answer = PR_E_PROP; break;
    }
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

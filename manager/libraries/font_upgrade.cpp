// Font edits of objects read from screen files older than 1792 (see font_upgrade.h).
//
// The old name stays in flag 4 as well: newer screens keep the device name there, which the
// next font refresh recomputes from the edits written here.
#include "manager/libraries/font_upgrade.h"

#include "manager/display/sm_display_fonts.h"
#include "screen/objects/pi_flags.h"
#include "screen/objects/sm_screen.h"

namespace {

constexpr int kFontFlag = 4;
constexpr unsigned kUnderline = 0x20;

unsigned attribute_of(int kind, void *object)
{
    switch (kind) {
    case SM_OBJ_SCREEN: return static_cast<SmScreen *>(object)->default_attr;
    case SM_OBJ_WIDGET: {
        auto *widget = static_cast<SmWidget *>(object);
        return widget->first ? widget->first->attr : 0;
    }
    case SM_OBJ_LABEL: return static_cast<SmLabel *>(object)->attr;
    case SM_OBJ_AREA: return static_cast<SmArea *>(object)->attr;
    default: return 0;
    }
}

} // namespace

int sm_font_upgrade_edits(int kind, void *object)
{
    if (!object)
        return 0;
    int unused = 0;
    const char *name = pi_flag_get(static_cast<SmObjHead *>(object)->ext, kFontFlag, &unused);
    if (name && !*name)
        name = nullptr;
    const bool underlined = (attribute_of(kind, object) & kUnderline) != 0;
    if (!name && !underlined)
        return 0;
    int font = sm_font_from_edits(object);
    if (!font)
        return 1;
    if (name)
        sm_font_set(font, FONT_ATTR_NAME, 0, name);
    if (underlined)
        sm_font_set(font, FONT_ATTR_UNDERLINE, FONT_STYLE_ON, nullptr);
    int result = sm_font_to_edits(font, object);
    sm_font_free_any(font);
    return result;
}

// Colour names of the colour map on the window system (see wc_color_names.h). The aliases are
// followed as the screen manager follows them, at most ten lookups, so a cycle in a damaged map
// ends.
#include "mswin/core/paint/wc_color_names.h"

#include <string>

#include "manager/display/colour_map_file.h"
#include "mswin/core/paint/wc_color.h"
#include "mswin/core/paint/wc_color_resolve.h"
#include "present/objects/pi_colors.h"

namespace {

constexpr int kAliasLookups = 10;
constexpr unsigned kInherited = 0x4000;

std::string held; // the alias handed out last

const ColourName *entry_named(const std::string &name)
{
    for (const ColourName &entry : sm_colormap_names())
        if (entry.name == name)
            return &entry;
    return nullptr;
}

// The text to resolve for a colour text; *inherited tells a background name that stands for the
// container's background.
const char *map_text(const char *text, int32_t foreground, bool *inherited)
{
    *inherited = false;
    if (!text || !*text || wc_color_name_valid(text))
        return text;
    std::string current = text;
    for (int i = 0; i < kAliasLookups; i++) {
        const ColourName *entry = entry_named(current);
        if (!entry)
            return text;
        if (entry->alias.empty()) {
            // A colour name gives its colour in the foreground's bits, for either part.
            if (!foreground && (entry->attr & kInherited)) {
                *inherited = true;
                return text;
            }
            const unsigned byte = entry->attr & 0xff;
            const char *basic = pi_basic_color(static_cast<int>(((byte >> 7) & 1) * 8 + (byte & 7)));
            return basic && *basic ? basic : text;
        }
        current = entry->alias;
        if (wc_color_name_valid(current.c_str())) {
            held = current;
            return held.c_str();
        }
    }
    return text;
}

} // namespace

extern "C" const char *wc_color_map_text(const char *text, int32_t foreground)
{
    bool inherited = false;
    return map_text(text, foreground, &inherited);
}

extern "C" uint32_t wc_color_map_part(const char **text, uint32_t flags, int32_t foreground)
{
    const uint32_t system = foreground ? WC_COLOR_FG_SYSTEM : WC_COLOR_BG_SYSTEM;
    if (!text || (flags & system))
        return flags;
    bool inherited = false;
    *text = map_text(*text, foreground, &inherited);
    if (inherited)
        return flags | WC_COLOR_BG_FORM;
    if (*text && wc_sys_color_index(*text) >= 0)
        return flags | system;
    return flags;
}

// Object fonts (see font_objects.h).
//
// The changed mark lives in the object's own font edits (the flags word of edit 100), so a
// screen saved between marking and refreshing opens with the marks and is refreshed then.
#include "manager/display/font_objects.h"

#include <map>
#include <string>

#include "manager/grid/grid.h"
#include "manager/display/sm_display_fonts.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/objects/obj_ids.h"
#include "property/core/pr_request.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/pi_flags.h"
#include "screen/objects/sm_screen.h"
#include "vnt/pr_compat.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_formlist.h"
#include "vnt/sm_prop.h"

namespace {

constexpr int kFontChanged = 0x1;
constexpr int kPiFlagFont = 4;
constexpr int kPiFontChanged = 4, kPiScreenFontChanged = 140;

// The font-cache extension of an object: the number of its cached font entry.
struct FontCacheExt {
    ExtRecord ext;
    int font;
};

// Owner keys of screens that hold cached fonts; a screen's entries go when it is freed.
std::map<const SmScreen *, int> cache_keys;
int next_cache_key = 1;

int free_screen_fonts(int code, void *object, void *)
{
    constexpr int kObjectFreed = 2;
    if (code != kObjectFreed)
        return 0;
    auto found = cache_keys.find(static_cast<SmScreen *>(object));
    if (found != cache_keys.end()) {
        sm_font_free_owned(found->second);
        cache_keys.erase(found);
    }
    return 0;
}

int cache_key(SmScreen *screen)
{
    auto found = cache_keys.find(screen);
    if (found != cache_keys.end())
        return found->second;
    if (!obj_add_callback(screen, free_screen_fonts, nullptr))
        return 0;
    cache_keys[screen] = next_cache_key;
    return next_cache_key++;
}

// What request 3081 carries: which object changed.
struct KindObject {
    int kind;
    void *object;
};

bool has_font(int kind)
{
    return kind == SM_OBJ_SCREEN || kind == SM_OBJ_WIDGET || kind == SM_OBJ_LABEL || kind == SM_OBJ_AREA;
}

SmScreen *screen_of(void *object) { return obj_head(object)->owner; }

bool is_layout_area(void *object)
{
    return obj_kind(object) == SM_OBJ_AREA && (static_cast<SmArea *>(object)->flags & AREA_LAYOUT);
}

// Sets or clears the changed mark in the object's font edits; answers the old mark.
bool set_mark(void *object, bool on)
{
    int font = sm_font_from_edits(object);
    if (!font)
        return false;
    int flags = 0;
    sm_font_get(font, FONT_ATTR_FLAGS, &flags, nullptr);
    const bool was = (flags & kFontChanged) != 0;
    if (was != on) {
        sm_font_set(font, FONT_ATTR_FLAGS, on ? flags | kFontChanged : flags & ~kFontChanged, nullptr);
        sm_font_to_edits(font, object);
    }
    sm_font_free(font);
    return was;
}

int mark_one(int kind, void *object, void *)
{
    if (kind != SM_OBJ_SCREEN && has_font(kind))
        set_mark(object, true);
    return 0;
}

void mark_screen(SmScreen *screen)
{
    if (!set_mark(screen, true)) {
        KindObject which{0, screen};
        pi_control(PI_CTL_PROP_CHANGED_KIND, kPiScreenFontChanged, &which);
    }
}

int mark_column(SmWidget *column, int, void *)
{
    set_mark(column, true);
    return 0;
}

int refresh_one(int kind, void *object, void *)
{
    if (has_font(kind) && set_mark(object, false))
        sm_obj_font_apply(object, 0);
    return 0;
}

} // namespace

void *sm_font_container(void *object)
{
    if (!object || obj_kind(object) == SM_OBJ_SCREEN)
        return nullptr;
    SmScreen *screen = screen_of(object);
    if (is_layout_area(object))
        return screen;
    if (obj_kind(object) == SM_OBJ_WIDGET)
        if (SmArea *grid = sm_widget_grid(static_cast<SmWidget *>(object)))
            return grid;
    if (!screen)
        return nullptr;
    // A layout area's marker stands below the objects it holds.
    const int row = obj_first_row(obj_kind(object), object);
    for (SmArea *area = screen->areas; area; area = area->next)
        if ((area->flags & AREA_LAYOUT) && area->first_row > row)
            return area;
    return screen;
}

int sm_font_inherit(void *object, int font, int device_class)
{
    int inherited = 0;
    if (void *container = object ? sm_font_container(object) : nullptr) {
        inherited = sm_font_from_edits(container);
        if (inherited)
            sm_font_inherit(container, inherited, device_class);
    } else if (device_class == 1) {
        inherited = sm_app_font();
    } else {
        inherited = sm_font_new();
        if (inherited && device_class >= 0)
            font_map_resolve(inherited, device_class);
    }
    const int answer = sm_font_merge(font, inherited);
    if (inherited != sm_app_font())
        sm_font_free(inherited);
    // A presentation driver underlines by the font. On a character terminal the underline
    // attribute is the only underline there is, and a font must not take it away.
    if (object && obj_kind(object) != SM_OBJ_SCREEN && sm_menu_state() == -1 && pi_control_installed()) {
        int underline = FONT_STYLE_ABSENT;
        sm_font_get(font, FONT_ATTR_UNDERLINE, &underline, nullptr);
        if (int id = pr_obj_id(0, object); id > 0)
            pr_set_int(0, id, 0, PR_UNDERLINE, 0, underline == FONT_STYLE_ON ? 1 : 0);
    }
    return answer;
}

int sm_obj_font_compute(void *object, int base, int device_class)
{
    if (!object)
        return 0;
    int font = 0;
    void *inherit_from = object;
    if (is_layout_area(object) && sm_rw_get_ctrl_hook()) {
        // The report writer sets a layout area's font from its screen's; it may answer another
        // entry, which the caller then frees in place of the first.
        SmScreen *screen = screen_of(object);
        font = screen ? sm_font_from_edits(screen) : 0;
        if (font) {
            const int adjusted = static_cast<int>(sm_rw_ctrl(RW_OP_AREA_FONT, font, object, font));
            if (adjusted != font && sm_font_get(adjusted, FONT_ATTR_FLAGS, nullptr, nullptr) == 0) {
                sm_font_free(font);
                font = adjusted;
            }
        }
        inherit_from = screen;
    } else {
        font = base ? sm_font_copy(base) : sm_font_from_edits(object);
    }
    if (!font)
        return 0;
    if (sm_font_inherit(inherit_from, font, device_class) == 0)
        font_map_resolve(font, 1);
    pi_control(PI_CTL_FONT_NORMALIZE, font, object);
    return font;
}

int sm_obj_font_refresh(void *object)
{
    int font = sm_obj_font_compute(object, 0, 1);
    if (!font || !pi_control_installed()) {
        sm_font_free(font);
        return 0;
    }
    const char *device = nullptr;
    sm_font_get(font, FONT_ATTR_DEVICE_NAME, nullptr, &device);
    const std::string face = device ? device : "";
    const char *old = pi_flag_get(obj_head(object)->ext, kPiFlagFont, nullptr);
    const bool changed = (old != nullptr) != !face.empty() || (old && face != old);
    if (changed)
        pi_flag_set(object, kPiFlagFont, 1, face.empty() ? nullptr : face.c_str());
    sm_font_free(font);
    return changed ? 1 : 0;
}

int sm_obj_font_cached(int device_class, void *object)
{
    if (!object)
        return 0;
    SmScreen *screen = screen_of(object);
    // The application can switch the cache off, and none is kept while a report runs.
    const bool caching = screen && !(pr_qel7_word() & PR_QEL7_DISABLE_RW_FONT_CACHE) && !rw_run_marked() &&
                         sm_rw_ctrl(RW_OP_REPORT_SCREEN, 0, screen, 0) != 0;
    auto *cache = reinterpret_cast<FontCacheExt *>(ext_find(obj_head(object)->ext, EXT_FONT));
    // A copy of an object may carry the record of an entry its old screen has freed.
    if (caching && cache && sm_font_get(cache->font, FONT_ATTR_FLAGS, nullptr, nullptr) == 0)
        return cache->font;
    int font = sm_font_from_edits(object);
    if (!font)
        return 0;
    if (sm_font_inherit(object, font, device_class) == 0 && device_class >= 0)
        font_map_resolve(font, 1);
    if (caching) {
        const int key = cache_key(screen);
        if (!cache && key)
            cache = reinterpret_cast<FontCacheExt *>(ext_get_or_add(object, EXT_FONT, sizeof(FontCacheExt)));
        if (cache && key) {
            cache->font = font;
            sm_font_set_owner(font, key);
        }
    }
    return font;
}

void sm_screen_fonts_free(SmScreen *screen)
{
    auto found = cache_keys.find(screen);
    // The key stays: what the screen caches next is owned under it again.
    if (found != cache_keys.end())
        sm_font_free_owned(found->second);
}

void sm_obj_font_apply(void *object, int always_tell)
{
    if (!object)
        return;
    if (sm_obj_font_refresh(object) || (always_tell && pi_control_installed())) {
        KindObject which{obj_kind(object), object};
        pi_control(PI_CTL_PROP_CHANGED_KIND, kPiFontChanged, &which);
    }
}

void sm_font_apply_down(void *object)
{
    if (!object || !has_font(obj_kind(object)))
        return;
    SmScreen *screen = screen_of(object);
    if (obj_kind(object) == SM_OBJ_SCREEN || is_layout_area(object))
        screen_walk_objects(screen, mark_one, nullptr);
    else if (obj_kind(object) == SM_OBJ_AREA && sm_grid_of(static_cast<SmArea *>(object)))
        sm_grid_for_each_column(static_cast<SmArea *>(object), mark_column, nullptr);
    else
        set_mark(object, true);
    if (screen)
        mark_screen(screen);
}

void sm_screen_font_apply(SmScreen *screen)
{
    if (!screen || !sm_obj_font_marked(screen))
        return;
    screen_walk_objects(screen, refresh_one, nullptr);
}

int sm_obj_font_marked(void *object)
{
    if (!object)
        return 0;
    int font = sm_font_from_edits(object);
    int flags = 0;
    sm_font_get(font, FONT_ATTR_FLAGS, &flags, nullptr);
    sm_font_free(font);
    return (flags & kFontChanged) ? 1 : 0;
}

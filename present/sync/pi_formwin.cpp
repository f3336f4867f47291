// Form windows (see pi_formwin.h).
//
// Requests only queue: a window is created, shown, hidden and destroyed in the synchronisation
// pass, so that a screen opened and closed between two waits for input never reaches the
// driver. A closed screen's form stays detached (its screen cleared) until the pass destroys
// its window; a form kept hidden is shown again by the next opening without being re-created.
#include "present/sync/pi_formwin.h"

#include "manager/display/font_objects.h"
#include "manager/display/sm_display_colours.h"
#include "manager/windows/window_viewport.h"
#include "present/objects/pi_array.h"
#include "present/objects/pi_attr.h"
#include "present/objects/pi_colors.h"
#include "present/core/pi_ext.h"
#include "present/core/pi_globals.h"
#include "present/objects/pi_graph.h"
#include "present/objects/pi_label.h"
#include "present/menus/pi_menu.h"
#include "present/objects/pi_props.h"
#include "present/layout/pi_resize.h"
#include "present/core/pi_screens.h"
#include "present/sync/pi_sync.h"
#include "present/core/pi_units.h"
#include "present/layout/pi_viewport.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/pi_flags.h"
#include "vnt/pi_hooks.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_field.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_msgbox.h"
#include "vnt/sm_splitter.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

// Turns screens being opened, closed, shown, hidden, resized and scrolled into window work for the
// driver. Requests come through pi_form_request or direct calls and become registry entries (open,
// show, hide, update, place, destroy) or pending bits on the PiForm. The step functions put in
// place by pi_formwin_steps_install later turn these into pi_driver_call operations, with the
// flush functions clearing a pending bit before they act on it. Cell size is central: layout,
// scrolling and coordinate translation convert with it, so it is kept at 1 or more. The activation
// record below is shared by the marking and activating functions, and the hook declared here may
// stay null.
void (*pi_form_caret_note)(int event);

namespace {

// Values of the layout state byte. A screen counts as laid out only while the byte holds 3, so
// marking a screen adjusted (1) also ends its laid-out state and the size handling that depends on
// it.
constexpr int kLaidOut = 3;
constexpr int kAdjusted = 1;
constexpr int kLayoutStateByte = 0; // of SmScreen::other_bytes
constexpr int kSplitterCellExtension = 31;
constexpr int kSplitterOpened = 200;
constexpr std::uint32_t kActivationPending = 0x40;
constexpr const char *kRescaleQuestion = "Re-scale grid to match new font?";
constexpr int kRescaleStyle = SM_MB_YESNO | SM_MB_ICONQUESTION; // 0x24

// The activation record: the window id recorded as active and the pending flag.
struct Activation {
    // 0 stands for no recorded window: it is written to forget the last one, so that the next
    // comparison with a real window id finds a difference and activates again.
    std::int32_t window_id;
    std::uint32_t flags;
};
Activation activation;

PiForm *form_of(void *data) { return pi_screen_form(static_cast<SmScreen *>(data)); }

bool is_form_record(void *object)
{
    // Registry objects travel as void pointers, so the type is checked through the common record
    // header before a cast to PiForm. A null object or another kind of record gives false, and the
    // callers then return null or do nothing.
    auto *record = static_cast<ExtRecord *>(object);
    return record && record->type == EXT_PRESENTATION && record->spare == PI_REC_FORM;
}

std::uint32_t *state_of(void *object) { return is_form_record(object) ? &static_cast<PiForm *>(object)->state : nullptr; }

void caret_note(int event)
{
    if (pi_form_caret_note)
        pi_form_caret_note(event);
}

bool in_editor(const PiForm *form) { return pi_screen_in_editor(form->screen) != 0; }

bool report_screen(SmScreen *screen) { return sm_rw_ctrl(RW_OP_REPORT_SCREEN, 0, screen, 0) != 0; }

// Pixels of a measure along an axis; false (target untouched) when it does not convert.
bool measure_pixels(PiForm *form, const PiMeasure &measure, int vertical, int *pixels)
{
    int value = 0;
    if (pi_measure_to_pixels(form, nullptr, nullptr, &measure, vertical, &value) != 0)
        return false;
    *pixels = value;
    return true;
}

// The attribute setter takes text, so the number is formatted first: a cell width of 8 with "%dp"
// is passed on as "8p". The 32-byte buffer has room for the longest int and its suffix.
void write_attr(SmScreen *screen, int attribute, const char *format, int value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    pi_flag_set(screen, attribute, 1, text);
}

// A fresh attribute record decoded from the screen's '>' records; false when memory runs out.
bool decode_attrs(PiForm *form)
{
    // The old record goes before the new one is allocated. After a failure form->attrs is
    // therefore null, not stale, and code that runs later must test it.
    pi_attr_free(form->attrs);
    form->attrs = pi_attr_new();
    if (!form->attrs)
        return false;
    pi_attr_decode_object(form->attrs, form->screen);
    return true;
}

void free_attrs(void *object)
{
    if (!is_form_record(object))
        return;
    auto *form = static_cast<PiForm *>(object);
    pi_attr_free(form->attrs);
    // Cleared so that nothing reads the freed record; pi_form_refresh_all takes null as the sign
    // to decode the attributes afresh.
    form->attrs = nullptr;
}

int pi_obj_font_refresh_cb(int, void *object, void *)
{
    sm_obj_font_refresh(object);
    return 0;
}

// Brings a size into the range of the 16-bit cell fields without wrapping: 0 becomes 1 and 70000
// becomes 65535.
std::uint16_t at_least_one(int value) { return static_cast<std::uint16_t>(std::clamp(value, 1, 0xffff)); }

// Takes down the objects of a form whose window goes: fields, labels and graphics, each told
// to discard its window-layer record.
void drop_objects(PiForm *form)
{
    pi_form_hide_arrays(form, 1);
    pi_form_drop_labels(form, 1);
    pi_form_graphs_destroy(form, 1);
}

// Sync steps (the registry holds void pointers).
void step_hide(void *form) { pi_form_hide(static_cast<PiForm *>(form)); }
void step_show(void *form) { pi_form_show(static_cast<PiForm *>(form)); }
void step_open(void *form) { pi_form_open_window(static_cast<PiForm *>(form)); }
void step_close(void *form, std::int32_t) { pi_form_close_window(static_cast<PiForm *>(form)); }
// A form detached by pi_screen_closed arrives here with a null screen, so there is nothing left to
// unhook. The closing call at the end frees the record, so the form must not be used afterwards.
void step_destroy(void *object, std::int32_t)
{
    auto *form = static_cast<PiForm *>(object);
    if (form->state & PI_FORM_CREATED)
        drop_objects(form);
    if (form->screen)
        pi_form_unhook(form->screen);
    pi_form_close_window(form);
}

int step_window(void *object)
{
    auto *form = static_cast<PiForm *>(object);
    // The font and grid refresh runs before the single-bit flushes. The relayout it may ask for
    // stays pending through this step; step_relayout is what consumes it.
    pi_form_refresh_all(form);
    pi_form_flush_colors(form);
    pi_form_flush_style(form);
    pi_form_flush_wallpaper(form);
    pi_form_flush_3d(form);
    pi_form_flush_title(form);
    pi_form_flush_cursor(form);
    pi_form_flush_icon(form);
    return 0;
}
int step_labels(void *form) { return pi_form_flush_label_changes(static_cast<PiForm *>(form)); }
int step_create_labels(void *form) { return pi_form_flush_new_labels(static_cast<PiForm *>(form)); }
void step_relayout(void *object, int wanted)
{
    auto *form = static_cast<PiForm *>(object);
    // A nonzero argument forces a layout. With 0 the layout still runs if an earlier request left
    // the bit set.
    if (wanted)
        form->pending |= PI_FORM_PENDING_RELAYOUT;
    pi_form_flush_layout(form);
}

// Per-form menu bars live in the form record, in the order the menu module keeps them.
PiFormMenus *menus_of(void *form)
{
    // The cast views a run of PiForm fields, starting at menu_installs, as a PiFormMenus. The
    // static_assert near the end of the file checks the offsets; keep both structures in step when
    // either changes.
    return is_form_record(form) ? reinterpret_cast<PiFormMenus *>(&static_cast<PiForm *>(form)->menu_installs) : nullptr;
}

// Issues an operation when its pending bit is set, and clears the bit.
void flush_bit(PiForm *form, std::uint32_t bit, int operation)
{
    if (!form || !(form->pending & bit))
        return;
    // Cleared before the call, so that a request raised while the operation runs sets the bit
    // again and survives until the next flush.
    form->pending &= ~bit;
    pi_driver_call(operation, 0, form);
}

} // namespace

// ---- Layout state -----------------------------------------------------------------------

int pi_screen_is_laid_out(SmScreen *screen)
{
    return screen && screen->other_bytes[kLayoutStateByte] == kLaidOut ? 1 : 0;
}
void pi_screen_mark_laid_out(SmScreen *screen)
{
    if (screen)
        screen->other_bytes[kLayoutStateByte] = kLaidOut;
}
void pi_screen_mark_adjusted(SmScreen *screen)
{
    if (screen)
        screen->other_bytes[kLayoutStateByte] = kAdjusted;
}

// ---- Requests ---------------------------------------------------------------------------

int pi_screen_opened(SmScreen *screen)
{
    // The pass works on forms from the first screen presented on.
    pi_formwin_steps_install();
    PiForm *form = pi_screen_form(screen);
    if (!form)
        form = pi_form_new(screen);
    if (!form)
        return -1;
    // A form kept by pi_screen_closed still has its window, so a show request is enough. The bit
    // itself is cleared only when pi_form_show runs in the pass.
    if (form->state & PI_FORM_KEPT_HIDDEN)
        return pi_form_request_show(form);
    // Where the window goes is not known yet: the default placement applies.
    const PiViewportRequest unknown{screen, 255, 255, 255, 255};
    pi_form_queue_placement(&unknown);
    caret_note(PI_CTL_SCREEN_OPENED);
    // The show is queued only if the open request was accepted; otherwise the error of the open
    // request is returned.
    int result = pi_reg_add(form, PI_REG_OPEN);
    if (result == 0)
        result = pi_form_request_show(form);
    return result;
}

// Closing takes one of two ways. With keep set, a created window the driver agrees to keep is only
// hidden, and the form stays attached to its screen. Otherwise the form is queued for destruction
// and detached, also when its window was never created. Returns -2 for a screen without a form.
int pi_screen_closed(SmScreen *screen, int keep)
{
    PiForm *form = pi_screen_form(screen);
    if (!form)
        return -2;
    if (form->state & PI_FORM_CREATED) {
        // The operation answers whether keeping is refused, so 0 means that the window may be
        // kept.
        if (keep && pi_driver_call(PI_OP_FORM_KEEP_REFUSED, 0, form) == 0) {
            pi_scroll_drop(screen); // a hidden window is not scrolled
            form->state |= PI_FORM_KEPT_HIDDEN;
            return pi_form_request_hide(form);
        }
        // The field, label and graph records go now, while form->screen is still set; the window
        // itself is only parked until the destroy step runs.
        drop_objects(form);
        pi_driver_call(PI_OP_FORM_PARK, 0, form);
    }
    const int result = pi_reg_add(form, PI_REG_DESTROY);
    pi_form_unhook(screen);
    // From here on the queue entry carries the form to its destruction. The cleared screen and the
    // detached bit make later attribute, resize and scroll calls on this form return early instead
    // of reaching a closed screen.
    form->screen = nullptr;
    form->state |= PI_FORM_DETACHED;
    caret_note(PI_CTL_SCREEN_CLOSED);
    return result;
}

int pi_screen_has_window(SmScreen *screen)
{
    PiForm *form = pi_screen_form(screen);
    return form && (form->state & PI_FORM_CREATED) ? 1 : 0;
}

int pi_form_request_show(PiForm *form)
{
    if (!form)
        return -2;
    // A hide still waiting is withdrawn, so that a hide followed by a show before the next pass
    // ends in a show alone. The entry is unlinked from its list first and freed after that.
    if (PiRegEntry *entry = pi_reg_find(form, PI_REG_HIDE)) {
        pi_reg_remove(entry, PI_REG_HIDE);
        pi_reg_free(entry, PI_REG_HIDE);
    }
    return pi_reg_add(form, PI_REG_SHOW);
}

int pi_form_request_hide(PiForm *form)
{
    if (!form)
        return -2;
    if (PiRegEntry *entry = pi_reg_find(form, PI_REG_SHOW)) {
        pi_reg_remove(entry, PI_REG_SHOW);
        pi_reg_free(entry, PI_REG_SHOW);
    }
    // A form marked keep-visible takes no hide: success is returned with nothing queued.
    if (form->state & PI_FORM_KEEP_VISIBLE)
        return 0;
    return pi_reg_add(form, PI_REG_HIDE);
}

int pi_form_set_keep_visible(PiForm *form, int on)
{
    if (!form)
        return -1;
    if (on)
        form->state |= PI_FORM_KEEP_VISIBLE;
    else
        form->state &= ~PI_FORM_KEEP_VISIBLE;
    return 0;
}

int pi_form_keeps_visible(PiForm *form) { return form && (form->state & PI_FORM_KEEP_VISIBLE) ? 1 : 0; }

int pi_form_colors_changed(PiForm *form)
{
    if (!form)
        return -2;
    // Without a colour record there is nothing to refresh. With one, the form is marked only if
    // the refresh reports a real change, which spares the driver needless recolouring.
    if (!form->colours)
        return 0;
    int changed = 0;
    pi_form_colors_refresh(form, &changed);
    return changed ? pi_form_mark_pending(form, PI_FORM_PENDING_COLOURS) : 0;
}

int pi_form_title_changed(PiForm *form)
{
    return form ? pi_form_mark_pending(form, PI_FORM_PENDING_TITLE) : -2;
}

int pi_form_style_changed(PiForm *form)
{
    if (!form)
        return -2;
    // In the editor a style change leads to a new layout instead of a style operation, and 0 is
    // returned whatever the relayout request answered.
    if (in_editor(form)) {
        pi_screen_relayout(form->screen);
        return 0;
    }
    return pi_form_mark_pending(form, PI_FORM_PENDING_STYLE);
}

int pi_form_3d_changed(PiForm *form) { return form ? pi_form_mark_pending(form, PI_FORM_PENDING_3D) : -2; }

int pi_screen_relayout(SmScreen *screen)
{
    PiForm *form = pi_screen_form(screen);
    return form ? pi_form_mark_pending(form, PI_FORM_PENDING_RELAYOUT) : -2;
}

// Sends a control request to its handler. The request decides what data points to: a screen for
// the screen and form requests, a widget, label or area for the object requests, or a PiKindObject
// that names kind and object. PI_FORM_NOT_MINE tells the caller that the request was not handled
// here.
int pi_form_request(int request, long argument, void *data)
{
    switch (request) {
    case PI_CTL_SCREEN_OPENED: return pi_screen_opened(static_cast<SmScreen *>(data));
    case PI_CTL_SCREEN_CLOSED: return pi_screen_closed(static_cast<SmScreen *>(data), argument != 0);
    case PI_CTL_SCREEN_HAS_WINDOW:
    case PI_CTL_SCREEN_HAS_WINDOW_2: return pi_screen_has_window(static_cast<SmScreen *>(data));
    case PI_CTL_FORM_COLORS: return pi_form_colors_changed(form_of(data));
    case PI_CTL_FORM_HIDE:
        // Only a driver that hides hidden windows hides a form on request.
        if (!(pi_globals()->options->flags & PI_OPT_HIDE_HIDDEN))
            return 0;
        return pi_form_request_hide(form_of(data));
    case PI_CTL_FORM_SHOW: return pi_form_request_show(form_of(data));
    case PI_CTL_FORM_PROPS_CHANGED: return pi_form_title_changed(form_of(data));
    case PI_CTL_FORM_CHANGED_4: return pi_form_style_changed(form_of(data));
    case PI_CTL_FORM_CHANGED_400: return pi_form_3d_changed(form_of(data));
    case PI_CTL_FORM_KEEP_VISIBLE: return pi_form_set_keep_visible(form_of(data), argument != 0);
    case PI_CTL_ARRAY_FORM_CHANGED: {
        auto *widget = static_cast<SmWidget *>(data);
        // Object requests relayout the form of the owning screen. A null object is passed on as a
        // null screen.
        return pi_screen_relayout(widget ? widget->head.owner : nullptr);
    }
    case PI_CTL_LABEL_FORM_CHANGED: {
        auto *label = static_cast<SmLabel *>(data);
        return pi_screen_relayout(label ? label->head.owner : nullptr);
    }
    case PI_CTL_GRAPH_FORM_CHANGED:
    case PI_CTL_GRAPH_FORM_CHANGED_2: {
        auto *area = static_cast<SmArea *>(data);
        return pi_screen_relayout(area ? area->head.owner : nullptr);
    }
    case PI_CTL_PROP_CHANGED:
        pi_prop_changed(static_cast<int>(argument), SM_OBJ_SCREEN, data);
        return 0;
    case PI_CTL_PROP_CHANGED_KIND: {
        auto *which = static_cast<PiKindObject *>(data);
        if (which)
            pi_prop_changed(static_cast<int>(argument), static_cast<std::int16_t>(which->kind), which->object);
        return 0;
    }
    case PI_CTL_LABEL_SHOW:
    case PI_CTL_LABEL_DROP:
    case PI_CTL_LABEL_CHANGED:
    case PI_CTL_LABEL_CHANGED_2:
    case PI_CTL_LABEL_CHANGED_4: return pi_label_request(request, argument, static_cast<SmLabel *>(data));
    default: return PI_FORM_NOT_MINE;
    }
}

// ---- Synchronisation steps --------------------------------------------------------------

void pi_form_hide(PiForm *form)
{
    if (form)
        pi_driver_call(PI_OP_FORM_HIDE, 0, form);
}

void pi_form_show(PiForm *form)
{
    if (!form)
        return;
    pi_driver_call(PI_OP_FORM_SHOW, 0, form);
    // Cleared only once the show was issued. A screen reopened before that still counts as kept
    // and gets another show request, not a second window.
    form->state &= ~PI_FORM_KEPT_HIDDEN;
}

void pi_form_apply_attrs(PiForm *form)
{
    if (!form)
        return;
    PiAttrRecord *attrs = form->attrs;
    // The old menu text is freed before the record is tested, so a form without attributes ends up
    // without a popup menu instead of keeping an outdated one.
    sm_ffree(form->popup_menu);
    form->popup_menu = nullptr;
    if (!attrs)
        return;
    form->popup_menu = attrs->text_12; // moved out of the record
    // Leaves the form as the only owner of the text; pi_form_apply_attrs frees it the next time it
    // runs.
    attrs->text_12 = nullptr;
    // Both bits are cleared before they are copied, so that an attribute which has been removed
    // also disappears from the state.
    form->state &= ~(PI_FORM_ATTR_FLAG_0 | PI_FORM_ATTR_FLAG_1);
    if (attrs->flags & PI_ATTR_FLAG_0)
        form->state |= PI_FORM_ATTR_FLAG_0;
    if (attrs->flags & PI_ATTR_FLAG_1)
        form->state |= PI_FORM_ATTR_FLAG_1;
    // Negative stored sizes become 0, which pi_form_open_window reads as "no stored cell size".
    form->stored_cell_width = static_cast<std::uint16_t>(std::max<int>(attrs->stored_cell_width, 0));
    form->stored_cell_height = static_cast<std::uint16_t>(std::max<int>(attrs->stored_cell_height, 0));
    form->shrink_h = attrs->horiz_shrinking;
    form->shrink_v = attrs->vert_shrinking;
}

// Converts the spacing attributes to pixels; a measure that does not convert leaves its old value.
// It needs form->attrs and the final cell size, which is why pi_form_open_window restores the live
// cell size before calling it and frees the attributes only later.
void pi_form_margins(PiForm *form)
{
    if (!form || !form->attrs)
        return;
    int pixels = 0;
    if (measure_pixels(form, form->attrs->min_horiz_space, 0, &pixels))
        form->min_horiz_space = static_cast<std::int16_t>(pixels);
    if (measure_pixels(form, form->attrs->min_vert_space, 1, &pixels))
        form->min_vert_space = static_cast<std::int16_t>(pixels);
    if (measure_pixels(form, form->attrs->region_margin_h, 0, &pixels))
        form->region_margin_h = static_cast<std::int16_t>(pixels);
    if (measure_pixels(form, form->attrs->region_margin_v, 1, &pixels))
        form->region_margin_v = static_cast<std::int16_t>(pixels);
}

// Settles the cell size in pixels. The driver's character size is the default and a grid measure
// replaces it on its own axis: characters of 8 by 16 with a grid width of 10 pixels and no grid
// height give cells of 10 by 16 and set PI_FORM_CELL_NOT_FONT. The code names the changed
// attribute, 0 meaning a full refresh; ask allows the question to the user on report screens.
int pi_form_set_cell_size(PiForm *form, int code, int ask)
{
    if (!form || !form->screen)
        return -2;
    SmScreen *screen = form->screen;
    const bool report = report_screen(screen);
    PiPairRecord pair{form, 0, 0};
    if (int refused = pi_driver_call(PI_OP_FORM_CHAR_SIZE, 0, &pair)) {
        // The previous cell size stays, but never 0: conversions divide by it.
        form->cell_width = at_least_one(form->cell_width);
        form->cell_height = at_least_one(form->cell_height);
        return refused;
    }
    const int char_width = pair.x, char_height = pair.y;
    int cell_width = char_width, cell_height = char_height;
    int grid_width = 0, grid_height = 0;
    if (form->attrs) {
        // Grid measures in cells convert with the character size just read.
        form->cell_width = at_least_one(char_width);
        form->cell_height = at_least_one(char_height);
        if (!measure_pixels(form, form->attrs->grid_width, 0, &grid_width))
            grid_width = 0;
        if (!measure_pixels(form, form->attrs->grid_height, 1, &grid_height))
            grid_height = 0;
    }
    // The grid wins unless a report's font has changed. Then a grid that matched the old font
    // follows the new one silently, while a grid that differed from it is put to the user, unless
    // it already equals the new character size. Yes follows the font; any other answer keeps the
    // grid.
    bool use_grid = true;
    if (report && ask) {
        const bool differed = (form->state & PI_FORM_CELL_NOT_FONT) != 0;
        if (!differed)
            use_grid = false;
        else if (grid_width != char_width || grid_height != char_height)
            use_grid = sm_message_box(kRescaleQuestion, nullptr, kRescaleStyle, nullptr) != SM_IDYES;
    }
    if (use_grid) {
        if (grid_width)
            cell_width = grid_width;
        if (grid_height)
            cell_height = grid_height;
    }
    // Attributes 9 and 10 are written back only for report screens, before the page size
    // operation; 44 and 45 are written for other screens too.
    if (report) {
        write_attr(screen, 9, "%dp", cell_width);
        write_attr(screen, 10, "%dp", cell_height);
        sm_rw_ctrl(RW_OP_PAGE_SIZE, 0, screen, 0);
    }
    // Remembers for the next font change whether the grid was independent of the font. It has to
    // be updated after the question above, which reads the previous answer.
    if (cell_width != char_width || cell_height != char_height)
        form->state |= PI_FORM_CELL_NOT_FONT;
    else
        form->state &= ~PI_FORM_CELL_NOT_FONT;
    form->cell_width = at_least_one(cell_width);
    form->cell_height = at_least_one(cell_height);
    write_attr(screen, 44, "%d", form->cell_width);
    write_attr(screen, 45, "%d", form->cell_height);
    // Code 13 renews the requested height, 14 the width and 0 both. Other codes, such as the -1
    // used on opening, fill a side only while it is still 0 and the size comes from the
    // attributes. With code 13 and a height of 200 pixels, requested_height becomes 200 and
    // requested_width stays as it was. Measures that fail or give 0 or less are ignored.
    if (pi_screen_is_laid_out(screen) && form->attrs) {
        const bool from_attrs = (form->state & PI_FORM_SIZE_FROM_ATTRS) != 0;
        int pixels = 0;
        if ((code == 13 || code == 0 || (form->requested_height == 0 && from_attrs)) &&
            measure_pixels(form, form->attrs->height, 1, &pixels) && pixels > 0)
            form->requested_height = static_cast<std::uint16_t>(pixels);
        if ((code == 14 || code == 0 || (form->requested_width == 0 && from_attrs)) &&
            measure_pixels(form, form->attrs->width, 0, &pixels) && pixels > 0)
            form->requested_width = static_cast<std::uint16_t>(pixels);
    }
    return 0;
}

// Builds the window and returns the driver's answer to the creation, or -2 without a form or
// screen. When creation is refused, the objects are not built and PI_FORM_CREATED stays clear, so
// that closing later frees the record without a destroy operation.
int pi_form_open_window(PiForm *form)
{
    if (!form || !form->screen)
        return -2;
    SmScreen *screen = form->screen;
    screen_walk_objects(screen, pi_obj_font_refresh_cb, nullptr);
    if (decode_attrs(form))
        pi_form_apply_attrs(form);

    // A window stacked on a dialog, or on any form when stacked windows open as dialogs, is
    // shown as a dialog itself, unless it lives in a splitter cell.
    if (!pi_form_is_dialog(form)) {
        SmScreen *below = pi_screen_next(screen);
        PiForm *below_form = pi_screen_form(below);
        const bool stacked_dialogs = (pi_globals()->options->flags & PI_OPT_STACKED_DIALOGS) != 0;
        // A dialog below is enough by itself. Below an ordinary form, the stacked-dialogs option
        // must be on, the form must not be marked PI_FORM_NOT_DIALOG and the two screens must not
        // be stacked together. The splitter cell exception holds for both cases.
        if (below_form &&
            (pi_form_is_dialog(below_form) || (stacked_dialogs && !(form->state & PI_FORM_NOT_DIALOG) &&
                                               !pi_screens_stacked_together(screen, below))) &&
            !ext_find(screen->head.ext, kSplitterCellExtension))
            pi_screen_set_dialog(screen, 1);
    }
    // Asked again rather than reusing the test above, because the block before may just have
    // turned the screen into a dialog.
    if (pi_form_is_dialog(form))
        pi_screen_set_stacked(screen, 1);

    const int created = pi_driver_call(PI_OP_FORM_CREATE, 0, form);
    pi_form_set_cell_size(form, -1, 0);
    if (pi_screen_is_laid_out(screen) && form->attrs) {
        // The recorded form size is in pixels of the stored cell.
        const std::uint16_t cell_width = form->cell_width, cell_height = form->cell_height;
        // The stored cell size stands in for the live one during the two conversions. With a
        // stored width of 8 and a live width of 10, a form 80 cells wide is recorded as 640
        // pixels, not 800.
        if (form->stored_cell_width)
            form->cell_width = form->stored_cell_width;
        if (form->stored_cell_height)
            form->cell_height = form->stored_cell_height;
        int pixels = 0;
        if (measure_pixels(form, form->attrs->height, 1, &pixels))
            form->form_height = static_cast<std::uint16_t>(pixels);
        if (measure_pixels(form, form->attrs->width, 0, &pixels))
            form->form_width = static_cast<std::uint16_t>(pixels);
        // The live cell size must be back before the margins are converted and the objects are
        // placed.
        form->cell_width = cell_width;
        form->cell_height = cell_height;
    }
    pi_form_margins(form);
    if (created == 0) {
        // Opens a batch around the creation of the objects and the first layout; the same
        // operation with 0 ends it. Steps added in between must not return early, or the batch
        // would stay open.
        pi_driver_call(PI_OP_FORM_BATCH, 1, form);
        pi_form_graphs_new(form);
        pi_form_graphs_show(form);
        pi_form_create_labels(form);
        pi_form_show_arrays(form);
        if (SmSplitterHook hook = sm_splitter_get_hook())
            hook(kSplitterOpened, 0, form);
        form->pending |= PI_FORM_PENDING_RELAYOUT;
        pi_form_flush_layout(form);
        pi_driver_call(PI_OP_FORM_BATCH, 0, form);
        pi_driver_call(PI_OP_FORM_RESTACK, 0, screen);
        // Set only after the objects exist and the layout has run; until then pi_screen_has_window
        // answers 0.
        form->state |= PI_FORM_CREATED;
        pi_status_flush(form);
        pi_form_menus_open(form);
    }
    // The attributes were needed for the cell size, form size and margins above. The popup menu
    // text was moved to the form earlier and does not go with them.
    pi_attr_free(form->attrs);
    form->attrs = nullptr;
    form->pending &= ~PI_FORM_PENDING_WALLPAPER;
    return created;
}

void pi_form_close_window(PiForm *form)
{
    if (!form)
        return;
    // Only a created window needs the driver; the record is freed either way, so the caller's
    // pointer is dead after this call.
    if (form->state & PI_FORM_CREATED)
        pi_driver_call(PI_OP_FORM_DESTROY, 0, form);
    pi_form_free(form);
}

// ---- Form update ------------------------------------------------------------------------

int pi_form_refresh_all(PiForm *form)
{
    if (!form || !form->screen || !(form->pending & (PI_FORM_PENDING_FONT | PI_FORM_PENDING_GRID)))
        return 0;
    // The pending bits are left set on this path, so the refresh is tried again at a later update,
    // once the change list has been emptied.
    if (form->change_list)
        return pi_reg_add(form, PI_REG_UPDATE); // the element changes go first
    SmScreen *screen = form->screen;
    PiControlHook hook = pi_get_control_hook();
    // Fields are numbered from 1 but stored from index 0. Only the first element of a widget
    // triggers the call, so an array of three elements is unregistered once, not three times.
    for (int field = 1; hook && field <= screen->element_count; field++) {
        SmElement *element = screen->elements[field - 1];
        if (element && element->widget && element == element->widget->first)
            hook(PI_CTL_ARRAY_UNREGISTER, 1, element->widget);
    }
    for (SmLabel *label = screen->labels; hook && label; label = label->next)
        if (pi_label_of(label))
            hook(PI_CTL_LABEL_DROP, 1, label);
    for (SmArea *area = screen->areas; hook && area; area = area->next)
        if (pi_graph_of(area))
            hook(PI_CTL_GRAPH_DROP, 1, area);
    pi_driver_call(PI_OP_FORM_FONT, 0, form);
    if (!form->attrs)
        decode_attrs(form);
    // Only a font change may lead to the rescale question; a change of the grid alone is taken as
    // it is.
    pi_form_set_cell_size(form, 0, (form->pending & PI_FORM_PENDING_FONT) ? 1 : 0);
    form->pending |= PI_FORM_PENDING_RELAYOUT;
    // With this bit clear, later cell size updates no longer fill an empty requested size from the
    // attributes, unless the code names that side.
    form->state &= ~PI_FORM_SIZE_FROM_ATTRS;
    form->pending &= ~(PI_FORM_PENDING_FONT | PI_FORM_PENDING_GRID);
    return pi_driver_call(PI_OP_FORM_COLORS_DONE, 0, screen);
}

void pi_form_flush_colors(PiForm *form)
{
    if (!form || !(form->pending & PI_FORM_PENDING_COLOURS))
        return;
    // Not done through flush_bit, because a second operation, on the screen instead of the form,
    // has to follow the recolouring.
    form->pending &= ~PI_FORM_PENDING_COLOURS;
    pi_driver_call(PI_OP_FORM_COLORS, 0, form);
    pi_driver_call(PI_OP_FORM_COLORS_DONE, 0, form->screen);
}

void pi_form_flush_style(PiForm *form) { flush_bit(form, PI_FORM_PENDING_STYLE, PI_OP_FORM_STYLE); }
void pi_form_flush_wallpaper(PiForm *form) { flush_bit(form, PI_FORM_PENDING_WALLPAPER, PI_OP_FORM_PIXMAP); }
void pi_form_flush_3d(PiForm *form) { flush_bit(form, PI_FORM_PENDING_3D, PI_OP_FORM_3D); }
void pi_form_flush_title(PiForm *form) { flush_bit(form, PI_FORM_PENDING_TITLE, PI_OP_FORM_TITLE); }
void pi_form_flush_cursor(PiForm *form) { flush_bit(form, PI_FORM_PENDING_CURSOR, PI_OP_FORM_CURSOR); }
void pi_form_flush_icon(PiForm *form) { flush_bit(form, PI_FORM_PENDING_ICON, PI_OP_FORM_ICON); }

void pi_form_flush_layout(PiForm *form)
{
    if (!form || !(form->pending & PI_FORM_PENDING_RELAYOUT))
        return;
    // Layout goes to the control hook, not to the driver. The bit is cleared even when no hook is
    // set, so such a request is dropped rather than kept.
    form->pending &= ~PI_FORM_PENDING_RELAYOUT;
    if (PiControlHook hook = pi_get_control_hook())
        hook(PI_CTL_FORM_LAYOUT, 0, form);
}

// ---- Attribute changes ------------------------------------------------------------------

void pi_form_attr_changed(PiForm *form, int code)
{
    if (!form || !form->screen || (form->state & PI_FORM_DETACHED))
        return;
    if (decode_attrs(form))
        pi_form_apply_attrs(form);
    // The cell size is settled at once, from the freshly decoded attributes, while the window work
    // waits for the queued update.
    pi_form_set_cell_size(form, code, 0);
    pi_reg_add(form, PI_REG_UPDATE);
    const bool editing = in_editor(form);
    std::uint32_t bits = 0;
    // Maps the attribute code to the work left for the pass. In the editor, the cursor and style
    // codes and icon code 3 set no bit, whereas code 66 sets the icon bit there too. Codes 9 and
    // 10 also lead through the grid refresh, which rebuilds the objects. A code not listed still
    // queues an update but adds no bit.
    switch (code) {
    case 3: bits = editing ? 0u : std::uint32_t{PI_FORM_PENDING_ICON}; break;
    case 66: bits = PI_FORM_PENDING_ICON; break;
    case 4: bits = PI_FORM_PENDING_FONT | PI_FORM_PENDING_RELAYOUT; break;
    case 13: case 14: case 48: case 49: case 50: case 51: case 52: case 53: case 145: case 146:
        bits = PI_FORM_PENDING_RELAYOUT;
        break;
    case 7: bits = editing ? 0u : std::uint32_t{PI_FORM_PENDING_CURSOR}; break;
    case 9: case 10: bits = PI_FORM_PENDING_GRID | PI_FORM_PENDING_RELAYOUT; break;
    case 59: case 156: bits = PI_FORM_PENDING_WALLPAPER; break;
    case 130: case 133: case 134: case 136: case 137: case 140: case 141: case 147:
        bits = editing ? 0u : std::uint32_t{PI_FORM_PENDING_STYLE};
        break;
    default: break;
    }
    form->pending |= bits;
}

// ---- Activation -------------------------------------------------------------------------

std::int32_t pi_activation_recorded() { return activation.window_id; }
int pi_activation_pending() { return (activation.flags & kActivationPending) ? 1 : 0; }

void pi_activation_mark(PiForm *form)
{
    // Asks the next pass to look at activation again. A null form, or a form whose window is not
    // the recorded one, also clears the record; if it is the recorded window, the record stays.
    activation.flags |= kActivationPending;
    if (!form) {
        activation.window_id = 0;
        return;
    }
    if (!form->screen)
        return;
    if (pi_screen_window_id(form->screen) != activation.window_id)
        activation.window_id = 0;
}

void pi_form_activate_top()
{
    // Finds the uppermost screen that can be active, passing over hidden ones and those with the
    // 10000000 flag; it may end with none.
    SmScreen *screen = pi_current_screen();
    while (screen && (pi_screen_flag_10000000(screen) || pi_screen_is_hidden(screen)))
        screen = pi_screen_next(screen);
    const bool pending = (activation.flags & kActivationPending) != 0;
    const int modal_depth = pi_globals()->caret->modal_box_depth;
    // A changed window is activated through its form. A screen without a form gets the null
    // activation only when one is pending while a modal box is open.
    if (screen && pi_screen_window_id(screen) != activation.window_id) {
        caret_note(0);
        if (PiForm *form = pi_screen_form(screen))
            pi_driver_call(PI_OP_FORM_ACTIVATE, 0, form);
        else if (modal_depth > 0 && pending)
            pi_driver_call(PI_OP_FORM_ACTIVATE, 0, nullptr);
    } else {
        if (pending && (!screen || modal_depth > 0))
            pi_driver_call(PI_OP_FORM_ACTIVATE, 0, nullptr);
        activation.window_id = 0;
    }
    // The request is used up whichever branch ran, so a pending mark affects one pass only.
    activation.flags &= ~kActivationPending;
    // The caret code records the current window at the end of the pass; without it the pass
    // records it here, so that a window is not activated again at every wait for input.
    if (!pi_form_caret_note)
        activation.window_id = pi_screen_window_id(pi_current_screen());
}

// ---- Window procedures ------------------------------------------------------------------

void pi_form_user_resized(PiForm *form)
{
    if (!form || !form->screen || (form->state & PI_FORM_DETACHED))
        return;
    SmScreen *screen = form->screen;
    PiPairRecord client{form, 0, 0};
    PiPairRecord stored{form, 0, 0};
    // Both sizes are fetched before anything is changed, because the scaling below needs the old
    // and the new size together. If the client size is refused, the requested size and the objects
    // stay as they are.
    const bool client_known = pi_driver_call(PI_OP_FORM_CLIENT_SIZE, 0, &client) == 0;
    const bool stored_known = pi_driver_call(PI_OP_FORM_STORED_SIZE, 0, &stored) == 0;
    if (client_known) {
        form->requested_width = static_cast<std::uint16_t>(std::max<int>(client.x, 0));
        form->requested_height = static_cast<std::uint16_t>(std::max<int>(client.y, 0));
    }
    if (client_known)
        pi_form_stretch(form, form->window_height, form->window_width, client.y, client.x);
    pi_form_mark_pending(form, PI_FORM_PENDING_RELAYOUT);
    // Marks the form while the screen is resized and its origin brought in line; it is cleared
    // again before the placement is queued.
    form->state |= PI_FORM_APPLYING;
    // A refused or empty stored size gives nothing to scale by: the screen keeps its size.
    if (client_known && stored_known && stored.x > 0 && stored.y > 0) {
        // Rounded, not cut: a window made larger and then as small again (maximised, restored)
        // gives the screen back the lines and columns it had, so that its last row is not lost
        // under a scroll bar.
        const int columns = std::clamp((2 * screen->cols * client.x + stored.x) / (2 * stored.x), 1, 254);
        // With 24 rows, a stored height of 384 and a client height of 376, the sum is (18048 +
        // 384) / 768 = 24, where cutting would give 23. The limits keep at least one line, however
        // small the window gets.
        const int lines = std::clamp((2 * screen->rows * client.y + stored.y) / (2 * stored.y), 1, 254);
        pi_screen_call_current(screen, lines, columns);
    }
    pi_form_sync_origin(form);
    pi_scroll_arm();
    form->state &= ~PI_FORM_APPLYING;
    form->pending |= PI_FORM_PENDING_PLACEMENT;
    pi_reg_add(form, PI_REG_PLACE);
}

namespace {

void scrolled(PiForm *form, int offset, int extent, bool vertical)
{
    if (!form || !form->screen || (form->state & PI_FORM_DETACHED))
        return;
    SmScreen *screen = form->screen;
    // Cells are never 0 wide; the guard keeps a damaged record from trapping here.
    const int cell = std::max<int>(vertical ? form->cell_height : form->cell_width, 1);
    // Turns the pixel range into whole cells. With cells 16 high, an offset of 40 and an extent of
    // 160, the first line is 40 / 16 = 2 and the last is 200 / 16 = 12. Negative pixel values
    // count as 0.
    const int first = std::max(offset, 0) / cell;
    const int last = std::max(offset + extent, 0) / cell;
    auto clamp_byte = [](int value) { return static_cast<unsigned char>(std::clamp(value, 0, 255)); };
    if (vertical) {
        const int old_first = screen->view_first_row;
        pi_screen_set_line_offsets(screen, clamp_byte(first), clamp_byte(last));
        pi_screen_move_origin(screen, 0, old_first - first);
    } else {
        const int old_first = screen->view_first_col;
        pi_screen_set_column_offsets(screen, clamp_byte(first), clamp_byte(last));
        pi_screen_move_origin(screen, old_first - first, 0);
    }
}

} // namespace

void pi_form_hscrolled(PiForm *form, int, int offset, int extent) { scrolled(form, offset, extent, false); }
void pi_form_vscrolled(PiForm *form, int, int offset, int extent) { scrolled(form, offset, extent, true); }

void pi_form_sync_origin(PiForm *form)
{
    if (!form || !form->screen || (form->state & PI_FORM_DETACHED))
        return;
    SmScreen *screen = form->screen;
    PiShortPair origin{0, 0};
    pi_driver_call(PI_OP_DISPLAY_ORIGIN, 0, &origin);
    PiPairRecord position{form, 0, 0};
    pi_driver_call(PI_OP_FORM_POSITION, 1, &position);
    // A window that starts left of or above the display origin counts as starting at it, so the
    // differences below are never negative.
    const int x = std::max<int>(position.x, origin.x), y = std::max<int>(position.y, origin.y);
    if (!pi_screen_display_bit7_clear(screen) && pi_driver_call(PI_OP_FORM_ORIGIN_KNOWN, 0, form) == 0)
        return;
    const int cell_width = std::max<int>(form->cell_width, 1), cell_height = std::max<int>(form->cell_height, 1);
    // Gives the cell where the screen's own first column and row would lie. With x 210, a display
    // origin of 10, cells 8 wide and 5 columns scrolled off, the column is 200 / 8 - 5 = 20;
    // scrolling can make it negative.
    pi_screen_set_origin(screen, (x - origin.x) / cell_width - screen->view_first_col,
                         (y - origin.y) / cell_height - screen->view_first_row);
}

void pi_form_requery_inputs(PiForm *form)
{
    if (!form || !form->screen)
        return;
    SmScreen *screen = form->screen;
    PiControlHook hook = pi_get_control_hook();
    for (int field = 1; hook && field <= screen->element_count; field++) {
        SmElement *element = screen->elements[field - 1];
        if (!element || !element->widget || element != element->widget->first)
            continue;
        // Only the listed input widgets are unregistered; other widgets, labels and graphs keep
        // their records, unlike in pi_form_refresh_all.
        switch (element->widget->type) {
        case WT_SINGLE_LINE_TEXT: case WT_MULTILINE_TEXT: case WT_RADIO_BUTTON: case WT_CHECK_BOX:
        case WT_OPTION_MENU: case WT_LIST_BOX: case WT_COMBO_BOX:
            hook(PI_CTL_ARRAY_UNREGISTER, 1, element->widget);
            break;
        default: break;
        }
    }
    form->pending |= PI_FORM_PENDING_RELAYOUT;
    form->state &= ~PI_FORM_SIZE_FROM_ATTRS;
}

void pi_form_recolor_screen(PiForm *form)
{
    if (form && form->screen)
        sm_screen_recolor(form->screen);
}

// ---- Set-up -----------------------------------------------------------------------------

void pi_formwin_steps_install()
{
    // Runs at every screen opening; writing the same functions again changes nothing. A step added
    // here also needs a matching drop in pi_formwin_reset.
    PiSyncSteps &steps = pi_sync_steps();
    steps.form_state = state_of;
    steps.hide = step_hide;
    steps.open = step_open;
    steps.destroy = step_destroy;
    steps.show = step_show;
    steps.close = step_close;
    steps.update[PI_UPD_WINDOW] = step_window;
    steps.update[PI_UPD_LABELS] = step_labels;
    steps.update[PI_UPD_CREATE_LABELS] = step_create_labels;
    steps.relayout = step_relayout;
    steps.free_attributes = free_attrs;
    steps.activate_top = pi_form_activate_top;
    pi_form_menus_slot = menus_of;
}

void pi_formwin_reset()
{
    activation = Activation{};
    // The steps go with the layer's state; the next screen presented fills them again.
    PiSyncSteps &steps = pi_sync_steps();
    // Clears a slot only if it still holds this module's function, so a step that was put there by
    // other code survives the reset.
    auto drop = [](auto &slot, auto mine) {
        if (slot == mine)
            slot = nullptr;
    };
    drop(steps.form_state, state_of);
    drop(steps.hide, step_hide);
    drop(steps.open, step_open);
    drop(steps.destroy, step_destroy);
    drop(steps.show, step_show);
    drop(steps.close, step_close);
    drop(steps.update[PI_UPD_WINDOW], step_window);
    drop(steps.update[PI_UPD_LABELS], step_labels);
    drop(steps.update[PI_UPD_CREATE_LABELS], step_create_labels);
    drop(steps.relayout, step_relayout);
    drop(steps.free_attributes, free_attrs);
    drop(steps.activate_top, pi_form_activate_top);
    drop(pi_form_menus_slot, menus_of);
    // Forms of closed screens that wait for the next pass go with the layer's state: nothing
    // else holds them any more.
    pi_reg_merge_deferred();
    while (PiRegEntry *entry = pi_reg_first(PI_REG_DESTROY)) {
        // Read before the entry is freed. Only detached forms are freed below; a form still
        // attached to a screen merely loses its queue entry.
        void *object = entry->object;
        pi_reg_remove(entry, PI_REG_DESTROY);
        pi_reg_free(entry, PI_REG_DESTROY);
        if (is_form_record(object) && (static_cast<PiForm *>(object)->state & PI_FORM_DETACHED))
            pi_form_free(static_cast<PiForm *>(object));
    }
}

static_assert(offsetof(PiForm, menu_bar) - offsetof(PiForm, menu_installs) == offsetof(PiFormMenus, holder.shown) &&
                  offsetof(PiForm, menu_flags) - offsetof(PiForm, menu_installs) == offsetof(PiFormMenus, holder.flags) &&
                  offsetof(PiForm, screen_menu) - offsetof(PiForm, menu_installs) == offsetof(PiFormMenus, screen_menu) &&
                  offsetof(PiForm, override_menus) - offsetof(PiForm, menu_installs) == offsetof(PiFormMenus, overrides),
              "a form's menu words are the menu module's PiFormMenus");

// Gives the pixel position of a cell's upper left corner on the current screen. A column or row
// equal to the screen's size is accepted and gives the far edge: column 80 of 80 with cells 8 wide
// is 640. Either result pointer may be null, and on -1 neither target is written.
extern "C" int sm_translatecoords(int column, int row, int *x, int *y)
{
    SmScreen *screen = pi_current_screen();
    PiForm *form = pi_screen_form(screen);
    if (!form || column < 0 || row < 0 || column > screen->cols || row > screen->rows)
        return -1;
    if (x)
        *x = column * form->cell_width;
    if (y)
        *y = row * form->cell_height;
    return 0;
}

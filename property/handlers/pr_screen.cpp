// Screen properties (kind 0): texts of the edit list, title, border and window style, viewport
// and size, colours, menus, default and cancel buttons and the screen's member objects.
//
// Setters change the screen record first and then tell the presentation interface (when one
// runs), so the window system always redraws from the changed record.
#include "property/handlers/pr_handlers.h"

#include "screen/objects/obj_ids.h"
#include "property/core/pr_members.h"
#include "property/core/pr_shared.h"
#include "property/handlers/pr_splitter.h"
#include "screen/objects/manager_slots.h"
#include "property/core/manager_slots.h"
#include "screen/display/display_marks.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
#include "vnt/pi_driver.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_menu.h"
#include "vnt/sm_splitter.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The style byte packs three values: 0x80 for the border, 0x10 for the system menu and the low
// four bits for the border style. A style of 0x93 is a bordered screen with system menu and border
// style 3.
constexpr unsigned char kBorderBit = 0x80;
constexpr unsigned char kSystemMenuBit = 0x10;
constexpr unsigned kHiddenAttr = 0x8;
// The keys from here to kThreeDKey select entries of the screen's edit list. They share one number
// space with the keys in edit_rows, so a new key must not collide with either set.
constexpr int kTitleKey = 36;
constexpr int kStatusKey = 6;
constexpr int kResizeKey = 8;
constexpr int kMenuNameKey = 25;
constexpr int kMenuScriptKey = 18;
constexpr int kEntryKey = 37;
constexpr int kExitKey = 7;
constexpr int kThreeDKey = 91;
// These two are record kinds looked up with ext_find on the screen's chain, not edit keys, so 30
// here does not clash with the memo text stored under key 30.
constexpr int kExtComponent = 28;
constexpr int kExtFrameset = 30;
constexpr int kMaxSize = 254;

// The cast is unchecked. It holds because pr_screen_rows lists these handlers under SM_OBJ_SCREEN
// only.
SmScreen *screen_of(PropRequest *request) { return static_cast<SmScreen *>(request->object); }

// The value travels back inside the request and the return value is just the status, so a getter
// can end with a call to this helper.
int answer_int(PropRequest *request, int value, int type = PR_TYPE_INT)
{
    request->type = type;
    request->ival = value;
    return 0;
}

// Does nothing when no presentation interface runs, so setters call it without a test of their own
// and still change the record.
void tell(SmScreen *screen, int request, long argument = 0)
{
    if (!pr_pi_running())
        return;
    // The attribute-change request names the object with its kind.
    PiKindObject which{SM_OBJ_SCREEN, screen};
    // The kind-and-object pair lives on this function's stack, so the receiver may use its address
    // only during the call. The other requests get the screen pointer itself.
    pr_pi_request(request, argument, request == PI_CTL_PROP_CHANGED_KIND ? static_cast<void *>(&which) : screen);
}

// Edit texts of the second row (title, status line, functions): the descriptor's param.
int get_text(PropRequest *r) { return pr_edit_text_read(r, r->desc->param, 0); }
// Stores the text and notifies nobody, which suits the entry and exit functions. Texts with a
// visible effect have setters of their own that build on the same store call.
int set_text(PropRequest *r) { return pr_edit_text_store(r, r->desc->param, 0); }

// A failed store returns before anything is told or marked, so the display is touched only when
// the title text has really been accepted.
int set_title(PropRequest *r)
{
    if (int error = pr_edit_text_store(r, kTitleKey, 0))
        return error;
    SmScreen *s = screen_of(r);
    tell(s, PI_CTL_FORM_PROPS_CHANGED);
    // Viewport positions count within the screen, so the display offset is added to reach display
    // coordinates: offset 5 and first visible row 2 mark display row 7.
    display_mark_span(s->display_row_offset + s->view_first_row,
                      s->display_col_offset + s->view_first_col, s->cols);
    return 0;
}

// The message line is cleared only after the new text has been stored.
int set_status_text(PropRequest *r)
{
    if (int error = pr_edit_text_store(r, kStatusKey, 0))
        return error;
    manager_msgline_clear();
    return 0;
}

int get_border(PropRequest *r)
{
    return answer_int(r, (screen_of(r)->style & kBorderBit) != 0, PR_TYPE_FLAG);
}

// Any nonzero value sets the bit and zero clears it, leaving the rest of the style byte alone.
// Clearing the border therefore keeps the style number in the low bits, and it shows again once
// the border is set.
int set_style_bit(PropRequest *r, unsigned char bit)
{
    SmScreen *screen = screen_of(r);
    if (r->ival)
        screen->style |= bit;
    else
        screen->style &= static_cast<unsigned char>(~bit);
    tell(screen, PI_CTL_FORM_CHANGED_4);
    screen->flags |= SCR_REDRAW_ALL;
    return 0;
}

int set_border(PropRequest *r) { return set_style_bit(r, kBorderBit); }

// Without a border the answer is 0 even if the low bits still hold a number: 0x93 answers 3, while
// 0x13 answers 0.
int get_border_style(PropRequest *r)
{
    unsigned char style = screen_of(r)->style;
    return answer_int(r, (style & kBorderBit) ? (style & 0x0f) : 0);
}

// A style can be chosen only for a screen that has a border, so a caller that wants both must set
// PR_BORDER first.
int set_border_style(PropRequest *r)
{
    SmScreen *screen = screen_of(r);
    if (!(screen->style & kBorderBit))
        return PR_E_PROP;
    // The check must come before the value is merged: anything above 15 would spill into the
    // system menu and border bits.
    if (int error = pr_range_check(r, 0, 15))
        return error;
    // The high half is kept and the low half replaced, so 0x93 with a new style of 5 becomes 0x95.
    screen->style = static_cast<unsigned char>((screen->style & 0xf0) | r->ival);
    screen->flags |= SCR_REDRAW_ALL;
    return 0;
}

int get_system_menu(PropRequest *r)
{
    return answer_int(r, (screen_of(r)->style & kSystemMenuBit) != 0, PR_TYPE_FLAG);
}

int set_system_menu(PropRequest *r) { return set_style_bit(r, kSystemMenuBit); }

// The inverted form serves flags that record an absence, such as SCR_NO_TITLE_BAR: the property
// answers 1 while the flag is clear.
int get_flag(PropRequest *r, std::uint32_t flag, bool inverted)
{
    bool set = (screen_of(r)->flags & flag) != 0;
    return answer_int(r, inverted ? !set : set, PR_TYPE_FLAG);
}

int get_dialog(PropRequest *r) { return get_flag(r, SCR_DIALOG, false); }
int set_dialog(PropRequest *r)
{
    SmScreen *screen = screen_of(r);
    // True only for a set that is not interactive. Both bits are masked and compared with
    // PR_REQ_SETTING alone, so a request carrying PR_REQ_INTERACTIVE as well skips the question to
    // the presentation interface.
    bool plain_set = (r->flags & (PR_REQ_SETTING | PR_REQ_INTERACTIVE)) == PR_REQ_SETTING;
    // A nonzero answer refuses the change before the flag is touched. Without a presentation
    // interface there is nobody to ask and the flag changes directly.
    if (plain_set && pr_pi_running() && pr_pi_request(PI_CTL_SCREEN_HAS_WINDOW_2, r->ival, screen) != 0)
        return PR_E_NO_SET;
    if (r->ival)
        screen->flags |= SCR_DIALOG;
    else
        screen->flags &= ~static_cast<std::uint32_t>(SCR_DIALOG);
    return 0;
}

int get_title_bar(PropRequest *r) { return get_flag(r, SCR_NO_TITLE_BAR, true); }
// The flag has the opposite sense of the property, so a nonzero value clears it. Both notices go
// out after the change, the form change first.
int set_title_bar(PropRequest *r)
{
    SmScreen *screen = screen_of(r);
    if (r->ival)
        screen->flags &= ~static_cast<std::uint32_t>(SCR_NO_TITLE_BAR);
    else
        screen->flags |= SCR_NO_TITLE_BAR;
    tell(screen, PI_CTL_FORM_CHANGED_4);
    tell(screen, PI_CTL_PROP_CHANGED_KIND, 139);
    return 0;
}

int get_resizeable(PropRequest *r) { return get_flag(r, SCR_NOT_RESIZEABLE, true); }
int set_resizeable(PropRequest *r)
{
    SmScreen *screen = screen_of(r);
    if (r->ival) {
        screen->flags &= ~static_cast<std::uint32_t>(SCR_NOT_RESIZEABLE);
    } else {
        // Key 8 is also the key of PR_RESIZE_FUNCTION in edit_rows, so making the screen fixed
        // empties that entry. This comes before the flag changes, so a failure leaves the screen
        // resizeable. Switching back on does not restore the text.
        if (edit_put(screen, kResizeKey, -1, 0, nullptr, 0) < 0)
            return PR_E_MALLOC;
        screen->flags |= SCR_NOT_RESIZEABLE;
    }
    tell(screen, PI_CTL_FORM_CHANGED_4);
    tell(screen, PI_CTL_PROP_CHANGED_KIND, 138);
    return 0;
}

int get_sibling(PropRequest *r) { return get_flag(r, SCR_SIBLING, false); }
// Only the flag changes; no redraw is requested and the presentation interface is not told.
int set_sibling(PropRequest *r)
{
    if (r->ival)
        screen_of(r)->flags |= SCR_SIBLING;
    else
        screen_of(r)->flags &= ~static_cast<std::uint32_t>(SCR_SIBLING);
    return 0;
}

int get_numflds(PropRequest *r) { return answer_int(r, screen_of(r)->element_count); }
int get_numgrps(PropRequest *r) { return answer_int(r, screen_of(r)->group_count); }
// With no current element there is no field number to give, so the answer is PR_E_PROP rather than
// a made-up 0.
int get_fldnum(PropRequest *r)
{
    SmElement *element = screen_of(r)->current_element;
    return element ? answer_int(r, element->field_no) : PR_E_PROP;
}

// The answer points at the screen's own name, not at a copy. It goes stale when set_name frees
// that string, so a caller that keeps the name longer must copy it.
int get_name(PropRequest *r)
{
    r->type = PR_TYPE_STR;
    r->sval = screen_of(r)->name ? screen_of(r)->name : "";
    return 0;
}

int set_name(PropRequest *r)
{
    if (!r->sval || !*r->sval)
        return PR_E_PROP_VAL;
    // The copy is made before the old name is freed. That keeps the old name when memory runs out,
    // and it also covers a value that is the very pointer get_name handed out.
    char *copy = sm_strdup(r->sval);
    if (!copy)
        return PR_E_MALLOC;
    SmScreen *screen = screen_of(r);
    sm_ffree(screen->name);
    screen->name = copy;
    return 0;
}

// One getter serves all six properties. With a display row offset of 3 and visible rows 2 to 11,
// PR_VSTLINE answers 5, PR_VNLINES 10 and PR_VOFLINE 2. The last visible row counts, hence the +
// 1.
int get_viewport(PropRequest *r)
{
    SmScreen *s = screen_of(r);
    switch (r->prop) {
    case PR_VSTLINE: return answer_int(r, s->display_row_offset + s->view_first_row);
    case PR_VSTCOLM: return answer_int(r, s->display_col_offset + s->view_first_col);
    case PR_VNLINES: return answer_int(r, s->view_last_row - s->view_first_row + 1);
    case PR_VNCOLMS: return answer_int(r, s->view_last_col - s->view_first_col + 1);
    case PR_VOFLINE: return answer_int(r, s->view_first_row);
    case PR_VOFCOLM: return answer_int(r, s->view_first_col);
    default: return PR_E_PROP;
    }
}

// The screen's control strings, one item per logical key, kept in its control-string table.
int get_control_string(PropRequest *r)
{
    // Items are logical keys and must be positive; zero and negative numbers are refused before
    // the lookup.
    if (r->item <= 0)
        return PR_E_PROP_ITEM;
    const char *text = manager_getqctrl_screen(screen_of(r), r->item);
    // The text is copied to the scratch buffer, so the answer does not point into the
    // control-string table. A missing string becomes empty, and one longer than SM_SCRATCH_SIZE -
    // 1 characters is cut.
    char *buffer = sm_scratch_buf();
    std::snprintf(buffer, SM_SCRATCH_SIZE, "%s", text ? text : "");
    r->type = PR_TYPE_STR;
    r->sval = buffer;
    return 0;
}

// An empty text drops the key's binding.
int set_control_string(PropRequest *r)
{
    if (r->item <= 0)
        return PR_E_PROP_ITEM;
    return manager_putqctrl_screen(screen_of(r), r->item, r->sval ? r->sval : "") < 0 ? PR_E_MALLOC : 0;
}

// The six viewport values as the getters read them, one replaced, applied to the addressed
// screen's window (not whichever window is current).
int set_viewport(PropRequest *r)
{
    SmScreen *s = screen_of(r);
    int values[6];
    // The order here fixes the index of each value and must match the argument order of the
    // manager_viewport_set call below.
    const int props[6] = {PR_VSTLINE, PR_VSTCOLM, PR_VNLINES, PR_VNCOLMS, PR_VOFLINE, PR_VOFCOLM};
    for (int i = 0; i < 6; i++) {
        // The getter writes its answer into the request it is given, so it works on a copy.
        // Reading through r itself would overwrite the new value before it is used.
        PropRequest probe = *r;
        probe.prop = props[i];
        get_viewport(&probe);
        // Setting PR_VNLINES to 12 puts 12 in values[2] and leaves the other five as the getter
        // read them.
        values[i] = props[i] == r->prop ? r->ival : probe.ival;
    }
    manager_viewport_set(s, values[0], values[1], values[2], values[3], values[4], values[5]);
    return 0;
}

int get_size(PropRequest *r)
{
    SmScreen *s = screen_of(r);
    return answer_int(r, r->prop == PR_HEIGHT ? s->rows : s->cols);
}

// Height and width share this setter. Only the addressed dimension is checked, and the other is
// passed on unchanged to the resize call.
int set_size(PropRequest *r)
{
    SmScreen *s = screen_of(r);
    // A minimum of 1 holds for each dimension unless manager_screen_min_size puts another value
    // there.
    int least_rows = 1, least_cols = 1;
    manager_screen_min_size(s, &least_rows, &least_cols);
    bool height = r->prop == PR_HEIGHT;
    int least = height ? least_rows : least_cols;
    if (int error = pr_range_check(r, least, kMaxSize))
        return error;
    // The resize can still refuse a value that passed the range check; that is reported as
    // PR_E_RANGE too.
    int answer = height ? manager_screen_resize(s, r->ival, s->cols) : manager_screen_resize(s, s->rows, r->ival);
    return answer < 0 ? PR_E_RANGE : 0;
}

// The text is read in both cases and only the status differs: 0 for a plain get, 1 when the read
// comes ahead of a set.
int get_menu_name(PropRequest *r)
{
    pr_edit_text_read(r, kMenuNameKey, 0);
    // The setter must run even when the name is unchanged: it installs the menu bar.
    return (r->flags & PR_REQ_SETTING) ? 1 : 0;
}

// Tries the screen's script file first, then the name without a script, and removes the menu only
// when the name is empty and no script install succeeded.
int set_menu_name(PropRequest *r)
{
    if (int error = pr_edit_text_store(r, kMenuNameKey, 0))
        return error;
    SmScreen *screen = screen_of(r);
    // The menu calls below take no screen argument, so the addressed screen is made current around
    // them and the previous one is put back before returning.
    SmScreen *previous = screen_set_current(screen);
    std::string name = r->sval ? r->sval : "";
    const char *script = edit_text_raw(obj_chain(screen), kMenuScriptKey);
    // Starting with a failure code sends a screen that has no script straight into the fallback
    // below.
    int result = MNERR_DATA;
    if (script && *script)
        result = manager_menu_install(MNS_SCREEN, MNL_ANY, script, name.c_str());
    // With the name "main" and no script, the name is installed with a null script. With an empty
    // name and no script, the menu is removed and the result is success.
    if (result != MNERR_OK) {
        if (!name.empty()) {
            result = manager_menu_install(MNS_SCREEN, MNL_ANY, nullptr, name.c_str());
        } else {
            manager_menu_remove(MNS_SCREEN); // nothing installed is no failure
            result = MNERR_OK;
        }
    }
    screen_set_current(previous);
    return result == MNERR_OK ? 0 : PR_E_PROP_VAL;
}

int set_menu_script(PropRequest *r)
{
    // Reading into a copy keeps the new name in r->sval intact. The same copy later serves as the
    // request that writes the old name back.
    PropRequest previous = *r;
    pr_edit_text_read(&previous, kMenuScriptKey, 0);
    // The old name is copied before the store replaces the entry, since it is needed afterwards
    // for both the unload and the way back.
    std::string old = previous.sval ? previous.sval : "";
    if (int error = pr_edit_text_store(r, kMenuScriptKey, 0))
        return error;
    std::string wanted = r->sval ? r->sval : "";
    SmScreen *screen = screen_of(r);
    SmScreen *was_current = screen_set_current(screen);
    // An empty name loads nothing and succeeds, so the previous script is let go as well.
    int loaded = wanted.empty() ? MNERR_OK : manager_mnscript_load(MNL_SCREEN, wanted.c_str());
    // The old script goes only after the new one has loaded, so a failed load never leaves the
    // screen without either. Storing the same name again must not unload it, as that would drop
    // the script just loaded.
    if (loaded == MNERR_OK && !old.empty() && old != wanted)
        manager_mnscript_unload(MNL_SCREEN, old.c_str());
    screen_set_current(was_current);
    if (loaded == MNERR_OK)
        return 0;
    // The script cannot be loaded: the previous name comes back.
    previous.sval = old.c_str();
    // The local string old outlives this call, so its pointer is valid here. If there was no
    // script before, an empty text is stored again.
    pr_edit_text_store(&previous, kMenuScriptKey, 0);
    return PR_E_PROP_VAL;
}

int get_hidden(PropRequest *r)
{
    return answer_int(r, (screen_of(r)->default_attr & kHiddenAttr) != 0, PR_TYPE_FLAG);
}

// The hidden state is kept twice, as a bit of the default attribute, which get_hidden reads, and
// as SCR_HIDDEN in the flags. Both must change together.
int set_hidden(PropRequest *r)
{
    SmScreen *s = screen_of(r);
    if (r->ival) {
        s->default_attr |= kHiddenAttr;
        s->flags |= SCR_HIDDEN;
        tell(s, PI_CTL_FORM_HIDE);
    } else {
        s->default_attr &= ~kHiddenAttr;
        s->flags &= ~static_cast<std::uint32_t>(SCR_HIDDEN);
        tell(s, PI_CTL_FORM_SHOW);
    }
    s->flags |= SCR_REDRAW_ALL;
    return 0;
}

// The property has three states, and a missing entry means that the application's setting applies.
int get_three_d(PropRequest *r)
{
    int length = 0;
    const unsigned char *data = edit_find_nth(obj_chain(r->object), kThreeDKey, -1, 1, &length);
    if (!data || length < 1)
        return answer_int(r, PV_APPLICATION);
    // Off is stored as 2, not 0: byte 1 answers 1, byte 2 answers 0, and an unexpected byte counts
    // as no choice of its own.
    return answer_int(r, data[0] == 1 ? 1 : data[0] == 2 ? 0 : PV_APPLICATION);
}

int set_three_d(PropRequest *r)
{
    int answer;
    // Choosing the application's setting stores no data, which brings the getter back to its
    // missing-entry case.
    if (r->ival == PV_APPLICATION) {
        answer = edit_put(r->object, kThreeDKey, -1, 0, nullptr, 0);
    } else if (r->ival == 0 || r->ival == 1) {
        unsigned char byte = r->ival ? 1 : 2;
        answer = edit_put(r->object, kThreeDKey, -1, 0, &byte, 1);
    } else {
        return PR_E_PROP_VAL;
    }
    if (answer < 0)
        return PR_E_MALLOC;
    tell(screen_of(r), PI_CTL_FORM_CHANGED_400);
    return 0;
}

int get_member(PropRequest *r)
{
    if (r->item <= 0)
        return PR_E_PROP_ITEM;
    // pr_member_nth fills in the kind together with the member, and pr_set_obj_result needs both
    // because members can be of different kinds.
    int kind = -1;
    void *member = pr_member_nth(SM_OBJ_SCREEN, r->object, r->item, &kind);
    if (!member) {
        // Scripts walking the members in id space 1 stop at the id 0.
        if ((r->flags & ~PR_REQ_SETTING) == 1)
            return pr_set_obj_result(r, kind, nullptr);
        return PR_E_PROP_ITEM;
    }
    return pr_set_obj_result(r, kind, member);
}

// Screen types exist only with a splitter module, so without its hook the property is unknown. A
// component record wins over a frameset record, and a screen with neither is a plain one.
int get_screen_type(PropRequest *r)
{
    if (!sm_splitter_get_hook())
        return PR_E_PROP;
    ExtRecord *chain = obj_chain(r->object);
    int type = ext_find(chain, kExtComponent)   ? PV_COMPONENT
               : ext_find(chain, kExtFrameset) ? PV_FRAMESET
                                               : PV_SCREEN;
    return answer_int(r, type);
}

// Field number 0 stands for no button and gives a null widget.
SmWidget *button_widget(SmScreen *screen, int field)
{
    return field > 0 ? screen_widget_of_field(screen, field) : nullptr;
}

int get_button(PropRequest *r)
{
    SmScreen *s = screen_of(r);
    int field = r->prop == PR_CANCEL_BUTTON ? s->cancel_button_field : s->default_button_field;
    return pr_set_obj_result(r, SM_OBJ_WIDGET, button_widget(s, field));
}

// The value is an object id, but the screen keeps the button's field number, so the id is resolved
// to a widget first. An id of 0 clears the button.
int set_button(PropRequest *r)
{
    SmScreen *s = screen_of(r);
    int field = 0;
    if (r->ival) {
        ObjIdNode *node =
            pr_id_lookup(static_cast<int>(r->flags & PR_ID_SPACE_MASK), r->ival);
        // The kind is tested before the cast below, because the id may belong to another kind of
        // object.
        if (!node || node->kind != SM_OBJ_WIDGET)
            return PR_E_OBJ_TYPE;
        auto *widget = static_cast<SmWidget *>(node->object);
        // Only a push button of this same screen is accepted, and it needs a first element, since
        // its field number is read next.
        if (widget->type != WT_PUSH_BUTTON || widget->head.owner != s || !widget->first)
            return PR_E_OBJ_TYPE;
        field = widget->first->field_no;
    }
    const bool cancel = r->prop == PR_CANCEL_BUTTON;
    if (!field) {
        if (cancel)
            manager_cancel_button_clear(s);
        else
            manager_default_button_clear(s);
        return 0;
    }
    const int result = cancel ? manager_cancel_button_set(s, field, 1) : manager_default_button_set(s, field, 1);
    return result < 0 ? PR_E_MALLOC : 0;
}

// The second column is the edit-list key. Handlers are null because the class row supplies one get
// and set pair for the whole table. The zero row ends it.
const PropDescriptor edit_rows[] = {
    {PR_MEMO1, 27, 0, nullptr, nullptr},       {PR_MEMO2, 28, 0, nullptr, nullptr},
    {PR_MEMO3, 29, 0, nullptr, nullptr},       {PR_MEMO4, 30, 0, nullptr, nullptr},
    {PR_MEMO5, 31, 0, nullptr, nullptr},       {PR_MEMO6, 32, 0, nullptr, nullptr},
    {PR_MEMO7, 33, 0, nullptr, nullptr},       {PR_MEMO8, 34, 0, nullptr, nullptr},
    {PR_MEMO9, 35, 0, nullptr, nullptr},       {PR_HELP_SCREEN, 9, 0, nullptr, nullptr},
    {PR_EXTERNAL_HELP_TAG, 71, 0, nullptr, nullptr}, {PR_RESIZE_FUNCTION, 8, 0, nullptr, nullptr},
    {PR_JAVA_TAG, 109, 0, nullptr, nullptr},   {PR_COMMENTS, 58, 0, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The second column means whatever the row's handler makes of it: an edit key for get_text,
// attribute bits for pr_attr_get. The bits of the single attribute rows together give 0xD7F7, the
// value in the PR_ATTRIB row. A null setter marks a property without a set handler.
const PropDescriptor screen_props[] = {
    {PR_TITLE, kTitleKey, 0, get_text, set_title},
    {PR_BG_COLOR_TYPE, 84, 0, pr_color_type_get, pr_color_type_set},
    {PR_BG_COLOR_NAME, 84, 0, pr_color_name_get, pr_color_name_set},
    {PR_BG_COLOR_NUM, 0xC700, 0, pr_attr_get, pr_attr_set},
    {PR_BORDER_FG_COLOR_TYPE, 85, 0, pr_color_type_get, pr_color_type_set},
    {PR_BORDER_FG_COLOR_NAME, 85, 0, pr_color_name_get, pr_color_name_set},
    {PR_BORDER_FG_COLOR_NUM, 0x87, 0, pr_attr_get, pr_attr_set},
    {PR_BORDER_BG_COLOR_TYPE, 86, 0, pr_color_type_get, pr_color_type_set},
    {PR_BORDER_BG_COLOR_NAME, 86, 0, pr_color_name_get, pr_color_name_set},
    {PR_BORDER_BG_COLOR_NUM, 0xC700, 0, pr_attr_get, pr_attr_set},
    {PR_UNDERLINE, 0x20, 0, pr_attr_get, pr_attr_set},
    {PR_BLINK, 0x40, 0, pr_attr_get, pr_attr_set},
    {PR_DIM, 0x1000, 0, pr_attr_get, pr_attr_set},
    {PR_REVERSE, 0x10, 0, pr_attr_get, pr_attr_set},
    {PR_ATTRIB, 0xD7F7, 0, pr_attr_get, pr_attr_set},
    {PR_BORDER, 0, 0, get_border, set_border},
    {PR_BORDER_STYLE, 0, 0, get_border_style, set_border_style},
    {PR_DIALOG, 0, 0, get_dialog, set_dialog},
    {PR_TITLE_BAR, 0, 0, get_title_bar, set_title_bar},
    {PR_RESIZEABLE, 0, 0, get_resizeable, set_resizeable},
    {PR_SIBLING, 0, 0, get_sibling, set_sibling},
    {PR_STATUS_LINE_TEXT, kStatusKey, 0, get_text, set_status_text},
    {PR_NUMFLDS, 0, 0, get_numflds, nullptr},
    {PR_NUMGRPS, 0, 0, get_numgrps, nullptr},
    {PR_FLDNUM, 0, 0, get_fldnum, nullptr},
    {PR_NAME, 0, 0, get_name, set_name},
    {PR_SYSTEM_MENU, 0, 0, get_system_menu, set_system_menu},
    {PR_VSTLINE, 0, 0, get_viewport, set_viewport},
    {PR_VSTCOLM, 0, 0, get_viewport, set_viewport},
    {PR_VNLINES, 0, 0, get_viewport, set_viewport},
    {PR_VNCOLMS, 0, 0, get_viewport, set_viewport},
    {PR_VOFLINE, 0, 0, get_viewport, set_viewport},
    {PR_VOFCOLM, 0, 0, get_viewport, set_viewport},
    {PR_HEIGHT, 0, 0, get_size, set_size},
    {PR_WIDTH, 0, 0, get_size, set_size},
    {PR_CONTROL_STRING, 0, 0, get_control_string, set_control_string},
    {PR_MENU_NAME, kMenuNameKey, 0, get_menu_name, set_menu_name},
    {PR_MENU_SCRIPT_FILE, kMenuScriptKey, 0, get_text, set_menu_script},
    {PR_FONT_NAME, 0, 0, manager_font_prop_get, manager_font_prop_set},
    {PR_POINT_SIZE, 0, 0, manager_font_prop_get, manager_font_prop_set},
    {PR_BOLD, 0, 0, manager_font_prop_get, manager_font_prop_set},
    {PR_ITALIC, 0, 0, manager_font_prop_get, manager_font_prop_set},
    {PR_UNDERLINED, 0, 0, manager_font_prop_get, manager_font_prop_set},
    {PR_ID, 0, 0, pr_id_get, nullptr},
    {PR_WIDGET_TYPE, 0, 0, pr_widget_type_get, nullptr},
    {PR_HIDDEN, 0, 0, get_hidden, set_hidden},
    {PR_CHART_3D, 0, 0, get_three_d, set_three_d},
    {PR_MEMBER, 0, 0, get_member, nullptr},
    {PR_ENTRY_FUNCTION, kEntryKey, 0, get_text, set_text},
    {PR_EXIT_FUNCTION, kExitKey, 0, get_text, set_text},
    {PR_SCREEN_TYPE, 0, 0, get_screen_type, nullptr},
    {PR_CANCEL_BUTTON, 0, 0, get_button, set_button},
    {PR_DEFAULT_BUTTON, 0, 0, get_button, set_button},
    {PR_FRAMESET, 0, 0, pr_splitter_forward_get, pr_splitter_forward_set},
    {PR_SPLITTER, 0, 0, pr_splitter_forward_get, pr_splitter_forward_set},
    {PR_PANE, 0, 0, pr_splitter_forward_get, pr_splitter_forward_set},
    {0, 0, 0, nullptr, nullptr},
};

} // namespace

// The extern matters: a const object at namespace scope is otherwise private to its source file in
// C++. The first row serves plain edit texts, the second goes through the handlers named in
// screen_props.
extern const PropClassRow pr_screen_rows[] = {
    {SM_OBJ_SCREEN, edit_rows, 8, pr_edit_text_get, pr_edit_text_set},
    {SM_OBJ_SCREEN, screen_props, 16, pr_desc_get, pr_desc_set},
};

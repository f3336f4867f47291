// The web-deployment property set (base 9216): HTML templates and markup, script handlers,
// links, style sheets and frame layout of the application, screens, display texts, boxes,
// widgets, groups, splitter frames and panes; the HTML names of widget occurrences; and the
// web hook, which answers the item counts of the multi-item web texts and keeps presentation
// positions in step when an object moves.
//
// Web texts live in the object's edit list as records of key 66 with the web key as subkey;
// a multi-item text keeps one record per item. A web flag is the text "1" or no record.
#include "property/handlers/pr_handlers.h"

#include "screen/objects/obj_ids.h"
#include "property/core/manager_slots.h"
#include "property/core/pr_request.h"
#include "property/core/pr_shared.h"
#include "property/handlers/pr_splitter.h"
#include "screen/field/field_ref.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/pi_flags.h"
#include "vnt/sm_memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kWebKey = 66;
// store_web_text compares this with strlen, so 251 characters are still accepted and 252 give
// PR_E_RANGE.
constexpr int kTextLimit = 251;
// Number of the property that get_picture_text and set_picture_text probe: while it reads as
// empty, the picture texts are refused.
constexpr int kActivePixmap = 3100;
// The answer to PR_HOOK_MAX_ITEMS for a multi-item text. It is the largest 32-bit int, so the item
// number has no practical limit.
constexpr int kAll = 2147483647;
// Web key of the export flag. It is named because two places must agree on it: the descriptor that
// stores the flag and get_widget_html_name, which reads it directly.
constexpr int kExportKey = 55;

// Application web state.
int html_max_loop = 1000;
// Both limits hold for the whole process, not for one object. web_prop_reset repeats the starting
// values 1000 and 20, so a changed default has to be changed there too.
int html_max_nest = 20;
PropItemHook previous_hook;
bool hook_installed;

// The type can be overridden so that flag handlers answer PR_TYPE_FLAG with the same 0 or 1 in
// ival.
int answer_int(PropRequest *request, int value, int type = PR_TYPE_INT)
{
    request->type = type;
    request->ival = value;
    return 0;
}

// A null text becomes the empty string, so a web text without a record reads as empty and not as
// an error. Only the pointer goes into the request, so the text must outlive the handler; callers
// pass literals or a scratch buffer, not a local array.
int answer_str(PropRequest *request, const char *text)
{
    request->type = PR_TYPE_STR;
    request->sval = text ? text : "";
    return 0;
}

// Items count from 1. A request without an item (0) or with a negative one means the first, so
// single-item texts need no item number.
int item_of(const PropRequest *request) { return request->item > 1 ? request->item : 1; }

// The n-th web text of a web key in a scratch buffer; null when there is none.
const char *web_text(void *object, int key, int n)
{
    int length = 0;
    const unsigned char *data = edit_find_nth(obj_chain(object), kWebKey, key, n, &length);
    if (!data)
        return nullptr;
    char *text = sm_scratch_buf();
    int count = 0;
    // The copy ends at the record length, at the buffer size less the terminator or at the first
    // zero byte, whichever comes first. A record without a closing zero is therefore read
    // correctly.
    while (count < length && count < SM_SCRATCH_SIZE - 1 && data[count])
        count++;
    std::memcpy(text, data, static_cast<std::size_t>(count));
    text[count] = '\0';
    return text;
}

// Stores item n of a web text, or removes it when the text is null or empty. The length is checked
// before anything is written, so a refused text leaves the old record as it was. Results are 0,
// PR_E_RANGE or PR_E_MALLOC.
int store_web_text(void *object, int key, int n, const char *text)
{
    if (!text || !*text)
        return edit_put(object, kWebKey, key, n, nullptr, 0) < 0 ? PR_E_MALLOC : 0;
    if (std::strlen(text) > kTextLimit)
        return PR_E_RANGE;
    return pr_edit_put_item(object, kWebKey, key, n, text) < 0 ? PR_E_MALLOC : 0;
}

// A flag is on when its text starts with a number other than zero. "1" and "2x" are on; "0", "yes"
// and a missing record are off.
bool flag_on(void *object, int key)
{
    const char *text = web_text(object, key, 1);
    if (!text)
        return false;
    char *end = nullptr;
    long value = std::strtol(text, &end, 10);
    // strtol leaves end at the start of the text when it finds no digits, which tells "yes" apart
    // from a real number.
    return end != text && value != 0;
}

int store_flag(void *object, int key, bool on)
{
    // A record that already reads as the wanted state is not rewritten: "2" stays when the flag is
    // switched on, and "0" stays when it is switched off.
    if (on == flag_on(object, key) && (on ? web_text(object, key, 1) != nullptr : true))
        return 0;
    return store_web_text(object, key, 1, on ? "1" : nullptr);
}

// The descriptor's param is the web key, so one pair of handlers serves all plain text rows of the
// tables below.
int get_web_text(PropRequest *r) { return answer_str(r, web_text(r->object, r->desc->param, item_of(r))); }
int set_web_text(PropRequest *r)
{
    return store_web_text(r->object, r->desc->param, item_of(r), r->sval);
}

// A non-empty text of a property of the same object, read in id space 2.
bool has_text(PropRequest *r, int prop)
{
    // The text is read through the property interface and not from the edit list, so the probe
    // also runs that property's own getter and its conditions. If no id can be made or the read
    // fails, the answer is simply false.
    int id = pr_make_id(2, r->kind, r->object);
    if (id <= 0)
        return false;
    PropRequest probe;
    if (pr_prepare_request(2, id, 0, prop, 0, &probe) < 0)
        return false;
    // The probed property may have another type. After the conversion a null sval and an empty one
    // both count as no text.
    pr_convert_value(PR_TYPE_STR, &probe);
    return probe.sval && *probe.sval;
}

// Refuses with PR_E_PROP while the object has no picture. A text that was stored earlier is not
// removed by this; it reads again once the picture is back.
int get_picture_text(PropRequest *r)
{
    if (!has_text(r, kActivePixmap))
        return PR_E_PROP;
    return get_web_text(r);
}

// Where this setter is used, the picture has to be set before the texts that depend on it.
int set_picture_text(PropRequest *r)
{
    if (!has_text(r, kActivePixmap))
        return PR_E_PROP;
    return set_web_text(r);
}

// Needs a link or an image map on the same object. For labels and widgets the image map is itself
// read through get_picture_text, so a stored map counts only while the picture is set.
int get_link_text(PropRequest *r)
{
    if (!has_text(r, PR_LINK) && !has_text(r, PR_IMAGE_MAP))
        return PR_E_PROP;
    return get_web_text(r);
}

// The same test before a write: the link or the image map must be set first, or the text is
// refused and nothing is stored.
int set_link_text(PropRequest *r)
{
    if (!has_text(r, PR_LINK) && !has_text(r, PR_IMAGE_MAP))
        return PR_E_PROP;
    return set_web_text(r);
}

int get_flag(PropRequest *r) { return answer_int(r, flag_on(r->object, r->desc->param), PR_TYPE_FLAG); }
int set_flag(PropRequest *r) { return store_flag(r->object, r->desc->param, r->ival != 0); }
// For properties that are on by default. The record holds the opposite, so an object without a
// record answers 1, and a stored "1" answers 0.
int get_inverted(PropRequest *r)
{
    return answer_int(r, !flag_on(r->object, r->desc->param), PR_TYPE_FLAG);
}
// Mirrors get_inverted: writing 0 stores "1", and writing another value removes that record and so
// restores the default.
int set_inverted(PropRequest *r) { return store_flag(r->object, r->desc->param, r->ival == 0); }

// Application

int get_app(PropRequest *r)
{
    // The web id and the previous form answer an empty text here, and their rows have no setter.
    // The two limits come from the process-wide variables.
    switch (r->prop) {
    case PR_WEBID:
    case PR_PREVIOUS_FORM: return answer_str(r, "");
    case PR_HTML_MAX_LOOP: return answer_int(r, html_max_loop);
    case PR_HTML_MAX_NEST: return answer_int(r, html_max_nest);
    default: return PR_E_PROP;
    }
}

int set_app(PropRequest *r)
{
    if (r->prop == PR_HTML_MAX_LOOP)
        html_max_loop = r->ival;
    else if (r->prop == PR_HTML_MAX_NEST)
        html_max_nest = r->ival;
    else
        return PR_E_NO_SET;
    return 0;
}

// Groups and widgets: HTML names

std::string group_html_name(SmGroup *group, bool single)
{
    // A named group gives "sgn_" and its name, so "color" becomes "sgn_color". A null or unnamed
    // group gets "sgn__default_radio__" or "sgn__default_checkbox__", so all such widgets of one
    // sort share a name.
    const char *name = group ? obj_name(group) : nullptr;
    char text[SM_SCRATCH_SIZE];
    if (name && *name)
        std::snprintf(text, sizeof text, "sgn_%s", name);
    else
        std::snprintf(text, sizeof text, "sgn__default_%s__", single ? "radio" : "checkbox");
    return text;
}

// Both bits are tested together: the single bit must be set and the zero-or-one bit clear. A
// zero-or-one group therefore falls under the checkbox default name.
bool group_single(SmGroup *group)
{
    return (group->flags & (GP_SINGLE_BIT | GP_ZERO_OR_ONE_BIT)) == GP_SINGLE_BIT;
}

int get_group_html_name(PropRequest *r)
{
    auto *group = static_cast<SmGroup *>(r->object);
    // The name is copied to the scratch buffer because the std::string is gone at the end of the
    // statement, while the request keeps only a pointer.
    char *text = sm_scratch_buf();
    std::snprintf(text, SM_SCRATCH_SIZE, "%s", group_html_name(group, group_single(group)).c_str());
    return answer_str(r, text);
}

// Null when the widget is not a grid column; html_kind uses that as its test for being in a grid.
GridColumnMember *grid_column(SmWidget *widget)
{
    return reinterpret_cast<GridColumnMember *>(ext_find(widget->head.ext, EXT_GRID_COLUMN));
}

SmGroup *widget_group(SmWidget *widget)
{
    auto *member = reinterpret_cast<GroupMember *>(ext_find(widget->head.ext, EXT_GROUP_MEMBER));
    return member ? member->group : nullptr;
}

// An integer property of the widget (of one occurrence, or with the element flavour one element)
// read in id space 2; `absent` when it cannot be read.
int widget_prop(SmWidget *widget, int element_flag, int occurrence, int prop, int absent)
{
    int id = pr_make_id(2 | element_flag, SM_OBJ_WIDGET, widget);
    if (id <= 0)
        return absent;
    // The element flavour has to match in the id and in the request. Occurrence 0 asks for the
    // widget as a whole.
    PropRequest probe;
    if (pr_prepare_request(2 | element_flag, id, occurrence, prop, 0, &probe) < 0)
        return absent;
    if (pr_convert_value(PR_TYPE_INT, &probe) != 0)
        return absent;
    return probe.ival;
}

// The HTML control kind of an element; 0 when it has none. With the element flavour the
// element's own protections count, else those of the occurrence it shows.
int html_kind(SmWidget *widget, SmElement *element, bool element_id)
{
    int type = widget->type;
    // Types 1 to 9 and the ActiveX type stand for themselves, and 10 to 12 are treated as kind 2,
    // so type 11 gives 2. Other types, such as 0 and 13, give 0.
    int kind = (type >= 1 && type <= 9) || type == WT_ACTIVEX ? type
               : (type >= 10 && type <= 12)                   ? 2
                                                              : 0;
    // An inactive widget counts as kind 1. Types on which the property cannot be read get the
    // default 1, which means active, and go on to the tests below.
    if (widget_prop(widget, 0, 0, PR_ACTIVE, 1) == 0)
        return 1;
    const bool in_grid = grid_column(widget) != nullptr;
    // In a grid that selects whole rows the text and list columns count as kind 1, whatever their
    // protections say.
    if (in_grid && manager_grid_row_select(widget) &&
        (type == WT_SINGLE_LINE_TEXT || type == WT_MULTILINE_TEXT || type == WT_LIST_BOX))
        return 1;
    // An entry control protected against focus or input also drops to kind 1. A protection that
    // cannot be read counts as absent.
    if (kind == 2) {
        const int flag = element_id ? PR_ID_ELEMENT : 0;
        // Pointer distance within the widget's element array, made 1-based: the third element
        // gives 3.
        const int index = static_cast<int>(element - widget->first) + 1;
        const int at = element_id ? index : element_shown_occurrence(element);
        if (widget_prop(widget, flag, at, PR_FOCUS_PROTECTION, 0) == 1 ||
            widget_prop(widget, flag, at, PR_INPUT_PROTECTION, 0) == 1)
            return 1;
    }
    // Grid cells have their own mapping. A multi-line text counts as an entry control, a list box
    // becomes kind 5 (named after its group) or 4, an entry control stays 2, and the rest becomes
    // 1.
    if (in_grid) {
        if (type == WT_MULTILINE_TEXT)
            return 2;
        if (type == WT_LIST_BOX)
            return widget_group(widget) || widget_prop(widget, 0, 0, PR_LISTBOX_TYPE, 0) == 3 ? 5 : 4;
        return kind == 2 ? 2 : 1;
    }
    // Outside a grid these two types are one control for all their elements, so only the first has
    // a kind. The 0 for the others makes get_widget_html_name fall back to the first element.
    if ((type == WT_MULTILINE_TEXT || type == WT_LIST_BOX) && !element_is_first(element))
        return 0;
    return kind;
}

int get_widget_html_name(PropRequest *r)
{
    auto *widget = static_cast<SmWidget *>(r->object);
    if (!widget->first)
        return PR_E_OBJ_TYPE;
    const char *own_name = obj_name(widget);
    std::string name = own_name ? own_name : "";
    SmElement *element = widget->first;
    // Occurrence 0 means no particular one and keeps the first element.
    int n = r->occurrence;
    if (n) {
        // An element number is simply made 0-based. An occurrence number is taken relative to what
        // the first element shows: if that is occurrence 5, request 7 gives index 2, and request 4
        // gives -1 and is refused as not on screen.
        int index = (r->flags & PR_ID_ELEMENT) ? n - 1
                                               : n - element_shown_occurrence(widget->first);
        if (index < 0 || index >= widget->element_count)
            return PR_E_ITEM;
        SmElement *chosen = widget->first + index;
        // Kind 0 keeps the first element, so each line of a multi-line text gets the name of the
        // whole control.
        if (html_kind(widget, chosen, (r->flags & PR_ID_ELEMENT) != 0))
            element = chosen;
    }
    int field = element->field_no;
    int occurrence = element_shown_occurrence(element);
    if (occurrence < 1)
        occurrence = 1;
    // The export flag gives a name to widgets that have no named control of their own, hidden ones
    // included.
    bool exported = flag_on(widget, kExportKey);
    GridColumnMember *column = grid_column(widget);
    // A column also counts as hidden when its grid is hidden by either of the two area bits.
    bool hidden = (widget->ext_mask & WIDGET_HIDDEN_MASK) ||
                  (column && column->grid && (column->grid->flags & (AREA_HIDDEN | AREA_HIDDEN_SECOND)));
    std::string prefix;
    bool with_occurrence = true;
    // -1 matches no case below, so a hidden widget takes the default branch and has a name only
    // when exported.
    int kind = hidden ? -1 : html_kind(widget, element, (r->flags & PR_ID_ELEMENT) != 0);
    switch (kind) {
    case 2:
    case WT_ACTIVEX: break;
    case 3: prefix = "m", with_occurrence = false; break;
    case 4: prefix = "sp"; break;
    case 8: prefix = "so", with_occurrence = false; break;
    case 9: prefix = "sl", with_occurrence = false; break;
    case 5:
    case 6:
    case 7: {
        // Kinds 5 to 7 are named after the group, so its members share one name. Without a group
        // the widget type chooses between the radio and the checkbox default.
        SmGroup *group = widget_group(widget);
        std::string text = group_html_name(group, group ? group_single(group)
                                                        : widget->type == WT_RADIO_BUTTON);
        char *buffer = sm_scratch_buf();
        std::snprintf(buffer, SM_SCRATCH_SIZE, "%s", text.c_str());
        return answer_str(r, buffer);
    }
    default:
        // Kinds 0, 1 and -1 end here. If exported, they get the unprefixed form with the
        // occurrence number, like kind 2.
        if (!exported)
            return PR_E_OBJ_TYPE;
        break;
    }
    // The four forms, for occurrence 3 of field 12: a widget named "city" gives "i_3_city", or
    // "mn_city" as kind 3; without a name it gives "o_3_12", or "mf_12" as kind 3.
    char *text = sm_scratch_buf();
    if (!name.empty() && with_occurrence)
        std::snprintf(text, SM_SCRATCH_SIZE, "%si_%d_%s", prefix.c_str(), occurrence, name.c_str());
    else if (!name.empty())
        std::snprintf(text, SM_SCRATCH_SIZE, "%sn_%s", prefix.c_str(), name.c_str());
    else if (with_occurrence)
        std::snprintf(text, SM_SCRATCH_SIZE, "%so_%d_%d", prefix.c_str(), occurrence, field);
    else
        std::snprintf(text, SM_SCRATCH_SIZE, "%sf_%d", prefix.c_str(), field);
    return answer_str(r, text);
}

// Splitter frames and panes

int get_frame_size(PropRequest *r)
{
    auto *frame = static_cast<SplitFrame *>(r->object);
    int count = r->prop == PR_FRAME_ROW_HEIGHT ? frame->rows : frame->cols;
    // Sizes exist only when the frame is divided in that direction. With one row, or an item
    // outside 1 to count, the answer is PR_E_PROP_ITEM; item 0 is not taken as the first here.
    if (count <= 1 || r->item < 1 || r->item > count)
        return PR_E_PROP_ITEM;
    return answer_str(r, web_text(frame, r->desc->param, r->item));
}

int set_frame_size(PropRequest *r)
{
    auto *frame = static_cast<SplitFrame *>(r->object);
    int count = r->prop == PR_FRAME_ROW_HEIGHT ? frame->rows : frame->cols;
    if (count <= 1 || r->item < 1 || r->item > count)
        return PR_E_PROP_ITEM;
    return store_web_text(frame, r->desc->param, r->item, r->sval);
}

int get_frame_scrolling(PropRequest *r)
{
    // No record means automatic. A stored digit is answered as it is, so a value reads back
    // unchanged only while the "no" constant is 0 and the "yes" constant is 1.
    const char *text = web_text(r->object, r->desc->param, 1);
    return answer_int(r, text ? std::atoi(text) : PV_FRAME_SCROLLING_AUTO);
}

int set_frame_scrolling(PropRequest *r)
{
    switch (r->ival) {
    case PV_FRAME_SCROLLING_NO: return store_web_text(r->object, r->desc->param, 1, "0");
    case PV_FRAME_SCROLLING_YES: return store_web_text(r->object, r->desc->param, 1, "1");
    // Automatic is the default and is kept by removing the record.
    case PV_FRAME_SCROLLING_AUTO: return store_web_text(r->object, r->desc->param, 1, nullptr);
    default: return PR_E_PROP_VAL;
    }
}

// Widget-type masks: bit n admits type n.
constexpr unsigned types(int first, int last)
{
    // Both ends are included: types(8, 12) sets bits 8 to 12, which is 0x1F00.
    unsigned mask = 0;
    for (int type = first; type <= last; type++)
        mask |= 1u << type;
    return mask;
}
constexpr unsigned T(int type) { return 1u << type; }
// The widest mask in widget_rows. Types outside it, such as 0, 13, 15 and 21, have none of these
// web properties.
constexpr unsigned kControls = types(1, 12) | T(20);
// Closes the descriptor tables; new rows go before it.
constexpr PropDescriptor kEnd{0, 0, 0, nullptr, nullptr};

const PropDescriptor app_rows[] = {
    {PR_WEBID, 0, 0, get_app, nullptr},
    {PR_PREVIOUS_FORM, 0, 0, get_app, nullptr},
    {PR_HTML_MAX_LOOP, 0, 0, get_app, set_app},
    {PR_HTML_MAX_NEST, 0, 0, get_app, set_app},
    kEnd,
};

// The second column is the web key under which the text is stored. Kinds share keys where the
// property is the same (32 is the script text on screens, labels, boxes and widgets), so a changed
// number would leave existing records unread.
const PropDescriptor screen_rows[] = {
    {PR_HTML_TEMPLATE, 33, 0, get_web_text, set_web_text},
    {PR_HEAD_MARKUP, 46, 0, get_web_text, set_web_text},
    {PR_BODY_ATTRIBUTES, 47, 0, get_web_text, set_web_text},
    {PR_FORM_ATTRIBUTES, 48, 0, get_web_text, set_web_text},
    {PR_ON_LOAD, 38, 0, get_web_text, set_web_text},
    {PR_ON_SUBMIT, 41, 0, get_web_text, set_web_text},
    {PR_ON_UNLOAD, 42, 0, get_web_text, set_web_text},
    {PR_SECURE_POST, 50, 0, get_flag, set_flag},
    {PR_JAVASCRIPT, 32, 0, get_web_text, set_web_text},
    {PR_JAVA_CLASS, 60, 0, get_web_text, set_web_text},
    {PR_DISPLAY_WINDOW, 54, 0, get_web_text, set_web_text},
    {PR_TARGET_DEFAULT, 56, 0, get_web_text, set_web_text},
    {PR_VBSCRIPT, 62, 0, get_web_text, set_web_text},
    {PR_STYLESHEET_SOURCE, 64, 0, get_web_text, set_web_text},
    {PR_STYLESHEET_TYPE, 65, 0, get_web_text, set_web_text},
    {PR_STYLESHEET_DATA, 66, 0, get_web_text, set_web_text},
    {PR_STYLESHEET_LINK, 67, 0, get_web_text, set_web_text},
    {PR_FRAME_NOFRAMES, 70, 0, get_web_text, set_web_text},
    kEnd,
};

// Labels test for the link or the picture only when reading. Their setters store without the test,
// so the texts can be set in any order but answer PR_E_PROP until the link or picture exists.
const PropDescriptor label_rows[] = {
    {PR_LINK, 31, 0, get_web_text, set_web_text},
    {PR_IMAGE_MAP, 49, 0, get_picture_text, set_web_text},
    {PR_ON_MOUSE_OVER, 39, 0, get_link_text, set_web_text},
    {PR_ON_MOUSE_OUT, 57, 0, get_link_text, set_web_text},
    {PR_ON_CLICK, 36, 0, get_link_text, set_web_text},
    {PR_PREFIX_MARKUP, 43, 0, get_web_text, set_web_text},
    {PR_ATTRIBUTES, 44, 0, get_picture_text, set_web_text},
    {PR_LINK_ATTRIBUTES, 51, 0, get_link_text, set_web_text},
    {PR_SUFFIX_MARKUP, 45, 0, get_web_text, set_web_text},
    {PR_TARGET, 53, 0, get_link_text, set_web_text},
    {PR_JAVASCRIPT, 32, 0, get_web_text, set_web_text},
    {PR_JAVA_CLASS, 60, 0, get_web_text, set_web_text},
    {PR_VBSCRIPT, 62, 0, get_web_text, set_web_text},
    kEnd,
};

// Mask 63 has bits 0 to 5 set and so includes the narrower masks 8 and 16. The three inverted
// button rows read as on without a record, while auto-expand reads as off.
const PropDescriptor box_rows[] = {
    {PR_LINK, 31, 16, get_web_text, set_web_text},
    {PR_PREFIX_MARKUP, 43, 63, get_web_text, set_web_text},
    {PR_ATTRIBUTES, 44, 63, get_web_text, set_web_text},
    {PR_LINK_ATTRIBUTES, 51, 16, get_link_text, set_link_text},
    {PR_SUFFIX_MARKUP, 45, 63, get_web_text, set_web_text},
    {PR_AUTO_EXPAND, 52, 8, get_flag, set_flag},
    {PR_JAVASCRIPT, 32, 63, get_web_text, set_web_text},
    {PR_JAVA_CLASS, 60, 63, get_web_text, set_web_text},
    {PR_SCROLL_BUTTONS, 58, 8, get_inverted, set_inverted},
    {PR_INS_DEL_BUTTONS, 59, 8, get_inverted, set_inverted},
    {PR_RADIO_BUTTONS, 68, 8, get_inverted, set_inverted},
    {PR_VBSCRIPT, 62, 63, get_web_text, set_web_text},
    kEnd,
};

// item_link keeps its text as the control strings of widgets do; until the widget tables
// bring those handlers it is a plain web text under its key.
const PropDescriptor widget_rows[] = {
    {PR_LINK, 31, T(1), get_web_text, set_web_text},
    {PR_ITEM_LINK, 69, T(1), get_web_text, set_web_text},
    {PR_IMAGE_MAP, 49, T(1), get_picture_text, set_picture_text},
    {PR_ON_BLUR, 34, T(2) | T(3) | types(8, 12), get_web_text, set_web_text},
    {PR_ON_CHANGE, 35, T(2) | T(3) | types(8, 12), get_web_text, set_web_text},
    {PR_ON_FOCUS, 37, T(2) | T(3) | types(8, 12), get_web_text, set_web_text},
    {PR_ON_CLICK, 36, T(1), get_link_text, set_link_text},
    {PR_ON_CLICK, 36, types(4, 7) | T(9), get_web_text, set_web_text},
    {PR_ON_MOUSE_OVER, 39, T(1), get_link_text, set_link_text},
    {PR_ON_MOUSE_OUT, 57, T(1), get_link_text, set_link_text},
    {PR_ON_SELECT, 40, T(2) | T(3) | types(10, 12), get_web_text, set_web_text},
    {PR_PREFIX_MARKUP, 43, kControls, get_web_text, set_web_text},
    {PR_SUFFIX_MARKUP, 45, kControls, get_web_text, set_web_text},
    {PR_ATTRIBUTES, 44, types(2, 12) | T(20), get_web_text, set_web_text},
    {PR_ATTRIBUTES, 44, T(1), get_picture_text, set_picture_text},
    {PR_LINK_ATTRIBUTES, 51, T(1), get_link_text, set_link_text},
    {PR_TARGET, 53, T(1), get_link_text, set_link_text},
    {PR_JAVASCRIPT, 32, kControls, get_web_text, set_web_text},
    {PR_VBSCRIPT, 62, kControls, get_web_text, set_web_text},
    {PR_JAVA_CLASS, 60, kControls, get_web_text, set_web_text},
    {PR_EXPORT_TO_HTML, kExportKey, kControls, get_flag, set_flag},
    {PR_CODEBASE, 61, T(20), get_web_text, set_web_text},
    {PR_HTML_NAME, 0, kControls, get_widget_html_name, nullptr},
    {PR_SUBMIT, 63, T(4), get_inverted, set_inverted},
    kEnd,
};

const PropDescriptor group_rows[] = {
    {PR_HTML_NAME, 0, 0, get_group_html_name, nullptr},
    kEnd,
};

const PropDescriptor frame_rows[] = {
    {PR_FRAME_ROW_HEIGHT, 120, 0, get_frame_size, set_frame_size},
    {PR_FRAME_COL_WIDTH, 121, 0, get_frame_size, set_frame_size},
    {PR_FRAME_NOBORDER, 71, 0, get_flag, set_flag},
    {PR_FRAME_SPACING, 76, 0, get_web_text, set_web_text},
    {PR_ATTRIBUTES, 44, 0, get_web_text, set_web_text},
    kEnd,
};

const PropDescriptor pane_rows[] = {
    {PR_FRAME_SCROLLING, 72, 0, get_frame_scrolling, set_frame_scrolling},
    {PR_FRAME_NORESIZE, 73, 0, get_flag, set_flag},
    {PR_FRAME_MARGIN_HEIGHT, 74, 0, get_web_text, set_web_text},
    {PR_FRAME_MARGIN_WIDTH, 75, 0, get_web_text, set_web_text},
    {PR_FRAME_NOBORDER, 71, 0, get_flag, set_flag},
    {PR_ATTRIBUTES, 44, 0, get_web_text, set_web_text},
    kEnd,
};

// Boxes and widgets go through class functions of their own because their rows carry masks;
// pr_widget_class_get tests the mask before it calls the handler. The kinds whose rows have mask 0
// use the plain descriptor functions.
const PropClassRow web_classes[] = {
    {SM_OBJ_APPLICATION, app_rows, 16, pr_desc_get, pr_desc_set},
    {SM_OBJ_SCREEN, screen_rows, 16, pr_desc_get, pr_desc_set},
    {SM_OBJ_LABEL, label_rows, 16, pr_desc_get, pr_desc_set},
    {SM_OBJ_AREA, box_rows, 20, pr_area_class_get, pr_area_class_set},
    {SM_OBJ_WIDGET, widget_rows, 20, pr_widget_class_get, pr_widget_class_set},
    {SM_OBJ_GROUP, group_rows, 16, pr_desc_get, pr_desc_set},
    {SM_OBJ_SPLIT_FRAME, frame_rows, 16, pr_desc_get, pr_desc_set},
    {SM_OBJ_SPLIT_PANE, pane_rows, 16, pr_desc_get, pr_desc_set},
    {0, nullptr, 0, nullptr, nullptr},
};

// These keys repeat the param column of the tables above and must stay equal to it, or the item
// count would look at other records than the getters do. -1 marks a single-item property.
int multi_item_key(int prop)
{
    switch (prop) {
    case PR_PREFIX_MARKUP: return 43;
    case PR_SUFFIX_MARKUP: return 45;
    case PR_JAVASCRIPT: return 32;
    case PR_VBSCRIPT: return 62;
    default: return -1;
    }
}

// A presentation text flag as a number; false when absent.
bool pi_number(void *object, int flag, int *value)
{
    // A null object is allowed and counts as having no flag, which covers an object without an
    // owner screen.
    const char *text = object ? pi_flag_get(obj_chain(object), flag, nullptr) : nullptr;
    if (!text)
        return false;
    *value = std::atoi(text);
    return true;
}

int geometry_changing(PropRequest *r)
{
    // The units come from the owner screen, while the position flags belong to the object itself.
    SmScreen *screen = r->object ? obj_head(r->object)->owner : nullptr;
    int v = r->ival;
    int flag, unit_flag, value;
    // Each property picks the object flag to update and the screen flag that holds the unit: 45
    // for rows and 44 for columns.
    switch (r->prop) {
    case PR_START_ROW: flag = 42, unit_flag = 45; break;
    case PR_START_COLUMN: flag = 41, unit_flag = 44; break;
    case PR_END_ROW: flag = 46, unit_flag = 45; break;
    case PR_END_COLUMN: flag = 47, unit_flag = 44; break;
    case PR_LENGTH: flag = 39, unit_flag = 44; break;
    case PR_ONSCREEN_ROWS: flag = 40, unit_flag = 45; break;
    case PR_ARRAY_SIZE: {
        // The array size is a height only for multi-line texts and list boxes; for other widgets
        // there is nothing to update.
        if (r->kind != SM_OBJ_WIDGET)
            return -1;
        int type = static_cast<SmWidget *>(r->object)->type;
        if (type != WT_MULTILINE_TEXT && type != WT_LIST_BOX)
            return -1;
        flag = 40, unit_flag = 45;
        break;
    }
    default: return -1;
    }
    int unit, present;
    // Positions are only kept in step, not created: without a unit on the screen or an existing
    // value on the object nothing changes. The old value is read just to see that it is there.
    if (!pi_number(screen, unit_flag, &unit) || !pi_number(r->object, flag, &present))
        return -1;
    // Rows and columns count from 1, presentation positions from 0, and an end is the last unit
    // covered. With unit 20, rows 3 to 5 give start (3 - 1) * 20 = 40 and end 5 * 20 - 1 = 99; a
    // length of 10 gives 200.
    switch (r->prop) {
    case PR_START_ROW:
    case PR_START_COLUMN: value = (v - 1) * unit; break;
    case PR_END_ROW:
    case PR_END_COLUMN: value = v * unit - 1; break;
    default: value = v * unit; break;
    }
    if (r->prop == PR_LENGTH)
        pi_flag_set(r->object, 75, 0, nullptr);
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    pi_flag_set(r->object, flag, 1, text);
    return 0;
}

int web_hook(int request, PropRequest *r)
{
    switch (request) {
    // Only the four texts of multi_item_key accept many items; for other properties -1 says that
    // this hook has no answer.
    case PR_HOOK_MAX_ITEMS: return multi_item_key(r->prop) >= 0 ? kAll : -1;
    case PR_HOOK_NUM_ITEMS: {
        int key = multi_item_key(r->prop);
        if (key < 0 || !r->object || r->kind == SM_OBJ_APPLICATION)
            return -1;
        // Counts the items that are not blank, not the highest item number in use.
        return edit_count_nonblank(obj_chain(r->object), kWebKey, key);
    }
    case PR_HOOK_GEOMETRY: return geometry_changing(r);
    // Requests of other kinds go on to the hook that was installed before this one, if there was
    // one.
    default: return previous_hook ? previous_hook(request, r) : -1;
    }
}

bool web_installed;

} // namespace

// Registers the web classes once. The mark is set only on success, so a failed registration can be
// tried again.
int web_prop_install(void)
{
    if (web_installed)
        return 0;
    int answer = pr_register_props(PR_WEB, pr_web_names(nullptr), web_classes);
    if (answer == 0)
        web_installed = true;
    return answer;
}

int web_prop_hook_install(void)
{
    // The guard is essential: a second installation would receive web_hook itself as the previous
    // hook, and the default branch would then call itself without end.
    if (hook_installed)
        return 0;
    previous_hook = pr_set_ext_hook(web_hook);
    hook_installed = true;
    return 0;
}

// Clears the marks and restores the default limits. The registered classes and the hook slot
// themselves are not touched here.
void web_prop_reset(void)
{
    web_installed = false;
    hook_installed = false;
    previous_hook = nullptr;
    html_max_loop = 1000;
    html_max_nest = 20;
}

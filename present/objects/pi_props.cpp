// The presentation property set (base PR_PI, see vnt/sm_pi_props.h).
//
// Almost every property is a '>' attribute of the object's edit list: below 128 a text, from
// 128 a bit of attribute 1. A few generic handlers read and write them; after a write the
// presentation record of the object is told which attribute changed (PI_CTL_PROP_CHANGED_KIND).
// Measures are stored with '.' as decimal point and shown with the locale's.
//
// What is written reads back: trim_ends keeps the character its reader knows ('1', '2', 'B',
// 'N'), not the number it was given.
#include "present/objects/pi_props.h"

#include "manager/windows/sm_object_state.h"
#include "manager/windows/window_viewport.h"
#include "present/objects/pi_array.h"
#include "present/sync/pi_formwin.h"
#include "present/objects/pi_graph.h"
#include "present/objects/pi_label.h"
#include "present/core/pi_screens.h"
#include "foundation/messages/yes_no_decimal.h"
#include "property/core/pr_index.h"
#include "property/core/pr_shared.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/pi_flags.h"
#include "vnt/pi_driver.h"
#include "vnt/pi_hooks.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_menu.h"
#include "vnt/sm_pi_props.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// This is both the starting width and the one pi_props_reset restores.
constexpr int kMessageBoxWidthDefault = 240;
// attr_set caps the rows or columns it derives from a screen's gui size at this value.
constexpr int kScreenMaxLines = 254;
// The next three constants serve other_props, which is kept as numbered items under this key pair,
// each text at most 251 characters long.
constexpr int kAttributeKey = 62;
constexpr int kOtherPropsKey = 73;
constexpr int kOtherPropsLimit = 251;
constexpr int kActiveX = 20;
constexpr int kTabCard = 15;
constexpr unsigned kRequestInteractive = PR_REQ_INTERACTIVE;
constexpr unsigned kRequestSetting = PR_REQ_SETTING;

// One value for the whole program, not per screen: message_box_width_set changes it,
// pi_message_box_width hands it out and pi_props_reset puts the default back.
int message_box_width = kMessageBoxWidthDefault;

// ---- Small helpers ----------------------------------------------------------------------

int answer_int(PropRequest *r, int value)
{
    // Only the type and the number are set; sval keeps what it held, so a caller must go by the
    // type.
    r->type = PR_TYPE_INT;
    r->ival = value;
    return 0;
}

int answer_text(PropRequest *r, const char *text)
{
    // The pointer is stored as it is, without a copy, so the text must outlive the call: callers
    // pass edit-list text, a scratch buffer or null. A null text still counts as a successful
    // answer and means that nothing is stored.
    r->type = PR_TYPE_STR;
    r->sval = text;
    return 0;
}

ExtRecord *chain_of(void *object) { return object ? static_cast<SmObjHead *>(object)->ext : nullptr; }

bool bit_on(void *object, int attribute)
{
    // The state comes back through the third argument; the returned text is of no use for a bit
    // attribute. The start value 0 makes the bit read as off if the call leaves it alone.
    int set = 0;
    pi_flag_get(chain_of(object), attribute, &set);
    return set != 0;
}

bool is_measure(int prop)
{
    // read_attr asks this to decide whether a stored '.' must be shown as the locale's decimal
    // character. A new property that holds a measure has to be added here, or it reads back with
    // '.' in each locale.
    switch (prop) {
    case PR_GRID_WIDTH: case PR_GRID_HEIGHT: case PR_GUI_HEIGHT: case PR_GUI_WIDTH: case PR_GUI_START_COLUMN:
    case PR_GUI_START_ROW: case PR_GUI_SPACING: case PR_GUI_END_ROW: case PR_GUI_END_COLUMN: case PR_MIN_HORIZ_SPACE:
    case PR_MIN_VERT_SPACE: case PR_REGION_MARGIN: case PR_HORIZ_MIN_SIZE: case PR_VERT_MIN_SIZE:
    case PR_HORIZ_MAX_SIZE: case PR_VERT_MAX_SIZE: case PR_START_ROW: case PR_START_COLUMN: case PR_END_ROW:
    case PR_END_COLUMN:
        return true;
    default:
        return false;
    }
}

bool inverted_bit(int attribute)
{
    // For these bits the property is the opposite of the attribute: with 143 set, keep_in_frame
    // reads 0, and writing 1 clears the bit. attr_get and attr_set both flip through this test, so
    // a number added here changes both directions together.
    return attribute == 130 || attribute == 140 || attribute == 143 || attribute == 145 || attribute == 146 ||
           attribute == 153;
}

// A text with its first `from` character replaced by `to`, in a scratch buffer.
const char *swap_decimal(const char *text, char from, char to)
{
    // With nothing to replace, the caller gets its own pointer back, null included; only a real
    // replacement uses the scratch buffer. A caller must therefore not write to the result.
    if (!text || from == to || !std::strchr(text, from))
        return text;
    char *copy = sm_scratch_buf();
    std::snprintf(copy, SM_SCRATCH_SIZE, "%s", text);
    // The character is searched again in the copy, because a long text is cut at SM_SCRATCH_SIZE
    // and the cut may have removed it.
    if (char *at = std::strchr(copy, from))
        *at = to;
    return copy;
}

char locale_decimal()
{
    const int point = sm_decimal_point();
    // A value outside 1 to 255 does not fit a character, so '.' is used and swap_decimal then
    // leaves texts unchanged.
    return point > 0 && point < 256 ? static_cast<char>(point) : '.';
}

bool grid_column(int kind, void *object)
{
    // The kind is tested first because the cast is right only for widgets. A widget that is a grid
    // column has its size, position and anchor properties refused by the getters below.
    return kind == SM_OBJ_WIDGET && object && ext_find(static_cast<SmWidget *>(object)->head.ext, EXT_GRID_COLUMN);
}

// The object must be a widget, as the kind is not checked here. A null object gives -1, which
// typed_get refuses and which matches neither kTabCard nor kActiveX.
int widget_type(void *object) { return object ? static_cast<SmWidget *>(object)->type : -1; }

// The box class bit of a box's flags (box 1, horizontal line 2, vertical line 4, grid 8,
// chart 16, layout area 32, tab deck 64).
unsigned box_class(const SmArea *area)
{
    // The tests run in order and the first flag that fits decides, so an area with both AREA_BOX
    // and AREA_GRID is class 1, not 8. An area with none of the tested flags counts as a
    // horizontal line. The results are single bits so that the masks in kBoxRows can combine them.
    const std::uint32_t flags = area->flags;
    if (flags & AREA_BOX) return 1;
    if (flags & AREA_TAB_DECK) return 64;
    if (flags & AREA_CHART) return 16;
    if (flags & AREA_GRID) return 8;
    if (flags & AREA_LAYOUT) return 32;
    if (flags & AREA_VLINE) return 4;
    return 2;
}

SmScreen *screen_of(int kind, void *object)
{
    if (!object)
        return nullptr;
    // A screen stands for itself; other objects name their screen in the owner field of the common
    // head.
    return kind == SM_OBJ_SCREEN ? static_cast<SmScreen *>(object) : static_cast<SmObjHead *>(object)->owner;
}

// Without a control hook a screen counts as adjusted, never laid out.
bool laid_out(int kind, void *object)
{
    return pi_get_control_hook() && pi_screen_is_laid_out(screen_of(kind, object));
}

void report(int attribute, int kind, void *object)
{
    // The pair lives on the stack, so it is valid only during the request. The result is dropped:
    // once the attribute is stored, the write counts as done whatever the presentation side
    // answers.
    PiKindObject which{kind, object};
    pr_pi_request(PI_CTL_PROP_CHANGED_KIND, attribute, &which);
}

int store(void *object, int attribute, int on, const char *text)
{
    // Zero means success, which lets callers write "if (int failed = store(...))". Any outcome
    // other than EDIT_OK and EDIT_TOO_LONG is answered as PR_E_MALLOC.
    switch (pi_flag_set(object, attribute, on, text)) {
    case EDIT_OK: return 0;
    case EDIT_TOO_LONG: return PR_E_RANGE;
    default: return PR_E_MALLOC;
    }
}

// ---- Reading ----------------------------------------------------------------------------

int read_attr(PropRequest *r, int attribute)
{
    // The attribute number alone decides the answer's type: below PI_FIRST_BIT_FLAG a text, which
    // is null when the attribute is not set, otherwise 0 or 1. Only measures have their decimal
    // character changed, so names and other texts come back exactly as stored.
    if (!r->object)
        return PR_E_ERROR;
    if (attribute < PI_FIRST_BIT_FLAG) {
        const char *text = pi_flag_get(chain_of(r->object), attribute, nullptr);
        if (is_measure(r->prop))
            text = swap_decimal(text, '.', locale_decimal());
        return answer_text(r, text);
    }
    return answer_int(r, bit_on(r->object, attribute) ? 1 : 0);
}

bool size_prop(int prop) { return prop == PR_GUI_HEIGHT || prop == PR_GUI_WIDTH || prop == PR_HEIGHT || prop == PR_WIDTH; }

int attr_get(PropRequest *r)
{
    // The raw attribute is read first and then corrected per property: a measured size fills an
    // empty one, inverted bits are flipped, and some properties are refused or translated to their
    // PV_ values. size_get, typed_get and box_get do their own checks and then end here.
    const int attribute = r->desc->param;
    if (int failed = read_attr(r, attribute))
        return failed;
    const int prop = r->prop;
    // A grid column does not answer for its own size, limits or automatic resizing.
    if (grid_column(r->kind, r->object) &&
        (size_prop(prop) || prop == PR_HORIZ_MIN_SIZE || prop == PR_VERT_MIN_SIZE || prop == PR_HORIZ_MAX_SIZE ||
         prop == PR_VERT_MAX_SIZE || prop == PR_AUTO_HORIZ_RESIZE || prop == PR_AUTO_VERT_RESIZE))
        return PR_E_ERROR;
    // The rectangle query knows widgets, labels and boxes: a screen keeps its stored text.
    if ((prop == PR_GUI_HEIGHT || prop == PR_GUI_WIDTH) && !r->sval && !(r->flags & (kRequestInteractive | kRequestSetting))) {
        // No size is stored, so the size on the window is measured and given in pixels with a 'p'
        // behind it: rows from 40 to 64 give "24p". Interactive and setting requests skip this and
        // see the empty text, so a measured size is not mistaken for a stored one.
        ObjRect rect{};
        if (sm_obj_rect_query(r->object, &rect) && rect.pu_valid) {
            char *text = sm_scratch_buf();
            const int pixels = prop == PR_GUI_HEIGHT ? rect.pu_last_row - rect.pu_first_row
                                                     : rect.pu_last_col - rect.pu_first_col;
            std::snprintf(text, SM_SCRATCH_SIZE, "%ip", pixels);
            answer_text(r, text);
        }
    }
    // read_attr has put 0 or 1 into ival here, as the inverted attributes are bits.
    if (inverted_bit(attribute))
        r->ival = !r->ival;
    // For a setting request that is not interactive, the three window properties below answer
    // PR_E_NO_SET instead of success. Where the property does not apply to the screen, PR_E_PROP
    // comes first.
    const bool setting = (r->flags & kRequestSetting) && !(r->flags & kRequestInteractive);
    switch (prop) {
    case PR_STARTUP:
        // Two bits hold three states. Bit 132 is asked first, so iconified wins if both are on.
        return answer_int(r, bit_on(r->object, 132) ? PV_ICONIFIED : bit_on(r->object, 133) ? PV_MAXIMIZED : PV_NORMAL);
    case PR_MAX_MIN: {
        // Both bits are prohibitions, so a screen with neither of them reads PV_BOTH. With 136 on
        // and 134 off, minimising is barred and the answer is PV_MAXIMIZEABLE.
        const bool no_minimise = bit_on(r->object, 136), no_maximise = bit_on(r->object, 134);
        if (!no_minimise && !no_maximise)
            return answer_int(r, PV_BOTH);
        if (!no_minimise)
            return answer_int(r, PV_MINIMIZEABLE);
        if (!no_maximise)
            return answer_int(r, PV_MAXIMIZEABLE);
        return answer_int(r, PV_NEITHER);
    }
    case PR_KEEP_ON_TOP: {
        auto *screen = static_cast<SmScreen *>(r->object);
        // The property applies to dialogs and to screens with bit 143 on, which are those whose
        // keep_in_frame reads 0.
        if (!(screen->flags & SCR_DIALOG) && !bit_on(screen, 143))
            return PR_E_PROP;
        return setting ? PR_E_NO_SET : 0;
    }
    case PR_KEEP_IN_FRAME:
        if (static_cast<SmScreen *>(r->object)->flags & SCR_DIALOG)
            return PR_E_PROP;
        return setting ? PR_E_NO_SET : 0;
    case PR_PARENT_WINDOW: {
        auto *screen = static_cast<SmScreen *>(r->object);
        // This applies only to a screen that is no dialog, has bit 143 on and has bit 142, the one
        // behind keep_on_top, off.
        if ((screen->flags & SCR_DIALOG) || !bit_on(screen, 143) || bit_on(screen, 142))
            return PR_E_PROP;
        return setting ? PR_E_NO_SET : 0;
    }
    case PR_WALLPAPER_STYLE: return answer_int(r, r->ival ? PV_TILE : PV_CENTERED);
    // The property exists only while an active pixmap (attribute 28) is stored; the value itself
    // was already read from bit 159.
    case PR_KEEP_IMAGE_SIZE: return pi_flag_get(chain_of(r->object), 28, nullptr) ? 0 : PR_E_PROP;
    default: return 0;
    }
}

// A screen's height and width are this set's only once the layer laid the screen out; until
// then the built-in size answers.
int size_get(PropRequest *r)
{
    // Only height and width wait for the layout; gui_height and gui_width share the same
    // attributes 13 and 14 but are read at once.
    if ((r->prop == PR_HEIGHT || r->prop == PR_WIDTH) && !laid_out(r->kind, r->object))
        return PR_E_PROP;
    return attr_get(r);
}

int typed_get(PropRequest *r)
{
    const int type = widget_type(r->object);
    // The descriptor's mask has one bit per widget type, taken modulo 32 in the same way as bits()
    // builds it. The test for a negative type must come first, since a shift by a negative count
    // is undefined.
    if (type < 0 || !(r->desc->mask & (1u << (type % 32))))
        return PR_E_PROP;
    return attr_get(r);
}

int position_get(PropRequest *r)
{
    const int prop = r->prop;
    // The range test relies on start row, start column, end row and end column having neighbouring
    // numbers from PR_START_ROW to PR_END_COLUMN. The gui_ properties read the same attributes
    // without waiting for the layout.
    if (prop >= PR_START_ROW && prop <= PR_END_COLUMN && !laid_out(r->kind, r->object))
        return PR_E_PROP;
    if (!r->object || grid_column(r->kind, r->object))
        return PR_E_ERROR;
    if (int failed = read_attr(r, r->desc->param))
        return failed;
    if (r->kind == SM_OBJ_AREA) {
        const unsigned cls = box_class(static_cast<SmArea *>(r->object));
        const bool start_col = prop == PR_GUI_START_COLUMN || prop == PR_START_COLUMN;
        const bool end_row = prop == PR_GUI_END_ROW || prop == PR_END_ROW;
        const bool end_col = prop == PR_GUI_END_COLUMN || prop == PR_END_COLUMN;
        // Layout areas (32) answer for none of these three edges, and grids (8) have no end row or
        // end column. A line lacks the end across its direction: a horizontal one (2) has an end
        // column but no end row, a vertical one (4) the reverse.
        if ((start_col && cls == 32) || (end_row && (cls == 2 || cls == 32 || cls == 8)) ||
            (end_col && (cls == 4 || cls == 32 || cls == 8)))
            return PR_E_ERROR;
    } else if (r->kind == SM_OBJ_WIDGET && widget_type(r->object) == kTabCard &&
               (prop == PR_GUI_START_COLUMN || prop == PR_GUI_START_ROW || prop == PR_START_COLUMN ||
                prop == PR_START_ROW)) {
        // A tab card has no start position of its own; its end row, end column and spacing can
        // still be read.
        return PR_E_ERROR;
    }
    return 0;
}

int anchor_get(PropRequest *r)
{
    if (!r->object || grid_column(r->kind, r->object) ||
        (r->kind == SM_OBJ_WIDGET && widget_type(r->object) == kTabCard))
        return PR_E_ERROR;
    if (r->kind == SM_OBJ_AREA) {
        const unsigned cls = box_class(static_cast<SmArea *>(r->object));
        // A box anchors only as a position region (attribute bit 153 clear).
        if (cls == 32 || (cls == 1 && bit_on(r->object, 153)))
            return PR_E_ERROR;
    }
    const char *text = pi_flag_get(chain_of(r->object), r->desc->param, nullptr);
    // With nothing stored, the horizontal anchor reads 0 but the vertical one reads 1, so the two
    // defaults differ.
    if (!text || !*text)
        return answer_int(r, r->prop == PR_HORIZ_ANCHOR ? 0 : 1);
    const double x = std::atof(text);
    // The stored fraction is rounded to the nearest of 0, .5 and 1 and answered as 0, 1 or 2. The
    // comparisons are strict: "0.25" gives 0, ".5" gives 1, "0.75" gives 1 and "0.8" gives 2.
    return answer_int(r, x > 0.75 ? 2 : x > 0.25 ? 1 : 0);
}

int anchor_set(PropRequest *r)
{
    // The property value is the index, so the check below must come before the lookup. Each text
    // reads back as the number written: 1 stores ".5", which anchor_get turns into 1 again.
    static const char *const kTexts[] = {"0", ".5", "1"};
    if (!r->object || r->ival < 0 || r->ival > 2)
        return PR_E_ERROR;
    if (int failed = store(r->object, r->desc->param, 1, kTexts[r->ival]))
        return failed;
    // The report follows the store so that whoever handles it finds the new text in the edit list.
    report(r->desc->param, r->kind, r->object);
    return 0;
}

int shrink_get(PropRequest *r)
{
    // Only the first character counts. A missing object, a missing text, 'D' and any unknown
    // letter all read as 0.
    const char *text = r->object ? pi_flag_get(chain_of(r->object), r->desc->param, nullptr) : nullptr;
    const char first = text ? text[0] : 0;
    return answer_int(r, first == 'K' ? 1 : first == 'P' ? 2 : 0);
}

int shrink_set(PropRequest *r)
{
    // The order must match the numbers shrink_get returns: 0 is "D", 1 is "K", 2 is "P". Choosing
    // 0 stores "D" rather than removing the attribute.
    static const char *const kTexts[] = {"D", "K", "P"};
    if (!r->object || r->ival < 0 || r->ival > 2)
        return PR_E_ERROR;
    if (int failed = store(r->object, r->desc->param, 1, kTexts[r->ival]))
        return failed;
    report(r->desc->param, r->kind, r->object);
    return 0;
}

// The position in this table is the distance from PV_TRIM_LEFT, both when box_get reads and when
// attr_set writes. Changing the order would change the meaning of texts already stored.
constexpr char kTrimCharacters[] = {'1', '2', 'B', 'N'};

int box_get(PropRequest *r)
{
    // The mask names the area classes that have the property: row_margin, with mask 8, is answered
    // for a grid and refused for a box or a line.
    if (!r->object || !(r->desc->mask & box_class(static_cast<SmArea *>(r->object))))
        return PR_E_PROP;
    if (r->prop == PR_TRIM_ENDS) {
        const char *text = pi_flag_get(chain_of(r->object), r->desc->param, nullptr);
        // A stored 'B' is found at index 2 and answers PV_TRIM_LEFT + 2. No text or an unknown
        // character answers PV_TRIM_NEITHER.
        for (int i = 0; text && i < 4; i++)
            if (text[0] == kTrimCharacters[i])
                return answer_int(r, PV_TRIM_LEFT + i);
        return answer_int(r, PV_TRIM_NEITHER);
    }
    return attr_get(r);
}

int activex_get(PropRequest *r)
{
    // A null object has type -1 and is refused here too, so the code below can rely on a widget.
    if (widget_type(r->object) != kActiveX)
        return PR_E_PROP;
    if (r->prop == PR_OTHER_PROPS)
    {
        int length = 0;
        // Items count from 1, and an item number of 0 or less also means the first. An item that
        // does not exist gives a null text, not an error.
        const unsigned char *data =
            edit_find_nth(chain_of(r->object), kAttributeKey, kOtherPropsKey, r->item > 1 ? r->item : 1, &length);
        if (!data)
            return answer_text(r, nullptr);
        char *text = sm_scratch_buf();
        int count = 0;
        // The data comes with a length and need not end in a zero byte, so it is copied up to its
        // first zero, its length or the buffer's last place, and the terminator is added
        // afterwards.
        while (count < length && count < SM_SCRATCH_SIZE - 1 && data[count])
            count++;
        std::memcpy(text, data, static_cast<std::size_t>(count));
        text[count] = 0;
        return answer_text(r, text);
    }
    return read_attr(r, r->desc->param);
}

int activex_set(PropRequest *r)
{
    if (widget_type(r->object) != kActiveX)
        return PR_E_PROP;
    // The control name and the class id can be read but not written through this set.
    if (r->prop != PR_OTHER_PROPS)
        return PR_E_NO_SET;
    const char *text = r->sval ? r->sval : "";
    // A text of 251 characters is accepted and one of 252 refused, before the edit list is
    // touched.
    if (std::strlen(text) > kOtherPropsLimit)
        return PR_E_RANGE;
    // An empty or null text is passed on as a null pointer instead of an empty string. A negative
    // answer is taken as lack of memory.
    if (pr_edit_put_item(r->object, kAttributeKey, kOtherPropsKey, r->item > 1 ? r->item : 1, *text ? text : nullptr) < 0)
        return PR_E_MALLOC;
    report(kOtherPropsKey, r->kind, r->object);
    return 0;
}

// ---- Writing ----------------------------------------------------------------------------

void cut_label_to_text(SmLabel *label)
{
    // Only the length is shortened; the text itself stays. "OK" followed by three blanks goes from
    // 5 to 2, while a label of nothing but blanks keeps one character.
    int length = label->length;
    while (length > 1 && label->text && label->text[length - 1] == ' ')
        length--;
    label->length = static_cast<unsigned char>(length);
}

int attr_set(PropRequest *r)
{
    // The shared writer for attribute properties. It brings the text into stored form, does the
    // side work that belongs to single properties, stores the attribute, updates the attributes
    // that depend on it and reports last. startup and max_min use two bits each and return early
    // with their own stores and reports.
    if (!r->object)
        return PR_E_ERROR;
    void *object = r->object;
    const int kind = r->kind;
    const int attribute = r->desc->param;
    const int prop = r->prop;
    // Stored texts use '.', so where the locale has a comma "3,5" is kept as "3.5". read_attr does
    // the reverse for measures.
    const char *text = swap_decimal(r->sval, locale_decimal(), '.');
    if ((attribute == 4 && kind != SM_OBJ_SCREEN) || prop == PR_ACTIVE_PIXMAP || prop == PR_ARMED_PIXMAP ||
        prop == PR_INACTIVE_PIXMAP) {
        report(14, kind, object); // the size may follow the picture
        report(13, kind, object);
    }
    // This concerns a width of zero on a label that is sized to its contents: its trailing blanks
    // are dropped from the length so that they do not add to the size. Without a text the number
    // decides; a text that does not start with a number also counts as zero.
    if (prop == PR_GUI_WIDTH && kind == SM_OBJ_LABEL && sm_obj_size_to_contents(object) &&
        (text ? std::atof(text) == 0 : r->ival == 0))
        cut_label_to_text(static_cast<SmLabel *>(object));
    if ((prop == PR_GUI_HEIGHT || prop == PR_GUI_WIDTH) && kind == SM_OBJ_SCREEN && text) {
        auto *screen = static_cast<SmScreen *>(object);
        const double number = std::atof(text);
        // The screen's character grid follows its gui size: the whole part plus one, so "24" and
        // "24.5" both give 25. A negative size gives 1, and "600p" gives 601, which is then cut to
        // 254. Only the dimension being written changes.
        int count = number < 0 ? 1 : static_cast<int>(number) + 1;
        if (count > kScreenMaxLines)
            count = kScreenMaxLines;
        if (prop == PR_GUI_HEIGHT)
            sm_screen_resize(screen, count, screen->cols);
        else
            sm_screen_resize(screen, screen->rows, count);
    }
    // Attributes 41, 42 and 43 go with the start column, the start row and the spacing. Writing
    // one of these properties clears its partner, so an older entry does not stay beside the new
    // value.
    if (prop == PR_GUI_START_COLUMN || prop == PR_START_COLUMN)
        pi_flag_set(object, 41, 0, nullptr);
    if (prop == PR_GUI_START_ROW || prop == PR_START_ROW)
        pi_flag_set(object, 42, 0, nullptr);
    if (prop == PR_GUI_SPACING)
        pi_flag_set(object, 43, 0, nullptr);
    int value = r->ival;
    // From here on value is the state of the attribute, not of the property; the tests below must
    // be read that way.
    if (inverted_bit(attribute))
        value = !value;
    // Giving up the image size also removes attributes 68 and 69, which would otherwise remain
    // without the bit.
    if (prop == PR_KEEP_IMAGE_SIZE && value == 0) {
        pi_flag_set(object, 68, 0, nullptr);
        pi_flag_set(object, 69, 0, nullptr);
    }
    if (prop == PR_STARTUP) {
        // Both bits are written each time, so that choosing one state ends the other: PV_MAXIMIZED
        // turns 132 off and 133 on, and PV_NORMAL turns both off. The reports wait until both are
        // stored, so no half-changed state is announced.
        if (int failed = store(object, 132, value == PV_ICONIFIED, nullptr))
            return failed;
        if (int failed = store(object, 133, value == PV_MAXIMIZED, nullptr))
            return failed;
        report(132, kind, object);
        report(133, kind, object);
        return 0;
    }
    if (prop == PR_MAX_MIN) {
        // The choice is turned into the two prohibitions attr_get reads: PV_MINIMIZEABLE leaves
        // 136 off and turns 134 on, PV_BOTH clears both and PV_NEITHER sets both.
        const bool minimisable = value == PV_MINIMIZEABLE || value == PV_BOTH;
        const bool maximisable = value == PV_MAXIMIZEABLE || value == PV_BOTH;
        if (int failed = store(object, 136, !minimisable, nullptr))
            return failed;
        if (int failed = store(object, 134, !maximisable, nullptr))
            return failed;
        report(136, kind, object);
        report(134, kind, object);
        return 0;
    }
    if (prop == PR_WALLPAPER_STYLE)
        value = value == PV_CENTERED ? 0 : 1;
    // The array is declared outside the block because text points to it until the store further
    // down.
    char trim[2] = {0, 0};
    if (prop == PR_TRIM_ENDS) {
        // This check also keeps the table index below within its four entries.
        if (value < PV_TRIM_LEFT || value > PV_TRIM_NEITHER)
            return PR_E_PROP_VAL;
        trim[0] = kTrimCharacters[value - PV_TRIM_LEFT];
        text = trim;
    }
    // Bit attributes are stored by their on state alone; only the text attributes pass a text
    // along.
    if (int failed = store(object, attribute, value != 0, attribute < PI_FIRST_BIT_FLAG ? text : nullptr))
        return failed;
    // Bit 153 is inverted, so a nonzero value here means that position_region was written as 0.
    // The box is then no region any more, and its minimum spaces, margins and shrinking (48 to 53)
    // are cleared.
    if (prop == PR_POSITION_REGION && value != 0)
        for (int margin = 48; margin <= 53; margin++)
            pi_flag_set(object, margin, 0, nullptr);
    // One property fills two attributes: the text has just gone into 50 and is repeated in 51.
    // Reading uses 50 only.
    if (prop == PR_REGION_MARGIN)
        if (int failed = store(object, 51, 1, text))
            return failed;
    // The menu manager drops the screen's installed popup; the next popup installs the new one.
    if (prop == PR_POPUP_MENU && kind == SM_OBJ_SCREEN)
        sm_menu_popup_changed(object);
    // This comes after the stores above, so the presentation record finds the new values when it
    // looks.
    report(attribute, kind, object);
    return 0;
}

// ---- Application properties ---------------------------------------------------------------

int toolbar_get(PropRequest *r)
{
    PiControlHook hook = pi_get_control_hook();
    if (!hook)
        return PR_E_PROP;
    // The request's text goes to the hook together with the property number, and the value comes
    // back in the same structure. It is copied into the request even when the hook's answer is an
    // error, so a caller has to test the returned code.
    PiToolbarSetting setting{r->sval, 0};
    const int answer = hook(PI_CTL_TOOLBAR_GET, r->prop, &setting);
    answer_int(r, static_cast<int>(setting.value));
    return answer;
}

int toolbar_set(PropRequest *r)
{
    PiToolbarSetting setting{r->sval, r->ival};
    return pr_pi_request(PI_CTL_TOOLBAR_SET, r->prop, &setting);
}

int title_get(PropRequest *r)
{
    PiControlHook hook = pi_get_control_hook();
    char *buffer = sm_scratch_buf();
    // The buffer is emptied first so that it holds a valid string before the hook sees it. A hook
    // that answers 0 has given no title, and the property is then refused.
    buffer[0] = 0;
    if (!hook || hook(PI_CTL_FRAME_TITLE, 0, buffer) == 0)
        return PR_E_PROP;
    return answer_text(r, buffer);
}

// The same control reads with argument 0 and writes with 1. A null title is sent as an empty
// string; the cast is needed because the request takes a pointer that is not const.
int title_set(PropRequest *r) { return pr_pi_request(PI_CTL_FRAME_TITLE, 1, const_cast<char *>(r->sval ? r->sval : "")); }

int row_margin_get(PropRequest *r)
{
    PiControlHook hook = pi_get_control_hook();
    // The argument -1 asks for the current limit instead of setting one. Without a hook the answer
    // is PV_DEFAULT.
    return answer_int(r, hook ? hook(PI_CTL_GRAPH_LIMIT, -1, nullptr) : PV_DEFAULT);
}

int row_margin_set(PropRequest *r)
{
    // A negative number must not get through, because the control takes -1 as a query.
    if (r->ival < 0)
        return PR_E_PROP_VAL;
    pr_pi_request(PI_CTL_GRAPH_LIMIT, r->ival, nullptr);
    return 0;
}

int message_box_width_get(PropRequest *r) { return answer_int(r, message_box_width); }

int message_box_width_set(PropRequest *r)
{
    // pr_range_check is given the bounds 70 and 4096; a nonzero result is the error to return, and
    // the old width then stays.
    if (int refused = pr_range_check(r, 70, 4096))
        return refused;
    message_box_width = r->ival;
    return 0;
}

// ---- Tables -------------------------------------------------------------------------------

constexpr unsigned bits(std::initializer_list<int> types)
{
    // Builds the type mask typed_get tests, one bit per listed widget type: bits({3, 9}) is 8 +
    // 512 = 520.
    unsigned mask = 0;
    for (int type : types)
        mask |= 1u << (type % 32);
    return mask;
}

// A mask of all ones leaves typed_get nothing to refuse but a missing widget. The next one removes
// just the bit of type 15, the tab card.
constexpr unsigned kAllTypes = 0xffffffffu;
constexpr unsigned kNotTabCard = ~(1u << kTabCard);

// Maps the names to the property numbers used in the tables below; the row with a null name ends
// it. Properties such as height, width, start_row and title appear in those tables without a name
// here.
const PropName kNames[] = {
    {"active_pixmap", PR_ACTIVE_PIXMAP},
    {"armed_pixmap", PR_ARMED_PIXMAP},
    {"auto_horiz_resize", PR_AUTO_HORIZ_RESIZE},
    {"auto_vert_resize", PR_AUTO_VERT_RESIZE},
    {"close_item", PR_CLOSE_ITEM},
    {"clsid", PR_CLSID},
    {"control_name", PR_CONTROL_NAME},
    {"customer_drawn", PR_CUSTOMER_DRAWN},
    {"default_row_margin", PR_DEFAULT_ROW_MARGIN},
    {"grid_height", PR_GRID_HEIGHT},
    {"grid_width", PR_GRID_WIDTH},
    {"gui_end_column", PR_GUI_END_COLUMN},
    {"gui_end_row", PR_GUI_END_ROW},
    {"gui_height", PR_GUI_HEIGHT},
    {"gui_spacing", PR_GUI_SPACING},
    {"gui_start_column", PR_GUI_START_COLUMN},
    {"gui_start_row", PR_GUI_START_ROW},
    {"gui_width", PR_GUI_WIDTH},
    {"horiz_anchor", PR_HORIZ_ANCHOR},
    {"horiz_max_size", PR_HORIZ_MAX_SIZE},
    {"horiz_min_size", PR_HORIZ_MIN_SIZE},
    {"horiz_shrinking", PR_HORIZ_SHRINKING},
    {"icon", PR_ICON},
    {"inactive_pixmap", PR_INACTIVE_PIXMAP},
    {"keep_image_size", PR_KEEP_IMAGE_SIZE},
    {"keep_in_frame", PR_KEEP_IN_FRAME},
    {"keep_on_top", PR_KEEP_ON_TOP},
    {"max_min", PR_MAX_MIN},
    {"message_box_width", PR_MESSAGE_BOX_WIDTH},
    {"min_horiz_space", PR_MIN_HORIZ_SPACE},
    {"min_vert_space", PR_MIN_VERT_SPACE},
    {"other_props", PR_OTHER_PROPS},
    {"parent_window", PR_PARENT_WINDOW},
    {"pointer", PR_POINTER},
    {"popup_menu", PR_POPUP_MENU},
    {"position_region", PR_POSITION_REGION},
    {"region_margin", PR_REGION_MARGIN},
    {"row_margin", PR_ROW_MARGIN},
    {"startup", PR_STARTUP},
    {"toolbar_allowed_sites", PR_TOOLBAR_ALLOWED_SITES},
    {"toolbar_current_site", PR_TOOLBAR_CURRENT_SITE},
    {"toolbar_hidden", PR_TOOLBAR_HIDDEN},
    {"toolbar_show_labels", PR_TOOLBAR_SHOW_LABELS},
    {"toolbar_x_position", PR_TOOLBAR_X_POSITION},
    {"toolbar_y_position", PR_TOOLBAR_Y_POSITION},
    {"trim_ends", PR_TRIM_ENDS},
    {"vert_max_size", PR_VERT_MAX_SIZE},
    {"vert_min_size", PR_VERT_MIN_SIZE},
    {"vert_shrinking", PR_VERT_SHRINKING},
    {"vertical_anchor", PR_VERTICAL_ANCHOR},
    {"wallpaper_pixmap", PR_WALLPAPER_PIXMAP},
    {"wallpaper_style", PR_WALLPAPER_STYLE},
    {nullptr, 0},
};

// Only the number is filled in, since toolbar_get and toolbar_set pass it to the control and do
// not look at the descriptor. As in the other descriptor tables, a row with number 0 ends the
// list.
const PropDescriptor kAppToolbar[] = {
    {PR_TOOLBAR_ALLOWED_SITES, 0, 0, nullptr, nullptr}, {PR_TOOLBAR_CURRENT_SITE, 0, 0, nullptr, nullptr},
    {PR_TOOLBAR_HIDDEN, 0, 0, nullptr, nullptr},        {PR_TOOLBAR_SHOW_LABELS, 0, 0, nullptr, nullptr},
    {PR_TOOLBAR_X_POSITION, 0, 0, nullptr, nullptr},    {PR_TOOLBAR_Y_POSITION, 0, 0, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// These three share no handler, so each row names its own pair and the class row uses pr_desc_get
// and pr_desc_set.
const PropDescriptor kAppOwn[] = {
    {PR_TITLE, 0, 0, title_get, title_set},
    {PR_DEFAULT_ROW_MARGIN, 0, 0, row_margin_get, row_margin_set},
    {PR_MESSAGE_BOX_WIDTH, 0, 0, message_box_width_get, message_box_width_set},
    {0, 0, 0, nullptr, nullptr},
};

// The second column is the attribute the handlers find in desc->param. startup and max_min name
// just one bit of their pair (132 with 133, 136 with 134); attr_get and attr_set know the other.
const PropDescriptor kScreenAttrs[] = {
    {PR_STARTUP, 132, 0, nullptr, nullptr},       {PR_MAX_MIN, 136, 0, nullptr, nullptr},
    {PR_GRID_HEIGHT, 10, 0, nullptr, nullptr},    {PR_GRID_WIDTH, 9, 0, nullptr, nullptr},
    {PR_MIN_HORIZ_SPACE, 48, 0, nullptr, nullptr}, {PR_MIN_VERT_SPACE, 49, 0, nullptr, nullptr},
    {PR_REGION_MARGIN, 50, 0, nullptr, nullptr},  {PR_POPUP_MENU, 12, 0, nullptr, nullptr},
    {PR_CLOSE_ITEM, 130, 0, nullptr, nullptr},    {PR_KEEP_IN_FRAME, 143, 0, nullptr, nullptr},
    {PR_KEEP_ON_TOP, 142, 0, nullptr, nullptr},   {PR_PARENT_WINDOW, 148, 0, nullptr, nullptr},
    {PR_POINTER, 7, 0, nullptr, nullptr},         {PR_ICON, 3, 0, nullptr, nullptr},
    {PR_WALLPAPER_PIXMAP, 59, 0, nullptr, nullptr}, {PR_WALLPAPER_STYLE, 156, 0, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Two property pairs share attributes 13 and 14, so writing gui_height also changes what height
// reads. They are apart from kScreenAttrs because their getter is size_get.
const PropDescriptor kScreenSizes[] = {
    {PR_GUI_HEIGHT, 13, 0, nullptr, nullptr}, {PR_GUI_WIDTH, 14, 0, nullptr, nullptr},
    {PR_HEIGHT, 13, 0, nullptr, nullptr},     {PR_WIDTH, 14, 0, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Used for screens as well as areas; shrink_get and shrink_set turn the stored letter into 0, 1 or
// 2.
const PropDescriptor kShrinks[] = {
    {PR_HORIZ_SHRINKING, 52, 0, nullptr, nullptr}, {PR_VERT_SHRINKING, 53, 0, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The third column is the mask of widget types that have the property. keep_image_size is open to
// each type here because attr_get makes it depend on a stored active pixmap.
const PropDescriptor kWidgetTyped[] = {
    {PR_GUI_HEIGHT, 13, kNotTabCard, nullptr, nullptr},
    {PR_GUI_WIDTH, 14, kNotTabCard, nullptr, nullptr},
    {PR_HEIGHT, 13, kNotTabCard, nullptr, nullptr},
    {PR_WIDTH, 14, kNotTabCard, nullptr, nullptr},
    {PR_AUTO_HORIZ_RESIZE, 157, bits({2, 3, 9, 20}), nullptr, nullptr},
    {PR_AUTO_VERT_RESIZE, 158, bits({3, 9, 20}), nullptr, nullptr},
    {PR_HORIZ_MIN_SIZE, 62, bits({2, 3, 9}), nullptr, nullptr},
    {PR_VERT_MIN_SIZE, 63, bits({3, 9}), nullptr, nullptr},
    {PR_HORIZ_MAX_SIZE, 64, bits({2, 3, 9}), nullptr, nullptr},
    {PR_VERT_MAX_SIZE, 65, bits({3, 9}), nullptr, nullptr},
    {PR_ACTIVE_PIXMAP, 28, bits({1, 4, 5, 6, 7, 15}), nullptr, nullptr},
    {PR_ARMED_PIXMAP, 29, bits({4, 5, 6, 7}), nullptr, nullptr},
    {PR_INACTIVE_PIXMAP, 36, bits({1, 4, 5, 6, 7}), nullptr, nullptr},
    {PR_CUSTOMER_DRAWN, 152, bits({1, 4, 5}), nullptr, nullptr},
    {PR_KEEP_IMAGE_SIZE, 159, kAllTypes, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Widgets, labels and areas share this table; position_get sorts out which kinds and classes lack
// an edge.
const PropDescriptor kPositions[] = {
    {PR_GUI_START_ROW, 16, 0, nullptr, nullptr}, {PR_GUI_START_COLUMN, 15, 0, nullptr, nullptr},
    {PR_GUI_END_ROW, 37, 0, nullptr, nullptr},   {PR_GUI_END_COLUMN, 38, 0, nullptr, nullptr},
    {PR_GUI_SPACING, 17, 0, nullptr, nullptr},   {PR_START_ROW, 16, 0, nullptr, nullptr},
    {PR_START_COLUMN, 15, 0, nullptr, nullptr},  {PR_END_ROW, 37, 0, nullptr, nullptr},
    {PR_END_COLUMN, 38, 0, nullptr, nullptr},    {0, 0, 0, nullptr, nullptr},
};

const PropDescriptor kAnchors[] = {
    {PR_HORIZ_ANCHOR, 18, 0, nullptr, nullptr}, {PR_VERTICAL_ANCHOR, 19, 0, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const PropDescriptor kActiveXRows[] = {
    {PR_CONTROL_NAME, 70, 0, nullptr, nullptr}, {PR_CLSID, 72, 0, nullptr, nullptr},
    {PR_OTHER_PROPS, 73, 0, nullptr, nullptr},  {0, 0, 0, nullptr, nullptr},
};

// Labels have no type mask: their rows go straight to attr_get and attr_set.
const PropDescriptor kLabelAttrs[] = {
    {PR_GUI_HEIGHT, 13, 0, nullptr, nullptr}, {PR_GUI_WIDTH, 14, 0, nullptr, nullptr},
    {PR_HEIGHT, 13, 0, nullptr, nullptr},     {PR_WIDTH, 14, 0, nullptr, nullptr},
    {PR_ACTIVE_PIXMAP, 28, 0, nullptr, nullptr}, {0, 0, 0, nullptr, nullptr},
};

// These masks use the bits that box_class returns, not widget types, and have to change together
// with it.
constexpr unsigned kGrids = 8;
constexpr unsigned kBoxes = 1;
constexpr unsigned kAutoHoriz = 16 | 8 | 2; // charts, grids, horizontal lines
constexpr unsigned kAutoVert = 16 | 8 | 4;  // charts, grids, vertical lines

// box_get tests the mask column. Trimming is for the two kinds of line (2 | 4), and the region's
// spaces and margin are for plain boxes.
const PropDescriptor kBoxRows[] = {
    {PR_GUI_HEIGHT, 13, kGrids, nullptr, nullptr},
    {PR_GUI_WIDTH, 14, kGrids, nullptr, nullptr},
    {PR_HEIGHT, 13, kGrids, nullptr, nullptr},
    {PR_WIDTH, 14, kGrids, nullptr, nullptr},
    {PR_ROW_MARGIN, 76, kGrids, nullptr, nullptr},
    {PR_AUTO_HORIZ_RESIZE, 157, kAutoHoriz, nullptr, nullptr},
    {PR_AUTO_VERT_RESIZE, 158, kAutoVert, nullptr, nullptr},
    {PR_HORIZ_MIN_SIZE, 62, kAutoHoriz, nullptr, nullptr},
    {PR_VERT_MIN_SIZE, 63, kAutoVert, nullptr, nullptr},
    {PR_HORIZ_MAX_SIZE, 64, kAutoHoriz, nullptr, nullptr},
    {PR_VERT_MAX_SIZE, 65, kAutoVert, nullptr, nullptr},
    {PR_POSITION_REGION, 153, kBoxes, nullptr, nullptr},
    {PR_MIN_HORIZ_SPACE, 48, kBoxes, nullptr, nullptr},
    {PR_MIN_VERT_SPACE, 49, kBoxes, nullptr, nullptr},
    {PR_REGION_MARGIN, 50, kBoxes, nullptr, nullptr},
    {PR_TRIM_ENDS, 67, 2 | 4, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The larger stride goes with kAppOwn, the one table whose rows carry their own handlers.
constexpr int kStride = 12;
constexpr int kStrideOwn = 20;

// Joins an object kind, a descriptor table and the pair of handlers for its rows. One kind has
// several rows because its tables need different checks when read, while most writes meet again in
// attr_set. The row with a null table ends the list.
const PropClassRow kClasses[] = {
    {SM_OBJ_APPLICATION, kAppToolbar, kStride, toolbar_get, toolbar_set},
    {SM_OBJ_APPLICATION, kAppOwn, kStrideOwn, pr_desc_get, pr_desc_set},
    {SM_OBJ_SCREEN, kScreenAttrs, kStride, attr_get, attr_set},
    {SM_OBJ_SCREEN, kScreenSizes, kStride, size_get, attr_set},
    {SM_OBJ_SCREEN, kShrinks, kStride, shrink_get, shrink_set},
    {SM_OBJ_WIDGET, kWidgetTyped, kStride, typed_get, attr_set},
    {SM_OBJ_WIDGET, kPositions, kStride, position_get, attr_set},
    {SM_OBJ_WIDGET, kAnchors, kStride, anchor_get, anchor_set},
    {SM_OBJ_WIDGET, kActiveXRows, kStride, activex_get, activex_set},
    {SM_OBJ_LABEL, kLabelAttrs, kStride, attr_get, attr_set},
    {SM_OBJ_LABEL, kPositions, kStride, position_get, attr_set},
    {SM_OBJ_LABEL, kAnchors, kStride, anchor_get, anchor_set},
    {SM_OBJ_AREA, kBoxRows, kStride, box_get, attr_set},
    {SM_OBJ_AREA, kPositions, kStride, position_get, attr_set},
    {SM_OBJ_AREA, kAnchors, kStride, anchor_get, anchor_set},
    {SM_OBJ_AREA, kShrinks, kStride, shrink_get, shrink_set},
    {0, nullptr, 0, nullptr, nullptr},
};

} // namespace

extern "C" int pi_install_widget_props(void)
{
    // Once: the registry answers whether the set is in (a reset registry forgets it).
    if (pr_set_registered(PR_PI))
        return 0;
    return pr_register_props(PR_PI, kNames, kClasses);
}

void pi_props_reset()
{
    // Only the width is reset here; the registration of the set belongs to the registry.
    message_box_width = kMessageBoxWidthDefault;
}

int pi_message_box_width() { return message_box_width; }

void pi_prop_changed(int attribute, int kind, void *object)
{
    // Passes a changed attribute to the presentation record that belongs to the kind of object.
    // The kind must match the object, since it alone selects the cast. Widgets, labels and areas
    // without a record are skipped silently, and so are other kinds.
    if (!object)
        return;
    switch (kind) {
    case SM_OBJ_SCREEN:
        pi_form_attr_changed(pi_screen_form(static_cast<SmScreen *>(object)), attribute);
        break;
    case SM_OBJ_WIDGET:
        if (PiArray *array = pi_widget_array(static_cast<SmWidget *>(object)))
            pi_array_attr_changed(array, attribute);
        break;
    case SM_OBJ_LABEL:
        if (PiLabel *label = pi_label_of(static_cast<SmLabel *>(object)))
            pi_label_attr_changed(label, attribute);
        break;
    case SM_OBJ_AREA:
        if (PiGraph *graph = pi_graph_of(static_cast<SmArea *>(object)))
            pi_graph_attr_changed(graph, attribute);
        break;
    default:
        break;
    }
}

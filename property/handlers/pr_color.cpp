// Colour and attribute properties of screens, widgets, display texts and boxes.
//
// A colour is given either by bits of the object's display attribute or by a colour edit in
// its edit list (keys 83 foreground, 84 background, 85 border foreground, 86 border
// background: mode 1 a colour name, mode 2 the colour scheme). A colour edit overrides the
// bits, so the number properties refuse to read bits that a colour edit hides.
#include "property/handlers/pr_handlers.h"

#include "screen/arrays/array_scroll.h"
#include "screen/objects/manager_slots.h"
#include "property/core/manager_slots.h"
#include "property/core/pr_shared.h"
#include "screen/field/field_ref.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
#include "vnt/pi_driver.h"
#include "vnt/sm_memory.h"

#include <cstring>

namespace {

constexpr int kForeground = 83;
constexpr int kBackground = 84;
constexpr int kBorderForeground = 85;
constexpr int kBorderBackground = 86;
// A background with this bit takes its colour from the container. It replaces the colour bits and
// is not combined with them.
constexpr unsigned kContainer = 0x4000;
constexpr unsigned kBackgroundBits = 0xC700;
// A mask that touches these bits is answered as a number, any other as a flag.
constexpr unsigned kColourBits = 0x707;
constexpr unsigned kPasswordBit = 0x8;
// kBackgroundBits without the container bit, for a screen's own background.
constexpr unsigned kScreenBackground = 0x8700;
constexpr unsigned kWidgetRecompute = 0x1;

struct ColourName {
    const char *name;
    unsigned value;
};

// The bright colours are the plain ones plus 0x80: Red is 4 and Brightred 0x84.
const ColourName foreground_names[] = {
    {"Black", 0},          {"Blue", 1},          {"Green", 2},           {"Cyan", 3},
    {"Red", 4},            {"Magenta", 5},       {"Yellow", 6},          {"White", 7},
    {"Brightblack", 0x80}, {"Brightblue", 0x81}, {"Brightgreen", 0x82},  {"Brightcyan", 0x83},
    {"Brightred", 0x84},   {"Brightmagenta", 0x85}, {"Brightyellow", 0x86}, {"Brightwhite", 0x87},
};

// The foreground values moved up by eight bits, so Red is 0x400 and Brightred 0x8400. Container
// exists for backgrounds alone.
const ColourName background_names[] = {
    {"Black", 0},            {"Blue", 0x100},          {"Green", 0x200},
    {"Cyan", 0x300},         {"Red", 0x400},           {"Magenta", 0x500},
    {"Yellow", 0x600},       {"White", 0x700},         {"Brightblack", 0x8000},
    {"Brightblue", 0x8100},  {"Brightgreen", 0x8200},  {"Brightcyan", 0x8300},
    {"Brightred", 0x8400},   {"Brightmagenta", 0x8500}, {"Brightyellow", 0x8600},
    {"Brightwhite", 0x8700}, {"Container", 0x4000},
};

// The value must match a row exactly; a combination of foreground and background bits has no name
// and gives null.
template <std::size_t N> const char *name_of(const ColourName (&table)[N], unsigned value)
{
    for (const ColourName &row : table)
        if (row.value == value)
            return row.name;
    return nullptr;
}

// Names are compared with case, so "red" is not found. A null or unknown name gives -1, which no
// row uses.
template <std::size_t N> int value_of(const ColourName (&table)[N], const char *name)
{
    for (const ColourName &row : table)
        if (name && std::strcmp(row.name, name) == 0)
            return static_cast<int>(row.value);
    return -1;
}

// The mode of a colour edit (0 none) and, for mode 1, its name.
int colour_mode(void *object, int code, const char **name)
{
    int length = 0;
    const unsigned char *data = edit_find_nth(obj_chain(object), code, -1, 1, &length);
    if (name)
        *name = "";
    if (!data || length < 1)
        return 0;
    // The first byte of the edit is the mode and the name follows. Copying stops at a zero byte,
    // at the end of the edit or when the scratch buffer is full, so a name without a terminator is
    // handled too. The caller gets a pointer into the scratch buffer and must not free it.
    if (data[0] == 1 && name && length > 1) {
        char *copy = sm_scratch_buf();
        int n = 0;
        while (n + 1 < length && n < SM_SCRATCH_SIZE - 1 && data[1 + n])
            n++;
        std::memcpy(copy, data + 1, static_cast<std::size_t>(n));
        copy[n] = '\0';
        *name = copy;
    }
    return data[0];
}

// The colour edit that governs the bits of a mask.
int governing_code(const PropRequest *request, unsigned mask)
{
    // A mask with background bits counts as background even if it holds others as well, such as
    // 0xD7F7; a style bit such as 0x10 counts as foreground. On a screen everything but
    // PR_BG_COLOR_NUM belongs to the border.
    bool background = (mask & kBackgroundBits) != 0;
    if (request->kind == SM_OBJ_SCREEN) {
        if (request->prop == PR_BG_COLOR_NUM)
            return kBackground;
        return background ? kBorderBackground : kBorderForeground;
    }
    return background ? kBackground : kForeground;
}

SmWidget *widget_of(PropRequest *request) { return static_cast<SmWidget *>(request->object); }

bool password_hidden(const SmWidget *widget)
{
    // The first element answers for the whole widget, and a widget without elements is not hidden.
    return widget->first && (widget->first->bits[1] & 0x40);
}

// The element a widget request addresses for reading: with occurrence 0 or an element id the
// first or given element; with a plain occurrence the element that shows it (null otherwise).
int widget_element(PropRequest *request, SmElement **element, bool *plain_occurrence)
{
    SmWidget *widget = widget_of(request);
    *plain_occurrence = false;
    if (!widget->first)
        return PR_E_ITEM;
    int n = request->occurrence;
    if (n == 0) {
        *element = widget->first;
        return 0;
    }
    if (request->flags & PR_ID_ELEMENT) {
        if (n < 1 || n > widget->element_count)
            return PR_E_ITEM;
        *element = widget->first + (n - 1);
        return 0;
    }
    *plain_occurrence = true;
    // The call gives a field number, 0 when no element shows the occurrence and a negative value
    // when there is no such occurrence. The widget's elements have consecutive field numbers: if
    // the first is 12, field 14 is first + 2.
    int field = widget_element_showing(widget, n);
    if (field < 0)
        return PR_E_ITEM;
    *element = field > 0 ? widget->first + (field - widget->first->field_no) : nullptr;
    return 0;
}

void announce_element(SmElement *element, unsigned previous, long extra)
{
    ElementAnnouncement announcement{element, static_cast<long>(previous), extra};
    pr_pi_request(PI_CTL_ATTR_CHANGED, 0, &announcement);
}

// Prepares an object for a colour-edit change, as the kinds need it.
void prepare_colour_change(PropRequest *request)
{
    // Setters for colour edits mark the object here, so that the next drawing looks at the edit
    // again. A widget also drops its computed colours, and its screen is flagged if it has one.
    SmScreen *screen = obj_head(request->object)->owner;
    switch (request->kind) {
    case SM_OBJ_SCREEN:
        static_cast<SmScreen *>(request->object)->flags |= SCR_REDRAW_ALL;
        break;
    case SM_OBJ_WIDGET:
        widget_of(request)->state |= kWidgetRecompute;
        manager_widget_color_invalidate(widget_of(request));
        if (screen)
            screen->flags |= SCR_WIDGETS_MARKED;
        break;
    default:
        pr_obj_mark_redraw(request->object);
        break;
    }
}

// Returns the address, so the getter and the setter work on the same word. Widgets give null
// because their attributes lie on their elements.
unsigned *plain_attr(PropRequest *request, unsigned mask)
{
    switch (request->kind) {
    case SM_OBJ_SCREEN: {
        auto *screen = static_cast<SmScreen *>(request->object);
        return request->prop == PR_BG_COLOR_NUM && (mask & kBackgroundBits) ? &screen->default_attr
                                                                             : &screen->border_attr;
    }
    case SM_OBJ_LABEL: return &static_cast<SmLabel *>(request->object)->attr;
    case SM_OBJ_AREA: return &static_cast<SmArea *>(request->object)->attr;
    default: return nullptr;
    }
}

// For a single style bit any value other than 0 sets it, so 1 with mask 0x1000 gives 0x1000. For
// other masks a value with the container bit gives that bit alone: 0x4300 becomes 0x4000.
unsigned new_bits(unsigned mask, int value)
{
    unsigned v = static_cast<unsigned>(value);
    switch (mask) {
    case 0x8:
    case 0x10:
    case 0x20:
    case 0x40:
    case 0x1000: return v ? mask : 0;
    default: return (v & kContainer) ? kContainer : (v & mask);
    }
}

} // namespace

int pr_color_type_get(PropRequest *request)
{
    // A colour edit belongs to the widget as a whole, so a request for one occurrence is refused,
    // as in the other three colour-edit handlers.
    if (request->kind == SM_OBJ_WIDGET && request->occurrence)
        return PR_E_ITEM;
    request->type = PR_TYPE_INT;
    request->ival = colour_mode(request->object, request->desc->param, nullptr);
    return 0;
}

int pr_color_type_set(PropRequest *request)
{
    if (request->kind == SM_OBJ_WIDGET && request->occurrence)
        return PR_E_ITEM;
    int code = request->desc->param;
    // The record starts with its own length, then the key and the mode. Mode 1 gets an empty name,
    // {4, key, 1, 0}, which pr_color_name_set can fill later; mode 2 has no name, {3, key, 2}.
    // With 0 the record stays all zero.
    unsigned char record[5] = {0};
    switch (request->ival) {
    case 0: break;
    case 1:
        record[0] = 4, record[1] = static_cast<unsigned char>(code), record[2] = 1, record[3] = 0;
        break;
    case 2: record[0] = 3, record[1] = static_cast<unsigned char>(code), record[2] = 2; break;
    default: return PR_E_PROP_VAL;
    }
    // Reached only with a valid mode, so a refused value leaves no redraw marks behind.
    prepare_colour_change(request);
    if (edit_set_paired(request->object, code, record) < 0)
        return PR_E_MALLOC;
    if (SmScreen *screen = obj_head(request->object)->owner) {
        screen->flags |= SCR_REDRAW_ALL;
        manager_screen_recolor(screen);
    }
    // Without a colour edit the object's font may again come from what it inherits.
    if (request->ival == 0)
        manager_obj_font_refresh(request->object);
    return 0;
}

int pr_color_name_get(PropRequest *request)
{
    if (request->kind == SM_OBJ_WIDGET && request->occurrence)
        return PR_E_ITEM;
    int code = request->desc->param;
    const char *name;
    int mode = colour_mode(request->object, code, &name);
    // Mode 2 takes the colour from the scheme, so there is no name to report.
    if (mode == 2)
        return PR_E_PROP;
    request->type = PR_TYPE_STR;
    if (mode == 1) {
        request->sval = name;
        return 0;
    }
    // Without a colour edit the name is derived from the attribute bits by asking the number
    // property of the same object. This relies on each colour number property having the id right
    // after its name property.
    unsigned space = request->flags & (PR_ID_SPACE_MASK | PR_ID_ELEMENT);
    PropRequest number;
    int answer = pr_prepare_request(space, request->object_id, request->occurrence,
                                    request->prop + 1, 0, &number);
    if (answer < 0)
        return answer;
    unsigned value = static_cast<unsigned>(number.ival);
    // The two tables share no value but 0, which is Black in both, so trying them in turn cannot
    // give a wrong name: 4 is found as Red in the first and 0x400 as Red in the second.
    const char *found = name_of(foreground_names, value);
    if (!found)
        found = name_of(background_names, value);
    if (!found)
        return PR_E_ERROR;
    request->type = PR_TYPE_STR;
    request->sval = found;
    return 0;
}

int pr_color_name_set(PropRequest *request)
{
    if (request->kind == SM_OBJ_WIDGET && request->occurrence)
        return PR_E_ITEM;
    int code = request->desc->param;
    const char *text = request->sval ? request->sval : "";
    // With a mode 1 edit in place any text is stored as the name, without a look at the tables.
    // Otherwise the name must be in the table and is turned into attribute bits.
    if (colour_mode(request->object, code, nullptr) == 1) {
        unsigned char data[EDIT_RECORD_MAX];
        std::size_t length = std::strlen(text);
        if (length + 5 > EDIT_RECORD_MAX)
            return PR_E_RANGE;
        data[0] = 1;
        std::memcpy(data + 1, text, length + 1);
        // The data are the mode byte, the text and its zero byte: "Red" makes 5 bytes. The length
        // test above leaves three further bytes of the record free.
        if (edit_put(request->object, code, -1, 0, data, static_cast<int>(length + 2)) < 0)
            return PR_E_MALLOC;
    } else {
        bool foreground = code == kForeground || code == kBorderForeground;
        int value = foreground ? value_of(foreground_names, text) : value_of(background_names, text);
        if (value < 0)
            return PR_E_PROP_VAL;
        unsigned space = request->flags & (PR_ID_SPACE_MASK | PR_ID_ELEMENT);
        // The number property does the actual change, so pr_attr_set's rules apply here too.
        // Background "Red" is handed over as 0x400.
        int answer = pr_set_int(space, request->object_id, request->occurrence, request->prop + 1,
                                0, value);
        if (answer < 0)
            return answer;
    }
    if (request->kind == SM_OBJ_WIDGET) {
        SmWidget *widget = widget_of(request);
        // Elements on a screen flagged SCR_LDB are not announced to the driver.
        bool quiet = widget->head.owner && (widget->head.owner->flags & SCR_LDB);
        for (int i = 0; i < widget->element_count; i++)
            if (pr_pi_running() && !quiet)
                announce_element(widget->first + i, widget->first[i].attr, 0);
    }
    prepare_colour_change(request);
    // Screens, display texts and boxes take their colours from their edits when recoloured.
    if (request->kind != SM_OBJ_WIDGET)
        if (SmScreen *screen = obj_head(request->object)->owner)
            manager_screen_recolor(screen);
    return 0;
}

int pr_attr_get(PropRequest *request)
{
    unsigned mask = static_cast<unsigned>(request->desc->param);
    unsigned value = 0;
    // The password bit is no colour, so a colour edit cannot hide it.
    bool check_edit = mask != kPasswordBit;
    if (request->kind == SM_OBJ_WIDGET) {
        SmWidget *widget = widget_of(request);
        bool hidden = password_hidden(widget);
        // Where the first element carries the hidden-password bit, the password property itself is
        // refused, and so is a request for a plain occurrence.
        if (hidden && request->prop == PR_PASSWORD_FIELD)
            return PR_E_PROP;
        SmElement *element = nullptr;
        bool plain = false;
        if (int error = widget_element(request, &element, &plain))
            return error;
        if (plain) {
            if (hidden)
                return PR_E_ITEM;
            // A plain occurrence is read from its run-time attribute or the element's effective
            // colour, so the colour edit is not consulted.
            check_edit = false;
            // An occurrence no element shows keeps only its data here, no attribute.
            if (!element)
                return PR_E_PROP;
        }
        // The occurrence's own attribute when it has one, else the element's colour.
        value = plain && element->run_attr ? element->run_attr : manager_elem_effective_attr(element);
    } else {
        unsigned *attr = plain_attr(request, mask);
        if (!attr)
            return PR_E_PROP;
        value = *attr;
    }
    if (check_edit) {
        // The bits would not be the colour seen on screen while an edit governs them, so they are
        // not reported.
        int mode = colour_mode(request->object, governing_code(request, mask), nullptr);
        if (mode == 1 || mode == 2)
            return PR_E_PROP;
    }
    unsigned result = value & mask;
    // The container bit stands alone in the answer, even if colour bits are stored beside it.
    if (result & kContainer)
        result = kContainer;
    request->type = (mask & kColourBits) ? PR_TYPE_UINT : PR_TYPE_FLAG;
    request->ival = static_cast<int>(result);
    return 0;
}

int pr_attr_set(PropRequest *request)
{
    unsigned mask = static_cast<unsigned>(request->desc->param);
    unsigned bits = new_bits(mask, request->ival);
    switch (request->kind) {
    case SM_OBJ_SCREEN: {
        auto *screen = static_cast<SmScreen *>(request->object);
        screen->flags |= SCR_REDRAW_ALL;
        // Just the bits of kScreenBackground are replaced: 0x0107 with value 0x400 becomes 0x0407.
        // A container value has none of these bits, so it leaves the background at 0.
        if (request->prop == PR_BG_COLOR_NUM)
            screen->default_attr = (screen->default_attr & ~kScreenBackground) |
                                   (bits & kScreenBackground);
        else
            screen->border_attr = (screen->border_attr & ~mask) | bits;
        manager_screen_recolor(screen);
        return 0;
    }
    case SM_OBJ_LABEL:
    case SM_OBJ_AREA: {
        unsigned *attr = plain_attr(request, mask);
        pr_obj_mark_redraw(request->object);
        *attr = (*attr & ~mask) | bits;
        if (SmScreen *screen = obj_head(request->object)->owner)
            manager_screen_recolor(screen);
        return 0;
    }
    case SM_OBJ_WIDGET: break;
    default: return PR_E_PROP;
    }
    SmWidget *widget = widget_of(request);
    if (!widget->first)
        return PR_E_ITEM;
    // An element's colour, or (extra 1) the run-time attribute of the occurrence it shows,
    // which starts from the colour when it has none.
    auto change = [&](SmElement *element, long extra) {
        if (extra) {
            const unsigned previous = element->run_attr ? element->run_attr : element->attr;
            manager_elem_set_attr_override(element, (previous & ~mask) | bits);
            return 0u;
        }
        // The base attribute is changed together with the current one, so both agree on the masked
        // bits. The result tells whether the container bit flipped, as from 0x4000 to 0x400.
        const unsigned previous = element->attr;
        manager_elem_set_attr(element, (previous & ~mask) | bits);
        element->base_attr = (element->base_attr & ~mask) | bits;
        return (previous ^ element->attr) & kContainer;
    };
    int n = request->occurrence;
    unsigned container_changed = 0;
    // Occurrence 0 changes all elements. An element id changes one element's colour, and a plain
    // occurrence changes the run-time attribute of the element that shows it.
    if (n == 0) {
        for (int i = 0; i < widget->element_count; i++)
            container_changed |= change(widget->first + i, 0);
    } else if (request->flags & PR_ID_ELEMENT) {
        if (n < 1 || n > widget->element_count)
            return PR_E_ITEM;
        container_changed |= change(widget->first + (n - 1), 0);
    } else {
        // A run-time attribute cannot refer to the container, so such a value is refused before
        // the occurrence is looked up.
        if (bits & kContainer)
            return PR_E_PROP;
        int field = widget_element_showing(widget, n);
        if (field < 0)
            return PR_E_ITEM;
        // The attribute of an occurrence that no element shows lives with the array's store,
        // which keeps no attributes yet.
        if (field == 0)
            return PR_E_PROP;
        change(widget->first + (field - widget->first->field_no), 1);
    }
    pr_obj_mark_redraw(widget);
    // The screen is recoloured only if an element began or stopped taking its background from the
    // container; other changes need just the redraw.
    if (container_changed && widget->head.owner)
        manager_screen_recolor(widget->head.owner);
    return 0;
}

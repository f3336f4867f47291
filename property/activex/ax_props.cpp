// ActiveX property strings and "ax_" properties (see ax_props.h).
//
// The name table only grows while the program runs, so an id once handed out keeps naming the
// same property. Names compare without regard to case (Caption and caption are one property);
// the stored strings keep the spelling the screen gave them.
#include "property/activex/ax_props.h"

#include "screen/objects/obj_ids.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/sm_screen.h"
#include "vnt/sm_comhook.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_prop.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Ids start here and are handed out in order of arrival: the first name added gets kFirstId, the
// second kFirstId + 1, whatever place each takes in the sorted table.
constexpr int kFirstId = PR_ACTIVEX;
constexpr std::size_t kMostNames = 1024;
constexpr int kPropertyKey = 62;
constexpr int kWidgetActiveX = 20;
constexpr unsigned kAskingForSet = 0x200;
constexpr unsigned kNoLiveValue = 0x400;
constexpr unsigned kStoredOnFailure = 0x100;
constexpr int kScratch = 256;

// COM statuses of the property calls (HRESULTs as the 32-bit status holds them).
constexpr int kUnknownName = static_cast<int>(0x80020006u);    // DISP_E_UNKNOWNNAME
constexpr int kWrongTypeKind = static_cast<int>(0x8002802Au);  // TYPE_E_WRONGTYPEKIND
constexpr int kInvalidArgument = static_cast<int>(0x80070057u); // E_INVALIDARG

// The id has to be kept beside the name because later insertions shift entries; a position in the
// table is no substitute for it.
struct AxPropName {
    std::string name;
    int id;
};
// Sorting serves the lookup by name. A lookup by id walks the whole table, since ids are not in
// table order.
std::vector<AxPropName> names; // sorted by name, case-insensitive

// Gives a negative, zero or positive order like strcmp, after lowering both sides. The insertion
// order and the binary search both rest on this one comparison, so a change here must suit both.
int compare_names(const char *a, const char *b)
{
    for (;; a++, b++) {
        int ca = sm_tolower(static_cast<unsigned char>(*a));
        int cb = sm_tolower(static_cast<unsigned char>(*b));
        // Equal characters that are both NUL end the loop with 0; a name that is a prefix of the
        // other differs at its NUL and sorts first.
        if (ca != cb || !ca)
            return ca - cb;
    }
}

// Position of the name, or where it would go; *found tells which.
std::size_t search(const char *name, bool *found)
{
    std::size_t low = 0, high = names.size();
    while (low < high) {
        std::size_t middle = (low + high) / 2;
        int order = compare_names(names[middle].name.c_str(), name);
        if (order == 0) {
            *found = true;
            return middle;
        }
        if (order < 0)
            low = middle + 1;
        else
            high = middle;
    }
    *found = false;
    return low;
}

// The order is tied to AxPropType: the parser turns index i into type i + 1 and the formatter
// reads index type - 1. A new prefix needs its enumerator in the same place, and the parser's loop
// bound and the formatter's range check extended.
const char *const prefixes[] = {"(int)", "(bool)", "(color)", "(date)"};

// Indexed by the low 24 bits of a system colour, so the order matters: &H80000005 picks entry 5, "
// Window". The leading space separates the name from the hexadecimal digits it is appended to.
const char *const system_colours[] = {
    " Scrollbar", " Background", " ActiveCaption", " InactiveCaption", " Menu", " Window",
    " WindowFrame", " MenuText", " WindowText", " CaptionText", " ActiveBorder", " InactiveBorder",
    " AppWorkspace", " Highlight", " HighlightText", " BtnFace", " BtnShadow", " GrayText",
    " BtnText", " InactiveCaptionText", " BtnHighlight", " 3DDkShadow", " 3DLight", " InfoText",
    " infoBk"};

// Text longer than 255 characters is cut. The argument is a std::string, so a source that itself
// lies in a scratch buffer has been copied before the buffer is written.
const char *scratch_text(const std::string &text)
{
    char *buffer = sm_scratch_buf();
    std::snprintf(buffer, kScratch, "%s", text.c_str());
    return buffer;
}

SmWidget *activex_widget(PropRequest *request)
{
    if (request->kind != SM_OBJ_WIDGET || !request->object)
        return nullptr;
    auto *widget = static_cast<SmWidget *>(request->object);
    return widget->type == kWidgetActiveX ? widget : nullptr;
}

// The pointer belongs to the table entry and may dangle once a name is added or the table is
// reset, so use it at once or copy it.
const char *name_of_id(int id)
{
    for (const AxPropName &entry : names)
        if (entry.id == id)
            return entry.name.c_str();
    return nullptr;
}

// The widget's n-th stored property string (from 1) up to its first NUL; empty when none.
std::string stored_string(SmWidget *widget, int n)
{
    int length = 0;
    const unsigned char *data = edit_find_nth(widget->head.ext, kPropertyKey, AX_FLAG_PROPERTIES, n, &length);
    if (!data || length < 1)
        return std::string();
    // The stored bytes need not end in NUL. Copying the full length first gives strlen a
    // terminator to stop at, and the resize then drops whatever follows the first NUL.
    std::string string(reinterpret_cast<const char *>(data), static_cast<std::size_t>(length));
    string.resize(std::strlen(string.c_str()));
    return string;
}

// The widget's stored string for a property: its position among the strings (from 1), its
// type, the name as stored and the value (empty when none).
struct StoredProperty {
    int position = 0;
    AxPropType type = AX_PROP_TEXT;
    std::string name, value;
    bool has_value = false;
};

// Compares the parsed names without regard to case and takes the first match, so a later duplicate
// is not reached. A colour arrives in out->value as decimal text, because the parser has already
// converted it.
bool find_stored(SmWidget *widget, const char *wanted, StoredProperty *out)
{
    int count = edit_count(widget->head.ext, kPropertyKey, AX_FLAG_PROPERTIES);
    for (int n = 1; n <= count; n++) {
        const std::string string = stored_string(widget, n);
        if (string.empty())
            continue;
        const char *name = nullptr;
        const char *value = nullptr;
        AxPropType type = ax_prop_parse(string.c_str(), &name, &value);
        if (!name || compare_names(name, wanted) != 0)
            continue;
        // The position counts empty and unmatched strings too, so a set can hand it to edit_put
        // and replace exactly this string.
        out->position = n;
        out->type = type;
        // Copies are needed here: the parser's results point into buffers that later calls may
        // overwrite.
        out->name = name;
        out->has_value = value != nullptr;
        out->value = value ? value : "";
        return true;
    }
    return false;
}

ObjIdNode *node_of(PropRequest *request)
{
    return pr_id_lookup(static_cast<int>(request->flags & PR_ID_SPACE_MASK), request->object_id);
}

// Asks the live control for a property through the COM hook: 0 with the value in *value, -1
// when the hook failed.
int live_value(PropRequest *request, const char *name, std::string *value)
{
    ComHookRequest call{};
    call.object = node_of(request);
    call.text = name;
    call.object_id = request->object_id;
    if (sm_get_com_hook()(SM_COM_GET_PROPERTY, 0, &call) != 0)
        return -1;
    *value = call.value ? std::string(call.value, strnlen(call.value, kScratch - 1)) : std::string();
    return 0;
}

// Needs both a name known to the table and a stored string on this widget, as the string supplies
// the type. The stored value is the starting point, and a live control's answer replaces it unless
// the flags forbid asking.
int ax_prop_get(PropRequest *request)
{
    sm_com_set_status(0);
    SmWidget *widget = activex_widget(request);
    if (!widget) {
        sm_com_set_status(kWrongTypeKind);
        return PR_E_OBJ_TYPE;
    }
    const char *wanted = name_of_id(request->prop);
    StoredProperty stored;
    if (!wanted || !find_stored(widget, wanted, &stored)) {
        sm_com_set_status(kUnknownName);
        return PR_E_PROP;
    }
    // Remains the answer when there is no hook, when the flags rule out the live value, or when
    // the hook fails and kStoredOnFailure is set. Without that flag a failed hook makes the whole
    // get fail.
    std::string value = stored.value;
    // A set reads the stored value only: the change test compares with what the screen keeps.
    if (sm_get_com_hook() && !(request->flags & (kAskingForSet | kNoLiveValue)) &&
        live_value(request, stored.name.c_str(), &value) != 0 && !(request->flags & kStoredOnFailure))
        return PR_E_PROP_VAL;
    switch (stored.type) {
    case AX_PROP_INT:
        request->type = PR_TYPE_INT;
        request->ival = std::atoi(value.c_str());
        break;
    case AX_PROP_BOOL:
        request->type = PR_TYPE_FLAG;
        request->ival = std::atoi(value.c_str());
        break;
    // Text, date and colour all go out as strings. A colour is turned from decimal into its
    // readable form, so 33023 is returned as 255/128/0; an empty colour stays empty.
    default: {
        const char *text = value.c_str();
        if (stored.type == AX_PROP_COLOR && !value.empty())
            text = ax_color_format(value.c_str());
        request->type = PR_TYPE_STR;
        request->sval = scratch_text(text ? text : "");
        break;
    }
    }
    // When the get is made on behalf of a set, success is reported as 1 instead of 0.
    return (request->flags & kAskingForSet) ? 1 : 0;
}

// Converts the request to the stored property's type, offers the value to the live control, and
// only then rewrites the stored string. A control that refuses the value therefore leaves the
// screen's string unchanged.
int ax_prop_set(PropRequest *request)
{
    sm_com_set_status(0);
    SmWidget *widget = activex_widget(request);
    if (!widget) {
        sm_com_set_status(kWrongTypeKind);
        return PR_E_OBJ_TYPE;
    }
    const char *wanted = name_of_id(request->prop);
    // A request that is not a string, or has a null one, counts as empty text; the integer and
    // flag cases below read ival instead.
    const char *given = request->type == PR_TYPE_STR && request->sval ? request->sval : "";
    if (!wanted || std::strlen(wanted) + std::strlen(given) + 5 >= 256) {
        sm_com_set_status(kInvalidArgument);
        return PR_E_PROP_VAL;
    }
    StoredProperty stored;
    if (!find_stored(widget, wanted, &stored)) {
        sm_com_set_status(kUnknownName);
        return PR_E_PROP;
    }
    std::string value;
    switch (stored.type) {
    case AX_PROP_INT: value = std::to_string(request->ival); break;
    // True is written as -1, the COM convention for a true VARIANT_BOOL; a later get returns that
    // -1, not 1.
    case AX_PROP_BOOL: value = request->ival ? "-1" : "0"; break;
    // The control and the formatter both receive the decimal form, so the colour notation the
    // caller used does not matter. Empty text gives an empty value.
    case AX_PROP_COLOR: {
        const char *decimal = ax_color_parse(given);
        value = decimal ? decimal : "";
        break;
    }
    default: value = given; break;
    }
    if (SmComHook hook = sm_get_com_hook()) {
        ComHookRequest call{};
        call.object = node_of(request);
        call.text = wanted;
        call.value = value.c_str();
        call.object_id = request->object_id;
        if (hook(SM_COM_SET_PROPERTY, 0, &call) != 0)
            return PR_E_PROP_VAL;
    }
    // The stored string keeps its own spelling of the name.
    const char *string = ax_prop_format(stored.type, stored.name.c_str(), value.c_str());
    if (edit_put(widget, kPropertyKey, AX_FLAG_PROPERTIES, stored.position, string, 0) < 0)
        return PR_E_MALLOC;
    return 0;
}

// One shared pair of rows and one class row serve all ids: each successful descriptor call
// overwrites them, so a caller must finish with the result before asking for another id.
PropDescriptor descriptor_row[2];
PropClassRow class_row;

} // namespace

// Null, empty and already known names are ignored, and so is a new name once 1024 are held; a
// lookup of such a refused name answers -1.
void ax_prop_add_name(const char *name)
{
    if (!name || !*name || names.size() >= kMostNames)
        return;
    bool found = false;
    std::size_t at = search(name, &found);
    if (found)
        return;
    // The id is computed from the size before the insertion: with three names present the new one
    // gets kFirstId + 3, even if it sorts to the front.
    names.insert(names.begin() + static_cast<long>(at),
                 AxPropName{name, kFirstId + static_cast<int>(names.size())});
}

// Registers the name in each stored string of the widget, after which ax_prop_lookup_id can find
// it. Scanning the same widget again is harmless, as known names keep their ids.
void ax_prop_scan_widget(SmWidget *widget)
{
    if (!widget || widget->type != kWidgetActiveX)
        return;
    int count = edit_count(widget->head.ext, kPropertyKey, AX_FLAG_PROPERTIES);
    for (int n = 1; n <= count; n++) {
        const std::string string = stored_string(widget, n);
        if (string.empty())
            continue;
        const char *name = nullptr;
        ax_prop_parse(string.c_str(), &name, nullptr);
        if (name && *name)
            ax_prop_add_name(std::string(name).c_str());
    }
}

int ax_prop_lookup_id(const char *name)
{
    if (names.empty() || !name)
        return -1;
    // The tests run left to right and stop at the first mismatch, so a string shorter than three
    // characters is not read past its NUL. The letters match in either case: "AX_Caption" looks up
    // "Caption".
    if (sm_tolower(static_cast<unsigned char>(name[0])) != 'a' ||
        sm_tolower(static_cast<unsigned char>(name[1])) != 'x' || name[2] != '_')
        return -1;
    bool found = false;
    std::size_t at = search(name + 3, &found);
    return found ? names[at].id : -1;
}

// Ids are consecutive, so a range test is enough. The answer is 1 or -1, both true as a condition;
// compare it with 1.
int ax_prop_is_id(int id)
{
    return id >= kFirstId && id < kFirstId + static_cast<int>(names.size()) ? 1 : -1;
}

int ax_prop_name_count() { return static_cast<int>(names.size()); }

// Numbering starts again at kFirstId afterwards, so ids obtained before the reset may name other
// properties and must not be kept.
void ax_prop_names_reset() { names.clear(); }

const PropClassRow *ax_prop_descriptor(int id, int kind, const PropDescriptor **descriptor)
{
    if (kind != SM_OBJ_WIDGET || ax_prop_is_id(id) != 1 || !name_of_id(id))
        return nullptr;
    descriptor_row[0] = PropDescriptor{id, 0, 0, ax_prop_get, ax_prop_set};
    descriptor_row[1] = PropDescriptor{};
    class_row = PropClassRow{SM_OBJ_WIDGET, descriptor_row, 20, ax_prop_get, ax_prop_set};
    if (descriptor)
        *descriptor = &descriptor_row[0];
    return &class_row;
}

// Splits "(color) BackColor = #FF8000" into the colour type, the name "BackColor" and the value
// "33023". The prefix is matched with its exact case, and without one the type is text. The name,
// and a value that is not a colour, point into a static buffer valid until the next call; input
// beyond 255 characters is cut.
AxPropType ax_prop_parse(const char *string, const char **name, const char **value)
{
    static char buffer[256];
    std::snprintf(buffer, sizeof buffer, "%s", string ? string : "");
    char *at = buffer;
    while (*at == ' ')
        at++;
    AxPropType type = AX_PROP_TEXT;
    for (int i = 0; i < 4; i++) {
        std::size_t length = std::strlen(prefixes[i]);
        if (std::strncmp(at, prefixes[i], length) == 0) {
            type = static_cast<AxPropType>(i + 1);
            at += length;
            while (*at == ' ')
                at++;
            break;
        }
    }
    // Only the first equals sign separates, so a value may contain further ones. Without any, the
    // value is null, which differs from the empty value of "Caption=".
    char *equals = std::strchr(at, '=');
    char *text = nullptr;
    if (equals) {
        *equals = '\0';
        text = equals + 1;
        while (*text == ' ')
            text++;
    }
    // Runs after the equals sign has become a NUL, so it trims the name only; trailing spaces of
    // the value are kept.
    for (char *end = at + std::strlen(at); end > at && end[-1] == ' ';)
        *--end = '\0';
    if (name)
        *name = at;
    if (value) {
        *value = text;
        // A colour value lands in a scratch buffer instead of the static one, and is null when
        // nothing follows the equals sign.
        if (text && type == AX_PROP_COLOR)
            *value = ax_color_parse(text);
    }
    return type;
}

// Builds the string the parser reads back: type 3, name BackColor and value 33023 give
// "(color)BackColor=255/128/0". A null value leaves out the equals sign, and a colour that cannot
// be formatted is written as given.
const char *ax_prop_format(AxPropType type, const char *name, const char *value)
{
    std::string out = type >= AX_PROP_INT && type <= AX_PROP_DATE ? prefixes[type - 1] : "";
    out += name ? name : "";
    if (value) {
        const char *written = value;
        if (type == AX_PROP_COLOR)
            if (const char *colour = ax_color_format(value))
                written = colour;
        out += "=";
        out += written;
    }
    return scratch_text(out);
}

// Accepts four notations and answers the colour as decimal text with red in the lowest byte, the
// COLORREF layout. Null or empty text gives null; text without leading digits falls to the decimal
// case and gives 0.
const char *ax_color_parse(const char *text)
{
    if (!text || !*text)
        return nullptr;
    unsigned long colour = 0;
    if (text[0] == '#') {
        unsigned long rgb = std::strtoul(text + 1, nullptr, 16);
        // Red and blue change places and green stays: #FF8000 becomes 255 + 32768 + 0 = 33023.
        colour = ((rgb >> 16) & 0xff) | (rgb & 0xff00) | ((rgb & 0xff) << 16);
    } else if (text[0] == '&' && (text[1] == 'H' || text[1] == 'h')) {
        // Conversion stops at the first character that is not a hexadecimal digit, so the colour
        // name that ax_color_format appends, as in "&H80000005 Window", is ignored.
        colour = std::strtoul(text + 2, nullptr, 16) & 0xffffffffUL;
    } else if (std::strchr(text, '/')) {
        unsigned long parts[3] = {0, 0, 0};
        const char *at = text;
        for (int i = 0; i < 3 && at; i++) {
            // Each part keeps its low 8 bits, so 256 becomes 0. Parts left out stay 0: "10/20"
            // gives 10 + 20 * 256 = 5130.
            parts[i] = std::strtoul(at, nullptr, 10) & 0xff;
            at = std::strchr(at, '/');
            if (at)
                at++;
        }
        colour = parts[0] | parts[1] << 8 | parts[2] << 16;
    } else {
        colour = std::strtoul(text, nullptr, 10) & 0xffffffffUL;
    }
    char *buffer = sm_scratch_buf();
    std::snprintf(buffer, kScratch, "%lu", colour);
    return buffer;
}

// The reverse of ax_color_parse: a zero top byte gives red/green/blue, anything else hexadecimal.
// The number is read before the scratch buffer is written, so the argument may lie in that buffer.
const char *ax_color_format(const char *decimal)
{
    if (!decimal || !*decimal)
        return nullptr;
    unsigned long colour = std::strtoul(decimal, nullptr, 10) & 0xffffffffUL;
    char *buffer = sm_scratch_buf();
    if ((colour >> 24) == 0) {
        std::snprintf(buffer, kScratch, "%lu/%lu/%lu", colour & 0xff, (colour >> 8) & 0xff,
                      (colour >> 16) & 0xff);
    } else {
        std::snprintf(buffer, kScratch, "&H%.8lx", colour);
        // With top byte 0x80 the rest is a system colour index: 2147483653 is written as
        // "&H80000005 Window". An index beyond the table gets the digits alone.
        unsigned long index = colour & 0xffffff;
        if ((colour >> 24) == 0x80 && index < sizeof system_colours / sizeof *system_colours)
            std::strncat(buffer, system_colours[index], kScratch - std::strlen(buffer) - 1);
    }
    return buffer;
}

// Property requests: resolving the object, finding the descriptors of the (property, kind)
// pair, running the class getter, converting between value types, and the write half of a set
// with its change test.
//
// A set always reads first: the getter leaves the property's type and current value in the
// request, the new value is converted to that type, and the setter runs only when the value
// differs (or the getter answered 1 to force it). So a script that writes the value a property
// already has causes no redisplay and no change event.
#include "property/activex/ax_props.h"
#include "property/core/pr_index.h"
#include "property/fset/fset.h"

#include "foundation/messages/yes_no_decimal.h"
#include "screen/objects/obj_ids.h"
#include "screen/objects/property_slots.h"
#include "vnt/sm_calc.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"

#include <cstdarg>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Carries reads and writes of properties along one path. pr_prepare_request resolves the object,
// picks a descriptor and runs its getter, leaving the class row and current value in the request.
// Readers convert that value; writers hand the same request to pr_store_value, which relies on the
// row, type and old value found there. last_error is shared by all requests: preparing or storing
// clears it, and a failure in either sets it. At the end the functions are handed to the screen
// model through its slots.
int last_error;

// Only negative answers are recorded; 0 and positive ones pass through untouched, so a getter's 1
// still reaches the caller.
int remember(int answer)
{
    if (answer < 0)
        last_error = answer;
    return answer;
}

// Run before each getter so that one which fails or passes cannot leave its type or value to the
// next.
void reset_value(PropRequest *request)
{
    request->type = PR_TYPE_INT;
    request->ival = 0;
    request->sval = "";
    request->dval = 0;
}

// After each getter: a null text reads as empty, a flag as 0 or 1.
void settle_value(PropRequest *request)
{
    if (request->type == PR_TYPE_STR && !request->sval)
        request->sval = "";
    if (request->type == PR_TYPE_FLAG && request->ival)
        request->ival = 1;
}

// Rounds towards zero, so 2.9 gives 2 and -2.9 gives -2. The bounds are tested first because C++
// leaves the cast undefined for values an int cannot hold.
int truncate_double(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT_MAX;
    if (value <= -2147483648.0)
        return INT_MIN;
    return static_cast<int>(value);
}

// A text as an integer: empty is 0; anything the script number scanner does not read as an
// integer (a real number, more than nine significant digits, not a number) is refused.
int text_to_int(const char *text, int *value)
{
    const char *p = text ? text : "";
    while (*p == ' ' || *p == '\t')
        p++;
    if (!*p) {
        *value = 0;
        return 0;
    }
    // A refused text leaves the caller's value untouched.
    if (ksl_numeric_kind(p, nullptr) != KSL_INTEGER)
        return PR_E_PROP_VAL;
    // The sign is taken off before the digits are scanned and put back afterwards: "-42" is
    // scanned as 42 and stored as -42.
    bool negative = *p == '-';
    if (*p == '+' || *p == '-')
        p++;
    int radix = 10;
    long n = sm_stol_check(&p, &radix);
    *value = static_cast<int>(negative ? -n : n);
    return 0;
}

int text_to_double(const char *text, double *value)
{
    const char *p = text ? text : "";
    while (*p == ' ' || *p == '\t')
        p++;
    if (!*p) {
        *value = 0;
        return 0;
    }
    int kind = ksl_numeric_kind(p, nullptr);
    // Only text that is no number at all is refused; real numbers and integers too long for
    // text_to_int go on to strtod.
    if (kind == KSL_TEXT)
        return PR_E_PROP_VAL;
    if (kind == KSL_INTEGER) {
        int integer;
        if (text_to_int(p, &integer) == 0) {
            *value = integer;
            return 0;
        }
    }
    // The C library's decimal point; the display decimal point is accepted as well.
    char copy[SM_SCRATCH_SIZE];
    // The decimal points are replaced in a copy, since the text belongs to the caller. A text
    // longer than the buffer is cut.
    std::snprintf(copy, sizeof copy, "%s", p);
    for (char *c = copy; *c; c++)
        if (is_decimal_point(static_cast<unsigned char>(*c)))
            *c = '.';
    *value = std::strtod(copy, nullptr);
    return 0;
}

// The letters hold two accepted forms of one answer, and either matches. A null character matches
// nothing, so an empty text is neither yes nor no.
bool letter_in(const char *letters, char c)
{
    return c && letters && (letters[0] == c || letters[1] == c);
}

// The result lives in a scratch buffer the caller does not own, cut to SM_SCRATCH_SIZE. The
// attribute lets the compiler check arguments against the format.
char *scratch_print(const char *format, ...) __attribute__((format(printf, 1, 2)));
char *scratch_print(const char *format, ...)
{
    char *buffer = sm_scratch_buf();
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, SM_SCRATCH_SIZE, format, args);
    va_end(args);
    return buffer;
}

} // namespace

int pr_last_error(void) { return last_error; }

void pr_set_last_error(int error) { last_error = error; }

// Answers the getter's code: negative for failure, with bit 0 of a good answer forcing a later
// store. After an unknown id or a refused occurrence the request has not been filled in and must
// not be read.
int pr_prepare_request(unsigned flags, int id, int occurrence, int prop, int item,
                       PropRequest *request)
{
    last_error = 0;
    ObjIdNode *node = pr_id_lookup(static_cast<int>(flags & PR_ID_SPACE_MASK), id);
    if (!node)
        return remember(PR_E_OBJID);
    if (occurrence != 0 && node->kind != SM_OBJ_WIDGET)
        return remember(PR_E_ITEM);
    *request = PropRequest{};
    // The object's own flags are merged in, so the getter, setter and conversions see them along
    // with the caller's.
    request->flags = flags | node->flags;
    request->kind = node->kind;
    request->object = node->object;
    request->occurrence = occurrence;
    request->object_id = id;
    request->prop = prop;
    request->item = item;
    reset_value(request);
    PropIndexRange range = pr_index_find(prop, node->kind);
    // Properties of ActiveX controls (ids from PR_ACTIVEX) have one row of their own.
    PropIndexEntry activex{};
    // No registered descriptor fits. A lone entry is built so that the loop below treats an
    // ActiveX property like the rest; the request keeps the row and descriptor pointers but not
    // the entry, which may therefore be local.
    if (!range.first) {
        const PropDescriptor *descriptor = nullptr;
        const PropClassRow *row = ax_prop_descriptor(prop, node->kind, &descriptor);
        if (!row)
            return remember(PR_E_PROP);
        activex.prop = prop;
        activex.kind = node->kind;
        activex.row = row;
        activex.desc = descriptor;
        range.first = &activex;
        range.count = 1;
    }
    int answer = PR_E_PROP;
    for (int i = 0; i < range.count; i++) {
        const PropIndexEntry &entry = range.first[i];
        // A row without a getter cannot supply the type and current value that a set needs as
        // well, so it is skipped for both.
        if (!entry.row->get)
            continue;
        request->cls = entry.row;
        request->desc = entry.desc;
        reset_value(request);
        answer = entry.row->get(request);
        settle_value(request);
        // PR_E_PROP from a getter means "not mine" and lets the next descriptor try. Any other
        // answer, errors included, ends the search, and the request keeps the row that gave it.
        if (answer != PR_E_PROP)
            break;
    }
    return remember(answer);
}

// Converts the value in place and changes the type only on success. Only a text source can fail;
// it then keeps its old type, and the error code is returned without being recorded here.
int pr_convert_value(int wanted, PropRequest *request)
{
    int from = request->type;
    switch (from) {
    case PR_TYPE_STR: {
        const char *text = request->sval ? request->sval : "";
        switch (wanted) {
        case PR_TYPE_INT:
        case PR_TYPE_UINT:
            if (int error = text_to_int(text, &request->ival))
                return error;
            break;
        case PR_TYPE_DBL:
            if (int error = text_to_double(text, &request->dval))
                return error;
            break;
        case PR_TYPE_FLAG:
            // Only the first character is compared with the letters, so with "y" among the yes
            // letters "yes" gives 1. Other texts are read as integers, and the end of the function
            // turns a 5 into 1.
            if (letter_in(sm_yes_letters(), text[0])) {
                request->ival = 1;
            } else if (letter_in(sm_no_letters(), text[0])) {
                request->ival = 0;
            } else if (int error = text_to_int(text, &request->ival)) {
                return error;
            }
            break;
        case PR_TYPE_OBJID: {
            if (!*text) {
                request->ival = 0;
                break;
            }
            // The name is tried before the number, so an object whose name consists of digits wins
            // over the id those digits spell.
            int id = pr_obj_id_by_name(static_cast<int>(request->flags & PR_ID_SPACE_MASK), text);
            if (id < 0) {
                int integer;
                if (ksl_numeric_kind(text, nullptr) != KSL_INTEGER || text_to_int(text, &integer))
                    return id;
                id = integer;
            }
            request->ival = id;
            break;
        }
        default:
            break;
        }
        break;
    }
    case PR_TYPE_DBL:
        switch (wanted) {
        case PR_TYPE_STR:
            // The format gives six decimals, so 2.5 becomes "2.500000".
            request->sval = scratch_print("%lf", request->dval);
            break;
        case PR_TYPE_DBL:
            break;
        default:
            // Flags are truncated as well before they are tested, so 0.5 becomes 0.
            request->ival = truncate_double(request->dval);
            break;
        }
        break;
    case PR_TYPE_OBJID:
        if (wanted == PR_TYPE_STR) {
            // Object id 0 reads as no object, matching the empty text that converts to 0 the other
            // way.
            if (request->ival == 0) {
                request->sval = "";
            } else if (const char *name = pr_obj_name(static_cast<int>(request->flags),
                                                      request->ival)) {
                request->sval = name;
            } else {
                // An unnamed object is written with its id in space 0. If that conversion fails,
                // the id is printed as it stands.
                int id0 = pr_id_convert(0, static_cast<int>(request->flags), request->ival);
                request->sval = scratch_print("@id(%d)", id0 < 0 ? request->ival : id0);
            }
        } else if (wanted == PR_TYPE_DBL) {
            request->dval = request->ival;
        }
        break;
    default: // integer, flag, unsigned
        // Only PR_TYPE_INT keeps its sign. With a 32-bit int, a stored -1 prints as "-1" for that
        // type but as "4294967295" for an unsigned one, and the double follows the same rule.
        if (wanted == PR_TYPE_STR)
            request->sval = from == PR_TYPE_INT
                                ? scratch_print("%d", request->ival)
                                : scratch_print("%u", static_cast<unsigned>(request->ival));
        else if (wanted == PR_TYPE_DBL)
            request->dval = from == PR_TYPE_INT
                                ? static_cast<double>(request->ival)
                                : static_cast<double>(static_cast<unsigned>(request->ival));
        break;
    }
    request->type = wanted;
    if (wanted == PR_TYPE_FLAG && request->ival)
        request->ival = 1;
    return 0;
}

// Needs a request that pr_prepare_request has filled, and converts the caller's value in place.
// Answers 0 without calling the setter when nothing changes, otherwise the setter's own answer.
int pr_store_value(int force, PropRequest *request, PropRequest *value)
{
    last_error = 0;
    if (!request->cls || !request->cls->set)
        return remember(PR_E_NO_SET);
    // An object name in the value must be looked up in the same id space as the object being set.
    value->flags = request->flags;
    if (int error = pr_convert_value(request->type, value))
        return remember(error);
    // Both sides now have the property's type: a current integer 5 set with the text "5" compares
    // 5 with 5 and stops here. Texts are compared with case.
    if (!force) {
        bool equal;
        switch (request->type) {
        case PR_TYPE_STR:
            equal = (!request->sval && !value->sval) ||
                    (request->sval && value->sval && std::strcmp(request->sval, value->sval) == 0);
            break;
        case PR_TYPE_DBL:
            equal = request->dval == value->dval;
            break;
        default:
            equal = request->ival == value->ival;
            break;
        }
        if (equal)
            return 0;
    }
    // The request keeps its object, row and item and takes over the new value. The text pointer is
    // passed on without a copy, so it still belongs to the caller or to a scratch buffer.
    request->type = value->type;
    request->ival = value->ival;
    request->sval = value->sval;
    request->dval = value->dval;
    return remember(request->cls->set(request));
}

int pr_get_int(unsigned flags, int id, int occurrence, int prop, int item)
{
    PropRequest request;
    int answer = pr_prepare_request(flags, id, occurrence, prop, item, &request);
    if (answer < 0)
        return answer;
    // Only a text can fail to convert, so a text that is not an integer reads as 0.
    int left = request.type == PR_TYPE_STR ? 0 : request.ival;
    // A failed conversion is not reported: the reader answers what the getter left.
    if (pr_convert_value(PR_TYPE_INT, &request) != 0)
        return left;
    return request.ival;
}

// Null means the request failed, while an empty property gives an empty text. The answer always
// lies in a scratch buffer, never in the object's own storage.
char *pr_get_str(unsigned flags, int id, int occurrence, int prop, int item)
{
    PropRequest request;
    if (pr_prepare_request(flags, id, occurrence, prop, item, &request) < 0)
        return nullptr;
    pr_convert_value(PR_TYPE_STR, &request);
    const char *text = request.sval ? request.sval : "";
    char *buffer = sm_scratch_buf();
    std::size_t length = std::strlen(text);
    if (length > SM_SCRATCH_SIZE - 1)
        length = SM_SCRATCH_SIZE - 1;
    // The text may itself be an older scratch buffer: memmove copes with the overlap.
    std::memmove(buffer, text, length);
    buffer[length] = '\0';
    return buffer;
}

double pr_get_dbl(unsigned flags, int id, int occurrence, int prop, int item)
{
    PropRequest request;
    int answer = pr_prepare_request(flags, id, occurrence, prop, item, &request);
    // The error code is returned as a double; pr_last_error tells it from a real negative value.
    if (answer < 0)
        return answer;
    double left = request.type == PR_TYPE_DBL ? request.dval : 0;
    if (pr_convert_value(PR_TYPE_DBL, &request) != 0)
        return left;
    return request.dval;
}

namespace {

int set_value(unsigned flags, int id, int occurrence, int prop, int item, PropRequest &value)
{
    PropRequest request;
    // The setting flag lets a getter know that a store will follow.
    int answer = pr_prepare_request(flags | PR_REQ_SETTING, id, occurrence, prop, item, &request);
    if (answer < 0)
        return answer;
    // A getter's answer of 1 forces the store, while 0 leaves the decision to the comparison.
    return pr_store_value(answer & 1, &request, &value);
}

} // namespace

int pr_set_int(unsigned flags, int id, int occurrence, int prop, int item, int value)
{
    PropRequest v{};
    v.type = PR_TYPE_INT;
    v.ival = value;
    v.sval = "";
    return set_value(flags, id, occurrence, prop, item, v);
}

int pr_set_str(unsigned flags, int id, int occurrence, int prop, int item, const char *text)
{
    PropRequest v{};
    v.type = PR_TYPE_STR;
    // A null text reaches the setter of a text property as null; for number, flag and object
    // properties it converts like an empty one, to 0.
    v.sval = text;
    return set_value(flags, id, occurrence, prop, item, v);
}

int pr_set_dbl(unsigned flags, int id, int occurrence, int prop, int item, double value)
{
    PropRequest v{};
    v.type = PR_TYPE_DBL;
    v.dval = value;
    v.sval = "";
    return set_value(flags, id, occurrence, prop, item, v);
}

// Maps an error code to its message number. Two codes answer 0 in place of a number, and an
// unknown code gets the general error.
int pr_error_msg_no(int error)
{
    switch (error) {
    case PR_E_ERROR: return SM_PR_ERROR;
    case PR_E_MALLOC: return SM_MALLOC;
    case PR_E_OBJID: return SM_PR_OBJID;
    case PR_E_OBJECT: return SM_PR_OBJECT;
    case PR_E_ITEM: return SM_PR_ITEM;
    case PR_E_PROP: return SM_PR_PROP;
    case PR_E_PROP_ITEM: return SM_PR_PROP_ITEM;
    case PR_E_PROP_VAL: return SM_PR_PROP_VAL;
    case PR_E_CONVERT: return SM_PR_CONVERT;
    case PR_E_OBJ_TYPE: return SM_PR_OBJ_TYPE;
    case PR_E_RANGE: return SM_PR_RANGE;
    case PR_E_RANGE_ERR: return 0;
    case PR_E_NO_SET: return SM_PR_NO_SET;
    case PR_E_BEYOND_SCREEN: return SM_PR_BYND_SCRN;
    case PR_E_WW_SCROLLING: return SM_PR_WW_SCROLL;
    case PR_E_NO_SYNC: return SM_PR_NO_SYNC;
    case PR_E_TOO_BIG: return SM_PR_TOO_BIG;
    case PR_E_BAD_MASK: return SM_PR_BAD_MASK;
    case PR_E_NO_KEYSTRUCT: return SM_PR_NO_KEYSTRUCT;
    case PR_E_SORT_FUNC: return 0;
    case PR_E_NO_SORT_FUNC: return SM_PR_NO_SORT_FUNC;
    case PR_E_DATA_FORMAT: return SM_PR_DATA_FORMAT;
    default: return SM_PR_ERROR;
    }
}

namespace {

// The model reads and sets properties, field settings and ActiveX names through its slots
// (screen/objects/property_slots.h), filled as the property layer is linked, before anything
// runs.
struct FillScreenPropertySlots {
    // Runs during static initialisation and passes on function addresses only, so it needs no
    // property set to be registered yet.
    FillScreenPropertySlots()
    {
        ScreenPropertySlots slots{};
        slots.get_str = pr_get_str;
        slots.set_str = pr_set_str;
        slots.set_int = pr_set_int;
        slots.max_items = pr_max_items;
        slots.num_items = pr_num_items;
        slots.last_error = pr_last_error;
        slots.set_last_error = pr_set_last_error;
        slots.fset_widget = fset_widget;
        slots.save_occurrences = widget_save_occurrences;
        slots.restore_occurrences = widget_restore_occurrences;
        slots.activex_names = ax_prop_scan_widget;
        screen_property_slots_install(slots);
    }
} fill_screen_property_slots;

} // namespace

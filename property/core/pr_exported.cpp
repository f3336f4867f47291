// The exported property functions (vnt/sm_prop.h): thin entries over the typed workers, all in
// id space 0 except the reference-text forms of sm_prop_get and sm_prop_set (space 1).
#include "screen/objects/obj_ids.h"
#include "property/core/pr_request.h"

#include <cstdarg>
#include <cstring>

namespace {

// Turns the public property calls into requests to the typed workers. The fixed-argument entries
// put 0 for the occurrence or item they lack and pass straight on. The variable-argument entries
// settle the object first, then hand their arguments to get_list or set_list, which prepare one
// request per property and stop at the closing 0 or at the first error. An id found from a text
// belongs to space 1 and has to travel with kTextSpace; ids given by the caller are read in space
// 0.
constexpr unsigned kTextSpace = 1;

// Copies a text into a caller's buffer of size bytes, cutting it to fit.
void copy_text(char *buffer, int size, const char *text)
{
    // Without room for the terminator nothing is written, and size - 1 below cannot turn negative
    // before its cast to an unsigned type.
    if (size <= 0)
        return;
    std::size_t length = text ? std::strlen(text) : 0;
    // One byte stays free for the terminator: with size 5, "abcdef" is stored as "abcd".
    if (length > static_cast<std::size_t>(size - 1))
        length = static_cast<std::size_t>(size - 1);
    if (length)
        std::memcpy(buffer, text, length);
    buffer[length] = '\0';
}

// Reads pairs of property id and target pointer until an id of 0. Targets filled before an error
// keep their values.
int get_list(unsigned flags, int id, int text_size, va_list args)
{
    for (;;) {
        int prop = va_arg(args, int);
        if (prop == 0)
            return 0;
        void *target = va_arg(args, void *);
        PropRequest request;
        int answer = pr_prepare_request(flags, id, 0, prop, 0, &request);
        if (answer < 0)
            return answer;
        // A null target skips the copy only; the property was still requested, so its error would
        // have ended the list.
        if (!target)
            continue;
        // The property's own type decides how much is written: up to text_size bytes for a text, a
        // double, or an int for everything else. The caller's pointer must match, as no conversion
        // takes place.
        if (request.type == PR_TYPE_STR)
            copy_text(static_cast<char *>(target), text_size, request.sval);
        else if (request.type == PR_TYPE_DBL)
            std::memcpy(target, &request.dval, sizeof(double));
        else
            std::memcpy(target, &request.ival, sizeof(int));
    }
}

// Reads pairs of property id and value until an id of 0. Values stored before an error stay
// stored.
int set_list(unsigned flags, int id, va_list args)
{
    for (;;) {
        int prop = va_arg(args, int);
        if (prop == 0)
            return 0;
        PropRequest request;
        // The getter has to run before the value is taken from the list, because only the request
        // knows the type the caller must have passed.
        int answer = pr_prepare_request(flags | PR_REQ_SETTING, id, 0, prop, 0, &request);
        // The value's width depends on the type, so nothing after an error can be read.
        if (answer < 0)
            return answer;
        PropRequest value{};
        value.sval = "";
        if (request.type == PR_TYPE_STR) {
            value.type = PR_TYPE_STR;
            value.sval = va_arg(args, const char *);
        } else if (request.type == PR_TYPE_DBL) {
            value.type = PR_TYPE_DBL;
            value.dval = va_arg(args, double);
        } else {
            value.type = PR_TYPE_INT;
            value.ival = va_arg(args, int);
        }
        // Bit 0 of the getter's answer forces the setter to run even when the value is unchanged.
        int stored = pr_store_value(answer & 1, &request, &value);
        if (stored < 0)
            return stored;
    }
}

// Looks the text up in space 1 and replaces whatever negative code the lookup gives with
// PR_E_OBJID, also leaving it as the last error.
int text_object(const char *text)
{
    int id = pr_obj_id_by_name(kTextSpace, text);
    if (id < 0)
        pr_set_last_error(PR_E_OBJID);
    return id < 0 ? PR_E_OBJID : id;
}

} // namespace

extern "C" {

// Errors come back as negative numbers in the value itself; sm_prop_error tells them from a
// property that really is negative.
int sm_prop_get_int(int id, int prop) { return pr_get_int(0, id, 0, prop, 0); }
char *sm_prop_get_str(int id, int prop) { return pr_get_str(0, id, 0, prop, 0); }
double sm_prop_get_dbl(int id, int prop) { return pr_get_dbl(0, id, 0, prop, 0); }
// The x forms address one occurrence; a nonzero occurrence is refused for objects other than
// widgets.
int sm_prop_get_x_int(int id, int occurrence, int prop)
{
    return pr_get_int(0, id, occurrence, prop, 0);
}
char *sm_prop_get_x_str(int id, int occurrence, int prop)
{
    return pr_get_str(0, id, occurrence, prop, 0);
}
double sm_prop_get_x_dbl(int id, int occurrence, int prop)
{
    return pr_get_dbl(0, id, occurrence, prop, 0);
}
// The m forms address one item of a multi-item property, with the occurrence left at 0.
int sm_prop_get_m_int(int id, int prop, int item) { return pr_get_int(0, id, 0, prop, item); }
char *sm_prop_get_m_str(int id, int prop, int item) { return pr_get_str(0, id, 0, prop, item); }
double sm_prop_get_m_dbl(int id, int prop, int item) { return pr_get_dbl(0, id, 0, prop, item); }

int sm_prop_set_int(int id, int prop, int value) { return pr_set_int(0, id, 0, prop, 0, value); }
int sm_prop_set_str(int id, int prop, const char *text)
{
    return pr_set_str(0, id, 0, prop, 0, text);
}
int sm_prop_set_dbl(int id, int prop, double value)
{
    return pr_set_dbl(0, id, 0, prop, 0, value);
}
int sm_prop_set_x_int(int id, int occurrence, int prop, int value)
{
    return pr_set_int(0, id, occurrence, prop, 0, value);
}
int sm_prop_set_x_str(int id, int occurrence, int prop, const char *text)
{
    return pr_set_str(0, id, occurrence, prop, 0, text);
}
int sm_prop_set_x_dbl(int id, int occurrence, int prop, double value)
{
    return pr_set_dbl(0, id, occurrence, prop, 0, value);
}
int sm_prop_set_m_int(int id, int prop, int item, int value)
{
    return pr_set_int(0, id, 0, prop, item, value);
}
int sm_prop_set_m_str(int id, int prop, int item, const char *text)
{
    return pr_set_str(0, id, 0, prop, item, text);
}
int sm_prop_set_m_dbl(int id, int prop, int item, double value)
{
    return pr_set_dbl(0, id, 0, prop, item, value);
}

int sm_prop_get(const char *text, ...)
{
    int id = text_object(text);
    if (id < 0)
        return id;
    va_list args;
    va_start(args, text);
    int answer = get_list(kTextSpace, id, SM_PROP_TEXT_SIZE, args);
    va_end(args);
    return answer;
}

int sm_prop_get_sized(const char *text, int text_size, ...)
{
    int id = text_object(text);
    if (id < 0)
        return id;
    va_list args;
    // va_start has to name the last fixed parameter, which is text_size here and not text.
    va_start(args, text_size);
    int answer = get_list(kTextSpace, id, text_size, args);
    va_end(args);
    return answer;
}

int sm_prop_get_id(int id, ...)
{
    va_list args;
    va_start(args, id);
    int answer = get_list(0, id, SM_PROP_TEXT_SIZE, args);
    va_end(args);
    return answer;
}

int sm_prop_get_id_sized(int id, int text_size, ...)
{
    va_list args;
    va_start(args, text_size);
    int answer = get_list(0, id, text_size, args);
    va_end(args);
    return answer;
}

int sm_prop_set(const char *text, ...)
{
    int id = text_object(text);
    if (id < 0)
        return id;
    va_list args;
    va_start(args, text);
    int answer = set_list(kTextSpace, id, args);
    va_end(args);
    return answer;
}

int sm_prop_set_id(int id, ...)
{
    va_list args;
    va_start(args, id);
    int answer = set_list(0, id, args);
    va_end(args);
    return answer;
}

int sm_prop_name_to_id(const char *name) { return pr_lookup_prop_name(name); }

int sm_prop_error(void) { return pr_last_error(); }

} // extern "C"

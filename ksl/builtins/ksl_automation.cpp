// Script values to and from OLE Automation argument slots (see ksl_automation.h).
//
// Numbers written as text lose their amount formatting first (the field's amount edit), so
// "1,234.50" in an amount field goes to a VT_R8 as 1234.5. An argument written 2.0 stays a
// double while 1+1 is the integer 2: a whole double becomes an integer unless the argument's
// text holds a decimal character. Text crosses as Windows-1252 on our side, UTF-16 in a BSTR.
#include "ksl/builtins/ksl_automation.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ksl/calc/calc.h"
#include "ksl/calls/ksl_call.h"
#include "ksl/exec/ksl_exec.h"
#include "ksl/exec/ksl_ref.h"
#include "platform/oleaut/oleaut.h"
#include "platform/term/term_output.h"
#include "screen/field/field_array.h"
#include "screen/field/field_number.h"
#include "screen/field/field_ref.h"
#include "screen/field/field_text.h"
#include "screen/field/field_wrap.h"
#include "vnt/sm_comobj.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_memory.h"

namespace {

// write_scalar and put_value both step to this offset and recurse, so the data inside a VARIANT
// goes through the same code as a bare slot of that base type.
constexpr int kDataOffset = 8; // the data of a VARIANT follow its type word at this offset
constexpr int kTextBuffer = 512;

// One plain value on its way into a slot.
struct Scalar {
    // kind decides which of the members below counts; the others keep their defaults, except that
    // scalar_of also copies an object's id into integer.
    enum Kind { TEXT, REAL, INTEGER, OBJECT } kind = TEXT;
    std::string text;
    // Borrowed from the value or the field, not owned here. Null means the text carries no amount
    // formatting, and stripped() then returns it unchanged.
    const void *amount_edit = nullptr;
    double real = 0.0;
    long integer = 0;
    int object_id = 0;
};

// With no frame running the context is 0. arg_eval passes this and the occurrence to the evaluator
// as the position an expression starts from.
int current_field()
{
    KslFrame *frame = ksl_current_frame();
    return frame ? frame->context_field : 0;
}

int current_occurrence()
{
    KslFrame *frame = ksl_current_frame();
    return frame ? frame->context_occurrence : 0;
}

// Decides between one occurrence and the whole field throughout: a reference without the bit
// stands for all occurrences, or for the complete text of a word-wrapped field.
bool occurrence_given(const RefSpec *ref) { return (ref->subscript_kind & 8) != 0; }

// A reference read from a script's argument names that script's variables: the bridge converts
// it (and writes results back) after its native call began, when the frame is marked as running
// native code and its variables would not be found. They are the script's while this lives.
class ScriptFrameVisible {
public:
    // Keeps the former setting rather than assuming 0, so that uses can nest: ksl_arg_to_variant
    // sets the flag itself and reference_to_variant then sets it again inside it.
    ScriptFrameVisible() : was_in_ksl_(sm_set_inksl(1)) {}
    ~ScriptFrameVisible() { sm_set_inksl(was_in_ksl_); }
    // A copy would restore the flag a second time, possibly after other code had changed it.
    ScriptFrameVisible(const ScriptFrameVisible &) = delete;
    ScriptFrameVisible &operator=(const ScriptFrameVisible &) = delete;

private:
    int was_in_ksl_;
};

std::string stripped(const Scalar &v)
{
    std::string text = v.text;
    if (v.amount_edit) {
        // ksl_strip_amount edits a character buffer in place, so it gets a copy with one spare
        // byte. Reading the result back through c_str() cuts it at its new, shorter end.
        std::string work = text;
        work.resize(work.size() + 1);
        ksl_strip_amount(work.data(), v.amount_edit);
        text.assign(work.c_str());
    }
    return text;
}

// Text is read up to the first character that cannot belong to a whole number: an amount
// "1,234.50" is stripped to "1234.5" and gives 1234. Text that does not start with a number gives
// 0.
long long scalar_integer(const Scalar &v)
{
    switch (v.kind) {
    case Scalar::TEXT:
        return std::strtoll(stripped(v).c_str(), nullptr, 10);
    case Scalar::REAL:
        // truncated toward zero; out of range gives 0 rather than undefined behaviour
        return std::isfinite(v.real) && std::fabs(v.real) < 9.2e18 ? static_cast<long long>(v.real) : 0;
    case Scalar::INTEGER:
        return v.integer;
    default:
        return v.object_id;
    }
}

double scalar_real(const Scalar &v)
{
    switch (v.kind) {
    case Scalar::TEXT:
        return std::strtod(stripped(v).c_str(), nullptr);
    case Scalar::REAL:
        return v.real;
    default:
        return static_cast<double>(v.integer);
    }
}

// Text keeps its amount formatting here; only the numeric conversions strip it. The same
// "1,234.50" thus reaches a VT_BSTR as typed and a VT_R8 as 1234.5.
std::string scalar_text(const Scalar &v)
{
    switch (v.kind) {
    case Scalar::TEXT:
        return v.text;
    case Scalar::REAL: {
        std::string text;
        calc_format_double(v.real, text);
        return text;
    }
    default:
        return std::to_string(v.integer);
    }
}

BSTR widen(const std::string &text)
{
    std::basic_string<OLECHAR> wide;
    // The loop variable must be unsigned: bytes from 0x80 up would otherwise be negative where
    // char is signed and miss their code points.
    for (unsigned char c : text) {
        unsigned code = term_cp1252_code_point(c);
        // A code point of 0 marks a byte without a character; it becomes '?' so that the text
        // keeps its length.
        wide += static_cast<OLECHAR>(code ? code : '?');
    }
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

// A null BSTR has length 0 and gives an empty string. Units with no Windows-1252 counterpart
// become '?', one for each UTF-16 unit.
std::string narrow(BSTR text)
{
    std::string out;
    UINT n = SysStringLen(text);
    for (UINT i = 0; i < n; i++) {
        int c = term_cp1252_from_code_point(static_cast<unsigned>(text[i]));
        out += static_cast<char>(c >= 0 ? c : '?');
    }
    return out;
}

// Copies bytes instead of assigning through a cast pointer, so the slot needs neither alignment
// nor a particular declared type.
template <typename T> void store(void *slot, T value) { std::memcpy(slot, &value, sizeof value); }

// Writes one plain value into a slot of a base type (no array, no reference).
int write_scalar(const Scalar &v, int vt, void *slot)
{
    int base = vt & VT_TYPEMASK;
    // An object id means nothing as a number or a text, so an object goes only into a dispatch
    // slot or a variant.
    if (v.kind == Scalar::OBJECT && base != VT_DISPATCH && base != VT_VARIANT)
        return SM_MISMATCH;
    switch (base) {
    case VT_I2:
    case VT_UI2:
        // Signed and unsigned types share a case because the low bits are the same: 65535 is
        // stored as FFFF hex either way. Larger values are cut, not refused: 70000 becomes 4464.
        store(slot, static_cast<std::int16_t>(scalar_integer(v)));
        return 0;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
        store(slot, static_cast<std::int32_t>(scalar_integer(v)));
        return 0;
    case VT_I1:
    case VT_UI1:
        store(slot, static_cast<std::int8_t>(scalar_integer(v)));
        return 0;
    case VT_BOOL:
        // Automation's true is -1, with all bits set, so any nonzero number is turned into
        // VARIANT_TRUE instead of being stored as it is.
        store(slot, static_cast<VARIANT_BOOL>(scalar_integer(v) != 0 ? VARIANT_TRUE : VARIANT_FALSE));
        return 0;
    case VT_R4:
        store(slot, static_cast<float>(scalar_real(v)));
        return 0;
    case VT_R8:
        store(slot, scalar_real(v));
        return 0;
    case VT_I8:
    case VT_UI8:
        store(slot, static_cast<std::int64_t>(scalar_integer(v)));
        return 0;
    case VT_DISPATCH: {
        void *dispatch = nullptr;
        // A value that is not an object is accepted too: its whole number is taken as an object
        // id, and the lookup decides whether that object exists.
        if (sm_com_query_dispatch(static_cast<int>(scalar_integer(v)), &dispatch) != 0)
            return SM_MISMATCH;
        store(slot, dispatch);
        return 0;
    }
    case VT_BSTR: {
        BSTR old;
        // The slot must hold null or a live BSTR on entry, because whatever is there is freed.
        // Uninitialised memory would be passed to SysFreeString.
        std::memcpy(&old, slot, sizeof old);
        SysFreeString(old);
        // Cleared before the new text is allocated, so that a failed allocation leaves null behind
        // and not the pointer just freed.
        store(slot, static_cast<BSTR>(nullptr));
        BSTR text = widen(scalar_text(v));
        // Empty text still yields a BSTR of length 0, so null means only that the allocation
        // failed.
        if (!text)
            return SM_MALLOC;
        store(slot, text);
        return 0;
    }
    case VT_LPSTR: {
        char *copy = sm_strdup(scalar_text(v).c_str());
        if (!copy)
            return SM_MALLOC;
        store(slot, copy);
        return 0;
    }
    case VT_VARIANT: {
        // The type follows the value; whatever the variant held before is released first.
        auto *variant = static_cast<VARIANT *>(slot);
        // The variant must have been initialised before, since VariantClear acts on the type word
        // it finds.
        VariantClear(variant);
        int type = v.kind == Scalar::TEXT ? VT_BSTR
                   : v.kind == Scalar::REAL ? VT_R8
                   : v.kind == Scalar::OBJECT ? VT_DISPATCH
                                               : VT_I4;
        int status = write_scalar(v, type, reinterpret_cast<char *>(variant) + kDataOffset);
        // The type is set only after the data are in place. On failure the variant reads as empty,
        // so a later VariantClear does not release data that were never stored.
        variant->vt = static_cast<VARTYPE>(status == 0 ? type : VT_EMPTY);
        return status;
    }
    default:
        return SM_MISMATCH;
    }
}

// A negative length means the field is not word-wrapped; 0 is a wrapped field that is empty.
bool word_wrapped(const FieldRef *field) { return fref_ww_length(field) >= 0; }

std::string wrapped_text(const FieldRef *field)
{
    int length = fref_ww_length(field);
    if (length <= 0)
        return std::string();
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    int n = fref_ww_read(field, text.data(), length + 1, 0);
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return text;
}

// The text of one occurrence as shown, with the field's amount edit.
Scalar field_scalar(const FieldRef *field)
{
    Scalar v;
    char buffer[kTextBuffer];
    int n = fref_get_text(buffer, field);
    // A negative count from the read is treated as empty text, not as an error.
    v.text.assign(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
    v.amount_edit = ksl_field_amount_edit(field);
    return v;
}

// The SAFEARRAY of a slot, made or re-dimensioned to count elements; null when that fails.
SAFEARRAY *array_in_slot(void *slot, int vt, ULONG count)
{
    SAFEARRAY *array;
    std::memcpy(&array, slot, sizeof array);
    // A null slot gets a new array with lower bound 0, which from then on belongs to the slot. An
    // array already there keeps its own lower bound when its size changes.
    if (!array) {
        SAFEARRAYBOUND bound{count, 0};
        array = SafeArrayCreate(static_cast<VARTYPE>(vt & VT_TYPEMASK), 1, &bound);
        if (array)
            store(slot, array);
        return array;
    }
    if (array->rgsabound[0].cElements != count) {
        SAFEARRAYBOUND bound{count, array->rgsabound[0].lLbound};
        SafeArrayRedim(array, &bound); // on failure only the elements it has are written
    }
    return array;
}

// Writes values into the elements of the slot's array; next(i, &scalar) supplies value i.
template <typename Next> int write_array(void *slot, int vt, ULONG count, Next next)
{
    SAFEARRAY *array = array_in_slot(slot, vt, count);
    if (!array)
        return SM_MALLOC;
    void *data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data)))
        return SM_MALLOC;
    // The array may still have its old size if the resize failed. With 3 elements for 5 values
    // only 3 are written; with 10 elements for 5 values the last 5 stay as they were. Neither case
    // is reported as an error.
    ULONG have = array->rgsabound[0].cElements < count ? array->rgsabound[0].cElements : count;
    int status = 0;
    // The first failure ends the loop, but elements written before it keep their new values.
    for (ULONG i = 0; i < have && status == 0; i++) {
        Scalar v;
        status = next(i, &v);
        if (status == 0)
            status = write_scalar(v, vt & VT_TYPEMASK, static_cast<char *>(data) + static_cast<std::size_t>(i) * array->cbElements);
    }
    // Needed after a failed element as well: the access holds a lock on the array, and a locked
    // array cannot be resized or destroyed.
    SafeArrayUnaccessData(array);
    return status;
}

// Reads the field afresh for each value it needs. Without a subscript an array slot gets one
// element per occurrence in use, so 3 filled occurrences make 3 elements; with a subscript it gets
// exactly one.
int reference_to_variant(const RefSpec *ref, int vt, void *slot)
{
    ScriptFrameVisible script;
    FieldRef field;
    if (!ksl_ref_make(ref, &field, occurrence_given(ref) ? current_occurrence() : 0, FREF_READ))
        return SM_FNUM;
    int status;
    if (vt & VT_ARRAY) {
        bool one = occurrence_given(ref);
        int in_use = one ? 1 : fref_num_occurs(&field);
        ULONG count = static_cast<ULONG>(in_use > 0 ? in_use : 0);
        status = write_array(slot, vt, count, [&](ULONG i, Scalar *v) {
            // Occurrences count from 1 and array elements from 0. The lambda moves the shared
            // field reference along, so it must not be released before write_array returns.
            if (!one && !fref_set_occ(&field, static_cast<int>(i) + 1, FREF_READ))
                return SM_FNUM;
            *v = field_scalar(&field);
            return 0;
        });
    } else {
        Scalar v;
        // Only a reference without a subscript reads the wrapped text as a whole; with one, just
        // the addressed occurrence is taken.
        if (!occurrence_given(ref) && word_wrapped(&field)) {
            v.text = wrapped_text(&field);
            v.amount_edit = ksl_field_amount_edit(&field);
        } else {
            v = field_scalar(&field);
        }
        if (vt & VT_BYREF)
            std::memcpy(&slot, slot, sizeof slot);
        status = slot ? write_scalar(v, vt, slot) : SM_FNUM;
    }
    fref_release(&field, 0);
    return status;
}

// Returns false for types that are not plain values, references among them; ksl_value_to_variant
// deals with references before it calls this. A null text counts as empty and a null object as id
// 0.
bool scalar_of(const KslValue *value, Scalar *v)
{
    switch (value->type) {
    case KSL_TEXT:
    case KSL_STRING:
        v->kind = Scalar::TEXT;
        v->text = value->data.text ? value->data.text : "";
        v->amount_edit = value->amount_edit;
        return true;
    case KSL_DOUBLE:
        v->kind = Scalar::REAL;
        v->real = value->data.real;
        return true;
    case KSL_INTEGER:
    case KSL_TRUTH:
        v->kind = Scalar::INTEGER;
        v->integer = value->data.integer;
        return true;
    case KSL_OBJECT:
        v->kind = Scalar::OBJECT;
        v->object_id = value->data.ref ? value->data.ref->object_id : 0;
        v->integer = v->object_id;
        return true;
    default:
        return false;
    }
}

// Evaluates one argument: a reference or an object when it is one, else a plain value.
int arg_eval(const char **text, KslValue *value)
{
    // An empty argument is an error here. Callers that allow one, such as ksl_arg_read, must test
    // for it first. *text moves past the argument only on success.
    const char *start = sm_skip_space(*text);
    if (!*start || *start == ',')
        return SM_FNUM;
    // Installed on first need, and only when no resolver is set, so one chosen elsewhere stays in
    // force.
    if (!calc_reference_resolver())
        calc_set_reference_resolver(ksl_reference_resolver());
    int field = current_field(), occurrence = current_occurrence();
    const char *p = start;
    // The type set before the call tells the evaluator which results are wanted. This first pass
    // asks for a reference or an object, the second, with 0, for a plain value.
    value->type = KSL_REFERENCE | KSL_OBJECT;
    int status = calc_eval(value, field, occurrence, &p, 0, nullptr);
    if (status == 0 || status == 1) {
        if (value->type == KSL_OBJECT)
            return *text = p, 0;
        FieldRef probe;
        // The probe only tests whether the reference can be opened for writing and is released at
        // once. A reference that fails the test is evaluated again below and passed by value.
        if (value->type == KSL_REFERENCE && ksl_ref_make(value->data.ref, &probe, occurrence, FREF_WRITE)) {
            fref_release(&probe, 0);
            *text = p;
            return 0;
        }
    }
    // Not a writable reference (a constant, an expression): the plain value.
    ksl_value_free(value);
    // The first pass may have moved p, so the second starts again at the beginning of the
    // argument.
    p = start;
    value->type = 0;
    status = calc_eval(value, field, occurrence, &p, 0, nullptr);
    if (status != 0 && status != 1) {
        ksl_value_free(value);
        return status;
    }
    // The limit keeps the cast to int in range, and a NaN fails the comparison with its own
    // truncated value, so both stay doubles.
    if (value->type == KSL_DOUBLE && value->data.real == std::trunc(value->data.real) &&
        std::fabs(value->data.real) < 2147483648.0) {
        bool decimal = false;
        // Looks at the argument's source text, not its result: 1.5*2 is 3 but contains a decimal
        // character and so stays a double, while 6/2 becomes the integer 3.
        for (const char *c = start; c < p; c++)
            decimal = decimal || is_decimal_point(static_cast<unsigned char>(*c));
        if (!decimal) {
            int whole = static_cast<int>(value->data.real);
            value->type = KSL_INTEGER;
            value->data.integer = whole;
        }
    }
    *text = p;
    return 0;
}

std::size_t element_size(int vt);

// One element of a returned array or value, by its type, into the field.
int put_value(FieldRef *field, int vt, const void *data, bool to_wrap_store)
{
    auto put_text = [&](const std::string &text) {
        int n;
        if (to_wrap_store)
            n = fref_ww_put(field, text.c_str());
        else
            n = fref_put_text(field, text.c_str());
        return n < 0 ? SM_FNUM : 0;
    };
    // The argument serves only to name the type; its value is ignored. The bytes are copied
    // because data may point at any address inside an array.
    auto load = [&](auto sample) {
        decltype(sample) value;
        std::memcpy(&value, data, sizeof value);
        return value;
    };
    switch (vt) {
    case VT_VARIANT: {
        const auto *variant = static_cast<const VARIANT *>(data);
        // Each variant is handled by its own type, so an array of variants may mix numbers and
        // texts.
        return put_value(field, variant->vt, reinterpret_cast<const char *>(variant) + kDataOffset, to_wrap_store);
    }
    case VT_I2:
        return fref_put_int(field, load(std::int16_t{})) < 0 ? SM_FNUM : 0;
    case VT_UI2:
        return fref_put_int(field, load(std::uint16_t{})) < 0 ? SM_FNUM : 0;
    case VT_I4:
    case VT_INT:
        return fref_put_int(field, load(std::int32_t{})) < 0 ? SM_FNUM : 0;
    case VT_UI4:
    case VT_UINT:
        return fref_put_int(field, static_cast<long>(load(std::uint32_t{}))) < 0 ? SM_FNUM : 0;
    case VT_BOOL:
        // True is stored in the field as 1, not as Automation's -1.
        return fref_put_int(field, load(VARIANT_BOOL{}) ? 1 : 0) < 0 ? SM_FNUM : 0;
    case VT_R4:
        return fref_put_double(field, static_cast<double>(load(float{})), nullptr) < 0 ? SM_FNUM : 0;
    case VT_R8:
        return fref_put_double(field, load(double{}), nullptr) < 0 ? SM_FNUM : 0;
    case VT_DISPATCH:
    case VT_UNKNOWN: {
        int id = 0;
        // A pointer that cannot be wrapped puts object id 0 into the field and is not reported as
        // an error.
        if (sm_com_obj_wrap(load(static_cast<void *>(nullptr)), &id) != 0)
            id = 0;
        return fref_put_int(field, id) < 0 ? SM_FNUM : 0;
    }
    case VT_BSTR:
        return put_text(narrow(load(BSTR{})));
    default: {
        // Anything else as the text OLE Automation makes of it.
        VARIANT source, text;
        VariantInit(&source);
        VariantInit(&text);
        // source only borrows the element's bytes, which still belong to the array or slot, so it
        // is not cleared afterwards. text receives a new BSTR, and VariantClear frees that one.
        source.vt = static_cast<VARTYPE>(vt);
        // only the element's own bytes: a 1-byte value must not pull its neighbours in
        std::size_t size = element_size(vt);
        std::memcpy(reinterpret_cast<char *>(&source) + kDataOffset, data, size < 8 ? size : 8);
        if (FAILED(VariantChangeType(&text, &source, 0, VT_BSTR)))
            return SM_MISMATCH;
        int status = put_text(narrow(text.bstrVal));
        VariantClear(&text);
        return status;
    }
    }
}

std::size_t element_size(int vt)
{
    switch (vt & VT_TYPEMASK) {
    case VT_I2:
    case VT_BOOL:
    case VT_UI2:
        return 2;
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_I8:
    case VT_UI8:
        return 8;
    case VT_VARIANT:
        return sizeof(VARIANT); // 16 bytes in 32-bit programs, 24 in 64-bit ones
    case VT_DECIMAL:
        return 16;
    case VT_I1:
    case VT_UI1:
        return 1;
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_UNKNOWN:
    case VT_LPSTR:
        return sizeof(void *);
    default:
        return 4;
    }
}

} // namespace

// Adds the size to the running offset without any padding: a VT_I2 moves an offset of 4 to 6.
void ksl_variant_size(int vt, std::size_t *offset) { *offset += element_size(vt); }

// References go to reference_to_variant, which reads the field and can fill a whole array. Other
// values are reduced to one Scalar first, and an array slot then receives them as a single
// element.
int ksl_value_to_variant(KslValue *value, int vt, void *slot)
{
    if (!slot)
        return SM_FNUM;
    if (value->type == KSL_REFERENCE)
        return value->data.ref ? reference_to_variant(value->data.ref, vt, slot) : SM_FNUM;
    Scalar v;
    if (!scalar_of(value, &v))
        return SM_MISMATCH;
    if (vt & VT_BYREF) {
        // For a by-reference type the slot holds a pointer to the real destination, so slot is
        // replaced by that pointer. The flag left in vt does no harm, as write_scalar masks it
        // off.
        std::memcpy(&slot, slot, sizeof slot);
        if (!slot)
            return SM_FNUM;
    }
    if (vt & VT_ARRAY)
        return write_array(slot, vt, 1, [&](ULONG, Scalar *out) {
            *out = v;
            return 0;
        });
    return write_scalar(v, vt, slot);
}

int ksl_arg_to_variant(const char **text, int vt, void *slot)
{
    // The flag stays set through both evaluation and conversion, since both look up the script's
    // variables, and the former setting is restored on failure too.
    int was_in_ksl = sm_set_inksl(1);
    KslValue value{};
    int status = arg_eval(text, &value);
    if (status == 0)
        status = ksl_value_to_variant(&value, vt, slot);
    ksl_value_free(&value);
    sm_set_inksl(was_in_ksl);
    return status;
}

// A missing argument is no error: the result is a zeroed value, 0 is returned and *text stays
// where it was. After success the caller owns the value and must free it; after a failure it has
// been freed already.
int ksl_arg_read(const char **text, KslValue *out)
{
    *out = KslValue{};
    const char *start = sm_skip_space(*text);
    if (!*start || *start == ',')
        return 0;
    int was_in_ksl = sm_set_inksl(1);
    int status = arg_eval(text, out);
    sm_set_inksl(was_in_ksl);
    if (status != 0)
        ksl_value_free(out);
    return status;
}

// Reports how many occurrences the field can hold, not how many are filled: a field of 10 with 3
// in use gives 10. A null reference or one that cannot be opened gives 0.
int ksl_ref_occurrences(const RefSpec *ref)
{
    if (!ref)
        return 0;
    if (occurrence_given(ref))
        return 1;
    ScriptFrameVisible script;
    FieldRef field;
    if (!ksl_ref_make(ref, &field, 0, FREF_READ))
        return 0;
    int most = fref_max_occurrences(&field);
    fref_release(&field, 0);
    return most;
}

int ksl_variant_to_field(int vt, void *slot, RefSpec *ref)
{
    if (!ref || !slot)
        return SM_FNUM;
    ScriptFrameVisible script;
    bool one = occurrence_given(ref);
    FieldRef field;
    if (!ksl_ref_make(ref, &field, one ? current_occurrence() : 0, FREF_WRITE))
        return SM_FNUM;
    if (vt & VT_BYREF)
        std::memcpy(&slot, slot, sizeof slot);
    int base = vt & VT_TYPEMASK;
    int status = 0;
    if (!slot) {
        status = SM_FNUM;
    } else if (vt & VT_ARRAY) {
        SAFEARRAY *array;
        std::memcpy(&array, slot, sizeof array);
        void *data = nullptr;
        if (!array || FAILED(SafeArrayAccessData(array, &data))) {
            fref_release(&field, 0);
            return SM_MALLOC;
        }
        ULONG count = array->rgsabound[0].cElements;
        // One addressed occurrence can take only an array of exactly one element; any other size
        // is refused before anything is written.
        if (one && count != 1)
            status = SM_FNUM;
        else if (!one && !fref_set_occ(&field, 1, FREF_WRITE))
            status = SM_FNUM;
        for (ULONG i = 0; i < count && status == 0; i++) {
            // The first occurrence was selected above, so only later ones are moved to here. An
            // array longer than the field fails at the first element without an occurrence, and
            // the earlier ones remain written.
            if (!one && i > 0 && !fref_set_occ(&field, static_cast<int>(i) + 1, FREF_WRITE)) {
                status = SM_FNUM;
                break;
            }
            const char *element = static_cast<const char *>(data) + static_cast<std::size_t>(i) * array->cbElements;
            int put = put_value(&field, base, element, false);
            if (put == SM_MISMATCH)
                continue; // a value OLE cannot turn into text: the next one is tried
            status = put;
        }
        SafeArrayUnaccessData(array);
    } else {
        // Only a single value for a reference without a subscript replaces the wrapped text as a
        // whole; array elements go to separate occurrences.
        bool wrap_store = !one && word_wrapped(&field);
        status = put_value(&field, base, slot, wrap_store);
    }
    fref_release(&field, 0);
    return status;
}

// The argument is evaluated again after the call, so text must point at its start. A constant or
// an expression has nowhere to take a result: passing 5 returns 0, stores nothing and still moves
// *text past the argument.
int ksl_arg_from_variant(int vt, void *slot, const char **text)
{
    int was_in_ksl = sm_set_inksl(1);
    KslValue value{};
    int status = arg_eval(text, &value);
    if (status == 0 && value.type == KSL_REFERENCE && value.data.ref)
        status = ksl_variant_to_field(vt, slot, value.data.ref);
    ksl_value_free(&value);
    sm_set_inksl(was_in_ksl);
    return status;
}

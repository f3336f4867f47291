// KSL values: the record every script value lives in, its owned buffers and the small free
// pools that spare the allocator on each evaluation. Expressions are parsed every time they
// run, so most strings fit a 256-byte pool buffer and most references reuse a pooled RefSpec.
// A pooled buffer is marked by its capacity of KSL_POOL_BUFFER; anything else came from
// sm_fmalloc and goes back there.
#include <cstring>

#include "ksl/calc/calc.h"
#include "vnt/sm_memory.h"

namespace {

// Upper bounds of the two pools. A buffer or RefSpec released while its pool is full goes back to
// the allocator instead.
constexpr int kStringPoolSize = 4;
constexpr int kRefPoolSize = 3;

char *string_pool[kStringPoolSize];
int string_pool_count;
RefSpec *ref_pool[kRefPoolSize];
int ref_pool_count;

// Hands out the most recently released pool buffer if the request fits, else allocates. The
// capacity reported is the real one: a request for 40 gives 256, one for 300 gives exactly 300.
// The contents are not initialised, and on failure the capacity is 0.
char *string_buffer(int size, int *capacity)
{
    if (size <= KSL_POOL_BUFFER && string_pool_count > 0) {
        *capacity = KSL_POOL_BUFFER;
        return string_pool[--string_pool_count];
    }
    if (size < 1)
        size = 1;
    // A buffer of exactly the pool size is allocated at that size, so it can join the pool.
    if (size < KSL_POOL_BUFFER)
        size = KSL_POOL_BUFFER;
    char *buffer = static_cast<char *>(sm_fmalloc(static_cast<size_t>(size)));
    *capacity = buffer ? size : 0;
    return buffer;
}

void string_release(char *buffer, int capacity)
{
    if (!buffer)
        return;
    // The exact match keeps pool entries interchangeable: a 300-byte buffer is freed, never
    // pooled.
    if (capacity == KSL_POOL_BUFFER && string_pool_count < kStringPoolSize) {
        string_pool[string_pool_count++] = buffer;
        return;
    }
    sm_ffree(buffer);
}

bool owns_text(const KslValue *value) { return value->type == KSL_TEXT || value->type == KSL_STRING; }

} // namespace

RefSpec *calc_refspec_new(void)
{
    RefSpec *ref = ref_pool_count > 0 ? ref_pool[--ref_pool_count]
                                      : static_cast<RefSpec *>(sm_fmalloc(sizeof(RefSpec)));
    // A pooled RefSpec still holds its last user's fields, so it is cleared just like a fresh one.
    if (ref)
        std::memset(ref, 0, sizeof *ref);
    return ref;
}

void calc_refspec_free(RefSpec *ref)
{
    if (!ref)
        return;
    if (ref->field_ref) {
        const CalcResolver *resolver = calc_reference_resolver();
        if (resolver && resolver->release)
            resolver->release(ref);
        ref->field_ref = nullptr;
    }
    if (ref_pool_count < kRefPoolSize) {
        ref_pool[ref_pool_count++] = ref;
        return;
    }
    sm_ffree(ref);
}

// Passes ownership without freeing what the target held, so the target must own nothing. The
// source keeps its old pointer, but as KSL_EMPTY it no longer releases it.
void calc_value_move(KslValue *to, KslValue *from)
{
    *to = *from;
    from->type = KSL_EMPTY;
    from->capacity = 0;
    from->amount_edit = nullptr;
}

// The old contents are freed first, so text must not point into the value's own buffer. Null text
// gives a value of the requested type with no buffer.
int calc_value_set_string(KslValue *value, const char *text, int length, int type)
{
    ksl_value_free(value);
    if (!text) {
        value->type = type;
        value->data.text = nullptr;
        return 0;
    }
    char *buffer = ksl_value_reserve(value, length + 1);
    if (!buffer)
        return -1;
    std::memcpy(buffer, text, static_cast<size_t>(length));
    buffer[length] = '\0';
    // Set last, because the reserve has left the emptied value as KSL_STRING.
    value->type = type;
    return 0;
}

// Builds the copy in a local, so the target is unchanged on failure. Whatever the target owned
// before is not released here.
int calc_value_copy(KslValue *to, const KslValue *from)
{
    KslValue copy = *from;
    if (owns_text(from)) {
        // The local still shares the source's buffer. Marking it empty stops calc_value_set_string
        // from releasing that buffer.
        copy.type = KSL_EMPTY;
        copy.capacity = 0;
        const char *text = from->data.text;
        if (calc_value_set_string(&copy, text, text ? static_cast<int>(std::strlen(text)) : 0,
                                  from->type) != 0)
            return -1;
        // Restored here because calc_value_set_string cleared it.
        copy.amount_edit = from->amount_edit;
    } else if (from->type == KSL_REFERENCE || from->type == KSL_OBJECT) {
        RefSpec *ref = calc_refspec_new();
        if (!ref)
            return -1;
        *ref = *from->data.ref;
        ref->field_ref = nullptr; // the copy fetches its own
        copy.data.ref = ref;
    }
    *to = copy;
    return 0;
}

extern "C" void ksl_value_free(KslValue *value)
{
    if (!value)
        return;
    if (owns_text(value))
        string_release(value->data.text, value->capacity);
    else if (value->type == KSL_REFERENCE || value->type == KSL_OBJECT)
        calc_refspec_free(value->data.ref);
    value->type = KSL_EMPTY;
    value->capacity = 0;
    value->data.text = nullptr;
    value->amount_edit = nullptr;
}

// Makes room for n bytes, terminator included, and keeps existing text. A value of another type is
// emptied and becomes KSL_STRING. If growing fails, the old text stays in place.
extern "C" char *ksl_value_reserve(KslValue *value, int n)
{
    if (!value)
        return nullptr;
    if (!owns_text(value)) {
        ksl_value_free(value);
        value->type = KSL_STRING;
    }
    if (value->data.text && value->capacity >= n)
        return value->data.text;
    int capacity = 0;
    char *buffer = string_buffer(n, &capacity);
    if (!buffer)
        return nullptr;
    if (value->data.text) {
        std::strncpy(buffer, value->data.text, static_cast<size_t>(capacity));
        buffer[capacity - 1] = '\0';
        string_release(value->data.text, value->capacity);
    } else {
        buffer[0] = '\0';
    }
    value->data.text = buffer;
    value->capacity = capacity;
    return buffer;
}

// Compares copies in a private context, leaving both arguments untouched. SM_MALLOC stands unless
// both pushes and both copies succeed.
extern "C" int ksl_value_equal(const KslValue *a, const KslValue *b)
{
    if (!a || !b)
        return SM_FNUM;
    CalcContext context;
    calc_context_init(&context, 0, 0, nullptr, nullptr);
    context.mode = CALC_MODE_VALUE;
    int answer = SM_MALLOC;
    CalcOperand *left = calc_push(&context, nullptr);
    CalcOperand *right = left ? calc_push(&context, nullptr) : nullptr;
    if (right && calc_value_copy(&left->value, a) == 0 && calc_value_copy(&right->value, b) == 0) {
        int order = 0;
        int equal = calc_compare(&context, left, right, nullptr, &order);
        // The error has to be read before the context is freed.
        answer = equal < 0 ? context.error : equal;
    }
    calc_context_free(&context);
    return answer;
}

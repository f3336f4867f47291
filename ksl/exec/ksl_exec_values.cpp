// Statements over values: "cat" (join values into a field or variable, or into the part of it
// that a substring names), "length" (the length of joined values), "retvar" (where call
// results also go) and "atch" (a field function called with the frame's field context).
#include <cstring>

#include "ksl/exec/ksl_exec_stmts.h"
#include "ksl/calls/ksl_invoke.h"
#include "ksl/exec/ksl_ref.h"
#include "vnt/sm_install.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_memory.h"

namespace {

// The longest text "cat" writes back; positions inside the destination are limited to it as well.
constexpr std::size_t kMaxText = 255;
// Limits the joined values before "cat" cuts its part out of them, and so is also the largest
// number "length" can store.
constexpr std::size_t kMaxJoined = 2047;

// A destination reference at the cursor, ending at a blank: 0 or SM_FNUM.
int destination(KslExecContext *ctx, const char **cursor, RefSpec *ref)
{
    const char *at = nullptr;
    const char *start = *cursor;
    // The frame's field and occurrence go in as the context of the reference. If the parser marks
    // no place, the error points at the start of the reference.
    if (calc_parse_ref(ref, cursor, ctx->frame->context_field, ctx->frame->context_occurrence,
                       CALC_SPACE_ENDS, &at) != 0) {
        ctx->errpos = at ? at : start;
        return SM_FNUM;
    }
    return 0;
}

// A whole value: no substring, and it must resolve.
bool names_whole_value(const KslFrame *frame, const RefSpec &ref)
{
    return ref.substring_start == 0 && ksl_ref_names_data(&ref, frame->context_occurrence);
}

} // namespace

int ksl_cat_values(const char *text, std::string *out, const char **errpos, std::size_t limit)
{
    // Cleared first, so an error leaves only the values joined before it and nothing from the
    // caller.
    out->clear();
    const char *p = sm_skip_space(text);
    if (!*p) {
        *errpos = nullptr;
        return SM_NOARGS;
    }
    while (*p) {
        std::string value;
        int n = ksl_scan_value(p, &value);
        // A scan that uses no characters counts as an error too; going on with it would repeat
        // this loop forever at the same place.
        if (n <= 0) {
            *errpos = p;
            return SM_FNUM;
        }
        *out += value;
        p = sm_skip_space(p + n);
    }
    // Text beyond the limit is cut without an error.
    if (out->size() > limit)
        out->resize(limit);
    return 0;
}

// Reads the whole destination, replaces the part named by the substring and writes the whole back.
// The values are joined before the write, so the destination may also be one of them.
int ksl_stmt_cat(KslExecContext *ctx)
{
    const char *p = ctx->cursor;
    RefSpec ref{};
    if (int status = destination(ctx, &p, &ref))
        return status;
    // The same reference without its substring, used for both the read and the write; ref keeps
    // the substring for the positions.
    RefSpec whole = ref;
    whole.substring_start = 0;
    whole.substring_length = -1;
    std::string current;
    if (ksl_ref_get(&whole, ctx->frame->context_occurrence, &current) != 0) {
        ctx->errpos = ctx->cursor;
        return SM_FNUM;
    }
    if (current.size() > kMaxText)
        current.resize(kMaxText);
    std::string joined;
    if (int status = ksl_cat_values(p, &joined, &ctx->errpos, kMaxJoined))
        return status;
    // Substring positions count from 1, start from 0. For position 3 and length 2, start is 2 and
    // end is 4; without a length, end is kMaxText.
    std::size_t start = ref.substring_start > 0 ? static_cast<std::size_t>(ref.substring_start) - 1 : 0;
    if (start > kMaxText)
        start = kMaxText;
    std::size_t end = ref.substring_length > 0 ? start + static_cast<std::size_t>(ref.substring_length) : kMaxText;
    if (end > kMaxText)
        end = kMaxText;
    if (current.size() < end && ref.substring_length > 0)
        current.append(end - current.size(), ' '); // the part is filled with blanks first
    // Needed when no length was given: substr below would otherwise start or stop short of the
    // named position. "a" with position 4 becomes "a  " before the part is added.
    if (current.size() < start)
        current.append(start - current.size(), ' ');
    std::string part = joined.substr(0, end - start);
    std::string result = current.substr(0, start) + part;
    // With a length, the text behind the part survives: "abcdef", position 3, length 2 and "XYZ"
    // give "abXYef". A shorter "X" replaces one character only, giving "abXdef". Without a length
    // the tail is dropped, giving "abXYZ".
    if (ref.substring_length > 0 && current.size() > start + part.size())
        result += current.substr(start + part.size());
    if (ksl_ref_put(&whole, ctx->frame->context_occurrence, result) != 0) {
        ctx->errpos = ctx->cursor;
        return SM_FNUM;
    }
    return 0;
}

int ksl_stmt_length(KslExecContext *ctx)
{
    const char *p = ctx->cursor;
    RefSpec ref{};
    if (int status = destination(ctx, &p, &ref))
        return status;
    // Checked before the values are joined, so a bad destination is reported ahead of a bad value.
    if (!names_whole_value(ctx->frame, ref)) {
        ctx->errpos = ctx->cursor;
        return SM_FNUM;
    }
    std::string joined;
    if (int status = ksl_cat_values(p, &joined, &ctx->errpos, kMaxJoined))
        return status;
    if (ksl_ref_put(&ref, ctx->frame->context_occurrence, std::to_string(joined.size())) != 0) {
        ctx->errpos = ctx->cursor;
        return SM_FNUM;
    }
    return 0;
}

// Without an argument it switches the return target off. Otherwise the frame changes only after
// every check has passed, so a failing statement leaves the earlier target in force.
int ksl_stmt_retvar(KslExecContext *ctx)
{
    KslFrame *frame = ctx->frame;
    const char *p = ctx->cursor;
    if (!*p) {
        frame->has_return_target = false;
        return 0;
    }
    RefSpec ref{};
    if (int status = destination(ctx, &p, &ref))
        return status;
    if (!names_whole_value(frame, ref)) {
        ctx->errpos = ctx->cursor;
        return SM_FNUM;
    }
    p = sm_skip_space(p);
    if (*p) {
        ctx->errpos = p;
        return SM_EXCESS;
    }
    // The reference is kept, not the place it resolves to; ksl_store_return_target hands it to
    // ksl_ref_put again for each result.
    frame->return_target = ref;
    frame->has_return_target = true;
    return 0;
}

int ksl_store_return_target(KslFrame *frame, const KslResult &value)
{
    // Without a target the result is dropped, which is no error.
    if (!frame->has_return_target)
        return 0;
    return ksl_ref_put(&frame->return_target, frame->context_occurrence, ksl_result_text(value));
}

int ksl_stmt_atch(KslExecContext *ctx)
{
    KslFrame *frame = ctx->frame;
    const char *p = ctx->cursor;
    if (!*p)
        return SM_NOARGS;
    std::size_t n = 0;
    while (p[n] && p[n] != ' ' && p[n] != '\t')
        n++;
    std::string name(p, n);
    const char *rest = sm_skip_space(p + n);
    std::string text = rest;
    // Text written in the statement takes precedence; the frame's second argument stands in only
    // when the frame has field flags and nothing was written.
    if (frame->context_flags != KSL_NO_FLAGS && text.empty() && frame->args.size() > 1)
        text = frame->args[1]; // the field text the frame's own field function received
    FuncEntry *entry = sm_find_function(SM_LIST_FIELD, name.c_str());
    if (!entry) {
        ctx->errpos = p;
        return SM_NOFUNC;
    }
    KslArgBlock block{};
    block.word[0] = frame->context_field;
    // The block carries a bare pointer into text, so text must stay alive and unchanged until the
    // call below has returned.
    block.word[1] = reinterpret_cast<std::intptr_t>(text.c_str());
    block.word[2] = frame->context_occurrence;
    block.word[3] = frame->context_flags;
    KslResult result;
    result.type = KSL_TYPE_INT;
    result.integer = invoke_installed_fn(SM_LIST_FIELD, entry, frame->context_field, &block);
    return ksl_store_return_target(frame, result);
}

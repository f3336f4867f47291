// The prototype path of the invoker: a native function installed with a script prototype such
// as "cleanTempDirectory(s,s,i)" gets its arguments built from the call text (as words, or as
// evaluated expressions when its entry asks for that) and converted to the prototype's types.
//
// The call itself goes through a table of thunks generated for every argument mask, so that each
// native function is called through a pointer of exactly its own type (up to six int and string
// parameters in prototype order, returning int, string or double); nothing depends on how a
// platform pushes arguments.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "ksl/calls/ksl_call.h"
#include "ksl/exec/ksl_exec.h"
#include "ksl/calls/ksl_invoke.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"

namespace {

constexpr unsigned char kRawCallText = 254;
constexpr int kMaxProtoArgs = 6;

struct ProtoArg {
    int integer = 0;
    const char *string = nullptr;
};

template <unsigned IsString> struct ArgOf;
template <> struct ArgOf<0> {
    using type = int;
    static int get(const ProtoArg &a) { return a.integer; }
};
template <> struct ArgOf<1> {
    using type = const char *;
    static const char *get(const ProtoArg &a) { return a.string; }
};

constexpr unsigned argument_count(unsigned mask)
{
    unsigned n = 0;
    while (mask > 1) {
        mask >>= 1;
        n++;
    }
    return n;
}

template <typename R, unsigned Mask, std::size_t... I>
R call_with(SmFunc function, const ProtoArg *args, std::index_sequence<I...>)
{
    using Fn = R (*)(typename ArgOf<(Mask >> I) & 1u>::type...);
    return reinterpret_cast<Fn>(function)(ArgOf<(Mask >> I) & 1u>::get(args[I])...);
}

template <typename R, unsigned Mask> R thunk(SmFunc function, const ProtoArg *args)
{
    return call_with<R, Mask>(function, args, std::make_index_sequence<argument_count(Mask)>{});
}

template <typename R> using Thunk = R (*)(SmFunc, const ProtoArg *);

template <typename R, std::size_t... M> constexpr auto make_table(std::index_sequence<M...>)
{
    // Index 0 is no valid mask; it maps to the mask of no arguments and is never used.
    return std::array<Thunk<R>, sizeof...(M)>{&thunk<R, (M == 0 ? 1u : static_cast<unsigned>(M))>...};
}

const auto kIntThunks = make_table<int>(std::make_index_sequence<128>{});
const auto kStringThunks = make_table<const char *>(std::make_index_sequence<128>{});
const auto kDoubleThunks = make_table<double>(std::make_index_sequence<128>{});

std::string string_slot;
double double_slot;

// Reads the leading decimal number of a text (blanks and a sign allowed); 0 when none.
int leading_int(const char *text)
{
    if (!text)
        return 0;
    return static_cast<int>(std::strtol(text, nullptr, 10));
}

// ---------------------------------------------------------------------------------------------
// Words of the call text

bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_quote(char c) { return c == '"' || c == '\'' || c == '`'; }

// The next word: a quoted word runs to its closing quote (both included), an unquoted one to a
// blank, a comma, ")" or the end. Afterwards ")" characters, blanks, one "," and blanks go.
std::string proto_scan_word(const char **cursor)
{
    const char *p = *cursor;
    while (is_blank(*p))
        p++;
    const char *start = p;
    if (is_quote(*p)) {
        char quote = *p++;
        while (*p && *p != quote) {
            if (*p == '\\' && p[1])
                p++;
            p++;
        }
        if (*p)
            p++;
    } else {
        while (*p && !is_blank(*p) && *p != ',' && *p != ')')
            p++;
    }
    std::string word(start, static_cast<std::size_t>(p - start));
    while (*p == ')' || is_blank(*p))
        p++;
    if (*p == ',')
        for (p++; is_blank(*p); p++) {
        }
    *cursor = p;
    return word;
}

// A quoted word without its quotes and with its escapes resolved; any other as written.
std::string proto_copy_word(const std::string &word)
{
    if (word.empty() || !is_quote(word[0]))
        return word;
    std::string out;
    if (scan_text_value(word.c_str(), &out) < 0) {
        // An unclosed quote keeps what follows it.
        out = word.substr(1);
    }
    return out;
}

bool is_null_literal(const char *p)
{
    return p[0] == '@' && std::strncmp(p + 1, "NULL", 4) == 0 && ksl_ident_len(p + 1) == 4;
}

// Builds the arguments of a mask from the argument text. Strings live in owned. 0 or -1.
int ksl_build_proto_args(const FuncEntry *entry, const char *text, ProtoArg *args,
                         std::vector<std::string> &owned)
{
    unsigned mask = entry->argument_mask;
    if (mask & 0x80)
        return -1;
    owned.reserve(kMaxProtoArgs);
    const char *p = text ? text : "";
    bool evaluate = false;
    if (*p == '(') {
        p++;
        evaluate = (entry->options & SM_FN_EVAL_ARGS) != 0;
    }
    for (int i = 0; mask > 1; i++, mask >>= 1) {
        bool is_string = mask & 1;
        if (evaluate) {
            while (is_blank(*p))
                p++;
            if (is_string && is_null_literal(p)) {
                args[i].string = nullptr;
                p += 5;
            } else if (*p && *p != ',' && *p != ')') {
                KslResult value;
                int want = is_string ? KSL_TYPE_STRING : KSL_TYPE_INT;
                value.type = want;
                const char *errpos = nullptr;
                if (ksl_eval_expr(&value, want, &p, &errpos) != 0) {
                    // The evaluator has reported; the argument passes as empty or 0.
                    value = KslResult{};
                    while (*p && *p != ',' && *p != ')')
                        p++;
                }
                if (is_string) {
                    owned.push_back(ksl_result_text(value));
                    args[i].string = owned.back().c_str();
                } else {
                    args[i].integer = value.type == KSL_TYPE_INT ? static_cast<int>(value.integer)
                                                                 : leading_int(ksl_result_text(value).c_str());
                }
            } else if (is_string) {
                owned.emplace_back();
                args[i].string = owned.back().c_str();
            }
            while (is_blank(*p))
                p++;
            if (*p == ',')
                p++;
        } else {
            std::string word = proto_scan_word(&p);
            if (is_string) {
                owned.push_back(proto_copy_word(word));
                args[i].string = owned.back().c_str();
            } else {
                std::size_t skip = word.find_first_not_of("\"'`");
                const char *digits = skip == std::string::npos ? "" : word.c_str() + skip;
                args[i].integer = static_cast<int>(sm_stol(&digits, 10, nullptr));
            }
        }
    }
    return 0;
}

// Calls through the thunk of the mask; the result lands by the entry's options.
int proto_call_values(const FuncEntry *entry, const ProtoArg *args)
{
    unsigned mask = entry->argument_mask & 0x7f;
    if (mask == 0)
        mask = 1;
    if (entry->options & SM_FN_STRING) {
        const char *s = kStringThunks[mask](entry->function, args);
        string_slot = s ? s : "";
        return 0;
    }
    if (entry->options & SM_FN_DOUBLE) {
        double_slot = kDoubleThunks[mask](entry->function, args);
        return 0;
    }
    return kIntThunks[mask](entry->function, args);
}

} // namespace

const std::string &ksl_string_slot() { return string_slot; }
double ksl_double_slot() { return double_slot; }

int invoke_proto_fn(FuncEntry *entry, const char *call_text, const char *args_at)
{
    if (entry->argument_mask == kRawCallText) {
        if (entry->options & SM_FN_STRING) {
            const char *s = reinterpret_cast<const char *(*)(const char *)>(entry->function)(call_text);
            string_slot = s ? s : "";
            return 0;
        }
        if (entry->options & SM_FN_DOUBLE) {
            double_slot = reinterpret_cast<double (*)(const char *)>(entry->function)(call_text);
            return 0;
        }
        return reinterpret_cast<int (*)(const char *)>(entry->function)(call_text);
    }
    ProtoArg args[kMaxProtoArgs];
    std::vector<std::string> owned;
    if (ksl_build_proto_args(entry, args_at, args, owned) != 0)
        return -1;
    return proto_call_values(entry, args);
}

int ksl_call_native_values(const FuncEntry *entry, std::vector<KslResult> &values, KslResult *result)
{
    ProtoArg args[kMaxProtoArgs];
    std::vector<std::string> owned;
    owned.reserve(kMaxProtoArgs);
    unsigned mask = entry->argument_mask;
    int n = 0;
    if (mask != kRawCallText) {
        if (mask & 0x80)
            return -1;
        for (unsigned m = mask; m > 1 && n < kMaxProtoArgs; m >>= 1, n++) {
            KslResult empty;
            KslResult &v = static_cast<std::size_t>(n) < values.size() ? values[static_cast<std::size_t>(n)] : empty;
            if (m & 1) {
                owned.push_back(ksl_result_text(v));
                args[n].string = v.null_string ? nullptr : owned.back().c_str();
            } else {
                args[n].integer = v.type == KSL_TYPE_INT ? static_cast<int>(v.integer)
                                                         : leading_int(ksl_result_text(v).c_str());
            }
        }
    }
    values.clear();
    int answer = 0;
    if (mask == kRawCallText)
        answer = invoke_proto_fn(const_cast<FuncEntry *>(entry), entry->name, entry->name);
    else
        answer = proto_call_values(entry, args);
    if (entry->options & SM_FN_STRING) {
        *result = KslResult{};
        result->type = KSL_TYPE_TEXT;
        result->text = (entry->options & SM_FN_VOID) ? std::string() : string_slot;
    } else if (entry->options & SM_FN_DOUBLE) {
        *result = KslResult{};
        result->type = KSL_TYPE_DOUBLE;
        result->number = (entry->options & SM_FN_VOID) ? 0.0 : double_slot;
    } else {
        ksl_result_set_int(result, (entry->options & SM_FN_VOID) ? 0 : answer);
    }
    return 0;
}

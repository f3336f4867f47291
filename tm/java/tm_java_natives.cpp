// The transaction manager's native methods of the Java class com.vantorell.jni.TMFunctions: the
// table of 49 that the Java bridge registers (screen-event operation 13), each native a thin
// wrapper around the transaction-manager function of the same name (dbms/java/dm_jni_call.h
// says how a call runs: texts through the bridge's hook, the call inside the monitor and the
// runtime lock). A native is made from its function's C type: integers pass as jint, texts as
// jstring, a text result comes back as a new Java string.
#include <jni.h>

#include <tuple>
#include <type_traits>

#include "dbms/java/dm_jni_call.h"
#include "tm/commands/tm_commands.h"
#include "vnt/sm_jni.h"
#include "vnt/sm_tm.h"
#include "vnt/sm_tm_styles.h"

// Functions of the before-image, walk and relation families that are built apart from this
// file; a native whose function is not linked into the program answers -1 (or nothing).
extern "C" {
int sm_bi_compare(void) __attribute__((weak));
int sm_bi_initialize(void) __attribute__((weak));
int sm_bi_copy(void) __attribute__((weak));
int sm_tm_set_save_backward(int on) __attribute__((weak));
int sm_tm_continuation_validity(int on) __attribute__((weak));
int sm_tm_old_bi_context(int on) __attribute__((weak));
int sm_tm_set_max_bind_name_len(int length) __attribute__((weak));
int dm_set_tm_protect_elements(int on) __attribute__((weak));
int sm_tm_synchronization(int on) __attribute__((weak));
void dm_val_relative(void) __attribute__((weak));
}

namespace {

SmJniRegistration registration;

// Whether a function is missing from the program (a weak one not linked in).
template <class Pointer> bool missing(Pointer function) { return function == nullptr; }

template <class T> struct JniArg;
template <> struct JniArg<int> {
    using type = jint;
    static int get(DmJniCall &, jint value) { return value; }
};
template <> struct JniArg<const char *> {
    using type = jstring;
    static const char *get(DmJniCall &call, jstring string) { return call.text(string); }
};

// The native of function F; Void drops an integer result (the Java method returns nothing).
template <auto F, bool Void = false> struct Native;

template <class R, class... A, R (*F)(A...), bool Void> struct Native<F, Void> {
    using Result = std::conditional_t<Void, void,
                                      std::conditional_t<std::is_same_v<R, const char *>, jstring, jint>>;

    static Result JNICALL run(JNIEnv *env, jclass, typename JniArg<A>::type... arguments)
    {
        DmJniCall call(env, registration);
        // Braces convert the arguments in their order, all before the lock is taken.
        std::tuple<A...> values{JniArg<A>::get(call, arguments)...};
        if (call.failed() || missing(F))
            return fail();
        if constexpr (std::is_same_v<R, const char *>)
            return call.locked_text([&] { return std::apply(F, values); });
        else if constexpr (Void)
            call.locked([&] { std::apply(F, values); });
        else
            return call.locked([&] { return std::apply(F, values); });
    }

    static Result fail()
    {
        if constexpr (Void)
            return;
        else if constexpr (std::is_same_v<Result, jstring>)
            return nullptr;
        else
            return -1;
    }
};

// A function whose C form has no result; its native has none either.
template <void (*F)()> void JNICALL run_void(JNIEnv *env, jclass)
{
    DmJniCall call(env, registration);
    if (call.failed() || missing(F))
        return;
    call.locked([&] { F(); });
}

template <auto F, bool Void = false> void *native()
{
    return reinterpret_cast<void *>(&Native<F, Void>::run);
}

#define S "Ljava/lang/String;"
#define ROW(name, signature, function) \
    {const_cast<char *>(name), const_cast<char *>(signature), function}

const SmJniNative kNatives[] = {
    ROW("sm_tm_handling", "(I)I", native<sm_tm_handling>()),
    ROW("dm_gen_sql_info", "(I" S ")I", native<dm_gen_sql_info>()),
    ROW("sm_tm_dbms", "(" S ")I", native<sm_tm_dbms>()),
    ROW("sm_tm_msg_emsg", "(" S "I)V", (native<sm_tm_msg_emsg, true>())),
    ROW("sm_bi_compare", "()I", native<sm_bi_compare>()),
    ROW("dm_gen_change_select_having", "(" S S "I)I", native<dm_gen_change_select_having>()),
    ROW("dm_free_sql_info", "(I)I", native<dm_free_sql_info>()),
    ROW("sm_tm_set_save_backward", "(I)I", native<sm_tm_set_save_backward>()),
    ROW("sm_tm_continuation_validity", "(I)I", native<sm_tm_continuation_validity>()),
    ROW("sm_tm_command", "(" S ")I", native<sm_tm_command>()),
    ROW("sm_tm_pinquire", "(I)" S, native<sm_tm_pinquire>()),
    ROW("dm_gen_change_select_suffix", "(" S S ")I", native<dm_gen_change_select_suffix>()),
    ROW("sm_tm_old_bi_context", "(I)I", native<sm_tm_old_bi_context>()),
    ROW("sm_tm_clear", "(I)I", native<sm_tm_clear>()),
    ROW("sm_tm_msg_count_error", "(" S "II)V", (native<sm_tm_msg_count_error, true>())),
    ROW("dm_gen_change_select_from", "(" S S S "I)I", native<dm_gen_change_select_from>()),
    ROW("sm_tm_command_errset", "(" S "I)I", native<sm_tm_command_errset>()),
    ROW("dm_gen_change_execute_using", "(" S S S "III)I", native<dm_gen_change_execute_using>()),
    ROW("sm_tm_event", "(" S ")I", native<sm_tm_event>()),
    ROW("sm_bi_initialize", "()I", native<sm_bi_initialize>()),
    ROW("dm_gen_change_select_order_by", "(" S S "II)I", native<dm_gen_change_select_order_by>()),
    ROW("sm_tm_inquire", "(I)I", native<sm_tm_inquire>()),
    ROW("sm_tm_errorlog", "(II" S ")I", native<sm_tm_errorlog>()),
    ROW("sm_tm_set_max_bind_name_len", "(I)I", native<sm_tm_set_max_bind_name_len>()),
    ROW("sm_bi_copy", "()I", native<sm_bi_copy>()),
    ROW("dm_enable_styles", "()I", native<dm_enable_styles>()),
    ROW("sm_tm_update_pkey", "()I", native<sm_tm_update_pkey>()),
    ROW("sm_tm_msg_error", "(" S "I)V", (native<sm_tm_msg_error, true>())),
    ROW("sm_tm_error", "(" S S S "I)V", (native<sm_tm_error, true>())),
    ROW("dm_set_tm_clear_fast", "(I)I", native<dm_set_tm_clear_fast>()),
    ROW("sm_tm_dbi_checker", "(I)I", native<sm_tm_dbi_checker>()),
    ROW("sm_tm_pset", "(I" S ")I", native<sm_tm_pset>()),
    ROW("dm_set_tm_protect_elements", "(I)I", native<dm_set_tm_protect_elements>()),
    ROW("sm_tm_pop_model_event", "()I", native<sm_tm_pop_model_event>()),
    ROW("sm_tm_failure_message", "(I" S S ")I", native<sm_tm_failure_message>()),
    ROW("dm_gen_change_select_where", "(" S S "I)I", native<dm_gen_change_select_where>()),
    ROW("dm_exec_sql", "(I" S ")I", native<dm_exec_sql>()),
    ROW("dm_gen_get_tv_alias", "(" S ")" S, native<dm_gen_get_tv_alias>()),
    ROW("sm_tm_push_model_event", "(I)I", native<sm_tm_push_model_event>()),
    ROW("sm_tm_clear_model_events", "()V", (native<sm_tm_clear_model_events, true>())),
    ROW("dm_val_relative", "()V", reinterpret_cast<void *>(&run_void<dm_val_relative>)),
    ROW("sm_tm_event_name", "(I)" S, native<sm_tm_event_name>()),
    ROW("dm_gen_change_select_list", "(" S S S "I)I", native<dm_gen_change_select_list>()),
    ROW("dm_gen_change_select_group_by", "(" S S "I)I", native<dm_gen_change_select_group_by>()),
    ROW("sm_tm_synchronization", "(I)I", native<sm_tm_synchronization>()),
    ROW("sm_tm_iset", "(II)I", native<sm_tm_iset>()),
    ROW("sm_tm_command_emsgset", "(" S "I)I", native<sm_tm_command_emsgset>()),
    ROW("sm_tm_clear_no_select", "(I)I", native<sm_tm_clear_no_select>()),
    ROW("dm_disable_styles", "()I", native<dm_disable_styles>()),
};
#undef ROW
#undef S

constexpr int kNativeCount = static_cast<int>(sizeof kNatives / sizeof kNatives[0]);
static_assert(kNativeCount == 49);

} // namespace

extern "C" const SmJniNative *tm_java_natives(int *count)
{
    if (count)
        *count = kNativeCount;
    return kNatives;
}

extern "C" int tm_java_register(const SmJniRegistration *record)
{
    if (!record || !record->hook)
        return -1;
    registration = *record;
    return registration.hook(SM_JNI_REGISTER, nullptr, const_cast<char *>("com.vantorell.jni.TMFunctions"),
                             const_cast<SmJniNative *>(kNatives), kNativeCount);
}

// The Java hook: one entry point for the Java bridge's services and events. While the bridge
// runs it registers tables of natives (the managers' and the runtime's own), converts texts
// between the runtime's Windows-1252 and Java, hands out the runtime thread's environment,
// reloads or drops the runtime's loader and factory, and passes the screen manager's events to
// the Java handlers; while it does not, every operation answers -1. After every operation a
// Java exception left pending is described and shown.
//
// Texts made by operation 25 are the caller's to release with operation 24. Characters that
// Windows-1252 cannot hold arrive as '?'; a null Java string arrives as the empty text.
#include <jni.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bridge/java/java_events.h"
#include "bridge/java/java_natives.h"
#include "bridge/java/java_peers.h"
#include "bridge/java/java_state.h"
#include "screen/field/field_ref.h"
#include "screen/objects/obj_model.h"
#include "screen/rules/rules.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_java.h"
#include "vnt/sm_jni.h"
#include "vnt/sm_middleware.h"
#include "vnt/sm_screen_event.h"
#include "vnt/sm_startup.h"
#include "vnt/sm_tmhook.h"

namespace {

// Windows-1252 0x80-0x9f in Unicode; 0 where the code page has no character (those bytes map
// to the control characters of the same number, as Windows maps them).
constexpr unsigned short kCp1252High[32] = {
    0x20ac, 0,      0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017d, 0,      0,      0x2018, 0x2019, 0x201c, 0x201d, 0x2022,
    0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0,      0x017e, 0x0178,
};

jchar unicode_of(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xa0 && kCp1252High[byte - 0x80])
        return kCp1252High[byte - 0x80];
    return byte;
}

char byte_of(jchar c)
{
    if (c < 0x80 || (c >= 0xa0 && c <= 0xff))
        return static_cast<char>(c);
    for (int i = 0; i < 32; i++)
        if (kCp1252High[i] == c)
            return static_cast<char>(0x80 + i);
    if (c >= 0x80 && c < 0xa0 && !kCp1252High[c - 0x80])
        return static_cast<char>(c);
    return '?';
}

int string_to_text(char **out, JNIEnv *env, jstring string)
{
    if (!out || !env)
        return -1;
    *out = nullptr;
    jsize length = string ? env->GetStringLength(string) : 0;
    char *text = static_cast<char *>(std::malloc(static_cast<size_t>(length) + 1));
    if (!text)
        return -1;
    if (length > 0) {
        const jchar *chars = env->GetStringCritical(string, nullptr);
        if (!chars) {
            std::free(text);
            return -1;
        }
        for (jsize i = 0; i < length; i++)
            text[i] = byte_of(chars[i]);
        env->ReleaseStringCritical(string, chars);
    }
    text[length] = '\0';
    *out = text;
    return 0;
}

int text_to_string(jstring *out, JNIEnv *env, const char *text)
{
    if (!out || !env)
        return -1;
    *out = nullptr;
    if (!text)
        text = "";
    std::vector<jchar> chars;
    for (const char *p = text; *p; ++p)
        chars.push_back(unicode_of(static_cast<unsigned char>(*p)));
    *out = env->NewString(chars.data(), static_cast<jsize>(chars.size()));
    return *out ? 0 : -1;
}

int register_natives(const char *class_name, const SmJniNative *table, long count)
{
    JNIEnv *env = java_env();
    if (!env || !class_name || !table || count <= 0)
        return -1;
    jclass cls = java_find_class(java_state().application_loader, class_name);
    if (!cls)
        return -1;
    static_assert(sizeof(SmJniNative) == sizeof(JNINativeMethod));
    int result = java_register_class_natives(class_name, cls, reinterpret_cast<const JNINativeMethod *>(table),
                                             static_cast<int>(count));
    env->DeleteLocalRef(cls);
    return result;
}

int reload()
{
    return java_state().system_loader ? 0 : (java_start_vm() == 0 ? 0 : -1);
}

int drop_loader_and_factory()
{
    java_free_loader(java_state().system_loader);
    java_free_factory();
    return 0;
}

int perform(int operation, void *a, void *b, void *c, long count)
{
    switch (operation) {
    case SM_JNI_ENVIRONMENT:
        if (!a)
            return -1;
        *static_cast<JNIEnv **>(a) = java_state().env;
        return 0;
    case SM_JNI_TEXT_TO_STRING:
        return text_to_string(static_cast<jstring *>(a), static_cast<JNIEnv *>(b), static_cast<const char *>(c));
    case SM_JNI_RELEASE_TEXT:
        std::free(a);
        return 0;
    case SM_JNI_STRING_TO_TEXT:
        return string_to_text(static_cast<char **>(a), static_cast<JNIEnv *>(b), static_cast<jstring>(c));
    case SM_JNI_RELOAD:
        return reload();
    case SM_JNI_DROP_LOADER:
        return drop_loader_and_factory();
    case SM_JNI_REGISTER:
        return register_natives(static_cast<const char *>(b), static_cast<const SmJniNative *>(c), count);
    case SM_JNI_SERVICE_CALL:
        return java_service_call(a, static_cast<const char *>(b), static_cast<KslValue *>(c));
    default:
        if (operation >= 0 && operation <= SM_JAVA_EV_LAST)
            return java_event_op(operation, static_cast<const SmJavaEvent *>(a));
        return 0;
    }
}

// What the screen manager's slot calls.
int event_slot(int event, const SmJavaEvent *arguments)
{
    int result = java_hook(event, const_cast<SmJavaEvent *>(arguments), nullptr, nullptr, 0);
    return result < 0 && !java_running() ? 0 : result;
}

// The screen model's field events: entry, exit and validation of fields (2-4) and groups
// (5-7), each with a reference to what it is about.
int field_event(int event, FieldRef *ref, int flags)
{
    SmJavaEvent offered{nullptr, nullptr, ref ? ref->occurrence : 0, flags, 0};
    if (event >= SM_JAVA_EV_FIELD_ENTRY && event <= SM_JAVA_EV_FIELD_VALIDATE) {
        offered.element = fref_element(ref);
        if (!offered.element)
            return 0;
    } else if (event >= SM_JAVA_EV_GROUP_ENTRY && event <= SM_JAVA_EV_GROUP_VALIDATE) {
        if (!ref || !ref->target || obj_kind(ref->target) != SM_OBJ_GROUP)
            return 0;
        offered.object = ref->target;
    } else {
        return 0;
    }
    return event_slot(event, &offered);
}

} // namespace

// Word 66 of the engine block, there from the first library on: an engine library asks for the
// runtime thread's environment, and hears that the bridge does not run while it does not.
extern "C" int java_bridge_forward(void *pointer)
{
    if (!java_state().hook_installed) {
        java_msg(JV_NO_HOOK);
        return -1;
    }
    return java_hook(SM_JNI_ENVIRONMENT, pointer, nullptr, nullptr, 0);
}

extern "C" int java_hook(int operation, void *a, void *b, void *c, long count)
{
    if (!java_running())
        return -1;
    int result = perform(operation, a, b, c, count);
    // Texts are converted on any thread; only the runtime thread's own operations report.
    if (java_running() && java_env() == java_state().env)
        java_report_exception();
    return result;
}

void java_bridge_install()
{
    sm_java_event_hook_set(event_slot);
    rules_set_field_event_hook(field_event);
}

void java_bridge_remove()
{
    sm_java_event_hook_set(nullptr);
    // Another hook put in its place since stays.
    RulesFieldEventHook current = rules_set_field_event_hook(nullptr);
    if (current != field_event)
        rules_set_field_event_hook(current);
}

int jni_register_natives()
{
    JavaBridgeState &state = java_state();
    if (!state.natives_registered) {
        // The object classes' rows, then CFunctions' (whose later rows name no class: they go
        // into the class of the row before them).
        int object_rows = 0, function_rows = 0;
        const JavaNativeRow *object_table = java_object_natives(&object_rows);
        const JavaNativeRow *function_table = java_cfunction_rows(&function_rows);
        jclass cls = nullptr;
        const char *class_name = nullptr;
        for (int i = 0; i < object_rows + function_rows; i++) {
            const JavaNativeRow &row = i < object_rows ? object_table[i] : function_table[i - object_rows];
            if (row.class_name) {
                if (cls)
                    state.env->DeleteLocalRef(cls);
                class_name = row.class_name;
                cls = java_find_class(state.application_loader, class_name);
                if (!cls)
                    return -1;
            }
            if (!cls || java_register_class_natives(class_name, cls, row.methods, row.count) != 0) {
                if (cls)
                    state.env->DeleteLocalRef(cls);
                return -1;
            }
        }
        if (cls)
            state.env->DeleteLocalRef(cls);
    }
    state.natives_registered = 1;
    // The managers keep the lock for as long as the process runs: the peer the application
    // record owns (never released), not the bridge's own reference, which its end releases.
    SmJniRegistration registration{java_hook, java_peer_of_id(kJavaApplicationId)};
    if (SmDbHook hook = sm_db_hook())
        if (hook(DM_DBI_JAVA_NATIVES, 0, &registration) != 0)
            return -1;
    // The transaction manager answers through its screen-event hook; without one it has no
    // natives to offer.
    if (sm_screen_event(SM_EVENT_JAVA_NATIVES, 0, 0, 0, &registration) != 0)
        return -1;
    if (SmTmHook hook = sm_tm_get_hook())
        if (hook(SM_TM_JAVA_REGISTRATION, &registration) != 0)
            return -1;
    if (SmMiddlewareHook hook = sm_get_middleware_hook())
        if (hook(SM_MW_JAVA_REGISTRATION, 0, &registration) != 0)
            return -1;
    if (sm_rw_get_ctrl_hook())
        if (sm_rw_ctrl(RW_OP_JAVA, 0, &registration, 0) != 0)
            return -1;
    return 0;
}

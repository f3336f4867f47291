// The database manager's native methods of the Java class com.vantorell.jni.DMFunctions: the
// table of 18 that the Java bridge registers (database-interface hook operation 28), and the
// natives themselves, each a thin wrapper around the function of the same name (dm_jni_call.h
// says how a call runs).
#include <jni.h>

#include "dbms/java/dm_jni_call.h"
#include "vnt/dm.h"
#include "vnt/sm_jni.h"

namespace {

// Connects Java methods to engine functions in two stages. dm_java_register copies the bridge's
// record into the single registration below and passes kNatives to its hook. Later a native called
// from Java builds a DmJniCall on that record, converts its string arguments, gives up with -1 or
// null if one failed, and otherwise runs the engine function under the locks. DmJniCall keeps a
// reference to the record, so the record must be filled before the first native runs.
SmJniRegistration registration;

jint JNICALL convert_empty(JNIEnv *env, jclass, jint flag)
{
    DmJniCall call(env, registration);
    return call.locked([&] { return dm_convert_empty(flag); });
}

// Natives of one text argument and an integer result.
template <int (*Function)(const char *)> jint JNICALL text_int(JNIEnv *env, jclass, jstring a)
{
    DmJniCall call(env, registration);
    // The text belongs to call, whose destructor releases it after the locked section has ended.
    const char *text = call.text(a);
    // A failed conversion also yields "", just as an empty Java string does, so only failed()
    // tells them apart; without this check the function would run on an empty name.
    if (call.failed())
        return -1;
    return call.locked([&] { return Function(text); });
}

// Natives of one text argument and a text result.
template <const char *(*Function)(const char *)>
jstring JNICALL text_text(JNIEnv *env, jclass, jstring a)
{
    DmJniCall call(env, registration);
    const char *text = call.text(a);
    if (call.failed())
        return nullptr;
    // The Java string is made while the lock is held, so the function may return a pointer into
    // storage that a later call overwrites. A null result is converted as the empty text.
    return call.locked_text([&] { return Function(text); });
}

// Natives of one integer and an integer result.
template <int (*Function)(int)> jint JNICALL int_int(JNIEnv *env, jclass, jint value)
{
    DmJniCall call(env, registration);
    return call.locked([&] { return Function(value); });
}

// The option arrives by its name, as the engine takes it.
template <int (*Function)(const char *, const char *)>
jint JNICALL get_option(JNIEnv *env, jclass, jstring name, jstring option_text)
{
    DmJniCall call(env, registration);
    const char *object = call.text(name);
    const char *option = call.text(option_text);
    // One check covers both conversions because a failure is remembered; a text that did convert
    // is still released on return.
    if (call.failed())
        return -1;
    return call.locked([&] { return Function(object, option); });
}

template <int (*Function)(const char *, const char *, int)>
jint JNICALL set_option(JNIEnv *env, jclass, jstring name, jstring option_text, jint value)
{
    DmJniCall call(env, registration);
    const char *object = call.text(name);
    const char *option = call.text(option_text);
    if (call.failed())
        return -1;
    return call.locked([&] { return Function(object, option, value); });
}

jint JNICALL blob_set_mlt(JNIEnv *env, jclass, jstring field, jstring blob)
{
    DmJniCall call(env, registration);
    const char *field_text = call.text(field);
    const char *blob_text = call.text(blob);
    if (call.failed())
        return -1;
    return call.locked([&] { return dm_blob_set_mlt(field_text, blob_text); });
}

// The casts erase the function's type, so the compiler cannot check a signature string against the
// C++ parameters; a mismatch shows only when Java calls the method.
#define NATIVE(name, signature, function) \
    {const_cast<char *>(name), const_cast<char *>(signature), reinterpret_cast<void *>(function)}
constexpr const char *kText = "(Ljava/lang/String;)I";

// The natives take a jclass, so the Java class must declare these methods static.
const SmJniNative kNatives[] = {
    NATIVE("dm_convert_empty", "(I)I", convert_empty),
    NATIVE("dm_cursor_consistent", kText, text_int<dm_cursor_consistent>),
    NATIVE("dm_get_connection_option", "(Ljava/lang/String;Ljava/lang/String;)I",
           get_option<dm_get_connection_option>),
    NATIVE("dm_get_driver_option", "(Ljava/lang/String;Ljava/lang/String;)I",
           get_option<dm_get_driver_option>),
    NATIVE("dm_dbms", kText, text_int<dm_dbms>),
    NATIVE("dm_set_connection_option", "(Ljava/lang/String;Ljava/lang/String;I)I",
           set_option<dm_set_connection_option>),
    NATIVE("dm_blob_set_mlt", "(Ljava/lang/String;Ljava/lang/String;)I", blob_set_mlt),
    NATIVE("dm_is_connection", kText, text_int<dm_is_connection>),
    NATIVE("dm_cursor_connection", "(Ljava/lang/String;)Ljava/lang/String;",
           text_text<dm_cursor_connection>),
    NATIVE("dm_set_conn_pool_size", "(I)I", int_int<dm_set_conn_pool_size>),
    NATIVE("dm_dbms_noexp", kText, text_int<dm_dbms_noexp>),
    NATIVE("dm_set_driver_option", "(Ljava/lang/String;Ljava/lang/String;I)I",
           set_option<dm_set_driver_option>),
    NATIVE("dm_cursor_engine", "(Ljava/lang/String;)Ljava/lang/String;", text_text<dm_cursor_engine>),
    NATIVE("dm_set_max_fetches", "(I)I", int_int<dm_set_max_fetches>),
    NATIVE("dm_set_onevent", kText, text_int<dm_set_onevent>),
    NATIVE("dm_set_max_rows_per_fetch", "(I)I", int_int<dm_set_max_rows_per_fetch>),
    NATIVE("dm_is_engine", kText, text_int<dm_is_engine>),
    NATIVE("dm_is_cursor", kText, text_int<dm_is_cursor>),
};
#undef NATIVE

constexpr int kNativeCount = static_cast<int>(sizeof kNatives / sizeof kNatives[0]);
// Adding or removing an entry stops the build until this number is changed too.
static_assert(kNativeCount == 18);

} // namespace

extern "C" const SmJniNative *dm_java_natives(int *count)
{
    // A null count is allowed; the table is static, so the caller must not free it.
    if (count)
        *count = kNativeCount;
    return kNatives;
}

extern "C" int dm_java_register(const SmJniRegistration *record)
{
    if (!record || !record->hook)
        return -1;
    // Stored before the hook is called, so a native that runs as soon as it is registered already
    // finds the hook and the lock.
    registration = *record;
    return registration.hook(SM_JNI_REGISTER, nullptr, const_cast<char *>("com.vantorell.jni.DMFunctions"),
                             const_cast<SmJniNative *>(kNatives), kNativeCount);
}

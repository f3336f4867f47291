// The least of the Java bridge that the managers' natives need: its hook (registering a table
// of natives for a class, turning Java strings into the runtime's Windows-1252 texts and back)
// and its start, which hands the hook and a lock object to the database manager (database-
// interface hook operation 28) and to the transaction manager (screen-event operation 13).
//
// Texts made by operation 25 are the caller's to release with operation 24. Characters that
// Windows-1252 cannot hold arrive as '?'; a null Java string arrives as the empty text.
#include <jni.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vnt/sm_jni.h"
#include "vnt/sm_screen_event.h"
#include "vnt/sm_startup.h"

namespace {

JavaVM *java_vm = nullptr;
jobject lock_object = nullptr;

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
    JNIEnv *env = nullptr;
    if (!java_vm || !class_name || !table || count <= 0 ||
        java_vm->GetEnv(reinterpret_cast<void **>(&env), JNI_VERSION_1_8) != JNI_OK)
        return -1;
    std::string path = class_name;
    for (char &c : path)
        if (c == '.')
            c = '/';
    jclass cls = env->FindClass(path.c_str());
    if (!cls) {
        env->ExceptionClear();
        return -1;
    }
    static_assert(sizeof(SmJniNative) == sizeof(JNINativeMethod));
    int result = env->RegisterNatives(cls, reinterpret_cast<const JNINativeMethod *>(table),
                                      static_cast<jint>(count)) == JNI_OK ? 0 : -1;
    if (result != 0)
        env->ExceptionClear();
    env->DeleteLocalRef(cls);
    return result;
}

} // namespace

extern "C" int java_bridge_hook(int operation, void *a, void *b, void *c, long count)
{
    switch (operation) {
    case SM_JNI_TEXT_TO_STRING:
        return text_to_string(static_cast<jstring *>(a), static_cast<JNIEnv *>(b), static_cast<const char *>(c));
    case SM_JNI_RELEASE_TEXT:
        std::free(a);
        return 0;
    case SM_JNI_STRING_TO_TEXT:
        return string_to_text(static_cast<char **>(a), static_cast<JNIEnv *>(b), static_cast<jstring>(c));
    case SM_JNI_REGISTER:
        return register_natives(static_cast<const char *>(b), static_cast<const SmJniNative *>(c), count);
    default: return -1;
    }
}

extern "C" int jni_register_natives(void *env_pointer, void *lock)
{
    JNIEnv *env = static_cast<JNIEnv *>(env_pointer);
    if (!env || !lock || env->GetJavaVM(&java_vm) != JNI_OK)
        return -1;
    if (!lock_object)
        lock_object = env->NewGlobalRef(static_cast<jobject>(lock));
    if (!lock_object)
        return -1;
    SmJniRegistration registration{java_bridge_hook, lock_object};
    int result = -1;
    if (SmDbHook hook = sm_db_hook())
        result = hook(DM_DBI_JAVA_NATIVES, 0, &registration);
    // The transaction manager answers through its screen-event hook; without one it has no
    // natives to offer.
    int tm_result = sm_screen_event(SM_EVENT_JAVA_NATIVES, 0, 0, 0, &registration);
    return result != 0 ? result : tm_result;
}
